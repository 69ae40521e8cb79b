// talvo new: a network of the given sizes, written as a network file.
#include <unistd.h>

#include "app/talvo/exit_status.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "talvo/files.h"

namespace talvo::cli {

int NewCommand(const NewRequest& request) {
  // Nothing before this draws from the generator, so the network holds its
  // first draws.
  const NetworkShape& s = request.shape;
  const FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  if (!request.output.empty() && request.output != "-") {
    SaveNetwork(net, request.output);
    return kExitSuccess;
  }
  OutputBuffer out(STDOUT_FILENO, "standard output");
  out.Append(NetworkText(net));
  out.Flush();
  return kExitSuccess;
}

}  // namespace talvo::cli
