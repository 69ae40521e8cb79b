#include "app/talvo/interruption.h"

namespace talvo::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

Interruption::Interruption() : previous_{} {
  interrupted = 0;
  ::sigaction(SIGINT, nullptr, &previous_);
  if (previous_.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // Back to the default action as the handler runs: the second SIGINT
  // ends the process.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
}

Interruption::~Interruption() { ::sigaction(SIGINT, &previous_, nullptr); }

bool Interruption::Requested() { return interrupted != 0; }

}  // namespace talvo::cli
