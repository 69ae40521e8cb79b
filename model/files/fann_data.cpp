// FANN's plain data format: "rows inputs outputs", then every row's inputs
// and then its outputs, all separated by any white space.
#include <cstdint>
#include <limits>
#include <string>

#include "model/files/data_formats.h"
#include "model/files/number_text.h"
#include "talvo/files.h"

namespace talvo::files {

namespace {

constexpr uint64_t kMaxCount = std::numeric_limits<int32_t>::max();

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

class FannReader {
public:
  FannReader(std::string_view text, const std::string& name)
      : pos(text.data()), end(text.data() + text.size()), name(name) {}

  DataSet Read(int32_t inputCount, int32_t outputCount) {
    DataSet data;
    const uint64_t rows = ReadHeaderCount("the number of rows", SIZE_MAX);
    data.inputCount = HeaderCount("input", inputCount);
    data.outputCount = HeaderCount("output", outputCount);
    CheckRoomFor(rows, data.inputCount, data.outputCount);
    data.rowCount = static_cast<size_t>(rows);
    ReadRows(data);
    if (SkipSpace()) {
      Fail("unexpected " + Quoted(Word()) + " after the " + Counted(rows, "row") +
           " the header promises");
    }
    return data;
  }

private:
  [[noreturn]] void Fail(const std::string& message) const { throw FileError(name, line, message); }

  // Skips white space, counting lines; false at the end of the text.
  bool SkipSpace() {
    for (; pos != end && IsSpace(*pos); ++pos) {
      if (*pos == '\n') ++line;
    }
    return pos != end;
  }

  std::string_view Word() const {
    const char* stop = pos;
    while (stop != end && !IsSpace(*stop)) ++stop;
    return std::string_view(pos, static_cast<size_t>(stop - pos));
  }

  uint64_t ReadHeaderCount(const std::string& what, uint64_t max) {
    if (!SkipSpace()) {
      Fail("expected " + what +
           " in the header \"rows inputs outputs\", found the end of the file");
    }
    const std::string_view word = Word();
    uint64_t value = 0;
    if (!ReadCount(word, max, value)) {
      Fail("expected " + what + " in the header, a whole number from 0 to " + std::to_string(max) +
           ", found " + Quoted(word));
    }
    pos += word.size();
    return value;
  }

  // A count of the header, checked against the caller's unless that is
  // negative.
  int32_t HeaderCount(const char* noun, int32_t expected) {
    const int32_t count = static_cast<int32_t>(
        ReadHeaderCount(std::string("the number of ") + noun + "s", kMaxCount));
    if (expected >= 0 && count != expected) {
      Fail("the file has " + Counted(static_cast<uint64_t>(count), noun) + ", expected " +
           std::to_string(expected));
    }
    return count;
  }

  // Rejects a header promising more numbers than the rest of the text can
  // hold, each at least one byte and one separator, before anything is
  // allocated.
  void CheckRoomFor(uint64_t rows, int32_t in, int32_t out) const {
    const uint64_t perRow = static_cast<uint64_t>(in) + static_cast<uint64_t>(out);
    if (rows > 0 && perRow == 0) Fail("rows of no inputs and no outputs cannot hold data");
    const uint64_t mostNumbers = (static_cast<uint64_t>(end - pos) + 1) / 2;
    if (perRow != 0 && rows > mostNumbers / perRow) {
      Fail("the header promises " + std::to_string(rows) + " rows of " + RowShape(in, out) +
           ", more numbers than the " + std::to_string(end - pos) +
           " bytes left in the file can hold");
    }
  }

  void ReadRows(DataSet& data) {
    const size_t in = static_cast<size_t>(data.inputCount);
    const size_t out = static_cast<size_t>(data.outputCount);
    data.inputs.reserve(data.rowCount * in);
    data.outputs.reserve(data.rowCount * out);
    for (size_t row = 0; row < data.rowCount; ++row) {
      for (size_t f = 0; f < in + out; ++f) {
        const float value = ReadNumber(data, row, f);
        (f < in ? data.inputs : data.outputs).push_back(value);
      }
    }
  }

  float ReadNumber(const DataSet& data, size_t row, size_t field) {
    if (!SkipSpace()) {
      const size_t perRow = static_cast<size_t>(data.inputCount) + data.outputCount;
      Fail("expected " + std::to_string(data.rowCount * perRow) + " numbers for " +
           std::to_string(data.rowCount) + " rows of " +
           RowShape(data.inputCount, data.outputCount) + ", found " +
           std::to_string(row * perRow + field));
    }
    const FloatRead read = ReadFloat(pos, end);
    if (read.status != NumberStatus::kOk || (read.end != end && !IsSpace(*read.end))) {
      Fail(NumberFault(read, Word(),
                       FieldName(field, data.inputCount) + " of row " + std::to_string(row + 1)));
    }
    pos = read.end;
    return read.value;
  }

  const char* pos;
  const char* end;
  const std::string& name;
  int64_t line = 1;
};

void AppendRowPart(std::string& out, const float* values, size_t count) {
  if (count == 0) return;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    AppendFloat(out, values[i]);
  }
  out += '\n';
}

}  // namespace

DataSet ParseFann(std::string_view text, const std::string& name, int32_t inputCount,
                  int32_t outputCount) {
  return FannReader(text, name).Read(inputCount, outputCount);
}

// The header line, then each row's inputs on one line and its outputs on
// the next, as FANN writes them.
void AppendFann(std::string& out, const DataSet& data) {
  AppendCount(out, data.rowCount);
  out += ' ';
  AppendCount(out, static_cast<uint64_t>(data.inputCount));
  out += ' ';
  AppendCount(out, static_cast<uint64_t>(data.outputCount));
  out += '\n';
  for (size_t row = 0; row < data.rowCount; ++row) {
    AppendRowPart(out, data.InputsOf(row), static_cast<size_t>(data.inputCount));
    AppendRowPart(out, data.OutputsOf(row), static_cast<size_t>(data.outputCount));
  }
}

}  // namespace talvo::files
