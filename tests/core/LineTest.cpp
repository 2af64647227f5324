// Line annotation objects: construction, hit tests, handle and whole-line drags,
// Shift constraints, limits, angles and the arrow heads.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/TWindow.h"
#include "core/KeyState.h"
#include "core/TLine.h"
#include "tests/core/LineTestUtil.h"
#include "tests/core/PainterTestUtil.h"

using namespace linetest;

namespace {
// Built from two points, so both corners belong to the rectangle. A line made without a window has
// this limit, even when a limit was passed in.
const QRect kNoLimit(QPoint(-32767, -32767), QPoint(32767, 32767));

// A window with magnification and pan, so screen = object x 2 + (10, 5).
struct ZoomedWindow {
  // Tests declare this struct before the lines that take the window's address, so the window is
  // destroyed after them.
  TWindow w;
  ZoomedWindow() {
    w.resize(200, 100);
    w.magnification = 2.0;
    w.panX = 10;
    w.panY = 5;
  }
};
}  // namespace

// A line of no length counts as not yet drawn: it is neither complete nor selected, and its bounds
// are a rectangle with right and bottom below left and top, so they enclose nothing.
TEST(Line, EqualEndsGiveAnIncompleteUnselectedLine) {
  TLine l(10, 10, 10, 10, nullptr, nullptr);
  EXPECT_FALSE(l.complete);
  EXPECT_FALSE(l.selected);
  EXPECT_EQ(l.bounds, TRect(0, 0, -1, -1));
  EXPECT_EQ(l.GetObjectType(), FourCC("line"));
  char text[256];
  // The qualified name calls the base version directly, past any override, and the text is written
  // into the caller's buffer.
  l.TObject::GetObjectInfoText(text);
  EXPECT_STREQ(text, "Line");
  EXPECT_EQ(l.limit, kNoLimit);
  EXPECT_EQ(l.partCode, 0);
}

TEST(Line, CompleteLineIsSelectedWithBoundsGrownByFour) {
  TLine l(0, 0, 100, 0, nullptr, nullptr);
  EXPECT_TRUE(l.complete);
  EXPECT_TRUE(l.selected);
  EXPECT_EQ(l.bounds, TRect(-4, -4, 104, 4));
  EXPECT_EQ(l.lineWidth, 1.0f);
  EXPECT_EQ(l.color, RGBblack);
}

// The ends are given in object units, while screenStart, screenEnd, bounds and limit are in window
// pixels. The end (50, 20) becomes (50 x 2 + 10, 20 x 2 + 5) = (110, 45), and the bounds add 4
// pixels after that conversion, giving 114 and 49. The default limit is the 200 x 100 window
// written with inclusive corners, hence 199 and 99.
TEST(Line, WindowConvertsEndsAndGivesTheDefaultLimit) {
  ZoomedWindow zw;
  TLine l(0, 0, 50, 20, &zw.w, nullptr);
  EXPECT_EQ(l.screenStart.x, 10);
  EXPECT_EQ(l.screenStart.y, 5);
  EXPECT_EQ(l.screenEnd.x, 110);
  EXPECT_EQ(l.screenEnd.y, 45);
  EXPECT_EQ(l.bounds, TRect(6, 1, 114, 49));
  EXPECT_EQ(l.limit, QRect(QPoint(0, 0), QPoint(199, 99)));
  QRect given(QPoint(5, 5), QPoint(50, 50));
  TLine g(0, 0, 5, 5, &zw.w, &given);
  EXPECT_EQ(g.limit, given);
  TLine none(0, 0, 5, 5, nullptr, &given);  // ignored without a window
  EXPECT_EQ(none.limit, kNoLimit);
}

// This constructor takes a window position. The line starts out with part code 11, the end handle,
// so the next mouse move pulls the end without a press event before it. The anchor stays in window
// pixels (30) while startPoint is in object units (10).
TEST(Line, MouseLineStartsAtThePressPointPullingItsEnd) {
  ZoomedWindow zw;
  QPoint p(30, 25);
  TLine l(p, &zw.w, &RGByellow, nullptr);
  EXPECT_EQ(l.color, RGByellow);
  EXPECT_EQ(l.partCode, 11);
  EXPECT_FALSE(l.complete);
  EXPECT_FALSE(l.selected);
  EXPECT_EQ(l.startPoint.x, 10);  // (30 - 10) / 2
  EXPECT_EQ(l.startPoint.y, 10);  // (25 - 5) / 2
  EXPECT_EQ(l.anchor.x, 30);
  EXPECT_EQ(l.limit, QRect(QPoint(0, 0), QPoint(199, 99)));
  // The rounded position (70, 45) maps back to ((70 - 10) / 2, (45 - 5) / 2) = (30, 20).
  auto e = Move(70.4, 44.6);  // rounds to (70, 45)
  EXPECT_TRUE(l.mouseMoveEvent(&e, 0));
  EXPECT_EQ(l.endPoint.x, 30);
  EXPECT_EQ(l.endPoint.y, 20);
  EXPECT_EQ(l.startPoint.x, 10);
}

// Part 1 is the shaft, 10 the start handle and 11 the end handle. A handle reaches 4 pixels from
// its end inclusive, so x = 104 hits and 105 misses, while the shaft is hit at 3 pixels and missed
// at 4. Near an end the handle wins over the shaft.
TEST(Line, HitTable) {
  TLine l(0, 0, 100, 0, nullptr, nullptr);
  struct Case {
    int x, y;
    bool hit;
    int part;
  } cases[] = {
      {50, 3, true, 1},   {50, -3, true, 1},  {50, 4, false, 0},  {105, 0, false, 0}, {-5, 0, false, 0},
      {104, 0, true, 11}, {104, 4, true, 11}, {-4, -4, true, 10}, {4, 4, true, 10},   {96, -4, true, 11},
  };
  // One line serves all the cases, so a miss that follows a hit also shows that InObject sets
  // partCode back to 0 and leaves nothing of the last hit.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    QPoint p(c.x, c.y);
    EXPECT_EQ(l.InObject(p), c.hit);
    EXPECT_EQ(l.partCode, c.part);
  }
  // Anchors: on the line the press point, on a handle the opposite end.
  QPoint onLine(40, 2), onStart(1, 1);
  // The anchor is the point a later drag works from: the press point when the whole line moves,
  // the fixed opposite end when a handle is pulled.
  l.InObject(onLine);
  EXPECT_EQ(l.anchor.x, 40);
  EXPECT_EQ(l.anchor.y, 2);
  l.InObject(onStart);
  EXPECT_EQ(l.anchor.x, 100);
  EXPECT_EQ(l.anchor.y, 0);
}

TEST(Line, HitsWithinFourPixelsOfASlantedLine) {
  // (0,0)-(40,30): unit normal (-0.6, 0.8); distance of (x, y) from the line is |0.8 x - 0.6 y| / 1.
  TLine l(0, 0, 40, 30, nullptr, nullptr);
  // Multiplying a point by the unit normal gives its distance: (18, 18) gives -10.8 + 14.4 = 3.6,
  // a hit, and (18, 19) gives -10.8 + 15.2 = 4.4, a miss. The points stay more than 4 pixels from
  // both ends in x or y, so no handle can answer for the shaft.
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{19, 17, true}, {18, 18, true}, {17, 19, false}, {18, 19, false}, {21, 13, true}, {23, 11, false}};
  for (const Case& c : cases) {
    QPoint p(c.x, c.y);
    EXPECT_EQ(l.InObject(p), c.hit) << c.x << "," << c.y;
  }
}

// With both ends at (50, 50) the shaft has no direction to measure from. The two handles cover the
// same square, and the start handle (10) is the one reported, although the constructor had left
// 11.
TEST(Line, CoincidingEndsHitOnlyThroughTheHandles) {
  QPoint at(50, 50);
  TLine l(at, nullptr, &RGBblack, nullptr);
  QPoint near(52, 53), off(56, 50);
  EXPECT_TRUE(l.InObject(near));
  EXPECT_EQ(l.partCode, 10);
  EXPECT_FALSE(l.InObject(off));
  EXPECT_EQ(l.partCode, 0);
}

// The press returns false for a hit as well as for a miss, so its result is seen in selected and
// partCode. After a miss partCode is 0 and the following move is not taken.
TEST(Line, PressSelectsOrDeselects) {
  TLine l(0, 0, 100, 0, nullptr, nullptr);
  auto miss = Press(50, 30);
  EXPECT_FALSE(l.mousePressEvent(&miss, 0));
  EXPECT_FALSE(l.selected);
  EXPECT_EQ(l.partCode, 0);
  auto e = Move(80, 80);
  EXPECT_FALSE(l.mouseMoveEvent(&e, 0));
  auto hit = Press(49.6, 2.5);  // rounds to (50, 3)
  EXPECT_FALSE(l.mousePressEvent(&hit, 0));
  EXPECT_TRUE(l.selected);
  EXPECT_EQ(l.partCode, 1);
}

// Pulling the start handle swaps the ends: the fixed end (100, 0), stored as anchor by the press,
// becomes startPoint, and the mouse position becomes endPoint. Code that relies on the direction
// of a line must allow for this.
TEST(Line, DraggingTheStartHandleTurnsTheLine) {
  TLine l(0, 0, 100, 0, nullptr, nullptr);
  auto press = Press(0, 0);
  l.mousePressEvent(&press, 0);
  ASSERT_EQ(l.partCode, 10);
  auto move = Move(200, 50);
  EXPECT_TRUE(l.mouseMoveEvent(&move, 0));
  EXPECT_EQ(l.startPoint.x, 100);
  EXPECT_EQ(l.startPoint.y, 0);
  EXPECT_EQ(l.endPoint.x, 200);
  EXPECT_EQ(l.endPoint.y, 50);
}

// The ratio of |dy| to |dx| picks the direction: 4/10 is horizontal, 5/10 up to 15/10 is diagonal,
// and 16/10 is vertical. A diagonal keeps dx and gives dy the same size with its own sign, so
// (-10, 9) becomes (-10, 10).
TEST(Line, ShiftBendsTheEndToHorizontalVerticalOrDiagonal) {
  struct Case {
    int dx, dy;  // mouse relative to the anchor
    int ex, ey;  // resulting end relative to the anchor
  } cases[] = {
      {10, 4, 10, 0},    {10, -10, 10, -10}, {3, 10, 0, 10},  {0, -7, 0, -7},   {10, 5, 10, 10},
      {10, 15, 10, 10},  {10, 16, 0, 16},    {-10, 4, -10, 0}, {-10, 9, -10, 10}, {-8, -8, -8, -8},
  };
  for (int viaFlag = 0; viaFlag < 2; ++viaFlag) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (viaFlag ? " stale key flag" : " modifier"));
      QPoint at(50, 50);
      TLine l(at, nullptr, &RGBblack, nullptr);
      // Only the move's own Shift bends the line: a flag some earlier key left is no Shift.
      SetShiftKeyDown(viaFlag == 1);
      auto e = Move(50 + c.dx, 50 + c.dy, viaFlag == 0);
      EXPECT_TRUE(l.mouseMoveEvent(&e, 0));
      // The flag lives outside the line, so it is cleared before the checks and cannot reach the
      // next case or another test.
      SetShiftKeyDown(false);
      EXPECT_EQ(l.startPoint.x, 50);
      EXPECT_EQ(l.startPoint.y, 50);
      EXPECT_EQ(l.endPoint.x, 50 + (viaFlag ? c.dx : c.ex));
      EXPECT_EQ(l.endPoint.y, 50 + (viaFlag ? c.dy : c.ey));
    }
  }
  // Without Shift the end follows the mouse.
  QPoint at(50, 50);
  TLine free(at, nullptr, &RGBblack, nullptr);
  auto e = Move(63, 57);
  free.mouseMoveEvent(&e, 0);
  EXPECT_EQ(free.endPoint.x, 63);
  EXPECT_EQ(free.endPoint.y, 57);
}

// With Shift both the mouse and the bent end must lie inside the limit. For the press at (50, 90)
// and the mouse at (60, 97), dx = 10 and dy = 7 give the diagonal end (60, 100), one past the
// limit of 99.
TEST(Line, EndMovesOutsideTheLimitAreRefused) {
  TWindow w;
  w.resize(300, 300);
  QRect limit(QPoint(0, 0), QPoint(99, 99));
  struct Case {
    int ax, ay;  // anchor (press point)
    int px, py;
    bool shift;
    bool accepted;
  } cases[] = {
      {50, 50, 99, 99, false, true},
      {50, 50, 100, 60, false, false},
      {50, 90, 60, 97, true, false},   // diagonal end (60, 100) lies outside although the mouse does not
      {50, 50, 58, 57, true, true},
      {95, 50, 100, 80, true, false},  // vertical end (95, 80) inside, but the mouse is outside
      {95, 50, 99, 80, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    QPoint at(c.ax, c.ay);
    TLine l(at, &w, &RGBblack, &limit);
    auto e = Move(c.px, c.py, c.shift);
    // A refused move is still reported as handled, so only the unchanged end point tells it from
    // an accepted one.
    EXPECT_TRUE(l.mouseMoveEvent(&e, 0));
    bool moved = l.endPoint.x != c.ax || l.endPoint.y != c.ay;
    EXPECT_EQ(moved, c.accepted);
  }
}

// A step that would take an end past the limit is dropped whole, not shortened. Since the anchor
// moves on, the next step counts from the last mouse position: from 80 to 70 shifts the line by
// -10, so its start goes from 10 to 0.
TEST(Line, WholeLineDragStopsAtTheLimitWhileTheMouseMovesOn) {
  TWindow w;
  w.resize(200, 100);
  QRect limit(QPoint(0, 0), QPoint(99, 99));
  TLine l(10, 10, 50, 10, &w, &limit);
  auto press = Press(30, 10);
  l.mousePressEvent(&press, 0);
  ASSERT_EQ(l.partCode, 1);
  auto tooFar = Move(80, 10);  // end would reach 100
  EXPECT_TRUE(l.mouseMoveEvent(&tooFar, 0));
  EXPECT_EQ(l.startPoint.x, 10);
  EXPECT_EQ(l.endPoint.x, 50);
  EXPECT_EQ(l.anchor.x, 80);  // the anchor follows the mouse anyway
  auto back = Move(70, 13);
  EXPECT_TRUE(l.mouseMoveEvent(&back, 0));
  EXPECT_EQ(l.startPoint.x, 0);
  EXPECT_EQ(l.startPoint.y, 13);
  EXPECT_EQ(l.endPoint.x, 40);
  // The step is 129 - 70 = 59, and 40 + 59 = 99 is still allowed. The mouse itself is outside the
  // limit here, which does not matter when the whole line moves.
  auto edge = Move(129, 13);  // end exactly at 99
  l.mouseMoveEvent(&edge, 0);
  EXPECT_EQ(l.endPoint.x, 99);
  // An unselected line does not drag.
  l.selected = false;
  QPoint p(0, 0);
  l.Drag(p);
  EXPECT_EQ(l.endPoint.x, 99);
}

TEST(Line, DragConvertsThroughTheWindow) {
  ZoomedWindow zw;
  TLine l(0, 0, 20, 0, &zw.w, nullptr);  // screen (10,5)-(50,5)
  QPoint p(30, 5);
  // InObject has to come first: it stores the press point (30, 5) as the anchor from which Drag
  // measures its step.
  ASSERT_TRUE(l.InObject(p));
  QPoint to(40, 25);
  l.Drag(to);  // 10 right, 20 down on the screen = 5, 10 in object units
  EXPECT_EQ(l.startPoint.x, 5);
  EXPECT_EQ(l.startPoint.y, 10);
  EXPECT_EQ(l.endPoint.x, 25);
  EXPECT_EQ(l.endPoint.y, 10);
}

TEST(Line, ShiftMovesInsideTheLimitOnly) {
  TLine l(0, 0, 100, 0, nullptr, nullptr);
  l.Shift(5, 5);
  EXPECT_EQ(l.startPoint.x, 5);
  EXPECT_EQ(l.endPoint.y, 5);
  EXPECT_EQ(l.bounds, TRect(1, 1, 109, 9));
  TWindow w;
  w.resize(300, 300);
  QRect limit(QPoint(0, 0), QPoint(99, 99));
  TLine boxed(0, 0, 90, 0, &w, &limit);
  TRect before = boxed.bounds;
  // The end would reach 110, past 99, so the call changes nothing, neither the ends nor the
  // bounds.
  boxed.Shift(20, 0);
  EXPECT_EQ(boxed.endPoint.x, 90);
  EXPECT_EQ(boxed.bounds, before);
}

// Angles are positive for lines rising to the right, though y grows downwards. Exchanging the ends
// gives the same angle, which stays above -90 and at most 90, so a vertical line is 90 in both
// directions. For (0, 0)-(30, 40) it is -atan(40 / 30), about -53.13.
TEST(Line, LengthAndAngle) {
  struct Case {
    short x1, y1, x2, y2;
    float angle;
  } cases[] = {
      {0, 0, 0, 50, 90.0f},  {0, 50, 0, 0, 90.0f},   {0, 0, 10, -10, 45.0f}, {0, 0, 10, 10, -45.0f},
      {10, -10, 0, 0, 45.0f}, {0, 0, 30, 0, 0.0f},   {30, 0, 0, 0, 0.0f},    {0, 0, 30, 40, -53.130102f},
      {0, 0, -30, 40, 53.130102f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    TLine l(c.x1, c.y1, c.x2, c.y2, nullptr, nullptr);
    EXPECT_NEAR(l.GetAngle(), c.angle, 1e-4);
    EXPECT_GT(l.GetAngle(), -90.0f);
    EXPECT_LE(l.GetAngle(), 90.0f);
  }
  TLine l(0, 0, 30, 40, nullptr, nullptr);
  EXPECT_FLOAT_EQ(l.GetLength(), 50.0f);
}

// Copying a ruler gives a plain TLine. Unit, scale, width and completeness carry over, but the
// colour becomes red whatever the source had, and window, selection and limit are those of a line
// without a window. The caller owns the copy and deletes it.
TEST(Line, CopyIsAPlainLineWithoutWindow) {
  ZoomedWindow zw;
  QPoint at(30, 25);
  TRuler r(at, &zw.w, &RGBblue, nullptr);
  r.unitKind = 2;
  r.unitScale = 0.5f;
  r.lineWidth = 3.0f;
  r.complete = true;
  TObject* c = r.Copy();
  auto* copy = dynamic_cast<TLine*>(c);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetObjectType(), FourCC("line"));
  EXPECT_EQ(dynamic_cast<TRuler*>(c), nullptr);
  EXPECT_EQ(copy->color, RGBred);
  EXPECT_EQ(copy->unitKind, 2);
  EXPECT_EQ(copy->unitScale, 0.5f);
  EXPECT_EQ(copy->lineWidth, 3.0f);
  EXPECT_TRUE(copy->complete);
  EXPECT_EQ(copy->window, nullptr);
  EXPECT_EQ(copy->partCode, 0);
  EXPECT_FALSE(copy->selected);
  EXPECT_EQ(copy->limit, kNoLimit);
  delete c;
}

// ---- drawing ----

TEST(LineDraw, SelectedLineHasTwoNineByNineHandles) {
  TLine l(10, 30, 50, 30, nullptr, nullptr);
  QImage img = paintertest::Canvas();
  {
    // The inner scope ends the painter before the image is read, while the pen must be checked
    // inside it.
    QPainter p(&img);
    l.Draw(p);
    EXPECT_EQ(p.pen().color(), QColor(0, 0, 0));
    EXPECT_EQ(p.pen().widthF(), 1.0);
  }
  // Each handle reaches 4 pixels to both sides of its end, 9 x 9 = 81 pixels. They cover x = 6..14
  // and 46..54, so they do not overlap and the counts add up.
  EXPECT_EQ(paintertest::CountColour(img, qRgb(0, 255, 0)), 2 * 81);
  EXPECT_EQ(img.pixel(30, 30), qRgb(0, 0, 0));
  EXPECT_EQ(paintertest::InkBox(img), QRect(QPoint(6, 26), QPoint(54, 34)));
}

TEST(LineDraw, ArrowHeadNeedsLengthFiveVectorAlwaysHasOne) {
  // Ink left of the shaft's start comes only from a head drawn 8 pixels back from the tip.
  auto inkLeftOf = [](TLine& l, int x) {
    QImage img = paintertest::Canvas();
    {
      QPainter p(&img);
      l.Draw(p);
    }
    QRect box = paintertest::InkBox(img);
    return !box.isEmpty() && box.left() < x;
  };
  // The shaft is 4 pixels long, one short of what an arrow head needs. A head would reach back to
  // x = 14 - 8 = 6, left of the start at 10.
  TArrow shortArrow(10, 30, 14, 30, nullptr, nullptr);
  TLineVector shortVector(10, 30, 14, 30, nullptr, nullptr);
  // Selection changes what is drawn, so it is switched off to leave only shaft and head.
  shortArrow.selected = shortVector.selected = false;
  EXPECT_FALSE(inkLeftOf(shortArrow, 10));
  EXPECT_TRUE(inkLeftOf(shortVector, 10));
  TArrow five(10, 30, 15, 30, nullptr, nullptr);
  five.selected = false;
  EXPECT_TRUE(inkLeftOf(five, 10));
}

TEST(LineDraw, ArrowHeadGeometryAndColours) {
  // The head points lie 8 pixels back from the tip (50, 30) and 4 to each side. The ink starts at
  // x = 10 and not at 6, which shows that no handle is drawn at the start.
  TArrow a(10, 30, 50, 30, nullptr, nullptr);  // selected: green head, no handles
  a.color = RGBblue;
  QImage img = paintertest::Canvas();
  {
    QPainter p(&img);
    a.Draw(p);
  }
  // Head points (42, 26) and (42, 34).
  EXPECT_EQ(img.pixel(42, 26), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(42, 34), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(30, 30), qRgb(0, 0, 255));
  EXPECT_EQ(paintertest::InkBox(img), QRect(QPoint(10, 26), QPoint(50, 34)));

  // A selected vector differs from a selected arrow: its head keeps the line's colour, and the
  // only green is one handle at the tip. The head points are 10 + 8 = 18 down and 30 - 4 and 30 +
  // 4 across.
  TLineVector v(30, 50, 30, 10, nullptr, nullptr);  // pointing up, selected
  QImage vi = paintertest::Canvas();
  {
    QPainter p(&vi);
    v.Draw(p);
  }
  // One 8 x 8 handle at the tip (26..33, 6..13); head points (26, 18) and (34, 18).
  EXPECT_EQ(paintertest::CountColour(vi, qRgb(0, 255, 0)), 64);
  EXPECT_EQ(vi.pixel(26, 6), qRgb(0, 255, 0));
  EXPECT_EQ(vi.pixel(33, 13), qRgb(0, 255, 0));
  EXPECT_EQ(vi.pixel(34, 18), qRgb(0, 0, 0));
  EXPECT_EQ(vi.pixel(26, 18), qRgb(0, 0, 0));
}

TEST(LineDraw, VectorHandleHitDoesNotTouchPartCodeOrAnchor) {
  TLineVector v(0, 0, 100, 0, nullptr, nullptr);
  // Values that no hit test would produce, so any write to either field would show. The start
  // point misses because a vector has a handle only at its tip.
  v.partCode = 7;
  v.anchor = FPoint(1, 2);
  QPoint tip(104, 4), start(0, 0);
  EXPECT_TRUE(v.InHandles(tip));
  EXPECT_FALSE(v.InHandles(start));
  EXPECT_EQ(v.partCode, 7);
  EXPECT_EQ(v.anchor.x, 1);
}
