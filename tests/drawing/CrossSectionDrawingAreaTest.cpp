// The cross-section drawing area: where it departs from the interface area.
// Tools without a cross-section action, the pointer's deselecting press, the
// rotate drags, paste-buffer keys, the conversion to Angstrom, the 3D oval
// tool and the context menus; driven by synthetic events offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <cmath>

#include "app/TToolWindow.h"
#include "core/TAtom.h"
#include "crystal/TCrystal.h"
#include "drawing/TCrossSectionDrawingArea.h"
#include "interface/TInterface.h"
#include "tests/common/TestSupport.h"
#include "tests/drawing/DrawingEventSupport.h"

using namespace drawingtest;

namespace {

// Stands in for the model and writes down each request of the area as text, so a test can compare
// both the calls and their order. The using declarations bring back the base overloads that the
// overrides would otherwise hide.
class LoggingSection : public TCrossSection {
 public:
  QStringList log;
  bool mousePressEvent(QMouseEvent*, int tool) override {
    log << QString("press %1").arg(tool);
    return false;
  }
  void Rotate(short dx, short dy, bool z) override { log << QString("turn %1 %2%3").arg(dx).arg(dy).arg(z ? " z" : ""); }
  // Shares the word "turn" with the overload above; "about" marks a call with an angle and an
  // axis, as opposed to pixel steps.
  void Rotate(double angle, TypeRotAxis axis) override {
    log << QString("turn %1 about %2").arg(angle, 0, 'f', 3).arg(int(axis));
  }
  using TCrossSection::Rotate;
  void MovePasteBuffer(float dx, float dy) override { log << QString("paste %1 %2").arg(dx).arg(dy); }
  using TCrossSection::MovePasteBuffer;
  void MovePasteBuffer(float x, float y, float z) override {
    log << QString("paste %1 %2 %3").arg(x, 0, 'g', 4).arg(y, 0, 'g', 4).arg(z, 0, 'g', 4);
  }
  void ChangeMagnification(double f) override {
    // Seventeen significant digits identify a double exactly, which is why a factor of 1.1 reads
    // 1.1000000000000001 in the expected log. This override also forwards, so the zoom really
    // takes place.
    log << QString("zoom %1").arg(f, 0, 'g', 17);
    TCrossSection::ChangeMagnification(f);
  }
};

class Window : public QWidget, public TSectionWindowLink {
 public:
  QStringList log;
  void RunCommand(const char* slot) override { log << slot; }
};

struct CrossSectionAreaTest : testing::Test {
  ScopedPalette tools;
  Window window;
  LoggingSection model;
  TCrossSectionDrawingArea* area = nullptr;
  void SetUp() override {
    // 40 x 30 on a 400 x 300 widget has the same aspect ratio, at 10 pixels per unit.
    model.viewExtent[0] = 40, model.viewExtent[1] = 30;
    area = new TCrossSectionDrawingArea(&model, &window);
    area->resize(400, 300);
    // The widget is never shown, and Qt holds back resize events for hidden widgets, so the event
    // is sent by hand. Whatever it logs is cleared before the test starts.
    QResizeEvent resize(QSize(400, 300), QSize());
    QApplication::sendEvent(area, &resize);
    model.log.clear();
  }
  void TearDown() override {
    // The area goes first, while the model and window it was given are still alive.
    delete area;
    SetSelectionMaker(nullptr);
  }
};

TEST_F(CrossSectionAreaTest, MovesReachTheAreaOnlyWhileAButtonIsHeld) {
  // Without mouse tracking Qt delivers move events only during a press.
  EXPECT_FALSE(area->testAttribute(Qt::WA_MouseTracking));
  EXPECT_EQ(area->focusPolicy(), Qt::ClickFocus);
}

TEST_F(CrossSectionAreaTest, ToolsWithoutACrossSectionActionDoNothing) {
  struct Case { int tool; const char* log; };
  // Tool 8 acts on drags, so a click that doesn't move logs nothing. Tools 5 and 14 pass their own
  // number on to the model.
  const Case cases[] = {{7, ""}, {16, ""}, {8, ""}, {5, "press 5"}, {14, "press 14"}, {1, "zoom 1.1000000000000001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    model.log.clear();
    area->magnification = 1.0;
    SetCurrentTool(c.tool);
    Click(area, QPoint(100, 100));
    EXPECT_EQ(model.log.join("|"), QString(c.log));
  }
}

TEST_F(CrossSectionAreaTest, PointerPressBesideASelectedSelectionOnlyDeselectsIt) {
  TestSelectionMaker maker;
  Qt::KeyboardModifiers none;
  // Placed at (10, 10), far from the press at (200, 200). The selection object has to survive the
  // press, since its state is read afterwards.
  area->currentSelection.reset(maker.MakeAreaSelection(2, QPoint(10, 10), none, area));
  area->currentSelection->Select(true);
  SetCurrentTool(0);
  Click(area, QPoint(200, 200));
  EXPECT_FALSE(area->currentSelection->IsSelected());
  EXPECT_TRUE(model.log.isEmpty());  // the cross-section never saw the press
}

TEST_F(CrossSectionAreaTest, RotateDragsTurnByMovesOrBySweptAngle) {
  SetCurrentTool(8);
  // The middle of the widget, which makes the swept angle easy to read off the points.
  model.rotationCentreX = 200, model.rotationCentreY = 150;
  struct Case { Qt::KeyboardModifiers mods; QPoint from, to; QStringList log; };
  // Without Shift alone, the pixel steps are passed on unflipped: (104 - 100, 97 - 100) = (4, -3).
  // With Shift alone, the pointer goes from (100, 0) to (0, 100) relative to the centre; screen y
  // grows downwards, so this is clockwise and gives -90, followed by a zero turn about z.
  const Case cases[] = {
      {Qt::NoModifier, {100, 100}, {104, 97}, {"turn 4 -3"}},
      {Qt::AltModifier, {100, 100}, {104, 97}, {"turn 4 -3"}},
      {Qt::AltModifier | Qt::ShiftModifier, {100, 100}, {104, 97}, {"turn 4 -3 z"}},
      // From straight right of the centre to straight below it: 90 degrees swept on screen.
      {Qt::ShiftModifier, {300, 150}, {200, 250}, {"turn -90.000 about 2", "turn 0 0 z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mods));
    model.log.clear();
    Press(area, c.from, c.mods);
    Move(area, c.to, c.mods);
    Release(area, c.to, c.mods);
    EXPECT_EQ(model.log, c.log);
  }
}

TEST_F(CrossSectionAreaTest, ArrowKeysMoveThePasteBufferUpBeingPositive) {
  QList<TAtom*> pasted;
  // An empty list is enough: the keys depend on the buffer being set. It is a local, so the
  // pointer is cleared before the list goes out of scope, as the model outlives it.
  model.pasteBuffer = &pasted;
  for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) Key(area, key);
  EXPECT_EQ(model.log, QStringList({"paste -1 0", "paste 1 0", "paste 0 1", "paste 0 -1"}));
  model.pasteBuffer = nullptr;
}

TEST_F(CrossSectionAreaTest, HandWithOptionMovesPastedAtomsAlongTheLargestStepOrPans) {
  model.scale = 10;
  SetCurrentTool(18);
  QList<TAtom*> pasted;
  model.pasteBuffer = &pasted;
  Press(area, QPoint(100, 100), Qt::AltModifier | Qt::ShiftModifier);
  // The drag is (3, 5) pixels. Only the larger step counts: 5 / 10 = 0.5 A, negative because
  // downwards on screen is negative here, and x stays 0.
  Move(area, QPoint(103, 105), Qt::AltModifier | Qt::ShiftModifier);
  Release(area, QPoint(103, 105));
  EXPECT_EQ(model.log, QStringList({"press 0", "paste 0 -0.5 0"}));  // Option hands the press over first
  model.pasteBuffer = nullptr;

  // With no paste buffer the same tool pans, and the shift is in pixels: 7 is added without
  // dividing by the scale.
  const float pan = model.viewShift[0];
  Press(area, QPoint(100, 100), Qt::AltModifier);
  Move(area, QPoint(107, 100), Qt::AltModifier);
  Release(area, QPoint(107, 100));
  EXPECT_EQ(model.viewShift[0], pan + 7);
}

TEST_F(CrossSectionAreaTest, PointToAngstromIsMeasuredFromTheWidgetCentreWithoutFlipping) {
  model.scale = 20;
  model.viewOrigin.x = 1.5, model.viewOrigin.y = -2;
  struct Case { QPoint p; double x, y; };
  // The centre is (200, 150). For (240, 110): 40 / 20 + 1.5 = 3.5 and -40 / 20 - 2 = -4, so y
  // keeps the screen's direction.
  for (Case c : {Case{{200, 150}, 1.5, -2}, Case{{240, 110}, 3.5, -4}, Case{{190, 170}, 1.0, -1}}) {
    QPointF a = area->convertPointToAngstrom(c.p);
    EXPECT_NEAR(a.x(), c.x, 1e-6);
    EXPECT_NEAR(a.y(), c.y, 1e-6);
  }
}

TEST_F(CrossSectionAreaTest, MainMenuStartsWithEditAndHasNoCrystalItems) {
  QStringList entries;
  // A static can be used in the lambda below without a capture.
  static QStringList* seen;
  seen = &entries;
  // Takes the place of the modal popup: it notes the entries and returns the first one as the
  // user's choice, which is why the edit command shows up in the window's log.
  SetPopupMenuRunner([](QMenu* menu, QPoint) -> QAction* {
    for (QAction* a : menu->actions()) *seen << (a->isSeparator() ? "--" : a->text());
    return menu->actions().first();
  });
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(area, &e);
  EXPECT_EQ(entries, QStringList({"Edit...", "View Options", "Model View", "--", "Outline Atoms not in Current Layer",
                                  "Draw Bonds not in visible Layer", "--", "Constrain Clicks to Atoms", "--",
                                  "Create Crystal From View"}));
  EXPECT_EQ(window.log, QStringList({"doCommandCrossSectionEdit"}));

  entries.clear();
  model.latticeView = 1;
  QApplication::sendEvent(area, &e);
  EXPECT_EQ(entries.mid(0, 3), QStringList({"Edit...", "Edit Reciprocal Lattice Settings...", "--"}));
  // The runner writes through a pointer to the local list, so it must not stay installed after
  // this test.
  SetPopupMenuRunner(nullptr);
}

}  // namespace
