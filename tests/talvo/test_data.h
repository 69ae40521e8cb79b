#ifndef TALVO_TESTS_TALVO_TEST_DATA_H
#define TALVO_TESTS_TALVO_TEST_DATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "talvo/data_set.h"

// Data sets for the talvo program's tests, made here and written with the
// model's own writer (whose files the model's tests check).

// The four rows of XOR: two inputs of 0 or 1, one output.
talvo::DataSet XorData();

// `rows` rows of inputs uniform in -2 .. 2 and desired outputs uniform in
// 0 .. 1, from a generator seeded with `seed`.
talvo::DataSet RandomData(int32_t inputs, int32_t outputs, std::size_t rows, uint32_t seed);

// The data set's inputs alone, as CSV text for `talvo run`.
std::string InputsCsv(const talvo::DataSet& data);

// The floats of a line of `talvo run` output; fails the test (and returns
// what it could read) when a field is not a whole float.
std::vector<float> ParseOutputLine(const std::string& line);

// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

#endif
