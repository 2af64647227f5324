// Crystal surface planes: construction, hit test, 2D drawing and the two dialogs.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/Colors.h"
#include "core/TCrystalSurfacePlane.h"
#include "tests/common/TestSupport.h"
#include "tests/core/PainterTestUtil.h"

namespace {

// Without a crystal object the corners are their own view positions.
TCrystalSurfacePlane* square(double x0, double y0, double size, double depth) {
  auto* p = new TCrystalSurfacePlane(nullptr, FPoint3D(x0, y0, depth));
  p->AddCorner(FPoint3D(x0 + size, y0, depth));
  p->AddCorner(FPoint3D(x0 + size, y0 + size, depth));
  p->AddCorner(FPoint3D(x0, y0 + size, depth));
  return p;
}

// The plane drawn on a black 100 x 100 image.
QImage drawnOnBlack(TCrystalSurfacePlane& plane) {
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  plane.Draw(painter);
  painter.end();
  return image;
}

TEST(PlaneSurface, ConstructionAndCopy) {
  TCrystalSurfacePlane p(nullptr, FPoint3D(1, 2, 3));
  EXPECT_EQ(p.GetObjectType(), FourCC("sPln"));
  EXPECT_EQ(p.vertices.GetCount(), 1);
  EXPECT_EQ(p.opacity, 0.5f);
  EXPECT_EQ(p.color, RGBred);
  EXPECT_FALSE(p.finished);
  EXPECT_FALSE(p.hasNormal);
  p.opacity = 0.8f;
  p.finished = true;
  p.AddCorner(FPoint3D(4, 5, 6));
  TCrystalSurfacePlane copy(&p);
  EXPECT_EQ(copy.opacity, 0.5f);
  EXPECT_TRUE(copy.finished);
  EXPECT_EQ(copy.GetObjectType(), FourCC("sPln"));
  ASSERT_EQ(copy.vertices.GetCount(), 2);
  copy.vertices.GetItem(1)->x = 0;
  EXPECT_EQ(p.vertices.GetItem(1)->x, 4);
}

TEST(PlaneSurface, HitTest) {
  std::unique_ptr<TCrystalSurfacePlane> p(square(0, 0, 40, 0));  // centre (20, 20)
  struct Case {
    QPoint q;
    bool hit;
  } cases[] = {
      {{27, 20}, true},   // 7 from the centre, far from every edge
      {{20, 29}, false},  // 9 from the centre, 11 from the nearest edge
      {{20, -6}, false},  // 6 from an edge, 26 from the centre
      {{20, -4}, true},   // 4 from an edge
      {{-4, 20}, true},   // 4 from the closing edge (last corner to first)
      {{44, 44}, false},  // 5.7 beyond a corner
      {{43, 43}, true},   // 4.2 beyond a corner
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.x() << "," << c.q.y());
    EXPECT_EQ(p->InObject(c.q), c.hit);
  }
}

TEST(PlaneSurface, DrawnUnfinishedFinishedAndBehindTheView) {
  QRgb green = QColor(Qt::green).rgb();
  for (bool finished : {false, true}) {
    std::unique_ptr<TCrystalSurfacePlane> p(square(20, 20, 60, 0));
    p->finished = finished;
    QImage image = drawnOnBlack(*p);
    // The half-transparent red fill over black in the middle.
    QColor middle = QColor::fromRgb(image.pixel(50, 50));
    EXPECT_NEAR(middle.red(), 128, 2);
    EXPECT_EQ(middle.green(), 0);
    // Green corner markers only while unfinished: the arm left of corner (20, 20).
    EXPECT_EQ(image.pixel(17, 20) == green, !finished);
  }
  std::unique_ptr<TCrystalSurfacePlane> behind(square(20, 20, 60, -1));
  QImage image = drawnOnBlack(*behind);
  EXPECT_EQ(paintertest::CountColour(image, QColor(Qt::black).rgb()), 100 * 100);
}

TEST(PlaneSurface, TwoCornersGiveMarkersAndARedLine) {
  TCrystalSurfacePlane p(nullptr, FPoint3D(20, 50, 0));
  p.AddCorner(FPoint3D(80, 50, 0));
  QImage image = drawnOnBlack(p);
  // The line, 4 pixels wide about y = 50: rows 48 to 51.
  EXPECT_EQ(image.pixel(50, 48), QColor(Qt::red).rgb());
  EXPECT_EQ(image.pixel(50, 51), QColor(Qt::red).rgb());
  EXPECT_EQ(image.pixel(50, 53), QColor(Qt::black).rgb());
  EXPECT_EQ(image.pixel(20, 47), QColor(Qt::green).rgb());  // marker arm of corner 1
  EXPECT_EQ(image.pixel(80, 47), QColor(Qt::green).rgb());  // and of corner 2
}

TEST(PlaneSurface, SelectedPlaneGetsARedOutline) {
  std::unique_ptr<TCrystalSurfacePlane> p(square(20, 20, 60, 0));
  p->finished = true;
  p->Select(true);
  QImage image = drawnOnBlack(*p);
  EXPECT_EQ(image.pixel(50, 21), QColor(Qt::red).rgb());  // the stroke, width 3
  EXPECT_EQ(image.pixel(56, 50), QColor(Qt::red).rgb());  // the centre cross arm
}

TEST(PlaneSurface, OpacityDialogStartsAtThePercentAndCancelKeepsIt) {
  EXPECT_EQ(TCrystalSurfacePlane::opacityPercent(0.505f), 50);
  EXPECT_EQ(TCrystalSurfacePlane::opacityPercent(1.0f), 100);

  TScriptedMessages& ui = ScriptedMessages();
  TCrystalSurfacePlane p(nullptr, FPoint3D(0, 0, 0));
  p.opacity = 0.505f;
  p.Select(true);
  ui.rangeAnswers.push_back(37);
  p.chooseOpacity();
  ASSERT_EQ(ui.rangeStarts.size(), 1u);
  EXPECT_EQ(ui.rangeStarts[0], 50);
  EXPECT_EQ(ui.texts(TUserMessageKind::PromptIntegerInRange),
            std::vector<QString>{"Plane Opacity\nEnter Opacity of plane (0-100):"});
  EXPECT_FLOAT_EQ(p.opacity, 0.37f);
  EXPECT_FALSE(p.IsSelected());

  p.Select(true);  // no answer queued: the dialog is cancelled
  p.chooseOpacity();
  ASSERT_EQ(ui.rangeStarts.size(), 2u);
  EXPECT_EQ(ui.rangeStarts[1], 37);
  EXPECT_FLOAT_EQ(p.opacity, 0.37f);
  EXPECT_FALSE(p.IsSelected());

  // An answer beyond the dialog's range cannot make the plane more than opaque.
  ui.rangeAnswers.push_back(250);
  p.chooseOpacity();
  EXPECT_FLOAT_EQ(p.opacity, 1.0f);
}

TEST(PlaneSurface, ColourDialogStartsAtThePlaneColourAndCancelKeepsIt) {
  TScriptedMessages& ui = ScriptedMessages();
  TCrystalSurfacePlane p(nullptr, FPoint3D(0, 0, 0));
  p.Select(true);
  ui.colourAnswers.push_back(QColor(0, 0, 255));
  p.chooseColor();
  ASSERT_EQ(ui.colourStarts.size(), 1u);
  EXPECT_EQ(ui.colourStarts[0], QColor(255, 0, 0));  // red, the default
  EXPECT_EQ(p.color, RGBblue);
  EXPECT_FALSE(p.IsSelected());

  p.Select(true);
  p.chooseColor();  // cancelled
  EXPECT_EQ(p.color, RGBblue);
  EXPECT_FALSE(p.IsSelected());
  EXPECT_EQ(ui.texts(TUserMessageKind::ChooseColor).size(), 2u);
  EXPECT_FLOAT_EQ(p.opacity, 0.5f);  // the colour dialog leaves the opacity alone
}

}  // namespace
