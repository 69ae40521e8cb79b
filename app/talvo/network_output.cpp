#include "app/talvo/network_output.h"

#include <unistd.h>

#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "talvo/files.h"

namespace talvo::cli {

bool IsStandardOutput(const std::string& path) { return path == kStreamArgument; }

std::string OutputName(const std::string& path) {
  return IsStandardOutput(path) ? "standard output" : path;
}

void RequireOutputIsNotInput(const std::string& output, const std::string& input) {
  if (IsStandardOutput(output) || IsStandardInput(input)) return;
  RequireDifferentFiles(output, input);
}

void RequireWritableOutput(const std::string& output) {
  if (!IsStandardOutput(output)) RequireSavable(output);
}

void WriteNetwork(const FeedForwardNet& net, NetworkFormat format, const std::string& path) {
  const bool fann = format == NetworkFormat::kFann;
  if (!IsStandardOutput(path)) {
    if (fann) {
      SaveFannNetwork(net, path);
    } else {
      SaveNetwork(net, path);
    }
    return;
  }
  OutputBuffer out(STDOUT_FILENO, OutputName(path));
  out.Append(fann ? FannNetworkText(net) : NetworkText(net));
  out.Flush();
}

}  // namespace talvo::cli
