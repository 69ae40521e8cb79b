#ifndef TALVO_MODEL_FILES_DATA_FORMATS_H
#define TALVO_MODEL_FILES_DATA_FORMATS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "talvo/data_set.h"
#include "talvo/files.h"

// The two training data formats, behind ParseData and DataText.
namespace talvo::files {

class TextSource;

// The most bytes a number of a data file may take, and a CSV line for each
// of its fields (a number, the blanks around it and a comma).
inline constexpr size_t kMaxNumberBytes = 256;

// FANN's format; a negative count takes the file's.
DataSet ReadFann(TextSource& source, int32_t inputCount, int32_t outputCount);
// CSV; both counts must not be negative.
DataSet ReadCsv(TextSource& source, int32_t inputCount, int32_t outputCount);
// Either, as ParseData reads a text.
DataSet ReadData(TextSource& source, DataFormat format, int32_t inputCount, int32_t outputCount);

// The format of data that comes without a name: FANN's when the first line
// that is not blank holds three numbers separated by blanks (a FANN
// header, whose counts the reader checks), else CSV. Looks no further than
// the first 64 KiB.
DataFormat SniffDataFormat(TextSource& source);

// The text of `data`, whose arrays match its counts and hold only finite
// values.
void AppendFann(std::string& out, const DataSet& data);
void AppendCsv(std::string& out, const DataSet& data);

// "1 row", "2 rows".
std::string Counted(uint64_t count, const char* noun);

// "2 inputs and 1 output".
std::string RowShape(int64_t inputs, int64_t outputs);

// The name of value `index` (from 0) of a row of `inputCount` inputs and
// then the outputs, counted from 1 as a person counts columns: "input 2",
// "output 1".
std::string FieldName(size_t index, int32_t inputCount);

}  // namespace talvo::files

#endif
