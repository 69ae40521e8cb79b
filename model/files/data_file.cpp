// ParseData, DataText and the data files' saving and loading.
#include <cctype>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/files/data_formats.h"
#include "model/files/file_io.h"
#include "model/files/text_source.h"
#include "talvo/files.h"

namespace talvo {

namespace {

// Whether an array of `size` values is `rows` rows of `perRow`.
bool HoldsRows(size_t size, size_t rows, int32_t perRow) {
  // With no values per row, only empty arrays match, whatever the row count. Dividing rather than
  // multiplying rows by the width cannot overflow: 6 values of width 2 hold 3 rows, and 6 values
  // of width 4 hold none.
  if (perRow == 0) return size == 0;
  const size_t width = static_cast<size_t>(perRow);
  return size % width == 0 && size / width == rows;
}

// The first value of `values` (rows of `width` fields, numbered from
// `firstField` in a row of the file) that is not finite, named as in the
// file, or nullopt.
std::optional<std::string> FirstNonFinite(const std::vector<float>& values, int32_t width,
                                          size_t firstField, int32_t inputCount) {
  const size_t w = static_cast<size_t>(width);
  for (size_t i = 0; i < values.size(); ++i) {
    // Value i is column i % w of row i / w. With 2 inputs and outputs of width 3, output value 4
    // is field 2 + 1 = 3, named "output 2", in row 2. An empty array never reaches the division,
    // so a zero width does no harm.
    if (!std::isfinite(values[i])) {
      return files::FieldName(firstField + i % w, inputCount) + " of row " +
             std::to_string(i / w + 1) + " is not finite";
    }
  }
  return std::nullopt;
}

std::optional<std::string> NonFinite(const DataSet& data) {
  // Inputs are searched first, so a bad input is reported even when a bad output comes in an
  // earlier row.
  if (auto input = FirstNonFinite(data.inputs, data.inputCount, 0, data.inputCount)) return input;
  return FirstNonFinite(data.outputs, data.outputCount, static_cast<size_t>(data.inputCount),
                        data.inputCount);
}

// Why `data` has no text that reads back to it, or nullopt.
std::optional<std::string> Unwritable(const DataSet& data) {
  // Negative counts are refused first, since HoldsRows would turn them into huge unsigned widths.
  if (data.inputCount < 0 || data.outputCount < 0) return "the counts must not be negative";
  if (!HoldsRows(data.inputs.size(), data.rowCount, data.inputCount) ||
      !HoldsRows(data.outputs.size(), data.rowCount, data.outputCount)) {
    return "the arrays do not hold the rows the counts describe";
  }
  // In CSV such rows would be blank lines, which the CSV reader skips, so they would not read
  // back.
  if (data.rowCount > 0 && data.inputCount == 0 && data.outputCount == 0) {
    return "rows of no inputs and no outputs cannot be written";
  }
  return NonFinite(data);
}

std::string CheckedDataText(const DataSet& data, DataFormat format) {
  std::string text;
  text.reserve(32 + 12 * (data.inputs.size() + data.outputs.size()));
  // Any format other than CSV is written as FANN's.
  if (format == DataFormat::kCsv) {
    files::AppendCsv(text, data);
  } else {
    files::AppendFann(text, data);
  }
  return text;
}

}  // namespace

DataSet files::ReadData(TextSource& source, DataFormat format, int32_t inputCount,
                       int32_t outputCount) {
  if (format == DataFormat::kFann) return ReadFann(source, inputCount, outputCount);
  // Only CSV needs the counts; for FANN a negative count takes the file's own.
  if (inputCount < 0 || outputCount < 0) {
    throw std::invalid_argument(
        "CSV data is read with its network's input and output counts, and none were given");
  }
  return ReadCsv(source, inputCount, outputCount);
}

DataSet ParseData(std::string_view text, const std::string& name, DataFormat format,
                  int32_t inputCount, int32_t outputCount) {
  files::TextSource source(text, name);
  return files::ReadData(source, format, inputCount, outputCount);
}

std::string DataText(const DataSet& data, DataFormat format) {
  if (std::optional<std::string> fault = Unwritable(data)) {
    throw std::invalid_argument("DataText: " + *fault);
  }
  return CheckedDataText(data, format);
}

DataFormat DataFormatOf(const std::string& path) {
  const std::string_view suffix = ".csv";
  if (path.size() < suffix.size()) return DataFormat::kFann;
  // The comparison ignores case: "train.CSV" is CSV, while "train.csv.bak" or a path shorter than
  // the suffix is FANN.
  const std::string_view end = std::string_view(path).substr(path.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i]) return DataFormat::kFann;
  }
  return DataFormat::kCsv;
}

DataSet LoadData(const std::string& path, int32_t inputCount, int32_t outputCount) {
  files::TextSource source = files::TextSource::OpenFile(path);
  // The format comes from the path's suffix alone, never from the content.
  return files::ReadData(source, DataFormatOf(path), inputCount, outputCount);
}

void SaveData(const DataSet& data, const std::string& path, DataFormat format) {
  // The data is checked before ReplaceFile is called, so bad data leaves any file at the path
  // untouched. The error carries 0 as its line, since no line of a file is at fault.
  if (std::optional<std::string> fault = Unwritable(data)) {
    throw FileError(path, 0, "cannot save the data: " + *fault);
  }
  files::ReplaceFile(path, CheckedDataText(data, format));
}

namespace files {

std::string Counted(uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string RowShape(int64_t inputs, int64_t outputs) {
  return Counted(static_cast<uint64_t>(inputs), "input") + " and " +
         Counted(static_cast<uint64_t>(outputs), "output");
}

std::string FieldName(size_t index, int32_t inputCount) {
  const size_t in = static_cast<size_t>(inputCount);
  // Index 3 with inputCount 2 is "output 2".
  if (index < in) return "input " + std::to_string(index + 1);
  return "output " + std::to_string(index - in + 1);
}

}  // namespace files

}  // namespace talvo
