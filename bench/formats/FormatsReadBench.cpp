// Reading structure files: a generated P 1 CIF of 20,000 atom sites through the
// line-oriented reader, riding hydrogens on 20,000 sites (the neighbour search
// goes through a spatial grid, so the time grows linearly) and on sites of a
// mirror (a bounded search per site for the turn the mirror keeps), and generated PDB
// files of 10,000 and 100,000 atoms read, saved and turned into a structure-file record.
// The two reads have gemmi's readers beside them (bench/formats/gemmi_read_peer.py,
// the same files, the atom counts and the PDB coordinates checked equal first).
// Files are written once into a temporary folder and read from disk each time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "formats/AtomData.h"
#include "formats/HydrogenCalculator.h"
#include "formats/PDBStructure.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"
#include "bench/common/PythonPeer.h"

extern int qInitResources_Quarvel();

namespace {

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

QString Write(const char* name, const std::string& text) {
  const QString path = QDir(Folder().path()).filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
  return path;
}

// A P 1 cell of 60 x 60 x 60 A filled with carbon and oxygen sites at random
// positions, written as the Crystallography Open Database writes files.
const QString& P1Cif(int sites) {
  static QString path;
  if (!path.isEmpty()) return path;
  std::string text =
      "data_bench\n_space_group_IT_number 1\n_symmetry_space_group_name_H-M 'P 1'\n"
      "_cell_length_a 60.000(2)\n_cell_length_b 60.000(2)\n_cell_length_c 60.000(2)\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 x,y,z\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  char line[160];
  for (int i = 0; i < sites; ++i) {
    const char* element = i % 3 ? "C" : "O";
    std::snprintf(line, sizeof line, "%s%d %s %.5f(4) %.5f(4) %.5f(4) 0.0%d3(2) 1\n", element, i + 1, element, u(random),
                  u(random), u(random), i % 9 + 1);
    text += line;
  }
  path = Write("p1.cif", text);
  return path;
}

// Protein-like chains of `atoms` atoms with a header, TER and CONECT lines, one
// file per size.
const QString& ProteinPdb(int atoms) {
  static std::map<int, QString> paths;
  QString& path = paths[atoms];
  if (!path.isEmpty()) return path;
  std::string text =
      "HEADER    GENERATED STRUCTURE                     13-DEC-26   BNCH              \n"
      "REMARK   2 RESOLUTION.    2.00 ANGSTROMS.                                       \n"
      "CRYST1  120.000  130.000  140.000  90.00  97.50  90.00 P 1 21 1      2          \n";
  static const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB "};
  static const char* elements[] = {"N", "C", "C", "O", "C"};
  char line[128];
  for (int i = 0; i < atoms; ++i) {
    const int residue = i / 5 + 1;
    std::snprintf(line, sizeof line, "ATOM  %5d %s ALA %c%4d    %8.3f%8.3f%8.3f  1.00%6.2f          %2s  \n",
                  i % 99999 + 1, names[i % 5], 'A' + (residue / 5000) % 26, residue % 10000, 10 + (i % 97) * 1.01,
                  20 + (i % 89) * 1.07, 30 + (i % 83) * 1.13, 10.0 + i % 40, elements[i % 5]);
    text += line;
    if (i % 5000 == 4999) text += "TER                                                                             \n";
  }
  for (int i = 1; i < 1000; ++i) {
    std::snprintf(line, sizeof line, "CONECT%5d%5d\n", i, i + 1);
    text += line;
  }
  text += "END\n";
  path = Write(("protein-" + std::to_string(atoms) + ".pdb").c_str(), text);
  return path;
}

// The coordinates of every atom folded into one whole number (in thousandths
// of an Angstrom, weighted by the atom's place), for checking that two readers
// agree; the peer computes the same.
long CoordinateSum(const PDBStructure& structure) {
  long sum = 0;
  for (qsizetype i = 0; i < structure.atoms.size(); ++i) {
    const PDBAtomRecord& a = structure.atoms[i];
    sum += (i % 7 + 1) * (std::lround(1000 * a.x) + 3 * std::lround(1000 * a.y) + 5 * std::lround(1000 * a.z));
  }
  return sum;
}

void BM_ReadP1Cif(benchmark::State& state) {
  const int sites = static_cast<int>(state.range(0));
  const QString path = P1Cif(sites);
  for (auto _ : state) {
    TCrystalStructureData data(path);
    if (data.basisAtoms.size() != sites) state.SkipWithError("wrong number of sites");
    benchmark::DoNotOptimize(data.allAtoms.size());
  }
  state.counters["sites/s"] = benchmark::Counter(double(sites), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadP1Cif)->Arg(20000)->Unit(benchmark::kMillisecond);

// Sites at the density of the 20,000-site file (one per 10.8 A^3) in a cube
// scaled with their number, each asking for one hydrogen.
void BM_RidingHydrogens(benchmark::State& state) {
  const int sites = static_cast<int>(state.range(0));
  const double edge = 60.0 * std::cbrt(sites / 20000.0);
  const UnitCell cell{edge, edge, edge, 90, 90, 90};
  std::mt19937 random(777);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  QList<AtomSite> atoms;
  for (int i = 0; i < sites; ++i) {
    AtomSite s;
    s.label = QString("C%1").arg(i + 1);
    s.typeSymbol = "C";
    s.x = u(random);
    s.y = u(random);
    s.z = u(random);
    s.attachedHydrogens = 1;
    atoms.append(s);
  }
  const QList<SymmetryOperation> p1{TCrystalStructureData::parseSymmetryOperation("x,y,z")};
  for (auto _ : state) {
    HydrogenCalculator calculator(atoms, p1, cell);
    QList<AtomSite> h = calculator.calculateHydrogens();
    if (h.size() != sites) state.SkipWithError("wrong number of hydrogens");
    benchmark::DoNotOptimize(h.size());
  }
  state.SetComplexityN(sites);
}
BENCHMARK(BM_RidingHydrogens)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();

// Methyl carbons on the mirrors y = 0 and y = 1/2 of P m, three hydrogens each:
// every site turns its hydrogens until the mirror keeps them. One site per
// 20 A^2 of mirror, so the neighbours per site stay the same as the cell grows
// and the time should grow linearly with the sites.
void BM_RidingHydrogensOnMirrors(benchmark::State& state) {
  const int sites = static_cast<int>(state.range(0));
  const double edge = std::sqrt(20.0 * sites / 2);
  const UnitCell cell{edge, 5.0, edge, 90, 90, 90};
  std::mt19937 random(4242);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  QList<AtomSite> atoms;
  for (int i = 0; i < sites; ++i) {
    AtomSite s;
    s.label = QString("C%1").arg(i + 1);
    s.typeSymbol = "C";
    s.x = u(random);
    s.y = i % 2 ? 0.5 : 0.0;
    s.z = u(random);
    s.attachedHydrogens = 3;
    atoms.append(s);
  }
  const QList<SymmetryOperation> pm{TCrystalStructureData::parseSymmetryOperation("x,y,z"),
                                    TCrystalStructureData::parseSymmetryOperation("x,-y,z")};
  for (auto _ : state) {
    HydrogenCalculator calculator(atoms, pm, cell);
    QList<AtomSite> h = calculator.calculateHydrogens();
    if (h.size() != 3 * sites) state.SkipWithError("wrong number of hydrogens");
    benchmark::DoNotOptimize(h.size());
  }
  state.SetComplexityN(sites);
}
BENCHMARK(BM_RidingHydrogensOnMirrors)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// The read alone, as the peer times gemmi's: freeing the structure read is
// left out of the time. Two reads before timing, as the peer makes two: the
// first reads in a process take their memory from the system page by page
// (the allocator moves large blocks from mappings of their own to its heap
// after the first is freed), which on a machine short of free memory costs
// more than the reading.
void BM_ReadPdb(benchmark::State& state) {
  const QString path = ProteinPdb(static_cast<int>(state.range(0)));
  for (int i = 0; i < 2; ++i) PDBStructure(path).clear();
  for (auto _ : state) {
    auto structure = std::make_unique<PDBStructure>(path);
    if (structure->atoms.size() != state.range(0)) state.SkipWithError("wrong number of atoms");
    benchmark::DoNotOptimize(structure->records.size());
    state.PauseTiming();
    structure.reset();
    state.ResumeTiming();
  }
  state.counters["atoms/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadPdb)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SavePdb(benchmark::State& state) {
  PDBStructure structure(ProteinPdb(static_cast<int>(state.range(0))));
  const QString out = QDir(Folder().path()).filePath("saved.pdb");
  for (auto _ : state) benchmark::DoNotOptimize(structure.save(out));
}
BENCHMARK(BM_SavePdb)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PdbToRecord(benchmark::State& state) {
  LoadAtomData();
  PDBStructure structure(ProteinPdb(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    TStrandelDataRec record(&structure);
    benchmark::DoNotOptimize(record.atomCount);
  }
}
BENCHMARK(BM_PdbToRecord)->Arg(100000)->Unit(benchmark::kMillisecond);

// gemmi's readers on the same files, through /usr/bin/python3: the time is the
// processor time of the read alone, measured in the peer, to set beside the
// CPU column of BM_ReadPdb and BM_ReadP1Cif.
PythonPeer& Gemmi() {
  return PythonPeer::For(PythonPeer::Beside(__FILE__, "gemmi_read_peer.py"),
                         {"QUARVEL_BENCH_CIF=" + P1Cif(20000).toStdString()});
}

// Before timing, the peer's reading must agree with ours: the number of atoms
// and, for PDB, every coordinate.
void GemmiRead(benchmark::State& state, const std::string& request, long expected, long coordinates = 0) {
  PythonPeer& peer = Gemmi();
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  long count = 0;
  if (peer.Time(request, &count) < 0 || count != expected) {
    state.SkipWithError("gemmi read a different number of atoms");
    return;
  }
  if (coordinates != 0 && (peer.Time("sum " + request, &count) < 0 || count != coordinates)) {
    state.SkipWithError("gemmi read different coordinates");
    return;
  }
  for (auto _ : state) state.SetIterationTime(peer.Time(request));
}

void BM_ReadPdbGemmi(benchmark::State& state) {
  const QString& path = ProteinPdb(static_cast<int>(state.range(0)));
  const PDBStructure ours(path);
  GemmiRead(state, "pdb " + path.toStdString(), state.range(0), CoordinateSum(ours));
}
BENCHMARK(BM_ReadPdbGemmi)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReadP1CifGemmi(benchmark::State& state) { GemmiRead(state, "cif", state.range(0)); }
BENCHMARK(BM_ReadP1CifGemmi)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // The readers' diagnostics (one line per hydrogen placed) are not part of the work measured.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QCoreApplication app(argc, argv);
  qInitResources_Quarvel();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
