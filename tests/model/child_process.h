#ifndef TALVO_TESTS_MODEL_CHILD_PROCESS_H
#define TALVO_TESTS_MODEL_CHILD_PROCESS_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Runs `check` in a forked child of this (threaded) process and gives what
// came of it: "passed", "failed" (check returned false), "ended by signal
// N", or "hung" when the child had not ended after a generous minute (it
// is then killed). The child leaves by _exit, running nothing of the
// parent's but `check`.
inline std::string InChild(const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) _exit(check() ? 0 : 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return WEXITSTATUS(status) == 0 ? "passed" : "failed";
}

#endif
