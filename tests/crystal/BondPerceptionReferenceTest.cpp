// Bond perception against a plain reading of its rules: every atom with every
// periodic image of every later atom (and of itself), candidates sorted by a
// stable sort, ties within 0.001 A by pair kind, acceptance in that order. Run on
// random structures of mixed elements, where bond counts saturate and many
// distances tie, the definitions must come out the same to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "crystal/BondPerception.h"
#include "crystal/TCrystalFromRecord.h"
#include "tests/common/OneCore.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

bool Metal(int z) {
  return z == 3 || z == 4 || z == 11 || z == 12 || z == 13 || z == 19 || z == 20 || (z >= 21 && z <= 31) ||
         (z >= 37 && z <= 50) || (z >= 55 && z <= 82);
}
bool AlkaliLike(int z) {
  return z == 3 || z == 4 || z == 11 || z == 12 || z == 19 || z == 20 || z == 37 || z == 38 || z == 55 || z == 56;
}
int MostBonds(int z, bool oxygen, bool metal, bool silicon) {
  if (z == 1) return 1;
  if (z == 6 || z == 7 || z == 14) return 4;
  if (z == 8) return oxygen && (metal || silicon) ? 4 : 2;
  if (z == 12 || z == 13 || z == 16) return 6;
  if (z == 15) return 5;
  if (Metal(z)) return 8;
  return 6;
}
float Factor(int x, int y) {
  if (x == 1) return 1.18f;
  if (x == 8 && AlkaliLike(y)) return 1.7f;
  if (AlkaliLike(x) && y == 8) return 1.45f;
  if (Metal(x)) return 1.25f;
  if (x == 14) return 1.22f;
  if (x == 15) return 1.28f;
  if (x == 8) return Metal(y) ? 1.4f : 1.35f;
  return 1.32f;
}
int Kind(int a, int b) {
  if (a == 1 || b == 1) return 0;
  if ((a == 15 && b == 8) || (a == 8 && b == 15) || (a == 14 && b == 8) || (a == 8 && b == 14)) return 1;
  if (Metal(a) != Metal(b)) return 2;
  if (a == 6 || b == 6) return 3;
  return 4;
}

struct Pair {
  int i, j;
  float d;
  int kind;
};

struct Reference {
  long candidates = 0;
  std::vector<TBondData> definitions;
};

// withinCell: a cell so much larger than its atoms' extent that no periodic
// image comes near (then the pairs are found by a sweep along x, not by
// weighing every pair of a large block).
Reference Perceive(TCrystal& crystal, bool withinCell = false) {
  std::vector<int> z;
  std::vector<TVector> place;
  bool oxygen = false, metal = false, silicon = false;
  for (int k = 0; k < crystal.numAtoms; ++k) {
    const TAtom& a = crystal.viewAtoms[k];
    if (!(a.occupancy > 0) || a.drawingState == 6 || a.drawingState == 7 || a.atomicNumber <= 0) continue;
    TVector v(a.x, a.y, a.z, 0);
    crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    z.push_back(a.atomicNumber);
    place.push_back(v);
    oxygen |= a.atomicNumber == 8;
    silicon |= a.atomicNumber == 14;
    metal |= Metal(a.atomicNumber);
  }
  const int n = static_cast<int>(z.size());
  TVector origin(0, 0, 0, 0);
  crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(origin);
  std::vector<Pair> pairs;
  std::vector<float> nearest(n, 10000.0f), nearestHeavy(n, 10000.0f);
  // The pairs (i <= j) to weigh, in the order of i, then j.
  std::vector<std::pair<int, int>> weighed;
  if (withinCell) {
    std::vector<int> byX(n);
    for (int k = 0; k < n; ++k) byX[k] = k;
    std::sort(byX.begin(), byX.end(), [&](int u, int v) { return place[u].x < place[v].x; });
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n && place[byX[b]].x - place[byX[a]].x <= 4.5; ++b)
        if (std::fabs(place[byX[b]].y - place[byX[a]].y) <= 4.5 && std::fabs(place[byX[b]].z - place[byX[a]].z) <= 4.5)
          weighed.emplace_back(std::min(byX[a], byX[b]), std::max(byX[a], byX[b]));
    std::sort(weighed.begin(), weighed.end());
  } else {
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) weighed.emplace_back(i, j);
  }
  for (const auto& [i, j] : weighed) {
      const bool mi = Metal(z[i]), mj = Metal(z[j]);
      if ((z[i] == 1 && mj) || (z[j] == 1 && mi)) continue;
      if (oxygen && ((mi && mj) || (mi && z[j] == 14) || (mj && z[i] == 14))) continue;
      const float f = (z[i] == 1 || z[j] == 1) ? 1.35f : (z[i] == 8 || z[j] == 8) ? 1.55f : 1.45f;
      const float limit = std::min(4.0f, (BondRadius(z[i]) + BondRadius(z[j])) * f);
      for (int s = withinCell ? 13 : 0; s < (withinCell ? 14 : 27); ++s) {
        if (i == j && s == 13) continue;
        TVector shift(s / 9 - 1, (s / 3) % 3 - 1, s % 3 - 1, 0);
        crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(shift);
        // The program's arithmetic: the shift taken from atom i's side.
        const double qx = place[i].x - (shift.x - origin.x), qy = place[i].y - (shift.y - origin.y),
                     qz = place[i].z - (shift.z - origin.z);
        const double dx = place[j].x - qx, dy = place[j].y - qy, dz = place[j].z - qz;
        const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        if (d < 0.2f || d > limit) continue;
        pairs.push_back({i, j, d, Kind(z[i], z[j])});
        nearest[i] = std::min(nearest[i], d);
        nearest[j] = std::min(nearest[j], d);
        if (z[i] != 1 && z[j] != 1) {
          nearestHeavy[i] = std::min(nearestHeavy[i], d);
          nearestHeavy[j] = std::min(nearestHeavy[j], d);
        }
      }
    }
  Reference result;
  result.candidates = static_cast<long>(pairs.size());
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.d < y.d; });
  for (size_t begin = 0; begin < pairs.size();) {
    size_t end = begin + 1;
    while (end < pairs.size() && pairs[end].d - pairs[end - 1].d <= 0.001f) ++end;
    std::stable_sort(pairs.begin() + long(begin), pairs.begin() + long(end),
                     [](const Pair& x, const Pair& y) { return x.kind < y.kind; });
    begin = end;
  }
  struct Group {
    int larger, smaller;
    float minimum, maximum;
  };
  std::vector<Group> groups;
  std::vector<int> bonds(n, 0);
  for (const Pair& p : pairs) {
    const int zi = z[p.i], zj = z[p.j];
    if (bonds[p.i] >= MostBonds(zi, oxygen, metal, silicon)) continue;
    if (p.j != p.i && bonds[p.j] >= MostBonds(zj, oxygen, metal, silicon)) continue;
    const bool heavy = zi != 1 && zj != 1;
    if (p.d > (heavy ? nearestHeavy[p.i] : nearest[p.i]) * Factor(zi, zj)) continue;
    if (p.d > (heavy ? nearestHeavy[p.j] : nearest[p.j]) * Factor(zj, zi)) continue;
    if (p.d > (BondRadius(zi) + BondRadius(zj)) * 1.35f) continue;
    ++bonds[p.i];
    if (p.j != p.i) ++bonds[p.j];
    const int larger = std::max(zi, zj), smaller = std::min(zi, zj);
    bool taken = false;
    for (Group& g : groups) {
      if (g.larger != larger || g.smaller != smaller) continue;
      const float mid = (g.minimum + g.maximum) / 2.0f;
      if (std::fabs(p.d - mid) <= 0.12f * mid) {
        g.minimum = std::min(g.minimum, p.d);
        g.maximum = std::max(g.maximum, p.d);
        taken = true;
        break;
      }
    }
    if (!taken) groups.push_back({larger, smaller, p.d, p.d});
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& x, const Group& y) {
    if (x.larger != y.larger) return x.larger < y.larger;
    if (x.smaller != y.smaller) return x.smaller < y.smaller;
    return x.minimum < y.minimum;
  });
  for (const Group& g : groups) {
    TBondData bond;
    bond.firstElement = static_cast<short>(g.larger);
    bond.secondElement = static_cast<short>(g.smaller);
    bond.maximumDistance = g.maximum * 1.05f;
    bond.minimumDistance = g.minimum * 0.95f;
    if (!result.definitions.empty()) {
      TBondData& last = result.definitions.back();
      if (last.firstElement == bond.firstElement && last.secondElement == bond.secondElement &&
          last.maximumDistance >= bond.minimumDistance) {
        last.maximumDistance = std::max(last.maximumDistance, bond.maximumDistance);
        continue;
      }
    }
    result.definitions.push_back(bond);
  }
  return result;
}

void ExpectSameAsReference(TCrystal& crystal, bool withinCell = false) {
  const Reference reference = Perceive(crystal, withinCell);
  EXPECT_EQ(CountBondCandidates(crystal, crystal.viewAtoms.get(), crystal.numAtoms), reference.candidates);
  const QList<TBondData> found = crystal.createBonds(crystal.viewAtoms.get(), crystal.numAtoms);
  ASSERT_EQ(found.size(), static_cast<long long>(reference.definitions.size()));
  for (long long k = 0; k < found.size(); ++k) {
    SCOPED_TRACE(k);
    const TBondData& want = reference.definitions[static_cast<size_t>(k)];
    EXPECT_EQ(found[k].firstElement, want.firstElement);
    EXPECT_EQ(found[k].secondElement, want.secondElement);
    EXPECT_EQ(found[k].minimumDistance, want.minimumDistance);  // bit for bit
    EXPECT_EQ(found[k].maximumDistance, want.maximumDistance);
    EXPECT_TRUE(found[k].draw);
  }
}

const int kElements[] = {1, 6, 7, 8, 14, 15, 11, 12, 26, 17, 19, 95};

TEST(BondPerceptionReference, RandomTriclinicCellsOfMixedElements) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    const double edge = 7 + 3 * trial;
    std::vector<Site> sites;
    const int count = static_cast<int>(edge * edge * edge / 14);
    for (int k = 0; k < count; ++k)
      sites.push_back({kElements[(k * 7 + trial) % (trial < 3 ? 6 : 12)], unit(random), unit(random), unit(random)});
    auto crystal = MakeCrystal({edge, edge * 1.1, edge * 0.9, 80.0 + 4 * trial, 95, 105}, 1, sites);
    ASSERT_GT(crystal->numAtoms, 20);
    ExpectSameAsReference(*crystal);
  }
}

TEST(BondPerceptionReference, SymmetricCellsWithTiedDistances) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int group : {14, 62, 225}) {
    SCOPED_TRACE(group);
    std::vector<Site> sites;
    for (int k = 0; k < 10; ++k) sites.push_back({kElements[k % 10], unit(random), unit(random), unit(random)});
    auto crystal = MakeCrystal({9.3, 9.3 + (group == 225 ? 0 : 1.7), 9.3 + (group == 225 ? 0 : 2.9), 90, 90, 90},
                               group, sites);
    ExpectSameAsReference(*crystal);
  }
}

// A rock-salt block with random substitutions: exact ties everywhere, clusters
// of mixed kinds, and cations that run out of bonds.
TEST(BondPerceptionReference, SubstitutedRockSaltBlock) {
  std::mt19937 random(99);
  const int cations[] = {11, 11, 12, 19, 26, 6};
  const int anions[] = {17, 17, 8, 9, 1, 16};
  std::vector<Site> sites;
  const int k = 3;
  const double f[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j)
      for (int l = 0; l < k; ++l)
        for (const auto& p : f) {
          sites.push_back({cations[random() % 6], (i + p[0]) / k, (j + p[1]) / k, (l + p[2]) / k});
          sites.push_back({anions[random() % 6], (i + p[0] + 0.5) / k, (j + p[1] + 0.5) / k, (l + p[2] + 0.5) / k});
        }
  for (Site& s : sites) {
    s.x -= std::floor(s.x);
    s.y -= std::floor(s.y);
    s.z_ -= std::floor(s.z_);
  }
  auto crystal = MakeCrystal({5.64 * k, 5.64 * k, 5.64 * k, 90, 90, 90}, 1, sites);
  ASSERT_EQ(crystal->numAtoms, 8 * k * k * k);
  ExpectSameAsReference(*crystal);
}

// An oxygen takes two bonds (no metal or silicon about): of three partners within
// 0.001 A of each other, P-O and C-O come before the slightly shorter N-O by
// their kinds. A hydrogen takes one: of two partners at the same distance the
// one listed first wins. Both in either order of the atoms.
TEST(BondPerceptionReference, CloseDistancesAroundAnAtomThatRunsOutOfBonds) {
  const double e = 20;
  std::vector<Site> oxygen = {{8, 0.5, 0.5, 0.5},
                              {6, 0.5 + 1.4 / e, 0.5, 0.5},
                              {7, 0.5 - 1.3995 / e, 0.5, 0.5},
                              {15, 0.5, 0.5 + 1.4005 / e, 0.5}};
  std::vector<Site> hydrogen = {{1, 0.25, 0.25, 0.25}, {6, 0.25 + 1.05 / e, 0.25, 0.25}, {9, 0.25 - 1.05 / e, 0.25, 0.25}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    std::vector<Site> sites = oxygen;
    sites.insert(sites.end(), hydrogen.begin(), hydrogen.end());
    if (reversed) std::reverse(sites.begin(), sites.end());
    auto crystal = MakeCrystal({e, e, e, 90, 90, 90}, 1, sites);
    ExpectSameAsReference(*crystal);
    std::vector<std::pair<int, int>> pairs;
    for (const TBondData& bond : crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms))
      pairs.emplace_back(bond.firstElement, bond.secondElement);
    EXPECT_TRUE(std::count(pairs.begin(), pairs.end(), std::make_pair(15, 8)));
    EXPECT_TRUE(std::count(pairs.begin(), pairs.end(), std::make_pair(8, 6)));
    EXPECT_FALSE(std::count(pairs.begin(), pairs.end(), std::make_pair(8, 7)));
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::make_pair(6, 1)) +
                  std::count(pairs.begin(), pairs.end(), std::make_pair(9, 1)),
              1);
  }
}

// Files of the test data as they open: a deposited DNA entry with its waters
// (a cell its strands leave, so images along the short axis bond), a PDB
// oxide and a CIF element.
TEST(BondPerceptionReference, StructuresOfTheTestData) {
  LoadAtomData();
  for (const char* name : {"1bna.pdb", "rutile.pdb", "silicon.cif"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<TCrystal> crystal(FromDocument(TestDataDir("crystal") + QLatin1Char('/') + QLatin1String(name)));
    ASSERT_NE(crystal, nullptr);
    ExpectSameAsReference(*crystal);
  }
}

// A block of tens of thousands of atoms (C, N, O, S and H at random, about as
// dense as a protein) in a cell far larger than the block: the search runs in
// many runs of atoms over the cores and the candidates are sorted in
// stretches, and still gives the reference's definitions to the bit, as on
// one core.
TEST(BondPerceptionReference, LargeBlockOverTheCores) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  const int elements[] = {6, 6, 6, 7, 8, 1, 1, 16};
  const double edge = 90, block = 66;
  std::vector<Site> sites;
  for (int k = 0; k < 45000; ++k)
    sites.push_back({elements[random() % 8], unit(random) * block / edge, unit(random) * block / edge,
                     unit(random) * block / edge});
  auto crystal = MakeCrystal({edge, edge, edge, 90, 90, 90}, 1, sites);
  ASSERT_EQ(crystal->numAtoms, 45000);
  const long candidates = CountBondCandidates(*crystal, crystal->viewAtoms.get(), crystal->numAtoms);
  EXPECT_GT(candidates, 100000);  // enough to be sorted in stretches
  ExpectSameAsReference(*crystal, true);
  const QList<TBondData> spread = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms);
  QList<TBondData> single;
  OnOneCore([&] { single = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms); });
  ASSERT_EQ(single.size(), spread.size());
  for (long long k = 0; k < single.size(); ++k) {
    EXPECT_EQ(single[k].firstElement, spread[k].firstElement);
    EXPECT_EQ(single[k].secondElement, spread[k].secondElement);
    EXPECT_EQ(single[k].minimumDistance, spread[k].minimumDistance);
    EXPECT_EQ(single[k].maximumDistance, spread[k].maximumDistance);
  }
}

// Atoms whose position is not a number take no part: before, each paired with
// the atoms of the first cell at a distance that is not a number and could
// become a bond definition of no length.
TEST(BondPerceptionReference, AtomWithoutAPlaceTakesNoPart) {
  auto crystal = MakeCrystal({10, 10, 10, 90, 90, 90}, 1, {{6, 0.05, 0.05, 0.05}, {6, 0.2, 0.05, 0.05}, {6, 0.5, 0.5, 0.5}});
  crystal->viewAtoms[2].x = std::nan("");
  const QList<TBondData> found = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms);
  ASSERT_EQ(found.size(), 1);
  EXPECT_NEAR(found[0].minimumDistance, 1.5 * 0.95, 1e-4);
  EXPECT_NEAR(found[0].maximumDistance, 1.5 * 1.05, 1e-4);
  EXPECT_EQ(CountBondCandidates(*crystal, crystal->viewAtoms.get(), crystal->numAtoms), 1);
}

}  // namespace
