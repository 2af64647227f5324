// Snap grid: snapping, alignment, the lines it draws and its inspector.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <set>

#include "app/TGridInspectorDialog.h"
#include "core/TGrid.h"
#include "tests/core/PainterTestUtil.h"

TEST(Grid, ConstrainedPointSnapsToTheNearestCrossingHalvesUp) {
  TGrid g(nullptr);
  g.snap = true;
  // The expected values follow the initial spacing of 20 and floor(v / 20 + 0.5) * 20, so halves
  // go up for negative values too: 30 gives 40, but -30 gives -20 and -10 gives 0.
  struct Case {
    double x, y, ex, ey;
  } cases[] = {
      {29, 31, 20, 40},  {30, 10, 40, 20},  {0, 0, 0, 0},        {9.99, 10, 0, 20},
      {-29, -31, -20, -40}, {-30, -10, -20, 0}, {55.5, 1000, 60, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    QPointF p(c.x, c.y);
    QPointF r = g.constrainedPoint(p);
    // The point is changed in place as well as returned, so both are checked.
    EXPECT_EQ(p, QPointF(c.ex, c.ey));
    EXPECT_EQ(r, p);
  }
  // Other spacings.
  g.spacing = 7.5f;
  // 11.25 / 7.5 is exactly 1.5 and goes up to 2 steps, 15; 3.7 is just under half a step and goes
  // to 0.
  QPointF p(11.25, 3.7);
  EXPECT_EQ(g.constrainedPoint(p), QPointF(15, 0));
}

TEST(Grid, ConstrainedPointLeavesThePointWithoutSnapOrSpacing) {
  TGrid g(nullptr);
  QPointF p(29, 31);
  EXPECT_EQ(g.constrainedPoint(p), QPointF(29, 31));  // snap off
  g.snap = true;
  g.spacing = 0.0f;
  EXPECT_EQ(g.constrainedPoint(p), QPointF(29, 31));
  g.spacing = -5.0f;
  EXPECT_EQ(g.constrainedPoint(p), QPointF(29, 31));
}

TEST(Grid, AlignedRectMovesEveryEdgeIgnoringSnap) {
  TGrid g(nullptr);  // snap off: alignedRect does not look at it
  // Edges snap one by one, so the size can change or collapse. In the first row top 31 and bottom
  // 49 both go to 40, leaving height 0, while 29 and 51 go to 20 and 60.
  struct Case {
    QRectF in, out;
  } cases[] = {
      {QRectF(29, 31, 22, 18), QRectF(20, 40, 40, 0)},
      {QRectF(5, 5, 30, 30), QRectF(0, 0, 40, 40)},
      {QRectF(-11, 9, 2, 52), QRectF(-20, 0, 20, 60)},
  };
  for (const Case& c : cases) {
    QRectF r = c.in;
    QRectF back = g.alignedRect(r);
    EXPECT_EQ(r, c.out);
    EXPECT_EQ(back, c.out);
  }
}

TEST(Grid, DrawsLinesOnEveryMultipleWithinTheArea) {
  QWidget area;
  TGrid g(&area);
  g.visible = true;
  QImage img = paintertest::Canvas(80, 80);
  QPainter p(&img);
  p.translate(20, 20);  // area coordinates -15 .. 45 land on 5 .. 65
  QPen pen(Qt::red, 0);
  p.setPen(pen);
  // Built from two corners, a QRect includes both, so the area ends at 45, which is image pixel
  // 65.
  QRect r(QPoint(-15, -15), QPoint(45, 45));
  g.Draw(p, r);
  EXPECT_EQ(p.pen(), pen);  // restored
  p.end();
  const QRgb grey = qRgb(150, 150, 150);
  std::set<int> columns, rows;
  for (int x = 0; x < 80; ++x)
    if (img.pixel(x, 30) == grey) columns.insert(x);  // a row between grid lines
  for (int y = 0; y < 80; ++y)
    if (img.pixel(30, y) == grey) rows.insert(y);
  EXPECT_EQ(columns, (std::set<int>{20, 40, 60}));  // x = 0, 20, 40; -20 and 60 lie outside
  EXPECT_EQ(rows, (std::set<int>{20, 40, 60}));
  // Lines at 0, 20, 40 in area coordinates run from the top to the bottom of the area.
  EXPECT_EQ(img.pixel(20, 5), grey);
  EXPECT_EQ(img.pixel(20, 65), grey);
  EXPECT_EQ(img.pixel(20, 66), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(4, 20), qRgb(255, 255, 255));
}

TEST(Grid, DrawsNothingWhenHiddenOrWithoutSpacing) {
  TGrid g(nullptr);
  QRect r(QPoint(0, 0), QPoint(63, 63));
  // Each variant breaks one condition alone: first hidden with a good spacing, then visible with
  // spacing 0.
  for (int variant = 0; variant < 2; ++variant) {
    g.visible = variant == 1;
    g.spacing = variant == 1 ? 0.0f : 20.0f;
    QImage img = paintertest::Canvas();
    {
      // The inner scope ends the painter before the image is read.
      QPainter p(&img);
      g.Draw(p, r);
    }
    EXPECT_TRUE(paintertest::InkBox(img).isEmpty()) << variant;
  }
}

TEST(Grid, DestroyingTheInspectedGridDetachesAndHidesTheInspector) {
  QWidget area;
  auto* kept = new TGrid(&area);
  auto* doomed = new TGrid(&area);
  {
    TGridInspectorDialog dialog(doomed, nullptr);
    // Lets show() make the dialog count as visible without putting a window on the screen.
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    EXPECT_EQ(gGridInspectorDialog, &dialog);
    dialog.show();
    delete kept;  // not the inspected grid: nothing changes
    EXPECT_EQ(dialog.inspectedGrid(), doomed);
    EXPECT_TRUE(dialog.isVisible());
    // The dialog outlives the grid it inspects, so the grid's destruction must clear the dialog's
    // pointer, or it would dangle.
    delete doomed;
    EXPECT_EQ(dialog.inspectedGrid(), nullptr);
    EXPECT_FALSE(dialog.isVisible());
  }
  // The dialog's end resets the global pointer, which the grid below relies on when it is
  // destroyed.
  EXPECT_EQ(gGridInspectorDialog, nullptr);
  TGrid alone(&area);  // no inspector: destruction is safe
}
