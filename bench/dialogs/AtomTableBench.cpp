// Filling the atom tables of "Atoms in the Unit Cell" and "Atoms in the Motif"
// with a protein of 10^4 atoms, against a bare QTableWidget given the same
// texts: the dialogs should stay within twice the bare table's time.
#include <benchmark/benchmark.h>

#include <QTableWidget>
#include <cstdint>
#include <memory>

#include "core/ElementTables.h"
#include "crystal/TCrystal.h"
#include "dialogs/TAtomDialog.h"
#include "dialogs/TAtomTable.h"
#include "dialogs/TBasisAtomsDialog.h"
#include "formats/AtomData.h"

namespace {

constexpr long kProteinAtoms = 10000;

// A protein-sized P1 model: C, N, O and S in the proportions of a protein,
// each with a site tag, scattered through a 60 A box.
std::unique_ptr<TCrystal> Protein() {
  // Three tags per element, because the tag is picked by i % 3; sulphur repeats SG to fill its
  // third place.
  static const struct {
    int z;
    const char* tags[3];
  } kinds[] = {{6, {"CA", "CB", "CG1"}}, {7, {"N", "ND2", "NZ"}}, {8, {"O", "OG", "OE1"}}, {16, {"SD", "SG", "SG"}}};
  auto crystal = std::make_unique<TCrystal>();
  crystal->a = crystal->b = crystal->c = 60;
  std::vector<TAtom> atoms(kProteinAtoms);
  uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wrap-around at 2^32. The top 24 bits
  // divided by 2^24 give a value from 0 up to but not including 1; the first call yields about
  // 0.0204. With the fixed seed every run gets the same atoms, as long as the order of the calls
  // below stays the same.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (long i = 0; i < kProteinAtoms; ++i) {
    const int share = int(i % 100);
    // Of every 100 atoms 63 are C, 17 N, 19 O and 1 S, which makes 6300, 1700, 1900 and 100 in the
    // whole model.
    const int kind = share < 63 ? 0 : share < 80 ? 1 : share < 99 ? 2 : 3;
    TAtom& atom = atoms[size_t(i)];
    atom.atomicNumber = int16_t(kinds[kind].z);
    atom.symbol = ElementSymbol(kinds[kind].z);
    atom.SetName(kinds[kind].tags[i % 3]);
    atom.x = next();
    atom.y = next();
    atom.z = next();
    atom.debyeWaller = 10 + 30 * next();
  }
  crystal->SetBasisAtoms(atoms.data(), kProteinAtoms);
  crystal->UpdateUnitCellParameters();
  // The capacity follows from the number of basis atoms, and the view array is allocated to
  // exactly that size, so both steps have to come before the symmetry operations are applied.
  crystal->cellAtomCapacity = crystal->CellCapacityFor(kProteinAtoms);
  crystal->screenAtomCount = 0;
  crystal->viewAtoms = std::make_unique<TAtom[]>(size_t(crystal->cellAtomCapacity));
  crystal->ApplySymmops();
  return crystal;
}

// Built at the first call and then shared by the three benchmarks, each of which asks for it
// before its timed loop. It is not const, so a change made through one dialog would carry over
// into later passes.
TCrystal& SharedProtein() {
  static std::unique_ptr<TCrystal> protein = Protein();
  return *protein;
}

// The yardstick: seven text items per atom in a plain table. The table owns its items, so each
// pass also pays for deleting them.
void BM_BareTable(benchmark::State& state) {
  TCrystal& protein = SharedProtein();
  for (auto _ : state) {
    QTableWidget table;
    table.setColumnCount(7);
    // The size is set before the items, since the table takes an item only at a row and column
    // that exist.
    table.setRowCount(protein.numAtoms);
    for (int i = 0; i < protein.numAtoms; ++i) {
      const TAtom& atom = protein.viewAtoms[i];
      table.setItem(i, 0, new QTableWidgetItem(QString::fromLatin1(atom.symbol)));
      table.setItem(i, 1, new QTableWidgetItem(atom.name[0] ? QString::fromLatin1(atom.name) : QStringLiteral("-")));
      table.setItem(i, 2, new QTableWidgetItem(QString::asprintf("%.4f", atom.x)));
      table.setItem(i, 3, new QTableWidgetItem(QString::asprintf("%.4f", atom.y)));
      table.setItem(i, 4, new QTableWidgetItem(QString::asprintf("%.4f", atom.z)));
      table.setItem(i, 5, new QTableWidgetItem(QString::asprintf("%.4f", atom.debyeWaller)));
      table.setItem(i, 6, new QTableWidgetItem(QString::asprintf("%.4f", atom.occupancy)));
    }
    benchmark::DoNotOptimize(table.rowCount());
  }
  state.counters["atoms"] = protein.numAtoms;
}
BENCHMARK(BM_BareTable)->Unit(benchmark::kMillisecond);

// The dialog is built and destroyed in each pass but never shown, so the time holds no painting.
void BM_UnitCellAtomsDialog(benchmark::State& state) {
  TCrystal& protein = SharedProtein();
  for (auto _ : state) {
    TAtomDialog dialog(&protein, nullptr);
    benchmark::DoNotOptimize(dialog.table()->rowCount());
  }
  state.counters["atoms"] = protein.numAtoms;
}
BENCHMARK(BM_UnitCellAtomsDialog)->Unit(benchmark::kMillisecond);

void BM_BasisAtomsDialog(benchmark::State& state) {
  TCrystal& protein = SharedProtein();
  for (auto _ : state) {
    TBasisAtomsDialog dialog(&protein, nullptr);
    benchmark::DoNotOptimize(dialog.table()->rowCount());
  }
  // This row reports the basis atoms, where the two rows above report the atoms of the cell.
  state.counters["atoms"] = double(protein.numBasisAtoms);
}
BENCHMARK(BM_BasisAtomsDialog)->Unit(benchmark::kMillisecond);

}  // namespace
