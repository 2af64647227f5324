// Ring perception: bond graph, cycle enumeration and the filters, on small
// molecules of known ring count.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dna/DnaRings.h"
#include "tests/dna/AnalysisFixtures.h"

using namespace dnafix;

namespace {

QList<TRingGroup> Rings(Molecule& m, TCrystalObject& object) { return dnaPerceiveRings(&object, m.Data(), m.Count()); }

std::vector<int> SortedAtoms(const TRingGroup& ring) {
  std::vector<int> atoms;
  for (const RingAtom& a : ring.atoms) atoms.push_back(a.atomIndex);
  std::sort(atoms.begin(), atoms.end());
  return atoms;
}

double Distance(const RingAtom& a, const RingAtom& b) {
  return std::sqrt(std::pow(a.xyz().x - b.xyz().x, 2) + std::pow(a.xyz().y - b.xyz().y, 2) +
                   std::pow(a.xyz().z - b.xyz().z, 2));
}

// Benzene (C-C 1.39, C-H 1.09) with its carbons numbered out of ring order.
Molecule Benzene() {
  Molecule m;
  const std::vector<Vec> ring = Polygon(6, 1.39, {}, {1, 0, 0}, {0, 1, 0});
  for (int k : {0, 3, 5, 1, 4, 2}) m.Add(C, ring[size_t(k)]);
  for (int k = 0; k < 6; ++k) m.Add(H, ring[size_t(k)] + 1.09 * Unit(ring[size_t(k)]));
  return m;
}

// C60 as a truncated icosahedron of edge 1.43 A: the even permutations of
// (0, +-1, +-3 phi), (+-1, +-(2 + phi), +-2 phi), (+-phi, +-2, +-(2 phi + 1)) for edge 2.
Molecule Fullerene() {
  const double phi = (1 + std::sqrt(5.0)) / 2, scale = 1.43 / 2;
  const double bases[3][3] = {{0, 1, 3 * phi}, {1, 2 + phi, 2 * phi}, {phi, 2, 2 * phi + 1}};
  std::set<std::vector<long>> seen;
  Molecule m;
  for (const auto& base : bases)
    for (int signs = 0; signs < 8; ++signs)
      for (int shift = 0; shift < 3; ++shift) {
        double v[3];
        for (int k = 0; k < 3; ++k) v[k] = base[(k + shift) % 3] * ((signs >> ((k + shift) % 3)) & 1 ? -1 : 1);
        const std::vector<long> key{std::lround(v[0] * 1000), std::lround(v[1] * 1000), std::lround(v[2] * 1000)};
        if (seen.insert(key).second) m.Add(C, {scale * v[0], scale * v[1], scale * v[2]});
      }
  return m;
}

}  // namespace

TEST(RingPerception, BenzeneIsOneSixRingInOrderAroundItsCentre) {
  for (bool withBondList : {false, true}) {
    Molecule m = Benzene();
    TCrystalObject object;
    if (withBondList) {
      AddBond(object, C, C, 1.35f, 1.45f);
      AddBond(object, C, H, 1.0f, 1.15f);
    }
    const QList<TRingGroup> rings = Rings(m, object);
    ASSERT_EQ(rings.size(), 1) << withBondList;
    const TRingGroup& ring = rings[0];
    EXPECT_EQ(SortedAtoms(ring), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // In angle order every atom follows its ring neighbour: all steps are C-C bonds.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(Distance(ring.atoms[k], ring.atoms[(k + 1) % 6]), 1.39, 1e-4);
    EXPECT_FLOAT_EQ(ring.color.red, 0.3f);
    EXPECT_FLOAT_EQ(ring.color.green, 0.8f);
    EXPECT_FLOAT_EQ(ring.color.blue, 0.4f);
    EXPECT_FLOAT_EQ(ring.alpha, 1.0f);
    EXPECT_NEAR(ring.planarity, 0, 1e-5);
    EXPECT_EQ(ring.owner, &object);
  }
}

// Known ring counts, with and without bond definitions. The radius rule must not
// bond the 1,3 atoms of five-rings (pyrrole 2.23 A, C60 pentagons 2.31 A), and
// the skew six-cycles of cubane are sums of its square faces, not rings.
TEST(RingPerception, KnownMoleculesGiveTheirRingsOnly) {
  struct Case {
    const char* name;
    Molecule molecule;
    int fives, sixes;
  };
  Molecule pyrrole;
  {
    const std::vector<Vec> ring = Polygon(5, 1.38, {}, {1, 0, 0}, {0, 1, 0});
    const int elements[5] = {N, C, C, C, C};
    for (int k = 0; k < 5; ++k) pyrrole.Add(elements[k], ring[size_t(k)]);
    for (int k = 0; k < 5; ++k) pyrrole.Add(H, ring[size_t(k)] + (k == 0 ? 1.01 : 1.08) * Unit(ring[size_t(k)]));
  }
  Molecule cubane;
  for (int k = 0; k < 8; ++k) cubane.Add(C, {1.57 * (k & 1), 1.57 * ((k >> 1) & 1), 1.57 * ((k >> 2) & 1)});
  Molecule purine;
  AddNucleoside(purine, 'A', {}, false);
  std::vector<Case> cases = {{"pyrrole", pyrrole, 1, 0},
                             {"C60", Fullerene(), 12, 20},
                             {"cubane", cubane, 0, 0},
                             {"purine", purine, 1, 1},
                             {"benzene", Benzene(), 0, 1}};
  for (Case& c : cases)
    for (bool withBondList : {false, true}) {
      TCrystalObject object;
      if (withBondList) {
        AddOrganicBonds(object);
        AddBond(object, C, H, 0.95f, 1.15f);
        AddBond(object, N, H, 0.95f, 1.10f);
      }
      const QList<TRingGroup> rings = Rings(c.molecule, object);
      int fives = 0, sixes = 0;
      std::set<std::vector<int>> sets;
      for (const TRingGroup& ring : rings) {
        fives += ring.atoms.size() == 5;
        sixes += ring.atoms.size() == 6;
        sets.insert(SortedAtoms(ring));
      }
      EXPECT_EQ(fives, c.fives) << c.name << " bond list " << withBondList;
      EXPECT_EQ(sixes, c.sixes) << c.name << " bond list " << withBondList;
      EXPECT_EQ(int(sets.size()), rings.size()) << c.name << ": one ring per atom set";
    }
}

TEST(RingPerception, FiveAndSixRingsHaveTheirColours) {
  Molecule m;
  AddNucleoside(m, 'A', {}, false);
  TCrystalObject object;
  for (const TRingGroup& ring : Rings(m, object)) {
    const bool five = ring.atoms.size() == 5;
    EXPECT_FLOAT_EQ(ring.color.red, 0.3f);
    EXPECT_FLOAT_EQ(ring.color.green, five ? 0.5f : 0.8f);
    EXPECT_FLOAT_EQ(ring.color.blue, five ? 0.9f : 0.4f);
  }
}

// Atoms that are hidden, cut or empty take no part, so their rings break.
TEST(RingPerception, HiddenCutOrEmptyAtomsBreakTheirRing) {
  struct Case {
    DrawingState state;
    double occupancy;
    int rings;
  } cases[] = {{kDrawNormal, 1.0, 1}, {kDrawMarked, 1.0, 1}, {kDrawHidden, 1.0, 0}, {kDrawCut, 1.0, 0},
               {kDrawNormal, 0.0, 0}, {kDrawNormal, 0.01, 1}};
  for (const Case& c : cases) {
    Molecule m = Benzene();
    m.atoms[2].drawingState = c.state;
    m.atoms[2].occupancy = c.occupancy;
    TCrystalObject object;
    EXPECT_EQ(Rings(m, object).size(), c.rings) << int(c.state) << " " << c.occupancy;
  }
}

// A hexagon of carbons whose atoms sit alternately h above and below the plane:
// its deviation from the mean plane is h.
TEST(RingPerception, RingsMoreThan1_2AOffTheirPlaneAreDropped) {
  for (double h : {0.4, 1.15, 1.19, 1.21, 1.25}) {
    Molecule m;
    const std::vector<Vec> ring = Polygon(6, 1.0, {}, {1, 0, 0}, {0, 1, 0});
    for (int k = 0; k < 6; ++k) m.Add(C, ring[size_t(k)] + Vec{0, 0, k % 2 ? -h : h});
    TCrystalObject object;
    const double bond = std::sqrt(1.0 + 4 * h * h);  // a tight window: ring bonds only
    AddBond(object, C, C, float(bond - 0.01), float(bond + 0.01));
    const QList<TRingGroup> rings = Rings(m, object);
    if (h <= 1.2) {
      ASSERT_EQ(rings.size(), 1) << h;
      EXPECT_NEAR(rings[0].planarity, h, 1e-5);
    } else {
      EXPECT_TRUE(rings.isEmpty()) << h;
    }
  }
}

// The bond graph: pairs 0.2 A or closer never bond; a definition bonds from
// 0.995 x its minimum to 1.005 x its maximum; drawn definitions only.
TEST(RingPerception, BondGraphWindowsAndCoincidentAtoms) {
  struct Case {
    double d;
    bool bonded;
  };
  const Case windowCases[] = {{1.2936, true}, {1.2930, false}, {1.5074, true}, {1.5080, false}, {1.4, true}};
  for (const Case& c : windowCases) {
    Molecule m;
    m.Add(C, {0, 0, 0});
    m.Add(C, {c.d, 0, 0});
    TCrystalObject object;
    AddBond(object, C, C, 1.3f, 1.5f);
    EXPECT_EQ(dnaRingBondGraph(&object, m.Data(), m.Count())[0].size(), c.bonded ? 1 : 0) << c.d;
  }
  const Case closeCases[] = {{0.19, false}, {0.199, false}, {0.21, true}};
  for (bool withBondList : {false, true})
    for (const Case& c : closeCases) {
      Molecule m;
      m.Add(H, {0, 0, 0});
      m.Add(H, {0, c.d, 0});
      TCrystalObject object;
      if (withBondList) AddBond(object, H, H, 0.1f, 1.0f);
      EXPECT_EQ(dnaRingBondGraph(&object, m.Data(), m.Count())[0].size(), c.bonded ? 1 : 0) << c.d;
    }
  // A definition that is not drawn bonds nothing, and covalent radii are not used then.
  Molecule m;
  m.Add(C, {0, 0, 0});
  m.Add(C, {1.4, 0, 0});
  TCrystalObject object;
  AddBond(object, C, C, 1.3f, 1.5f, false);
  EXPECT_TRUE(dnaRingBondGraph(&object, m.Data(), m.Count())[0].isEmpty());
}

// The graph on the cell list equals the plain loop over all pairs.
TEST(RingPerception, BondGraphEqualsThePairLoop) {
  Molecule m;
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0; };
  const int elements[] = {C, N, O, H, P};
  for (int k = 0; k < 400; ++k) m.Add(elements[k % 5], {12 * next(), 12 * next(), 12 * next()});
  // A bonded pair far off (the cells must widen to cover the box) and atoms at no finite position.
  m.Add(C, {1e6, 0, 0});
  m.Add(C, {1e6 + 1.4, 0, 0});
  m.Add(C, {-1e30, 5, 5});
  m.Add(N, {std::nan(""), 1, 1});
  m.Add(C, {HUGE_VAL, 0, 0});
  m.Add(O, {0, -HUGE_VAL, 0});
  m.atoms[7].drawingState = kDrawHidden;
  m.atoms[9].occupancy = 0;
  for (bool withBondList : {false, true}) {
    TCrystalObject object;
    if (withBondList) AddOrganicBonds(object);
    const QList<QList<int>> graph = dnaRingBondGraph(&object, m.Data(), m.Count());
    QList<QList<int>> loop(m.Count());
    for (int a = 0; a < m.Count(); ++a)
      for (int b = a + 1; b < m.Count(); ++b) {
        const TAtom &x = m.atoms[size_t(a)], &y = m.atoms[size_t(b)];
        if (!dnaUsableAtom(x) || !dnaUsableAtom(y)) continue;
        const float dx = float(x.x) - float(y.x), dy = float(x.y) - float(y.y), dz = float(x.z) - float(y.z);
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 <= 0.04f) continue;
        const float d = std::sqrt(d2);
        bool bonded = false;
        if (!withBondList) {
          bonded = d <= (dnaCovalentRadius(x.atomicNumber) + dnaCovalentRadius(y.atomicNumber)) * kDnaRadiusBondFactor;
        } else {
          for (int k = 0; k < object.bondList.GetNumberOfBonds() && !bonded; ++k) {
            const TBondData* bond = object.bondList.GetBond(k);
            bonded = bond->Joins(x.atomicNumber, y.atomicNumber) && d >= 0.995f * bond->minimumDistance &&
                     d <= 1.005f * bond->maximumDistance;
          }
        }
        if (bonded) loop[a].append(b), loop[b].append(a);
      }
    EXPECT_EQ(graph, loop) << withBondList;
    EXPECT_EQ(graph[400], QList<int>{401}) << withBondList;
  }
}

TEST(RingPerception, RingsOfAnObjectThatHoldsRingsAreItsOwn) {
  Molecule m = Benzene();
  TCrystalObject object;
  object.ringGroups = Rings(m, object);
  ASSERT_EQ(object.ringGroups.size(), 1);
  m.atoms[0].x += 5;  // the ring is broken, but the stored list answers
  EXPECT_EQ(dnaCreateRingGroups(&object, m.Data(), m.Count()).size(), 1);
  object.ringGroups.clear();
  EXPECT_TRUE(dnaCreateRingGroups(&object, m.Data(), m.Count()).isEmpty());
}

TEST(RingPerception, NoAtomsNoRings) {
  TCrystalObject object;
  Molecule m = Benzene();
  EXPECT_TRUE(dnaPerceiveRings(&object, nullptr, 6).isEmpty());
  EXPECT_TRUE(dnaPerceiveRings(&object, m.Data(), 0).isEmpty());
}

// Diamond-structure silicon (a = 5.431 A): every six-ring is a chair whose atoms
// lie a sqrt(3) / 24 = 0.392 A off its mean plane, and a bulk atom lies on twelve
// of them (two rings per atom); there are no five-rings.
TEST(RingPerception, DiamondBulkAtomsLieOnTwelveChairs) {
  const double a = 5.431;
  const double basis[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},      {0.5, 0, 0.5},      {0.5, 0.5, 0},
                              {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
  Molecule m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (const auto& b : basis) m.Add(14, {a * (i + b[0]), a * (j + b[1]), a * (k + b[2])});
  int centre = 0;
  for (int i = 0; i < m.Count(); ++i)
    if (Length(m.At(i) - Vec{1.5 * a, 1.5 * a, 1.5 * a}) < Length(m.At(centre) - Vec{1.5 * a, 1.5 * a, 1.5 * a}))
      centre = i;
  TCrystalObject object;
  int through = 0;
  for (const TRingGroup& ring : Rings(m, object)) {
    ASSERT_EQ(ring.atoms.size(), 6);
    EXPECT_NEAR(ring.planarity, a * std::sqrt(3.0) / 24, 1e-4);
    for (const RingAtom& atom : ring.atoms) through += atom.atomIndex == centre;
  }
  EXPECT_EQ(through, 12);
}

// Bond definitions long enough to join the 1,3 atoms of a five-ring give many
// cycles through the same five atoms; they make one ring.
TEST(RingPerception, OneRingPerAtomSet) {
  Molecule m;
  const std::vector<Vec> ring = Polygon(5, 1.38, {}, {1, 0, 0}, {0, 1, 0});
  for (int k = 0; k < 5; ++k) m.Add(k ? C : N, ring[size_t(k)]);
  TCrystalObject object;
  AddBond(object, C, C, 1.3f, 2.3f);
  AddBond(object, C, N, 1.3f, 2.3f);
  const QList<TRingGroup> rings = Rings(m, object);
  ASSERT_EQ(rings.size(), 1);
  EXPECT_EQ(SortedAtoms(rings[0]), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A ring atom is the atom's index and its Cartesian position in single precision,
// through the object's cell; the rings of one perception share their records, so
// a changed copy of one ring leaves the others and the original alone.
TEST(RingPerception, RingAtomsAreTheAtomsCartesianPositionsInSinglePrecision) {
  EXPECT_EQ(sizeof(RingAtom), 16u);
  // Benzene and a naphthalene-like pair stored in cell coordinates of an
  // orthorhombic 8 x 10 x 12 A cell.
  Molecule m = Benzene();
  const std::vector<Vec> five = Polygon(5, 1.38, {6, 0, 0}, {1, 0, 0}, {0, 0, 1});
  for (int k = 0; k < 5; ++k) m.Add(k ? C : N, five[size_t(k)]);
  const double cell[3] = {8, 10, 12};
  for (TAtom& atom : m.atoms) atom.x /= cell[0], atom.y /= cell[1], atom.z /= cell[2];
  TCrystalObject object;
  object.abcToXYZMatrix(0, 0) = cell[0];
  object.abcToXYZMatrix(1, 1) = cell[1];
  object.abcToXYZMatrix(2, 2) = cell[2];
  const QList<TRingGroup> rings = Rings(m, object);
  ASSERT_EQ(rings.size(), 2);
  for (const TRingGroup& ring : rings)
    for (const RingAtom& a : ring.atoms) {
      const TAtom& atom = m.atoms[size_t(a.atomIndex)];
      EXPECT_EQ(a.xyzF[0], float(atom.x * cell[0]));
      EXPECT_EQ(a.xyzF[1], float(atom.y * cell[1]));
      EXPECT_EQ(a.xyzF[2], float(atom.z * cell[2]));
      EXPECT_EQ(a.xyz().y, double(a.xyzF[1]));
    }
  // The OpenGL polygon is the ring's positions, in ring order or reversed.
  const TRingGroup::GLPolygon polygon = rings[0].glPolygon();
  ASSERT_EQ(polygon.vertices.size(), rings[0].atoms.size());
  const bool reversed = !(polygon.vertices[0] == rings[0].atoms[0].xyz());
  for (int k = 0; k < polygon.vertices.size(); ++k)
    EXPECT_EQ(polygon.vertices[k], rings[0].atoms[reversed ? polygon.vertices.size() - 1 - k : k].xyz());

  QList<TRingGroup> copy = rings;
  const RingAtom before = rings[1].atoms[0];
  copy[0].atoms[5].xyzF[0] += 100;
  copy[0].atoms.append(RingAtom{});
  copy[1].atoms[0].atomIndex = -1;
  EXPECT_EQ(rings[0].atoms.size(), 6);
  EXPECT_EQ(rings[1].atoms[0].atomIndex, before.atomIndex);
  EXPECT_EQ(rings[1].atoms[0].xyzF[0], before.xyzF[0]);
  EXPECT_EQ(dnaPerceiveRings(&object, m.Data(), m.Count())[0].atoms[5].xyzF[0], rings[0].atoms[5].xyzF[0]);
}
