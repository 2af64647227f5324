// Handles and editing of the 3D selections: the cuboid's corner, edge and move
// drags, the polygon prism's clicks and vertices, and shapes of no size or
// turned inside out, which must hold nothing rather than answer from NaNs.
//
// Without a crystal object the screen and the object frame coincide; the view
// of a cross-section at 10 pixels per unit, 500 pixels high, maps the object
// point (x, y, z) to the screen point (10 x, 500 - 10 y, 10 z).

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cmath>
#include <memory>
#include <vector>

#include "interface/TInterface.h"
#include "selection/SelectionShapes.h"
#include "selection/T3DOvalSelection.h"
#include "selection/T3DPolygonSelection.h"
#include "selection/T3DSelection.h"
#include "tests/common/TestSupport.h"
#include "tests/selection/SelectionTestSupport.h"

using selectiontest::Box;

namespace {

void MoveTo(T3DSelection* s, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::LeftButton, mods);
  s->mouseMoveEvent(&e, 0);
}

bool Finite(const TVolume& v) {
  for (int i = 0; i < v.countCorners(); ++i) {
    const FPoint3D c = v.corner(i);
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
  }
  return true;
}

// The box 100 x 60 pixels from (100, 50), 10 deep, on the screen.
std::unique_ptr<T3DCuboidSelection> ScreenBox() {
  FVolume box = Box({100, 50, 0}, {200, 110, 10});
  return std::make_unique<T3DCuboidSelection>(box, nullptr);
}

TEST(CuboidHandles, ACornerDragMovesTheFaceAcrossTheEdgeTheMouseFollowsMost) {
  auto box = ScreenBox();
  // 5 pixels up and left of corner 0: its handle, outside the face and the edges.
  QPointF press(95, 45);
  ASSERT_TRUE(box->IsInSelection(press, true));
  EXPECT_EQ(box->partCode, 2);
  EXPECT_EQ(box->activeHandle, 0);
  EXPECT_DOUBLE_EQ(box->anchorPoint.x, 200);  // corner 2
  EXPECT_DOUBLE_EQ(box->anchorPoint.y, 110);
  // Dragged by (7, 3): c1 = -7 along the top edge beats c2 = -3 along the
  // left edge, so only the left face moves, 7 pixels right.
  MoveTo(box.get(), QPoint(102, 48));
  const TVolume& s = *box->screenVolume;
  for (int k = 0; k < 8; ++k) {
    const bool left = k == 0 || k == 3 || k == 4 || k == 7;
    EXPECT_DOUBLE_EQ(s.corner(k).x, left ? 107 : 200) << k;
    EXPECT_DOUBLE_EQ(s.corner(k).y, k % 4 < 2 ? 50 : 110) << k;
  }
  // The centre of the corner's own square lies on the face: a move.
  auto other = ScreenBox();
  QPointF onCorner(100, 50);
  ASSERT_TRUE(other->IsInSelection(onCorner, true));
  EXPECT_EQ(other->partCode, 1);
}

TEST(CuboidHandles, TheTopEdgeHandleMovedUp10PixelsMovesTheTopFaceBy1Sixth) {
  auto box = ScreenBox();
  box->activeHandle = 8;
  box->partCode = 3;
  box->handlePoint = FPoint3D(150, 50, 0);
  MoveTo(box.get(), QPoint(150, 40));
  // t = f / |B - A| = 10 / 60: the top face moves by a sixth of the box's height.
  const TVolume& s = *box->screenVolume;
  for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(s.corner(k).y, k % 4 < 2 ? 40 : 110) << k;
  EXPECT_DOUBLE_EQ(box->selectionVolume->corner(5).y, 40);
}

TEST(CuboidHandles, AnEdgeHandleWithNoTargetOnScreenLeavesTheBoxAsItWas) {
  // Handle 16 sits on the depth edge 0-4, seen end-on: its partner line AB is
  // vertical on screen like the edge itself, so no point of AB lies on the
  // mouse's line. The box must stay, not take NaN corners.
  auto box = ScreenBox();
  const QList<FPoint3D> before = box->selectionVolume->corners;
  box->activeHandle = 16;
  box->partCode = 3;
  box->handlePoint = FPoint3D(100, 50, 0);
  MoveTo(box.get(), QPoint(100, 40));
  EXPECT_TRUE(Finite(*box->selectionVolume));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(box->selectionVolume->corner(k), before[k]) << k;
}

TEST(CuboidHandles, DrawingOutFollowsTheMouseAndSmallBoxesAreNull) {
  TCrossSection section;
  section.scale = 10;
  section.displayHeight = 500;
  Qt::KeyboardModifiers none = Qt::NoModifier;
  std::unique_ptr<T3DSelection> s(Make3DShape(26, QPoint(100, 50), none, &section));
  ASSERT_NE(dynamic_cast<T3DCuboidSelection*>(s.get()), nullptr);
  EXPECT_EQ(s->partCode, 6);
  EXPECT_FALSE(s->IsDefined());
  EXPECT_FALSE(s->IsSelected());
  MoveTo(s.get(), QPoint(60, 80));
  const double xs[4] = {100, 60, 60, 100}, ys[4] = {50, 50, 80, 80};
  const double front = section.GetMinimumViewDepth(), back = section.GetMaximumViewDepth();
  for (int k = 0; k < 8; ++k) {
    const FPoint3D c = s->screenVolume->corner(k);
    EXPECT_EQ(c, FPoint3D(xs[k % 4], ys[k % 4], k < 4 ? front : back)) << k;
  }
  EXPECT_FALSE(s->IsNullSelection());
  MoveTo(s.get(), QPoint(105, 55));  // 5 pixels each way: too small to keep
  EXPECT_TRUE(s->IsNullSelection());
  MoveTo(s.get(), QPoint(106, 50));
  EXPECT_FALSE(s->IsNullSelection());
}

TEST(CuboidHandles, AMoveFollowsTheCrystalAxisTheMouseFollows) {
  // x shows as 50 pixels per 5 units along the screen's x, y as 50 upward, z end-on.
  TCrossSection section;
  section.scale = 10;
  section.displayHeight = 500;
  FVolume box = Box({10, 10, 0}, {20, 20, 5});
  T3DCuboidSelection s(box, &section);
  QPointF inside(150, 350);
  ASSERT_TRUE(s.IsInSelection(inside, true));
  ASSERT_EQ(s.partCode, 1);
  MoveTo(&s, QPoint(170, 353));  // mostly along x
  EXPECT_NEAR(s.selectionVolume->xmin(), 12, 1e-9);
  EXPECT_NEAR(s.selectionVolume->ymin(), 10, 1e-9);
  EXPECT_NEAR(s.selectionVolume->zmin(), 0, 1e-9);
}

TEST(CuboidHandles, TheInfoTextGivesTheRoundedExtents) {
  FVolume box = Box({-1.5, 0.4, 0}, {2.5, 3.6, 1});
  T3DCuboidSelection s(box, nullptr);
  char text[256];
  s.GetObjectInfoText(text);
  EXPECT_STREQ(text, "Selection: \nW=4 H=3\nRect(T,L,B,R):\n0,-2,4,3");
}

TEST(PolygonPrism, ThreeClicksAndTheCloseGiveSixPointsFrontThenBack) {
  TCrossSection section;
  section.scale = 10;
  section.displayHeight = 500;
  const double front = section.GetMinimumViewDepth(), back = section.GetMaximumViewDepth();
  Qt::KeyboardModifiers none = Qt::NoModifier;
  std::unique_ptr<T3DSelection> made(Make3DShape(29, QPoint(100, 100), none, &section));
  auto* s = dynamic_cast<T3DPolygonSelection*>(made.get());
  ASSERT_NE(s, nullptr);
  QPoint clicks[] = {QPoint(300, 100), QPoint(200, 260)};
  for (QPoint& p : clicks) EXPECT_FALSE(s->DoMouseDown(p));
  QPoint later(150, 150);
  QPoint close(104, 102);  // 20 square pixels from the first vertex, below 30: closes
  EXPECT_FALSE(s->IsNullSelection());
  EXPECT_TRUE(s->DoMouseDown(close));
  EXPECT_TRUE(s->IsDefined());
  EXPECT_TRUE(s->IsSelected());
  const TVolume& v = *s->screenVolume;
  ASSERT_EQ(v.countCorners(), 6);
  const QPoint vertices[3] = {QPoint(100, 100), QPoint(300, 100), QPoint(200, 260)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v.corner(i), FPoint3D(vertices[i].x(), vertices[i].y(), front)) << i;
    EXPECT_DOUBLE_EQ(v.corner(i + 3).x, vertices[i].x()) << i;
    EXPECT_DOUBLE_EQ(v.corner(i + 3).y, vertices[i].y()) << i;
    EXPECT_GE(v.corner(i + 3).z, back) << i;
  }
  EXPECT_FALSE(s->DoMouseDown(later));  // defined: clicks do nothing more
  EXPECT_EQ(v.countCorners(), 6);

  // A vertex on the first edge, then removals down to the triangle and no further.
  s->InsertAnchorPoint(QPoint(200, 101));
  ASSERT_EQ(s->VertexCount(), 4);
  EXPECT_NEAR(s->screenVolume->corner(1).x, 200, 1e-6);
  EXPECT_NEAR(s->screenVolume->corner(5).x, 200, 1e-6);  // its back counterpart
  FPoint3D centroid = section.ConvertFromViewToCrystalObjectPoint(FPoint3D(200, 150, (front + back) / 2));
  for (QPoint at : {QPoint(200, 100), QPoint(300, 100), QPoint(200, 260), QPoint(100, 100)}) {
    s->RemoveAnchorPoint(at);
    EXPECT_GE(s->VertexCount(), 3);
    EXPECT_TRUE(Finite(*s->selectionVolume));
    EXPECT_TRUE(s->IsInside(centroid, false));
  }
  EXPECT_EQ(s->VertexCount(), 3);
}

TEST(PolygonPrism, AConcaveNotchIsOutside) {
  TCrossSection section;
  section.scale = 10;
  section.displayHeight = 500;
  Qt::KeyboardModifiers none = Qt::NoModifier;
  T3DPolygonSelection s(QPoint(100, 100), none, &section);
  for (QPoint p : {QPoint(300, 100), QPoint(200, 180), QPoint(300, 300), QPoint(100, 300)}) s.DoMouseDown(p);
  s.SetDefined(true);
  const double z = (section.GetMinimumViewDepth() + section.GetMaximumViewDepth()) / 2;
  struct Case {
    QPointF at;
    bool inside;
  };
  for (Case c : {Case{{150, 150}, true}, Case{{270, 150}, false}, Case{{280, 180}, false}, Case{{200, 250}, true}}) {
    FPoint3D screen(c.at.x(), c.at.y(), z);
    FPoint3D object = section.ConvertFromViewToCrystalObjectPoint(screen);
    EXPECT_EQ(s.IsInside(object, false), c.inside) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(s.IsInside(screen, true), c.inside) << c.at.x() << "," << c.at.y();
  }
}

// Shapes of no size or turned inside out hold nothing, and never compute NaN.
TEST(SelectionVolumes, ShapesOfNoSizeOrInsideOutHoldNothing) {
  TCrossSection section;
  section.scale = 10;
  section.displayHeight = 500;
  Qt::KeyboardModifiers none = Qt::NoModifier;
  struct Case {
    const char* what;
    std::unique_ptr<T3DSelection> shape;
    FPoint3D probe;  // object coordinates, where the shape would be
  };
  std::vector<Case> cases;
  {
    FVolume flat = Box({0, 0, 3}, {10, 10, 3});
    cases.push_back({"flat box", std::make_unique<T3DCuboidSelection>(flat, &section), FPoint3D(5, 5, 3)});
  }
  {
    // Handle 8 dragged down past the bottom edge: the top face passes the bottom one.
    auto box = ScreenBox();
    box->activeHandle = 8;
    box->partCode = 3;
    box->handlePoint = FPoint3D(150, 50, 0);
    for (int y : {60, 70, 80, 90, 100, 104, 116, 130}) MoveTo(box.get(), QPoint(150, y));
    EXPECT_GT(box->screenVolume->corner(0).y, box->screenVolume->corner(3).y);
    EXPECT_TRUE(Finite(*box->selectionVolume));
    cases.push_back({"inside-out box", std::move(box), FPoint3D(150, 125, 5)});
  }
  {
    TOvalOutline o;
    o.centre = FPoint(20, 20);
    o.radiusX = 0;
    o.radiusY = 5;
    auto prism = std::make_unique<T3DOvalSelection>(&section, o);
    prism->SetDefined(true);
    cases.push_back({"oval prism of no width", std::move(prism), FPoint3D(20, 20, 0)});
    auto ellipsoid = std::make_unique<T3DEllipsoidSelection>(&section, o);
    ellipsoid->SetDefined(true);
    cases.push_back({"ellipsoid of no width", std::move(ellipsoid), FPoint3D(20, 20, 0)});
  }
  {
    auto polygon = std::make_unique<T3DPolygonSelection>(QPoint(100, 100), none, &section);
    QPoint second(200, 100), close(101, 101);
    polygon->DoMouseDown(second);
    polygon->DoMouseDown(close);
    ASSERT_TRUE(polygon->IsDefined());
    cases.push_back({"polygon of two vertices", std::move(polygon), FPoint3D(15, 40, 0)});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.shape->IsInside(c.probe, false));
    FPoint3D screen = section.ConvertFromCrystalObjectToViewPoint(c.probe);
    EXPECT_FALSE(c.shape->IsInside(screen, true));
  }

  // An oval prism drawn out with no width empties all eight handle squares, back ones too.
  std::unique_ptr<T3DSelection> drawn(Make3DShape(27, QPoint(100, 100), none, &section));
  auto* prism = static_cast<T3DOvalSelection*>(drawn.get());
  for (TRect& r : prism->handles) r = TRect(1, 2, 3, 4);
  MoveTo(prism, QPoint(100, 160));
  prism->SetActiveHandles();
  for (const TRect& r : prism->handles) EXPECT_EQ(r, TRect(0, 0, 0, 0));
}

TEST(OvalPrism, ShiftOnAnAxisHandleMakesTheFaceACircle) {
  TCrossSection section;
  section.scale = 10;
  section.displayHeight = 500;
  section.viewExtent[2] = 10;
  TOvalOutline o;
  o.centre = FPoint(20, 20);
  o.radiusX = 8;
  o.radiusY = 4;
  T3DOvalSelection prism(&section, o);
  prism.SetDefined(true);
  EXPECT_FLOAT_EQ(prism.radiusA, 8);
  EXPECT_FLOAT_EQ(prism.radiusB, 4);
  // Handle 3 is corner 2, the right end of the first axis at (280, 300) on screen.
  QPointF right(280, 300);
  ASSERT_TRUE(prism.IsInSelection(right, true));
  ASSERT_EQ(prism.activeHandle, 3);
  MoveTo(&prism, QPoint(300, 300), Qt::ShiftModifier);
  // The right end moved 20 pixels (2 units), the centre half as far: radius 9, both.
  EXPECT_NEAR(prism.radiusA, 9, 1e-4);
  EXPECT_NEAR(prism.radiusB, 9, 1e-4);
  FPoint3D rim(21 + 9 - 1e-3, 20, 1);
  EXPECT_TRUE(prism.IsInside(rim, false));
}

}  // namespace
