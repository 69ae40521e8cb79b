// talvo convert: a FANN network file into one of ours, or ours into FANN's,
// the direction following the format of IN.
#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/network_output.h"
#include "app/talvo/requests.h"
#include "talvo/network_files.h"

namespace talvo::cli {

int ConvertCommand(const ConvertRequest& request) {
  RequireOutputIsNotInput(request.out, request.in);
  // IN is read and checked in full before OUT is touched.
  const ReadNetwork in = LoadNetworkArgument(request.in);
  const bool toFann = in.format == NetworkFormat::kTalvo;
  WriteNetwork(in.net, toFann ? NetworkFormat::kFann : NetworkFormat::kTalvo, request.out,
               InputName(request.in));
  return kExitSuccess;
}

}  // namespace talvo::cli
