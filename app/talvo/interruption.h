#ifndef TALVO_APP_TALVO_INTERRUPTION_H
#define TALVO_APP_TALVO_INTERRUPTION_H

#include <csignal>

namespace talvo::cli {

// Ctrl-C as `talvo train` answers it, while an object of this class is
// alive: the first SIGINT is only noted (Requested() then says so), for
// training to stop after the epoch under way and write its network; the
// handler is reset as it runs, so that a second SIGINT ends the process at
// once by its default action, as SIGTERM always does. A SIGINT that was
// ignored when the program started (a background job) stays ignored. The
// previous action comes back when the object goes. One at a time.
class Interruption {
public:
  Interruption();
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // Whether a SIGINT has come since the object was made.
  static bool Requested();

private:
  struct sigaction previous_;
};

}  // namespace talvo::cli

#endif
