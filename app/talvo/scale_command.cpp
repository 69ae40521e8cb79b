// talvo scale: a network given the scaling that maps a data file's values
// into the ranges its layers work in.
#include <stdexcept>
#include <string>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/network_output.h"
#include "app/talvo/requests.h"
#include "talvo/network_files.h"

namespace talvo::cli {

int ScaleCommand(const ScaleRequest& request) {
  const std::string& output = request.output.empty() ? request.network : request.output;
  RequireOutputIsNotInput(output, request.data);
  Network net = LoadNetworkArgument(request.network).net;
  const DataSet data = LoadDataArgument(request.data, net.InputCount(), net.OutputCount());
  const std::string dataName = InputName(request.data);
  if (data.rowCount == 0) throw FileError(dataName, 0, "has no rows to scale by");
  try {
    net.SetScaling(ScalingFromData(net, data));
  } catch (const std::invalid_argument& refusal) {
    // A range the network's floats cannot scale (wider than the largest
    // float), named by the data it came from.
    throw FileError(dataName, 0, refusal.what());
  }
  WriteNetwork(net, NetworkFormat::kTalvo, output, InputName(request.network));
  return kExitSuccess;
}

}  // namespace talvo::cli
