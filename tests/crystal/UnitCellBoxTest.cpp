// The unit-cell box: its definition from three clicks, the hit test of its edges
// and arrows, and the drag of a face along the box axis.

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "crystal/TCrystalObject.h"
#include "crystal/TUnitCell.h"
#include "tests/common/TestSupport.h"

TScriptedMessages& ScriptedMessages();

namespace {

// Screen x = 10 x + 100, screen y = 200 - (10 y + 100) (y down), no rotation.
struct View {
  View() {
    object.scale = 10;
    object.viewOrigin = TVector(100, 100, 0);
    object.displayHeight = 200;
  }
  TCrystalObject object;
};

// A 5 x 5 A base in the screen plane and a third edge (-3, 0, 4) leaning to the
// left, so the box axis shows on the screen as 30 pixels to the left.
std::unique_ptr<TUnitCell> LeaningBox(TCrystalObject& object, FPoint3D third = FPoint3D(-3, 0, 4)) {
  auto box = std::make_unique<TUnitCell>(&object);
  box->origin = FPoint3D(0, 0, 0);
  box->edgeAEnd = FPoint3D(5, 0, 0);
  box->edgeBEnd = FPoint3D(0, 5, 0);
  box->edgeC = third;
  box->DefineVolume();
  return box;
}

void MoveMouse(TUnitCell& box, int x, int y) {
  QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  box.mouseMoveEvent(&move, 11);
}

}  // namespace

TEST(UnitCellBox, DefinedVolumeReadsBackItsEdges) {
  View view;
  auto box = LeaningBox(view.object);
  EXPECT_TRUE(box->complete);
  EXPECT_TRUE(box->selected);
  EXPECT_EQ(box->objectType, FourCC("UCel"));
  EXPECT_FLOAT_EQ(box->a, 5);
  EXPECT_FLOAT_EQ(box->b, 5);
  EXPECT_FLOAT_EQ(box->c, 5);
  EXPECT_DOUBLE_EQ(box->edgeC.z, 4);  // now the end point of the third edge
  // Face centres on the screen: top face (-0.5, 2.5, 4), base (2.5, 2.5, 0).
  EXPECT_NEAR(box->faceCentreA.x, 95, 1e-9);
  EXPECT_NEAR(box->faceCentreB.x, 125, 1e-9);
  EXPECT_NEAR(box->faceCentreB.y, 75, 1e-9);  // y up in the object, down on the screen
  EXPECT_EQ(box->handleRectA.left, 89);
  EXPECT_EQ(box->handleRectA.right, 101);
}

TEST(UnitCellBox, DraggingTheTopFaceChangesOnlyC) {
  View view;
  auto box = LeaningBox(view.object);
  QPoint onArrowA(88, 75);  // the arrow runs from (95, 75) 15 pixels to the left
  ASSERT_TRUE(box->IsInSelection(onArrowA));
  EXPECT_EQ(box->partCode, TUnitCell::kPartArrowA);
  EXPECT_EQ(box->activeHandle, 0);
  MoveMouse(*box, 78, 75);
  // 10 of the 30 pixels the axis shows: the third edge grows by a third.
  EXPECT_NEAR(box->c, 5.0 * 4 / 3, 1e-4);
  EXPECT_NEAR(box->a, 5, 1e-4);
  EXPECT_NEAR(box->b, 5, 1e-4);
}

TEST(UnitCellBox, DraggingTheBaseAlsoChangesOnlyC) {
  View view;
  auto box = LeaningBox(view.object);
  QPoint onArrowB(135, 75);  // from (125, 75) 15 pixels to the right
  ASSERT_TRUE(box->IsInSelection(onArrowB));
  EXPECT_EQ(box->partCode, TUnitCell::kPartArrowB);
  EXPECT_EQ(box->activeHandle, 1);
  MoveMouse(*box, 150, 75);  // 15 pixels outward: half the axis
  EXPECT_NEAR(box->c, 7.5, 1e-4);
  EXPECT_NEAR(box->a, 5, 1e-4);
  EXPECT_NEAR(box->b, 5, 1e-4);
}

TEST(UnitCellBox, DragsThatMoveNothing) {
  {
    SCOPED_TRACE("perpendicular to the screen axis");
    View view;
    auto box = LeaningBox(view.object);
    QPoint onArrowA(88, 75);
    ASSERT_TRUE(box->IsInSelection(onArrowA));
    MoveMouse(*box, 88, 90);
    EXPECT_NEAR(box->c, 5, 1e-4);
    EXPECT_EQ(box->lastPoint[1], 90);
  }
  {
    SCOPED_TRACE("axis pointing at the viewer");
    View view;
    auto box = LeaningBox(view.object, FPoint3D(0, 0, 5));
    box->activeHandle = 0;
    TPoint from(130, 125), to(160, 125);
    box->DragMidPoint(from);
    const FPoint3D before = box->screenVolume->corner(0);
    box->DragMidPoint(to);
    EXPECT_NEAR(box->c, 5, 1e-4);
    EXPECT_DOUBLE_EQ(box->screenVolume->corner(0).x, before.x);
    EXPECT_EQ(box->lastPoint[0], 160);
  }
}

TEST(UnitCellBox, EdgesHitWithinFivePixels) {
  View view;
  auto box = LeaningBox(view.object);
  // The base edge from the origin (100, 100) to (150, 100).
  QPoint near(125, 104), off(125, 105), empty(180, 180);
  EXPECT_TRUE(box->IsInSelection(near));
  EXPECT_EQ(box->partCode, TUnitCell::kPartEdge);
  EXPECT_EQ(box->activeHandle, -1);
  EXPECT_FALSE(box->IsInSelection(off));
  EXPECT_EQ(box->partCode, TUnitCell::kPartNothing);
  box->Select(false);
  EXPECT_FALSE(box->IsInSelection(empty));
  EXPECT_FALSE(box->selected);
  EXPECT_EQ(box->lastPoint[0], 180);
}

TEST(UnitCellBox, ClicksGiveTheCellOrANarrowAngleIsRefused) {
  struct Case {
    FPoint3D bEnd;
    bool accepted;
    float gamma;
  };
  const Case cases[] = {{FPoint3D(0, 5, 0), true, 90},
                        {FPoint3D(2.5, 5 * std::sqrt(3.0) / 2, 0), true, 60},
                        {FPoint3D(5, 0.5, 0), false, 5.710593f},  // atan(0.1)
                        {FPoint3D(5, 0, 0), false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    View view;
    view.object.viewExtent[2] = 7;
    TUnitCell box(&view.object);
    box.origin = FPoint3D(0, 0, 0);
    box.edgeAEnd = FPoint3D(5, 0, 0);
    box.edgeBEnd = c.bEnd;
    ScriptedMessages().clear();
    EXPECT_EQ(box.DefineCell(), c.accepted);
    EXPECT_EQ(box.cellDefined, c.accepted);
    EXPECT_NEAR(box.gamma, c.gamma, 1e-3);
    EXPECT_FLOAT_EQ(box.alpha, 90);
    if (c.accepted) {
      EXPECT_TRUE(ScriptedMessages().messages().empty());
      ASSERT_TRUE(box.selectionVolume);
      EXPECT_NEAR(box.c, 7, 1e-5);  // the depth of the field of view
    } else {
      ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
      EXPECT_EQ(ScriptedMessages().messages()[0], "Unit Cell Angle is too small");
      EXPECT_FALSE(box.selectionVolume);
    }
  }
}

TEST(UnitCellBox, DrawsItsEdgesAndGreenHandles) {
  View view;
  auto box = LeaningBox(view.object);
  QImage image(200, 200, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  box->Draw(painter);
  painter.end();
  const QRgb handle = image.pixel(125, 75);  // square round the base centre
  EXPECT_GT(qGreen(handle), 100);
  EXPECT_LT(qRed(handle), 60);
  EXPECT_LT(qGray(image.pixel(125, 100)), 100);   // base edge from (100, 100) to (150, 100)
  EXPECT_GT(qRed(image.pixel(135, 75)), 100);    // arrow B beyond the square, red to its head
  EXPECT_GT(qRed(image.pixel(139, 75)), 100);
  EXPECT_EQ(image.pixel(180, 180), qRgb(255, 255, 255));
}
