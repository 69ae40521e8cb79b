#ifndef TALVO_APP_TALVO_TALVO_MAIN_H
#define TALVO_APP_TALVO_TALVO_MAIN_H

namespace talvo::cli {

// The talvo program: parses the command line, runs the subcommand, and
// turns every error into a message on standard error and an exit status
// (exit_status.h).
int Main(int argc, const char* const* argv);

}  // namespace talvo::cli

#endif
