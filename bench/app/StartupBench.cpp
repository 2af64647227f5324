// Start-up time: from the launch of a program to its first document window
// mapped on the X server (MapNotify seen on the root window, for a window of
// the normal type: not the splash screen nor the tool palette), for the
// program and for a bare Qt main window; also to the last of the program's
// three start-up windows (splash, tool palette, log window), of any type.
// The bare window has a menu bar, as every document window of the program
// has; Pair launches the two in turn and reports the medians and their ratio.
// bench/program/FirstWindowBench.cpp times the first paint of that window.
// Each run starts a fresh process; the first run of each program only warms
// the caches. Needs a display: run under xvfb-run. The program gets settings
// and data folders of the benchmark's own.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

class MapWatcher {
 public:
  MapWatcher() {
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    windowType = Atom("_NET_WM_WINDOW_TYPE");
    normalType = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
    ok = true;
  }
  ~MapWatcher() { xcb_disconnect(connection); }
  bool ok = false;

  void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection)) free(e);
  }
  // Seconds from `start` until the n-th top-level window is mapped (of the
  // normal type only with `documentsOnly`); negative on time-out.
  double waitForMaps(Clock::time_point start, int n, double limitSeconds, bool documentsOnly) {
    int seen = 0;
    const int fd = xcb_get_file_descriptor(connection);
    while (std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(connection)) {
        bool mapped = (e->response_type & ~0x80) == XCB_MAP_NOTIFY;
        if (mapped && documentsOnly) mapped = IsNormal(reinterpret_cast<xcb_map_notify_event_t*>(e)->window);
        free(e);
        if (mapped && ++seen == n) return std::chrono::duration<double>(Clock::now() - start).count();
      }
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 5);
    }
    return -1;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
  }
  // A window without a type counts as normal, as window managers take it.
  bool IsNormal(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, windowType, XCB_ATOM_ATOM, 0, 1), nullptr);
    bool normal = true;
    if (reply && xcb_get_property_value_length(reply) >= int(sizeof(xcb_atom_t)))
      normal = *static_cast<xcb_atom_t*>(xcb_get_property_value(reply)) == normalType;
    free(reply);
    return normal;
  }

  xcb_connection_t* connection = nullptr;
  xcb_atom_t windowType = XCB_ATOM_NONE, normalType = XCB_ATOM_NONE;
};

MapWatcher& Watcher() {
  static MapWatcher watcher;
  return watcher;
}

// Launches the program, waits for `windows` maps, stops it; seconds or negative.
double LaunchOnce(const char* program, int windows, bool documentsOnly) {
  MapWatcher& w = Watcher();
  w.drain();
  char* argv[] = {const_cast<char*>(program), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  const double seconds = w.waitForMaps(start, windows, 20.0, documentsOnly);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return seconds;
}

// The first start of each program only fills the caches.
void WarmUp() {
  static bool warmed = false;
  if (warmed) return;
  LaunchOnce(QUARVEL_PROGRAM, 3, false);
  LaunchOnce(BARE_WINDOW_PROGRAM, 1, true);
  warmed = true;
}

void Startup(benchmark::State& state, const char* program, int windows, bool documentsOnly) {
  if (!Watcher().ok) {
    state.SkipWithError("needs an X display (xvfb-run)");
    return;
  }
  WarmUp();
  for (auto _ : state) {
    const double seconds = LaunchOnce(program, windows, documentsOnly);
    if (seconds < 0) {
      state.SkipWithError("no window mapped within 20 s");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

// Bare window and program launched in turn, so drift of the machine hits both
// alike; the medians and their ratio.
void BM_Pair_FirstWindow(benchmark::State& state) {
  if (!Watcher().ok) {
    state.SkipWithError("needs an X display (xvfb-run)");
    return;
  }
  WarmUp();
  std::vector<double> bare, quarvel;
  for (auto _ : state) {
    const double b = LaunchOnce(BARE_WINDOW_PROGRAM, 1, true);
    const double q = LaunchOnce(QUARVEL_PROGRAM, 1, true);
    if (b < 0 || q < 0) {
      state.SkipWithError("no window mapped within 20 s");
      return;
    }
    bare.push_back(b);
    quarvel.push_back(q);
    state.SetIterationTime(q);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  };
  if (bare.empty()) return;
  state.counters["bare_ms"] = 1000 * median(bare);
  state.counters["quarvel_ms"] = 1000 * median(quarvel);
  state.counters["ratio"] = median(quarvel) / median(bare);
}

void BM_BareQtMainWindow_FirstWindow(benchmark::State& state) { Startup(state, BARE_WINDOW_PROGRAM, 1, true); }
void BM_Quarvel_FirstWindow(benchmark::State& state) { Startup(state, QUARVEL_PROGRAM, 1, true); }
void BM_Quarvel_SplashPaletteAndLog(benchmark::State& state) { Startup(state, QUARVEL_PROGRAM, 3, false); }

}  // namespace

BENCHMARK(BM_Pair_FirstWindow)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQtMainWindow_FirstWindow)->UseManualTime()->Iterations(1)->Repetitions(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quarvel_FirstWindow)->UseManualTime()->Iterations(1)->Repetitions(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quarvel_SplashPaletteAndLog)->UseManualTime()->Iterations(1)->Repetitions(21)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The program keeps its settings and CIF dictionaries in folders of the run.
  char folder[] = "/tmp/quarvel-startup-XXXXXX";
  if (mkdtemp(folder)) {
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(folder) + "/data").c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
