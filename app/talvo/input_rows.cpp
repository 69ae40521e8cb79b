/*
 * Maps each path argument to standard input for "-" or to a file, then calls the matching network
 * or data loader. ReadInputRows also chooses by source and format, so `talvo run` gets rows with
 * no outputs whichever kind of data it is given.
 */
#include "app/talvo/input_rows.h"

#include "talvo/files.h"
#include "talvo/standard_input.h"

namespace talvo::cli {
namespace {

// Keeps only the inputs of `data`.
DataSet DropOutputs(DataSet data) {
  // Zeroing the count along with clearing the values keeps the set consistent; shrink_to_fit asks
  // to release the dropped outputs' memory.
  data.outputCount = 0;
  data.outputs.clear();
  data.outputs.shrink_to_fit();
  return data;
}

}  // namespace

bool IsStandardInput(const std::string& path) { return path == kStreamArgument; }

std::string InputName(const std::string& path) {
  return IsStandardInput(path) ? std::string(kStandardInputName) : path;
}

ReadNetwork LoadNetworkArgument(const std::string& path) {
  return IsStandardInput(path) ? NetworkFromStandardInput() : NetworkFromFile(path);
}

DataSet LoadDataArgument(const std::string& path, int32_t inputCount, int32_t outputCount) {
  if (IsStandardInput(path)) return ReadDataFromStandardInput(inputCount, outputCount);
  return LoadData(path, inputCount, outputCount);
}

DataSet ReadInputRows(const std::string& path, int32_t inputCount) {
  // FANN data keeps its own output count, CSV rows hold the inputs alone.
  if (IsStandardInput(path)) return DropOutputs(ReadDataFromStandardInput(inputCount, -1));
  if (DataFormatOf(path) == DataFormat::kCsv) return LoadData(path, inputCount, 0);
  return DropOutputs(LoadData(path, inputCount, -1));
}

}  // namespace talvo::cli
