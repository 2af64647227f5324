// Guides over a drawing area: hit bands, dragging, staying on the structure
// through pan and zoom, the pull-out strips.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "drawing/TDrawingArea.h"
#include "drawing/TGuide.h"

namespace {

// The button is NoButton because no button changes state in a move, while the held buttons include
// Left, which is what marks the event as a drag.
QMouseEvent Move(QPoint p) {
  return QMouseEvent(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
}

struct GuideFixture : ::testing::Test {
  TDrawingArea area;
  QImage image{200, 100, QImage::Format_ARGB32};
  void SetUp() override { area.resize(200, 100); }
  // Drawing is the step that brings a guide's bounds in line with its stored position, so the
  // tests call this after changing the area's transform.
  void Paint(TObject& o) {
    QPainter painter(&image);
    o.Draw(painter);
  }
};

TEST_F(GuideFixture, HitBandReachesFourAboveAndThreeBelow) {
  TGuide guide(&area, 50, 40, kGuideHorizontal);
  EXPECT_EQ(guide.bounds, TRect(0, 40, 199, 40));
  // The band runs from 40 - 4 = 36 to 40 + 3 = 43, both included, so 35 and 44 are the first
  // misses.
  struct {
    int y;
    bool hit;
  } cases[] = {{36, true}, {35, false}, {43, true}, {44, false}, {40, true}};
  for (auto c : cases) {
    QPoint p(120, c.y);
    EXPECT_EQ(guide.InObject(p), c.hit) << c.y;
  }
  TGuide vertical(&area, 30, 10, kGuideVertical);
  EXPECT_EQ(vertical.bounds, TRect(30, 0, 30, 99));
  QPoint left(26, 50), right(34, 50);
  EXPECT_TRUE(vertical.InObject(left));
  EXPECT_FALSE(vertical.InObject(right));
}

TEST_F(GuideFixture, PressOnTheLineSelectsAndBesideItDeselects) {
  TGuide guide(&area, 50, 40, kGuideHorizontal);
  // Unlike the hit band, selecting needs the press, rounded to whole pixels, to be exactly on row
  // 40: 39.6 rounds to 40 and selects, 39.4 rounds to 39 and deselects. One guide goes through the
  // list, so each miss also clears the selection left by the hit before it.
  struct {
    QPointF p;
    bool selected;
  } presses[] = {{{10, 40}, true}, {{10, 41}, false}, {{150.4, 39.6}, true}, {{10, 39.4}, false}};
  for (auto c : presses) {
    QMouseEvent e(QEvent::MouseButtonPress, c.p, c.p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(guide.mousePressEvent(&e, 0));
    EXPECT_EQ(guide.selected, c.selected) << c.p.x() << "," << c.p.y();
  }
}

TEST_F(GuideFixture, DraggingOutsideTheAreaPutsTheGuideOnTheEdge) {
  area.magnification = 2;
  area.xOffset = 10;
  TGuide guide(&area, 50, 40, kGuideVertical);
  EXPECT_FLOAT_EQ(guide.position[0], 20);  // (50 - 10) / 2
  QMouseEvent inside = Move({70, 30});
  EXPECT_TRUE(guide.mouseMoveEvent(&inside, 0));
  EXPECT_EQ(guide.bounds, TRect(70, 0, 70, 99));
  EXPECT_FLOAT_EQ(guide.position[0], 30);
  // With 200 columns, x 200 is the first one outside. The refused move leaves the bounds alone but
  // has changed the stored position, which the next Draw turns into screen x 0, or (0 - 10) / 2 =
  // -5 in the structure.
  QMouseEvent beyond = Move({200, 30});
  EXPECT_FALSE(guide.mouseMoveEvent(&beyond, 0));
  EXPECT_EQ(guide.bounds, TRect(70, 0, 70, 99));  // not redrawn yet
  Paint(guide);
  EXPECT_EQ(guide.bounds, TRect(0, 0, 0, 99));  // screen x 0 after all
}

TEST_F(GuideFixture, GuideStaysOnTheStructurePointThroughZoomAndPan) {
  TGuide guide(&area, 60, 30, kGuideHorizontal);
  TGuide vertical(&area, 60, 30, kGuideVertical);
  // Zoom by 2 about the centre (100, 50).
  area.magnification = 2;
  // The offset that keeps a point fixed is centre - m x centre: structure x 100 maps to 2 x 100 -
  // 100 = 100.
  area.xOffset = 100 - 2 * 100;
  area.yOffset = 50 - 2 * 50;
  Paint(guide);
  Paint(vertical);
  EXPECT_EQ(guide.bounds.top, 10);  // 50 + 2 x (30 - 50)
  EXPECT_EQ(vertical.bounds.left, 20);  // 100 + 2 x (60 - 100)
  area.xOffset += 15;
  Paint(vertical);
  EXPECT_EQ(vertical.bounds.left, 35);
}

TEST_F(GuideFixture, CentreCrossMarksTheCentreAndDrawsInBlack) {
  image.fill(Qt::white);
  TCenterGuide cross(&area);
  {
    QPainter painter(&image);
    cross.Draw(painter);
  }
  EXPECT_EQ(cross.horizontal->bounds, TRect(0, 50, 199, 50));
  EXPECT_EQ(cross.vertical->bounds, TRect(100, 0, 100, 99));
  EXPECT_EQ(QColor(image.pixel(5, 50)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(100, 90)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(5, 49)), QColor(Qt::white));
}

TEST_F(GuideFixture, StripsCoverTheTopAndLeftEdges) {
  // The two strips share no pixel: the top one owns rows 0 to 7 over the full width, the left one
  // begins at row 8.
  TCreateGuideControl top(kGuideHorizontal, &area), left(kGuideVertical, &area);
  struct {
    TCreateGuideControl* strip;
    QPoint p;
    bool in;
  } cases[] = {{&top, {199, 7}, true}, {&top, {0, 8}, false}, {&top, {200, 0}, false},
               {&left, {7, 8}, true}, {&left, {7, 7}, false}, {&left, {8, 50}, false}, {&left, {0, 99}, true}};
  for (auto c : cases) EXPECT_EQ(c.strip->inControl(c.p), c.in) << c.p.x() << "," << c.p.y();
  area.resize(300, 120);
  Paint(top);  // follows the area's size
  QPoint far(299, 3);
  EXPECT_TRUE(top.inControl(far));
}

TEST(GuideControl, FixedThicknessAndParentCoordinates) {
  QWidget parent;
  parent.resize(100, 100);
  // Declared after its parent so that it is destroyed first; otherwise the parent would delete a
  // child that lives on the stack.
  TGuideControl h(kGuideHorizontal, &parent);
  h.setGeometry(0, 0, 100, 8);
  EXPECT_EQ(h.height(), 8);
  QPoint in(50, 7), out(50, 8);
  EXPECT_TRUE(h.inControl(in));
  EXPECT_FALSE(h.inControl(out));
}

}  // namespace
