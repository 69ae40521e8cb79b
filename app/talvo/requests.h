#ifndef TALVO_APP_TALVO_REQUESTS_H
#define TALVO_APP_TALVO_REQUESTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "talvo/activation.h"
#include "talvo/network_shape.h"
#include "talvo/training.h"

// What each subcommand of the talvo program was asked to do, as its command
// line says.
namespace talvo::cli {

// The layer form of talvo new: --layers and the options only it takes.
struct LayerForm {
  std::vector<int32_t> widths;  // the inputs, then each layer's width
  Activation hidden = Activation::kLogistic;
  Activation output = Activation::kLogistic;
  uint64_t seed = 0;
};

struct NewRequest {
  NetworkShape shape;              // the four-size form
  std::optional<LayerForm> layers;  // the layer form, when given
  std::string output;              // empty or "-": standard output
};

struct TrainRequest {
  std::string network;
  std::string data;
  std::string output;  // empty: the network's own file
  TrainingOptions options;
  bool quiet = false;
};

struct RunRequest {
  std::string network;
  std::string inputs = "-";  // "-": standard input
};

struct TestRequest {
  std::string network;
  std::string data;
};

struct InfoRequest {
  std::string network;
};

struct ConvertRequest {
  std::string in;
  std::string out;
};

struct ScaleRequest {
  std::string network;
  std::string data;
  std::string output;  // empty: the network's own file
};

// The subcommands.
int NewCommand(const NewRequest& request);
int TrainCommand(const TrainRequest& request);
int RunCommand(const RunRequest& request);
int TestCommand(const TestRequest& request);
int InfoCommand(const InfoRequest& request);
int ConvertCommand(const ConvertRequest& request);
int ScaleCommand(const ScaleRequest& request);

}  // namespace talvo::cli

#endif
