#ifndef TALVO_TESTS_TALVO_TALVO_CHILD_H
#define TALVO_TESTS_TALVO_TALVO_CHILD_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The built talvo program started and left running, for a test to send it
// signals: its arguments go straight to posix_spawn, its standard input is
// empty, its standard output and error go to the files given.
class TalvoChild {
public:
  // `program`, when not empty, is what is run instead of the talvo
  // program under test, before `args`: its path and its own arguments (a
  // copy of talvo run through setpriv, say).
  TalvoChild(const std::vector<std::string>& args, const std::string& outFile,
             const std::string& errFile, const std::vector<std::string>& program = {});
  // Kills and reaps the program if it is still running.
  ~TalvoChild();
  TalvoChild(const TalvoChild&) = delete;
  TalvoChild& operator=(const TalvoChild&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal) const;

  // Polls `ready` every millisecond until it holds (true), the program
  // ends or `timeout` passes (false).
  bool WaitUntil(const std::function<bool()>& ready, std::chrono::seconds timeout);

  // How the program ended: waits for it.
  struct End {
    bool signaled = false;  // ended by a signal rather than by exiting
    int code = -1;          // the exit status or the signal
  };
  End Wait();

private:
  bool Running();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// The paths of the files that process `pid` holds open (its descriptors'
// links in /proc), "(deleted)" marks and all.
std::vector<std::string> OpenFilesOf(pid_t pid);

// The signals that process `pid` has handlers for: bit N - 1 for signal N
// (SigCgt in /proc/PID/status; 0 when it cannot be read).
uint64_t CaughtSignalsOf(pid_t pid);

// The processor time that process `pid` has used so far, user and system,
// in seconds (0 when it cannot be read).
double CpuSecondsOf(pid_t pid);

#endif
