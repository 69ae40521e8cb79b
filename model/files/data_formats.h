#ifndef TALVO_MODEL_FILES_DATA_FORMATS_H
#define TALVO_MODEL_FILES_DATA_FORMATS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "talvo/data_set.h"

// The two training data formats, behind ParseData and DataText.
namespace talvo::files {

// FANN's format; a negative count takes the file's.
DataSet ParseFann(std::string_view text, const std::string& name, int32_t inputCount,
                  int32_t outputCount);
// CSV; both counts must not be negative.
DataSet ParseCsv(std::string_view text, const std::string& name, int32_t inputCount,
                 int32_t outputCount);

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
