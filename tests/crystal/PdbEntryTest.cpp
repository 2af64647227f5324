// A PDB entry opens as deposited: the Dickerson-Drew dodecamer 1BNA (P 21 21 21,
// 486 DNA atoms and 73 waters) gives each of its atoms once, where the file has
// it, with the cell and group kept for the writers; the symmetry mates come
// only when asked for.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "core/Parts.h"
#include "core/SpatialGrid.h"
#include "crystal/BondPerception.h"
#include "crystal/FarFaceCopies.h"
#include "crystal/ScreenAtomsAhead.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "formats/AtomData.h"
#include "formats/PDBStructure.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/OneCore.h"
#include "tests/common/TestSupport.h"

namespace {

QString EntryPath() { return TestDataDir("crystal") + QStringLiteral("/1bna.pdb"); }

class PdbEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool loaded = false;
    if (!loaded) LoadAtomData(), loaded = true;
    ScriptedMessages().clear();
    crystal.reset(FromDocument(EntryPath()));
    file = std::make_unique<PDBStructure>(EntryPath());
  }

  // Cartesian position of a unit-cell atom in the file's frame (orthogonal cell).
  static void Cartesian(const TCrystal& c, const TAtom& atom, double out[3]) {
    out[0] = atom.x * c.a, out[1] = atom.y * c.b, out[2] = atom.z * c.c;
  }

  std::unique_ptr<TCrystal> crystal;
  std::unique_ptr<PDBStructure> file;
};

TEST_F(PdbEntryTest, EachAtomOfTheFileOnceWhereTheFileHasIt) {
  ASSERT_NE(crystal, nullptr);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  ASSERT_EQ(file->atoms.size(), 559);  // 486 ATOM + 73 HETATM records
  EXPECT_EQ(crystal->numBasisAtoms, 559);
  ASSERT_EQ(crystal->numCellAtoms, 559);
  EXPECT_EQ(crystal->numAtoms, 559);
  // The cell and the group of CRYST1 stay, with the group's four operators.
  EXPECT_NEAR(crystal->a, 24.87, 1e-4);
  EXPECT_NEAR(crystal->b, 40.39, 1e-4);
  EXPECT_NEAR(crystal->c, 66.20, 1e-4);
  EXPECT_EQ(crystal->spaceGroup, 19);
  EXPECT_EQ(crystal->numSymops, 4);

  // Every record is met by exactly one cell atom at its own place, not moved
  // into the cell (the strands leave it: z of the file goes below 0).
  std::vector<int> met(static_cast<size_t>(file->atoms.size()), 0);
  int outside = 0;
  for (long k = 0; k < crystal->numCellAtoms; ++k) {
    const TAtom& atom = crystal->viewAtoms[k];
    ASSERT_GE(atom.basisIndex, 0);
    const int record = crystal->basisAtoms[atom.basisIndex].basisIndex;
    ASSERT_GE(record, 0);
    ASSERT_LT(record, file->atoms.size());
    ++met[static_cast<size_t>(record)];
    const PDBAtomRecord& r = file->atoms[record];
    double p[3];
    Cartesian(*crystal, atom, p);
    EXPECT_NEAR(p[0], r.x, 1e-3) << record;
    EXPECT_NEAR(p[1], r.y, 1e-3) << record;
    EXPECT_NEAR(p[2], r.z, 1e-3) << record;
    outside += atom.x < 0 || atom.x >= 1 || atom.y < 0 || atom.y >= 1 || atom.z < 0 || atom.z >= 1;
  }
  for (size_t i = 0; i < met.size(); ++i) EXPECT_EQ(met[i], 1) << i;
  EXPECT_GT(outside, 0);

  // One cell shows the model once: no far-face copies.
  crystal->CreateView(1, 1, 1);
  crystal->CreateUnitCellViewAtoms();
  EXPECT_EQ(crystal->screenAtomCount, 559);
}

TEST_F(PdbEntryTest, SymmetryMatesWhenAskedFor) {
  ASSERT_NE(crystal, nullptr);
  // Deposited, the cell has room for each atom once; packed, for every copy.
  EXPECT_EQ(crystal->cellAtomCapacity, 559);
  // P 21 21 21 has only general positions: four copies, all inside the cell.
  EXPECT_TRUE(crystal->PackUnitCell());
  EXPECT_FALSE(crystal->asDeposited);
  ASSERT_EQ(crystal->numCellAtoms, 4 * 559);
  EXPECT_GE(crystal->cellAtomCapacity, 4 * 559);
  for (long k = 0; k < crystal->numCellAtoms; ++k) {
    const TAtom& atom = crystal->viewAtoms[k];
    ASSERT_TRUE(atom.x >= 0 && atom.x < 1 && atom.y >= 0 && atom.y < 1 && atom.z >= 0 && atom.z < 1) << k;
  }
  EXPECT_FALSE(crystal->PackUnitCell());

  // Extending a deposited entry repeats the packed cell.
  std::unique_ptr<TCrystal> extended(FromDocument(EntryPath()));
  ASSERT_NE(extended, nullptr);
  ASSERT_TRUE(extended->Extend(1, 1, 2));
  EXPECT_EQ(extended->numCellAtoms, 2 * 4 * 559);
  EXPECT_NEAR(extended->c, 2 * 66.20, 1e-3);
}

TEST_F(PdbEntryTest, WritersKeepTheDepositedModelAndItsGroup) {
  ASSERT_NE(crystal, nullptr);
  QTemporaryDir dir;
  // PDB: every record keeps its own coordinates and CRYST1 its group.
  const QString pdbPath = dir.filePath("1bna.pdb");
  ASSERT_TRUE(crystal->savePDBStructure(pdbPath)) << ScriptedMessages().messages().size();
  PDBStructure back(pdbPath);
  ASSERT_EQ(back.atoms.size(), file->atoms.size());
  EXPECT_EQ(back.cryst1.sGroup.trimmed(), "P 21 21 21");
  for (int i = 0; i < back.atoms.size(); ++i) {
    EXPECT_EQ(back.atoms[i].name, file->atoms[i].name) << i;
    EXPECT_NEAR(back.atoms[i].x, file->atoms[i].x, 1e-3) << i;
    EXPECT_NEAR(back.atoms[i].y, file->atoms[i].y, 1e-3) << i;
    EXPECT_NEAR(back.atoms[i].z, file->atoms[i].z, 1e-3) << i;
  }

  // CIF: the group with its operators and the deposited atoms as the sites.
  QString cifPath = dir.filePath("1bna.cif");
  ASSERT_TRUE(crystal->SaveAsCIFFile(cifPath));
  TCrystalStructureData cif(cifPath);
  EXPECT_EQ(cif.spaceGroupNumber, 19);
  EXPECT_EQ(cif.symmetryOperations.size(), 4);
  EXPECT_EQ(cif.basisAtoms.size(), 559);
}

TEST_F(PdbEntryTest, ACopyStaysDeposited) {
  ASSERT_NE(crystal, nullptr);
  TCrystal copy(crystal.get());
  EXPECT_TRUE(copy.asDeposited);
  EXPECT_EQ(copy.numCellAtoms, 559);
  copy.ApplySymmops();
  EXPECT_EQ(copy.numCellAtoms, 559);
}

// The basis is ordered by element, its types numbered by first appearance of
// element and temperature factor in that order, then ordered by type: worked
// out here from the file's own columns.
TEST_F(PdbEntryTest, BasisOrderedByElementThenByType) {
  ASSERT_NE(crystal, nullptr);
  const int n = static_cast<int>(file->atoms.size());
  std::vector<int> z(n);
  std::vector<double> factor(n);
  for (int j = 0; j < n; ++j) {
    z[j] = atomno(file->atoms[j].element.trimmed().toLatin1().constData());
    factor[j] = file->atoms[j].tempFactor == 0.0 ? 0.5 : file->atoms[j].tempFactor;
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return z[p] < z[q]; });
  std::vector<std::pair<int, double>> kinds;
  std::vector<int> type(n);
  for (int j : order) {
    const auto found = std::find(kinds.begin(), kinds.end(), std::make_pair(z[j], factor[j]));
    type[j] = static_cast<int>(found - kinds.begin()) + 1;
    if (found == kinds.end()) kinds.emplace_back(z[j], factor[j]);
  }
  std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return type[p] < type[q]; });
  ASSERT_EQ(crystal->numBasisAtoms, n);
  EXPECT_EQ(crystal->atomTypeCount, static_cast<short>(kinds.size()));
  for (int k = 0; k < n; ++k) {
    const TAtom& atom = crystal->basisAtoms[k];
    ASSERT_EQ(atom.basisIndex, order[k]) << k;
    EXPECT_EQ(atom.atomType, type[order[k]]) << k;
    EXPECT_EQ(atom.atomicNumber, z[order[k]]) << k;
  }
}

namespace {

// A protein entry of more than 20 000 atoms: chains of ten kinds of residue on
// helices side by side, each atom with a temperature factor of its own.
QString WriteLargeEntry(const QString& path) {
  const struct {
    const char* name;
    std::vector<const char*> side;
  } residues[] = {{"ALA", {"CB"}}, {"SER", {"CB", "OG"}}, {"LYS", {"CB", "CG", "CD", "CE", "NZ"}},
                  {"LEU", {"CB", "CG", "CD1", "CD2"}}, {"GLU", {"CB", "CG", "CD", "OE1", "OE2"}},
                  {"THR", {"CB", "OG1", "CG2"}}, {"VAL", {"CB", "CG1", "CG2"}}, {"GLY", {}},
                  {"ASP", {"CB", "CG", "OD1", "OD2"}}, {"ILE", {"CB", "CG1", "CG2", "CD1"}}};
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return QString();
  out.write("CRYST1  200.000  200.000   90.000  90.00  90.00  90.00 P 1           1\n");
  int serial = 1, helix = 0;
  char line[100];
  auto atom = [&](const char* name, const char* residue, char chain, int number, double x, double y, double z) {
    char field[5];
    std::snprintf(field, sizeof field, std::strlen(name) < 4 ? " %-3s" : "%-4s", name);
    std::snprintf(line, sizeof line, "ATOM  %5d %4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00%6.2f          %2c\n", serial,
                  field, residue, chain, number, x, y, z, 8.0 + (serial * 37 % 5000) / 100.0, name[0]);
    out.write(line);
    ++serial;
  };
  for (int chain = 0; chain < 2; ++chain, ++helix)
    for (int r = 0; r < 1500; ++r) {
      if (r % 50 == 0 && r > 0) ++helix;
      const auto& res = residues[(r * 7 + chain) % 10];
      const double cx = 22.0 * (helix % 8) + 12.0, cy = 22.0 * (helix / 8) + 12.0;
      const double turn = (r % 50) * 100.0 * M_PI / 180.0, rise = 1.5 * (r % 50);
      const char* backbone[4] = {"N", "CA", "C", "O"};
      for (int a = 0; a < 4; ++a) {
        const double phi = turn + a * 0.6, radius = a == 3 ? 3.5 : 2.3;
        atom(backbone[a], res.name, char('A' + chain), r + 1, cx + radius * std::cos(phi), cy + radius * std::sin(phi),
             rise + 0.5 * a);
      }
      double radius = 2.3;
      for (const char* name : res.side) {
        const bool branch = std::strlen(name) == 3 && name[2] == '2';
        if (!branch) radius += 1.5;
        const double phi = turn + 0.6 + (branch ? 0.35 : 0.0);
        atom(name, res.name, char('A' + chain), r + 1, cx + radius * std::cos(phi), cy + radius * std::sin(phi),
             rise + 0.6 + (branch ? 1.2 : 0.0));
      }
    }
  out.write("END\n");
  return path;
}

// The crystal of the large entry, written into `dir`; null when either fails.
std::unique_ptr<TCrystal> LargeEntryCrystal(const QTemporaryDir& dir) {
  const QString large = WriteLargeEntry(dir.filePath("large.pdb"));
  if (large.isEmpty()) return nullptr;
  return std::unique_ptr<TCrystal>(FromDocument(large));
}

std::vector<TBondData> Definitions(const QList<TBondData>& list) { return {list.begin(), list.end()}; }
std::vector<TBondData> Definitions(TBondList& list) {
  std::vector<TBondData> out;
  for (int k = 0; k < list.GetNumberOfBonds(); ++k) out.push_back(*list.GetBond(k));
  return out;
}

void ExpectSameDefinitions(const std::vector<TBondData>& a, const std::vector<TBondData>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].firstElement, b[k].firstElement) << k;
    EXPECT_EQ(a[k].secondElement, b[k].secondElement) << k;
    EXPECT_EQ(a[k].minimumDistance, b[k].minimumDistance) << k;
    EXPECT_EQ(a[k].maximumDistance, b[k].maximumDistance) << k;
    EXPECT_EQ(a[k].draw, b[k].draw) << k;
  }
}


}  // namespace

// A large entry's bonds are perceived on another core while its window is made:
// what the crystal then takes are the definitions a search at that moment gives,
// also on one core, and the bonded pairs drawn are those found on one core.
TEST_F(PdbEntryTest, LargeEntryBondsPerceivedAheadAsWhenAskedFor) {
  QTemporaryDir dir;
  const QString path = WriteLargeEntry(dir.filePath("large.pdb"));
  ASSERT_FALSE(path.isEmpty());
  std::unique_ptr<TCrystal> ahead(FromDocument(path));
  ASSERT_NE(ahead, nullptr);
  ASSERT_GT(ahead->numAtoms, 20000);
  std::vector<TBondData> fresh;
  OnOneCore([&] { fresh = Definitions(ahead->createBonds(ahead->viewAtoms.get(), ahead->numAtoms)); });
  ASSERT_FALSE(fresh.empty());
  if (UsableCores() >= 2) {
    // Started as the atoms stood when read, and still theirs once the crystal is made.
    std::unique_ptr<TCrystal> again(FromDocument(path));
    ASSERT_NE(again, nullptr);
    QList<TBondData> taken;
    EXPECT_TRUE(TakeStartedBonds(*again, again->viewAtoms.get(), again->numAtoms, taken));
    ExpectSameDefinitions(Definitions(taken), fresh);
  }
  ahead->CreateBonds();
  ExpectSameDefinitions(Definitions(ahead->bondList), fresh);
  // Carbon bonds to carbon, nitrogen and oxygen; no oxygen to oxygen at 1.5 A.
  bool cc = false, cn = false, co = false;
  for (const TBondData& bond : fresh) {
    cc |= bond.Joins(6, 6), cn |= bond.Joins(6, 7), co |= bond.Joins(6, 8);
    EXPECT_FALSE(bond.Joins(8, 8));
  }
  EXPECT_TRUE(cc && cn && co);

  // The bonded screen pairs: in parts as on one core.
  ahead->CreateView(1, 1, 1);
  ahead->CreateUnitCellViewAtoms();
  std::vector<std::array<int, 3>> parts, single;
  auto collect = [&](std::vector<std::array<int, 3>>& out) {
    screenbonds::ForgetPairs(ahead.get());
    ahead->ForEachScreenBond([&](int i, int k, const TBondData& bond) {
      out.push_back({i, k, static_cast<int>(bond.maximumDistance * 1000)});
    });
  };
  collect(parts);
  OnOneCore([&] { collect(single); });
  EXPECT_GT(parts.size(), static_cast<size_t>(ahead->numAtoms) * 9 / 10);
  EXPECT_EQ(parts, single);
}

// When the atoms move before the bonds are asked for, the started perception
// is not taken: the bonds are those of the atoms as they now stand.
TEST_F(PdbEntryTest, LargeEntryMovedBeforeItsBondsAreAskedFor) {
  QTemporaryDir dir;
  const QString path = WriteLargeEntry(dir.filePath("large.pdb"));
  std::unique_ptr<TCrystal> moved(FromDocument(path));
  ASSERT_NE(moved, nullptr);
  std::unique_ptr<TCrystal> still(FromDocument(path));
  ASSERT_NE(still, nullptr);
  const QList<TBondData> before = still->createBonds(still->viewAtoms.get(), still->numAtoms);
  // Every atom 10 % further from the origin (all stay inside the cell): no bond
  // keeps its length.
  for (int k = 0; k < moved->numAtoms; ++k) {
    moved->viewAtoms[k].x *= 1.1;
    moved->viewAtoms[k].y *= 1.1;
    moved->viewAtoms[k].z *= 1.1;
  }
  std::vector<TBondData> fresh;
  OnOneCore([&] { fresh = Definitions(moved->createBonds(moved->viewAtoms.get(), moved->numAtoms)); });
  moved->CreateBonds();
  ExpectSameDefinitions(Definitions(moved->bondList), fresh);
  auto shortestCC = [](const auto& list) {
    float shortest = 100;
    for (const TBondData& bond : list)
      if (bond.Joins(6, 6)) shortest = std::min(shortest, bond.minimumDistance);
    return shortest;
  };
  EXPECT_NEAR(shortestCC(fresh), 1.1f * shortestCC(before), 0.01f);

  // Closed before its bonds were asked for: the thread is waited for.
  std::unique_ptr<TCrystal> closed(FromDocument(path));
  ASSERT_NE(closed, nullptr);
  closed.reset();
}

// The fields a copied atom keeps, one by one (k names the atom in a failure).
void ExpectCopiedFields(const TAtom& got, const TAtom& want, int k) {
  ASSERT_EQ(got.symbol, want.symbol) << k;
  ASSERT_STREQ(got.name, want.name) << k;
  ASSERT_EQ(got.atomicNumber, want.atomicNumber) << k;
  ASSERT_EQ(std::memcmp(&got.x, &want.x, 3 * sizeof(double)), 0) << k;
  ASSERT_EQ(got.debyeWaller, want.debyeWaller) << k;
  ASSERT_EQ(got.debyeWallerGiven, want.debyeWallerGiven) << k;
  ASSERT_EQ(got.occupancy, want.occupancy) << k;
  ASSERT_EQ(got.radius, want.radius) << k;
  ASSERT_EQ(std::memcmp(&got.color, &want.color, sizeof got.color), 0) << k;
  ASSERT_EQ(got.drawingState, want.drawingState) << k;
  ASSERT_EQ(got.visibility, want.visibility) << k;
}

}  // namespace

// The crystal of an entry is the one the straightforward road gives: the
// record's atoms in file order, sorted by element (stable), their types
// numbered by first appearance in that order and sorted by type. Every field of
// every basis atom agrees, bit for bit; also for a file large enough to be read
// in parts, with repeated and distinct factors, hetero atoms and an element
// taken from the atom name.
TEST_F(PdbEntryTest, BasisIsTheStraightforwardRoadsBitForBit) {
  QTemporaryDir dir;
  const QString large = WriteLargeEntry(dir.filePath("large.pdb"));
  ASSERT_FALSE(large.isEmpty());
  for (const QString& path : {EntryPath(), large}) {
    SCOPED_TRACE(path.toStdString());
    std::unique_ptr<TCrystal> built(FromDocument(path));
    ASSERT_NE(built, nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    PDBStructure onePass;
    onePass.readTextInParts(file.readAll(), {});
    TStrandelDataRec record(&onePass);
    ASSERT_TRUE(record.valid);
    const int n = record.atomCount;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int p, int q) { return record.atoms[p].atomicNumber < record.atoms[q].atomicNumber; });
    std::map<std::pair<int, double>, int> kinds;
    std::vector<int> type(static_cast<size_t>(n));
    for (int j : order) {
      const auto key = std::make_pair(int(record.atoms[j].atomicNumber), record.atoms[j].debyeWaller);
      const auto found = kinds.emplace(key, static_cast<int>(kinds.size()) + 1).first;
      type[static_cast<size_t>(j)] = found->second;
    }
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return type[p] < type[q]; });
    ASSERT_EQ(built->numBasisAtoms, n);
    EXPECT_EQ(built->atomTypeCount, static_cast<short>(kinds.size()));
    for (int k = 0; k < n; ++k) {
      const TAtom& got = built->basisAtoms[k];
      const TAtom& want = record.atoms[order[static_cast<size_t>(k)]];
      ASSERT_EQ(got.basisIndex, order[static_cast<size_t>(k)]) << k;
      ASSERT_EQ(got.atomType, type[static_cast<size_t>(order[static_cast<size_t>(k)])]) << k;
      ASSERT_NO_FATAL_FAILURE(ExpectCopiedFields(got, want, k));
    }
    // The lists of types: one entry for each, its first atom.
    ASSERT_NE(built->atomTypes, nullptr);
    ASSERT_EQ(built->atomTypes->count, static_cast<int64_t>(kinds.size()));
    for (int64_t t = 0; t < built->atomTypes->count; ++t) EXPECT_EQ(built->atomTypes->atoms[t].atomType, t + 1);
    // Each entry is a copy of the first basis atom of its type.
    for (int k = 0, t = 0; k < n; ++k) {
      const TAtom& first = built->basisAtoms[k];
      if (k > 0 && first.atomType == built->basisAtoms[k - 1].atomType) continue;
      ASSERT_LT(t, built->atomTypes->count);
      const TAtom& entry = built->atomTypes->atoms[t++];
      ASSERT_EQ(entry.basisIndex, first.basisIndex) << k;
      ASSERT_NO_FATAL_FAILURE(ExpectCopiedFields(entry, first, k));
      ASSERT_EQ(built->atomTypeNumbers[t - 1], first.atomicNumber) << k;
      ASSERT_STREQ(built->atomTypeSymbols[t - 1], first.symbol) << k;
    }
  }
}

// The crystal of a deposited entry takes the runs of one type from its record
// instead of reading every atom for them; runs that cannot be the basis's
// (not from its first atom, not ascending, past its end) are found anew from
// the atoms, and give the same lists.
TEST_F(PdbEntryTest, TypeListsFromTheRecordsRunsOrFoundAnew) {
  QTemporaryDir dir;
  std::unique_ptr<TCrystal> crystal = LargeEntryCrystal(dir);
  ASSERT_NE(crystal, nullptr);
  auto lists = [&] {
    std::vector<std::array<long, 3>> out;  // first atom's record, number, type
    for (int64_t t = 0; t < crystal->atomTypes->count; ++t)
      out.push_back({crystal->atomTypes->atoms[t].basisIndex, crystal->atomTypeNumbers[t], crystal->atomTypes->atoms[t].atomType});
    return out;
  };
  const auto fromRecord = lists();
  const short count = crystal->atomTypeCount;
  ASSERT_GT(fromRecord.size(), 1000u);
  crystal->SetAtomTypes(true);
  EXPECT_EQ(lists(), fromRecord);
  EXPECT_EQ(crystal->atomTypeCount, count);
  const long n = static_cast<long>(crystal->numBasisAtoms);
  const std::vector<std::vector<long>> unfit = {{}, {1, 2}, {0, 5, 3}, {0, 4, 4}, {0, n}};
  for (const std::vector<long>& runs : unfit) {
    SCOPED_TRACE(runs.size());
    crystal->SetAtomTypes(runs);
    EXPECT_EQ(lists(), fromRecord);
    EXPECT_EQ(crystal->atomTypeCount, count);
  }
}

namespace {

// The bonded screen pairs as the straightforward search lists them: each atom
// in screen order looks up the atoms before it bin by bin about itself in a
// grid over the view positions, and a pair takes the first drawn definition
// that joins its elements and holds its distance.
std::vector<std::array<int, 3>> StraightScreenPairs(TCrystal& crystal) {
  std::vector<std::array<int, 3>> out;
  std::vector<const TBondData*> drawn;
  float longest = 0;
  for (int b = 0; b < crystal.bondList.GetNumberOfBonds(); ++b) {
    const TBondData* bond = crystal.bondList.GetBond(b);
    if (!bond || !bond->draw) continue;
    drawn.push_back(bond);
    longest = std::max(longest, bond->maximumDistance);
  }
  std::vector<int> members;
  std::vector<double> xyz;
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    const SAtom& s = crystal.screenAtoms[i];
    if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut || s.atom.drawingState == kDrawHidden ||
        s.atom.drawingState == kDrawCut || !(s.atom.occupancy > 0) || std::fabs(s.atom.visibility - 1.0f) > 0.001f)
      continue;
    members.push_back(i);
    xyz.insert(xyz.end(), {s.viewX, s.viewY, s.viewZ});
  }
  const int m = static_cast<int>(members.size());
  if (drawn.empty() || m < 2) return out;
  const double radius = longest * 1.025;
  TSpatialGrid grid;
  grid.Build(xyz.data(), m, radius);
  for (int p = 0; p < m; ++p) {
    const int zp = crystal.screenAtoms[members[p]].atom.atomicNumber;
    grid.ForEachNear(xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2], radius, [&](int q) {
      if (members[q] >= members[p]) return;
      const int zq = crystal.screenAtoms[members[q]].atom.atomicNumber;
      const double dx = xyz[3 * q] - xyz[3 * p], dy = xyz[3 * q + 1] - xyz[3 * p + 1], dz = xyz[3 * q + 2] - xyz[3 * p + 2];
      const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
      for (size_t b = 0; b < drawn.size(); ++b)
        if (drawn[b]->Joins(zp, zq) && drawn[b]->minimumDistance * 0.995f <= d && d <= drawn[b]->maximumDistance * 1.005f) {
          out.push_back({members[p], members[q], static_cast<int>(b)});
          break;
        }
    });
  }
  return out;
}

// The pairs a fresh search of the crystal visits, in its order, each with its
// definition's place among the drawn ones.
std::vector<std::array<int, 3>> SearchedScreenPairs(TCrystal& crystal,
                                                    TCrystalObject::ScreenBondInputs* prepared = nullptr) {
  std::vector<const TBondData*> drawn;
  for (int b = 0; b < crystal.bondList.GetNumberOfBonds(); ++b)
    if (const TBondData* bond = crystal.bondList.GetBond(b); bond && bond->draw) drawn.push_back(bond);
  std::vector<std::array<int, 3>> out;
  screenbonds::ForgetPairs(&crystal);
  crystal.ForEachScreenBond([&](int i, int k, const TBondData& bond) {
    int place = -1;
    for (size_t b = 0; b < drawn.size() && place < 0; ++b)
      if (*drawn[b] == bond) place = static_cast<int>(b);
    out.push_back({i, k, place});
  }, prepared);
  return out;
}

// What a screen atom shows, field by field (doubles as their bits).
struct ShownAtom {
  int32_t viewIndex, screenRadius, drawingState, recordState, atomicNumber;
  double at[3], view[3], screen[3], radius;
  std::string name;
  bool shape;
  bool operator==(const ShownAtom& o) const {
    return viewIndex == o.viewIndex && screenRadius == o.screenRadius && drawingState == o.drawingState &&
           recordState == o.recordState && atomicNumber == o.atomicNumber &&
           std::memcmp(at, o.at, sizeof at) == 0 && std::memcmp(view, o.view, sizeof view) == 0 &&
           std::memcmp(screen, o.screen, sizeof screen) == 0 && std::memcmp(&radius, &o.radius, sizeof radius) == 0 &&
           name == o.name && shape == o.shape;
  }
};

ShownAtom Shown(const SAtom& s) {
  return {s.viewIndex, s.screenRadius, s.drawingState, s.atom.drawingState, s.atom.atomicNumber,
          {s.atom.x, s.atom.y, s.atom.z}, {s.viewX, s.viewY, s.viewZ}, {s.screenX, s.screenY, s.screenDepth},
          s.atom.radius, s.atom.name, s.atom.coordinationShape != nullptr};
}

// The view's screen atoms the straightforward way: made one at a time in the
// walk over the block (each atom of each cell, then its far-face copies), then
// sorted by drawing depth with a stable sort. Gives, for each place of the
// drawing order, the atom's place in the walk; the atoms stay in walk order.
std::vector<int> StraightforwardScreenAtoms(TCrystal& c) {
  c.screenAtomCount = 0;
  auto clean = [](float v) { return std::fabs(v) < 1e-5 ? 0.0f : v; };
  for (int i = 0; i < c.nc; ++i)
    for (int j = 0; j < c.nb; ++j)
      for (int k = 0; k < c.na; ++k)
        for (int l = 0; l < c.numAtoms; ++l) {
          const TAtom& e = c.viewAtoms[l];
          const float x = clean(float(e.x + k)), y = clean(float(e.y + j)), z = clean(float(e.z + i));
          const double r = float(e.radius);
          c.AddViewAtom(x, y, z, 0, c.scale, l, r, nullptr);
          if (!c.asDeposited)
            ForEachFarFaceCopy(x, y, z, c.na, c.nb, c.nc,
                               [&](double fx, double fy, double fz) { c.AddViewAtom(fx, fy, fz, 0, c.scale, l, r, nullptr); });
        }
  std::vector<int> order(static_cast<size_t>(c.screenAtomCount));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int p, int q) { return c.screenAtoms[p].drawDepth() < c.screenAtoms[q].drawDepth(); });
  return order;
}

}  // namespace

// The screen-bond search walks its atoms in columns and on two threads; what it
// visits, and in which order (the order the bond halves are painted in), is
// what the straightforward search over the view gives, on deposited entries
// and crystals, in the first view and turned.
TEST_F(PdbEntryTest, ScreenPairsAreTheStraightforwardSearchsInItsOrder) {
  QTemporaryDir dir;
  const QString large = WriteLargeEntry(dir.filePath("large.pdb"));
  ASSERT_FALSE(large.isEmpty());
  const struct {
    const char* name;
    QString path;
    long least;  // pairs at least
  } cases[] = {
      {"1bna", EntryPath(), 500},
      {"large entry", large, 20000},
      {"rutile", TestDataDir("crystal") + QStringLiteral("/rutile.pdb"), 10},
      {"silicon", TestDataDir("crystal") + QStringLiteral("/silicon.cif"), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TCrystal> crystal(FromDocument(c.path));
    ASSERT_NE(crystal, nullptr);
    crystal->CreateBonds();
    crystal->SortBonds();
    crystal->CreateView(2, 2, 2);
    crystal->CreateUnitCellViewAtoms();
    for (int turn = 0; turn < 3; ++turn) {
      SCOPED_TRACE(turn);
      const std::vector<std::array<int, 3>> straight = StraightScreenPairs(*crystal);
      EXPECT_GE(static_cast<long>(straight.size()), c.least);
      EXPECT_EQ(SearchedScreenPairs(*crystal), straight);
      std::vector<std::array<int, 3>> single;
      OnOneCore([&] { single = SearchedScreenPairs(*crystal); });
      EXPECT_EQ(single, straight);
      crystal->Rotate(23.0 + 11.0 * turn, turn % 2 ? kRotXAxis : kRotYAxis);
    }
  }
}

// What the pair search reads of the screen atoms may be read ahead (while the
// bonds are awaited); it serves only the atoms it was read from. Read just
// before, the pairs are the straightforward search's; read before a turn
// re-sorted the atoms or a new view replaced them, they are read again.
TEST_F(PdbEntryTest, ScreenInputsReadAheadServeOnlyTheirOwnAtoms) {
  QTemporaryDir dir;
  std::unique_ptr<TCrystal> crystal = LargeEntryCrystal(dir);
  ASSERT_NE(crystal, nullptr);
  crystal->CreateBonds();
  crystal->SortBonds();
  TCrystalObject::ScreenBondInputs inputs;
  for (bool oneCore : {false, true}) {
    SCOPED_TRACE(oneCore);
    screenbonds::ForgetPairs(crystal.get());  // so that the atoms are gathered ahead
    if (oneCore) OnOneCore([&] { crystal->PrepareScreenBondInputs(inputs); });
    else crystal->PrepareScreenBondInputs(inputs);
    ASSERT_TRUE(inputs.numbered);
    ASSERT_TRUE(inputs.gathered);
    const std::vector<std::array<int, 3>> straight = StraightScreenPairs(*crystal);
    EXPECT_GE(straight.size(), 15000u);
    EXPECT_EQ(SearchedScreenPairs(*crystal, &inputs), straight);
  }
  screenbonds::ForgetPairs(crystal.get());
  crystal->PrepareScreenBondInputs(inputs);
  ASSERT_TRUE(inputs.gathered);
  crystal->Rotate(37.0, kRotYAxis);
  EXPECT_EQ(SearchedScreenPairs(*crystal, &inputs), StraightScreenPairs(*crystal));
  screenbonds::ForgetPairs(crystal.get());
  crystal->PrepareScreenBondInputs(inputs);
  crystal->CreateView(2, 1, 1);
  crystal->CreateUnitCellViewAtoms();
  EXPECT_EQ(SearchedScreenPairs(*crystal, &inputs), StraightScreenPairs(*crystal));
}

// The first search of a large entry's screen pairs after its bonds were
// perceived ahead starts from the pairs the perception found: it gives what
// the straightforward search gives, in its order, also for windows drawn
// narrower and atoms hidden since. Where those pairs could miss one (a window
// wider than the perception looked, an atom moved since, a view of two cells,
// whose atoms are not the perception's one for one), the search goes over the
// view as ever; and only the first search starts from them.
TEST_F(PdbEntryTest, FirstScreenPairsFromThePerceptionAreTheStraightforwardOnes) {
  if (UsableCores() < 2) GTEST_SKIP() << "bonds are perceived ahead only with a second core";
  QTemporaryDir dir;
  const QString path = WriteLargeEntry(dir.filePath("large.pdb"));
  ASSERT_FALSE(path.isEmpty());
  auto definition = [](TCrystal& c, int a, int b) {
    for (int k = 0; k < c.bondList.GetNumberOfBonds(); ++k)
      if (c.bondList.GetBond(k)->Joins(a, b)) return c.bondList.GetBond(k);
    return static_cast<TBondData*>(nullptr);
  };
  const struct {
    const char* name;
    std::function<void(TCrystal&)> edit;
    bool fromPerception;
  } cases[] = {
      {"as perceived", [](TCrystal&) {}, true},
      {"C-C drawn narrower", [&](TCrystal& c) { definition(c, 6, 6)->maximumDistance *= 0.97f; }, true},
      {"every seventh atom hidden",
       [](TCrystal& c) {
         for (int i = 0; i < c.screenAtomCount; i += 7) c.screenAtoms[i].drawingState = kDrawHidden;
       },
       true},
      {"C-N drawn out to 3 A", [&](TCrystal& c) { definition(c, 7, 6)->maximumDistance = 3.0f; }, false},
      {"an atom moved",
       [](TCrystal& c) {
         c.viewAtoms[c.numAtoms / 2].x += 0.01 / c.a;
         c.CreateUnitCellViewAtoms();
       },
       false},
      {"two cells",
       [](TCrystal& c) {
         c.CreateView(2, 1, 1);
         c.CreateUnitCellViewAtoms();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TCrystal> crystal(FromDocument(path));
    ASSERT_NE(crystal, nullptr);
    crystal->CreateBonds();
    ASSERT_NE(definition(*crystal, 6, 6), nullptr);
    ASSERT_NE(definition(*crystal, 7, 6), nullptr);
    c.edit(*crystal);
    const long before = screenbonds::PerceivedSearches();
    const std::vector<std::array<int, 3>> first = SearchedScreenPairs(*crystal);
    EXPECT_EQ(screenbonds::PerceivedSearches() - before, c.fromPerception ? 1 : 0);
    const std::vector<std::array<int, 3>> straight = StraightScreenPairs(*crystal);
    EXPECT_GE(straight.size(), 10000u);
    EXPECT_EQ(first, straight);
    EXPECT_EQ(SearchedScreenPairs(*crystal), straight);
    EXPECT_EQ(screenbonds::PerceivedSearches() - before, c.fromPerception ? 1 : 0);
  }
}

// A perception started ahead is taken only while every input it copied still
// holds: one atom nudged by a rounding step, hidden, given another element, or
// a longer cell axis, and the bonds come from a new search of the atoms as they
// stand; untouched, the started definitions are those of a new search.
TEST_F(PdbEntryTest, StartedBondsTakenOnlyWhileTheirInputsHold) {
  ASSERT_NE(crystal, nullptr);
  const int middle = crystal->numAtoms / 2;
  const struct {
    const char* name;
    std::function<void(TCrystal&)> edit;
    bool taken;
  } cases[] = {
      {"untouched", [](TCrystal&) {}, true},
      {"nudged", [&](TCrystal& c) { c.viewAtoms[middle].y = std::nextafter(c.viewAtoms[middle].y, 2.0); }, false},
      {"hidden", [&](TCrystal& c) { c.viewAtoms[middle].drawingState = kDrawHidden; }, false},
      {"element", [&](TCrystal& c) { c.viewAtoms[middle].atomicNumber = 16; }, false},
      {"cell", [](TCrystal& c) { c.a *= 1.01; c.SetTMatrix(); }, false},
      {"emptied", [&](TCrystal& c) { c.viewAtoms[middle].occupancy = 0; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TCrystal> entry(FromDocument(EntryPath()));
    ASSERT_NE(entry, nullptr);
    StartBondPerception(*entry, entry->viewAtoms.get(), entry->numAtoms);
    c.edit(*entry);
    QList<TBondData> taken;
    EXPECT_EQ(TakeStartedBonds(*entry, entry->viewAtoms.get(), entry->numAtoms, taken), c.taken);
    if (c.taken)
      ExpectSameDefinitions(Definitions(taken), Definitions(entry->createBonds(entry->viewAtoms.get(), entry->numAtoms)));
  }
}

// The view's screen atoms go straight to their places in the drawing order:
// the same atoms, field for field, in the same order, with the same numbers
// for what is kept across turns, as making them one by one and sorting them
// stably by depth. For deposited entries (one in parts) and for a closed block
// of cells, whose far-face copies and rows of atoms give many equal depths,
// along a face and along a body diagonal.
TEST_F(PdbEntryTest, ScreenAtomsAreTheStraightforwardRoadsBitForBit) {
  QTemporaryDir dir;
  const QString large = WriteLargeEntry(dir.filePath("large.pdb"));
  ASSERT_FALSE(large.isEmpty());
  const QString silicon = TestDataDir("crystal") + QStringLiteral("/silicon.at");
  const struct {
    QString path;
    short block;
    TVector zone;
  } cases[] = {{EntryPath(), 1, {0, 0, 1}}, {large, 1, {0, 0, 1}}, {large, 1, {1, 2, 3}},
               {silicon, 3, {0, 0, 1}},     {silicon, 3, {1, 1, 1}}, {silicon, 1, {1, 1, 0}},
               // Deposited entries over a block of cells (the large one's walk goes in parts).
               {EntryPath(), 2, {0, 0, 1}}, {large, 2, {1, 2, 3}},
               // 125 cells of 559 atoms: the walk's second part starts inside a cell.
               {EntryPath(), 5, {1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + " block " + std::to_string(c.block) + " zone " +
                 std::to_string(c.zone.x) + std::to_string(c.zone.y) + std::to_string(c.zone.z));
    std::unique_ptr<TCrystal> built(FromDocument(c.path));
    ASSERT_NE(built, nullptr);
    TVector zone = c.zone;
    built->SetTransformationMatrix(zone);
    built->CreateView(c.block, c.block, c.block);
    built->CreateUnitCellViewAtoms();
    const int n = built->screenAtomCount;
    ASSERT_GT(n, 0);
    std::vector<ShownAtom> fast;
    int ties = 0;
    for (int s = 0; s < n; ++s) {
      fast.push_back(Shown(built->screenAtoms[s]));
      ties += s > 0 && built->screenAtoms[s].drawDepth() == built->screenAtoms[s - 1].drawDepth();
    }
    const std::vector<int32_t> serials = screenbonds::Of(built.get()).serials;
    const std::vector<int> order = StraightforwardScreenAtoms(*built);
    ASSERT_EQ(built->screenAtomCount, n);
    ASSERT_EQ(serials.size(), static_cast<size_t>(n));
    for (int s = 0; s < n; ++s) {
      ASSERT_TRUE(fast[static_cast<size_t>(s)] == Shown(built->screenAtoms[order[static_cast<size_t>(s)]])) << s;
      ASSERT_EQ(serials[static_cast<size_t>(s)], order[static_cast<size_t>(s)]) << s;
    }
    if (c.path == silicon && c.zone.z == 1) EXPECT_GT(ties, n / 2);  // the case of many equal depths is met
  }
}

namespace {
char aheadOwners[2];  // two addresses that stand for crystals
}  // namespace

// The screen atoms a large entry's view starts ahead go to that crystal alone,
// are taken once, and are left alone when their number does not suit the view.
TEST_F(PdbEntryTest, ScreenAtomsAheadGoOnlyToTheirCrystalsView) {
  TCrystal* const some = reinterpret_cast<TCrystal*>(aheadOwners + 0);
  TCrystal* const other = reinterpret_cast<TCrystal*>(aheadOwners + 1);
  int64_t count = -1;
  StartScreenAtomsAhead(some, 1000);
  EXPECT_EQ(TakeScreenAtomsAhead(other, &count), nullptr);
  EXPECT_EQ(count, 0);
  std::unique_ptr<SAtom[]> taken = TakeScreenAtomsAhead(some, &count);
  ASSERT_NE(taken, nullptr);
  ASSERT_EQ(count, 1000);
  const SAtom fresh;
  for (int s = 0; s < 1000; s += 999) {
    EXPECT_EQ(taken[s].atom.atomicNumber, fresh.atom.atomicNumber);
    EXPECT_EQ(taken[s].atom.symbol, fresh.atom.symbol);
    EXPECT_EQ(taken[s].sourceAtom, nullptr);
    EXPECT_EQ(taken[s].viewIndex, 0);
  }
  EXPECT_EQ(TakeScreenAtomsAhead(some, &count), nullptr);

  QTemporaryDir dir;
  std::unique_ptr<TCrystal> built = LargeEntryCrystal(dir);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(TakeScreenAtomsAhead(built.get(), &count), nullptr);  // taken by its view
  EXPECT_EQ(built->screenAtomCount, built->numAtoms);
  // Too few for a block of eight cells: the view makes its own array.
  StartScreenAtomsAhead(built.get(), 10);
  built->CreateView(2, 2, 2);
  built->CreateUnitCellViewAtoms();
  EXPECT_EQ(built->screenAtomSlots, 8 * built->numAtoms);
  EXPECT_EQ(built->screenAtomCount, 8 * built->numAtoms);
  EXPECT_EQ(TakeScreenAtomsAhead(built.get(), &count), nullptr);
}

// A turn of a large view projects its atoms in two parts, each noting whether
// its depths came out in order; the sort is left out only when the whole view
// is in order. The atoms end in the order a stable sort of their new depths
// gives, whether the view was in order, out of order inside a part, or in order
// inside each part but not across them.
TEST_F(PdbEntryTest, ATurnLeavesTheAtomsInTheStableSortsOrder) {
  QTemporaryDir dir;
  std::unique_ptr<TCrystal> built = LargeEntryCrystal(dir);
  ASSERT_NE(built, nullptr);
  built->CreateView(2, 2, 1);
  built->CreateUnitCellViewAtoms();
  const int n = built->screenAtomCount;
  ASSERT_GE(n, 40000);  // two parts
  const struct {
    const char* name;
    std::function<double(int)> depth;  // of the atom at place i
  } cases[] = {
      {"in order", [](int i) { return 0.001 * i; }},
      {"all equal", [](int) { return 2.5; }},
      {"in order in each half, not across", [n](int i) { return i < n / 2 ? 10.0 + 0.001 * i : 0.001 * i - 20.0; }},
      {"a step back in the second half", [n](int i) { return i == 3 * n / 4 ? 0.0 : 0.001 * i; }},
      {"runs of ties out of order", [](int i) { return double((i * 7919) % 13); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    built->abcToXYZMatrix = TMatrix();  // depth = cell z
    std::vector<int32_t>& serials = screenbonds::Of(built.get()).serials;
    std::iota(serials.begin(), serials.end(), 0);
    std::vector<float> depth(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      built->screenAtoms[i].atom.z = c.depth(i);
      depth[static_cast<size_t>(i)] = float(built->screenAtoms[i].atom.z);
    }
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return depth[p] < depth[q]; });
    built->UpdateViewAtoms();
    ASSERT_EQ(screenbonds::Of(built.get()).serials.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(screenbonds::Of(built.get()).serials[static_cast<size_t>(i)], order[static_cast<size_t>(i)]) << i;
      ASSERT_EQ(built->screenAtoms[i].drawDepth(), depth[static_cast<size_t>(order[static_cast<size_t>(i)])]) << i;
    }
  }
}
