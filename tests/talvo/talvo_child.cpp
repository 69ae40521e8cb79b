/*
 * Starts the talvo program, or a given replacement command, and leaves it running so a test can
 * signal it, poll for a condition and reap it. It also reads a process's open files, caught
 * signals and processor time from /proc. Running and Wait share reaped_ and status_, so the child
 * is reaped once. The destructor kills and reaps a child that no one waited for.
 */
#include "talvo_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "temp_dir.h"
#include "talvo_process.h"

extern char** environ;

TalvoChild::TalvoChild(const std::vector<std::string>& args, const std::string& outFile,
                       const std::string& errFile, const std::vector<std::string>& program) {
  // Standard input: a pipe whose writing end is closed, so empty.
  int input[2];
  // O_CLOEXEC keeps this process's ends out of the child. The dup2 action gives the child its own
  // copy, and closing both ends here after spawning means the child reads end-of-file at once.
  if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> strings = program;
  if (strings.empty()) strings.push_back(TalvoPath());
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The program's signals as a shell leaves them for a job in the
  // foreground: SIGINT and SIGTERM at their default actions, unblocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Both flags are needed for the mask and the default set above to take effect in the child.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned =
      ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(input[1]);
  if (spawned != 0) {
    throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
  }
}

TalvoChild::~TalvoChild() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
}

void TalvoChild::Signal(int signal) const { ::kill(pid_, signal); }

bool TalvoChild::Running() {
  if (reaped_) return false;
  // WNOHANG returns 0 while the child runs. Once it returns the pid, the status is kept here for
  // Wait, since the child can be waited for only once.
  const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
  if (got == pid_) reaped_ = true;
  return !reaped_;
}

bool TalvoChild::WaitUntil(const std::function<bool()>& ready, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    // A child that has ended can no longer become ready, so polling stops early with false.
    if (!Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TalvoChild::End TalvoChild::Wait() {
  while (!reaped_) {
    if (::waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
    else if (errno != EINTR) throw std::runtime_error("waitpid");
  }
  End end;
  end.signaled = WIFSIGNALED(status_);
  // A child killed by SIGINT gives signaled set and code 2; a child calling exit(130) gives
  // signaled clear and code 130.
  end.code = end.signaled ? WTERMSIG(status_) : WEXITSTATUS(status_);
  return end;
}

std::vector<std::string> OpenFilesOf(pid_t pid) {
  std::vector<std::string> paths;
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  // With the error_code forms, a process already gone yields an empty list rather than an
  // exception, and a descriptor closed between listing and reading is skipped.
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error) paths.push_back(target.string());
  }
  return paths;
}

double CpuSecondsOf(pid_t pid) {
  // /proc/PID/stat: "PID (NAME) STATE ...", utime and stime the 14th and
  // 15th fields; NAME may hold spaces, so count from its closing bracket.
  std::string stat;
  try {
    stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return 0;
  }
  // rfind finds the last ')', so a name holding brackets is skipped whole. The +2 steps past ')'
  // and the space to the state, counted as field 3.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  // Discards fields 3 to 13, leaving utime next.
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  double user = 0, system = 0;
  fields >> user >> system;
  // utime and stime are in clock ticks: 25 ticks at 100 per second give 0.25 seconds.
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

uint64_t CaughtSignalsOf(pid_t pid) {
  std::string status;
  try {
    status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  } catch (const std::exception&) {
    return 0;
  }
  const std::string key = "\nSigCgt:";
  const std::string::size_type at = status.find(key);
  // SigCgt is a hexadecimal mask, and stoull stops at the line's end. For example,
  // 0000000000000002 gives 2, bit 1, meaning only SIGINT is caught.
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + key.size()), nullptr, 16);
}
