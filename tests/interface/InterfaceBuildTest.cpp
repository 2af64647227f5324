// Building bicrystals: the atoms of both grains in the box, the overlap test at
// the boundary, proximities, the top grain, penetrating lattices, grain shifts
// and tilts, overlap removal after the fact, and the copy.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "core/SpatialGrid.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/InterfaceTestSupport.h"

using namespace interfacetest;

namespace {

std::unique_ptr<TInterface> Build(TCrystal* a, TCrystal* b, void (*edit)(TInterfaceRecord&) = nullptr) {
  TInterfaceRecord r;
  if (edit) edit(r);
  return std::make_unique<TInterface>(a, b, r);
}

std::set<double> Depths(const std::vector<Pos>& atoms) {
  std::set<double> z;
  for (const Pos& p : atoms) z.insert(std::round(p.z * 1000) / 1000);
  return z;
}

// Copper with itself along [001], 50 x 50: a (200) net of 28 x 14 sites in each
// half; B's row at y = 0 coincides with A's and is left out.
TEST(InterfaceBuild, CopperWithItselfGives392And364Atoms) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  const auto a = Grain(*in, 0), b = Grain(*in, 1);
  EXPECT_EQ(a.size(), 392u);
  EXPECT_EQ(b.size(), 364u);
  EXPECT_EQ(in->screenAtomCount, 756);
  EXPECT_EQ(in->latticeDisplayMode, 3);
  // Fitted into 880 x 657 pixels with a margin: 0.9 x 657 / 50.
  EXPECT_NEAR(in->scale, 11.826, 1e-3);
  EXPECT_NEAR(in->viewOrigin.x, 440 - 25 * in->scale, 1e-3);
  EXPECT_EQ(in->viewOrigin.y, 328);
  for (const Pos& p : a) EXPECT_GE(p.y, 0);
  for (const Pos& p : b) EXPECT_LT(p.y, 0);
  EXPECT_GE(Closest(a, b), 1.5);
  // Continuous across the boundary: an atom on it, away from the sides, has
  // the neighbours of bulk copper at a/sqrt(2) = 2.556 A: 12 in the crystal,
  // of which the slab, one repeat deep, holds the 4 in its plane and the 4 of
  // the plane half a repeat away on one side.
  std::vector<Pos> all = a;
  all.insert(all.end(), b.begin(), b.end());
  const Pos centre{kCu * 7, 0, in->maxDepth};
  int near = 0;
  for (const Pos& p : all) {
    const double d = Distance(p, centre);
    if (d > 0.01 && d < 2.6) {
      ++near;
      EXPECT_NEAR(d, kCu / std::sqrt(2.0), 1e-3);
    }
  }
  EXPECT_EQ(near, 8);
  EXPECT_NEAR(kCu / std::sqrt(2.0), 2.556, 1e-3);
  EXPECT_EQ(ScriptedMessages().messages().size(), 0u);
}

TEST(InterfaceBuild, SiliconOnGermanium) {
  auto si = Silicon(), ge = Germanium();
  auto in = Build(si.get(), ge.get());
  const auto a = Grain(*in, 0), b = Grain(*in, 1);
  EXPECT_EQ(a.size(), 352u);
  EXPECT_EQ(b.size(), 310u);
  for (const Pos& p : a) EXPECT_GE(p.y, 0);
  for (const Pos& p : b) EXPECT_LE(p.y, 0);
  EXPECT_NEAR(in->repeatA, kSi, 1e-4);
  EXPECT_NEAR(in->repeatB, kGe, 1e-4);
  // Four (004) planes per grain.
  EXPECT_EQ(Depths(a).size(), 4u);
  EXPECT_EQ(Depths(b).size(), 4u);
  // Si's slab is weighted up to Ge's depth.
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    const bool isA = in->OwnerOf(s) == in->crystalA;
    EXPECT_NEAR(s.atom.occupancy, isA ? kGe / kSi : 1.0, 1e-5);
    EXPECT_EQ(in->ViewAtom(s.viewIndex)->occupancy, 1.0);
  }
  EXPECT_NEAR(kGe / kSi, 1.0418, 1e-4);
  EXPECT_NEAR(Closest(a, b), 1.589, 1e-3);
}

TEST(InterfaceBuild, OverlapDistanceAndProximities) {
  auto si = Silicon(), ge = Germanium();
  auto wide = Build(si.get(), ge.get(), [](TInterfaceRecord& r) { r.minDistance = 2.35f; });
  EXPECT_EQ(Grain(*wide, 0).size(), 352u);
  EXPECT_EQ(Grain(*wide, 1).size(), 289u);
  EXPECT_NEAR(Closest(Grain(*wide, 0), Grain(*wide, 1)), 2.455, 1e-3);

  auto in = Build(si.get(), ge.get());
  TInterfaceOptionsRecord o;
  in->GetInterfaceOptions(o);
  o.proximityTop = o.proximityBottom = 2;
  in->SetInterfaceOptions(o);
  in->UpdateInterface();
  const auto a = Grain(*in, 0), b = Grain(*in, 1);
  EXPECT_EQ(a.size(), 315u);
  EXPECT_EQ(b.size(), 288u);
  for (const auto* grain : {&a, &b})
    for (const Pos& p : *grain) EXPECT_FALSE(p.y > -2 && p.y < 2) << p.y;
}

TEST(InterfaceBuild, NegativeProximityLetsTheOverlapTestDecide) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  TInterfaceOptionsRecord o;
  in->GetInterfaceOptions(o);
  o.proximityTop = -6;
  in->SetInterfaceOptions(o);
  in->UpdateInterface();
  const auto a = Grain(*in, 0), b = Grain(*in, 1);
  // A reaches 6 A below the boundary (three more rows); every B site there
  // coincides with one of A.
  EXPECT_EQ(a.size(), 392u + 3 * 28u);
  EXPECT_EQ(b.size(), 364u - 3 * 28u);
  EXPECT_GE(Closest(a, b), 1.5);
}

TEST(InterfaceBuild, TopGrainCanBeB) {
  auto si = Silicon(), ge = Germanium();
  auto in = Build(si.get(), ge.get());
  TInterfaceOptionsRecord o;
  in->GetInterfaceOptions(o);
  o.topCrystalIsA = false;
  o.proximityTop = 1;
  in->SetInterfaceOptions(o);
  in->UpdateInterface();
  for (const Pos& p : Grain(*in, 0)) EXPECT_LE(p.y, 0);
  for (const Pos& p : Grain(*in, 1)) EXPECT_GE(p.y, 1);  // the top grain keeps its proximity
  EXPECT_GT(Grain(*in, 1).size(), 250u);
}

// The far face z = depth is never generated; x = 0 and x = W both are.
TEST(InterfaceBuild, EdgesOfTheBox) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get(), [](TInterfaceRecord& r) { r.view = {float(10 * kCu), float(10 * kCu)}; });
  const auto a = Grain(*in, 0);
  bool left = false, right = false;
  for (const Pos& p : a) {
    // z is flipped: depth - z, so the excluded far face would sit at 0.
    EXPECT_GT(p.z, 1e-3);
    EXPECT_LE(p.z, kCu + 1e-4);
    left |= std::fabs(p.x) < 1e-4;
    right |= std::fabs(p.x - 10 * kCu) < 1e-3;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  // 21 x 11 sites of the (200) net over the half.
  EXPECT_EQ(a.size(), 21u * 11u);
}

// Two Cu lattices turned 36.87 degrees about [001] through a common origin:
// the Sigma 5 coincidence lattice holds one site in five.
TEST(InterfaceBuild, Sigma5PenetratingLatticesCoincideOnOneSiteInFive) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get(), [](TInterfaceRecord& r) {
    r.orientation.specifyAsPlaneDirection = false;
    r.orientation.rotationAxis = TVector(0, 0, 1);
    r.orientation.rotationAngle = -float(std::atan(0.75) * 180 / Pi);  // 36.87
    r.orientation.drawPenetratingLattices = true;
    r.view = {100, 100};
  });
  EXPECT_EQ(in->latticeDisplayMode, 4);
  const auto a = Grain(*in, 0), b = Grain(*in, 1);
  ASSERT_GT(a.size(), 500u);
  // Both fill the whole box; the turn leaves the density alone.
  EXPECT_NEAR(double(b.size()) / double(a.size()), 1.0, 0.06);
  std::vector<double> xyz;
  for (const Pos& p : b) xyz.insert(xyz.end(), {p.x, p.y, p.z});
  TSpatialGrid grid;
  grid.Build(xyz.data(), int(b.size()), 0.01);
  // A coincidence site is a site of both lattices, so inside the box either
  // both are there or neither.
  int coincident = 0, counted = 0;
  for (const Pos& p : a) {
    ++counted;
    bool hit = false;
    grid.ForEachNear(p.x, p.y, p.z, 0.01, [&](int j) { hit |= Distance(p, b[size_t(j)]) < 0.01; });
    coincident += hit;
  }
  EXPECT_NEAR(double(coincident) / counted, 0.20, 0.01);
}

TEST(InterfaceBuild, PenetratingLatticesKeepEveryAtomUntilOverlapRemoval) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get(), [](TInterfaceRecord& r) { r.orientation.drawPenetratingLattices = true; });
  const size_t na = Grain(*in, 0).size();
  EXPECT_EQ(na, Grain(*in, 1).size());
  EXPECT_EQ(na, 28u * 27u);  // y from -25 to 25: 27 rows of the (200) net
  // Every B atom sits on an A atom: removal after the fact keeps one of each.
  in->RemoveTooCloseAtoms(1.5f);
  int positive = 0;
  for (int i = 0; i < in->screenAtomCount; ++i) positive += in->screenAtoms[i].atom.occupancy > 0;
  EXPECT_EQ(size_t(positive), na);
}

// Removal is greedy in table order: an atom still present takes away every
// later atom too close to it. With a distance beyond copper's nearest
// neighbours every atom has rivals, so the atoms kept depend on that order;
// the result must be the one the plain pairwise pass gives.
TEST(InterfaceBuild, OverlapRemovalKeepsTheAtomsOfTheGreedyPassInTableOrder) {
  for (float d : {1.5f, 2.6f, 3.7f}) {
    SCOPED_TRACE(d);
    auto cu = Copper();
    auto in = Build(cu.get(), cu.get(), [](TInterfaceRecord& r) { r.orientation.drawPenetratingLattices = true; });
    const int n = in->screenAtomCount;
    ASSERT_GT(n, 1000);
    // One atom already gone takes nothing away.
    in->screenAtoms[n / 2].atom.occupancy = 0;
    in->ViewAtom(in->screenAtoms[n / 2].viewIndex)->occupancy = 0;
    std::vector<char> alive(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) alive[size_t(i)] = in->screenAtoms[i].atom.occupancy > 0;
    for (int i = 0; i < n; ++i) {
      if (!alive[size_t(i)]) continue;
      const SAtom& a = in->screenAtoms[i];
      for (int j = i + 1; j < n; ++j) {
        const SAtom& b = in->screenAtoms[j];
        const float dx = float(b.viewX) - float(a.viewX), dy = float(b.viewY) - float(a.viewY),
                    dz = float(b.viewZ) - float(a.viewZ);
        if (alive[size_t(j)] && d * d > dx * dx + dy * dy + dz * dz) alive[size_t(j)] = 0;
      }
    }
    in->RemoveTooCloseAtoms(d);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      const SAtom& s = in->screenAtoms[i];
      ASSERT_EQ(s.atom.occupancy > 0, bool(alive[size_t(i)])) << i;
      ASSERT_EQ(in->ViewAtom(s.viewIndex)->occupancy > 0, bool(alive[size_t(i)])) << i;
      kept += alive[size_t(i)];
    }
    EXPECT_LT(kept, n - 1);
  }
}

// The same greedy pass over small made-up tables whose atoms run in different
// orders and shapes (along a line in x, in y, in depth, in a cube; coincident
// atoms; a gone atom among them), removed again on the same interface so that
// lists kept from the last removal cannot leak into the next. The removal also
// brings the screen up to date: a pan made without placing the atoms shows.
TEST(InterfaceBuild, OverlapRemovalOnSmallTablesMatchesThePairwisePass) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  const int capacity = in->screenAtomCount;
  ASSERT_GT(capacity, 300);
  struct Case {
    const char* name;
    int n;
    double ex, ey, ez;  // extent of the random positions
    float d;
  } cases[] = {
      {"cube", 300, 6, 6, 6, 1.5f},     {"row in x", 200, 60, 0.3, 0.3, 1.2f}, {"row in y", 250, 0.2, 50, 0.2, 1.0f},
      {"depth", 120, 0.5, 0.4, 30, 0.9f}, {"slab", 280, 20, 20, 0.5, 2.0f},   {"pair", 2, 1, 1, 1, 3.0f},
      {"negative d", 150, 5, 5, 5, -1.3f},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto uniform = [&](double e) { return std::uniform_real_distribution<double>(0, e)(rng); };
    in->screenAtomCount = c.n;
    for (int i = 0; i < c.n; ++i) {
      SAtom& s = in->screenAtoms[i];
      s.viewX = float(uniform(c.ex)), s.viewY = float(uniform(c.ey)), s.viewZ = float(uniform(c.ez));
      s.atom.occupancy = 1;
      in->ViewAtom(s.viewIndex)->occupancy = 1;
    }
    // Three atoms on one spot, and one atom already gone that takes nothing away.
    if (c.n > 10) {
      in->screenAtoms[7].viewX = in->screenAtoms[3].viewX = in->screenAtoms[9].viewX;
      in->screenAtoms[7].viewY = in->screenAtoms[3].viewY = in->screenAtoms[9].viewY;
      in->screenAtoms[7].viewZ = in->screenAtoms[3].viewZ = in->screenAtoms[9].viewZ;
      in->screenAtoms[5].atom.occupancy = 0;
      in->ViewAtom(in->screenAtoms[5].viewIndex)->occupancy = 0;
    }
    std::vector<char> alive(size_t(c.n));
    for (int i = 0; i < c.n; ++i) alive[size_t(i)] = in->screenAtoms[i].atom.occupancy > 0;
    for (int i = 0; i < c.n; ++i) {
      if (!alive[size_t(i)]) continue;
      const SAtom& a = in->screenAtoms[i];
      for (int j = i + 1; j < c.n; ++j) {
        const SAtom& b = in->screenAtoms[j];
        const float dx = float(b.viewX) - float(a.viewX), dy = float(b.viewY) - float(a.viewY),
                    dz = float(b.viewZ) - float(a.viewZ);
        if (alive[size_t(j)] && c.d * c.d > dx * dx + dy * dy + dz * dz) alive[size_t(j)] = 0;
      }
    }
    in->Pan(7, -3);
    const double panned = in->screenAtoms[0].screenX;
    in->RemoveTooCloseAtoms(c.d);
    int kept = 0;
    for (int i = 0; i < c.n; ++i) {
      const SAtom& s = in->screenAtoms[i];
      ASSERT_EQ(s.atom.occupancy > 0, bool(alive[size_t(i)])) << i;
      ASSERT_EQ(in->ViewAtom(s.viewIndex)->occupancy > 0, bool(alive[size_t(i)])) << i;
      kept += alive[size_t(i)];
    }
    if (c.n > 10) {
      // The later two of the three on one spot go, whichever took the first.
      EXPECT_FALSE(alive[7]);
      EXPECT_FALSE(alive[9]);
      EXPECT_LE(kept, c.n - 3);
    }
    EXPECT_GT(kept, 0);
    // The screen as a full placing pass leaves it.
    std::vector<double> screen;
    for (int i = 0; i < c.n; ++i) {
      const SAtom& s = in->screenAtoms[i];
      screen.insert(screen.end(), {s.screenX, s.screenY, s.screenDepth, double(s.screenRadius)});
    }
    EXPECT_NE(in->screenAtoms[0].screenX, panned);
    const float depthLow = in->depthRange[0], depthHigh = in->depthRange[1];
    in->SetScreenPositions();
    for (int i = 0; i < c.n; ++i) {
      const SAtom& s = in->screenAtoms[i];
      ASSERT_EQ(s.screenX, screen[size_t(4 * i)]) << i;
      ASSERT_EQ(s.screenY, screen[size_t(4 * i + 1)]) << i;
      ASSERT_EQ(s.screenDepth, screen[size_t(4 * i + 2)]) << i;
      ASSERT_EQ(double(s.screenRadius), screen[size_t(4 * i + 3)]) << i;
    }
    EXPECT_EQ(in->depthRange[0], depthLow);
    EXPECT_EQ(in->depthRange[1], depthHigh);
  }
  in->screenAtomCount = capacity;
}

// A grain shifted by whole cells shows the same atoms: the ranges follow the
// shift. Sizes follow what is generated, however far the grain went.
TEST(InterfaceBuild, ShiftedGrainKeepsItsAtomSet) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  const auto before = Rounded(Grain(*in, 0));
  for (double shift : {3 * kCu, -3 * kCu, 20 * kCu}) {
    SCOPED_TRACE(shift);
    TInterfaceOptionsRecord o;
    in->GetInterfaceOptions(o);
    o.translationA = TVector(shift, 0, 0);
    in->SetInterfaceOptions(o);
    in->UpdateInterface();
    EXPECT_EQ(Rounded(Grain(*in, 0)), before);
  }
}

// The tilt about x turns the kept atoms: the grain keeps its number of atoms.
TEST(InterfaceBuild, TiltedInterfaceKeepsEveryAtomOfItsGrains) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  const size_t a = Grain(*in, 0).size();
  for (float tilt : {30.0f, 60.0f, 90.0f}) {
    TInterfaceOptionsRecord o;
    in->GetInterfaceOptions(o);
    o.rotationOfInterface = tilt;
    in->SetInterfaceOptions(o);
    in->UpdateInterface();
    EXPECT_EQ(Grain(*in, 0).size(), a) << tilt;
    EXPECT_TRUE(AllFinite(*in));
  }
}

TEST(InterfaceBuild, RotatedGrainFillsItsHalf) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  TInterfaceOptionsRecord o;
  in->GetInterfaceOptions(o);
  o.rotationA = 45;
  in->SetInterfaceOptions(o);
  in->UpdateInterface();
  // Turned about the zone the slab keeps its 4 atoms per a^2 of area.
  const double expected = 50.0 * 25.0 * 4 / (kCu * kCu);
  EXPECT_NEAR(double(Grain(*in, 0).size()), expected, expected * 0.08);
}

TEST(InterfaceBuild, CopyRebuildsTheSameAtoms) {
  auto si = Silicon(), ge = Germanium();
  auto in = Build(si.get(), ge.get());
  TInterface copy(in.get());
  EXPECT_EQ(Rounded(Grain(copy, 0)), Rounded(Grain(*in, 0)));
  EXPECT_EQ(Rounded(Grain(copy, 1)), Rounded(Grain(*in, 1)));
  EXPECT_STREQ(copy.name, in->name);
  EXPECT_STREQ(in->name, "Interface " + QByteArray(si->name) + "-" + QByteArray(ge->name));
  EXPECT_NE(copy.crystalA, in->crystalA);
}

TEST(InterfaceBuild, ReadOutsGoToTheLogWithoutAWindow) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  ScriptedMessages().clear();
  SAtom first = in->screenAtoms[0], second = in->screenAtoms[0];
  second.viewX += kCu;
  in->WriteCrystalDirection(first, second);
  EXPECT_TRUE(ScriptedMessages().log.contains("Direction:\t1.0,0.0,0.0\t\tDistance:\t1.00\n")) <<
      ScriptedMessages().log.toStdString();
}

}  // namespace

// The crystals an interface is built from belong to their windows, which may
// close first: the record the edit dialog reads names the interface's own
// copies, in the original and in a duplicate that outlives it.
TEST(InterfaceBuild, RecordNamesTheInterfacesOwnCrystals) {
  auto si = Silicon(), ge = Germanium();
  auto in = Build(si.get(), ge.get());
  si.reset();
  ge.reset();
  EXPECT_EQ(in->record.crystalA, in->crystalA);
  EXPECT_EQ(in->record.crystalB, in->crystalB);
  auto copy = std::make_unique<TInterface>(in.get());
  in.reset();
  ASSERT_NE(copy->crystalA, nullptr);
  EXPECT_EQ(copy->record.crystalA, copy->crystalA);
  EXPECT_EQ(copy->record.crystalB, copy->crystalB);
  EXPECT_NEAR(copy->record.crystalB->a, kGe, 1e-4);  // a use after free under ASan if it pointed elsewhere
}

// A copy starts with clicks constrained to atoms, whatever the original had; the
// crystal-only switch of the base is not what the interface reads.
TEST(InterfaceBuild, ACopyConstrainsClicksToAtomsAgain) {
  auto cu = Copper();
  auto in = Build(cu.get(), cu.get());
  EXPECT_TRUE(in->constrainClicksToAtoms);
  in->constrainClicksToAtoms = false;
  TInterface copy(in.get());
  EXPECT_TRUE(copy.constrainClicksToAtoms);
  EXPECT_EQ(copy.screenAtomCount, in->screenAtomCount);
}
