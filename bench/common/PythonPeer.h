#pragma once
// A Python (numpy/scipy) peer for side-by-side benchmarks: a script started once
// and sent one request per line; it runs the operation once and answers with
// the seconds it took, so both sides are timed alternately in one run. Its
// first line is "ready ..." or "unavailable ...". The interpreter is
// /usr/bin/python3 or $QUARVEL_BENCH_PYTHON; the peer runs single-threaded.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

class PythonPeer {
 public:
  // The peer for a script path; started on first use, kept for the run.
  // `environment` ("NAME=value") is added to the peer's on that first start.
  static PythonPeer& For(const std::string& script, const std::vector<std::string>& environment = {}) {
    static std::map<std::string, std::unique_ptr<PythonPeer>> peers;
    auto& p = peers[script];
    if (!p) p.reset(new PythonPeer(script, environment));
    return *p;
  }
  // A peer of its own, not kept: its first request is the first of a new
  // process (what a user of the pipeline meets once it has just started).
  static std::unique_ptr<PythonPeer> Fresh(const std::string& script) {
    return std::unique_ptr<PythonPeer>(new PythonPeer(script, {}));
  }
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;
  // The script named `file` beside the source file `sourceFile` (pass __FILE__).
  // With ccache's base folder __FILE__ is relative to the build folder, not to
  // where the bench runs, so a relative name is looked for from the folders
  // above the executable first: a bench started from anywhere finds its peer.
  static std::string Beside(const char* sourceFile, const char* file) {
    std::string s = sourceFile;
    const std::string script = s.substr(0, s.find_last_of('/') + 1) + file;
    if (script.empty() || script[0] == '/') return script;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string folder = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    for (size_t cut; (cut = folder.find_last_of('/')) != std::string::npos && cut > 0;) {
      folder.resize(cut);
      const std::string candidate = folder + "/" + script;
      if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return script;
  }
  bool available() const { return available_; }
  const std::string& banner() const { return banner_; }
  // Seconds the peer took for one request; negative when it failed. Where the
  // answer has a whole number after the seconds (atoms kept, pairs found),
  // `count` receives it.
  double Time(const std::string& request, long* count = nullptr) {
    if (!available_) return -1;
    std::fprintf(to_, "%s\n", request.c_str());
    std::fflush(to_);
    char line[256];
    if (!std::fgets(line, sizeof line, from_)) return -1;
    char* end = nullptr;
    const double seconds = std::strtod(line, &end);
    if (end == line) return -1;
    if (count) *count = std::strtol(end, nullptr, 10);
    return seconds;
  }
  ~PythonPeer() {
    if (!to_) return;
    // A peer that answered "unavailable", or never started, has no reader left
    // on its pipe: a "quit" would raise SIGPIPE as the bench exits.
    if (available_) std::fprintf(to_, "quit\n");
    std::fclose(to_);
    std::fclose(from_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }

 private:
  PythonPeer(std::string script, const std::vector<std::string>& environment) {
    const char* python = std::getenv("QUARVEL_BENCH_PYTHON");
    std::string interpreter = python ? python : "/usr/bin/python3";
    if (access(interpreter.c_str(), X_OK) != 0 || access(script.c_str(), R_OK) != 0) {
      banner_ = "no " + interpreter + " or " + script;
      return;
    }
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<std::string> settings = {"OMP_NUM_THREADS=1", "OPENBLAS_NUM_THREADS=1", "MKL_NUM_THREADS=1"};
    settings.insert(settings.end(), environment.begin(), environment.end());
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (auto& s : settings) env.push_back(s.data());
    env.push_back(nullptr);
    char* argv[] = {interpreter.data(), script.data(), nullptr};
    const int spawned = posix_spawn(&pid_, interpreter.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = 0;
    close(toChild[0]);
    close(fromChild[1]);
    to_ = fdopen(toChild[1], "w");
    from_ = fdopen(fromChild[0], "r");
    char line[256] = {};
    if (spawned != 0 || !std::fgets(line, sizeof line, from_)) return;
    banner_ = line;
    if (!banner_.empty() && banner_.back() == '\n') banner_.pop_back();
    available_ = banner_.rfind("ready", 0) == 0;
  }
  bool available_ = false;
  std::string banner_ = "peer not started";
  pid_t pid_ = 0;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Times `request` plus " N" (N = state.range(0)) on the peer; the first call
// (data and plans) is not timed.
inline void PeerBench(benchmark::State& state, PythonPeer& peer, const std::string& request) {
  const std::string text = request + " " + std::to_string(state.range(0));
  if (peer.Time(text) < 0) {
    state.SkipWithError("the peer did not answer");
    return;
  }
  for (auto _ : state) state.SetIterationTime(peer.Time(text));
}
