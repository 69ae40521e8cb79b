#ifndef TALVO_FUZZ_FILE_FUZZ_SUPPORT_H
#define TALVO_FUZZ_FILE_FUZZ_SUPPORT_H

// What the fuzzers of network files share: comparing the network a text
// gave with the one its saved text gives back, and the line numbers a
// loader may name.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "talvo/feed_forward_net.h"

namespace fuzz_support {

// Bit for bit, NaN payloads included: a saved network must come back as it
// was.
inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

inline bool SameNetwork(const FeedForwardNet& a, const FeedForwardNet& b) {
  return a.inputCount == b.inputCount && a.outputCount == b.outputCount &&
         a.hiddenLayerCount == b.hiddenLayerCount && a.hiddenLayerWidth == b.hiddenLayerWidth &&
         SameBits(a.ExportWeights(), b.ExportWeights());
}

// The lines of `text`, a last one without its line end counted.
inline int64_t LineCount(std::string_view text) {
  // Lines end with LF, CR LF or a CR alone, as the readers count them.
  int64_t lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    lines += text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
  }
  return lines;
}

}  // namespace fuzz_support

#endif
