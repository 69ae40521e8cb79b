#ifndef TALVO_APP_TALVO_COMMAND_LINE_H
#define TALVO_APP_TALVO_COMMAND_LINE_H

#include <CLI/CLI.hpp>

#include <functional>

#include "app/talvo/requests.h"

namespace talvo::cli {

// The talvo program's command line: its subcommands, their options and
// their help, parsed by CLI11 into the requests of requests.h.
class CommandLine {
public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Parses the arguments and returns the chosen subcommand, bound to its
  // request. Throws CLI::ParseError for a usage error and for the help
  // and version flags.
  std::function<int()> Parse(int argc, const char* const* argv);

  // Prints what a CLI::ParseError calls for: the help or the version on
  // standard output (status 0), or "talvo: " and the error on standard
  // error (kExitUsage). Returns the exit status.
  int Report(const CLI::ParseError& error) const;

private:
  void AddNew();
  void AddSizeOptions(CLI::App& c);
  void AddLayerOptions(CLI::App& c);
  void AddTrain();
  void AddTrainingOptions(CLI::App& train);
  void AddRun();
  void AddTest();
  void AddInfo();
  void AddConvert();
  void AddScale();

  CLI::App app_;
  NewRequest new_;
  LayerForm layerForm_;
  TrainRequest train_;
  RunRequest run_;
  TestRequest test_;
  InfoRequest info_;
  ConvertRequest convert_;
  ScaleRequest scale_;
  std::function<int()> chosen_;
};

}  // namespace talvo::cli

#endif
