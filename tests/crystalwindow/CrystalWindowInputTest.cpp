// Mouse, keys, wheel and resize as they reach the crystal window (the OpenGL
// renderer hands them all on; here they are sent straight to the window).
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>

#include "core/TCrystalSurfacePlane.h"
#include "core/TObjectList.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/crystalwindow/WindowCoreSupport.h"

using windowcore::SiliconCrystal;

namespace {

// Builds each Qt event on the stack and passes it straight to the matching handler of w, so the
// handlers run synchronously, without focus or an event loop. A state can therefore be checked
// right after the helper returns. The inherited w is the window under test.
class CrystalWindowInput : public windowcore::FrontWindowTest {
 protected:
  // The same point serves as local and global position, so at is in window coordinates. The button
  // is given both as the one that changed and as the ones held down. No release event follows a
  // press.
  void Press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(at), button, button, mods);
    w->mousePressEvent(&e);
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    w->keyPressEvent(&e);
  }
  void KeyUp(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyRelease, key, mods);
    w->keyReleaseEvent(&e);
  }
  // The delta goes into the angle delta and the pixel delta stays null, as with an ordinary wheel
  // mouse. Qt counts in eighths of a degree, so one usual notch of 15 degrees is 120.
  void Wheel(int delta) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    w->wheelEvent(&e);
  }
  // Screen position of some drawn atom, in window pixels.
  QPoint AnyAtom() {
    // Takes the last entry of the screen atom list, so the crystal must have at least one atom on
    // screen; with none the index would be -1. The atom's coordinates belong to the drawing area,
    // and mapTo turns them into the window coordinates that Press expects.
    const SAtom& s = w->crystal->screenAtoms[w->crystal->screenAtomCount - 1];
    return w->crystalArea->mapTo(w, QPoint(std::lround(s.screenX), std::lround(s.screenY)));
  }
  // Compares element by element with a copy taken earlier. The tolerance of 1e-9 keeps rounding
  // noise from counting as a turn.
  bool Rotated(const TMatrix& before) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (std::fabs(w->crystal->disRotMatrix(i, j) - before(i, j)) > 1e-9) return true;
    return false;
  }
};

TEST_F(CrystalWindowInput, ZoomToolScalesByTheModifiers) {
  Tool(kToolZoom);
  // Shift selects the factor 2 instead of 1.1, and Alt turns the chosen factor into its inverse,
  // so both together give 1/2.
  struct Case {
    Qt::KeyboardModifiers mods;
    double factor;
  } cases[] = {{Qt::NoModifier, 1.1}, {Qt::ShiftModifier, 2.0}, {Qt::AltModifier, 1 / 1.1},
               {Qt::AltModifier | Qt::ShiftModifier, 0.5}};
  for (const Case& c : cases) {
    // The window starts each case at 1, so its value afterwards is the factor itself. The crystal
    // is not reset and carries the scale of the cases before, hence the division by crystalBefore.
    w->magnification = 1.0;
    const double crystalBefore = w->crystal->GetMagnification();
    Press(QPoint(200, 200), c.mods);
    EXPECT_NEAR(w->magnification, c.factor, 1e-12);
    // The crystal is told the ratio (single precision).
    EXPECT_NEAR(w->crystal->GetMagnification() / crystalBefore, c.factor, 1e-6);
  }
}

TEST_F(CrystalWindowInput, WheelNotchScalesBySquareRootOfOnePointTwo) {
  // The factor follows 1.2^(delta/240): 120 gives about 1.0954 and 240 gives 1.2. A delta of 5
  // would give about 1.0038 by that rule, far outside the tolerance, so the last two rows show
  // that such small movements are dropped.
  struct Case {
    int delta;
    double factor;
  } cases[] = {{120, std::sqrt(1.2)}, {-120, 1 / std::sqrt(1.2)}, {240, 1.2}, {5, 1.0}, {-5, 1.0}};
  for (const Case& c : cases) {
    const double before = w->crystal->GetMagnification();
    Wheel(c.delta);
    EXPECT_NEAR(w->crystal->GetMagnification() / before, c.factor, 1e-9) << c.delta;
  }
}

TEST_F(CrystalWindowInput, RecordingBlocksPressesKeysAndWheel) {
  w->recording = true;
  Tool(kToolZoom);
  const double m = w->magnification, cm = w->crystal->GetMagnification();
  // A copy, not a reference, since the crystal's own matrix would change along with a turn. The
  // comparisons below are exact for the magnifications because a blocked event must leave the
  // values untouched, not merely close.
  const TMatrix rotation = w->crystal->disRotMatrix;
  Press(QPoint(200, 200));
  Wheel(120);
  Key(Qt::Key_Left);
  EXPECT_EQ(w->magnification, m);
  EXPECT_EQ(w->crystal->GetMagnification(), cm);
  EXPECT_FALSE(Rotated(rotation));
  w->recording = false;
}

TEST_F(CrystalWindowInput, PressesOutsideOrWithOtherButtonsAreIgnored) {
  Tool(kToolZoom);
  // The first point lies left of the window and the second below its bottom edge; the third lies
  // inside but comes from the right button. With the zoom tool chosen, one accepted press would
  // move the magnification from 1 to 1.1.
  Press(QPoint(-3, 10));
  Press(QPoint(10, w->height() + 2));
  Press(QPoint(50, 60), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(w->magnification, 1.0);
  // A press with another button still records the click point.
  EXPECT_EQ(w->lastMousePoint, QPoint(50, 60));
}

TEST_F(CrystalWindowInput, PressMakesTheWindowFront) {
  // The second window is put in front by hand, so that w starts from behind and the press itself
  // has to bring it forward.
  TCrystalWindow* other = Open(SiliconCrystal());
  gFrontWindow = other;
  Press(QPoint(100, 100));
  EXPECT_EQ(gFrontWindow, w);
}

TEST_F(CrystalWindowInput, PointerOnAnAtomReportsIt) {
  Tool(kToolPointer);
  Press(AnyAtom());
  ASSERT_FALSE(ScriptedMessages().log.isEmpty());
  EXPECT_TRUE(ScriptedMessages().log.startsWith("Atom: Si")) << ScriptedMessages().log.toStdString();
  EXPECT_TRUE(ScriptedMessages().log.contains("(xc = ")) << ScriptedMessages().log.toStdString();
}

TEST_F(CrystalWindowInput, PlaneOfOneVertexFinishesOnItsFirstAtom) {
  Tool(kToolPlane);
  // The position is computed once and used for both presses, so the second one hits the very atom
  // that began the plane, which is what closes it.
  const QPoint atom = AnyAtom();
  Press(atom);
  // The pointer is kept because finishing the plane clears planeUnderConstruction. The object
  // itself was added to the crystal's list by the first press and can still be examined after the
  // second.
  TCrystalSurfacePlane* plane = w->planeUnderConstruction;
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(w->crystal->objectList, nullptr);
  EXPECT_EQ(w->crystal->objectList->count, 1);
  Press(atom);
  EXPECT_EQ(w->planeUnderConstruction, nullptr);
  EXPECT_TRUE(plane->complete);
  EXPECT_TRUE(plane->IsSelected());
  EXPECT_EQ(plane->vertices.count, 1);
  EXPECT_EQ(GetCurrentTool(), kToolPointer);
}

TEST_F(CrystalWindowInput, AnimateToolStartsAndStopsAboutTheChosenAxis) {
  Tool(kToolAnimate);
  // Without modifiers the axis is 1, Shift gives 2 and Option gives 0. With both held Option wins,
  // as the last row shows.
  struct Case {
    bool option, shift;
    int axis;
  } cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 2}, {true, true, 0}};
  for (const Case& c : cases) {
    // The tool takes its modifiers from these window flags: Press sends the event with no
    // modifier, so the axis cannot come from the event.
    w->optionDown = c.option;
    w->shiftDown = c.shift;
    Press(QPoint(100, 100));
    EXPECT_TRUE(w->animating);
    EXPECT_EQ(w->rotationAxis, c.axis);
    Press(QPoint(100, 100));
    EXPECT_FALSE(w->animating);
    EXPECT_EQ(w->rotationAxis, 1);
  }
}

TEST_F(CrystalWindowInput, ArrowKeysTurnTheCrystal) {
  for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) {
    // Taken anew for each key. Left and Right, or Up and Down, could cancel each other, so a
    // single comparison at the end might miss the turns.
    const TMatrix before = w->crystal->disRotMatrix;
    Key(key);
    EXPECT_TRUE(Rotated(before)) << key;
  }
}

TEST_F(CrystalWindowInput, OptionShiftArrowsMoveTheLight) {
  const float x = w->lightPosition[0], y = w->lightPosition[1];
  const TMatrix before = w->crystal->disRotMatrix;
  // Each arrow shifts one coordinate by 0.1: Right raises x and Up raises y. The same keys without
  // modifiers turn the crystal, so the unchanged rotation is checked as well.
  Key(Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
  Key(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_NEAR(w->lightPosition[0], x + 0.1f, 1e-6);
  EXPECT_NEAR(w->lightPosition[1], y + 0.1f, 1e-6);
  EXPECT_FALSE(Rotated(before));
  // Shift with Backspace leaves the ambient and specular colours at 0.8 in red, green and blue,
  // while the fourth ambient component is 1.
  Key(Qt::Key_Backspace, Qt::ShiftModifier);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(w->ambientLight[i], 0.8f);
    EXPECT_FLOAT_EQ(w->specularLight[i], 0.8f);
  }
  EXPECT_FLOAT_EQ(w->ambientLight[3], 1.0f);
}

TEST_F(CrystalWindowInput, ModifierKeysSetAndClearTheFlags) {
  Key(Qt::Key_Alt, Qt::AltModifier);
  EXPECT_TRUE(w->optionDown);
  Key(Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_TRUE(w->shiftDown);
  // Releasing Shift while Alt is still held must clear one flag and leave the other. The event
  // carries Alt alone, since Qt reports the modifiers as they stand after the release.
  KeyUp(Qt::Key_Shift, Qt::AltModifier);
  EXPECT_FALSE(w->shiftDown);
  EXPECT_TRUE(w->optionDown);
  KeyUp(Qt::Key_Alt);
  EXPECT_FALSE(w->optionDown);
  // In the QPainter renderer the queries answer with the drawing area's flags.
  w->optionDown = true;
  // The two flags are set to opposite values, so the answer reveals which of them OptionKeyDown
  // reads.
  w->crystalArea->optionDown = false;
  EXPECT_FALSE(w->OptionKeyDown());
}

TEST_F(CrystalWindowInput, ResizeMakesTheViewportEven) {
  // Both sizes are odd on purpose. The width of 801 has to come out as 800, so the viewport is
  // rounded down and not up. Pending events are processed first so that the layout has settled
  // before the sizes are read.
  w->resize(801, 611);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->crystalArea->width() % 2, 0);
  EXPECT_EQ(w->crystalArea->height() % 2, 0);
  EXPECT_EQ(w->crystalArea->width(), 800);
  // The crystal follows the viewport.
  EXPECT_EQ(w->crystal->displayRect.width(), w->crystalArea->width());
}

TEST_F(CrystalWindowInput, SelectionCommandsNeedASelection) {
  // No 3D selection: nothing changes.
  w->doCommandDimAtomsInSelection();
  // Both commands run before the flags are read. Their resting values are opposite: dimInside is
  // off and drawOutside is on, so either command taking effect without a selection would show.
  w->doCommandDrawAtomsNotInSelection();
  EXPECT_FALSE(w->crystalArea->dimInside);
  EXPECT_TRUE(w->crystalArea->drawOutside);
}

}  // namespace
