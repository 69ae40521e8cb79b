#ifndef TALVO_TESTS_TALVO_FED_PROCESS_H
#define TALVO_TESTS_TALVO_FED_PROCESS_H

#include <functional>
#include <string>
#include <vector>

// Running the talvo program on input that a child of the test writes as
// the program reads: endless or huge input never held by the test itself,
// with the program's peak resident size measured and a generous time-out
// against hangs.

// Writes input into `fd` until it returns or the reader goes (the feeder
// then dies of SIGPIPE).
using Feed = std::function<void(int fd)>;

// Endless zero bytes.
Feed Zeros();
// Endless bytes of a fixed pseudo-random sequence.
Feed RandomBytes();
// `prefix` once, then `unit` over and over, for ever.
Feed Endless(std::string prefix, std::string unit);
// `text` once.
Feed Once(std::string text);

struct FedOutcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string err;
  long peakKiB = 0;  // the program's peak resident size (ru_maxrss)
  bool timedOut = false;
};

// Runs talvo with `args`. With an empty `fifo`, standard input is a pipe
// that the feeder writes; otherwise the feeder writes the FIFO at that
// path (which the arguments name) and standard input is empty. Standard
// output goes to `stdoutPath`. Ends the program after `timeoutSeconds`.
FedOutcome RunFed(const std::vector<std::string>& args, const Feed& feed,
                  const std::string& stdoutPath, const std::string& fifo = "",
                  int timeoutSeconds = 60);

#endif
