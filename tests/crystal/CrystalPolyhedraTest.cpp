// Coordination polyhedra of known structures: which atoms get a tetrahedron or an
// octahedron, the geometry of the shape, the one prototype per kind, and the
// message when a structure has none.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "core/TCoordinationShape.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

TScriptedMessages& ScriptedMessages();

namespace {

const char kNoPolyhedra[] = "No Valid Polyhedra found for the structure";

void ShowCell(TCrystal& crystal) {
  crystal.CreateView(1, 1, 1);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.CreateUnitCellViewAtoms();
}

std::unique_ptr<TCrystal> Perovskite() {
  // SrTiO3, Pm-3m: Sr 1a, Ti 1b, O 3c.
  return MakeCrystal({3.905, 3.905, 3.905, 90, 90, 90}, 221,
                     {{38, 0, 0, 0}, {22, 0.5, 0.5, 0.5}, {8, 0, 0.5, 0.5}});
}

// Cartesian corner positions of a shape, in Angstrom from its central atom.
std::vector<TVector> Corners(TCrystal& crystal, TCoordinationShape& shape) {
  std::vector<TVector> out;
  for (int i = 0; i < shape.vertices.GetCount(); ++i) {
    TVector v = shape.vertices.GetItem(i)->position;
    crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    out.push_back(v);
  }
  return out;
}

double Distance(const TVector& p, const TVector& q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

}  // namespace

TEST(CoordinationSearch, PerovskiteHasOneRegularOctahedronPerTitanium) {
  auto crystal = Perovskite();
  ShowCell(*crystal);
  ScriptedMessages().clear();
  crystal->FindCoordinationSites();

  int titanium = 0;
  for (int i = 0; i < crystal->numAtoms; ++i) {
    TAtom& atom = crystal->viewAtoms[i];
    SCOPED_TRACE(atom.atomicNumber);
    if (atom.atomicNumber != 22) {
      EXPECT_FALSE(atom.coordinationShape);  // Sr has 12 O, O has 2 Ti or 4 coplanar Sr
      continue;
    }
    ++titanium;
    ASSERT_TRUE(atom.coordinationShape);
    TCoordinationShape& shape = *atom.coordinationShape;
    EXPECT_EQ(shape.centralAtomNumber, 22);
    EXPECT_EQ(shape.ligandNumber, 8);
    EXPECT_FLOAT_EQ(shape.opacity, 0.6f);
    EXPECT_TRUE(shape.shown);
    EXPECT_EQ(shape.planes.GetCount(), 8);
    std::vector<TVector> corners = Corners(*crystal, shape);
    ASSERT_EQ(corners.size(), 6u);
    // Ti-O = a / 2; octahedron edges a / sqrt 2 = 2.76 A, the three diagonals a.
    int edges = 0, diagonals = 0;
    for (const TVector& v : corners) EXPECT_NEAR(Distance(v, TVector()), 3.905 / 2, 1e-4);
    for (size_t p = 0; p < corners.size(); ++p)
      for (size_t q = p + 1; q < corners.size(); ++q) {
        double d = Distance(corners[p], corners[q]);
        if (std::fabs(d - 3.905 / std::sqrt(2.0)) < 1e-4) ++edges;
        else if (std::fabs(d - 3.905) < 1e-4) ++diagonals;
      }
    EXPECT_EQ(edges, 12);
    EXPECT_EQ(diagonals, 3);
    EXPECT_NEAR(3.905 / std::sqrt(2.0), 2.76, 0.005);
  }
  EXPECT_EQ(titanium, 1);
  ASSERT_EQ(crystal->coordinationShapes.GetCount(), 1);
  EXPECT_EQ(crystal->coordinationShapes.GetItem(0)->centralAtomNumber, 22);

  // Screen atoms of titanium carry their own copy; no message.
  int shaped = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    SAtom& s = crystal->screenAtoms[i];
    EXPECT_EQ(bool(s.atom.coordinationShape), s.atom.atomicNumber == 22);
    if (s.atom.coordinationShape) {
      ++shaped;
      EXPECT_NE(s.atom.coordinationShape.get(), crystal->viewAtoms[s.viewIndex].coordinationShape.get());
    }
  }
  EXPECT_EQ(shaped, 1);
  EXPECT_FALSE(ScriptedMessages().log.contains(kNoPolyhedra));
}

TEST(CoordinationSearch, ASecondSearchKeepsTheFirstShapes) {
  auto crystal = Perovskite();
  ShowCell(*crystal);
  crystal->FindCoordinationSites();
  TCoordinationShape* first = nullptr;
  for (int i = 0; i < crystal->numAtoms; ++i)
    if (crystal->viewAtoms[i].coordinationShape) first = crystal->viewAtoms[i].coordinationShape.get();
  ASSERT_TRUE(first);
  crystal->FindCoordinationSites();
  EXPECT_EQ(crystal->coordinationShapes.GetCount(), 1);
  bool same = false;
  for (int i = 0; i < crystal->numAtoms; ++i) same |= crystal->viewAtoms[i].coordinationShape.get() == first;
  EXPECT_TRUE(same);
}

struct ShapeCase {
  const char* name;
  Cell cell;
  int group;
  std::vector<Site> sites;
  std::map<int, int> vertices;  // element -> corners of its shape (0: none)
  int prototypes;
};

class KnownPolyhedra : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(KnownPolyhedra, ShapesFollowTheCoordination) {
  const ShapeCase& c = GetParam();
  auto crystal = MakeCrystal(c.cell, c.group, c.sites);
  ShowCell(*crystal);
  ScriptedMessages().clear();
  crystal->FindCoordinationSites();
  for (int i = 0; i < crystal->numAtoms; ++i) {
    TAtom& atom = crystal->viewAtoms[i];
    SCOPED_TRACE(atom.atomicNumber);
    int expected = c.vertices.at(atom.atomicNumber);
    int got = atom.coordinationShape ? atom.coordinationShape->vertices.GetCount() : 0;
    EXPECT_EQ(got, expected);
    // Oxygen-centred shapes exist but wait for the style dialog to show them.
    if (atom.coordinationShape) EXPECT_EQ(atom.coordinationShape->shown, atom.atomicNumber != 8);
  }
  EXPECT_EQ(crystal->coordinationShapes.GetCount(), c.prototypes);
  EXPECT_EQ(ScriptedMessages().log.contains(kNoPolyhedra), c.prototypes == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Structures, KnownPolyhedra,
    ::testing::Values(
        // Octahedra about both ions.
        ShapeCase{"rock_salt", {5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}},
                  {{11, 6}, {17, 6}}, 2},
        // Tetrahedra about both ions.
        ShapeCase{"zinc_blende", {5.409, 5.409, 5.409, 90, 90, 90}, 216, {{30, 0, 0, 0}, {16, 0.25, 0.25, 0.25}},
                  {{30, 4}, {16, 4}}, 2},
        // Rutile: TiO6 octahedra; O has three Ti (no shape).
        ShapeCase{"rutile", {4.594, 4.594, 2.959, 90, 90, 90}, 136, {{22, 0, 0, 0}, {8, 0.3048, 0.3048, 0}},
                  {{22, 6}, {8, 0}}, 1},
        // Only one element: nothing to surround.
        ShapeCase{"fcc_copper", {3.615, 3.615, 3.615, 90, 90, 90}, 225, {{29, 0, 0, 0}}, {{29, 0}}, 0}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(CoordinationSearch, StylesOfThePrototypeReachEveryShape) {
  auto crystal = Perovskite();
  ShowCell(*crystal);
  crystal->FindCoordinationSites();
  TCoordinationShape* prototype = crystal->coordinationShapes.GetItem(0);
  ASSERT_TRUE(prototype);
  prototype->opacity = 0.25f;
  prototype->shown = false;
  prototype->color = RGBColorF{1, 2, 3};
  crystal->UpdatePolyhedraStyles();
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    SAtom& s = crystal->screenAtoms[i];
    if (!s.atom.coordinationShape) continue;
    EXPECT_FLOAT_EQ(s.atom.coordinationShape->opacity, 0.25f);
    EXPECT_FALSE(s.atom.coordinationShape->shown);
    EXPECT_EQ(s.atom.coordinationShape->color.blue, 3);
  }
}

// A titanium atom in a large P1 cell with n oxygens 2 A away: the six axis
// directions first, then the cube diagonals.
std::unique_ptr<TCrystal> Cluster(int n) {
  std::vector<Site> sites = {{22, 0.5, 0.5, 0.5}};
  std::vector<std::array<double, 3>> directions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const double k = 1 / std::sqrt(3.0);
  for (int sx : {1, -1})
    for (int sy : {1, -1})
      for (int sz : {1, -1}) directions.push_back({sx * k, sy * k, sz * k});
  for (int i = 0; i < n; ++i) {
    const auto& d = directions[i];
    sites.push_back({8, 0.5 + d[0] * 0.1, 0.5 + d[1] * 0.1, 0.5 + d[2] * 0.1});
  }
  return MakeCrystal({20, 20, 20, 90, 90, 90}, 1, sites);
}

TEST(CoordinationSearch, OnlyFourOrSixNeighboursMakeAShape) {
  // Thirteen: after the seventh neighbour the next six must not make an octahedron.
  const std::pair<int, int> cases[] = {{6, 6}, {5, 0}, {7, 0}, {13, 0}, {14, 0}};
  for (auto [ligands, corners] : cases) {
    SCOPED_TRACE(ligands);
    auto crystal = Cluster(ligands);
    ShowCell(*crystal);
    crystal->FindCoordinationSites();
    TAtom* titanium = nullptr;
    for (int i = 0; i < crystal->numAtoms; ++i)
      if (crystal->viewAtoms[i].atomicNumber == 22) titanium = &crystal->viewAtoms[i];
    ASSERT_TRUE(titanium);
    EXPECT_EQ(titanium->coordinationShape ? titanium->coordinationShape->vertices.GetCount() : 0, corners);
  }
}
