#ifndef TALVO_APP_TALVO_EXIT_STATUS_H
#define TALVO_APP_TALVO_EXIT_STATUS_H

namespace talvo::cli {

// The talvo program's exit statuses, as its --help and man page list them.
enum ExitStatus : int {
  kExitSuccess = 0,
  // train: a weight, delta or error became NaN or infinite; OUT not written.
  kExitNonFinite = 1,
  // A usage error, a file that cannot be read, written or understood, or a
  // request that the model refuses.
  kExitUsage = 2,
  // train: interrupted (SIGINT, 128 + its number, as a shell reports a
  // process that it ended); OUT holds the last epoch that completed.
  kExitInterrupted = 130,
};

}  // namespace talvo::cli

#endif
