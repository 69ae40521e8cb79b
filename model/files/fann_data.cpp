// FANN's plain data format: "rows inputs outputs", then every row's inputs
// and then its outputs, all separated by any white space.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/files/data_formats.h"
#include "model/files/number_text.h"
#include "model/files/text_source.h"
#include "talvo/files.h"

namespace talvo::files {

namespace {

constexpr uint64_t kMaxCount = std::numeric_limits<int32_t>::max();
// The values held before any is read; more come as the rows do.
constexpr size_t kFirstValues = size_t{1} << 16;

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Appends `value`, growing `values` by doubling but never past `total`,
// the count the header promises, which the values read so far bear out.
void Append(std::vector<float>& values, float value, size_t total) {
  if (values.size() == values.capacity()) {
    values.reserve(std::min(total, std::max(kFirstValues, 2 * values.capacity())));
  }
  values.push_back(value);
}

class FannReader {
public:
  explicit FannReader(TextSource& source) : source(source), name(source.name()) {}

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

  // Skips white space, counting lines (LF, CR LF or a CR alone); false at
  // the end of the text.
  bool SkipSpace() {
    for (;;) {
      const std::string_view held = source.Buffered();
      size_t i = 0;
      for (; i < held.size() && IsSpace(held[i]); ++i) {
        if (held[i] == '\r' || (held[i] == '\n' && !afterCr)) ++line;
        afterCr = held[i] == '\r';
      }
      source.Skip(i);
      if (i < held.size()) {
        afterCr = false;
        return true;
      }
      if (!source.Fill()) return false;
    }
  }

  // The word at the cursor, or its first kMaxNumberBytes + 1 bytes.
  std::string_view Word() {
    const std::string_view held = source.Peek(kMaxNumberBytes + 1);
    size_t n = 0;
    while (n < held.size() && n <= kMaxNumberBytes && !IsSpace(held[n])) ++n;
    return held.substr(0, n);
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
    source.Skip(word.size());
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
  // hold, each at least one byte and one separator, when the size of the
  // rest is known; a stream is held to the header value by value instead.
  void CheckRoomFor(uint64_t rows, int32_t in, int32_t out) const {
    const uint64_t perRow = static_cast<uint64_t>(in) + static_cast<uint64_t>(out);
    if (rows > 0 && perRow == 0) Fail("rows of no inputs and no outputs cannot hold data");
    const std::optional<uint64_t> left = source.KnownLeft();
    if (!left) return;
    const uint64_t mostNumbers = (*left + 1) / 2;
    if (perRow != 0 && rows > mostNumbers / perRow) {
      Fail("the header promises " + std::to_string(rows) + " rows of " + RowShape(in, out) +
           ", more numbers than the " + std::to_string(*left) +
           " bytes left in the file can hold");
    }
  }

  void ReadRows(DataSet& data) {
    const size_t in = static_cast<size_t>(data.inputCount);
    const size_t out = static_cast<size_t>(data.outputCount);
    for (size_t row = 0; row < data.rowCount; ++row) {
      for (size_t f = 0; f < in + out; ++f) {
        const float value = ReadNumber(data, row, f);
        if (f < in) {
          Append(data.inputs, value, data.rowCount * in);
        } else {
          Append(data.outputs, value, data.rowCount * out);
        }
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
    const std::string_view word = Word();
    const auto what = [&] {
      return FieldName(field, data.inputCount) + " of row " + std::to_string(row + 1);
    };
    if (word.size() > kMaxNumberBytes) {
      Fail(what() + " is longer than the " + std::to_string(kMaxNumberBytes) +
           " bytes a number may take: " + Quoted(word));
    }
    const char* end = word.data() + word.size();
    const FloatRead read = ReadFloat(word.data(), end);
    if (read.status != NumberStatus::kOk || read.end != end) Fail(NumberFault(read, word, what()));
    source.Skip(word.size());
    return read.value;
  }

  TextSource& source;
  const std::string& name;
  int64_t line = 1;
  bool afterCr = false;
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

DataSet ReadFann(TextSource& source, int32_t inputCount, int32_t outputCount) {
  return FannReader(source).Read(inputCount, outputCount);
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
