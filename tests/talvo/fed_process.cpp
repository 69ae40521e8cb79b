/*
 * Runs the talvo program with input that a forked feeder child writes while the program reads it.
 * The program is started with posix_spawn: its standard input is a pipe, its standard output a
 * file, and its standard error a pipe that is polled until end of file or the deadline. The feeder
 * writes into the pipe, or into a FIFO that the program opens. Once the program is reaped (killed
 * first on time-out), the feeder is killed and reaped too. The outcome holds the exit status, the
 * standard error text and the peak resident size from wait4.
 */
#include "fed_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "talvo_process.h"

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A failed write ends the feeder at once with _exit, so the test process's destructors and
    // atexit handlers never run in the child.
    if (put <= 0) ::_exit(0);
    done += static_cast<size_t>(put);
  }
}

// Forks a feeder writing into the pipe `ends`, or, when `fifo` is not
// empty, into the FIFO once a reader opens it.
pid_t StartFeeder(const Feed& feed, const int ends[2], const std::string& fifo) {
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid > 0) return pid;
  // Default SIGPIPE makes a write to a pipe with no reader kill the feeder instead of blocking or
  // failing.
  std::signal(SIGPIPE, SIG_DFL);
  ::close(ends[0]);
  int fd = ends[1];
  if (!fifo.empty()) {
    ::close(fd);
    // Opening a FIFO for writing blocks until the program opens it for reading; if the open fails,
    // the feeder exits without writing.
    fd = ::open(fifo.c_str(), O_WRONLY);
  }
  if (fd >= 0) feed(fd);
  ::_exit(0);
}

// Everything the descriptor gives until its end or `deadline`; false on
// the deadline.
bool ReadUntil(int fd, std::string& text, std::chrono::steady_clock::time_point deadline) {
  char buffer[4096];
  for (;;) {
    // The time left is worked out again on each pass, so all the poll waits together never run
    // past the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes means every writer of the pipe has closed its end.
    if (got <= 0) return true;
    text.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

Feed Zeros() { return Endless("", std::string(1 << 16, '\0')); }

Feed RandomBytes() {
  return [](int fd) {
    // A fixed seed, so every feeder RandomBytes makes writes the same bytes; each byte is the top
    // 8 bits of the state.
    uint64_t state = 0x9e3779b97f4a7c15u;
    std::string block(1 << 16, '\0');
    for (;;) {
      for (char& c : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 56);
      }
      WriteAll(fd, block);
    }
  };
}

Feed Endless(std::string prefix, std::string unit) {
  return [prefix, unit](int fd) {
    WriteAll(fd, prefix);
    std::string block;
    while (block.size() < (1 << 16)) block += unit;
    for (;;) WriteAll(fd, block);
  };
}

Feed Once(std::string text) {
  return [text](int fd) { WriteAll(fd, text); };
}

FedOutcome RunFed(const std::vector<std::string>& args, const Feed& feed,
                  const std::string& stdoutPath, const std::string& fifo, int timeoutSeconds) {
  // With a FIFO, the program's standard input is this pipe with no writer
  // left: empty.
  int in[2], err[2];
  // O_CLOEXEC keeps the pipe ends out of the spawned program; its adddup2 onto descriptors 0 and 2
  // gives it only those copies.
  if (::pipe2(in, O_CLOEXEC) != 0) Fail("pipe2");
  const pid_t feeder = StartFeeder(feed, in, fifo);
  ::close(in[1]);
  // This pipe is made after the fork so the feeder holds no write end of it; otherwise ReadUntil
  // would not see the end while the feeder lives.
  if (::pipe2(err, O_CLOEXEC) != 0) Fail("pipe2");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<std::string> strings{TalvoPath()};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, TalvoPath(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(err[1]);
  if (spawned != 0) {
    // posix_spawn returns its error number instead of setting errno, and Fail reads errno.
    errno = spawned;
    Fail("posix_spawn");
  }

  FedOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  outcome.timedOut = !ReadUntil(err[0], outcome.err, deadline);
  if (outcome.timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ::close(err[0]);
  ::kill(feeder, SIGKILL);
  while (::waitpid(feeder, nullptr, 0) < 0 && errno == EINTR) {
  }
  // A run killed on time-out by SIGKILL gives 128 + 9 = 137.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.peakKiB = usage.ru_maxrss;
  return outcome;
}
