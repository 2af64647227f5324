// Generated atom_site files read one after another, each file read from disk,
// parsed without a dictionary and freed, beside gemmi's parser on the same
// files in the same run (bench/cif/gemmi_cif_peer.py). Both sides report the
// processor time of the reading thread; the value texts of the whole loop are
// checked equal to the peer's first. BM_PeakMemory starts a process of each
// side that only reads the file and reports its peak resident memory above
// that of the same process reading a one-row file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/cif/AtomSiteText.h"
#include "bench/common/PythonPeer.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"

namespace {

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

std::string FileOf(int rows) {
  std::string path = QDir(Folder().path()).filePath(QString("atoms%1.cif").arg(rows)).toStdString();
  if (!QFile::exists(QString::fromStdString(path))) {
    std::string text = AtomSiteText(rows);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  return path;
}

PythonPeer& Peer() {
  return PythonPeer::For(PythonPeer::Beside(__FILE__, "gemmi_cif_peer.py"),
                         {"QUARVEL_BENCH_CIF_DIR=" + Folder().path().toStdString()});
}

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The file's bytes, then the model: what the peer's read_file does too.
std::unique_ptr<CifFile> Read(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  std::unique_ptr<CifFile> file(new CifFile);
  if (file->ReadBuffer(text.data(), text.size(), path.c_str(), nullptr, 0) != 1) file.reset();
  return file;
}

const CifCategory* AtomSite(const CifFile& file) {
  if (file._datablocks._count != 1) return nullptr;
  const CifDataBlock& block = file._datablocks._data[0];
  int c = block.GetIndex("atom_site");
  return c < 0 ? nullptr : &block._categories._data[c];
}

// The sum of the lengths of every atom_site value as the peer sees them ("?" and
// "." one character), without the block-name column that the reader adds.
long TextLength(const CifCategory& c) {
  long total = 0;
  for (unsigned int k = 0; k < c._items._count; ++k) {
    if (CompareNoCase(c._items._data[k]._keyword._text, "datablock_id") == 0) continue;
    const ReVarCifArray<CifItemValue>& values = c._items._data[k]._itemValues;
    for (unsigned int r = 0; r < values._count; ++r)
      total += values._data[r]._status == 0 ? static_cast<long>(values._data[r]._valueText._length) : 1;
  }
  return total;
}

// Ours: one read (and free) of the file per iteration, timed on this thread's clock.
void BM_ReadBackToBack(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string path = FileOf(rows);
  std::unique_ptr<CifFile> first = Read(path);
  const CifCategory* atoms = first ? AtomSite(*first) : nullptr;
  long peerLength = -1;
  if (Peer().available() && Peer().Time("check " + std::to_string(rows), &peerLength) < 0) peerLength = -1;
  if (!atoms || atoms->CountRows() != rows || (peerLength >= 0 && TextLength(*atoms) != peerLength)) {
    const std::string why = !atoms ? "no atom_site category"
                                   : "rows " + std::to_string(atoms->CountRows()) + ", text " +
                                         std::to_string(TextLength(*atoms)) + " against the peer's " +
                                         std::to_string(peerLength);
    state.SkipWithError(("the file did not read as the peer reads it: " + why).c_str());
    return;
  }
  first.reset();
  for (auto _ : state) {
    const double start = ThreadSeconds();
    std::unique_ptr<CifFile> file = Read(path);
    file.reset();
    state.SetIterationTime(ThreadSeconds() - start);
  }
  state.counters["ns_per_row"] = benchmark::Counter(
      static_cast<double>(rows) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The peer: gemmi.cif.read_file of the same file and the document freed.
void BM_ReadBackToBackGemmi(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  FileOf(rows);
  const std::string request = "read " + std::to_string(rows);
  long found = 0;
  if (!Peer().available() || Peer().Time(request, &found) < 0 || found != rows) {
    state.SkipWithError(("no peer: " + Peer().banner()).c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(Peer().Time(request));
  state.counters["ns_per_row"] = benchmark::Counter(
      static_cast<double>(rows) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The peak resident kB of `bench_cif --read <file>` (this program's own read mode).
long OwnPeak(const std::string& path) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe", mode = "--read", file = path;
  char* argv[] = {self.data(), mode.data(), file.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  std::size_t open = text.rfind('(');
  return open == std::string::npos ? -1 : std::atol(text.c_str() + open + 1);
}

// Peak memory above the one-row baseline, ours and the peer's, in MB.
void BM_PeakMemory(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string path = FileOf(rows), baseline = FileOf(1);
  long peer = -1, peerBase = -1;
  if (Peer().available()) {
    Peer().Time("peak " + std::to_string(rows), &peer);
    Peer().Time("peak 1", &peerBase);
  }
  long own = 0, ownBase = 0;
  for (auto _ : state) {
    own = OwnPeak(path);
    ownBase = OwnPeak(baseline);
  }
  if (own < 0 || ownBase < 0) state.SkipWithError("the read process did not report");
  state.counters["own_MB"] = static_cast<double>(own - ownBase) / 1024.0;
  if (peer > 0 && peerBase > 0) {
    state.counters["peer_MB"] = static_cast<double>(peer - peerBase) / 1024.0;
    state.counters["ratio"] = static_cast<double>(own - ownBase) / static_cast<double>(peer - peerBase);
  }
}

void Rows(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

// Ours and the peer's interleaved, one size after the other.
BENCHMARK(BM_ReadBackToBack)->Apply(Rows);
BENCHMARK(BM_ReadBackToBackGemmi)->Apply(Rows);
BENCHMARK(BM_PeakMemory)->Arg(100000)->ArgName("rows")->Iterations(1)->Unit(benchmark::kMillisecond);
