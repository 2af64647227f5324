// The 2D selections: the rectangle's info text, corner and edge drags under
// every modifier, the power-of-two square of image windows at any zoom, the
// oval's edge drags and rotated inside test, the polygon's closing click,
// inside test and keyboard shift after an anchor drag, and the oval drawing
// object's resize.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <memory>

#include "app/TWindow.h"
#include "core/FourCC.h"
#include "crystal/TSelectionArea.h"
#include "drawing/TDrawingArea.h"
#include "selection/AreaShapes.h"
#include "selection/TOval.h"
#include "selection/TOvalSelection.h"
#include "selection/TPolygonSelection.h"
#include "selection/TSelection.h"
#include "tests/common/TestSupport.h"

namespace {

// A drawing area of the given size inside a window of the given kind; the
// area's mapping is screen = object x magnification + offset.
struct AreaInWindow {
  // The destructor deletes just the window and leaves the area to go with it as its child. Tests
  // declare the scene before their selections, so the selections are destroyed first, while the
  // area they point to still exists.
  TWindow* window;
  TDrawingArea* area;
  explicit AreaInWindow(uint32_t kind = FourCC("wind"), int width = 400, int height = 300) {
    window = new TWindow(nullptr);
    window->kind = kind;
    // The window is 50 pixels larger each way, so the area fits inside it at exactly the size
    // asked for.
    window->resize(width + 50, height + 50);
    area = new TDrawingArea(window);
    area->setGeometry(0, 0, width, height);
  }
  ~AreaInWindow() { delete window; }
};

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kOption = Qt::AltModifier;
const Qt::KeyboardModifiers kOptionShift = Qt::AltModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers kMeta = Qt::MetaModifier;

// Calls the handler directly, without the area's event dispatch, so a part must already be armed,
// by the constructor that starts a drawing or by a successful InObject. The left button is
// reported as held, as in a real drag.
void Move(TObject& s, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, mods);
  s.mouseMoveEvent(&e, 0);
}

// Same order as the TRect constructor, so {100, 100, 160, 140} reads as the top-left and the
// bottom-right corner.
struct Edges {
  double left, top, right, bottom;
};

// Zero tolerance asks for equality up to rounding in the last places. Ovals pass a small
// tolerance, because their rectangle is worked out from computed outline points.
void ExpectRect(const FRect& r, Edges e, double tolerance = 0) {
  if (tolerance == 0) {
    EXPECT_DOUBLE_EQ(r.left, e.left);
    EXPECT_DOUBLE_EQ(r.top, e.top);
    EXPECT_DOUBLE_EQ(r.right, e.right);
    EXPECT_DOUBLE_EQ(r.bottom, e.bottom);
  } else {
    EXPECT_NEAR(r.left, e.left, tolerance);
    EXPECT_NEAR(r.top, e.top, tolerance);
    EXPECT_NEAR(r.right, e.right, tolerance);
    EXPECT_NEAR(r.bottom, e.bottom, tolerance);
  }
}

// True when a pixel within one of (x, y) has the colour.
bool ColourNear(const QImage& picture, int x, int y, QColor colour) {
  // The match is exact, so a blended pixel does not count. The point must lie at least one pixel
  // inside the picture, since its neighbours are read too.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (picture.pixelColor(x + dx, y + dy) == colour) return true;
  return false;
}

// Names the modifiers for trace messages: Alt with Shift gives "Shift Option ", and no modifier
// gives "none".
std::string Text(Qt::KeyboardModifiers m) {
  std::string s;
  if (m & Qt::ShiftModifier) s += "Shift ";
  if (m & Qt::AltModifier) s += "Option ";
  if (m & Qt::ControlModifier) s += "Ctrl ";
  if (m & Qt::MetaModifier) s += "Meta ";
  return s.empty() ? "none" : s;
}

// ---- the rectangle

TEST(RectangleSelection, InfoTextGivesSizeAndEdgesInTopLeftBottomRightOrder) {
  AreaInWindow scene;
  // The four edges all differ, so two of them swapped in the text would show.
  TRect rect(20, 10, 220, 110);  // left, top, right, bottom
  TSelection selection(rect, scene.area);
  char text[256];
  selection.GetObjectInfoText(text);
  EXPECT_STREQ(text, "Selection: \nW=200 H=100\nRect(T,L,B,R):\n10,20,110,220");
  EXPECT_EQ(selection.GetObjectType(), FourCC("tsel"));
  ASSERT_NE(selection.info, nullptr);
  EXPECT_STREQ(selection.info->text, "Selection");
}

TEST(RectangleSelection, CornerDragsFollowTheModifiers) {
  // Pressed at (100, 100) in a 400 x 300 area (limit 0..399, 0..299); each case
  // drags the bottom-right corner through the given points.
  struct Case {
    const char* what;
    Qt::KeyboardModifiers mods;
    std::vector<QPoint> moves;
    Edges expected;
  };
  // The first move is 60 right and 40 down. Shift takes the larger, 60, for both sides; Option
  // mirrors the corner about the press, giving 100 - 60 = 40 and 100 - 40 = 60. In the centred
  // drag past the limit, y = 350 is refused and 60..140 stays from the move before, while x still
  // follows to 30..170. The unclipped square has the side 390 - 100 = 290, so its bottom lies at
  // 390, beyond the area's 299.
  const Case cases[] = {
      {"free", kNone, {{160, 140}}, {100, 100, 160, 140}},
      {"square on the larger side", kShift, {{160, 140}}, {100, 100, 160, 160}},
      {"centred on the press", kOption, {{160, 140}}, {40, 60, 160, 140}},
      {"Ctrl stands for Option on mouse drags", Qt::ControlModifier, {{160, 140}}, {40, 60, 160, 140}},
      {"centred square", kOptionShift, {{160, 140}}, {40, 40, 160, 160}},
      {"Meta does not act on corners", kMeta, {{160, 140}}, {100, 100, 160, 140}},
      {"crossed over the fixed corner: flipped and ordered", kNone, {{160, 140}, {40, 50}}, {40, 50, 100, 100}},
      {"square drawn up and left", kShift, {{70, 90}}, {70, 70, 100, 100}},
      {"stops at the limit", kNone, {{500, 350}}, {100, 100, 399, 299}},
      {"stops at the limit before zero", kNone, {{-20, -5}}, {0, 0, 100, 100}},
      {"a centred drag past the limit leaves that axis", kOption, {{160, 140}, {170, 350}}, {30, 60, 170, 140}},
      {"a square is not clipped", kShift, {{390, 120}}, {100, 100, 390, 390}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AreaInWindow scene;
    // The constructor takes the modifiers by non-const reference, so a constant from the table has
    // to be copied first.
    Qt::KeyboardModifiers m = c.mods;
    TSelection selection(QPoint(100, 100), m, scene.area);
    // A selection started by a press has its bottom-right corner armed from the outset, so moves
    // can follow without InObject.
    EXPECT_EQ(selection.partCode, 6);
    // The moves go in order to one selection: the crossing and the centred limit case depend on
    // the state the first move leaves.
    for (QPoint p : c.moves) Move(selection, p, c.mods);
    ExpectRect(selection.screenRect, c.expected);
    ExpectRect(selection.selectionRect, c.expected);  // magnification 1, no scrolling
    // The edges must stay ordered even after the dragged corner has crossed the fixed one.
    EXPECT_LE(selection.selectionRect.left, selection.selectionRect.right);
    EXPECT_LE(selection.selectionRect.top, selection.selectionRect.bottom);
    EXPECT_EQ(selection.constraint, kConstraintNone);  // only for the step
  }
}

TEST(RectangleSelection, EdgeDragsMoveOneEdgeOrBothWithMeta) {
  // The rectangle 100..200 x 100..160; its right or bottom edge handle is
  // pressed and dragged.
  struct Case {
    QPoint press;
    Qt::KeyboardModifiers mods;
    QPoint to;
    Edges expected;
  };
  // An edge follows one coordinate of the pointer: the right edge ignores the change of y from 130
  // to 140. With Meta it moves by 50 and the left edge by -50, which keeps the centre at 150.
  // Dragged to 60, the right edge passes the left one at 100, so the two change roles and the
  // result is 60..100. With Meta at the limit the rectangle stays as it was, while a plain drag
  // stops at 399.
  const Case cases[] = {
      {{200, 130}, kNone, {250, 140}, {100, 100, 250, 160}},
      {{200, 130}, kShift, {250, 140}, {100, 100, 250, 160}},
      {{200, 130}, kOption, {250, 140}, {100, 100, 250, 160}},
      {{200, 130}, kOptionShift, {250, 140}, {100, 100, 250, 160}},
      {{200, 130}, kMeta, {250, 140}, {50, 100, 250, 160}},  // mirrored about x = 150
      {{200, 130}, kNone, {60, 140}, {60, 100, 100, 160}},    // across the left edge
      {{200, 130}, kNone, {450, 130}, {100, 100, 399, 160}},  // at the limit
      {{200, 130}, kMeta, {450, 130}, {100, 100, 200, 160}},  // the mirror would leave it
      {{150, 160}, kNone, {150, 200}, {100, 100, 200, 200}},  // bottom edge
      {{150, 160}, kMeta, {150, 180}, {100, 80, 200, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Text(c.mods) << " from " << c.press.x() << "," << c.press.y() << " to "
                                    << c.to.x() << "," << c.to.y());
    AreaInWindow scene;
    TRect rect(100, 100, 200, 160);
    TSelection selection(rect, scene.area);
    QPoint press = c.press;
    ASSERT_TRUE(selection.InObject(press));
    // Part 5 is the right edge and part 7 the bottom one; the bottom handle is pressed at x = 150,
    // so x tells them apart.
    EXPECT_EQ(selection.partCode, c.press.x() == 200 ? 5 : 7);
    Move(selection, c.to, c.mods);
    ExpectRect(selection.selectionRect, c.expected);
  }
}

TEST(RectangleSelection, PressesArmCornerEdgeOrMoveAndMissesChangeNothing) {
  AreaInWindow scene;
  TRect rect(100, 100, 200, 160);
  TSelection selection(rect, scene.area);
  struct Case {
    QPoint at;
    bool selectedBefore;
    bool hit;
    int code;
  };
  // Codes 2, 3 and 6 are the top-left corner, the top edge and the bottom-right corner, hit here
  // up to 4 pixels off. Code 1 arms a move and 0 is a miss. The same inside point (150, 130) arms
  // a move when the selection is already selected and misses when it is not.
  const Case cases[] = {
      {{96, 96}, false, true, 2},    {{204, 164}, false, true, 6}, {{150, 104}, false, true, 3},
      {{103, 115}, false, true, 1},  // the band along the frame
      {{150, 130}, false, false, 0},  // inside, not selected
      {{150, 130}, true, true, 1},   {{250, 250}, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    // Set for each case, because a hit selects the object and would otherwise carry over into the
    // next case.
    selection.Select(c.selectedBefore);
    QPoint p = c.at;
    EXPECT_EQ(selection.InObject(p), c.hit);
    EXPECT_EQ(selection.partCode, c.code);
    // A hit selects; a miss leaves the selected state as it was and does not deselect.
    EXPECT_EQ(selection.IsSelected(), c.selectedBefore || c.hit);
  }
  // Moving it: the frame band arms a move, and the selection stops at the limit.
  selection.Select(false);
  QPoint band(101, 115);
  ASSERT_TRUE(selection.InObject(band));
  EXPECT_EQ(selection.partCode, 1);
  // The pointer goes from (101, 115) to (131, 110), so the rectangle moves by (30, -5).
  Move(selection, QPoint(131, 110));
  ExpectRect(selection.selectionRect, {130, 95, 230, 155});
  // The right edge stops at 399 and the width of 100 is kept, so the left edge is at 299. The
  // pointer's y has not changed since the last move, so top and bottom stay.
  Move(selection, QPoint(800, 110));
  ExpectRect(selection.selectionRect, {299, 95, 399, 155});
}

TEST(RectangleSelection, InsideIsTheNormalisedRectangleAndNothingWithoutArea) {
  AreaInWindow scene;
  struct Case {
    TRect rect;
    QPointF point;
    bool inside;
  };
  const Case cases[] = {
      {TRect(10, 10, 50, 30), {10, 30}, true},   // edges count
      {TRect(50, 30, 10, 10), {20, 20}, true},   // drawn up and left
      {TRect(10, 10, 50, 30), {50.5, 20}, false},
      {TRect(10, 10, 10, 30), {10, 20}, false},  // no width
      {TRect(10, 20, 50, 20), {20, 20}, false},  // no height
  };
  for (const Case& c : cases) {
    TRect r = c.rect;
    TSelection selection(r, scene.area);
    QPointF p = c.point;
    EXPECT_EQ(selection.IsInside(p, false), c.inside) << c.rect.left << "," << c.rect.top << " " << p.x();
    // The point is set again so that both calls start from the same one. Without zoom or offset,
    // object and screen points coincide, and both values of the flag must give the same answer.
    p = c.point;
    EXPECT_EQ(selection.IsInside(p, true), c.inside);
  }
}

TEST(RectangleSelection, KeyboardShiftMovesInObjectUnitsAndStopsAtTheLimit) {
  AreaInWindow scene;
  TRect rect(100, 100, 200, 160);
  TSelection selection(rect, scene.area);
  selection.Shift(5, -3);
  ExpectRect(selection.selectionRect, {105, 97, 205, 157});
  // A full shift would bring the right edge to 505; it stops at 399 and the selection moves by 194
  // instead.
  selection.Shift(300, 0);  // the screen rectangle stops at the right edge, size kept
  ExpectRect(selection.selectionRect, {299, 97, 399, 157});
}

// ---- the power-of-two square of image windows

TEST(RectangleSelection, OptionInAnImageWindowSnapsToAPowerOfTwoSquare) {
  // A 300 x 200 drag gives the side 2^8 = 256, kept at the fixed corner,
  // worked out in image pixels whatever the view's zoom and scroll.
  struct Case {
    const char* what;
    uint32_t kind;
    int width, height;
    double magnification, xOffset, yOffset;
    QPoint press, to;
    Edges expected;  // object coordinates
  };
  // Drawn up and left, the fixed corner is (310, 290) and the square reaches back to 310 - 256 =
  // 54 and 290 - 256 = 34. In the 320 x 240 area it would end at 266, past the bottom limit 239,
  // so the free rectangle stays. In the zoomed view the press (20, 30) is the object point ((20 +
  // 40) / 2, (30 + 20) / 2) = (30, 25). The square's bottom 281 is then at screen 281 x 2 - 20 =
  // 542, which fits a height of 600 but not one of 500.
  const Case cases[] = {
      {"image window", FourCC("iwnd"), 600, 500, 1, 0, 0, {10, 10}, {310, 210}, {10, 10, 266, 266}},
      {"drawn up and left", FourCC("iwnd"), 600, 500, 1, 0, 0, {310, 290}, {10, 90}, {54, 34, 310, 290}},
      {"the square would leave the limit: the free rectangle", FourCC("iwnd"), 320, 240, 1, 0, 0, {10, 10},
       {310, 210}, {10, 10, 310, 210}},
      {"other windows: centred", FourCC("wind"), 600, 500, 1, 0, 0, {200, 200}, {350, 300}, {50, 100, 350, 300}},
      {"magnification 2, scrolled", FourCC("iwnd"), 800, 600, 2, -40, -20, {20, 30}, {620, 430}, {30, 25, 286, 281}},
      {"magnification 2, scrolled, past the limit", FourCC("iwnd"), 800, 500, 2, -40, -20, {20, 30}, {620, 430},
       {30, 25, 330, 225}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AreaInWindow scene(c.kind, c.width, c.height);
    // The mapping is set before the selection is made, because the press is given in screen points
    // and has its object position through this zoom and offset.
    scene.area->magnification = c.magnification;
    scene.area->xOffset = c.xOffset;
    scene.area->yOffset = c.yOffset;
    Qt::KeyboardModifiers m = kOption;
    TSelection selection(c.press, m, scene.area);
    Move(selection, c.to, kOption);
    ExpectRect(selection.selectionRect, c.expected);
  }
}

TEST(RectangleSelection, AnAreasAddObjectKeepsTheWindowAsOwner) {
  AreaInWindow scene(FourCC("iwnd"), 600, 500);
  Qt::KeyboardModifiers m = kOption;
  auto* selection = new TSelection(QPoint(10, 10), m, scene.area);
  // The unique_ptr below owns the selection, so the area's display list must not delete it as
  // well.
  selection->deleteWithList = false;
  std::unique_ptr<TSelection> owned(selection);
  scene.area->AddObject(selection);  // binds it to the area again
  EXPECT_EQ(selection->drawingArea, scene.area);
  EXPECT_EQ(selection->window, scene.window);
  // The snap depends on the window's kind, so a square of 256 shows that the selection still
  // reaches its window after being added.
  Move(*selection, QPoint(310, 210), kOption);
  ExpectRect(selection->selectionRect, {10, 10, 266, 266});
  // The selection is destroyed before the scene, so the list is dropped now, while the object it
  // points to is still alive.
  scene.area->displayList.reset();
}

TEST(RectangleSelection, OnlyThePlainRectangleSnaps) {
  AreaInWindow scene(FourCC("iwnd"), 600, 500);
  Qt::KeyboardModifiers m = kOption;
  TOvalSelection oval(QPoint(200, 200), m, scene.area);
  Move(oval, QPoint(350, 300), kOption);
  // The offset (150, 100) is mirrored about the press: 200 - 150 = 50 and 200 - 100 = 100.
  ExpectRect(oval.selectionRect, {50, 100, 350, 300});  // centred, not a square
}

// ---- the oval

// An oval drawn from (100, 100) to (200, 160) and released: centre (150, 130),
// semi-axes 50 and 30.
std::unique_ptr<TOvalSelection> DrawnOval(TDrawingArea* area, QPoint to = QPoint(200, 160)) {
  // Drawing takes the same three steps as with the pointer: the press in the constructor, one
  // move, and SetDefined for the release. The caller owns the oval and must let it go before the
  // area.
  Qt::KeyboardModifiers m = kNone;
  auto oval = std::make_unique<TOvalSelection>(QPoint(100, 100), m, area);
  Move(*oval, to);
  oval->SetDefined(true);
  return oval;
}

TEST(OvalSelection, DrawingFollowsTheRectangleAndReleaseBuildsTheOutline) {
  AreaInWindow scene;
  auto oval = DrawnOval(scene.area);
  EXPECT_EQ(oval->GetObjectType(), FourCC("osel"));
  EXPECT_FLOAT_EQ(oval->radiusX, 50);
  EXPECT_FLOAT_EQ(oval->radiusY, 30);
  EXPECT_DOUBLE_EQ(oval->objectCenter.x, 150);
  EXPECT_DOUBLE_EQ(oval->objectCenter.y, 130);
  EXPECT_TRUE(oval->finished);
  EXPECT_TRUE(oval->IsSelected());
  // 180 sides, one every 2 degrees, and the first point repeated at the end to close the outline.
  ASSERT_EQ(oval->objectOutline.size(), 181);
  EXPECT_EQ(oval->objectOutline.first(), oval->objectOutline.last());
  // The points lie on the ellipse.
  for (const QPointF& p : oval->objectOutline) {
    // Offsets from the centre divided by the semi-axes: on the ellipse their squares add up to 1.
    const double u = (p.x() - 150) / 50, v = (p.y() - 130) / 30;
    EXPECT_NEAR(u * u + v * v, 1.0, 1e-5);
  }
  ExpectRect(oval->selectionRect, {100, 100, 200, 160}, 1e-6);
}

TEST(OvalSelection, RightHandleDraggedFortyPixelsFromTheLeftGivesRadiusTwenty) {
  AreaInWindow scene;
  auto oval = DrawnOval(scene.area);
  QPoint right(200, 130);
  ASSERT_TRUE(oval->InObject(right));
  EXPECT_EQ(oval->partCode, 5);
  // The handle opposite the pressed one stays fixed, and the new width is measured from it.
  EXPECT_DOUBLE_EQ(oval->dragOrigin.x, 100);  // the left handle
  // x = 140 is 40 pixels from the fixed handle at 100, so the radius is 20 and the centre 120. The
  // 3 pixels in y have no effect on an edge drag.
  Move(*oval, QPoint(140, 133));
  EXPECT_FLOAT_EQ(oval->radiusX, 20);
  EXPECT_FLOAT_EQ(oval->radiusY, 30);
  EXPECT_DOUBLE_EQ(oval->objectCenter.x, 120);
  // The far handle must still be centred on (100, 130), the point the drag was measured from.
  const TRect& left = oval->handles[TSelection::kLeftMid];
  EXPECT_EQ((left.left + left.right) / 2, 100);
  EXPECT_EQ((left.top + left.bottom) / 2, 130);
  ExpectRect(oval->selectionRect, {100, 100, 140, 160}, 1e-6);
}

TEST(OvalSelection, AnEdgeDraggedAcrossTheFarEndTurnsTheOvalOver) {
  AreaInWindow scene;
  auto oval = DrawnOval(scene.area);
  QPoint right(200, 130);
  ASSERT_TRUE(oval->InObject(right));
  // The width is the distance |60 - 100| = 40 and the centre lies midway at 80, so the radius
  // stays positive after the crossing.
  Move(*oval, QPoint(60, 130));  // 40 pixels left of the left handle
  EXPECT_FLOAT_EQ(oval->radiusX, 20);
  EXPECT_DOUBLE_EQ(oval->objectCenter.x, 80);
  ExpectRect(oval->selectionRect, {60, 100, 100, 160}, 1e-6);
  // The old centre now lies 70 pixels from the new one, far beyond the radius of 20.
  QPointF centre(80, 130), old(150, 130);
  EXPECT_TRUE(oval->IsInside(centre, true));
  EXPECT_FALSE(oval->IsInside(old, true));
}

TEST(OvalSelection, ShortEdgeDragsAndCentredEdgeDragsChangeNothing) {
  struct Case {
    QPoint to;
    Qt::KeyboardModifiers mods;
    bool changes;
  };
  // What counts is the distance from the left handle at (100, 130), not the length of the drag: 3
  // and 4 pixels change nothing, 5 does. Option and Meta block an edge drag even at 80 pixels.
  // Shift lets it through and ties the two radii together.
  const Case cases[] = {
      {{103, 130}, kNone, false}, {{104, 130}, kNone, false}, {{100, 134}, kNone, false},
      {{105, 130}, kNone, true},  {{180, 130}, kOption, false}, {{180, 130}, kOptionShift, false},
      {{180, 130}, kMeta, false}, {{180, 130}, kShift, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x() << "," << c.to.y() << " " << Text(c.mods));
    AreaInWindow scene;
    auto oval = DrawnOval(scene.area);
    QPoint right(200, 130);
    ASSERT_TRUE(oval->InObject(right));
    Move(*oval, c.to, c.mods);
    // The radius is 50 before the drag, so any other value means the drag was taken; at x = 180 it
    // becomes 80 / 2 = 40.
    EXPECT_EQ(oval->radiusX != 50, c.changes);
    if (c.mods == kShift) EXPECT_FLOAT_EQ(oval->radiusY, oval->radiusX);
  }
}

TEST(OvalSelection, ACircleStaysACircleAndHasNoCornerHandles) {
  AreaInWindow scene;
  auto circle = DrawnOval(scene.area, QPoint(160, 160));
  ASSERT_TRUE(circle->IsCircle());
  QPoint corner(160, 160);  // where a corner handle would be
  // Deselected first, so that a hit could come just from a handle or the outline. The point is
  // about 42 pixels from the centre, 12 outside the radius of 30.
  circle->Select(false);
  EXPECT_FALSE(circle->InObject(corner));
  QPoint right(160, 130);
  ASSERT_TRUE(circle->InObject(right));
  // The pointer is 80 pixels from the left handle at 100, so the radius is 40. No Shift is held: a
  // circle keeps its two radii equal by itself.
  Move(*circle, QPoint(180, 130));
  EXPECT_FLOAT_EQ(circle->radiusX, 40);
  EXPECT_FLOAT_EQ(circle->radiusY, 40);
}

TEST(OvalSelection, ARotatedOvalIsInsideByItsOutlineNotItsBoundingBox) {
  AreaInWindow scene;
  auto oval = DrawnOval(scene.area, QPoint(220, 140));  // centre (160, 120), semi-axes 60 and 20
  oval->rotation = 30;
  // The rotation was written straight into the field, so the outline and the box have to be worked
  // out again before anything is tested against them.
  oval->SetEnclosingRectangle();
  const double c = std::cos(30 * Pi / 180), s = std::sin(30 * Pi / 180);
  struct Case {
    QPointF point;
    bool inside;
  };
  const FRect box = oval->screenRect;
  // The points at 55 of 60 and 18 of 20 lie just inside the ends of the turned axes. The mirror
  // image would be inside if the turn went the other way. The last four lie one pixel inside the
  // corners of the box, where a test against the box alone would wrongly accept them.
  const Case cases[] = {
      {{160, 120}, true},
      {{160 + 55 * c, 120 + 55 * s}, true},   // along the turned long axis (clockwise on screen)
      {{160 + 55 * c, 120 - 55 * s}, false},  // the mirror image: outside
      {{160 - 18 * s, 120 + 18 * c}, true},   // along the short axis
      {{box.left + 1, box.top + 1}, false},
      {{box.right - 1, box.top + 1}, false},
      {{box.left + 1, box.bottom - 1}, false},
      {{box.right - 1, box.bottom - 1}, false},
  };
  for (const Case& k : cases) {
    QPointF p = k.point;
    EXPECT_EQ(oval->IsInside(p, true), k.inside) << p.x() << "," << p.y();
    p = k.point;
    EXPECT_EQ(oval->IsInside(p, false), k.inside) << p.x() << "," << p.y();
  }
  // The box is that of the turned ellipse: half widths sqrt(a^2 cos^2 + b^2 sin^2) ...
  EXPECT_NEAR((box.right - box.left) / 2, std::sqrt(3600 * c * c + 400 * s * s), 0.05);
  // With a = 60, b = 20 and 30 degrees the half sizes are sqrt(2800) = 52.9 and sqrt(1200) = 34.6.
  // The tolerance allows for a box taken from a polygon that lies slightly within the true
  // ellipse.
  EXPECT_NEAR((box.bottom - box.top) / 2, std::sqrt(3600 * s * s + 400 * c * c), 0.05);
}

// The solids made from a finished oval take its centre, semi-axes and turn in
// object coordinates: the ellipse they describe holds what the oval holds.
TEST(OvalSelection, ItsOutlineForSolidsDescribesTheSameEllipse) {
  AreaInWindow scene;
  auto oval = DrawnOval(scene.area, QPoint(220, 140));
  oval->rotation = 30;
  oval->SetEnclosingRectangle();
  FPoint c;
  double rx = 0, ry = 0, turn = 0;
  // The centre, the semi-axes and the turn in degrees come back through the arguments.
  oval->OvalOutline(c, rx, ry, turn);
  EXPECT_NEAR(rx, oval->radiusX, 1e-6);
  EXPECT_NEAR(ry, oval->radiusY, 1e-6);
  const double t = turn * Pi / 180;
  int checked = 0;
  // A grid of 38 x 38 points reaches 70 units each way, beyond the semi-axis of 60, so it covers
  // the whole oval and some ground around it.
  for (double x = c.x - 70; x <= c.x + 70; x += 3.7)
    for (double y = c.y - 70; y <= c.y + 70; y += 3.7) {
      const double dx = x - c.x, dy = y - c.y;
      // Turns the offset back by the oval's angle, so that u runs along the first semi-axis and v
      // along the second; the sum s below is then under 1 inside.
      const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
      const double s = u * u / (rx * rx) + v * v / (ry * ry);
      if (std::abs(s - 1) < 0.05) continue;  // the outline is a polygon of 180 sides
      QPointF p(x, y);
      EXPECT_EQ(oval->IsInside(p, false), s < 1) << x << "," << y;
      ++checked;
    }
  // Makes sure that skipping the points near the outline has not emptied the comparison.
  EXPECT_GT(checked, 1000);
}

TEST(OvalSelection, ACornerHandleOfADefinedOvalTurnsIt) {
  AreaInWindow scene;
  auto oval = DrawnOval(scene.area);
  QPoint topRight(200, 100);
  ASSERT_TRUE(oval->InObject(topRight));
  // On a finished oval part 4, the top-right corner, turns the shape; on a rectangle the corners
  // resize.
  EXPECT_EQ(oval->partCode, 4);
  // Swept from atan2(-30, 50) to atan2(30, 50) about the centre (150, 130).
  Move(*oval, QPoint(200, 160));
  // atan2(30, 50) is about 30.96 degrees, so the sweep is about 61.93. The radii and the centre
  // must not change with it.
  EXPECT_NEAR(oval->rotation, 2 * std::atan2(30.0, 50.0) * 180 / Pi, 1e-3);
  EXPECT_FLOAT_EQ(oval->radiusX, 50);
  EXPECT_DOUBLE_EQ(oval->objectCenter.x, 150);
}

TEST(OvalSelection, AnOvalWithoutAreaHoldsNothing) {
  AreaInWindow scene;
  // Released at the height of the press, so the vertical semi-axis is zero.
  auto flat = DrawnOval(scene.area, QPoint(200, 100));
  EXPECT_FLOAT_EQ(flat->radiusY, 0);
  // A point on the flat line, its left end and a point just off it: none is inside, as there is no
  // area.
  for (QPointF p : {QPointF(150, 100), QPointF(100, 100), QPointF(151, 101)}) {
    EXPECT_FALSE(flat->IsInside(p, true));
    EXPECT_FALSE(flat->IsInside(p, false));
  }
  // Empty handle rectangles leave nothing to grab on an oval without area.
  for (const TRect& h : flat->handles) EXPECT_EQ(h, TRect(0, 0, 0, 0));
  QPoint p(150, 100);
  flat->InObject(p);  // no division by a zero semi-axis
  EXPECT_TRUE(std::isfinite(flat->dragOrigin.x));
}

// ---- the polygon

std::unique_ptr<TPolygonSelection> Polygon(TDrawingArea* area, std::initializer_list<QPoint> points, bool close) {
  Qt::KeyboardModifiers m = kNone;
  // The first point is the press that starts the polygon, the others are clicks. The list must not
  // be empty, and a later point too near the first would close the polygon early.
  auto it = points.begin();
  auto polygon = std::make_unique<TPolygonSelection>(*it, m, area);
  for (++it; it != points.end(); ++it) {
    QPoint p = *it;
    polygon->DoMouseDown(p);
  }
  if (close) {
    // A click right on the first anchor closes the polygon; it is also accepted with just two
    // anchors.
    QPoint first = *points.begin();
    EXPECT_TRUE(polygon->DoMouseDown(first));
  }
  return polygon;
}

TEST(PolygonSelection, AClickWithinSqrt30OfTheFirstAnchorClosesIt) {
  struct Case {
    QPoint click;
    bool closes;
  };
  // Squared distances from (100, 100) against 30: (103, 104), (105, 100) and (100, 95) give 25 and
  // close it; (106, 100) and (100, 106) give 36, and (104, 104) gives 32.
  const Case cases[] = {
      {{103, 104}, true}, {{105, 100}, true}, {{100, 95}, true},
      {{106, 100}, false}, {{100, 106}, false}, {{104, 104}, false},  // 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.click.x() << "," << c.click.y());
    AreaInWindow scene;
    auto triangle = Polygon(scene.area, {{100, 100}, {200, 100}, {150, 200}}, false);
    QPoint p = c.click;
    EXPECT_EQ(triangle->DoMouseDown(p), c.closes);
    EXPECT_EQ(triangle->IsDefined(), c.closes);
    EXPECT_EQ(triangle->AnchorCount(), c.closes ? 3 : 4);  // the closing click adds no anchor
    if (c.closes) {
      // Three anchors and the first one repeated at the end.
      EXPECT_EQ(triangle->objectOutline.size(), 4);
      EXPECT_EQ(triangle->objectOutline.first(), triangle->objectOutline.last());
      ExpectRect(triangle->selectionRect, {100, 100, 200, 200});
    }
  }
}

TEST(PolygonSelection, InsideByTheOddEvenRule) {
  AreaInWindow scene;
  // A square with a notch cut up from its bottom edge to (50, 40).
  auto notched = Polygon(scene.area, {{10, 10}, {110, 10}, {110, 110}, {60, 50}, {10, 110}}, true);
  // Two triangles crossing at (60, 60): a bow tie.
  auto bowTie = Polygon(scene.area, {{200, 10}, {300, 110}, {300, 10}, {200, 110}}, true);
  struct Case {
    TPolygonSelection* polygon;
    QPointF point;
    bool inside;
  };
  // At y = 100 the notch runs from about x = 18.3 to 101.7. From (14, 100) a line to the right
  // crosses the outline at 18.3, 101.7 and 110, an odd count, so it is inside; from (20, 100) it
  // crosses twice, so it is outside. The bow tie is filled in its left and right triangles and
  // open above and below the crossing.
  const Case cases[] = {
      {notched.get(), {60, 80}, false},  // in the notch
      {notched.get(), {60, 30}, true},   {notched.get(), {14, 100}, true},
      {notched.get(), {20, 100}, false}, {notched.get(), {106, 100}, true},
      {notched.get(), {100, 100}, false}, {notched.get(), {120, 50}, false},
      {bowTie.get(), {220, 60}, true},   {bowTie.get(), {250, 30}, false},
      {bowTie.get(), {250, 90}, false},  {bowTie.get(), {290, 60}, true},
  };
  for (const Case& c : cases) {
    QPointF p = c.point;
    EXPECT_EQ(c.polygon->IsInside(p, true), c.inside) << p.x() << "," << p.y();
    p = c.point;
    EXPECT_EQ(c.polygon->IsInside(p, false), c.inside) << p.x() << "," << p.y();
  }
  // Two anchors closed on each other enclose nothing, so even a point on the line is not inside.
  auto line = Polygon(scene.area, {{10, 10}, {100, 10}}, true);
  QPointF on(50, 10);
  EXPECT_FALSE(line->IsInside(on, true));
}

TEST(PolygonSelection, AnArrowKeyShiftAfterAnAnchorDragMovesByOnePixel) {
  AreaInWindow scene;
  auto triangle = Polygon(scene.area, {{100, 100}, {200, 100}, {150, 200}}, true);
  // One pixel off the anchor each way still takes hold of it: part 2 is an anchor, and
  // activeAnchor says which.
  QPoint first(101, 99);
  ASSERT_TRUE(triangle->InObject(first));
  EXPECT_EQ(triangle->partCode, 2);
  EXPECT_EQ(triangle->activeAnchor, 0);
  // The anchor goes to the pointer itself; the press being slightly off leaves no offset.
  Move(*triangle, QPoint(80, 90));
  EXPECT_EQ(triangle->objectOutline.last(), QPointF(80, 90));  // the outline stays closed
  triangle->Shift(1, 0);
  // The shift starts from the dragged position: 80 becomes 81, and the second vertex goes from 200
  // to 201.
  EXPECT_DOUBLE_EQ(triangle->GetVertex(0).x, 81);
  EXPECT_DOUBLE_EQ(triangle->GetVertex(0).y, 90);
  EXPECT_DOUBLE_EQ(triangle->GetVertex(1).x, 201);
  EXPECT_DOUBLE_EQ(triangle->GetVertex(2).y, 200);
  // At the limit (right edge 399) it stops with its box there.
  triangle->Shift(500, 0);
  EXPECT_DOUBLE_EQ(triangle->GetVertex(1).x, 399);
  // The box runs from 81 to 201, so it is 120 wide and its left vertex ends at 279.
  EXPECT_DOUBLE_EQ(triangle->GetVertex(0).x, 399 - 120);
}

TEST(PolygonSelection, EdgesMoveItAndAnAnchorCanBeInsertedOnOne) {
  AreaInWindow scene;
  auto triangle = Polygon(scene.area, {{100, 100}, {200, 100}, {150, 200}}, true);
  triangle->Select(false);
  // Two pixels below the top edge and far from the anchors, so the press takes the edge, which
  // moves the whole polygon.
  QPoint edge(150, 102);
  ASSERT_TRUE(triangle->InObject(edge));
  EXPECT_EQ(triangle->partCode, 1);
  Move(*triangle, QPoint(160, 112));
  EXPECT_DOUBLE_EQ(triangle->GetVertex(0).x, 110);
  EXPECT_DOUBLE_EQ(triangle->GetVertex(2).y, 210);
  // After the move by (10, 10) the top edge lies at y = 110, one pixel from this point, so the new
  // anchor goes between the first and the second.
  QPointF onEdge(160, 111);
  triangle->AddAnchorPoint(onEdge, true);
  ASSERT_EQ(triangle->AnchorCount(), 4);
  EXPECT_DOUBLE_EQ(triangle->GetVertex(1).x, 160);  // after the first anchor
  EXPECT_EQ(triangle->activeAnchor, 0);
  // Too far from any edge: no anchor is added.
  QPointF away(10, 10);
  triangle->AddAnchorPoint(away, true);
  EXPECT_EQ(triangle->AnchorCount(), 4);
}

// ---- the crystal's view and the maker

TEST(AreaSelections, TheMakerBuildsEachShapeByTool) {
  AreaInWindow scene;
  Qt::KeyboardModifiers m = kNone;
  struct Case {
    int tool;
    uint32_t kind;
  };
  for (Case c : {Case{2, FourCC("tsel")}, Case{3, FourCC("psel")}, Case{10, FourCC("osel")}}) {
    std::unique_ptr<TAreaSelection> s(MakeAreaShape(c.tool, QPoint(5, 6), m, scene.area));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetObjectType(), c.kind);
    EXPECT_EQ(s->drawingArea, scene.area);
    EXPECT_EQ(s->window, scene.window);
    // A new shape is still being drawn until its release or closing click.
    EXPECT_FALSE(s->finished);
    // CrystalSelection must give the shape itself when it is a TSelection, and null when the cast
    // fails.
    EXPECT_EQ(s->CrystalSelection(), dynamic_cast<TSelection*>(s.get()));
  }
  // A tool without a 2D shape gives null, which the caller has to expect.
  EXPECT_EQ(MakeAreaShape(26, QPoint(5, 6), m, scene.area), nullptr);
}

TEST(AreaSelections, TheCrystalAsksInItsViewsPixels) {
  // At magnification 2 the crystal's view pixels are the selection's screen points.
  AreaInWindow scene;
  scene.area->magnification = 2;
  TRect rect(10, 10, 50, 30);  // object; screen 20..100 x 20..60
  TSelection selection(rect, scene.area);
  TSelectionArea* crystalView = selection.CrystalArea();
  // The screen point (90, 50) is the object point (45, 25), inside. Read as a screen point, (25,
  // 15) is the object point (12.5, 7.5), above the top edge at 10; read as an object point it is
  // inside.
  QPointF screenPoint(90, 50), objectOnly(25, 15);
  EXPECT_TRUE(crystalView->IsInside(screenPoint, false));
  EXPECT_FALSE(crystalView->IsInside(objectOnly, false));
  EXPECT_TRUE(crystalView->IsInside(objectOnly, true));
  // A pan since the last drawing: the view's pixels follow it.
  scene.area->xOffset = 100;
  // With the offset 100 the point (180, 50) maps to (40, 25), inside, while (90, 50) now maps to x
  // = -5.
  QPointF panned(180, 50), left(90, 50);
  EXPECT_TRUE(crystalView->IsInside(panned, false));
  EXPECT_FALSE(crystalView->IsInside(left, false));
}

// ---- the oval drawing object

TEST(OvalObject, AResizeNearTheOutlineStaysAndKeepsInsideTheLimit) {
  RGBColorF red{65535, 0, 0};
  TRect limit(0, 0, 100, 100);
  TOval oval(50, 50, 20, 0.5f, red, &limit, nullptr);
  EXPECT_TRUE(oval.IsSelected());
  // The factor 0.5 scales the vertical radius: 20 across and 10 down from (50, 50).
  EXPECT_EQ(oval.bounds, TRect(30, 40, 70, 60));
  struct Case {
    QPoint at;
    bool hit;
    int code;
  };
  // Codes 9, 5, 3 and 7 are the left, right, top and bottom handles. (64, 57) lies on the outline
  // at 45 degrees, away from the handles, and gives 1. The centre misses although the oval is
  // selected.
  const Case cases[] = {{{30, 50}, true, 9}, {{72, 52}, true, 5}, {{50, 38}, true, 3},
                        {{50, 62}, true, 7}, {{64, 57}, true, 1}, {{50, 50}, false, 0}};
  for (const Case& c : cases) {
    QPoint p = c.at;
    EXPECT_EQ(oval.InObject(p), c.hit) << p.x() << "," << p.y();
    EXPECT_EQ(oval.partCode, c.code);
  }
  QPoint right(70, 50);
  ASSERT_TRUE(oval.InObject(right));
  Move(oval, QPoint(72, 50));
  EXPECT_FLOAT_EQ(oval.radius, 22);
  Move(oval, QPoint(74, 50));  // followed step by step
  EXPECT_FLOAT_EQ(oval.radius, 24);
  // The height follows in proportion: 24 x 0.5 = 12 above and below 50.
  EXPECT_EQ(oval.bounds, TRect(26, 38, 74, 62));
  Move(oval, QPoint(90, 50));  // far from the outline: ignored
  EXPECT_FLOAT_EQ(oval.radius, 24);
  // Steps of 2 pixels keep the pointer close to the growing outline; one jump would be ignored
  // like the move to 90.
  for (int x = 76; x <= 100; x += 2) Move(oval, QPoint(x, 50));
  EXPECT_FLOAT_EQ(oval.radius, limit.toQRect().width() / 2.0f - 1);  // half the limit's width, less one
}

TEST(OvalObject, ShapesDrawWithThePainter) {
  QImage picture(120, 120, QImage::Format_RGB32);
  picture.fill(Qt::white);
  RGBColorF blue{0, 0, 65535};
  TGraphicsCircle circle(60, 60, 30, blue, nullptr);
  EXPECT_EQ(circle.bounds, TRect(30, 30, 90, 90));
  // Half as high as a fifth of its width of 100: semi-axes 50 and 10.
  TOval oval(60, 60, 50, 0.2f, blue, nullptr, nullptr);
  {
    // The braces end the painter before the pixels are read back.
    QPainter painter(&picture);
    circle.Draw(painter);
    oval.Draw(painter);
  }
  const QColor drawn(0, 0, 255);
  EXPECT_TRUE(ColourNear(picture, 90, 60, drawn));  // the circle's right edge
  EXPECT_TRUE(ColourNear(picture, 60, 30, drawn));
  // The shapes are drawn as outlines, so points within both of them stay white.
  EXPECT_EQ(picture.pixelColor(60, 60), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(75, 60), QColor(Qt::white));
  // 60 + 50 x 0.707 = 95.4 and 60 - 10 x 0.707 = 52.9.
  EXPECT_TRUE(ColourNear(picture, 95, 53, drawn));  // the oval at 45 degrees
  EXPECT_EQ(picture.pixelColor(10, 60), QColor(Qt::black));  // its left handle
}

}  // namespace
