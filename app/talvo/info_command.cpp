// talvo info: the sizes and the weight count of a network file.
#include <unistd.h>

#include <string>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "talvo/files.h"

namespace talvo::cli {

int InfoCommand(const InfoRequest& request) {
  const FeedForwardNet net = LoadNetworkArgument(request.network);
  OutputBuffer out(STDOUT_FILENO, "standard output");
  out.Append("inputs: " + std::to_string(net.inputCount) + "\n");
  out.Append("outputs: " + std::to_string(net.outputCount) + "\n");
  out.Append("hidden layers: " + std::to_string(net.hiddenLayerCount) + "\n");
  out.Append("hidden layer width: " + std::to_string(net.hiddenLayerWidth) + "\n");
  out.Append("weights: " + std::to_string(net.CountWeights()) + "\n");
  out.Flush();
  return kExitSuccess;
}

}  // namespace talvo::cli
