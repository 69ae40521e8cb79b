/*
 * Runs the talvo program to completion with given arguments, standard input and environment, then
 * reports its output, error text, exit status and wall time. RunTalvo sets up pipes, or a raw
 * pseudo-terminal for standard error, and spawns the program with posix_spawn. Exchange then feeds
 * the input and drains both outputs together through poll until every stream has closed. Only
 * after that is the child reaped. NewNetwork is a run of `talvo new` that throws when it fails.
 */
#include "talvo_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

#ifndef TALVO_PROGRAM_PATH
#error "TALVO_PROGRAM_PATH must name the talvo program under test"
#endif

namespace {

// Reads errno when called, so it must follow the failing call directly, or errno must first be set
// by hand, as RunTalvo does for posix_spawn.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A pipe whose ends this process closes on exec; the child's copies made
// by dup2 are kept open.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2");
    read = ends[0];
    write = ends[1];
  }
};

// A pseudo-terminal in raw mode: no line-end translation and no echo.
struct Terminal {
  int master = -1;
  int slave = -1;
  explicit Terminal(int columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios mode{};
    if (::tcgetattr(slave, &mode) != 0) Fail("tcgetattr");
    ::cfmakeraw(&mode);
    if (::tcsetattr(slave, TCSANOW, &mode) != 0) Fail("tcsetattr");
  }
};

std::vector<std::string> Environment(const TalvoRun& run) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : run.environment) {
      // The match is on the name followed by '=', so replacing PATH leaves a variable such as
      // PATHS alone.
      replaced = replaced || text.substr(0, name.size() + 1) == name + "=";
    }
    if (!replaced) result.emplace_back(text);
  }
  for (const auto& [name, value] : run.environment) {
    // A nullopt value only removes the variable.
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  // posix_spawn needs the list ended by a null pointer. The pointers stay valid only while
  // `strings` is neither changed nor destroyed.
  pointers.push_back(nullptr);
  return pointers;
}

// Feeds `input` to `toChild` and gathers `fromChild` until every one of
// them has closed (a terminal's master reports EIO once the child is gone).
void Exchange(int toChild, std::string_view input, int outFd, std::string& out, int errFd,
              std::string& err) {
  // With nothing to send, standard input is closed at once, so the program sees end-of-file
  // instead of waiting.
  if (input.empty()) {
    ::close(toChild);
    toChild = -1;
  }
  while (toChild >= 0 || outFd >= 0 || errFd >= 0) {
    // poll ignores entries with a negative descriptor, so closed streams drop out while the rest
    // are still watched.
    pollfd fds[3] = {{toChild, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    if (toChild >= 0 && fds[0].revents != 0) {
      const ssize_t n = ::write(toChild, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // A short write only advances the input. The descriptor is closed on an error or once
      // everything is written, and the child then sees end of input.
      if (n < 0 || input.empty()) {
        ::close(toChild);
        toChild = -1;
      }
    }
    int* readers[2] = {&outFd, &errFd};
    std::string* sinks[2] = {&out, &err};
    for (int i = 0; i < 2; ++i) {
      if (*readers[i] < 0 || fds[i + 1].revents == 0) continue;
      char chunk[1 << 16];
      const ssize_t n = ::read(*readers[i], chunk, sizeof chunk);
      // A read of 0, or an error other than EINTR (such as EIO from a terminal master after the
      // child is gone), ends that stream.
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(*readers[i]);
        *readers[i] = -1;
      }
    }
  }
}

}  // namespace

const char* TalvoPath() { return TALVO_PROGRAM_PATH; }

TalvoOutcome RunTalvo(std::vector<std::string> args) {
  TalvoRun run;
  run.args = std::move(args);
  return RunTalvo(run);
}

void NewNetwork(const std::string& path, int64_t inputs, int64_t outputs, int64_t hiddenLayers,
                int64_t width) {
  const TalvoOutcome made =
      RunTalvo({"new", "--inputs", std::to_string(inputs), "--outputs", std::to_string(outputs),
                "--hidden-layers", std::to_string(hiddenLayers), "--width", std::to_string(width),
                "-o", path});
  if (made.status != 0) throw std::runtime_error("talvo new failed: " + made.err);
}

TalvoOutcome RunTalvo(const TalvoRun& run) {
  // A program that exits without reading all its input must fail the
  // write here, not end the test.
  static const bool sigpipeIgnored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)sigpipeIgnored;
  Pipe in, out;
  std::optional<Pipe> errPipe;
  std::optional<Terminal> terminal;
  // The child gets the terminal's slave or the pipe's writing end as standard error, and the
  // parent reads the other side.
  if (run.stderrOnTerminal) terminal.emplace(run.terminalColumns); else errPipe.emplace();
  const int errChild = terminal ? terminal->slave : errPipe->write;
  const int errParent = terminal ? terminal->master : errPipe->read;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  // An empty stdoutFile means a pipe. Otherwise the child opens the file itself and the pipe's
  // reading end just sees end-of-file.
  if (run.stdoutFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_adddup2(&actions, errChild, STDERR_FILENO);

  std::vector<std::string> argStrings{TalvoPath()};
  argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
  std::vector<std::string> envStrings = Environment(run);
  std::vector<char*> argv = Pointers(argStrings);
  std::vector<char*> envp = Pointers(envStrings);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, TalvoPath(), &actions, nullptr, argv.data(), envp.data());
  // The parent's copies of the child's ends are closed here; otherwise the parent's reads would
  // never reach end-of-file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in.read);
  ::close(out.write);
  ::close(errChild);
  if (spawned != 0) {
    // posix_spawn returns its error instead of setting errno, so errno is set here for Fail to
    // report.
    errno = spawned;
    Fail(std::string("posix_spawn ") + TalvoPath());
  }

  TalvoOutcome outcome;
  // Output is drained before waitpid, so a child blocked on a full pipe is never waited on by a
  // parent that has stopped reading.
  Exchange(in.write, run.input, out.read, outcome.out, errParent, outcome.err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // For example, a program ended by SIGTERM (15) gives 143, as a shell reports it.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}
