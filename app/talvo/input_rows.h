#ifndef TALVO_APP_TALVO_INPUT_ROWS_H
#define TALVO_APP_TALVO_INPUT_ROWS_H

#include <cstdint>
#include <string>

#include "app/talvo/stream_argument.h"
#include "talvo/data_set.h"
#include "talvo/network_files.h"

// The files the subcommands read, named by their arguments: a path, or "-"
// for standard input ("./-" names a file called "-").
namespace talvo::cli {

bool IsStandardInput(const std::string& path);

// `path` as messages name it: "standard input" for "-".
std::string InputName(const std::string& path);

// The network of an argument, of either format and any version, and the
// format it was in.
ReadNetwork LoadNetworkArgument(const std::string& path);
// LoadData of an argument.
DataSet LoadDataArgument(const std::string& path, int32_t inputCount, int32_t outputCount);

// The rows of inputs of `talvo run`: a data set of inputCount inputs a row
// and no outputs (FANN data's desired outputs are dropped). Throws
// FileError.
DataSet ReadInputRows(const std::string& path, int32_t inputCount);

}  // namespace talvo::cli

#endif
