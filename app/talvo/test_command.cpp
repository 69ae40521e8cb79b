// talvo test: the mean squared error of a network over a data file.
#include <unistd.h>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "talvo/files.h"
#include "talvo/training.h"

namespace talvo::cli {

int TestCommand(const TestRequest& request) {
  const FeedForwardNet net = LoadNetworkArgument(request.network);
  const DataSet data = LoadDataArgument(request.data, net.inputCount, net.outputCount);
  OutputBuffer out(STDOUT_FILENO, "standard output");
  out.AppendShortest(MeanSquaredError(net, data));
  out.Append('\n');
  out.Flush();
  return kExitSuccess;
}

}  // namespace talvo::cli
