// The whole DNA analysis (bonds, rings, the record and the groups) of the 12-bp test
// duplex repeated side by side, 30 A apart, to about 10^4 and 10^5 atoms: the
// time per atom should stay near flat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "crystal/TCrystal.h"
#include "formats/PDBStructure.h"

namespace {

std::vector<TAtom> Duplexes(int copies) {
  const PDBStructure pdb(QStringLiteral(QUARVEL_DNA_DATA_DIR "/bdna_cgcgaattcgcg.pdb"));
  const int side = int(std::ceil(std::sqrt(double(copies))));
  std::vector<TAtom> atoms;
  atoms.reserve(size_t(copies) * size_t(pdb.atoms.size()));
  for (int c = 0; c < copies; ++c)
    for (const PDBAtomRecord& record : pdb.atoms) {
      TAtom atom;
      const QByteArray element = record.element.trimmed().toLatin1();
      atom.atomicNumber = element == "C" ? 6 : element == "N" ? 7 : element == "O" ? 8 : element == "P" ? 15 : 1;
      atom.x = record.x + 30.0 * (c % side);
      atom.y = record.y + 30.0 * (c / side);
      atom.z = record.z;
      atoms.push_back(atom);
    }
  return atoms;
}

void BM_DnaAnalysisOfDuplexes(benchmark::State& state) {
  const std::vector<TAtom> atoms = Duplexes(int(state.range(0)));
  const int n = int(atoms.size());
  // A crystal of the atoms in a box around them, as the builders make.
  auto* copy = new TAtom[size_t(n)];
  std::copy(atoms.begin(), atoms.end(), copy);
  TCrystal crystal(copy, n);
  long bases = 0, pairs = 0;
  for (auto _ : state) {
    // What the user's "analyse DNA" runs: bonds, rings, the record and the groups.
    crystal.AnalyseDNAstructure();
    bases = crystal.baseGroups.size();
    pairs = crystal.basePairGroups.size();
    benchmark::DoNotOptimize(bases);
  }
  state.counters["atoms"] = n;
  state.counters["bases"] = double(bases);
  state.counters["pairs"] = double(pairs);
  state.counters["perAtom"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// 21 x 486 = 10206 and 206 x 486 = 100116 atoms.
BENCHMARK(BM_DnaAnalysisOfDuplexes)->Arg(1)->Arg(21)->Arg(206)->MinTime(4)->Unit(benchmark::kMillisecond);
