// The drawing-area base: its mapping at several zooms and pans, its display
// objects and the pinch.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPinchGesture>
#include <QPaintEvent>
#include <vector>

#include "drawing/TDrawingArea.h"

namespace {

// A display object that logs what the area asks of it.
class LoggingObject : public TObject {
 public:
  // Objects in one test share the log, so the order of ids in it is the order of drawing.
  LoggingObject(std::vector<int>* log, int id, bool sel = false) : log_(log), id_(id) { selected = sel; }
  void Draw(QPainter&) override { log_->push_back(id_); }
  // Sums the offsets and leaves the bounds alone, so a test can read the total shift directly.
  void Shift(short dx, short dy) override { shifted += QPoint(dx, dy); }
  QPoint shifted{0, 0};

 private:
  std::vector<int>* log_;
  int id_;
};

// Counts repaints by swallowing paint events.
class CountingArea : public TDrawingArea {
 public:
  int paints = 0;
  // Each event is counted and still passed to the base class. One repaint may count twice, as a
  // request and as a paint, so compare the count only with zero.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint) ++paints;
    return TDrawingArea::event(e);
  }
};

TEST(DrawingArea, FreshAreaIsTheIdentityAndResetRestoresIt) {
  TDrawingArea area;
  QPoint p(3, 4);
  area.ObjectToScreen(p);
  EXPECT_EQ(p, QPoint(3, 4));
  area.magnification = 3;
  area.xOffset = 7;
  area.pinchBase = 2;
  area.ResetPanAndZoom();
  area.ScreenToObject(p);
  EXPECT_EQ(p, QPoint(3, 4));
  EXPECT_EQ(area.pinchBase, 2.0);  // left alone
}

// Screen = object x magnification + offset, and the inverse subtracts the offset first. With
// magnification 2 and offset 10, a screen x of 15 gives 2.5, which the point form turns into 3.
// Halves go away from zero, so -0.5 becomes -1.
TEST(DrawingArea, PointConversionsRoundAndRectanglesTruncate) {
  struct Case {
    double m, ox, oy;
    QPoint in;
    bool toObject;
    QPoint out;
  } cases[] = {
      {2, 10, 20, {2, 3}, false, {14, 26}},
      {2, 10, 20, {15, 21}, true, {3, 1}},  // 2.5 and 0.5 round up
      {2, 10, 20, {13, 19}, true, {2, -1}},  // -0.5 rounds away from zero
      {0.5, 0, 0, {3, 5}, false, {2, 3}},   // 1.5 and 2.5 away from zero
      {0.5, 0, 0, {3, 5}, true, {6, 10}},
      {0.5, -4, 6, {1, 1}, true, {10, -10}},
  };
  for (const Case& c : cases) {
    TDrawingArea area;
    area.magnification = c.m;
    area.xOffset = c.ox;
    area.yOffset = c.oy;
    QPoint p = c.in;
    if (c.toObject) area.ScreenToObject(p);
    else area.ObjectToScreen(p);
    EXPECT_EQ(p, c.out) << c.m << " " << c.in.x() << "," << c.in.y();
  }
  TDrawingArea area;
  area.magnification = 2;
  area.xOffset = 10;
  area.yOffset = 20;
  QRect r(QPoint(15, 21), QPoint(15, 21));
  area.ScreenToObject(r);
  EXPECT_EQ(r.topLeft(), QPoint(2, 0));  // truncated, where the point form rounds
}

// Going to object coordinates keeps fractions, but going to the screen rounds even in floating
// point: 3 x 0.5 = 1.5 becomes 2. With offsets 1 and 2, the rectangle's bottom is (6 - 2) / 0.5 =
// 8. Three-dimensional points pass through unchanged both ways.
TEST(DrawingArea, FloatingFormsAtHalfMagnification) {
  TDrawingArea area;
  area.magnification = 0.5;
  FPoint f(3, 5);
  area.ScreenToObject(f);
  EXPECT_DOUBLE_EQ(f.x, 6);
  EXPECT_DOUBLE_EQ(f.y, 10);
  FPoint g(3, 5);
  area.ObjectToScreen(g);
  EXPECT_DOUBLE_EQ(g.x, 2);
  EXPECT_DOUBLE_EQ(g.y, 3);
  area.xOffset = 1;
  area.yOffset = 2;
  FRect fr;
  fr.top = 2; fr.left = 1; fr.bottom = 6; fr.right = 5;
  area.ScreenToObject(fr);
  EXPECT_DOUBLE_EQ(fr.top, 0);
  EXPECT_DOUBLE_EQ(fr.left, 0);
  EXPECT_DOUBLE_EQ(fr.bottom, 8);
  EXPECT_DOUBLE_EQ(fr.right, 8);
  EXPECT_DOUBLE_EQ(area.ScreenToObjectX(2.0), 2.0);
  EXPECT_EQ(area.ObjectToScreenY(3), 4);  // 3.5 rounds to 4
  FPoint3D q(1, 2, 3);
  EXPECT_EQ(area.ScreenToObject(q), q);
  EXPECT_EQ(area.ObjectToScreen(q), q);
}

TEST(DrawingArea, ObjectsDrawOldestFirstAndSelectionPicksTheNewest) {
  std::vector<int> log;
  TDrawingArea area;
  auto* a = new LoggingObject(&log, 1, true);
  auto* b = new LoggingObject(&log, 2);
  auto* c = new LoggingObject(&log, 3, true);
  area.AddObject(a);
  area.AddObject(b);
  area.AddObject(c);
  // Adding an object also makes it current and links it back to its area.
  EXPECT_EQ(area.currentObject, c);
  EXPECT_EQ(a->drawingArea, &area);
  QImage image(10, 10, QImage::Format_ARGB32);
  QPainter painter(&image);
  area.DrawObjects(painter);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(area.IsAnyObjectSelected());
  EXPECT_EQ(area.currentObject, c);  // the newer of the two
  area.ShiftSelectedObjects(2, -1);
  EXPECT_EQ(a->shifted, QPoint(2, -1));
  EXPECT_EQ(b->shifted, QPoint(0, 0));
  area.SelectAllObjects();
  // Selecting walks from newest to oldest and makes each object current in turn, so the oldest is
  // left as the current one.
  EXPECT_EQ(area.currentObject, a);  // the oldest is visited last
  area.DeleteSelectedObjects();
  EXPECT_EQ(area.displayList->count, 0);
  EXPECT_EQ(area.currentObject, nullptr);
  EXPECT_FALSE(area.IsAnyObjectSelected());
}

// Each match overwrites the current object on the way from newest to oldest, so inside1 ends up
// current although inside2 was added later.
TEST(DrawingArea, SelectingInARectangleLeavesTheOldestMatchCurrent) {
  std::vector<int> log;
  TDrawingArea area;
  auto* inside1 = new LoggingObject(&log, 1);
  auto* outside = new LoggingObject(&log, 2);
  auto* inside2 = new LoggingObject(&log, 3);
  inside1->bounds = TRect(1, 1, 4, 4);
  outside->bounds = TRect(50, 50, 60, 60);
  inside2->bounds = TRect(2, 2, 5, 5);
  for (TObject* o : {static_cast<TObject*>(inside1), static_cast<TObject*>(outside), static_cast<TObject*>(inside2)})
    area.AddObject(o);
  TRect r(0, 0, 20, 20);
  area.SelectObjectsInRect(r);
  EXPECT_TRUE(inside1->selected);
  EXPECT_TRUE(inside2->selected);
  EXPECT_FALSE(outside->selected);
  EXPECT_EQ(area.currentObject, inside1);
}

TEST(DrawingArea, NoRepaintWhenNothingCanChange) {
  CountingArea area;
  area.resize(20, 20);
  area.show();
  QCoreApplication::processEvents();
  // Showing the widget paints it, so those events are processed first and the count starts afresh.
  // Repaints are queued, hence the processEvents call before each check.
  area.paints = 0;
  area.DeselectAllObjects();  // no list
  std::vector<int> log;
  // The object is selected, so the zero shift is skipped for its distance and not for want of a
  // target.
  area.AddObject(new LoggingObject(&log, 1, true));
  area.ShiftSelectedObjects(0, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(area.paints, 0);
  area.ShiftSelectedObjects(1, 0);
  QCoreApplication::processEvents();
  EXPECT_GT(area.paints, 0);
}

// A pinch scales the magnification saved at touch start, not the current one. The zoom of 3 set in
// between is therefore overwritten by 2 x 1.5, and the second factor gives 2 x 2 = 4 instead of
// building on the first.
TEST(DrawingArea, PinchScalesFromTheMagnificationAtTouchStart) {
  TDrawingArea area;
  area.magnification = 2;
  QEvent touch(QEvent::TouchBegin);
  // The event handler is protected in widgets but public in QObject; the call through the base is
  // virtual and still reaches the area.
  EXPECT_TRUE(static_cast<QObject&>(area).event(&touch));
  EXPECT_EQ(area.pinchBase, 2.0);
  area.magnification = 3;  // zoomed some other way meanwhile
  QPinchGesture pinch;
  pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
  pinch.setScaleFactor(1.5);
  area.pinchTriggered(&pinch);
  EXPECT_DOUBLE_EQ(area.magnification, 3.0);  // base 2 x 1.5
  pinch.setScaleFactor(2.0);
  area.pinchTriggered(&pinch);
  EXPECT_DOUBLE_EQ(area.magnification, 4.0);
}

}  // namespace
