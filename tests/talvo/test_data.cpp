/*
 * Builds the data sets the talvo tests train on, and splits talvo's text output back into lines
 * and floats. XorData and RandomData fill a DataSet whose inputs and outputs are flat row-major
 * vectors. InputsCsv writes a copy of a data set through the model's own CSV writer.
 */
#include "test_data.h"

#include <gtest/gtest.h>

#include <charconv>
#include <random>

#include "talvo/files.h"

talvo::DataSet XorData() {
  talvo::DataSet data;
  data.inputCount = 2;
  data.outputCount = 1;
  data.rowCount = 4;
  data.inputs = {0, 0, 0, 1, 1, 0, 1, 1};
  data.outputs = {0, 1, 1, 0};
  return data;
}

talvo::DataSet RandomData(int32_t inputs, int32_t outputs, std::size_t rows, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> input(-2.0f, 2.0f);
  std::uniform_real_distribution<float> desired(0.0f, 1.0f);
  talvo::DataSet data;
  data.inputCount = inputs;
  data.outputCount = outputs;
  data.rowCount = rows;
  for (std::size_t r = 0; r < rows; ++r) {
    // Draws alternate per row, inputs then outputs, so a given seed and shape always yield the
    // same rows.
    for (int32_t i = 0; i < inputs; ++i) data.inputs.push_back(input(generator));
    for (int32_t o = 0; o < outputs; ++o) data.outputs.push_back(desired(generator));
  }
  return data;
}

std::string InputsCsv(const talvo::DataSet& data) {
  talvo::DataSet inputs = data;
  // Emptying the outputs makes the writer emit only the input columns.
  inputs.outputCount = 0;
  inputs.outputs.clear();
  return talvo::DataText(inputs, talvo::DataFormat::kCsv);
}

std::vector<float> ParseOutputLine(const std::string& line) {
  std::vector<float> values;
  std::size_t start = 0;
  for (;;) {
    // With no comma left, find gives npos; min clamps it so the last field runs to the line's end.
    const std::size_t comma = std::min(line.find(',', start), line.size());
    float value = 0;
    const char* begin = line.data() + start;
    const char* end = line.data() + comma;
    const std::from_chars_result read = std::from_chars(begin, end, value);
    // Requiring ptr == end rejects "1x", which from_chars would read as 1; an empty field also
    // fails.
    EXPECT_TRUE(read.ec == std::errc() && read.ptr == end)
        << "\"" << std::string(begin, end) << "\" in \"" << line << "\" is not a float";
    values.push_back(value);
    if (comma == line.size()) return values;
    start = comma + 1;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text ending in '\n' adds no empty last line, while "a\n\nb" gives "a", "" and "b".
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
