// talvo run: the network's outputs for rows of inputs, one line a row.
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "talvo/network.h"

namespace talvo::cli {

int RunCommand(const RunRequest& request) {
  const Network net = LoadNetworkArgument(request.network).net;
  const DataSet rows = ReadInputRows(request.inputs, net.InputCount());
  // Every row's outputs at once, from the rows' own row-major inputs.
  const auto width = static_cast<std::size_t>(net.OutputCount());
  std::vector<float> outputs(rows.rowCount * width);
  EvaluateRows(net, rows.inputs.data(), rows.rowCount, outputs.data());
  OutputBuffer out(STDOUT_FILENO, "standard output");
  for (std::size_t row = 0; row < rows.rowCount; ++row) {
    out.AppendRow(outputs.data() + row * width, width);
  }
  out.Flush();
  return kExitSuccess;
}

}  // namespace talvo::cli
