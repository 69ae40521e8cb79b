// CSV data: rows of comma-separated numbers, the inputs then the outputs,
// with an optional header row of column names. Rows are read a line at a
// time, each held to the length its fields can take, straight from the
// source's buffer with no copy of a line or a field, so that plain numeric
// files read at the speed of std::from_chars and memory follows the rows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/files/data_formats.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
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
  CsvReader(TextSource& source, int32_t in, int32_t out)
      : lines(source),
        name(source.name()),
        in(in),
        fieldCount(static_cast<size_t>(in) + out),
        lineLimit(std::max<size_t>(fieldCount, 1) * kMaxNumberBytes) {
    data.inputCount = in;
    data.outputCount = out;
  }

  DataSet Read() {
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
    // Gives back what the arrays' doubling left unused.
    data.inputs.shrink_to_fit();
    data.outputs.shrink_to_fit();
    return std::move(data);
  }

private:
  [[noreturn]] void Fail(const std::string& message) const { throw FileError(name, line, message); }

  // The next line; false at the end.
  bool NextLine(std::string_view& text) {
    const LineReader::Status status = lines.Next(lineLimit, text);
    line = lines.number();
    if (status == LineReader::Status::kTooLong) {
      Fail("line too long: at most " + std::to_string(lineLimit) + " bytes expected for " +
           std::to_string(fieldCount) + " fields (" +
           RowShape(data.inputCount, data.outputCount) + ")");
    }
    return status == LineReader::Status::kLine;
  }

  // A first row none of whose fields is a number, or numbers separated by
  // blanks, is a header. One that mixes numbers and words is taken as a
  // row, whose words are then reported, rather than dropped as a header.
  static bool IsHeader(std::string_view text) {
    const std::vector<std::string_view> fields = Fields(text);
    return std::none_of(fields.begin(), fields.end(), IsNumbers);
  }

  // Whether `field` is one or more numbers separated by blanks.
  static bool IsNumbers(std::string_view field) {
    const char* p = field.data();
    const char* end = p + field.size();
    if (p == end) return false;
    while (p != end) {
      const FloatRead read = ReadFloat(p, end);
      if (read.status == NumberStatus::kNotANumber || (read.end != end && !IsBlank(*read.end))) {
        return false;
      }
      p = SkipBlanks(read.end, end);
    }
    return true;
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
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != fieldCount) {
      // Numbers with blanks between them where commas were meant.
      const bool blanks = fields.size() == 1 && IsNumbers(fields[0]) &&
                          fields[0].find_first_of(" \t") != std::string_view::npos;
      Fail("expected " + std::to_string(fieldCount) + " fields (" +
           RowShape(data.inputCount, data.outputCount) + "), found " +
           std::to_string(fields.size()) + (blanks ? ": fields are separated by commas" : ""));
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

  LineReader lines;
  const std::string& name;
  const size_t in;
  const size_t fieldCount;
  const size_t lineLimit;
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

DataSet ReadCsv(TextSource& source, int32_t inputCount, int32_t outputCount) {
  return CsvReader(source, inputCount, outputCount).Read();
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
