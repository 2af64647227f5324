// The cross-section's 2D drawing: its atoms where the mapping puts them, the
// lattice-only mode, and a unit cell being defined on it.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "core/Colors.h"
#include "crystal/TUnitCell.h"
#include "interface/TCrossSection.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

namespace {

// Draws a small cubic cross-section into an off-screen image and probes single pixels to see what
// was painted. The fixture sets the scale and screen positions for a 400 x 300 area, Render paints
// on white, and Screen turns slab coordinates into the pixel to probe. The unit cell tests hide
// the atoms first, so that black pixels can only come from the cell.
constexpr int kW = 400, kH = 300;

// The two thresholds leave a wide gap, so an atom's colour may be neither white nor black; the
// atom tests therefore ask only for not white.
bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
bool IsBlack(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }

class CrossSectionDraw : public ::testing::Test {
 protected:
  // The scale is set before the positions are computed, so that the atoms are placed for this area
  // and not for an earlier scale.
  void SetUp() override {
    crystal = PrimitiveCubic(4.0);
    section = MakeSection(crystal.get(), {{0, 0, 1, 0}, 24, 16});
    area.resize(kW, kH);
    section->drawingArea = &area;
    section->SetScale(kW, kH);
    section->SetScreenPositions();
  }
  QImage Render() {
    QImage image(kW, kH, QImage::Format_ARGB32);
    // A new QImage has undefined contents; the fill makes an untouched pixel read as white.
    image.fill(Qt::white);
    QPainter painter(&image);
    section->Draw(painter);
    // The painter must let go of the image before it is handed back.
    painter.end();
    return image;
  }
  // Goes through the section's own mapping, so the probes follow the scale instead of relying on
  // fixed pixel numbers.
  QPoint Screen(double x, double y) {
    const FPoint p = section->ConvertFromCrossSectionToViewPoint(FPoint(x, y));
    return QPoint(inear(p.x), inear(p.y));
  }
  void HideAllAtoms() {
    for (int i = 0; i < section->screenAtomCount; ++i) section->screenAtoms[i].SetDrawingState(kDrawCut);
  }

  std::unique_ptr<TCrystal> crystal;
  std::unique_ptr<TCrossSection> section;
  QWidget area;
};

TEST_F(CrossSectionDraw, AtomsAreDrawnWhereTheyMapAndNothingBetween) {
  // W = 24, H = 16: x = 2 ... 22, y = -6 ... 6 in steps of 4.
  const QImage image = Render();
  // Opposite corners of the atom grid and one atom inside it, so a wrong scale or offset shows at
  // one of them at least.
  EXPECT_FALSE(IsWhite(image.pixel(Screen(2, -6))));
  EXPECT_FALSE(IsWhite(image.pixel(Screen(22, 6))));
  EXPECT_FALSE(IsWhite(image.pixel(Screen(14, 2))));
  EXPECT_TRUE(IsWhite(image.pixel(Screen(12, 0))));  // between four atoms
  EXPECT_TRUE(IsWhite(image.pixel(Screen(-2, 0))));  // left of the slab
}

TEST_F(CrossSectionDraw, TheReciprocalLatticeModeLeavesTheAtomsOut) {
  // Mode 1 leaves out the atom at (14, 2), while mode 2 draws it again.
  section->latticeView = 1;
  const QImage image = Render();
  EXPECT_TRUE(IsWhite(image.pixel(Screen(14, 2))));
  section->latticeView = 2;
  EXPECT_FALSE(IsWhite(Render().pixel(Screen(14, 2))));
}

TEST_F(CrossSectionDraw, AUnitCellBeingDefinedShowsItsOriginThenItsFirstEdge) {
  HideAllAtoms();
  TUnitCell cell(section.get());
  section->definedUnitCell = &cell;
  cell.originSet = true;
  cell.origin = FPoint3D(4, -4, 0);
  // The end point is stored already, but the edge must stay undrawn until edgeASet is true.
  cell.edgeAEnd = FPoint3D(16, -4, 0);
  QImage image = Render();
  const QPoint o = Screen(4, -4), a = Screen(16, -4);
  EXPECT_TRUE(IsBlack(image.pixel(o + QPoint(3, 0))));  // the cross
  EXPECT_TRUE(IsBlack(image.pixel(o + QPoint(0, -3))));
  EXPECT_TRUE(IsWhite(image.pixel((o + a) / 2)));
  cell.edgeASet = true;
  image = Render();
  EXPECT_TRUE(IsBlack(image.pixel((o + a) / 2)));            // the edge O-A
  EXPECT_TRUE(IsBlack(image.pixel((o + a) / 2 + QPoint(0, 1))));  // 3 pixels wide
  EXPECT_TRUE(IsBlack(image.pixel(a + QPoint(0, 3))));       // the second cross
  // The section holds a plain pointer to a local cell and outlives it, so the pointer is cleared
  // before the cell goes away.
  section->definedUnitCell = nullptr;
}

TEST_F(CrossSectionDraw, ACompleteUnitCellShowsItsEdges) {
  HideAllAtoms();
  TUnitCell cell(section.get());
  section->definedUnitCell = &cell;
  cell.origin = FPoint3D(4, -4, 0);
  cell.edgeAEnd = FPoint3D(16, -4, 0);
  cell.edgeBEnd = FPoint3D(4, 4, 0);
  cell.originSet = cell.edgeASet = true;
  // Only O, A and B are given; the fourth corner follows as A + B - O = (16, 4), and the edge from
  // A to it is probed below.
  ASSERT_TRUE(cell.DefineCell());
  const QImage image = Render();
  const QPoint o = Screen(4, -4), a = Screen(16, -4), b = Screen(4, 4), ab = Screen(16, 4);
  EXPECT_TRUE(IsBlack(image.pixel((o + a) / 2)));
  EXPECT_TRUE(IsBlack(image.pixel((o + b) / 2)));
  EXPECT_TRUE(IsBlack(image.pixel((a + ab) / 2)));
  EXPECT_TRUE(IsWhite(image.pixel((o + ab) / 2 + QPoint(5, 0))));  // inside the face
  section->definedUnitCell = nullptr;
}

}  // namespace
