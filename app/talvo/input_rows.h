#ifndef TALVO_APP_TALVO_INPUT_ROWS_H
#define TALVO_APP_TALVO_INPUT_ROWS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "talvo/data_set.h"
#include "talvo/files.h"

namespace talvo::cli {

// The rows of inputs of `talvo run`, from the file at `path` or, for "-",
// standard input; a data set of inputCount inputs a row and no outputs
// (FANN data's desired outputs are dropped). Throws FileError.
DataSet ReadInputRows(const std::string& path, int32_t inputCount);

// The format of data that comes without a name: FANN's when the first line
// that is not blank holds three whole numbers separated by white space (a
// FANN header), else CSV.
DataFormat SniffDataFormat(std::string_view text);

// All of standard input; throws FileError when it cannot be read.
std::string ReadStandardInput();

}  // namespace talvo::cli

#endif
