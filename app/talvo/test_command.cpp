// talvo test: the mean squared error of a network over a data file.
#include <unistd.h>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "talvo/network.h"
#include "talvo/training.h"

namespace talvo::cli {

int TestCommand(const TestRequest& request) {
  const Network net = LoadNetworkArgument(request.network).net;
  const DataSet data = LoadDataArgument(request.data, net.InputCount(), net.OutputCount());
  OutputBuffer out(STDOUT_FILENO, "standard output");
  out.AppendShortest(MeanSquaredError(net, data));
  out.Append('\n');
  out.Flush();
  return kExitSuccess;
}

}  // namespace talvo::cli
