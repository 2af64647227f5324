// Orientation of a pattern: the zone axis along the beam with the shortest
// in-zone reflection along +x, the zone read back, the angles between spots as
// cubic and hexagonal geometry gives them, mouse rotation and tilt conversions.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/diffraction/RecipLatticeTestSupport.h"

using namespace difftest;

namespace {

// Pattern coordinates of a reflection.
TVector OnPattern(TRecipLattice& lattice, int h, int k, int l) {
  // The product acts from right to left: first the reciprocal metric on hkl, then the turn into
  // the pattern frame. The result is in 1/A, with z along the beam, so an in-zone reflection has z
  // = 0.
  return (lattice.mHKLToPattern * lattice.mReciprocalMetric) * TVector(h, k, l, 0);
}

// angle() gives radians, hence the conversion.
double AngleDegrees(const TVector& a, const TVector& b) { return angle(a, b) * 180 / Pi; }

// Turning +x by 90 degrees leads to +y with one function and to -y with the other, so swapping
// them would reverse every turn.
TEST(Orientation, RzConventionsTurnOppositeWays) {
  const TVector x(1, 0, 0);
  const TVector ccw = TRecipLattice::Rz(static_cast<float>(Pi / 2)) * x;
  const TVector cw = TRecipLattice::RzClockwise(static_cast<float>(Pi / 2)) * x;
  EXPECT_NEAR(ccw.y, 1, 1e-6);
  EXPECT_NEAR(cw.y, -1, 1e-6);
}

TEST(Orientation, PrimitiveCubicZone001PutsZeroMinusOneZeroAlongX) {
  auto pc = PrimitiveCubic(4.0);
  TRecipLattice lattice(pc.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1));
  // In this zone 100, 010 and their opposites are equally long, so the result also pins down which
  // of them is chosen. Its length is 1 / 4 = 0.25 1/A.
  EXPECT_EQ(lattice.mXDirection, TVector(0, -1, 0));
  EXPECT_NEAR(lattice.mShortestGLength, 0.25f, 1e-6);
  const TVector p = OnPattern(lattice, 0, -1, 0);
  EXPECT_NEAR(p.x, 0.25, 1e-6);
  EXPECT_NEAR(p.y, 0, 1e-6);
  EXPECT_NEAR(OnPattern(lattice, 0, 0, 1).x, 0, 1e-6);  // along the beam
  EXPECT_NEAR(OnPattern(lattice, 0, 0, 1).y, 0, 1e-6);
  // The crystal and the lattice each hold the rotation, and the two must stay equal.
  EXPECT_TRUE(lattice.mCrystal->disRotMatrix == lattice.mRotation);
}

TEST(Orientation, ZoneAxesLieAlongTheBeamAndInZoneSpotsInThePlane) {
  auto cu = Fcc(29, 3.6149);
  auto si = Silicon();
  auto mg = Magnesium();
  // The crystal pointer is not owned: cu, si and mg must outlive the cases.
  struct Case {
    TCrystal* crystal;
    TVector zone;
    std::vector<std::array<int, 3>> inZone;
  };
  // Each listed reflection obeys hu + kv + lw = 0. For 1 1 -1 in zone 011 that is 0 + 1 - 1 = 0.
  const std::vector<Case> cases = {
      {cu.get(), TVector(0, 0, 1), {{2, 0, 0}, {0, 2, 0}, {2, 2, 0}}},
      {cu.get(), TVector(0, 1, 1), {{1, 1, -1}, {-1, 1, -1}, {2, 0, 0}, {0, 2, -2}}},
      {cu.get(), TVector(1, 1, 1), {{2, -2, 0}, {0, 2, -2}, {4, -2, -2}}},
      {si.get(), TVector(1, 1, 2), {{1, 1, -1}, {2, -2, 0}}},
      {mg.get(), TVector(0, 0, 1), {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
      {mg.get(), TVector(1, 0, 0), {{0, 1, 0}, {0, 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone.x << c.zone.y << c.zone.z);
    TRecipLattice lattice(c.crystal, kSADPattern);
    lattice.SetSpotPatternZoneAxis(c.zone);
    for (auto hkl : c.inZone) EXPECT_NEAR(OnPattern(lattice, hkl[0], hkl[1], hkl[2]).z, 0, 1e-6);
    const TVector x = OnPattern(lattice, static_cast<int>(lattice.mXDirection.x),
                                static_cast<int>(lattice.mXDirection.y), static_cast<int>(lattice.mXDirection.z));
    // The sign is checked too, since y = 0 alone would also allow a reflection along -x.
    EXPECT_GT(x.x, 0);
    EXPECT_NEAR(x.y, 0, 1e-6);
    TVector zone;
    lattice.GetCurrentZoneAxis(zone);
    // The zone read back may be a multiple of the one set, so the expected components are scaled
    // to its length before comparing.
    const double scale = zone.length() / c.zone.length();
    EXPECT_NEAR(zone.x, c.zone.x * scale, 0.01);
    EXPECT_NEAR(zone.y, c.zone.y * scale, 0.01);
    EXPECT_NEAR(zone.z, c.zone.z * scale, 0.01);
    EXPECT_LE(std::fabs(zone.x) + std::fabs(zone.y) + std::fabs(zone.z), 300);
    TVector nearest;
    // Here the direction must match in whole, without the tolerance used for the components above.
    lattice.SetNearestZone(nearest);
    EXPECT_TRUE(isParallel(nearest, c.zone)) << nearest.x << nearest.y << nearest.z;
  }
}

TEST(Orientation, AnglesBetweenSpotsMatchCrystalGeometry) {
  auto cu = Fcc(29, 3.6149);
  auto mg = Magnesium();
  TRecipLattice copper(cu.get(), kSADPattern), magnesium(mg.get(), kSADPattern);
  copper.SetSpotPatternZoneAxis(TVector(0, 1, 1));
  // The cosine is (-1 + 1 + 1) / 3 = 1/3, which gives 70.53 degrees.
  EXPECT_NEAR(AngleDegrees(OnPattern(copper, 1, 1, -1), OnPattern(copper, -1, 1, -1)), 70.53, 0.01);
  // The cosine is 2 / (2 sqrt(3)) = 0.577, which gives 54.74 degrees.
  EXPECT_NEAR(AngleDegrees(OnPattern(copper, 1, 1, -1), OnPattern(copper, 2, 0, 0)), 54.74, 0.01);
  copper.SetSpotPatternZoneAxis(TVector(1, 1, 1));
  EXPECT_NEAR(AngleDegrees(OnPattern(copper, 2, -2, 0), OnPattern(copper, 2, 0, -2)), 60.0, 0.01);
  // In the [111] zone of copper the shortest spots are {220}.
  EXPECT_NEAR(copper.mShortestGLength, std::sqrt(8.0) / 3.6149, 1e-5);
  magnesium.SetSpotPatternZoneAxis(TVector(0, 0, 1));
  // The real hexagonal axes enclose 120 degrees, so the reciprocal ones enclose 60.
  EXPECT_NEAR(AngleDegrees(OnPattern(magnesium, 1, 0, 0), OnPattern(magnesium, 0, 1, 0)), 60.0, 0.01);
}

TEST(Orientation, AZoneWithoutReflectionsKeepsNoXDirection) {
  auto pc = PrimitiveCubic(4.0);
  TRecipLattice lattice(pc.get(), kSADPattern);
  // The limit is set so high that no reflection passes. The direction then stays zero and the
  // length keeps its huge starting value, which marks that nothing was found.
  lattice.mMinStructureFactor = 1e9f;
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1));
  EXPECT_EQ(lattice.mXDirection, TVector(0, 0, 0));
  EXPECT_FLOAT_EQ(lattice.mShortestGLength, 1e20f);
}

TEST(Orientation, MouseRotationAccumulatesInWholeTurnsAndSkipsRings) {
  auto cu = Fcc(29, 3.6149);
  TRecipLattice lattice(cu.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1));
  const TMatrix before = cu->disRotMatrix;
  // Mouse steps count tenths of a degree, so 10 is one degree. The first argument turns about y.
  lattice.Rotate(static_cast<short>(10), static_cast<short>(0), false);
  EXPECT_NEAR(lattice.mRotationY, 1.0, 1e-9);
  // One degree about y: the beam direction tilts by one degree.
  const TVector beamBefore = before * TVector(0, 0, 1);
  const TVector beamAfter = cu->disRotMatrix * TVector(0, 0, 1);
  EXPECT_NEAR(AngleDegrees(beamBefore, beamAfter), 1.0, 1e-4);
  EXPECT_TRUE(lattice.mRotation == cu->disRotMatrix);
  // Ten whole turns and nine degrees more: 3610 degrees show as 10.
  for (int i = 0; i < 10; ++i) lattice.Rotate(static_cast<short>(3600), static_cast<short>(0), false);
  lattice.Rotate(static_cast<short>(90), static_cast<short>(0), false);
  EXPECT_NEAR(lattice.mRotationY, 10.0, 1e-6);

  TRecipLattice rings(cu.get(), kRingPattern);
  // The ring pattern shares the crystal with the lattice above, so the matrix is copied before the
  // call that must not change it.
  const TMatrix kept = cu->disRotMatrix;
  rings.Rotate(static_cast<short>(100), static_cast<short>(50), false);
  EXPECT_TRUE(cu->disRotMatrix == kept);
  EXPECT_EQ(rings.mRotationY, 0.0);
}

TEST(Orientation, TiltConversions) {
  auto pc = PrimitiveCubic(4.0);
  TRecipLattice lattice(pc.get(), kKCBEDPattern);
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1));
  lattice.mWavelength = 0.025078f;
  // Nonzero starting values show that a zero tilt really writes both angles.
  double theta = 5, phi = 5;
  TVector zero;
  // A zero tilt must also clear these four accumulated rotations.
  lattice.mRotationX = lattice.mRotationY = lattice.mRotationTheta = lattice.mRotationPhi = 3;
  lattice.CalculateThetaPhiFromTiltDirection(zero, theta, phi);
  EXPECT_EQ(theta, 0);
  EXPECT_EQ(phi, 0);
  EXPECT_EQ(lattice.mRotationX + lattice.mRotationY + lattice.mRotationTheta + lattice.mRotationPhi, 0);
  // A tilt of reciprocal length 1 1/A (four times the 0-10 spacing of a 4 A cell).
  TVector t = lattice.mXDirection * 4.0;
  lattice.CalculateThetaPhiFromTiltDirection(t, theta, phi);
  // sin theta = wavelength * g = 0.025078 * 1, which gives 1.437 degrees.
  EXPECT_NEAR(theta, std::asin(0.025078) * 180 / Pi, 1e-4);
  EXPECT_NEAR(theta, 1.437, 0.001);
  // fmod lets a full turn of 360 count as 0.
  EXPECT_NEAR(std::fmod(phi, 360.0), 0, 1e-3);
  // And back: theta and phi give the same tilt vector in the zero-order zone.
  for (double az : {0.0, 30.0, 135.0, 300.0}) {
    TVector back;
    // The small angle of 1.2 degrees is kept while the azimuth goes through three quadrants and
    // the zero direction.
    lattice.CalculateTiltDirectionFromThetaPhi(1.2, az, back);
    double th = 0, ph = 0;
    lattice.CalculateThetaPhiFromTiltDirection(back, th, ph);
    EXPECT_NEAR(th, 1.2, 1e-4) << az;
    EXPECT_NEAR(std::fmod(ph, 360.0), az, 1e-3) << az;
  }
}

}  // namespace
