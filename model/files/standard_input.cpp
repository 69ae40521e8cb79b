/*
 * Reads networks and data sets from standard input by wrapping descriptor 0 in a TextSource and
 * handing it to the file readers. For data, SniffDataFormat peeks at up to 64 KiB and classifies
 * the input by its first non-blank line: exactly three blank-separated numbers mean FANN, anything
 * else, or no such line, means CSV. Peeking consumes nothing, so the chosen reader still starts at
 * the first byte.
 */
#include "talvo/standard_input.h"

#include <algorithm>
#include <string_view>

#include "model/files/data_formats.h"
#include "model/files/fann_network_format.h"
#include "model/files/network_format.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
#include "talvo/network_files.h"

namespace talvo {

namespace files {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `line` is three numbers separated by blanks: a FANN header,
// whose counts ReadFann then checks, rather than a row of CSV.
bool IsFannHeader(std::string_view line) {
  int numbers = 0;
  for (size_t i = 0; i < line.size();) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    // IsNumber also accepts "inf" and "nan", which ReadFann then judges.
    if (!IsNumber(line.substr(i, end - i))) return false;
    ++numbers;
    i = end;
  }
  return numbers == 3;
}

}  // namespace

DataFormat SniffDataFormat(TextSource& source) {
  constexpr size_t kLook = size_t{1} << 16;
  // Peek may return more than asked, so the view is cut to kLook.
  std::string_view text = source.Peek(kLook).substr(0, kLook);
  while (!text.empty()) {
    // CR and LF each end a line, so a CRLF leaves an empty line that the blank test skips.
    const size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!std::all_of(line.begin(), line.end(), IsBlank)) {
      return IsFannHeader(line) ? DataFormat::kFann : DataFormat::kCsv;
    }
  }
  // Empty or all-blank input is read as CSV.
  return DataFormat::kCsv;
}

}  // namespace files

FeedForwardNet ReadNetworkFromStandardInput() {
  files::TextSource source = files::TextSource::StandardInput();
  return files::ReadNetwork(source);
}

LoadedNetwork ReadAnyNetworkFromStandardInput() {
  files::TextSource source = files::TextSource::StandardInput();
  return files::ReadAnyNetwork(source);
}

ReadNetwork NetworkFromStandardInput() {
  files::TextSource source = files::TextSource::StandardInput();
  return files::ReadAnyLayeredNetwork(source);
}

DataSet ReadDataFromStandardInput(int32_t inputCount, int32_t outputCount) {
  files::TextSource source = files::TextSource::StandardInput();
  const DataFormat format = files::SniffDataFormat(source);
  if (format == DataFormat::kFann) return files::ReadFann(source, inputCount, outputCount);
  // Negative counts become 0 for CSV but reach ReadFann unchanged.
  return files::ReadCsv(source, std::max(inputCount, 0), std::max(outputCount, 0));
}

}  // namespace talvo
