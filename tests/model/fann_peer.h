#ifndef TALVO_TESTS_FANN_PEER_H
#define TALVO_TESTS_FANN_PEER_H

// FANN networks made, saved and loaded by the real FANN library (Debian's
// libfann-dev, its float build), for the tests of FANN network files.
#include <floatfann.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"

struct FannDeleter {
  void operator()(fann* ann) const { fann_destroy(ann); }
};
using FannPtr = std::unique_ptr<fann, FannDeleter>;

// The sizes of FANN's layers, bias neurons not counted: the inputs, each
// hidden layer, the outputs.
inline FannPtr MakeFann(std::vector<unsigned> widths) {
  return FannPtr(fann_create_standard_array(static_cast<unsigned>(widths.size()), widths.data()));
}

// Every neuron but the inputs FANN_SIGMOID at steepness 0.5: the one form
// that converts, set as FANN's documentation says.
inline void MakeConvertible(fann* ann) {
  fann_set_activation_function_hidden(ann, FANN_SIGMOID);
  fann_set_activation_function_output(ann, FANN_SIGMOID);
  fann_set_activation_steepness_hidden(ann, 0.5f);
  fann_set_activation_steepness_output(ann, 0.5f);
}

// The text fann_save writes for `ann`, saved as `name` in `dir`.
inline std::string SavedByFann(fann* ann, const TempDir& dir, const std::string& name) {
  EXPECT_EQ(fann_save(ann, dir.Path(name).c_str()), 0);
  return dir.Read(name);
}

// The network FANN's own reader makes of the file, or null.
inline FannPtr LoadedByFann(const std::string& path) {
  return FannPtr(fann_create_from_file(path.c_str()));
}

#endif
