// The image window's mouse tools driven by real mouse events: the magnifying
// glass and its factors, the selection tools, rulers, lines and traces, the
// hand, double clicks and presses outside the window.

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/Colors.h"
#include "core/TLine.h"
#include "drawing/TAreaSelection.h"
#include "selection/TPolygonSelection.h"
#include "selection/TSelection.h"
#include "tests/imagewindow/ImageWindowMouseTestSupport.h"

#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"

using namespace imagewindowmousetest;

namespace {

// 1.1 and 1 / 1.1 rounded to single precision, then widened.
constexpr double kZoomIn = 1.10000002384185791015625;
constexpr double kZoomOut = 0.909090936183929443359375;

class ImageWindowMouseTest : public ImageWindowMouseFixture {};

TEST_F(ImageWindowMouseTest, ZoomToolClickFactorsKeepThePixelUnderTheAnchor) {
  const struct {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    double factor;
    bool aboutCentre;
  } cases[] = {
      {"plain", Qt::NoModifier, kZoomIn, false},
      {"Option", Qt::AltModifier, kZoomOut, false},
      {"Shift", Qt::ShiftModifier, 2.0, false},
      {"Option+Shift", Qt::AltModifier | Qt::ShiftModifier, 0.5, false},
      {"Control", Qt::MetaModifier, kZoomIn, true},
  };
  const QPoint click(60, 30);
  for (const auto& c : cases) {
    ResetView();
    UseTool(kZoomTool);
    Press(click, c.modifiers);
    Release(click, c.modifiers);
    EXPECT_DOUBLE_EQ(w->magnification, c.factor) << c.name;
    // At magnification 1 without pan the anchor's pixel is its own coordinates.
    const QPoint anchor = c.aboutCentre ? QPoint(ClientSize().width() / 2, ClientSize().height() / 2) : click;
    const QPointF stays = OnScreen(anchor.x(), anchor.y());
    EXPECT_NEAR(stays.x(), anchor.x(), 1e-9) << c.name;
    EXPECT_NEAR(stays.y(), anchor.y(), 1e-9) << c.name;
    EXPECT_EQ(GetCurrentTool(), kZoomTool) << c.name << ": the zoom tool stays after a click";
    EXPECT_EQ(CountObjects(w, FourCC("tsel")), 0) << c.name << ": the zoom rectangle is gone";
  }
}

TEST_F(ImageWindowMouseTest, ZoomRectangleFillsTheWindowOnlyWhenLargerThan16Pixels) {
  // 10 x 40: a click zoom at the release point.
  UseTool(kZoomTool);
  Drag(QPoint(20, 20), QPoint(30, 60));
  EXPECT_DOUBLE_EQ(w->magnification, kZoomIn);
  const QPointF release = OnScreen(30, 60);
  EXPECT_NEAR(release.x(), 30, 1e-9);
  EXPECT_NEAR(release.y(), 60, 1e-9);
  EXPECT_EQ(CountObjects(w, FourCC("tsel")), 0);
  EXPECT_EQ(GetCurrentTool(), kZoomTool);

  // 100 x 50 in a 200 x 100 window: twice as large, its centre (70, 35) kept.
  ResetView();
  Drag(QPoint(20, 10), QPoint(120, 60));
  EXPECT_NEAR(w->magnification, 2.0, 1e-6);
  const QPointF centre = OnScreen(70, 35);
  EXPECT_NEAR(centre.x(), 70, 1e-4);
  EXPECT_NEAR(centre.y(), 35, 1e-4);
  EXPECT_EQ(CountObjects(w, FourCC("tsel")), 0);
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
}

TEST_F(ImageWindowMouseTest, DoubleClickWithTheZoomToolResetsAndItsLastReleaseDoesNothing) {
  UseTool(kZoomTool);
  w->panX = 37;
  w->panY = -12;
  DoubleClick(QPoint(50, 50));
  EXPECT_EQ(w->panX, 0.0);
  EXPECT_EQ(w->panY, 0.0);
  // Reset: magnification 1, fitted to a window one pixel larger; a click
  // zoom on the last release would have made it at least 1.1.
  EXPECT_GE(w->magnification, 1.0);
  EXPECT_LT(w->magnification, 1.05);
  EXPECT_FALSE(w->doubleClicked);
}

TEST_F(ImageWindowMouseTest, RectangleAndOvalToolsDrawFinishOrDropTheirSelection) {
  const struct {
    int tool;
    uint32_t kind;
  } cases[] = {{2, FourCC("tsel")}, {10, FourCC("osel")}};
  for (const auto& c : cases) {
    delete w->currentSelection;
    w->currentSelection = nullptr;
    UseTool(c.tool);
    Drag(QPoint(20, 30), QPoint(80, 70));
    auto* shape = dynamic_cast<TAreaSelection*>(w->currentSelection);
    ASSERT_NE(shape, nullptr) << c.kind;
    EXPECT_EQ(shape->GetObjectType(), c.kind);
    EXPECT_TRUE(shape->IsDefined()) << c.kind;
    EXPECT_TRUE(shape->IsSelected()) << c.kind;
    const FRect r = shape->SelectionRect();  // image pixels = window pixels here
    EXPECT_NEAR(r.left, 20, 1) << c.kind;
    EXPECT_NEAR(r.top, 30, 1) << c.kind;
    EXPECT_NEAR(r.right, 80, 1) << c.kind;
    EXPECT_NEAR(r.bottom, 70, 1) << c.kind;
    EXPECT_EQ(GetCurrentTool(), kPointerTool) << c.kind;

    // A press inside the selection keeps it.
    UseTool(c.tool);
    TObject* before = w->currentSelection;
    Press(QPoint(50, 50));
    EXPECT_EQ(w->currentSelection, before) << c.kind;
    Release(QPoint(50, 50));

    // A click outside without a drag makes an empty selection, which is dropped.
    UseTool(c.tool);
    Press(QPoint(150, 10));
    Release(QPoint(150, 10));
    EXPECT_EQ(w->currentSelection, nullptr) << c.kind;
    EXPECT_EQ(GetCurrentTool(), kPointerTool) << c.kind;
  }
}

TEST_F(ImageWindowMouseTest, PolygonToolAddsVerticesAndADoubleClickClosesIt) {
  UseTool(3);
  Press(QPoint(20, 20));
  Release(QPoint(20, 20));
  auto* polygon = dynamic_cast<TAreaSelection*>(w->currentSelection);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->GetObjectType(), FourCC("psel"));
  EXPECT_FALSE(polygon->IsDefined());
  Press(QPoint(120, 20));
  Release(QPoint(120, 20));
  EXPECT_EQ(w->currentSelection, polygon) << "a vertex, not a new polygon";
  DoubleClick(QPoint(70, 80));
  EXPECT_EQ(w->currentSelection, polygon);
  EXPECT_TRUE(polygon->IsDefined());
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  QPointF inside(70, 40), outside(10, 90);
  EXPECT_TRUE(polygon->IsInside(inside, true));
  EXPECT_FALSE(polygon->IsInside(outside, true));

  // A press outside the finished polygon starts a new one.
  UseTool(3);
  Press(QPoint(190, 95));
  Release(QPoint(190, 95));
  ASSERT_NE(w->currentSelection, nullptr);
  EXPECT_EQ(w->currentSelection->GetObjectType(), FourCC("psel"));
  EXPECT_FALSE(dynamic_cast<TAreaSelection*>(w->currentSelection)->IsDefined());
}

TEST_F(ImageWindowMouseTest, OptionPressOnAFinishedPolygonAddsAnAnchor) {
  UseTool(3);
  for (QPoint p : {QPoint(20, 20), QPoint(120, 20)}) {
    Press(p);
    Release(p);
  }
  DoubleClick(QPoint(70, 80));
  auto* polygon = dynamic_cast<TPolygonSelection*>(w->currentSelection);
  ASSERT_NE(polygon, nullptr);
  ASSERT_TRUE(polygon->IsDefined());
  ASSERT_EQ(polygon->AnchorCount(), 3);
  const struct {
    Qt::KeyboardModifiers modifiers;
    int anchors;
  } cases[] = {
      {Qt::NoModifier, 3},                       // nothing
      {Qt::AltModifier | Qt::ShiftModifier, 3},  // Shift as well: nothing
      {Qt::AltModifier, 4},                      // an anchor on the top edge
  };
  for (const auto& c : cases) {
    UseTool(3);
    Press(QPoint(70, 20), c.modifiers);
    Release(QPoint(70, 20), c.modifiers);
    EXPECT_EQ(w->currentSelection, polygon);
    EXPECT_EQ(polygon->AnchorCount(), c.anchors) << int(c.modifiers);
  }
}

TEST_F(ImageWindowMouseTest, PointerPicksObjectsShiftAddsAndTheSelectionTogglesByItsArea) {
  auto* a = new TLine(short(10), short(10), short(90), short(10), w, nullptr);
  auto* b = new TLine(short(10), short(90), short(90), short(90), w, nullptr);
  w->AddObject(a);
  w->AddObject(b);
  w->DeselectAllObjects();
  TRect r(120, 30, 180, 70);
  auto* selection = new TSelection(r, w);
  selection->SetDefined(true);
  selection->Select(false);
  w->currentSelection = selection;
  UseTool(kPointerTool);

  const auto click = [this](QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Press(p, m);
    Release(p, m);
  };
  click(QPoint(50, 10));
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(w->currentObject, a);
  // Shift keeps the others selected (the current line is left out: a line
  // offered a press that misses it deselects itself).
  w->currentObject = nullptr;
  click(QPoint(50, 90), Qt::ShiftModifier);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_EQ(w->currentObject, b);
  click(QPoint(50, 50));  // empty ground: all deselected
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(w->currentObject, nullptr);
  // The selection is picked on its outline and dropped by a press outside it.
  click(QPoint(120, 50));
  EXPECT_TRUE(selection->IsSelected());
  click(QPoint(60, 50));
  EXPECT_FALSE(selection->IsSelected());
  // Picking an object deselects the selection.
  click(QPoint(120, 50));
  ASSERT_TRUE(selection->IsSelected());
  click(QPoint(50, 10));
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(selection->IsSelected());
}

TEST_F(ImageWindowMouseTest, RulersAndLinesShorterThanFivePixelsAreDropped) {
  const struct {
    int tool;
    uint32_t kind;
    int length;
    bool kept;
  } cases[] = {
      {kRulerTool, FourCC("rulr"), 4, false}, {kRulerTool, FourCC("rulr"), 5, true},
      {kLineTool, FourCC("line"), 4, false},  {kLineTool, FourCC("line"), 5, true},
  };
  for (const auto& c : cases) {
    if (w->displayList) w->displayList->RemoveAllObjects();
    w->currentObject = w->selectedObject = nullptr;
    UseTool(c.tool);
    // 4 straight down, or 5 along the diagonal of a 3-4 step.
    const QPoint from(40, 40);
    const QPoint to = from + (c.length == 5 ? QPoint(3, 4) : QPoint(0, 4));
    Drag(from, to);
    EXPECT_EQ(GetCurrentTool(), kPointerTool) << c.kind << c.length;
    auto* line = dynamic_cast<TLine*>(w->displayList ? w->displayList->GetObjectOfType(c.kind) : nullptr);
    if (!c.kept) {
      EXPECT_EQ(line, nullptr) << c.kind << c.length;
      EXPECT_EQ(w->currentObject, nullptr);
      EXPECT_EQ(w->selectedObject, nullptr);
      continue;
    }
    ASSERT_NE(line, nullptr) << c.kind << c.length;
    EXPECT_FLOAT_EQ(line->GetLength(), float(c.length)) << c.kind;
    EXPECT_TRUE(line->complete);
    EXPECT_TRUE(line->IsSelected());
    EXPECT_EQ(w->currentObject, line);
  }
}

// The palette's buttons reach every tool of the image window: the 3D selection
// buttons draw their 2D shapes, and the line tool with Option draws a trace.
TEST_F(ImageWindowMouseTest, PaletteButtonsReachTheImageWindowsOwnTools) {
  const struct {
    int paletteTool;
    Qt::KeyboardModifiers modifiers;
    uint32_t kind;
  } cases[] = {{kSelection3DRectTool, Qt::NoModifier, FourCC("tsel")},
               {kSelection3DOvalTool, Qt::NoModifier, FourCC("osel")},
               {kSelection3DEllipsoidTool, Qt::NoModifier, FourCC("osel")},
               {kLineTool, Qt::AltModifier, FourCC("trac")},
               {kLineTool, Qt::NoModifier, FourCC("line")}};
  for (const auto& c : cases) {
    delete w->currentSelection;
    w->currentSelection = nullptr;
    if (w->displayList) w->displayList->RemoveAllObjects();
    w->currentObject = w->selectedObject = nullptr;
    UseTool(c.paletteTool);
    Drag(QPoint(20, 30), QPoint(80, 70), c.modifiers);
    const bool isSelection = c.kind == FourCC("tsel") || c.kind == FourCC("osel");
    TObject* made = isSelection ? w->currentSelection
                                : (w->displayList ? w->displayList->GetObjectOfType(c.kind) : nullptr);
    ASSERT_NE(made, nullptr) << c.paletteTool;
    EXPECT_EQ(made->GetObjectType(), c.kind) << c.paletteTool;
  }
  delete w->currentSelection;
  w->currentSelection = nullptr;
  if (w->displayList) w->displayList->RemoveAllObjects();
  const QList<TWindow*> open = qWindowList;
  for (TWindow* other : open)
    if (other != w && other->kind == FourCC("igrf")) delete other;
}

TEST_F(ImageWindowMouseTest, LinesAreYellow) {
  UseTool(kLineTool);
  Drag(QPoint(10, 10), QPoint(60, 10));
  auto* line = dynamic_cast<TLine*>(w->displayList->GetObjectOfType(FourCC("line")));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->color.red, RGByellow.red);
  EXPECT_EQ(line->color.green, RGByellow.green);
  EXPECT_EQ(line->color.blue, RGByellow.blue);
}

TEST_F(ImageWindowMouseTest, LineTraceIsKeptWhenLongerThanFourWindowPixels) {
  const struct {
    QPoint to;
    bool kept;
    int firstX;  // the profile runs along row 40 from this column, 20 samples
  } cases[] = {{QPoint(44, 40), false, 0}, {QPoint(60, 40), true, 40}, {QPoint(20, 40), true, 20}};
  for (const auto& c : cases) {
    if (w->displayList) w->displayList->RemoveAllObjects();
    w->currentObject = w->selectedObject = nullptr;
    UseTool(25);
    Drag(QPoint(40, 40), c.to);
    EXPECT_EQ(GetCurrentTool(), kPointerTool);
    TObject* trace = w->displayList ? w->displayList->GetObjectOfType(FourCC("trac")) : nullptr;
    EXPECT_EQ(trace != nullptr, c.kept) << c.to.x();
    if (!trace) {
      EXPECT_EQ(w->currentObject, nullptr);
      continue;
    }
    EXPECT_TRUE(trace->complete);
    EXPECT_TRUE(trace->IsSelected());
    // Stored from left to right, whichever way it was drawn.
    auto* line = dynamic_cast<TLine*>(trace);
    ASSERT_NE(line, nullptr);
    EXPECT_LE(line->startPoint.x, line->endPoint.x);
    // The ramp's pixel (x, 40) is x + 200 x 40; the end pixel is not sampled.
    auto* profile = dynamic_cast<TLineTrace*>(trace);
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(profile->traceData, nullptr);
    ASSERT_EQ(profile->traceData->width, 20);
    for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(profile->traceData->data[20 + i], float(c.firstX + i + 8000)) << i;
  }
  // The traces' graph windows go with the test.
  if (w->displayList) w->displayList->RemoveAllObjects();
  const QList<TWindow*> open = qWindowList;
  for (TWindow* other : open)
    if (other != w && other->kind == FourCC("igrf")) delete other;
}

TEST_F(ImageWindowMouseTest, HandAndPointerOnEmptyGroundPanByTheDrag) {
  for (int tool : {kHandTool, kPointerTool}) {
    ResetView();
    UseTool(tool);
    Drag(QPoint(50, 50), QPoint(80, 70));
    EXPECT_EQ(w->panX, 30.0) << tool;
    EXPECT_EQ(w->panY, 20.0) << tool;
    EXPECT_EQ(w->magnification, 1.0) << tool;
    EXPECT_EQ(w->imageRect.topLeft(), QPoint(30, 20)) << tool;
  }
}

TEST_F(ImageWindowMouseTest, PointerDragMovesThePickedObjectAndOptionLeavesACopy) {
  auto* line = new TLine(short(20), short(50), short(100), short(50), w, nullptr);
  w->AddObject(line);
  w->DeselectAllObjects();
  UseTool(kPointerTool);
  Press(QPoint(60, 50));
  EXPECT_EQ(w->currentObject, line);
  EXPECT_TRUE(line->IsSelected());
  Move(QPoint(60, 60));
  Release(QPoint(60, 60));
  EXPECT_NEAR(line->startPoint.y, 60, 1e-9);
  EXPECT_NEAR(line->endPoint.y, 60, 1e-9);
  EXPECT_EQ(CountObjects(w, FourCC("line")), 1);

  // With Option one copy stays where the drag started and the object moves on.
  Press(QPoint(60, 60), Qt::AltModifier);
  Move(QPoint(60, 68), Qt::AltModifier);
  Move(QPoint(60, 75), Qt::AltModifier);
  Release(QPoint(60, 75), Qt::AltModifier);
  EXPECT_EQ(CountObjects(w, FourCC("line")), 2) << "one copy per drag, not one per move";
  EXPECT_EQ(w->currentObject, line);
  EXPECT_NEAR(line->startPoint.y, 75, 1e-9);
  EXPECT_TRUE(line->IsSelected());
  TLine* copy = nullptr;
  for (TDisplayObjectEntry* e = w->displayList->displayHead; e; e = e->next)
    if (e->object != line) copy = dynamic_cast<TLine*>(e->object);
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->startPoint.y, 60, 1e-9);
  EXPECT_NEAR(copy->endPoint.x, 100, 1e-9);
  EXPECT_FALSE(copy->IsSelected());
}

TEST_F(ImageWindowMouseTest, PressesOutsideTheWindowAndOtherButtonsMakeNothing) {
  UseTool(2);
  Press(QPoint(-3, 10));
  EXPECT_EQ(w->currentSelection, nullptr);
  EXPECT_FALSE(w->leftButtonDown);
  Press(QPoint(10, ClientSize().height() + 2));
  EXPECT_EQ(w->currentSelection, nullptr);
  Press(QPoint(10, 10), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(w->currentSelection, nullptr);
  EXPECT_TRUE(w->rightButtonDown);
  EXPECT_FALSE(w->leftButtonDown);
  Release(QPoint(10, 10), Qt::NoModifier, Qt::RightButton);
  EXPECT_FALSE(w->rightButtonDown);
}

TEST_F(ImageWindowMouseTest, ZoomsThatWouldLeaveNoUsableMagnificationAreIgnored) {
  // Halving the smallest positive double gives 0: every later mapping would divide by it.
  UseTool(kZoomTool);
  w->magnification = std::numeric_limits<double>::denorm_min();
  Press(QPoint(50, 50), Qt::AltModifier | Qt::ShiftModifier);
  Release(QPoint(50, 50), Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(w->magnification, std::numeric_limits<double>::denorm_min());
  EXPECT_TRUE(std::isfinite(w->panX));
  // Past the largest double: infinite.
  w->magnification = DBL_MAX;
  w->panX = w->panY = 0;
  Wheel(120);
  EXPECT_EQ(w->magnification, DBL_MAX);
  Press(QPoint(50, 50), Qt::ShiftModifier);
  Release(QPoint(50, 50), Qt::ShiftModifier);
  EXPECT_EQ(w->magnification, DBL_MAX);
  EXPECT_TRUE(std::isfinite(w->panX));
}

}  // namespace
