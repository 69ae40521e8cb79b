// talvo run: the network's outputs for rows of inputs, one line a row.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "talvo/files.h"

namespace talvo::cli {

int RunCommand(const RunRequest& request) {
  const FeedForwardNet net = LoadNetwork(request.network);
  const DataSet rows = ReadInputRows(request.inputs, net.inputCount);
  OutputBuffer out(STDOUT_FILENO, "standard output");
  // One input array reused for every row; Evaluate returns each row's
  // outputs, which go straight into the output buffer.
  std::vector<float> inputs(static_cast<std::size_t>(net.inputCount));
  for (std::size_t row = 0; row < rows.rowCount; ++row) {
    std::copy_n(rows.InputsOf(row), inputs.size(), inputs.begin());
    const std::vector<float> outputs = net.Evaluate(inputs);
    out.AppendRow(outputs.data(), outputs.size());
  }
  out.Flush();
  return kExitSuccess;
}

}  // namespace talvo::cli
