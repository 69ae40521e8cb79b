#include "app/talvo/input_rows.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace talvo::cli {
namespace {

constexpr const char* kStandardInput = "standard input";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Whether `line` is exactly three runs of digits separated by blanks.
bool IsFannHeader(std::string_view line) {
  int numbers = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    ++numbers;
  }
  return numbers == 3;
}

// Keeps only the inputs of `data`.
DataSet DropOutputs(DataSet data) {
  data.outputCount = 0;
  data.outputs.clear();
  data.outputs.shrink_to_fit();
  return data;
}

DataSet ParseRows(std::string_view text, const std::string& name, DataFormat format,
                  int32_t inputCount) {
  if (format == DataFormat::kCsv) return ParseData(text, name, format, inputCount, 0);
  return DropOutputs(ParseData(text, name, format, inputCount, -1));
}

}  // namespace

DataFormat SniffDataFormat(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    bool blank = true;
    for (char c : line) blank = blank && IsBlank(c);
    if (!blank) return IsFannHeader(line) ? DataFormat::kFann : DataFormat::kCsv;
  }
  return DataFormat::kCsv;
}

std::string ReadStandardInput() {
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(kStandardInput, 0, std::string("cannot read: ") + std::strerror(errno));
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

DataSet ReadInputRows(const std::string& path, int32_t inputCount) {
  if (path == "-") {
    const std::string text = ReadStandardInput();
    return ParseRows(text, kStandardInput, SniffDataFormat(text), inputCount);
  }
  if (DataFormatOf(path) == DataFormat::kCsv) return LoadData(path, inputCount, 0);
  return DropOutputs(LoadData(path, inputCount, -1));
}

}  // namespace talvo::cli
