// Rows a second of `talvo run` on one core: the whole program as a user
// runs it, reading a generated CSV file of 100,000 rows of the default
// network's two inputs, evaluating the default network (2 inputs, 2
// outputs, 2 hidden layers of 3) and writing its outputs to a file. The
// program runs pinned to one CPU; each run is timed from its start to its
// exit, wall clock and CPU (user + system), and the fastest of several
// runs is reported, with the median beside it. Everything is made and
// measured in this one run, in a scratch directory removed at the end.
//
//   run_bench [--rows=N] [--runs=K] [--cpu=C] [--talvo=PATH]
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_dir.h"

extern char** environ;

#ifndef TALVO_PROGRAM_PATH
#error "TALVO_PROGRAM_PATH must name the talvo program"
#endif

namespace {

struct Settings {
  std::size_t rows = 100000;
  int runs = 7;
  int cpu = -1;  // -1: the last CPU
  std::string talvo = TALVO_PROGRAM_PATH;
};

Settings Parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* name) -> const char* {
      const std::size_t n = std::strlen(name);
      return arg.compare(0, n, name) == 0 ? arg.c_str() + n : nullptr;
    };
    if (const char* v = value("--rows=")) s.rows = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("--runs=")) s.runs = std::atoi(v);
    else if (const char* v = value("--cpu=")) s.cpu = std::atoi(v);
    else if (const char* v = value("--talvo=")) s.talvo = v;
    else throw std::invalid_argument("unknown argument " + arg);
  }
  if (s.rows == 0 || s.runs < 1) throw std::invalid_argument("--rows and --runs must be positive");
  return s;
}

struct Timing {
  double wall = 0;
  double cpu = 0;
};

// Runs talvo with `args`, standard output to `out`, and times it.
Timing Run(const std::string& talvo, std::vector<std::string> args, const std::string& out) {
  args.insert(args.begin(), talvo);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, talvo.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + talvo + ": " + std::strerror(spawned));
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4");
  Timing t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("talvo " + args[1] + " failed with status " + std::to_string(status));
  }
  return t;
}

// `rows` rows of two inputs uniform in -2 .. 2, each the shortest text of
// its float, as a user's data would be written.
void WriteRows(const std::string& path, std::size_t rows) {
  std::mt19937 generator(5);
  std::uniform_real_distribution<float> input(-2.0f, 2.0f);
  std::string text;
  char number[32];
  for (std::size_t r = 0; r < rows; ++r) {
    for (int i = 0; i < 2; ++i) {
      text.append(number, std::to_chars(number, number + sizeof number, input(generator)).ptr);
      text += i == 0 ? ',' : '\n';
    }
  }
  std::ofstream(path, std::ios::binary) << text;
}

std::size_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>(), '\n'));
}

void PinTo(int cpu) {
  const int cpus = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu >= 0 ? cpu : cpus - 1, &set);
  // The child inherits the mask.
  if (::sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Settings s = Parse(argc, argv);
    const TempDir dir;
    const std::string net = dir / "default.net";
    const std::string rows = dir / "rows.csv";
    const std::string out = dir / "outputs.csv";
    Run(s.talvo, {"new", "--inputs", "2", "--outputs", "2", "--hidden-layers", "2", "--width", "3",
                  "-o", net},
        "/dev/null");
    WriteRows(rows, s.rows);
    PinTo(s.cpu);

    std::vector<Timing> timings;
    for (int i = 0; i < s.runs; ++i) {
      timings.push_back(Run(s.talvo, {"run", net, rows}, out));
      if (CountLines(out) != s.rows) {
        throw std::runtime_error("talvo run printed another number of lines than rows");
      }
    }
    const auto rate = [&](double seconds) { return static_cast<double>(s.rows) / seconds; };
    const auto report = [&](const char* what, auto key) {
      std::vector<double> seconds;
      for (const Timing& t : timings) seconds.push_back(key(t));
      std::sort(seconds.begin(), seconds.end());
      std::printf(
          "talvo run, %zu rows of the default network, one core, %s: %.0f rows/s "
          "(fastest of %d; median %.0f rows/s)\n",
          s.rows, what, rate(seconds.front()), s.runs, rate(seconds[seconds.size() / 2]));
    };
    report("wall clock", [](const Timing& t) { return t.wall; });
    report("CPU time", [](const Timing& t) { return t.cpu; });
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_bench: %s\n", e.what());
    return 1;
  }
}
