// The interface records, the orientation-relationship matrix, the interface
// frame, the slab depths, and what degenerate relationships do.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/TestSupport.h"
#include "tests/interface/InterfaceTestSupport.h"

using namespace interfacetest;

namespace {

// Checks how an interface turns its records into geometry, from the default values through the
// matrix that carries vectors of A into B to the slab depths. Each test constructs a TInterface,
// which builds at once, and then reads its public fields; later changes go through
// SetRelationship, or through SetInterfaceOptions followed by UpdateInterface. The lattices are
// mostly cubic with parallel axes, so the expected numbers can be worked out by hand. Bad input is
// judged by the scripted messages, a store shared between tests that is cleared before the build
// in question.
void ExpectVector(const TVector& v, double x, double y, double z, double tolerance = 1e-9) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST(InterfaceRecords, DefaultsDescribeParallelCubesViewedDownZ) {
  TInterfaceRecord r;
  ExpectVector(r.orientation.planeA, 1, 0, 0);
  ExpectVector(r.orientation.planeB, 1, 0, 0);
  ExpectVector(r.orientation.directionA, 0, 1, 0);
  ExpectVector(r.orientation.directionB, 0, 1, 0);
  // The defaults have to fit together: direction [010] lies in plane (100), and the zone [001] is
  // perpendicular to the boundary normal (010). Changing one of them alone can make the
  // relationship degenerate.
  ExpectVector(r.orientation.zoneAxis, 0, 0, 1);
  ExpectVector(r.orientation.interfacePlane, 0, 1, 0);
  EXPECT_TRUE(r.orientation.specifyAsPlaneDirection);
  EXPECT_TRUE(r.orientation.zoneAxisIsRelativeToA);
  EXPECT_TRUE(r.orientation.interfaceIsRelativeToA);
  EXPECT_FALSE(r.orientation.drawPenetratingLattices);
  EXPECT_EQ(r.view.width, 50);
  EXPECT_EQ(r.view.height, 50);
  EXPECT_FLOAT_EQ(r.minDistance, 1.5f);

  TInterfaceOptionsRecord o;
  EXPECT_EQ(o.depth, 10);
  EXPECT_EQ(o.numRepeatA, 1);
  EXPECT_EQ(o.numRepeatB, 1);
  EXPECT_TRUE(o.topCrystalIsA);
  EXPECT_FALSE(o.fixedDepth);
  EXPECT_EQ(o.rotationA, 0);
  EXPECT_EQ(o.rotationOfInterface, 0);
}

TEST(InterfaceRecords, AssignmentCopiesFourthIndicesAndFlags) {
  TInterfaceRecord a;
  a.orientation.zoneAxis = TVector(2, -1, 3, -1);
  a.orientation.rotationAxis = TVector(1, 1, 0, -2);
  a.fourIndexA = a.fourIndexZone = true;
  a.minDistance = 2.25f;
  TInterfaceRecord b;
  b = a;
  EXPECT_EQ(b.orientation.zoneAxis.t, -1);
  EXPECT_EQ(b.orientation.rotationAxis.t, -2);
  // fourIndexB was left false in the source, so a copy that simply set every flag would fail here.
  EXPECT_TRUE(b.fourIndexA && b.fourIndexZone && !b.fourIndexB);
  EXPECT_EQ(b.minDistance, 2.25f);
}

// The vector is scaled by a common factor: (0.2, 0.3, 0.7) times 10 gives (2, 3, 7), and signs are
// kept. With no small factor, as for (1, sqrt 2, 0), it comes back as it was. A single non-zero
// component becomes 1, whatever its size.
TEST(FracVecToIntVec, ReducesToSmallWholeNumbers) {
  struct Case {
    double in[3];
    double out[3];
  } cases[] = {
      {{0.5, 0.5, 1}, {1, 1, 2}},
      {{1.0 / 3, 2.0 / 3, 1}, {1, 2, 3}},
      {{0.2, 0.3, 0.7}, {2, 3, 7}},
      {{1, std::sqrt(2.0), 0}, {1, std::sqrt(2.0), 0}},
      {{0, 0, 0.9599}, {0, 0, 1}},
      {{-0.5, 0, 1.5}, {-1, 0, 3}},
  };
  for (const Case& c : cases) {
    // The fourth index starts at 7 so that the zero expected below shows it was cleared and not
    // merely left alone.
    TVector v(c.in[0], c.in[1], c.in[2], 7);
    FracVecToIntVec(v);
    EXPECT_NEAR(v.x, c.out[0], 1e-6) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    EXPECT_NEAR(v.y, c.out[1], 1e-6);
    EXPECT_NEAR(v.z, c.out[2], 1e-6);
    EXPECT_EQ(v.t, 0);
  }
}

TEST(InterfaceOrientation, CopperWithItselfHasTheIdentityAndCartesianAxes) {
  auto cu = Copper();
  TInterface in(cu.get(), cu.get());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(in.orMatrix(r, c), r == c ? 1 : 0, 1e-12);
  ExpectVector(in.zoneAxisB, 0, 0, 1);
  ExpectVector(in.interfacePlaneB, 0, 1, 0, 1e-12);
  in.SetInterfaceToB();
  // The frame has z along the zone [001] and y along the boundary normal (010); x completes it as
  // y cross z, which is [100].
  ExpectVector(in.axisX, 1, 0, 0, 1e-12);
  ExpectVector(in.axisY, 0, 1, 0, 1e-12);
  ExpectVector(in.axisZ, 0, 0, 1, 1e-12);
}

TEST(InterfaceOrientation, SiliconOnGermaniumScalesByTheRatioOfTheCells) {
  auto si = Silicon(), ge = Germanium();
  TInterface in(si.get(), ge.get());
  // The same length measured in the larger cell of B takes fewer cell edges: one edge of Si is
  // 0.9599 of an edge of Ge, so this is the diagonal of the matrix from A to B.
  const double ratio = kSi / kGe;  // 0.9599
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(in.orMatrix(r, c), r == c ? ratio : 0, 1e-9);
  EXPECT_NEAR(in.orMatrix(0, 0), 0.9599, 5e-5);
  ExpectVector(in.zoneAxisB, 0, 0, 1);  // 0.9599 reduced to whole numbers
  // A plane of A maps to the parallel plane of B and back.
  TVector hkl(1, 2, 3), inB, back;
  in.RecVecAToRecVecB(hkl, inB);
  in.RecVecBToRecVecA(inB, back);
  ExpectVector(back, 1, 2, 3, 1e-9);
  // Only the ratio of the indices is compared, since carrying a plane between cells of different
  // size also scales them; parallel planes keep k / h = 2.
  EXPECT_NEAR(inB.y / inB.x, 2, 1e-9);
}

// Axis/angle mode about Cartesian +z or -z: B is A turned by the angle, so
// [100] of A lies along the turned direction in B.
TEST(InterfaceOrientation, AxisAlongZUsesTheAuxiliaryVectorInEitherSense) {
  auto cu = Copper();
  for (double sense : {1.0, -1.0}) {
    TInterface in(cu.get(), cu.get());
    TOrientationRecord r;
    r.specifyAsPlaneDirection = false;
    r.rotationAxis = TVector(0, 0, sense);
    r.rotationAngle = -30;  // the user entered 30
    in.SetRelationship(r, true);
    TVector a(1, 0, 0), b;
    in.VecAToVecB(a, b);
    // A proper rotation about z by +-30 degrees: length kept, z stays 0.
    EXPECT_NEAR(b.length(), 1, 1e-6) << sense;
    EXPECT_NEAR(b.z, 0, 1e-9);
    // Turning the axis over reverses the sense of the turn and with it the sign of y, so only its
    // size is checked: sin 30 = 0.5, beside cos 30 = 0.866 for x.
    EXPECT_NEAR(std::fabs(b.y), 0.5, 1e-6);
    EXPECT_NEAR(b.x, std::sqrt(3.0) / 2, 1e-6);
  }
}

TEST(InterfaceOrientation, UnequalRepeatsRaiseTheThinnerSlab) {
  auto a = MakeCrystal({4, 4, 3, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  auto b = MakeCrystal({4, 4, 7, 90, 90, 90}, 1, {{13, 0, 0, 0}});
  TInterfaceRecord r;
  r.view = {20, 20};
  TInterface in(a.get(), b.get(), r);
  EXPECT_FLOAT_EQ(in.repeatA, 3);
  EXPECT_FLOAT_EQ(in.repeatB, 7);
  // Depths are whole numbers of repeats: two of A's give 2 x 3 = 6, and a third would overshoot
  // B's 7. The slabs therefore stay unequal, and maxDepth takes the larger.
  EXPECT_FLOAT_EQ(in.depthOfA, 6);
  EXPECT_FLOAT_EQ(in.depthOfB, 7);
  EXPECT_FLOAT_EQ(in.maxDepth, 7);
  EXPECT_FLOAT_EQ(in.viewExtent[2], 7);
  // The thinner slab is weighted up to the thicker one: A's atoms carry 7/6.
  for (int i = 0; i < in.screenAtomCount; ++i) {
    const SAtom& s = in.screenAtoms[i];
    EXPECT_NEAR(s.atom.occupancy, in.OwnerOf(s) == in.crystalA ? 7.0 / 6.0 : 1.0, 1e-6);
  }

  TInterfaceOptionsRecord o;
  in.GetInterfaceOptions(o);
  // The options report the depth of one repeat, 3, and not the 6 to which A's slab was raised.
  EXPECT_FLOAT_EQ(o.depthA, 3);
  EXPECT_FLOAT_EQ(o.depthB, 7);
  o.fixedDepth = true;
  // 12.5 is a multiple of neither 3 nor 7, so both slabs can only reach it if the fixed depth
  // replaces the whole repeats. The new depths are read after UpdateInterface has rebuilt the
  // interface.
  o.depth = 12.5f;
  in.SetInterfaceOptions(o);
  in.UpdateInterface();
  EXPECT_FLOAT_EQ(in.depthOfA, 12.5f);
  EXPECT_FLOAT_EQ(in.depthOfB, 12.5f);
}

TEST(InterfaceOrientation, OnlyARealChangeOfTheRecordCounts) {
  auto cu = Copper();
  TInterface in(cu.get(), cu.get());
  TOrientationRecord same = in.orientation;
  EXPECT_FALSE(in.ORHasChanged(same));
  TOrientationRecord uvw = same;
  uvw.zoneAxisIsUVW = false;
  EXPECT_TRUE(in.ORHasChanged(uvw));
  TOrientationRecord fourth = same;
  fourth.zoneAxis.t = 5;  // the fourth index is not compared
  EXPECT_FALSE(in.ORHasChanged(fourth));
  TOrientationRecord nan = same;
  // NaN compares unequal to everything, itself included, so it has to count as a change.
  nan.rotationB = std::nanf("");
  EXPECT_TRUE(in.ORHasChanged(nan));
  TOrientationRecord unusedAxis = same;  // plane/direction mode compares all seven
  unusedAxis.rotationAxis = TVector(1, 0, 0);
  EXPECT_TRUE(in.ORHasChanged(unusedAxis));
}

// Degenerate relationships and views give a message and no atoms, never
// atoms at non-finite positions.
TEST(InterfaceOrientation, DegenerateInputGivesAMessageAndNoAtoms) {
  struct Case {
    const char* what;
    void (*edit)(TInterfaceRecord&);
    const char* message;
  } cases[] = {
      {"zero zone axis", [](TInterfaceRecord& r) { r.orientation.zoneAxis = TVector(0, 0, 0); }, "zone axis"},
      {"zero interface plane", [](TInterfaceRecord& r) { r.orientation.interfacePlane = TVector(0, 0, 0); },
       "interface plane"},
      {"zone along the boundary normal", [](TInterfaceRecord& r) { r.orientation.zoneAxis = TVector(0, 1, 0); },
       "normal of the interface plane"},
      {"zero rotation axis",
       [](TInterfaceRecord& r) {
         r.orientation.specifyAsPlaneDirection = false;
         r.orientation.rotationAxis = TVector(0, 0, 0);
       },
       "rotation axis"},
      {"direction along its plane normal",
       [](TInterfaceRecord& r) { r.orientation.directionA = TVector(1, 0, 0); }, "singular"},
      {"zero plane", [](TInterfaceRecord& r) { r.orientation.planeB = TVector(0, 0, 0); }, "must not be zero"},
      {"zero width", [](TInterfaceRecord& r) { r.view.width = 0; }, "width and height"},
      {"negative height", [](TInterfaceRecord& r) { r.view.height = -5; }, "width and height"},
      {"huge area", [](TInterfaceRecord& r) { r.view = {100000, 100000}; }, "Make it smaller"},
  };
  auto cu = Copper();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing in each round makes the count below that of this build alone: exactly one message,
    // with no further ones from later steps.
    ScriptedMessages().clear();
    TInterfaceRecord r;
    // Starting from the defaults leaves one fault per case. For example, directionA = [100] is the
    // normal of the default planeA (100) in cubic copper, so it no longer lies in the plane and
    // the axes built from the two are not independent.
    c.edit(r);
    TInterface in(cu.get(), cu.get(), r);
    EXPECT_EQ(in.screenAtomCount, 0);
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_TRUE(ScriptedMessages().messages()[0].contains(c.message)) << ScriptedMessages().messages()[0].toStdString();
    EXPECT_TRUE(AllFinite(in));
  }
}

TEST(InterfaceOrientation, ARecordWithoutCrystalsBuildsNothing) {
  ScriptedMessages().clear();
  auto cu = Copper();
  TInterfaceRecord r;
  // The missing crystal is passed to the constructor itself, which has to report it and still
  // leave a usable object with no atoms.
  TInterface in(cu.get(), nullptr, r);
  EXPECT_EQ(in.screenAtomCount, 0);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"The interface has no crystals."});
}

TEST(InterfaceOrientation, ZoneGivenAsAPlaneOfBIsCarriedToA) {
  auto si = Silicon(), ge = Germanium();
  TInterfaceRecord r;
  r.orientation.zoneAxis = TVector(0, 0, 2);
  r.orientation.zoneAxisIsRelativeToA = false;
  r.orientation.zoneAxisIsUVW = false;
  TInterface in(si.get(), ge.get(), r);
  EXPECT_NEAR(in.zoneAxisA.x, 0, 1e-9);
  EXPECT_NEAR(in.zoneAxisA.y, 0, 1e-9);
  EXPECT_GT(in.zoneAxisA.z, 0);
  // The length of the carried zone is left open: [001] would give one Si cell edge as the repeat
  // and [002] two. What must hold is that repeat and zone agree.
  EXPECT_NEAR(in.repeatA, kSi * in.zoneAxisA.z, 1e-3);
  EXPECT_GT(in.screenAtomCount, 0);
}

}  // namespace
