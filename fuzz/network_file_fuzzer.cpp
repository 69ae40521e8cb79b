// libFuzzer target for network files. ParseNetwork of any bytes must
// either throw FileError naming a line of the text, or return a network
// whose NetworkText reads back to the same sizes and weight bits and
// writes the same text again; and so must NetworkFromText, of either
// version, with NetworkFileText, a network it reads that is of
// FeedForwardNet's form reading through ParseNetwork too. Anything else
// (another exception, a crash, a sanitizer report, a failed check) is a
// finding.
//
// Each input is tried twice: as it is, and resealed, its last checksum
// line replaced by the right one, so that mutated sizes and weights get
// past the checksum and reach the building of the network and the round
// trip.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_fuzz_support.h"
#include "fuzz_check.h"
#include "talvo/files.h"
#include "talvo/network_files.h"

namespace {

using fuzz_support::LineCount;
using fuzz_support::SameNetwork;

// The checksum line the format asks for after `body`: FNV-1a 64 of its
// lines, each without its CR LF or LF and followed by one LF.
std::string ChecksumLine(std::string_view body) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    hash = (hash ^ static_cast<unsigned char>(body[i])) * 0x100000001b3u;
  }
  if (!body.empty() && body.back() != '\n') hash = (hash ^ '\n') * 0x100000001b3u;
  char line[40];
  std::snprintf(line, sizeof line, "checksum %016llx\n", static_cast<unsigned long long>(hash));
  return line;
}

// `text` with everything from its last line that starts with "checksum"
// replaced by the right checksum line.
std::string Resealed(std::string_view text) {
  size_t cut = text.rfind("\nchecksum");
  cut = cut == std::string_view::npos ? (text.substr(0, 8) == "checksum" ? 0 : text.size())
                                      : cut + 1;
  std::string body(text.substr(0, cut));
  const std::string seal = ChecksumLine(body);
  if (!body.empty() && body.back() != '\n') body += '\n';
  return body + seal;
}

void Check(std::string_view text) {
  std::optional<FeedForwardNet> net;
  try {
    net = talvo::ParseNetwork(text, "fuzz.net");
  } catch (const talvo::FileError& e) {
    FUZZ_CHECK(e.file() == "fuzz.net");
    FUZZ_CHECK(e.line() >= 1 && e.line() <= LineCount(text) + 1);
    return;
  }
  const std::string written = talvo::NetworkText(*net);
  const FeedForwardNet back = talvo::ParseNetwork(written, "written.net");
  FUZZ_CHECK(SameNetwork(*net, back));
  FUZZ_CHECK(talvo::NetworkText(back) == written);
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
  const std::string written = talvo::NetworkFileText(*net);
  const talvo::Network back = talvo::NetworkFromText(written, "written.net").net;
  FUZZ_CHECK(back == *net);
  FUZZ_CHECK(talvo::NetworkFileText(back) == written);
  if (net->Shape()) {
    FUZZ_CHECK(talvo::ParseNetwork(written, "written.net").ExportWeights() == net->Weights());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string resealed = Resealed(text);
  Check(text);
  Check(resealed);
  CheckLayered(text);
  CheckLayered(resealed);
  return 0;
}
