/*
 * Sends a subcommand's network either to standard output for "-" or to a file saved by the model.
 * The checks against overwriting an input or an unwritable output run before any work, and
 * WriteNetwork renders the text first so that a refusal comes before any output.
 */
#include "app/talvo/network_output.h"

#include <unistd.h>

#include <stdexcept>

#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "talvo/files.h"
#include "talvo/network_files.h"

namespace talvo::cli {

bool IsStandardOutput(const std::string& path) { return path == kStreamArgument; }

std::string OutputName(const std::string& path) {
  return IsStandardOutput(path) ? "standard output" : path;
}

void RequireOutputIsNotInput(const std::string& output, const std::string& input) {
  // When either side is a stream there is no shared file to compare, so the check is skipped.
  if (IsStandardOutput(output) || IsStandardInput(input)) return;
  RequireDifferentFiles(output, input);
}

void RequireWritableOutput(const std::string& output) {
  if (!IsStandardOutput(output)) RequireSavable(output);
}

void WriteNetwork(const Network& net, NetworkFormat format, const std::string& path,
                  const std::string& source) {
  const bool fann = format == NetworkFormat::kFann;
  // The text is made first, so that a network the format cannot hold is
  // refused before the output is touched.
  std::string text;
  try {
    text = fann ? FannFileText(net) : NetworkFileText(net);
  } catch (const std::invalid_argument& refusal) {
    throw FileError(source, 0, refusal.what());
  }
  if (!IsStandardOutput(path)) {
    // A file is saved from the network itself; here the rendered text only proved that the format
    // can hold it.
    SaveNetworkFile(net, path, format);
    return;
  }
  OutputBuffer out(STDOUT_FILENO, OutputName(path));
  out.Append(text);
  out.Flush();
}

}  // namespace talvo::cli
