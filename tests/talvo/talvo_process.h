#ifndef TALVO_TESTS_TALVO_TALVO_PROCESS_H
#define TALVO_TESTS_TALVO_TALVO_PROCESS_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Running the built talvo program as a user would: its arguments go
// straight to posix_spawn (no shell), its standard input is given, and its
// standard output and error are collected. Standard error is a pipe, or a
// pseudo-terminal in raw mode (so that what the program writes arrives
// unchanged) when a test needs the program to see a terminal.

struct TalvoRun {
  std::vector<std::string> args;  // after the program's name
  std::string input;              // all of standard input
  // Variables to set (a value) or remove (nullopt) in the program's
  // environment, which is otherwise this process's.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  bool stderrOnTerminal = false;
  // The width that terminal reports; 0 leaves it unset (a terminal that
  // does not say).
  int terminalColumns = 0;
  // A file to open for writing as standard output instead of a pipe.
  std::string stdoutFile;
};

struct TalvoOutcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  double seconds = 0;  // from the start to the end of the process
};

TalvoOutcome RunTalvo(const TalvoRun& run);
TalvoOutcome RunTalvo(std::vector<std::string> args);

// Runs `talvo new` with the four sizes, writing `path`; throws
// std::runtime_error (failing the test) when it does not succeed.
void NewNetwork(const std::string& path, int64_t inputs, int64_t outputs, int64_t hiddenLayers,
                int64_t width);

// The path of the talvo program under test.
const char* TalvoPath();

#endif
