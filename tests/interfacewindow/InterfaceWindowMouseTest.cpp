// The interface window's own mouse handling: presses go to its current display
// object first; drags move, copy, turn or pan that object or drag the
// selection shapes, by tool.

#include <QEvent>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "app/TDisplayObjectList.h"
#include "drawing/TAreaSelection.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

using namespace sectionwindowtest;

namespace {

// A display object or selection shape that records what the window asks of it.
class Probe : public TAreaSelection {
 public:
  bool handlesPress = false;
  bool defined = true;
  bool isCopy = false;
  int presses = 0;
  int pressTool = -1;
  std::vector<QPoint> moves;  // rounded positions of the moves received
  std::vector<int> moveTools;
  std::vector<std::string> turns;  // "R dx dy shift" or "S dx dy"

  Probe() { objectType = FourCC("prob"); }
  bool mousePressEvent(QMouseEvent*, int tool) override {
    ++presses;
    pressTool = tool;
    return handlesPress;
  }
  bool mouseMoveEvent(QMouseEvent* e, int tool) override {
    moves.push_back(e->position().toPoint());
    moveTools.push_back(tool);
    return true;
  }
  void Rotate(short dx, short dy, bool shift) override {
    turns.push_back("R " + std::to_string(dx) + " " + std::to_string(dy) + (shift ? " shift" : ""));
  }
  void Shift(short dx, short dy) override { turns.push_back("S " + std::to_string(dx) + " " + std::to_string(dy)); }
  TObject* Copy() override {
    auto* copy = new Probe;
    copy->objectType = objectType;
    copy->isCopy = true;
    return copy;
  }
  bool IsInside(QPointF&, bool) override { return false; }
  void SetDefined(bool on) override { defined = on; }
  bool IsDefined() override { return defined; }
  FRect SelectionRect() override { return FRect(); }
};

// Counts the drawing area's paints.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

int Count(TWindow* window) {
  int n = 0;
  for (TDisplayObjectEntry* e = window->displayList ? window->displayList->displayHead : nullptr; e; e = e->next) ++n;
  return n;
}

// What the drag works on.
enum Target { kWindowObject, kZoomRect, kSelectionShape, kNothing };

struct DragCase {
  const char* name;
  int tool;
  Qt::KeyboardModifiers modifiers;
  Target target;
  bool selectionDefined;          // for the selection shape
  int expectedObjects;            // display list count after the drag
  bool copyMoved;                 // the moves went to a copy, the original kept still
  std::vector<std::string> turns; // Rotate/Shift calls on the window object
  bool moved;                     // the target received both moves
  bool repaints;
};

class InterfaceWindowMouseTest : public SectionWindowTest, public ::testing::WithParamInterface<DragCase> {
 protected:
  TInterfaceWindow* window = nullptr;
  Probe* object = nullptr;  // owned by the display list
  Probe shape;              // the window's selection shape when a case uses one

  void SetUp() override {
    SectionWindowTest::SetUp();
    window = OpenInterface(silicon.get(), germanium.get());
    ASSERT_NE(window, nullptr);
    window->resize(600, 500);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    if (window) window->currentSelection = nullptr;
    SectionWindowTest::TearDown();
  }
  void AddWindowObject() {
    object = new Probe;
    window->AddObject(object);
    object->Select(true);
  }
  void Move(QPoint p, Qt::KeyboardModifiers m) { QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, m, p); }
};

TEST_P(InterfaceWindowMouseTest, DragByTool) {
  const DragCase& c = GetParam();
  SetCurrentTool(c.tool);
  ASSERT_EQ(GetCurrentTool(), c.tool);
  Probe* target = nullptr;
  switch (c.target) {
    case kWindowObject:
      AddWindowObject();
      target = object;
      break;
    case kZoomRect:
      AddWindowObject();  // a first object of another kind stays still
      target = new Probe;
      target->objectType = FourCC("tsel");
      window->AddObject(target);
      window->selectedObject = nullptr;
      break;
    case kSelectionShape:
      shape.defined = c.selectionDefined;
      shape.Select(true);
      window->currentSelection = &shape;
      target = &shape;
      break;
    case kNothing:
      break;
  }
  TObject* original = window->selectedObject;

  QTest::mousePress(window, Qt::LeftButton, c.modifiers, QPoint(100, 100));
  EXPECT_EQ(window->lastMousePoint, QPoint(100, 100));
  PaintCounter counter;
  window->drawingArea->installEventFilter(&counter);
  Move(QPoint(110, 105), c.modifiers);
  Move(QPoint(113, 101), c.modifiers);
  QCoreApplication::processEvents();
  window->drawingArea->removeEventFilter(&counter);

  // The last point follows the mouse whatever the tool.
  EXPECT_EQ(window->lastMousePoint, QPoint(113, 101));
  EXPECT_EQ(window->currentMousePoint, QPoint(113, 101));
  EXPECT_EQ(window->optionDown, bool(c.modifiers & Qt::AltModifier));
  EXPECT_EQ(window->shiftDown, bool(c.modifiers & Qt::ShiftModifier));
  EXPECT_EQ(window->controlDown, bool(c.modifiers & Qt::MetaModifier));
  if (c.expectedObjects >= 0) {
    ASSERT_NE(window->displayList, nullptr);
    EXPECT_EQ(Count(window), c.expectedObjects);
  }
  if (c.copyMoved) {
    auto* copy = dynamic_cast<Probe*>(window->selectedObject);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isCopy);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->IsSelected());
    EXPECT_FALSE(object->IsSelected());
    EXPECT_TRUE(object->moves.empty());
    EXPECT_EQ(copy->moves, (std::vector<QPoint>{{110, 105}, {113, 101}}));
  } else if (target) {
    if (c.moved) {
      EXPECT_EQ(target->moves, (std::vector<QPoint>{{110, 105}, {113, 101}}));
      EXPECT_EQ(target->moveTools, (std::vector<int>{c.tool, c.tool}));
    } else {
      EXPECT_TRUE(target->moves.empty());
    }
  }
  if (object) {
    EXPECT_EQ(object->turns, c.turns);
    if (c.target == kZoomRect) EXPECT_TRUE(object->moves.empty());
  }
  if (c.repaints)
    EXPECT_GT(counter.paints, 0);
  else
    EXPECT_EQ(counter.paints, 0);
}

// The palette offers no 2D rectangle, oval or polygon tools (2, 10, 3), so
// those rows of the window's drag cannot be chosen here.
const Qt::KeyboardModifiers kNone;
INSTANTIATE_TEST_SUITE_P(
    Tools, InterfaceWindowMouseTest,
    ::testing::Values(
        DragCase{"PointerMoves", kPointerTool, kNone, kWindowObject, true, 1, false, {}, true, true},
        // One copy for the whole drag; it takes the moves, the original stays.
        DragCase{"PointerOptionCopies", kPointerTool, Qt::AltModifier, kWindowObject, true, 2, true, {}, true, true},
        DragCase{"PointerDragsSelection", kPointerTool, kNone, kSelectionShape, true, -1, false, {}, true, true},
        DragCase{"ZoomDragsRectangle", kZoomTool, kNone, kZoomRect, true, 2, false, {}, true, true},
        // dy is turned upwards; each step from the previous point.
        DragCase{"RotateTurns", kRotateTool, kNone, kWindowObject, true, 1, false, {"R 10 -5", "R 3 4"}, false, true},
        DragCase{"RotateShiftTurns", kRotateTool, Qt::ShiftModifier, kWindowObject, true, 1, false,
                 {"R 10 -5 shift", "R 3 4 shift"}, false, true},
        DragCase{"RotateOptionPans", kRotateTool, Qt::AltModifier, kWindowObject, true, 1, false, {"S 10 -5", "S 3 4"},
                 false, true},
        // Control (Meta) alone changes nothing for the rotate tool.
        DragCase{"RotateControlTurns", kRotateTool, Qt::MetaModifier, kWindowObject, true, 1, false,
                 {"R 10 -5", "R 3 4"}, false, true},
        DragCase{"OtherToolNothing", kRulerTool, kNone, kWindowObject, true, 1, false, {}, false, false},
        DragCase{"PointerWithoutObjectNothing", kPointerTool, kNone, kNothing, true, -1, false, {}, false, false}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

using InterfaceWindowPressTest = SectionWindowTest;

TEST_F(InterfaceWindowPressTest, HandledPressStopsAtTheObject) {
  TInterfaceWindow* window = OpenInterface(silicon.get(), germanium.get());
  SetCurrentTool(kRotateTool);
  auto* other = new Probe;
  auto* current = new Probe;
  window->AddObject(other);
  window->AddObject(current);
  other->Select(true);  // the list's newest selected object after the press
  current->handlesPress = true;
  current->Select(false);
  window->selectedObject = current;
  window->lastMousePoint = window->currentMousePoint = QPoint(7, 7);
  gFrontWindow = nullptr;

  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 60));
  EXPECT_EQ(current->presses, 1);
  EXPECT_EQ(current->pressTool, kRotateTool);
  EXPECT_EQ(window->selectedObject, other);
  EXPECT_EQ(window->lastMousePoint, QPoint(7, 7));
  EXPECT_EQ(gFrontWindow, nullptr);
  EXPECT_FALSE(window->leftButtonDown);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(50, 60));
}

TEST_F(InterfaceWindowPressTest, UnhandledPressRecordsThePoint) {
  TInterfaceWindow* window = OpenInterface(silicon.get(), germanium.get());
  auto* current = new Probe;
  window->AddObject(current);
  gFrontWindow = nullptr;
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 60));
  EXPECT_EQ(current->presses, 1);
  EXPECT_EQ(window->selectedObject, current);
  EXPECT_EQ(window->lastMousePoint, QPoint(50, 60));
  EXPECT_EQ(window->currentMousePoint, QPoint(50, 60));
  EXPECT_EQ(gFrontWindow, window);
  EXPECT_TRUE(window->leftButtonDown);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(50, 60));
}

TEST_F(InterfaceWindowPressTest, CurrentObjectOutsideTheListIsDropped) {
  TInterfaceWindow* window = OpenInterface(silicon.get(), germanium.get());
  Probe stray;
  stray.handlesPress = true;
  window->selectedObject = &stray;  // no display list yet
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 30));
  EXPECT_EQ(window->selectedObject, nullptr);
  EXPECT_EQ(stray.presses, 0);
  EXPECT_EQ(window->lastMousePoint, QPoint(20, 30));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(20, 30));

  window->AddObject(new Probe);
  window->selectedObject = &stray;  // a list that does not hold it
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(25, 35));
  EXPECT_EQ(window->selectedObject, nullptr);
  EXPECT_EQ(stray.presses, 0);
  EXPECT_EQ(window->lastMousePoint, QPoint(25, 35));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(25, 35));
}

TEST_F(InterfaceWindowPressTest, PressOutsideTheWindowIsIgnored) {
  TInterfaceWindow* window = OpenInterface(silicon.get(), germanium.get());
  auto* current = new Probe;
  window->AddObject(current);
  window->lastMousePoint = QPoint(7, 7);
  QTest::mouseEvent(QTest::MousePress, window, Qt::LeftButton, {}, QPoint(-3, 40));
  EXPECT_EQ(current->presses, 0);
  EXPECT_EQ(window->lastMousePoint, QPoint(7, 7));
  EXPECT_FALSE(window->leftButtonDown);
  QTest::mouseEvent(QTest::MousePress, window, Qt::LeftButton, {}, QPoint(40, window->height() + 1));
  EXPECT_EQ(current->presses, 0);
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 40));
}

// A second Option-drag makes a second copy; one drag never makes more than one.
TEST_F(InterfaceWindowPressTest, EachOptionDragCopiesOnce) {
  TInterfaceWindow* window = OpenInterface(silicon.get(), germanium.get());
  SetCurrentTool(kPointerTool);
  window->AddObject(new Probe);
  for (int drag = 1; drag <= 2; ++drag) {
    QTest::mousePress(window, Qt::LeftButton, Qt::AltModifier, QPoint(100, 100));
    for (int i = 1; i <= 4; ++i)
      QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, Qt::AltModifier, QPoint(100 + i, 100));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::AltModifier, QPoint(104, 100));
    EXPECT_EQ(Count(window), 1 + drag);
  }
}

}  // namespace
