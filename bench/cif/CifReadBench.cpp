// Reading against the dictionaries: the mmCIF dictionary against ddl_core, and
// generated mmCIF files of 10^4, 10^5 and 10^6 atom_site rows against the mmCIF
// dictionary, with and without the value checks. Every read parses text (the
// parse cache beside the file is removed first) and writes the parse cache, as
// a first read does. Reported: MB/s of text and the time per atom_site row.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"
#include "cif/CifFileIo.h"
#include "cif/CifMessages.h"
#include "bench/cif/AtomSiteText.h"

namespace {

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

// The parse cache of the benchmarks goes to a folder of their own, never the user's.
const bool gPrivateCache = [] {
  ::setenv("XDG_CACHE_HOME", QDir(Folder().path()).filePath("cache").toLocal8Bit().constData(), 1);
  return true;
}();

std::string PathOf(const char* name) { return QDir(Folder().path()).filePath(name).toStdString(); }

// Waits for the cache writes still going first: they would land in the folder just removed.
void RemoveCache() {
  CifWaitForCacheWrites();
  QDir(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("cif")).removeRecursively();
}

std::string CopyDictionary(const char* name) {
  std::string to = PathOf(name);
  if (!QFile::exists(QString::fromStdString(to)))
    QFile::copy(QString::fromStdString(std::string(QUARVEL_CIF_DICT_DIR) + "/" + name), QString::fromStdString(to));
  return to;
}

int64_t SizeOf(const std::string& path) { return QFile(QString::fromStdString(path)).size(); }

void WriteText(const std::string& path, const std::string& text) {
  QFile f(QString::fromStdString(path));
  f.open(QIODevice::WriteOnly);
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// The file of AtomSiteText, written once.
std::string AtomSiteFile(int rows) {
  std::string path = PathOf(("atoms" + std::to_string(rows) + ".cif").c_str());
  if (!QFile::exists(QString::fromStdString(path))) WriteText(path, AtomSiteText(rows));
  return path;
}

void ReadDictionaries(CifFile& file) {
  file.ReadFile(CopyDictionary("ddl_core").c_str(), nullptr, 1);
  file.ReadFile(CopyDictionary("cif_mm.dic").c_str(), file._datablocks._data[0]._datablockName._text, 1);
}

// Processor time of the whole process, every thread: the cache's bytes are made
// on several threads and put on disk by another, which the CPU column, counting
// only the benchmark's own thread, does not see.
double ProcessSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Adds the process's processor time of one timed step, in ms per iteration.
void CountProcessTime(benchmark::State& state, double seconds) {
  state.counters["process_cpu_ms"] =
      benchmark::Counter(seconds * 1e3 / static_cast<double>(state.iterations()));
}

// Bytes read per second and nanoseconds per row of the atom_site loop.
void ReportRows(benchmark::State& state, int rows, const std::string& path) {
  state.SetBytesProcessed(state.iterations() * SizeOf(path));
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(rows) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

void BM_MmCifDictionaryAgainstDdl(benchmark::State& state) {
  std::string ddl = CopyDictionary("ddl_core"), dic = CopyDictionary("cif_mm.dic");
  for (auto _ : state) {
    state.PauseTiming();
    RemoveCache();
    std::unique_ptr<CifFile> file(new CifFile);
    state.ResumeTiming();
    ReadDictionaries(*file);
    benchmark::DoNotOptimize(file->_datablocks._count);
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * (SizeOf(ddl) + SizeOf(dic)));
}

void BM_AtomSiteAgainstMmCif(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int check = static_cast<int>(state.range(1));
  std::string path = AtomSiteFile(rows);
  RemoveCache();
  CifFile file;
  ReadDictionaries(file);
  const char* dictionary = file._datablocks._data[1]._datablockName._text;
  for (auto _ : state) {
    state.PauseTiming();
    RemoveCache();
    state.ResumeTiming();
    int result = file.ReadFile(path.c_str(), dictionary, check);
    state.PauseTiming();
    if (result != 1 || file._datablocks._count != 3) state.SkipWithError("the file did not read");
    file.DeleteDataBlock(2);
    state.ResumeTiming();
  }
  ReportRows(state, rows, path);
}

// The tokenizer alone over the same files: the floor that a read is measured against.
void BM_AtomSiteTokensOnly(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::string path = AtomSiteFile(rows);
  for (auto _ : state) {
    CifFileIo io(CifString(path.c_str()), 'r');
    CifDataBlock errors;
    long tokens = 0;
    while (io.GetNextCifToken(&errors, nullptr) != kCifTokenEnd) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  ReportRows(state, rows, path);
}

// A second read of an unchanged file: the blocks come from the parse cache.
void BM_AtomSiteFromCache(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::string path = AtomSiteFile(rows);
  RemoveCache();
  CifFile file;
  ReadDictionaries(file);
  const char* dictionary = file._datablocks._data[1]._datablockName._text;
  file.ReadFile(path.c_str(), dictionary, 0);
  file.DeleteDataBlock(2);
  CifString cacheFile, cacheFolder;
  GetPermanentFileName(CifString(path.c_str(), 1), file._datablocks._data[1]._fileName, 0, &cacheFile, &cacheFolder);
  state.counters["cache_per_cif"] = static_cast<double>(SizeOf(cacheFile._text)) / static_cast<double>(SizeOf(path));
  for (auto _ : state) {
    int result = file.ReadFile(path.c_str(), dictionary, 0);
    state.PauseTiming();
    if (result != 1 || file._datablocks._count != 3) state.SkipWithError("the file did not read");
    file.DeleteDataBlock(2);
    state.ResumeTiming();
  }
  ReportRows(state, rows, path);
}

// A cache location under a plain file: no cache folder can be made there, so
// a read neither finds nor writes a cache.
QByteArray BlockedCacheLocation() {
  std::string blocker = PathOf("no-cache");
  WriteText(blocker, "");
  return QFile::encodeName(QString::fromStdString(blocker + "/cache"));
}

// Without a dictionary, as the peer reads, from the file: a first read, which
// writes the parse cache (cache:1), and the same read where no cache can be
// kept (cache:0). Their difference is what the cache costs the reader.
void BM_AtomSiteNoDictionary(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool cached = state.range(1) != 0;
  std::string path = AtomSiteFile(rows);
  const QByteArray own = qgetenv("XDG_CACHE_HOME"), blocked = BlockedCacheLocation();
  CifCapture quiet;  // the read without a cache says so each time
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RemoveCache();
    std::unique_ptr<CifFile> file(new CifFile);
    if (!cached) qputenv("XDG_CACHE_HOME", blocked);
    double before = ProcessSeconds();
    state.ResumeTiming();
    int result = file->ReadFile(path.c_str(), nullptr, 0);
    state.PauseTiming();
    // The cache on disk, untimed: the reader does not wait for it.
    CifWaitForCacheWrites();
    cpu += ProcessSeconds() - before;
    qputenv("XDG_CACHE_HOME", own);
    quiet.Clear();
    if (result != 1) state.SkipWithError("the file did not read");
    file.reset();
    state.ResumeTiming();
  }
  CountProcessTime(state, cpu);
  ReportRows(state, rows, path);
}

// Writing the parse cache of a file read without a dictionary: what a first
// read adds to parsing the text, the caller's wait (disk:0) and until the file
// is on disk (disk:1).
void BM_AtomSiteWriteCache(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool untilOnDisk = state.range(1) != 0;
  std::string path = AtomSiteFile(rows);
  CifFile file;
  if (file.ReadFile(path.c_str(), nullptr, 0) != 1) state.SkipWithError("the file did not read");
  CifWaitForCacheWrites();
  double cpu = 0;
  for (auto _ : state) {
    double before = ProcessSeconds();
    file.PermanentWrite(path.c_str(), 0);
    if (untilOnDisk) {
      CifWaitForCacheWrites();
    } else {
      state.PauseTiming();
      CifWaitForCacheWrites();
      state.ResumeTiming();
    }
    cpu += ProcessSeconds() - before;
  }
  CountProcessTime(state, cpu);
  ReportRows(state, rows, path);
}

// Writing the blocks of a read file back as CIF text.
void BM_WriteAtomSite(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::string path = AtomSiteFile(rows);
  CifFile file;
  file.ReadFile(path.c_str(), nullptr, 0);
  std::string out = PathOf("written.cif");
  for (auto _ : state)
    if (file.WriteFile(path.c_str(), out.c_str(), 'w', 0, 0, nullptr, nullptr) != 1) state.SkipWithError("no write");
  ReportRows(state, rows, path);
  state.counters["written_bytes"] = static_cast<double>(SizeOf(out));
}

}  // namespace

BENCHMARK(BM_AtomSiteNoDictionary)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "cache"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_AtomSiteWriteCache)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "disk"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_WriteAtomSite)->Arg(100000)->ArgName("rows")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AtomSiteTokensOnly)->Arg(10000)->Arg(100000)->Arg(1000000)->ArgName("rows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomSiteFromCache)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_MmCifDictionaryAgainstDdl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AtomSiteAgainstMmCif)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "check"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// bench_cif --peak <file.cif>: reads the file once without a dictionary, as
// a first read (writing the parse cache, in a folder of the benchmark's own);
// --read <file.cif> reads its text from memory, without the cache. Both print the peak resident memory of the process
// (the peer's figure comes from a process that only reads the file too).
// bench_cif --make <rows> <file.cif>: writes the generated file, for the peer.
int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--make") {
    WriteText(argv[3], AtomSiteText(std::atoi(argv[2])));
    return 0;
  }
  if (argc == 3 && (std::string(argv[1]) == "--peak" || std::string(argv[1]) == "--read")) {
    RemoveCache();
    CifFile file;
    if (std::string(argv[1]) == "--read") {
      // As the peer reads: the text of the file, no parse cache.
      QFile f(QString::fromLocal8Bit(argv[2]));
      if (!f.open(QIODevice::ReadOnly)) return 1;
      QByteArray text = f.readAll();
      if (file.ReadBuffer(text.constData(), static_cast<std::size_t>(text.size()), argv[2], nullptr, 0) != 1) return 1;
    } else if (file.ReadFile(argv[2], nullptr, 0) != 1) {
      return 1;
    }
    // The high-water mark of this process's own memory (VmHWM): ru_maxrss also
    // counts the parent's size when the process was started by a large one.
    long peak = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
      std::fclose(status);
    }
    std::printf("%s: peak %.0f MB (%ld kB)\n", argv[2], static_cast<double>(peak) / 1024.0, peak);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
