// The cut of a cross-section: the slab frame of the zone, its depth, the cells
// visited and the atoms kept, checked against the lattice geometry of simple
// cubic, fcc copper and diamond silicon; the records it keeps; refusals.

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <array>
#include <set>
#include <vector>

#include "interface/TCrossSection.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

// Cuts slabs out of small crystals and checks the kept atoms against numbers worked out from the
// lattice. A Cut goes through MakeSection to a TCrossSection, whose viewAtoms and screenAtoms are
// then compared atom by atom or grouped by Levels into counts per coordinate. One test recomputes
// the whole cut by brute force with EveryCellCut, and others edit, copy or refuse a record and
// look at what is left. The list behind ScriptedMessages is shared between tests, so a test that
// reads it clears it first.
TScriptedMessages& ScriptedMessages();

namespace {

// The slab runs from 0 to W in x and 0 to D in z but is centred in y, and atoms lying exactly on a
// face count as inside. The test is written as a negated conjunction so that a NaN coordinate
// fails it. It also requires the two arrays to run in step: screen atom i must point to view atom
// i and hold the same coordinates.
bool AllInsideTheSlab(const TCrossSection& s) {
  const float W = s.viewExtent[0], H = s.viewExtent[1], D = s.viewExtent[2];
  for (int i = 0; i < s.screenAtomCount; ++i) {
    const TAtom& a = s.viewAtoms[i];
    if (!(a.x >= 0 && a.x <= W && a.y >= -H / 2 && a.y <= H / 2 && a.z >= 0 && a.z <= D)) return false;
    const SAtom& sa = s.screenAtoms[i];
    if (sa.viewIndex != i || sa.viewX != a.x || sa.viewY != a.y || sa.viewZ != a.z) return false;
  }
  return true;
}

// A std::map iterates in ascending order, so the levels come out sorted and can be compared by
// index with a rising list of expected positions.
std::vector<double> Keys(const std::map<double, int>& m) {
  std::vector<double> k;
  for (auto& [v, n] : m) k.push_back(v);
  return k;
}

TEST(CrossSectionCut, SimpleCubicDownZeroZeroOneKeepsTheGridOfTheSlab) {
  ScriptedMessages().clear();
  auto crystal = PrimitiveCubic(4.0);
  crystal->SetName("cubic");
  auto s = MakeSection(crystal.get(), {});
  // 12 columns by 12 rows in each of the two planes z = 0 and z = 4 give 12 * 12 * 2 = 288. The
  // slab is exactly one repeat deep, so both its front and back face carry a plane.
  ASSERT_EQ(s->screenAtomCount, 288);
  EXPECT_EQ(QString::fromLatin1(s->name), "Cross-Section of cubic [0 0 1]");
  EXPECT_EQ(s->GetObjectType(), FourCC("xsec"));
  EXPECT_FLOAT_EQ(s->viewExtent[2], 4.0f);  // one repeat of [001]
  // The slab's y axis is the shortest g-vector (0 1 0), its x axis (010) x [001], along a.
  EXPECT_NEAR(s->latticeOffset[0], 3.0, 1e-6);
  EXPECT_NEAR(s->latticeOffset[1], -2.0, 1e-6);
  const auto xs = Levels(*s, 0), ys = Levels(*s, 1), zs = Levels(*s, 2);
  ASSERT_EQ(xs.size(), 12u);
  ASSERT_EQ(ys.size(), 12u);
  ASSERT_EQ(zs.size(), 2u);
  // The rows are the lattice offset plus whole cells of 4: x starts at 3 and ends at 3 + 4 * 11 =
  // 47, while y starts five cells below the offset, -2 - 20 = -22, and ends at 22.
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(Keys(xs)[k], 3 + 4 * k, 1e-4);
    EXPECT_NEAR(Keys(ys)[k], -22 + 4 * k, 1e-4);
  }
  EXPECT_NEAR(Keys(zs)[0], 0, 1e-6);
  EXPECT_NEAR(Keys(zs)[1], 4, 1e-6);
  EXPECT_TRUE(AllInsideTheSlab(*s));
  // Depth order, and one layer per plane.
  for (int i = 1; i < s->screenAtomCount; ++i) EXPECT_LE(s->screenAtoms[i - 1].viewZ, s->screenAtoms[i].viewZ);
  EXPECT_EQ(s->layerCount, 2);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

// One row of expectations. The crystal is held as a factory function, so each test run builds its
// own. A negative atom count or an empty perPlane turns that check off, and planes must be in
// ascending order because they are matched by position with the sorted levels.
struct PlaneCase {
  const char* name;
  std::unique_ptr<TCrystal> (*crystal)();
  Cut cut;
  float depth;             // expected D
  int atoms;               // expected count
  std::vector<double> planes;      // expected z of each plane
  std::vector<int> perPlane;       // atoms per plane (empty: not checked)
};

class CrossSectionPlanes : public ::testing::TestWithParam<int> {};

// Cube edge of copper, and the body diagonal of the silicon cube, sqrt(3) * 5.431 = 9.407, which
// is one repeat along [111].
const double a = 3.615, s3 = std::sqrt(3.0) * 5.431;

// Filled on first call from inside a running test, after the namespace constants it uses have been
// initialised. The suite is therefore parameterised by index and not by the cases themselves.
std::vector<PlaneCase>& PlaneCases() {
  static std::vector<PlaneCase> cases;
  if (cases.empty()) {
    // fcc [001]: (002) planes a/2 apart; a 10a square holds 11 x 11 + 10 x 10 sites in
    // the planes through the origin and 2 x 11 x 10 in the one between.
    cases.push_back({"Cu, one repeat", Copper, {{0, 0, 1, 0}, float(10 * a), float(10 * a)}, float(a), 662,
                     {0, a / 2, a}, {221, 220, 221}});
    // Twice the depth adds one in-between plane and one origin plane to the case above: 662 + 220
    // + 221 = 1103.
    cases.push_back({"Cu, fixed 2a", Copper, {{0, 0, 1, 0}, float(10 * a), float(10 * a), true, float(2 * a)},
                     float(2 * a), 1103, {0, a / 2, a, 3 * a / 2, 2 * a}, {221, 220, 221, 220, 221}});
    // diamond [111]: fcc (111) layers a/sqrt3 apart, each with its partner a sqrt3/4 above.
    cases.push_back({"Si [111]", Silicon, {{1, 1, 1, 0}}, float(s3), -1,
                     {0, s3 / 4, s3 / 3, s3 / 4 + s3 / 3, 2 * s3 / 3, s3 / 4 + 2 * s3 / 3, s3}, {}});
  }
  return cases;
}

TEST_P(CrossSectionPlanes, DepthPlanesAndCountsFollowTheLattice) {
  // Cleared here because the test ends by requiring that a valid cut reported nothing.
  ScriptedMessages().clear();
  const PlaneCase& c = PlaneCases()[GetParam()];
  SCOPED_TRACE(c.name);
  auto crystal = c.crystal();
  auto s = MakeSection(crystal.get(), c.cut);
  EXPECT_NEAR(s->viewExtent[2], c.depth, 1e-3);
  if (c.atoms >= 0) EXPECT_EQ(s->screenAtomCount, c.atoms);
  EXPECT_GT(s->screenAtomCount, 0);
  const auto zs = Levels(*s, 2);
  // This has to be an ASSERT, since the loop below indexes c.planes once per level found and would
  // run past its end if there were more levels than expected.
  ASSERT_EQ(zs.size(), c.planes.size());
  int k = 0;
  for (auto& [z, n] : zs) {
    EXPECT_NEAR(z, c.planes[k], 2e-3) << "plane " << k;
    if (!c.perPlane.empty()) EXPECT_EQ(n, c.perPlane[k]) << "plane " << k;
    ++k;
  }
  EXPECT_TRUE(AllInsideTheSlab(*s));
  // One depth layer per plane, holding that plane's atoms and named by its depth.
  ASSERT_EQ(s->layerCount, short(c.planes.size()));
  // One name more than there are layers: entry 0 stands for all of them, so layer k is named by
  // entry k + 1.
  ASSERT_EQ(s->layerNames.size(), qsizetype(c.planes.size() + 1));
  EXPECT_EQ(s->layerNames[0], "All Layers");
  EXPECT_EQ(s->currentLayer, -1);
  k = 0;
  // Index at which the next layer must begin. Layers hold inclusive index ranges that follow on
  // without gap or overlap; for the first copper case they are 0 to 220, 221 to 440 and 441 to
  // 661, leaving next at 662, the atom count.
  int next = 0;
  for (const DepthLayer* l = s->layerList.get(); l; l = l->next.get(), ++k) {
    EXPECT_NEAR(l->lowerDepth, c.planes[k], 2e-3) << "layer " << k;
    EXPECT_NEAR(l->upperDepth, c.planes[k], 2e-3) << "layer " << k;
    EXPECT_EQ(l->firstIndex, next) << "layer " << k;
    if (!c.perPlane.empty()) EXPECT_EQ(l->lastIndex - l->firstIndex + 1, c.perPlane[k]) << "layer " << k;
    EXPECT_EQ(s->layerNames[k + 1], QString::asprintf("%.2fA-%.2fA", c.planes[k], c.planes[k]));
    next = l->lastIndex + 1;
  }
  EXPECT_EQ(next, s->screenAtomCount);
  // The atoms are on the screen where a pass of SetScreenPositions puts them.
  std::vector<std::array<double, 4>> placed;
  for (int i = 0; i < s->screenAtomCount; ++i) {
    const SAtom& a = s->screenAtoms[i];
    placed.push_back({a.screenX, a.screenY, a.screenDepth, double(a.screenRadius)});
    EXPECT_GT(a.screenRadius, 0);
  }
  // Copied before the second pass, as the positions are, because SetScreenPositions works on the
  // section in place. With nothing changed in between, the pass must reproduce the same values
  // exactly, so the comparisons below have no tolerance.
  const float range[2] = {s->depthRange[0], s->depthRange[1]};
  EXPECT_LT(range[0], range[1]);
  s->SetScreenPositions();
  for (int i = 0; i < s->screenAtomCount; ++i) {
    const SAtom& a = s->screenAtoms[i];
    ASSERT_EQ(placed[size_t(i)], (std::array<double, 4>{a.screenX, a.screenY, a.screenDepth, double(a.screenRadius)}))
        << "atom " << i;
  }
  EXPECT_EQ(s->depthRange[0], range[0]);
  EXPECT_EQ(s->depthRange[1], range[1]);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

// The range is half open and yields 0, 1 and 2, one index for each entry of PlaneCases. A case
// added there is not run until the upper bound is raised too.
INSTANTIATE_TEST_SUITE_P(Lattices, CrossSectionPlanes, ::testing::Range(0, 3));

TEST(CrossSectionCut, SiliconAlongOneOneOneAlternatesTheLongAndShortSpacings) {
  auto crystal = Silicon();
  auto s = MakeSection(crystal.get(), {{1, 1, 1, 0}});
  const std::vector<double> z = Keys(Levels(*s, 2));
  ASSERT_EQ(z.size(), 7u);
  EXPECT_NEAR(s->viewExtent[2], 9.407, 1e-3);
  // With the repeat R = 9.407, the odd steps are R / 4 = 2.352 and the even ones R / 3 - R / 4 = R
  // / 12 = 0.784.
  for (size_t k = 1; k < z.size(); ++k) EXPECT_NEAR(z[k] - z[k - 1], k % 2 ? 2.352 : 0.784, 1e-3) << k;
}

// The lengths fix the convention as 1/d without a factor of 2 pi: an edge of 4 gives 0.25 and a c
// edge of 5 gives 0.2.
TEST(CrossSectionCut, RecipToCartVectorGivesTheReciprocalLatticePoint) {
  auto cubic = PrimitiveCubic(4.0);
  TVector h(1, 0, 0, 0), out;
  cubic->RecipToCartVector(h, out);
  EXPECT_NEAR(out.x, 0.25, 1e-12);
  EXPECT_NEAR(out.y, 0, 1e-12);
  EXPECT_NEAR(out.z, 0, 1e-12);
  // Hexagonal: c* is along c.
  auto hex = crystaltest::MakeCrystal({3, 3, 5, 90, 90, 120}, 1, {{29, 0, 0, 0}});
  TVector l(0, 0, 1, 0), c;
  hex->RecipToCartVector(l, c);
  // The third row of tMatrix is the Cartesian c axis, so the angle test holds however the cell is
  // oriented.
  TVector cAxis = TVector(hex->tMatrix(2, 0), hex->tMatrix(2, 1), hex->tMatrix(2, 2), 0);
  EXPECT_NEAR(angle(c, cAxis), 0, 1e-9);
  EXPECT_NEAR(c.length(), 1 / 5.0, 1e-9);
}

TEST(CrossSectionCut, PlaneIndicesBecomeTheDirectionAlongTheNormalButTheNameKeepsThem) {
  auto hex = crystaltest::MakeCrystal({3, 3, 5, 90, 90, 120}, 1, {{29, 0, 0, 0}});
  hex->SetName("hex");
  // The last flag marks 1 0 0 as plane indices. In a hexagonal cell the normal of (100) is 2a + b,
  // since (2a + b) . b = 2 * (-4.5) + 9 = 0 for an edge of 3, hence the zone [2 1 0].
  auto s = MakeSection(hex.get(), {{1, 0, 0, 0}, 30, 30, false, 10, true});
  EXPECT_EQ(QString::fromLatin1(s->name), "Cross-Section of hex [1 0 0]");
  EXPECT_NEAR(s->zoneAxis.x, 2, 1e-6);
  EXPECT_NEAR(s->zoneAxis.y, 1, 1e-6);
  EXPECT_NEAR(s->zoneAxis.z, 0, 1e-6);
  // The slab's z axis, as lattice indices, is [2 1 0] and stands normal to (100).
  const TVector z = s->slabToFractional * TVector(0, 0, 1, 0);
  EXPECT_NEAR(z.x / z.y, 2, 1e-9);
  EXPECT_NEAR(z.z, 0, 1e-9);
  // Only ratios are compared, because the normal's length does not matter; both being zero means
  // it is parallel to (1 0 0).
  const TVector normal = s->slabNormalToHKL * TVector(0, 0, 1, 0);
  EXPECT_NEAR(normal.y / normal.x, 0, 1e-9);
  EXPECT_NEAR(normal.z / normal.x, 0, 1e-9);
  EXPECT_GT(s->screenAtomCount, 0);

  // An edit takes the numbers as [uvw].
  CrossSectionViewRecord edited = s->viewRecord;
  // The record still holds the entered 1 0 0, not the converted direction, so the same numbers now
  // give the zone [1 0 0].
  ASSERT_TRUE(s->Update(edited));
  EXPECT_NEAR(s->zoneAxis.x, 1, 1e-9);
  EXPECT_NEAR(s->zoneAxis.y, 0, 1e-9);
}

TEST(CrossSectionCut, TheCopyIsPrivateAndTheSourceMayGo) {
  auto crystal = PrimitiveCubic(4.0);
  CrossSectionViewRecord r = RecordFor(crystal.get(), {});
  TCrossSection s(crystal.get(), r);
  EXPECT_NE(s.crystal.get(), crystal.get());
  EXPECT_EQ(s.viewRecord.crystal, crystal.get());
  // From here the crystal pointer in the record, which still names the source, is dangling. Update
  // must cut from the section's own copy and not follow that pointer.
  crystal.reset();
  CrossSectionViewRecord again = s.viewRecord;
  again.width = again.height = 20;
  ASSERT_TRUE(s.Update(again));
  EXPECT_EQ(s.screenAtomCount, 6 * 6 * 2);  // x 0 .. 20 and y -10 .. 10, both ends on the faces; z 0 and 4
}

TEST(CrossSectionCut, ADuplicateIsRegeneratedFromTheCrystalCopy) {
  auto crystal = Copper();
  auto s = MakeSection(crystal.get(), {});
  const int n = s->screenAtomCount;
  // Marks on the source that a plain member copy would carry over. The duplicate must show
  // neither, since its atoms are cut afresh, yet it must have bonds because the source had them.
  s->viewAtoms[0].occupancy = -1;
  s->screenAtoms[0].SetDrawingState(kDrawCut);
  s->CreateBonds();
  TCrossSection copy(s.get());
  EXPECT_EQ(copy.screenAtomCount, n);
  EXPECT_EQ(QString::fromLatin1(copy.name), QString::fromLatin1(s->name));
  // A fresh section's record names the caller's crystal, but a duplicate's record names the
  // duplicate's own copy.
  EXPECT_EQ(copy.viewRecord.crystal, copy.crystal.get());
  for (int i = 0; i < copy.screenAtomCount; ++i) {
    EXPECT_EQ(copy.screenAtoms[i].drawingState, kDrawNormal);
    EXPECT_GT(copy.viewAtoms[i].occupancy, 0);
  }
  EXPECT_TRUE(copy.bondsCreated);
  EXPECT_EQ(copy.bondList.GetNumberOfBonds(), s->bondList.GetNumberOfBonds());
  EXPECT_GT(copy.bondList.GetNumberOfBonds(), 0);
}

// Every atom of every cell of the range, taken into the slab and boxed, the
// plain way: the cut must keep the same atoms in the same order.
std::vector<std::array<float, 3>> EveryCellCut(TCrossSection& s) {
  // The section stores slab to fractional, so its inverse plus the lattice offset takes fractional
  // coordinates into the slab.
  TMatrix F;
  InvertMatrix(s.slabToFractional, F);
  // Single precision on purpose: the results are compared for exact equality with the cut, so both
  // the type and the order of the sums below matter.
  float f32[3][3], t[3];
  for (int r = 0; r < 3; ++r) {
    t[r] = float(s.latticeOffset[r]);
    for (int c = 0; c < 3; ++c) f32[r][c] = float(F(r, c));
  }
  const float W = s.viewExtent[0], H = s.viewExtent[1], D = s.viewExtent[2];
  // Entries 0 to 2 are the first cell along each axis and 3 to 5 the last, which is included.
  const float* r = s.cellRange;
  std::vector<std::array<float, 3>> kept;
  for (float i = r[0]; r[3] >= i; i += 1)
    for (float j = r[1]; r[4] >= j; j += 1)
      for (float k = r[2]; r[5] >= k; k += 1)
        for (int n = 0; n < s.crystal->numAtoms; ++n) {
          const TAtom& a = s.crystal->viewAtoms[n];
          const float f[3] = {float(a.x + i), float(a.y + j), float(a.z + k)};
          std::array<float, 3> p;
          for (int row = 0; row < 3; ++row) p[row] = f32[row][0] * f[0] + f32[row][1] * f[1] + f32[row][2] * f[2] + t[row];
          // Each coordinate is passed by address before the box test, so any adjustment counts
          // both in the test and in the value kept. The limit for y is H / 2 because the slab is
          // centred on that axis.
          checkBoundary(&p[0], W);
          checkBoundary(&p[1], H / 2);
          checkBoundary(&p[2], D);
          if (p[0] >= 0 && p[0] <= W && p[1] >= -H / 2 && p[1] <= H / 2 && p[2] >= 0 && p[2] <= D) kept.push_back(p);
        }
  // A stable sort leaves atoms of equal depth in visiting order, by cell i, j, k and then atom, so
  // the list can be compared index by index.
  std::stable_sort(kept.begin(), kept.end(), [](auto& p, auto& q) { return p[2] < q[2]; });
  return kept;
}

TEST(CrossSectionCut, OnlyTheCellsThatReachTheSlabAreVisitedButNoAtomIsMissed) {
  struct Tilted {
    std::unique_ptr<TCrystal> crystal;
    Cut cut;
  };
  // Zones off the cell axes, a fixed depth that is no whole number of repeats, and a cell with no
  // right angles, so that the slab cuts through cells obliquely.
  Tilted cases[] = {
      {Silicon(), {{1, 2, 3, 0}, 40, 25}},
      {Copper(), {{1, 1, 0, 0}, 30, 30, true, 17.3f}},
      {crystaltest::MakeCrystal({4.1, 5.3, 6.2, 81, 97, 112}, 1, {{8, 0.1, 0.2, 0.3}, {26, 0.5, 0.45, 0.7}}),
       {{2, -1, 1, 0}, 35, 20}},
  };
  for (Tilted& c : cases) {
    auto s = MakeSection(c.crystal.get(), c.cut);
    const auto expected = EveryCellCut(*s);
    // Guards against a comparison that passes because both lists are empty or nearly so.
    ASSERT_GT(expected.size(), 100u);
    ASSERT_EQ(size_t(s->screenAtomCount), expected.size());
    for (int m = 0; m < s->screenAtomCount; ++m) {
      const TAtom& a = s->viewAtoms[s->screenAtoms[m].viewIndex];
      ASSERT_EQ(float(a.x), expected[m][0]) << m;
      ASSERT_EQ(float(a.y), expected[m][1]) << m;
      ASSERT_EQ(float(a.z), expected[m][2]) << m;
    }
  }
}

struct Refusal {
  const char* name;
  Cut cut;
  // Part of the expected text; the test looks for it inside the message.
  const char* message;
};

class CrossSectionRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(CrossSectionRefusals, ABadRecordGivesAMessageAndNoAtoms) {
  ScriptedMessages().clear();
  const Refusal& c = GetParam();
  auto crystal = PrimitiveCubic(4.0);
  // A refused record still yields a section object, with no atoms and exactly one message.
  auto s = MakeSection(crystal.get(), c.cut);
  EXPECT_EQ(s->screenAtomCount, 0);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains(QLatin1String(c.message)))
      << ScriptedMessages().messages()[0].toStdString();

  // The same record refused by an edit leaves the cut as it was.
  auto good = MakeSection(crystal.get(), {});
  // Layers and a rotation are state that a new cut could reset, so an Update that began work
  // before refusing the record would show here.
  good->CreateLayers(0.0f);
  good->Rotate(short(12), short(0), false);
  const short layers = good->layerCount;
  const QString name = QString::fromLatin1(good->name);
  const CrossSectionViewRecord before = good->viewRecord;
  const TMatrix turned = good->disRotMatrix;
  ASSERT_GT(layers, 1);
  CrossSectionViewRecord r = RecordFor(crystal.get(), c.cut);
  EXPECT_FALSE(good->Update(r));
  // Nothing of the old cut changed: name, record, layers, rotation.
  EXPECT_EQ(QString::fromLatin1(good->name), name);
  EXPECT_EQ(good->viewRecord.width, before.width);
  EXPECT_EQ(good->viewRecord.useFixedDepth, before.useFixedDepth);
  EXPECT_EQ(good->viewRecord.zoneAxis.z, before.zoneAxis.z);
  EXPECT_EQ(good->layerCount, layers);
  EXPECT_NE(good->layerList, nullptr);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(good->disRotMatrix(row, col), turned(row, col));
  EXPECT_EQ(good->screenAtomCount, 288);
  EXPECT_FLOAT_EQ(good->viewExtent[2], 4.0f);
  // A NaN width that got through would spread into the coordinates, so they are checked as well as
  // the record.
  for (int i = 0; i < good->screenAtomCount; ++i) {
    EXPECT_TRUE(std::isfinite(good->screenAtoms[i].viewX) && std::isfinite(good->screenAtoms[i].screenX));
  }
}

const float kNaN = std::nanf("");

// NaN compares false with everything, so a check for width <= 0 alone would let it pass. The last
// record asks for about 2500 * 2500 atoms in each of two planes, some 12.5 million, far above the
// limit of 2000000.
INSTANTIATE_TEST_SUITE_P(
    Records, CrossSectionRefusals,
    ::testing::Values(Refusal{"zero zone", {{0, 0, 0, 0}}, "gives no viewing direction"},
                      Refusal{"zero plane", {{0, 0, 0, 0}, 50, 50, false, 10, true}, "gives no viewing direction"},
                      Refusal{"zero width", {{0, 0, 1, 0}, 0, 50}, "must be positive"},
                      Refusal{"negative height", {{0, 0, 1, 0}, 50, -5}, "must be positive"},
                      Refusal{"width not a number", {{0, 0, 1, 0}, kNaN, 50}, "must be positive"},
                      Refusal{"zero fixed depth", {{0, 0, 1, 0}, 50, 50, true, 0}, "depth"},
                      Refusal{"negative fixed depth", {{0, 0, 1, 0}, 50, 50, true, -4}, "depth"},
                      Refusal{"too many atoms", {{0, 0, 1, 0}, 10000, 10000}, "at most 2000000"}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
      // Test names may hold only letters, digits and underscores, so "zero zone" becomes
      // zero_zone. Names must stay distinct after this replacement.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
