// The cross-section's screen mapping: the fit into a drawing area, zoom about
// its centre, pan, rotations about the slab centre, reset, and the
// conversions between slab and screen points.

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>

#include "core/Numerics.h"
#include "interface/TCrossSection.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

namespace {

// Checks how slab coordinates in Angstrom become screen pixels and back. SetUp builds a section
// over a cubic crystal, gives it an 880 x 657 area, fits the scale and only then computes the
// screen atoms, which depend on that scale. Each test then changes the scale, pan or rotation and
// compares converted points, screen atoms or matrices with values worked out by hand. The section
// is given a plain pointer to the crystal, so the crystal is declared first and destroyed after
// it.
class SectionMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    crystal = PrimitiveCubic(4.0);
    section = MakeSection(crystal.get(), {});
    area.resize(880, 657);
    section->drawingArea = &area;
    section->SetScale(880, 657);
    section->SetScreenPositions();
  }
  FPoint3D Screen(double x, double y, double z) { return section->ConvertFromCrossSectionToViewPoint(FPoint3D(x, y, z)); }

  std::unique_ptr<TCrystal> crystal;
  std::unique_ptr<TCrossSection> section;
  QWidget area;
};

TEST_F(SectionMapping, TheFitUsesNineTenthsOfTheSmallerSideForTheLargerOfWidthAndHeight) {
  // min(0.9 x 880 / 50, 0.9 x 657 / 50) = 11.826; x centred, y = 0 on the middle line.
  EXPECT_FLOAT_EQ(section->scale, 11.826f);
  EXPECT_NEAR(section->viewOrigin.x, 440 - 25 * 11.826, 1e-3);
  // Whole-number half of 657. Screen y is counted from the top, so the middle line of the slab is
  // drawn at 657 - 328 = 329.
  EXPECT_EQ(section->viewOrigin.y, 328);
  const FPoint3D origin = Screen(0, 0, 0);
  EXPECT_NEAR(origin.x, 144.35, 1e-3);
  EXPECT_NEAR(origin.y, 657 - 328, 1e-3);
  const FPoint3D farCorner = Screen(50, 25, 0);
  EXPECT_NEAR(farCorner.x, 440 + 25 * 11.826, 1e-3);
  // 329 - 295.65 = 33.35: the upper edge of the slab is near the top of the area.
  EXPECT_NEAR(farCorner.y, 657 - 328 - 25 * 11.826, 1e-3);
}

TEST_F(SectionMapping, AZeroSizeRefitsToTheStoredDisplaySizeAndKeepsPanAndMagnification) {
  section->Shift(7, -3);
  section->magnification = 3;
  // One zero side is enough to make the call use the stored 880 x 657; the 100 is not taken over.
  // The scale returns to the plain fit even though magnification stays 3.
  section->SetScale(0, 100);
  EXPECT_EQ(section->displayWidth, 880);
  EXPECT_EQ(section->displayHeight, 657);
  EXPECT_EQ(section->magnification, 3);
  EXPECT_EQ(section->viewShift[0], 7);
  EXPECT_EQ(section->viewShift[1], -3);
  EXPECT_FLOAT_EQ(section->scale, 11.826f);
}

TEST_F(SectionMapping, EveryScreenAtomSitsWhereItsRecordMaps) {
  section->Rotate(20.0, kRotXAxis);
  section->Rotate(-35.0, kRotYAxis);
  for (int i = 0; i < section->screenAtomCount; ++i) {
    const SAtom& s = section->screenAtoms[i];
    // Screen atoms are sorted by depth, so viewIndex is the link back to the record.
    const TAtom& r = section->viewAtoms[s.viewIndex];
    const FPoint3D q = Screen(r.x, r.y, r.z);
    ASSERT_NEAR(s.screenX, q.x, 1e-3);
    ASSERT_NEAR(s.screenY, q.y, 1e-3);
    ASSERT_NEAR(s.screenDepth, q.z, 1e-3);
  }
  // Depth order after turning.
  for (int i = 1; i < section->screenAtomCount; ++i)
    EXPECT_LE(section->screenAtoms[i - 1].viewZ, section->screenAtoms[i].viewZ);
}

TEST_F(SectionMapping, ScreenToSlabUndoesSlabToScreen) {
  section->Rotate(33.0, kRotZAxis);
  TVector axis(1, 2, 3, 0);
  section->Rotate(axis, 40.0);
  section->Shift(12, 5);
  for (const FPoint3D p : {FPoint3D(0, 0, 0), FPoint3D(50, -25, 4), FPoint3D(17.5, 3.25, 1.5)}) {
    const FPoint3D q = Screen(p.x, p.y, p.z);
    // The depth of the converted point is passed back as well, since after a turn x and y alone do
    // not fix the slab point.
    const FPoint3D back = section->ConvertFromViewToCrossSectionPoint(q);
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
    EXPECT_NEAR(back.z, p.z, 1e-3);
  }
}

TEST_F(SectionMapping, ZoomKeepsTheSlabPointUnderTheCentreAlsoAfterAPan) {
  for (bool panned : {false, true}) {
    SCOPED_TRACE(panned ? "panned" : "fitted");
    // Refits at the start of each pass, so the second does not begin from the doubled scale of the
    // first.
    section->SetScale(880, 657);
    if (panned) section->Shift(37, 51);
    const FPoint3D before = section->ConvertFromViewToCrossSectionPoint(FPoint3D(440, 328, 0));
    const float scale = section->scale;
    // The shift has to be adjusted along with the scale, or the slab point at pixel (440, 328)
    // would move away from the centre.
    section->ChangeMagnification(2);
    EXPECT_FLOAT_EQ(section->scale, 2 * scale);
    EXPECT_EQ(section->magnification, 2);
    const FPoint3D after = Screen(before.x, before.y, 0);
    EXPECT_NEAR(after.x, 440, 1e-2);
    EXPECT_NEAR(after.y, 328, 1e-2);
  }
}

TEST_F(SectionMapping, FourPixelsOfMouseTurnThreeDegreesAboutTheScreenYAxis) {
  // The short arguments choose the overload that takes mouse pixels: 4 pixels give 3 degrees, or
  // 0.75 degrees each.
  section->Rotate(short(4), short(0), false);
  const double c = std::cos(3 * Pi / 180), s = std::sin(3 * Pi / 180);
  const TMatrix& R = section->disRotMatrix;
  EXPECT_NEAR(R(0, 0), c, 1e-6);
  // Only the size of the sine is checked, so the direction of the turn is left open.
  EXPECT_NEAR(std::fabs(R(0, 2)), s, 1e-6);
  EXPECT_NEAR(R(1, 1), 1, 1e-9);
  EXPECT_NEAR(R(2, 2), c, 1e-6);
  // The view matrix is the transpose, and the crystal copy turns along.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(section->abcToXYZMatrix(i, j), R(j, i));
  EXPECT_EQ(section->crystal->disRotMatrix, R);
  // About the slab centre: it stays where it was.
  const FPoint3D centre = Screen(25, 0, 2);
  EXPECT_NEAR(centre.x, 440, 1e-3);
  EXPECT_NEAR(centre.y, 657 - 328, 1e-3);
}

TEST_F(SectionMapping, ResetTurnsBackAndKeepsScaleAndPan) {
  section->Shift(10, 20);
  section->ChangeMagnification(1.5);
  const float scale = section->scale, panX = section->viewShift[0], panY = section->viewShift[1];
  // Searches by record because turning re-sorts the screen atoms. The fallback of -1e9 cannot be
  // taken for a real position.
  auto screenXOfRecord = [&](int record) {
    for (int i = 0; i < section->screenAtomCount; ++i)
      if (section->screenAtoms[i].viewIndex == record) return section->screenAtoms[i].screenX;
    return -1e9;
  };
  const double firstX = screenXOfRecord(7);
  section->Rotate(45.0, kRotYAxis);
  section->ResetCrossSection();
  EXPECT_EQ(section->disRotMatrix, TMatrix());
  EXPECT_EQ(section->abcToXYZMatrix, TMatrix());
  EXPECT_EQ(section->crystal->disRotMatrix, TMatrix());
  EXPECT_FLOAT_EQ(section->scale, scale);
  EXPECT_EQ(section->viewShift[0], panX);
  EXPECT_EQ(section->viewShift[1], panY);
  EXPECT_NEAR(screenXOfRecord(7), firstX, 1e-3);
}

TEST_F(SectionMapping, PanMovesTheSlabAndTheTwoDimensionalMapsIgnoreTheRotation) {
  const FPoint3D before = Screen(10, 10, 0);
  section->Shift(5, 8);  // dy up
  const FPoint3D after = Screen(10, 10, 0);
  EXPECT_NEAR(after.x - before.x, 5, 1e-4);
  EXPECT_NEAR(after.y - before.y, -8, 1e-4);
  // The turn comes after the point was measured, so the flat maps match it only if they leave the
  // rotation out.
  section->Rotate(90.0, kRotZAxis);
  FPoint p(10, 10);
  section->CrossSectionToScreen(p);
  EXPECT_NEAR(p.x, after.x, 1e-3);
  EXPECT_NEAR(p.y, after.y, 1e-3);
  section->ScreenToCrossSection(p);
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 10, 1e-4);
}

TEST_F(SectionMapping, ScreenRadiusAndDepthRangeFollowTheScale) {
  for (int i = 0; i < section->screenAtomCount; ++i) {
    const SAtom& s = section->screenAtoms[i];
    EXPECT_EQ(s.screenRadius, inear(0.5f * 11.826f * s.atom.radius));
  }
  // Depths 0 and 4 A, widened by 1 % of their spread.
  const float far = 4 * 11.826f;
  // The far depth is 4 x 11.826 = 47.304 pixels, so the range runs from about -0.473 to 47.777.
  EXPECT_NEAR(section->depthRange[0], -0.01f * far, 1e-3);
  EXPECT_NEAR(section->depthRange[1], 1.01f * far, 1e-3);
}

}  // namespace
