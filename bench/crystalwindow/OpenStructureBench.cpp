// Opening a protein entry in its crystal window: a generated PDB file of 10^4
// atoms (an alpha helix of glycine backbones, 2500 residues) read into a
// crystal, then shown in a structure window with its bonds and painted once.
// "read" is the file to the crystal; "window" the crystal window made, shown
// and painted; "open" both, as File > Open does.
//
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_crystalwindow

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <clocale>
#include <cmath>
#include <memory>

#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "formats/AtomData.h"
#include "formats/PDBStructure.h"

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

// The window part: the document window made, shown, painted once.
void ShowAndDelete(TCrystal* crystal, const QString& path) {
  TWindow* window = MakeCrystalDocumentWindow(crystal, path);
  window->show();
  // The first picture of the view, drawn whether or not the platform exposes the window.
  if (auto* w = qobject_cast<TCrystalWindow*>(window)) {
    benchmark::DoNotOptimize(w->qImage().width());
    w->crystal->modified = false;
  }
  delete window;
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

BENCHMARK(BM_ReadPdb)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOfProtein)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProtein)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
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
