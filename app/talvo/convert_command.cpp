// talvo convert: a FANN network file into one of ours, or ours into FANN's,
// the direction following the format of IN.
#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/requests.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"

namespace talvo::cli {

int ConvertCommand(const ConvertRequest& request) {
  // IN is read and checked in full before OUT is touched.
  const LoadedNetwork in = LoadAnyNetworkArgument(request.in);
  if (in.format == NetworkFormat::kFann) {
    SaveNetwork(in.net, request.out);
  } else {
    SaveFannNetwork(in.net, request.out);
  }
  return kExitSuccess;
}

}  // namespace talvo::cli
