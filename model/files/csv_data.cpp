// CSV data: rows of comma-separated numbers, the inputs then the outputs,
// with an optional header row of column names. Rows are read straight from
// the text, with no copy of a line or a field, so that plain numeric files
// read at the speed of std::from_chars.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/files/data_formats.h"
#include "model/files/number_text.h"
#include "talvo/files.h"

namespace talvo::files {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p, const char* end) {
  while (p != end && IsBlank(*p)) ++p;
  return p;
}

std::string_view Trimmed(std::string_view field) {
  const char* first = SkipBlanks(field.data(), field.data() + field.size());
  const char* last = field.data() + field.size();
  while (last != first && IsBlank(last[-1])) --last;
  return std::string_view(first, static_cast<size_t>(last - first));
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t comma = line.find(',', start);
    fields.push_back(Trimmed(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

class CsvReader {
public:
  CsvReader(std::string_view text, const std::string& name, int32_t in, int32_t out)
      : rest(text), name(name), in(in), fieldCount(static_cast<size_t>(in) + out) {
    data.inputCount = in;
    data.outputCount = out;
  }

  DataSet Read() {
    Reserve();
    bool first = true;
    for (std::string_view text; NextLine(text);) {
      if (SkipBlanks(text.data(), text.data() + text.size()) == text.data() + text.size()) {
        continue;
      }
      if (first && IsHeader(text)) {
        CheckHeader(text);
      } else {
        ReadRow(text, first);
      }
      first = false;
    }
    return std::move(data);
  }

private:
  [[noreturn]] void Fail(const std::string& message) const { throw FileError(name, line, message); }

  // Room for as many rows as the text has lines, but no more than it could
  // hold at two bytes a number.
  void Reserve() {
    if (fieldCount == 0) return;
    const size_t lines = static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
    const size_t rows = std::min(lines, (rest.size() + 1) / (2 * fieldCount));
    data.inputs.reserve(rows * static_cast<size_t>(data.inputCount));
    data.outputs.reserve(rows * static_cast<size_t>(data.outputCount));
  }

  // The next line without its LF or CR LF; false at the end.
  bool NextLine(std::string_view& text) {
    if (rest.empty()) return false;
    const char* feed = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size()));
    const size_t length = feed ? static_cast<size_t>(feed - rest.data()) : rest.size();
    text = rest.substr(0, length);
    rest.remove_prefix(feed ? length + 1 : length);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    ++line;
    return true;
  }

  // A first row none of whose fields is a number is a header. One that
  // mixes numbers and words is taken as a row, whose words are then
  // reported, rather than dropped as a header.
  static bool IsHeader(std::string_view text) {
    const std::vector<std::string_view> fields = Fields(text);
    return std::none_of(fields.begin(), fields.end(), IsNumber);
  }

  void CheckHeader(std::string_view text) const {
    const size_t found = Fields(text).size();
    if (found != fieldCount) {
      Fail("the header has " + std::to_string(found) + " fields, expected " +
           std::to_string(fieldCount) + " (" + RowShape(data.inputCount, data.outputCount) + ")");
    }
  }

  void ReadRow(std::string_view text, bool first) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (size_t f = 0; f < fieldCount; ++f) {
      const FloatRead read = ReadFloat(SkipBlanks(p, end), end);
      if (read.status != NumberStatus::kOk) Diagnose(text, first);
      p = SkipBlanks(read.end, end);
      if (f + 1 < fieldCount) {
        if (p == end || *p != ',') Diagnose(text, first);
        ++p;
      }
      (f < in ? data.inputs : data.outputs).push_back(read.value);
    }
    if (p != end) Diagnose(text, first);
    ++data.rowCount;
  }

  // Says what is wrong with a row that ReadRow could not read.
  [[noreturn]] void Diagnose(std::string_view text, bool first) const {
    if (text.find('\r') != std::string_view::npos) {
      Fail("unexpected carriage return not followed by a line feed");
    }
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != fieldCount) {
      Fail("expected " + std::to_string(fieldCount) + " fields (" +
           RowShape(data.inputCount, data.outputCount) + "), found " +
           std::to_string(fields.size()));
    }
    const std::string hint = first ? " (a header row holds no numbers)" : "";
    for (size_t f = 0; f < fields.size(); ++f) {
      const std::string_view field = fields[f];
      if (field.empty()) Fail(FieldName(f, data.inputCount) + " is empty" + hint);
      const char* last = field.data() + field.size();
      const FloatRead read = ReadFloat(field.data(), last);
      if (read.status != NumberStatus::kOk || read.end != last) {
        Fail(NumberFault(read, field, FieldName(f, data.inputCount)) + hint);
      }
    }
    Fail("expected " + std::to_string(fieldCount) + " numbers separated by commas");
  }

  std::string_view rest;
  const std::string& name;
  const size_t in;
  const size_t fieldCount;
  int64_t line = 0;
  DataSet data;
};

void AppendValues(std::string& out, const float* values, size_t count, bool& separate) {
  for (size_t i = 0; i < count; ++i) {
    if (separate) out += ',';
    AppendFloat(out, values[i]);
    separate = true;
  }
}

}  // namespace

DataSet ParseCsv(std::string_view text, const std::string& name, int32_t inputCount,
                 int32_t outputCount) {
  return CsvReader(text, name, inputCount, outputCount).Read();
}

// One line a row, the inputs then the outputs, and no header.
void AppendCsv(std::string& out, const DataSet& data) {
  for (size_t row = 0; row < data.rowCount; ++row) {
    bool separate = false;
    AppendValues(out, data.InputsOf(row), static_cast<size_t>(data.inputCount), separate);
    AppendValues(out, data.OutputsOf(row), static_cast<size_t>(data.outputCount), separate);
    out += '\n';
  }
}

}  // namespace talvo::files
