// libFuzzer target for training data files. The first three bytes choose
// the format and the caller's counts, the rest is the file:
//   byte 0, bit 0: 0 FANN's format, 1 CSV;
//   bytes 1 and 2: the input and output counts, -1 to 7 for FANN (byte %
//   9 - 1; -1 takes the file's) and 0 to 7 for CSV (byte % 8).
// ParseData must either throw FileError naming a line of the text, or
// return a data set that holds what its counts say, matches the caller's
// counts, and whose DataText in either format reads back to the same
// counts and value bits and writes the same text again.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "talvo/files.h"

namespace {

using talvo::DataFormat;
using talvo::DataSet;

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool SameData(const DataSet& a, const DataSet& b) {
  return a.inputCount == b.inputCount && a.outputCount == b.outputCount &&
         a.rowCount == b.rowCount && SameBits(a.inputs, b.inputs) &&
         SameBits(a.outputs, b.outputs);
}

int64_t LineCount(std::string_view text) {
  // Lines end with LF, CR LF or a CR alone, as the readers count them.
  int64_t lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    lines += text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
  }
  return lines;
}

void CheckHoldsItsCounts(const DataSet& data, int32_t in, int32_t out) {
  FUZZ_CHECK(in < 0 || data.inputCount == in);
  FUZZ_CHECK(out < 0 || data.outputCount == out);
  FUZZ_CHECK(data.inputs.size() == data.rowCount * static_cast<size_t>(data.inputCount));
  FUZZ_CHECK(data.outputs.size() == data.rowCount * static_cast<size_t>(data.outputCount));
}

void CheckRoundTrip(const DataSet& data, DataFormat format) {
  const std::string written = talvo::DataText(data, format);
  const DataSet back =
      talvo::ParseData(written, "written", format, data.inputCount, data.outputCount);
  FUZZ_CHECK(SameData(data, back));
  FUZZ_CHECK(talvo::DataText(back, format) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 3) return 0;
  const DataFormat format = (bytes[0] & 1) ? DataFormat::kCsv : DataFormat::kFann;
  const bool csv = format == DataFormat::kCsv;
  const int32_t in = csv ? bytes[1] % 8 : bytes[1] % 9 - 1;
  const int32_t out = csv ? bytes[2] % 8 : bytes[2] % 9 - 1;
  const std::string_view text(reinterpret_cast<const char*>(bytes + 3), size - 3);
  std::optional<DataSet> data;
  try {
    data = talvo::ParseData(text, "fuzz.data", format, in, out);
  } catch (const talvo::FileError& e) {
    FUZZ_CHECK(e.file() == "fuzz.data");
    FUZZ_CHECK(e.line() >= 1 && e.line() <= LineCount(text) + 1);
    return 0;
  }
  CheckHoldsItsCounts(*data, in, out);
  CheckRoundTrip(*data, DataFormat::kFann);
  CheckRoundTrip(*data, DataFormat::kCsv);
  return 0;
}
