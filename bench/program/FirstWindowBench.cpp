// Start-up time: from the launch (posix_spawn) of a program until its first
// window has painted, for the program (QUARVEL_EXIT_AFTER_FIRST_PAINT=1) and
// for a bare Qt main window with a menu bar. Both print the same marker on
// their standard output when the paint is done and quit; the clock stops at
// the marker, so tear-down is not counted (it is shown as exit_ms).
//
// Runs under the offscreen platform, and under xcb too when DISPLAY is set
// (xvfb-run). Pair/* alternates the two programs launch by launch and reports
// the medians, the minima and their ratios. The program gets settings and
// data folders of the run, filled by one untimed start before timing (the CIF
// dictionary copy). Benchmark the Release build.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLimitSeconds = 30.0;
constexpr const char* kMarker = "first window painted\n";

struct Launch {
  double firstPaint = -1;  // seconds to the marker; negative when it never came
  double exited = -1;      // seconds to the end of the process
};

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Starts the program on the platform, waits for its marker and its exit.
Launch LaunchOnce(const char* program, const char* platform) {
  Launch result;
  setenv("QT_QPA_PLATFORM", platform, 1);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Qt's warnings (e.g. the offscreen platform's) would only clutter the report.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (!spawned) {
    close(out[0]);
    return result;
  }
  std::string seen;
  bool reading = true;
  while (reading && Since(start) < kLimitSeconds) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      reading = false;
      break;
    }
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find(kMarker) != std::string::npos) {
      result.firstPaint = Since(start);
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Since(start) > kLimitSeconds) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return result;
    }
    usleep(1000);
  }
  result.exited = Since(start);
  // A short rest, so the tear-down of this process does not slow the next start.
  usleep(30000);
  return result;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void Single(benchmark::State& state, const char* program, const char* platform) {
  for (auto _ : state) {
    const Launch launch = LaunchOnce(program, platform);
    if (launch.firstPaint < 0) {
      state.SkipWithError("no painted window within the time limit");
      return;
    }
    state.SetIterationTime(launch.firstPaint);
    state.counters["exit_ms"] = 1000 * launch.exited;
  }
}

// Bare and program launched in turn, so drift of the machine hits both alike.
void Pair(benchmark::State& state, const char* platform) {
  std::vector<double> bare, quarvel;
  for (auto _ : state) {
    const Launch b = LaunchOnce(BARE_WINDOW_PROGRAM, platform);
    const Launch q = LaunchOnce(QUARVEL_PROGRAM, platform);
    if (b.firstPaint < 0 || q.firstPaint < 0) {
      state.SkipWithError("no painted window within the time limit");
      return;
    }
    bare.push_back(b.firstPaint);
    quarvel.push_back(q.firstPaint);
    state.SetIterationTime(q.firstPaint);
  }
  if (bare.empty()) return;
  // The minimum is the start-up with the least interference from other work
  // on the machine; the median is the typical one.
  const double bareMedian = Median(bare), quarvelMedian = Median(quarvel);
  const double bareMin = *std::min_element(bare.begin(), bare.end());
  const double quarvelMin = *std::min_element(quarvel.begin(), quarvel.end());
  state.counters["bare_ms"] = 1000 * bareMedian;
  state.counters["quarvel_ms"] = 1000 * quarvelMedian;
  state.counters["ratio"] = quarvelMedian / bareMedian;
  state.counters["bare_min_ms"] = 1000 * bareMin;
  state.counters["quarvel_min_ms"] = 1000 * quarvelMin;
  state.counters["ratio_min"] = quarvelMin / bareMin;
}

void Register(const char* platform) {
  const std::string p(platform);
  benchmark::RegisterBenchmark(("FirstWindow/" + p + "/BareQt").c_str(), Single, BARE_WINDOW_PROGRAM, platform)
      ->UseManualTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("FirstWindow/" + p + "/Quarvel").c_str(), Single, QUARVEL_PROGRAM, platform)
      ->UseManualTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Pair/" + p).c_str(), Pair, platform)
      ->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // The program keeps its settings and CIF dictionaries in folders of the run.
  char folder[] = "/tmp/quarvel-first-window-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (std::string(folder) + "/data").c_str(), 1);
  setenv("QUARVEL_EXIT_AFTER_FIRST_PAINT", "1", 1);

  std::vector<const char*> platforms{"offscreen"};
  const char* display = std::getenv("DISPLAY");
  if (display && *display) platforms.push_back("xcb");
  // Untimed first starts: the program copies its CIF dictionaries, and the
  // libraries come into the page cache.
  for (const char* platform : platforms) {
    LaunchOnce(QUARVEL_PROGRAM, platform);
    LaunchOnce(BARE_WINDOW_PROGRAM, platform);
  }
  for (const char* platform : platforms) Register(platform);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
