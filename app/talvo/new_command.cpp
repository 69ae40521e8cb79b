// talvo new: a network of the given sizes or layers, written as a network
// file.
#include "app/talvo/exit_status.h"
#include "app/talvo/network_output.h"
#include "app/talvo/requests.h"
#include "talvo/network.h"

namespace talvo::cli {
namespace {

Network MadeNetwork(const NewRequest& request) {
  if (request.layers) {
    const LayerForm& form = *request.layers;
    return Network::FromWidths(form.widths, form.hidden, form.output, form.seed);
  }
  // Nothing before this draws from the generator, so the network holds its
  // first draws, as FeedForwardNet of these sizes would.
  const NetworkShape& s = request.shape;
  return Network(s.inputs, s.outputs, s.hidden, s.width);
}

}  // namespace

int NewCommand(const NewRequest& request) {
  const Network net = MadeNetwork(request);
  WriteNetwork(net, NetworkFormat::kTalvo, request.output.empty() ? "-" : request.output,
               "the new network");
  return kExitSuccess;
}

}  // namespace talvo::cli
