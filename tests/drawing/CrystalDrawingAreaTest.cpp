// The crystal drawing area's painting ground, background image and conversions.
#include <gtest/gtest.h>

#include <QImage>

#include "image/TImage.h"
#include "tests/drawing/CrystalAreaTestSupport.h"

using namespace crystalarea;

namespace {

TEST(CrystalDrawingArea, WindowColourFillsTheGround) {
  struct Case {
    int colour;
    QColor corner;  // the pixel at (2, 2), away from the crystal
  } cases[] = {{0, Qt::magenta}, {1, Qt::black}, {2, Qt::white}, {6, QColor(0, 128, 255)}, {7, Qt::magenta}};
  for (const Case& c : cases) {
    Scene s;
    s.window.colour = c.colour;
    QImage image(300, 300, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    s.area->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QColor got = image.pixelColor(2, 2);
    EXPECT_NEAR(got.red(), c.corner.red(), 1) << c.colour;
    EXPECT_NEAR(got.green(), c.corner.green(), 1) << c.colour;
    EXPECT_NEAR(got.blue(), c.corner.blue(), 1) << c.colour;
  }
}

TEST(CrystalDrawingArea, BackgroundImageScalesToTheCrystalByItsCalibration) {
  struct Case {
    int unitKind;
    float perPixel;
    TRect bounds;
  } cases[] = {
      {2, 0.5f, TRect(175, 137, 424, 261)},  // 0.5 nm = 5 A per pixel at 0.5 pixel per A: 250 x 125
      {1, 5.0f, TRect(175, 137, 424, 261)},  // the same in Angstrom
      {0, 0.5f, TRect(1, 2, 3, 4)},          // pixels: left as it was
  };
  for (const Case& c : cases) {
    Scene s;
    auto* image = new TImage(100, 50);
    image->unitKind = c.unitKind;
    image->scaleX = c.perPixel;
    TRect start(1, 2, 3, 4);
    image->SetRect(start);
    s.area->setBackgroundImage(image);
    EXPECT_EQ(image->drawingArea, s.area);
    s.crystal->scale = 0.5f;
    s.area->imageCenter = QPoint(300, 200);
    s.area->scaleImageToModel();
    EXPECT_EQ(image->bounds, c.bounds) << c.unitKind;
  }
}

TEST(CrystalDrawingArea, ArrowKeysMoveASelectedBackgroundImageAndItsCentre) {
  Scene s;
  auto* image = new TImage(10, 10);
  TRect start(20, 20, 30, 30);
  image->SetRect(start);
  image->Select(true);
  s.area->setBackgroundImage(image);
  s.area->imageCenter = QPoint(25, 25);
  Key(s.area, Qt::Key_Left);
  Key(s.area, Qt::Key_Up);
  EXPECT_EQ(image->bounds, TRect(19, 19, 29, 29));
  EXPECT_EQ(s.area->imageCenter, QPoint(24, 24));
  EXPECT_FLOAT_EQ(s.crystal->rotationAngleX, 0);  // the crystal stayed
  s.area->imageScaled = true;
  Key(s.area, Qt::Key_X);  // deletes the image and the scaled flag
  EXPECT_EQ(s.area->backgroundImage, nullptr);
  EXPECT_FALSE(s.area->imageScaled);
}

TEST(CrystalDrawingArea, PointsToTheScreenTruncateWhereToTheCrystalRounds) {
  Scene s;
  // A crystal object point and a screen point go through the crystal's view.
  for (QPoint start : {QPoint(3, 4), QPoint(-2, 7)}) {
    TVector v(start.x(), start.y(), 0, 0);
    s.crystal->ConvertFromCrystalObjectXYZToViewVector(v);
    QPoint p = start;
    s.area->ObjectToScreen(p);
    EXPECT_EQ(p, QPoint(int(v.x), int(v.y)));
    TVector w(p.x(), p.y(), 0, 0);
    s.crystal->ConvertFromViewToCrystalObjectXYZVector(w);
    QPoint q = p;
    s.area->ScreenToObject(q);
    EXPECT_EQ(q, QPoint(inear(w.x), inear(w.y)));
  }
}

}  // namespace

namespace {
TEST(CrystalDrawingArea, PointerAndHandDragASelectedBackgroundImage) {
  for (int tool : {kToolPointer, kToolHand}) {
    SCOPED_TRACE(tool);
    Scene s;
    s.Tool(tool);
    auto* image = new TImage(40, 40);
    TRect start(5, 5, 45, 45);
    image->SetRect(start);
    s.area->setBackgroundImage(image);
    image->Select(true);
    QPoint press(10, 10);
    ASSERT_TRUE(image->InObject(press));  // as a press there does: the image holds the drag point
    Mouse(s.area, QEvent::MouseMove, QPointF(17, 13));
    EXPECT_EQ(image->bounds, TRect(12, 8, 52, 48));
  }
}
}  // namespace
