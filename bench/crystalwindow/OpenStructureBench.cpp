// Opening a protein entry in its crystal window: a generated PDB file of 10^4
// atoms (an alpha helix of glycine backbones, 2500 residues) read into a
// crystal, then shown in a structure window with its bonds and painted once.
// "read" is the file to the crystal; "window" the crystal window made, shown
// and painted; "open" both, as File > Open does.
//
// OpenRealProtein/* is the same road for a file shaped like a real entry: 10^5
// atoms, four chains of 2,700 residues with side chains (the atom names of ten
// amino acids), a temperature factor of its own on nearly every atom, and
// water. Its peer row is gemmi reading the file (bench/formats/gemmi_read_peer.py,
// processor seconds) plus Qt's first paint of a bare window of the same size.
// OpenRealProtein/stages splits the road (file, record, crystal, window, first
// picture); BM_RecordOfChain times the record of one chain by its length.
// OpenRealProtein/ratio pairs the open with the peer iteration by iteration,
// so that a load that comes and goes meets both alike. OpenRealProtein/Quarvel
// also gives the processor time of all threads per open (process_cpu_ms) and
// the share of opens whose screen pairs came from the perception's pairs.
// OpenRealProtein/first is the first open of a process, nothing warmed before
// it (run it alone, a few seconds after the last run, to see what a user meets).
// OpenRealProtein/screenpairs times a search for the bonded screen pairs over
// the view; /screenpairs_perceived the first search after a perception, which
// starts from its pairs.
// QUARVEL_KEYS_AHEAD=0 keeps the 2D walk's sprite keys on its own thread.
//
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_crystalwindow

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crystal/BondPerception.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewSprites.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "formats/AtomData.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"
#include "numeric/ArrayAllocator.h"
#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"

extern int qInitResources_Quarvel();

namespace {

QTemporaryDir* gDir = nullptr;

QString ProteinFile(int residues) {
  const QString path = gDir->filePath(QStringLiteral("helix%1.pdb").arg(residues));
  if (QFile::exists(path)) return path;
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Text);
  QTextStream out(&file);
  out << "HEADER    GENERATED HELIX\n";
  const char* names[4] = {" N  ", " CA ", " C  ", " O  "};
  const char* elements[4] = {" N", " C", " C", " O"};
  int serial = 1;
  for (int r = 0; r < residues; ++r) {
    // 3.6 residues a turn, 1.5 A a residue; helices of 50 residues side by side.
    const int helix = r / 50, step = r % 50;
    const double cx = 12.0 * (helix % 7), cy = 12.0 * (helix / 7);
    const double turn = step * 100.0 * M_PI / 180.0, rise = 1.5 * step;
    for (int k = 0; k < 4; ++k) {
      const double phi = turn + k * 0.6, radius = k == 3 ? 3.5 : 2.3;
      out << QString::asprintf("ATOM  %5d %4s GLY A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %s\n",
                               serial++ % 100000, names[k], (r + 1) % 10000, cx + radius * std::cos(phi),
                               cy + radius * std::sin(phi), rise + 0.5 * k, elements[k]);
    }
  }
  out << "END\n";
  return path;
}

// A protein entry's shape: chains of residues on helices of 50 residues, each
// residue its backbone and the side chain of one of ten amino acids, set out from
// the helix; then water on a grid under the chains. About 10^5 atoms.
QString ProteinEntryFile(int chains, int length, bool water) {
  const QString path = gDir->filePath(QStringLiteral("protein%1x%2%3.pdb").arg(chains).arg(length).arg(water ? "w" : ""));
  if (QFile::exists(path)) return path;
  struct Residue {
    const char* name;
    std::vector<const char*> side;  // atom names after N CA C O
  };
  const Residue residues[] = {
      {"ALA", {"CB"}},
      {"SER", {"CB", "OG"}},
      {"LYS", {"CB", "CG", "CD", "CE", "NZ"}},
      {"LEU", {"CB", "CG", "CD1", "CD2"}},
      {"GLU", {"CB", "CG", "CD", "OE1", "OE2"}},
      {"THR", {"CB", "OG1", "CG2"}},
      {"VAL", {"CB", "CG1", "CG2"}},
      {"GLY", {}},
      {"ASP", {"CB", "CG", "OD1", "OD2"}},
      {"ILE", {"CB", "CG1", "CG2", "CD1"}},
  };
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Text);
  QTextStream out(&file);
  out << "HEADER    GENERATED PROTEIN, FOUR CHAINS AND WATER\n";
  out << "CRYST1  340.000  340.000  140.000  90.00  90.00  90.00 P 1           1\n";
  int serial = 1;
  auto atomLine = [&](const char* record, const char* name, const char* residue, char chain, int number, double x,
                      double y, double z, double b) {
    // Names of one-letter elements start in column 14, as in deposited files.
    const QString field = std::strlen(name) < 4 ? QStringLiteral(" %1").arg(QLatin1String(name), -3)
                                                : QString::fromLatin1(name);
    const char element[2] = {name[0], 0};
    out << QString::asprintf("%-6s%5d %4s %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", record,
                             serial++ % 100000, field.toLatin1().constData(), residue, chain, number % 10000, x, y, z,
                             1.0, b, element);
  };
  int helix = 0;
  for (int k = 0; k < chains; ++k) {
    for (int r = 0; r < length; ++r) {
      if (r % 50 == 0 && r > 0) ++helix;
      const Residue& res = residues[(r * 7 + k) % 10];
      const int step = r % 50;
      const double cx = 22.0 * (helix % 15) + 12.0, cy = 22.0 * (helix / 15) + 12.0;
      const double turn = step * 100.0 * M_PI / 180.0, rise = 1.5 * step;
      const char* backbone[4] = {"N", "CA", "C", "O"};
      for (int a = 0; a < 4; ++a) {
        const double phi = turn + a * 0.6, radius = a == 3 ? 3.5 : 2.3;
        const double b = 8.0 + ((serial * 37) % 5000) / 100.0;
        atomLine("ATOM", backbone[a], res.name, char('A' + k), r + 1, cx + radius * std::cos(phi),
                 cy + radius * std::sin(phi), rise + 0.5 * a, b);
      }
      // The side chain away from the axis, 1.5 A a step; branches beside each other.
      double radius = 2.3;
      for (std::size_t a = 0; a < res.side.size(); ++a) {
        const char* name = res.side[a];
        const bool branch = std::strlen(name) == 3 && name[2] == '2';
        if (!branch) radius += 1.5;
        const double phi = turn + 0.6 + (branch ? 0.35 : 0.0);
        const double b = 8.0 + ((serial * 37) % 5000) / 100.0;
        atomLine("ATOM", name, res.name, char('A' + k), r + 1, cx + radius * std::cos(phi),
                 cy + radius * std::sin(phi), rise + 0.6 + (branch ? 1.2 : 0.0), b);
      }
    }
    out << "TER\n";
    ++helix;
  }
  // Water under the chains, 3.1 A apart, up to 10^5 atoms in all.
  for (int i = 0; water && serial <= 100000; ++i) {
    const int layer = i / (100 * 100), row = (i / 100) % 100, column = i % 100;
    const double b = 20.0 + ((serial * 53) % 6000) / 100.0;
    atomLine("HETATM", "O", "HOH", 'W', i + 1, 3.1 * column + 2.0, 3.1 * row + 2.0, -4.0 - 3.1 * layer, b);
  }
  out << "END\n";
  return path;
}

QString RealProteinFile() { return ProteinEntryFile(4, 2700, true); }

TCrystal* ReadProtein(const QString& path) {
  auto structure = std::make_unique<PDBStructure>(path);
  return new TCrystal(structure.release());
}

void BM_ReadPdb(benchmark::State& state) {
  const QString path = ProteinFile(static_cast<int>(state.range(0)) / 4);
  for (auto _ : state) {
    std::unique_ptr<TCrystal> crystal(ReadProtein(path));
    benchmark::DoNotOptimize(crystal->numBasisAtoms);
  }
  state.counters["atoms"] = static_cast<double>(state.range(0));
}

// When the first picture was there: the wall clock and the processor time of all threads.
struct Painted {
  std::chrono::steady_clock::time_point at;
  double processSeconds;
};

// The window part: the document window made, shown, painted once. Gives the
// moment the first picture was there, before the window is closed.
Painted ShowAndDelete(TCrystal* crystal, const QString& path) {
  TWindow* window = MakeCrystalDocumentWindow(crystal, path);
  window->show();
  // The first picture of the view, drawn whether or not the platform exposes the window.
  auto* w = qobject_cast<TCrystalWindow*>(window);
  if (w) benchmark::DoNotOptimize(w->qImage().width());
  const Painted painted{std::chrono::steady_clock::now(), ProcessSeconds()};
  if (w) w->crystal->modified = false;
  delete window;
  return painted;
}

void BM_WindowOfProtein(benchmark::State& state) {
  const QString path = ProteinFile(static_cast<int>(state.range(0)) / 4);
  for (auto _ : state) {
    state.PauseTiming();
    TCrystal* crystal = ReadProtein(path);
    state.ResumeTiming();
    ShowAndDelete(crystal, path);
  }
}

void BM_OpenProtein(benchmark::State& state) {
  const QString path = ProteinFile(static_cast<int>(state.range(0)) / 4);
  for (auto _ : state) ShowAndDelete(ReadProtein(path), path);
}

// From the file to the first picture of its window: wall seconds and the
// processor seconds of all threads. The window is closed after, which is not on the road.
struct OpenCost {
  double seconds, processSeconds;
};
OpenCost Open(const QString& path) {
  const auto start = std::chrono::steady_clock::now();
  const double processStart = ProcessSeconds();
  const Painted painted = ShowAndDelete(ReadProtein(path), path);
  return {std::chrono::duration<double>(painted.at - start).count(), painted.processSeconds - processStart};
}

// The real-shaped entry opened to its first picture.
void OpenRealProtein(benchmark::State& state) {
  const QString path = RealProteinFile();
  ShowAndDelete(ReadProtein(path), path);  // fonts, palettes and the like, once
  double cpu = 0;
  const long searches = screenbonds::PerceivedSearches();
  for (auto _ : state) {
    const OpenCost cost = Open(path);
    state.SetIterationTime(cost.seconds);
    cpu += cost.processSeconds;
  }
  state.counters["atoms"] = 100000;
  // The opens whose screen pairs came from the perception's pairs.
  state.counters["pairs_perceived"] =
      static_cast<double>(screenbonds::PerceivedSearches() - searches) / static_cast<double>(state.iterations());
  // The work of all threads: on two cores the open's wall time is at least half of it.
  state.counters["process_cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
}

// The first open of the process, with nothing warmed before it: what a user
// who has just started the program waits for (the file itself is in the page
// cache, as it was just written). It can run once per process.
void OpenRealProteinFirst(benchmark::State& state) {
  const QString path = RealProteinFile();
  for (auto _ : state) state.SetIterationTime(Open(path).seconds);
}

// The conversion of one chain's PDB records to the structure-file record, by the
// chain's length: linear when the residues per second stay put.
void BM_RecordOfChain(benchmark::State& state) {
  const int residues = static_cast<int>(state.range(0));
  PDBStructure structure(ProteinEntryFile(1, residues, false));
  for (auto _ : state) {
    TStrandelDataRec record(&structure);
    benchmark::DoNotOptimize(record.atomTypeCount);
  }
  state.counters["atoms"] = static_cast<double>(structure.atoms.size());
  state.counters["residues"] = benchmark::Counter(residues, benchmark::Counter::kIsIterationInvariantRate);
}

// The same road stage by stage (milliseconds per open, counters): the file
// read, its conversion to the structure-file record, the crystal built from
// it, the window made and shown, its first picture; closing is not on the road.
void OpenRealProteinStages(benchmark::State& state) {
  const QString path = RealProteinFile();
  ShowAndDelete(ReadProtein(path), path);
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  double read = 0, record = 0, crystal = 0, window = 0, picture = 0, close = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    auto* structure = new PDBStructure(path);
    read += since(t);
    {
      PDBStructure copy(structure);
      t = Clock::now();
      TStrandelDataRec converted(&copy, true);  // in crystal order, as the crystal converts it
      record += since(t);
    }
    t = Clock::now();
    auto* built = new TCrystal(structure);
    crystal += since(t);
    t = Clock::now();
    TWindow* made = MakeCrystalDocumentWindow(built, path);
    made->show();
    window += since(t);
    t = Clock::now();
    auto* w = qobject_cast<TCrystalWindow*>(made);
    benchmark::DoNotOptimize(w->qImage().width());
    picture += since(t);
    w->crystal->modified = false;
    t = Clock::now();
    delete made;
    close += since(t);
    state.SetIterationTime(0);
  }
  const double n = 1e-3 * static_cast<double>(state.iterations());
  state.counters["read_ms"] = read / n;
  state.counters["record_ms"] = record / n;
  state.counters["crystal_ms"] = (crystal - record) / n;  // the crystal after its record
  state.counters["window_ms"] = window / n;
  state.counters["picture_ms"] = picture / n;
  state.counters["close_ms"] = close / n;
}

// The protein's picture painted again in its open window: the drawing alone,
// with the bonds among the screen atoms already found.
// QUARVEL_KEYS_AHEAD=0 keeps every walk's keys on the walk's own thread: the
// gain of working them out ahead.
const bool gKeysAhead = [] {
  const char* text = std::getenv("QUARVEL_KEYS_AHEAD");
  if (text && std::string(text) == "0") TSpriteCache::keysAheadFrom = 1 << 30;
  return true;
}();

// The real-shaped entry's window (`made`), made, shown and painted once.
TCrystalWindow* PaintedRealProteinWindow(TWindow*& made) {
  const QString path = RealProteinFile();
  made = MakeCrystalDocumentWindow(ReadProtein(path), path);
  made->show();
  auto* w = qobject_cast<TCrystalWindow*>(made);
  benchmark::DoNotOptimize(w->qImage().width());
  return w;
}

void RepaintRealProtein(benchmark::State& state) {
  TWindow* made = nullptr;
  TCrystalWindow* w = PaintedRealProteinWindow(made);
  for (auto _ : state) benchmark::DoNotOptimize(w->qImage().width());
  w->crystal->modified = false;
  delete made;
}

// The bond perception the first picture needs, on the crystal of the
// real-shaped entry: one perception per iteration, on the cores given.
void OpenRealProteinBonds(benchmark::State& state) {
  std::unique_ptr<TCrystal> crystal(ReadProtein(RealProteinFile()));
  for (auto _ : state) {
    const QList<TBondData> bonds = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms);
    benchmark::DoNotOptimize(bonds.size());
  }
  state.counters["atoms"] = static_cast<double>(crystal->numAtoms);
}

// The search for the bonded screen pairs the first picture draws, in the open
// window: a new search each time (nothing kept from the last).
void ScreenPairsOfRealProtein(benchmark::State& state) {
  TWindow* made = nullptr;
  TCrystalWindow* w = PaintedRealProteinWindow(made);
  long pairs = 0;
  for (auto _ : state) {
    screenbonds::ForgetPairs(w->crystal);
    pairs = w->crystal->ForEachScreenBond(nullptr);
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  w->crystal->modified = false;
  delete made;
}

// The same search as the first picture makes it: the first after the bonds
// were perceived ahead, which starts from the perception's own pairs.
void PerceivedScreenPairsOfRealProtein(benchmark::State& state) {
  TWindow* made = nullptr;
  TCrystalWindow* w = PaintedRealProteinWindow(made);
  TCrystal* crystal = w->crystal;
  long pairs = 0;
  const long searches = screenbonds::PerceivedSearches();
  for (auto _ : state) {
    state.PauseTiming();
    StartBondPerception(*crystal, crystal->viewAtoms.get(), crystal->numAtoms);
    QList<TBondData> bonds;
    TakeStartedBonds(*crystal, crystal->viewAtoms.get(), crystal->numAtoms, bonds);
    screenbonds::ForgetPairs(crystal);
    state.ResumeTiming();
    pairs = crystal->ForEachScreenBond(nullptr);
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["from_perception"] =
      static_cast<double>(screenbonds::PerceivedSearches() - searches) / static_cast<double>(state.iterations());
  crystal->modified = false;
  delete made;
}

// Qt's first paint of a bare window the size of the crystal window.
double BareWindowSeconds() {
  const auto start = std::chrono::steady_clock::now();
  {
    QWidget window;
    window.resize(1024, 768);
    window.show();
    benchmark::DoNotOptimize(window.grab().width());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

PythonPeer& GemmiPeer() { return PythonPeer::For(PythonPeer::Beside(__FILE__, "../formats/gemmi_read_peer.py")); }

// The peer's request to read the file at `path`.
std::string GemmiRead(const QString& path) { return "pdb " + QFile::encodeName(path).toStdString(); }

// gemmi's read of the same file plus the bare window.
void OpenRealProteinPeer(benchmark::State& state) {
  PythonPeer& peer = GemmiPeer();
  const std::string request = GemmiRead(RealProteinFile());
  long atoms = 0;
  if (peer.Time(request, &atoms) < 0) {
    state.SkipWithError("gemmi did not answer");
    return;
  }
  BareWindowSeconds();
  double read = 0, bare = 0;
  for (auto _ : state) {
    const double r = peer.Time(request), w = BareWindowSeconds();
    read += r, bare += w;
    state.SetIterationTime(r + w);
  }
  state.counters["atoms"] = static_cast<double>(atoms);
  state.counters["gemmi_ms"] = 1e3 * read / static_cast<double>(state.iterations());
  state.counters["bare_ms"] = 1e3 * bare / static_cast<double>(state.iterations());
}

// The two roads in turn, iteration by iteration, so that both meet the same
// load: the open's time over gemmi's read plus the bare window of the same
// iteration. Counters: the median ratio, the lower quartile and the least.
void OpenRealProteinRatio(benchmark::State& state) {
  PythonPeer& peer = GemmiPeer();
  const QString path = RealProteinFile();
  const std::string request = GemmiRead(path);
  if (peer.Time(request) < 0) {
    state.SkipWithError("gemmi did not answer");
    return;
  }
  ShowAndDelete(ReadProtein(path), path);
  BareWindowSeconds();
  std::vector<double> ratios;
  for (auto _ : state) {
    const double open = Open(path).seconds;
    const double peerSeconds = peer.Time(request) + BareWindowSeconds();
    ratios.push_back(open / peerSeconds);
    state.SetIterationTime(open);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_quarter"] = ratios[ratios.size() / 4];
  state.counters["ratio_least"] = ratios.front();
}

BENCHMARK(BM_ReadPdb)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOfProtein)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOfChain)->Arg(675)->Arg(1350)->Arg(2700)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProtein)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRealProteinFirst)->Name("OpenRealProtein/first")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRealProtein)->Name("OpenRealProtein/Quarvel")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRealProteinStages)->Name("OpenRealProtein/stages")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintRealProtein)->Name("OpenRealProtein/repaint")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRealProteinBonds)->Name("OpenRealProtein/bonds")->Unit(benchmark::kMillisecond);
BENCHMARK(ScreenPairsOfRealProtein)->Name("OpenRealProtein/screenpairs")->Unit(benchmark::kMillisecond);
BENCHMARK(PerceivedScreenPairsOfRealProtein)->Name("OpenRealProtein/screenpairs_perceived")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRealProteinPeer)->Name("OpenRealProtein/gemmi+bare")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRealProteinRatio)->Name("OpenRealProtein/ratio")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The program's own heap settings (program/main.cpp): a window's large
  // arrays, freed when it closes, are reused by the next open as they are there.
  UseAllocatorSettingsForLargeArrays();
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  qInitResources_Quarvel();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  LoadAtomData();
  QTemporaryDir dir;
  gDir = &dir;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
