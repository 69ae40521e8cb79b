#ifndef TALVO_TESTS_SUPPORT_TEXT_LINES_H
#define TALVO_TESTS_SUPPORT_TEXT_LINES_H

#include <cstddef>
#include <string>
#include <vector>

// `lines`, each ended by a newline, with line `line` (counted from 1)
// replaced by `text`, or left out when `text` is empty; line 0 replaces
// none. The fault tables build their malformed files with it.
inline std::string JoinedLines(const std::vector<std::string>& lines, int line = 0,
                               const std::string& text = "") {
  std::string body;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool replaced = static_cast<int>(i) + 1 == line;
    if (replaced && text.empty()) continue;
    body += (replaced ? text : lines[i]) + "\n";
  }
  return body;
}

#endif
