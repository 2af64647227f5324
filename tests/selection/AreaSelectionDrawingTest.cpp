// The 2D selections in real drawing areas: the image widget's zoom rectangle
// drawn, painted and completed by the release; and in a crystal drawing area
// each shape reshaped with the pointer, painted, and removed with Delete.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "core/FourCC.h"
#include "image/TImage.h"
#include "drawing/TImageWidget.h"
#include "drawing/TAreaSelection.h"
#include "selection/AreaShapes.h"
#include "selection/TPolygonSelection.h"
#include "selection/TSelection.h"
#include "tests/drawing/CrystalAreaTestSupport.h"

using namespace crystalarea;

namespace {

// The drawing areas start the library's shapes through this maker.
class ShapeMaker : public TSelectionMaker {
 public:
  TAreaSelection* MakeAreaSelection(int tool, QPoint point, Qt::KeyboardModifiers& modifiers,
                                    TDrawingArea* area) override {
    return MakeAreaShape(tool, point, modifiers, area);
  }
  TArea3DSelection* Make3DSelection(int, QPoint, Qt::KeyboardModifiers&, TCrystalObject*) override { return nullptr; }
};

struct ScopedMaker {
  ShapeMaker maker;
  ScopedMaker() { SetSelectionMaker(&maker); }
  ~ScopedMaker() { SetSelectionMaker(nullptr); }
};

void Press(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseButtonPress, at); }
void MoveTo(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseMove, at, mods);
}
void Release(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseButtonRelease, at); }

bool RedNear(const QImage& picture, int x, int y) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const QColor c = picture.pixelColor(x + dx, y + dy);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
    }
  return false;
}

TEST(AreaSelectionsInADrawingArea, TheImageWidgetsZoomRectangleIsDrawnPaintedAndZoomedInto) {
  ScopedMaker maker;
  struct ScopedPalette {
    TToolWindow palette;
    ScopedPalette() { gToolWindow = &palette; }
    ~ScopedPalette() { gToolWindow = nullptr; }
  } tools;
  TImageWidget widget;
  widget.resize(400, 400);
  widget.SetImage(new TImage(400, 400), true);  // magnification 1, no offset
  SetCurrentTool(1);
  Press(&widget, QPoint(100, 150));
  MoveTo(&widget, QPoint(150, 170));
  MoveTo(&widget, QPoint(200, 175), Qt::ShiftModifier);  // a square on the larger side
  auto* selection = dynamic_cast<TSelection*>(widget.currentSelection.get());
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->GetObjectType(), FourCC("tsel"));
  EXPECT_DOUBLE_EQ(selection->selectionRect.right, 200);
  EXPECT_DOUBLE_EQ(selection->selectionRect.bottom, 250);
  QImage picture = widget.grab().toImage();
  EXPECT_TRUE(RedNear(picture, 150, 150));
  EXPECT_TRUE(RedNear(picture, 200, 200));
  EXPECT_FALSE(RedNear(picture, 150, 200));
  Release(&widget, QPoint(200, 175));
  // The 100 x 100 square now fills the widget.
  EXPECT_FLOAT_EQ(float(widget.magnification), 4.0f);
  EXPECT_FALSE(widget.currentSelection);
}

// A selection the crystal area holds as its current one, made as its tools
// make them; the palette has no 2D selection tools, so the drawing moves go
// to the shape itself and the area's release step is done here.
template <class Shape>
Shape* Hold(Scene& s, Shape* shape) {
  s.area->currentSelection.reset(shape);
  return shape;
}

void DrawOut(TObject& shape, QPoint to) {
  QMouseEvent e(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  shape.mouseMoveEvent(&e, 2);
}

TEST(AreaSelectionsInADrawingArea, TheCrystalAreaReshapesPaintsAndDeletesEachShape) {
  // Points on the outline away from the handles, before and after the drag.
  struct Case {
    int tool;
    uint32_t kind;
    QPoint on1, on2, onAfter;
  };
  for (Case c : {Case{2, FourCC("tsel"), {75, 50}, {50, 70}, {180, 70}},
                 Case{10, FourCC("osel"), {135, 60}, {65, 110}, {161, 60}}}) {
    SCOPED_TRACE(c.tool);
    Scene s;
    s.Tool(0);
    Qt::KeyboardModifiers none = Qt::NoModifier;
    auto* selection = Hold(s, static_cast<TSelection*>(MakeAreaShape(c.tool, QPoint(50, 50), none, s.area)));
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetObjectType(), c.kind);
    DrawOut(*selection, QPoint(100, 90));
    DrawOut(*selection, QPoint(150, 120));
    selection->SetDefined(true);  // the release
    EXPECT_TRUE(selection->IsSelected());
    EXPECT_NEAR(selection->screenRect.left, 50, 1e-3);
    EXPECT_NEAR(selection->screenRect.top, 50, 1e-3);
    EXPECT_NEAR(selection->screenRect.right, 150, 1e-3);
    EXPECT_NEAR(selection->screenRect.bottom, 120, 1e-3);

    // Painted by the area: the frame or the ellipse in red.
    QImage picture = s.area->grab().toImage();
    EXPECT_TRUE(RedNear(picture, c.on1.x(), c.on1.y()));
    EXPECT_TRUE(RedNear(picture, c.on2.x(), c.on2.y()));
    EXPECT_FALSE(RedNear(picture, 100, 85));

    // The pointer drags the right edge handle out by 30 pixels.
    Press(s.area, QPoint(150, 85));
    MoveTo(s.area, QPoint(165, 85));
    MoveTo(s.area, QPoint(180, 85));
    Release(s.area, QPoint(180, 85));
    ASSERT_EQ(s.area->currentSelection.get(), selection);
    EXPECT_NEAR(selection->screenRect.left, 50, 1e-3);
    EXPECT_NEAR(selection->screenRect.right, 180, 1e-3);
    QPointF inside(170, 85), outside(190, 85);
    EXPECT_TRUE(selection->IsInside(inside, true));
    EXPECT_FALSE(selection->IsInside(outside, true));
    picture = s.area->grab().toImage();
    EXPECT_TRUE(RedNear(picture, c.onAfter.x(), c.onAfter.y()));
    EXPECT_FALSE(RedNear(picture, 150, 70));

    Key(s.area, Qt::Key_Delete);
    EXPECT_EQ(s.area->currentSelection, nullptr);
  }
}

TEST(AreaSelectionsInADrawingArea, TheCrystalAreaDragsAPolygonsAnchor) {
  Scene s;
  s.Tool(0);
  Qt::KeyboardModifiers none = Qt::NoModifier;
  auto* polygon = Hold(s, static_cast<TPolygonSelection*>(MakeAreaShape(3, QPoint(50, 50), none, s.area)));
  ASSERT_NE(polygon, nullptr);
  for (QPoint p : {QPoint(150, 50), QPoint(100, 150)}) EXPECT_FALSE(polygon->DoMouseDown(p));
  QPoint close(52, 53);  // within sqrt(30) of the first anchor
  EXPECT_TRUE(polygon->DoMouseDown(close));
  EXPECT_TRUE(polygon->IsDefined());
  EXPECT_EQ(polygon->AnchorCount(), 3);
  QPointF inside(100, 80), outside(60, 120);
  EXPECT_TRUE(polygon->IsInside(inside, true));
  EXPECT_FALSE(polygon->IsInside(outside, true));

  // The pointer drags the second anchor.
  Press(s.area, QPoint(150, 50));
  MoveTo(s.area, QPoint(160, 45));
  MoveTo(s.area, QPoint(170, 40));
  Release(s.area, QPoint(170, 40));
  ASSERT_GE(polygon->screenOutline.size(), 2);
  EXPECT_NEAR(polygon->screenOutline[1].x(), 170, 1e-3);
  EXPECT_NEAR(polygon->screenOutline[1].y(), 40, 1e-3);
  QImage picture = s.area->grab().toImage();
  EXPECT_TRUE(RedNear(picture, 110, 45));  // on the moved edge
  EXPECT_FALSE(RedNear(picture, 100, 50));  // where the edge was

  Key(s.area, Qt::Key_Delete);
  EXPECT_EQ(s.area->currentSelection, nullptr);
}

}  // namespace
