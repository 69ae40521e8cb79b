#ifndef TALVO_APP_TALVO_REQUESTS_H
#define TALVO_APP_TALVO_REQUESTS_H

#include <cstdint>
#include <string>

#include "talvo/network_shape.h"
#include "talvo/training.h"

// What each subcommand of the talvo program was asked to do, as its command
// line says.
namespace talvo::cli {

struct NewRequest {
  NetworkShape shape;
  std::string output;  // empty or "-": standard output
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

// The subcommands.
int NewCommand(const NewRequest& request);
int TrainCommand(const TrainRequest& request);
int RunCommand(const RunRequest& request);
int TestCommand(const TestRequest& request);
int InfoCommand(const InfoRequest& request);
int ConvertCommand(const ConvertRequest& request);

}  // namespace talvo::cli

#endif
