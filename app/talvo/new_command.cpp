// talvo new: a network of the given sizes, written as a network file.
#include "app/talvo/exit_status.h"
#include "app/talvo/network_output.h"
#include "app/talvo/requests.h"
#include "talvo/files.h"

namespace talvo::cli {

int NewCommand(const NewRequest& request) {
  // Nothing before this draws from the generator, so the network holds its
  // first draws.
  const NetworkShape& s = request.shape;
  const FeedForwardNet net(s.inputs, s.outputs, s.hidden, s.width);
  WriteNetwork(net, NetworkFormat::kTalvo, request.output.empty() ? "-" : request.output);
  return kExitSuccess;
}

}  // namespace talvo::cli
