// libFuzzer target for FANN network files. ParseFannNetwork of any bytes
// must either throw FileError naming a line of the text, or return a
// network whose FannNetworkText reads back to the same sizes and weight
// bits and writes the same text again, and whose NetworkText (our own
// format) reads back to the same network too. NetworkFromText of the same
// bytes must likewise throw FileError or return a talvo::Network whose
// FannFileText reads back to the same network and writes the same text
// again. Anything else (another exception, a crash, a sanitizer report, a
// failed check) is a finding.
//
// Each input that does not begin as a FANN file does is also tried after
// the header that FannNetworkText writes up to its layer sizes, so that
// mutations of the layer sizes, neurons and connections get past the
// thirty-odd fixed header lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_fuzz_support.h"
#include "fuzz_check.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "talvo/network_files.h"

namespace {

using fuzz_support::LineCount;
using fuzz_support::SameNetwork;

// The lines of a FANN file before "layer_sizes=".
const std::string& Header() {
  static const std::string header = [] {
    const std::string text = talvo::FannNetworkText(FeedForwardNet(1, 1, 0, 0));
    return text.substr(0, text.find("layer_sizes="));
  }();
  return header;
}

void Check(std::string_view text) {
  std::optional<FeedForwardNet> net;
  try {
    net = talvo::ParseFannNetwork(text, "fuzz.net");
  } catch (const talvo::FileError& e) {
    FUZZ_CHECK(e.file() == "fuzz.net");
    FUZZ_CHECK(e.line() >= 1 && e.line() <= LineCount(text) + 1);
    return;
  }
  const std::string written = talvo::FannNetworkText(*net);
  const FeedForwardNet back = talvo::ParseFannNetwork(written, "written.net");
  FUZZ_CHECK(SameNetwork(*net, back));
  FUZZ_CHECK(talvo::FannNetworkText(back) == written);
  FUZZ_CHECK(SameNetwork(*net, talvo::ParseNetwork(talvo::NetworkText(*net), "ours.net")));
}

void CheckLayered(std::string_view text) {
  std::optional<talvo::Network> net;
  try {
    net = talvo::NetworkFromText(text, "fuzz.net").net;
  } catch (const talvo::FileError& e) {
    FUZZ_CHECK(e.file() == "fuzz.net");
    FUZZ_CHECK(e.line() >= 1 && e.line() <= LineCount(text) + 1);
    return;
  }
  const std::string written = talvo::FannFileText(*net);
  const talvo::Network back = talvo::NetworkFromText(written, "written.net").net;
  FUZZ_CHECK(back == *net);
  FUZZ_CHECK(talvo::FannFileText(back) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text);
  CheckLayered(text);
  if (text.substr(0, 5) != "FANN_") {
    const std::string headed = Header() + std::string(text);
    Check(headed);
    CheckLayered(headed);
  }
  return 0;
}
