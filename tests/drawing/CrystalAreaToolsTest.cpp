// The crystal drawing area's mouse tools and keys, driven by synthetic events on
// an offscreen area over a copper cube.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "core/TCrystalSurfacePlane.h"
#include "crystal/TCrystalViewHooks.h"
#include "tests/drawing/CrystalAreaTestSupport.h"

using namespace crystalarea;

namespace {

// A press multiplies the area's magnification by a factor taken from the modifiers: 1.1 plain, 2
// with Shift, and the inverse of either once Alt joins in. Each case starts from a fresh Scene, so
// factors never carry over between cases.
TEST(CrystalAreaTools, ZoomPressesScaleTheCrystalByTheirFactors) {
  struct Case {
    Qt::KeyboardModifiers mods;
    double factor;
  } cases[] = {
      {Qt::NoModifier, 1.1},
      {Qt::ShiftModifier, 2.0},
      {Qt::AltModifier, 1 / 1.1},
      {Qt::AltModifier | Qt::ShiftModifier, 0.5},
      {Qt::ControlModifier, 1 / 1.1},  // Option where the window manager took Alt
  };
  for (const Case& c : cases) {
    Scene s;
    s.Tool(kToolZoom);
    double before = s.crystal->GetMagnification();
    Click(s.area, {150, 150}, c.mods);
    EXPECT_NEAR(s.area->magnification, c.factor, 1e-6);
    // The crystal's magnification need not start at 1, so it is checked as a ratio to the value
    // read before the press.
    EXPECT_NEAR(s.crystal->GetMagnification() / before, c.factor, 1e-5);
    Click(s.area, {150, 150}, c.mods);  // a second press multiplies again
    EXPECT_NEAR(s.area->magnification, c.factor * c.factor, 1e-6);
  }
}

// The Shift click leaves the zoom at 2 and the plain press raises it to 2.2, so the double click
// has something to undo. The release that ends the double click must then be swallowed, and the
// flag must clear itself for the next one.
TEST(CrystalAreaTools, ZoomDoubleClickResetsTheZoomAndIgnoresTheRelease) {
  Scene s;
  s.Tool(kToolZoom);
  Click(s.area, {150, 150}, Qt::ShiftModifier);
  Mouse(s.area, QEvent::MouseButtonPress, {150, 150});
  Mouse(s.area, QEvent::MouseButtonDblClick, {150, 150});
  EXPECT_TRUE(s.area->ignoreNextRelease);
  EXPECT_EQ(s.area->magnification, 1.0);
  EXPECT_EQ(s.area->pinchBase, 1.0);
  Mouse(s.area, QEvent::MouseButtonRelease, {150, 150});
  EXPECT_FALSE(s.area->ignoreNextRelease);
  EXPECT_EQ(s.area->magnification, 1.0);  // that release zoomed nothing
}

// The factor is the square root of 1.2 raised to delta / 120, so 240 gives exactly 1.2. By that
// rule a delta of 5 would give about 1.004, far outside the tolerance; the first two cases
// therefore prove that tiny movements are dropped, though the event still counts as handled.
TEST(CrystalAreaTools, WheelZoomsBySquareRootOfOnePointTwoPerNotch) {
  struct Case {
    int delta;
    double factor;
  } cases[] = {{5, 1}, {-5, 1}, {120, std::sqrt(1.2)}, {240, 1.2}, {-240, 1 / 1.2}};
  for (const Case& c : cases) {
    Scene s;
    double before = s.crystal->GetMagnification();
    EXPECT_TRUE(Wheel(s.area, c.delta));
    EXPECT_NEAR(s.crystal->GetMagnification() / before, c.factor, 1e-5) << c.delta;
    EXPECT_EQ(s.area->magnification, 1.0);  // the area's own zoom stays
  }
}

TEST(CrystalAreaTools, PointerClickOnAnAtomLogsItsPositions) {
  Scene s;
  s.Tool(kToolPointer);
  // Down [001] with y up: the upper-left corner atom sits at a = 0, b = 1.
  QPoint upperLeft = s.AtomNear({0, 0});
  Click(s.area, upperLeft);
  QString log = ScriptedMessages().log;
  // The corner atoms at z = 0 and z = 1 lie behind each other in this view, so either z will do.
  // The anchors allow one line in the whole log: a click reports one atom, not both.
  QRegularExpression line(
      "^Atom: Cu\\S*\\t x = 0\\.00, y = 1\\.00, z = [01]\\.00 \\(xc = 0\\.00, yc =0\\.00, zc = 0\\.00\\)\\n$");
  EXPECT_TRUE(line.match(log).hasMatch()) << log.toStdString();
  ScriptedMessages().clear();
  QPoint lowerRight = s.AtomNear({300, 300});
  Click(s.area, lowerRight);
  EXPECT_TRUE(ScriptedMessages().log.contains("x = 1.00, y = 0.00")) << ScriptedMessages().log.toStdString();
  // The next click is expected to log nothing, which shows only if the previous line is gone.
  ScriptedMessages().clear();
  Click(s.area, {150, 150});  // the empty middle of the cell face
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());
}

TEST(CrystalAreaTools, PressesOutsideTheAreaAndOtherButtonsDoNothing) {
  struct Case {
    QPointF at;
    Qt::MouseButton button;
    bool zoomed;
  } cases[] = {{{300, 150}, Qt::LeftButton, true},  // the width itself still counts
               {{-1, 150}, Qt::LeftButton, false},
               {{150, 301}, Qt::LeftButton, false},
               {{150, 150}, Qt::RightButton, false}};
  for (const Case& c : cases) {
    Scene s;
    s.Tool(kToolZoom);
    Mouse(s.area, QEvent::MouseButtonPress, c.at, Qt::NoModifier, c.button);
    EXPECT_EQ(s.area->magnification != 1.0, c.zoomed) << c.at.x() << "," << c.at.y();
    // A right press leaves the zoom alone, yet its position is still recorded.
    if (c.button == Qt::RightButton) EXPECT_EQ(s.area->pressPosition, QPoint(150, 150));
  }
}

// Each press on a new atom adds a vertex, and a press on the first atom ends the plane without
// adding one, so four presses give three vertices in the first case. With Option the last press
// ends the plane wherever it lands, and its atom counts unless it is the first one again.
TEST(CrystalAreaTools, PlaneThroughThreeAtomsClosesOnTheFirst) {
  struct Case {
    std::vector<QPoint> corners;  // view corners whose atoms are pressed in turn
    Qt::KeyboardModifiers lastMods;
    int vertices;
    bool finished;
  } cases[] = {
      {{{0, 0}, {300, 0}, {300, 300}, {0, 0}}, Qt::NoModifier, 3, true},
      {{{0, 0}, {300, 0}, {0, 0}}, Qt::NoModifier, 2, true},  // fewer than 3: finished anyway
      {{{0, 0}, {300, 0}, {300, 300}, {0, 300}}, Qt::AltModifier, 4, true},  // Option adds and finishes
      {{{0, 0}, {300, 0}, {300, 300}, {0, 0}}, Qt::AltModifier, 3, true},    // Option on the first: no vertex
      {{{0, 0}, {300, 0}}, Qt::NoModifier, 2, false},
  };
  for (const Case& c : cases) {
    Scene s;
    s.Tool(kToolPlane);
    // The list may not exist yet. Its old count doubles as the index at which the new plane must
    // appear.
    int objects = s.crystal->objectList ? s.crystal->objectList->count : 0;
    for (size_t i = 0; i < c.corners.size(); ++i)
      Click(s.area, s.AtomNear(c.corners[i]), i + 1 == c.corners.size() ? c.lastMods : Qt::NoModifier);
    ASSERT_TRUE(s.crystal->objectList);
    // However many presses there were, they build a single object, and it is in the crystal's list
    // even while unfinished, as the last case shows.
    ASSERT_EQ(s.crystal->objectList->count, objects + 1);
    auto* plane = dynamic_cast<TCrystalSurfacePlane*>(s.crystal->objectList->GetListObject(objects));
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->vertices.count, c.vertices);
    EXPECT_EQ(plane->complete, c.finished);
    EXPECT_EQ(s.area->planeUnderConstruction == nullptr, c.finished);
    // Finishing hands the palette back to the pointer with the new plane selected; an unfinished
    // plane keeps its tool so that more atoms can be added.
    EXPECT_EQ(s.palette.currentTool(), c.finished ? kToolPointer : kToolPlane);
    if (c.finished) EXPECT_TRUE(plane->IsSelected());
  }
}

TEST(CrystalAreaTools, UnitCellToolDefinesACellOnTheCrystal) {
  // Static storage lets the lambda reach the vector without a capture. The displayer takes
  // ownership of each crystal handed to it, which keeps the new cell alive for the checks below.
  static std::vector<std::unique_ptr<TCrystal>> opened;
  SetCrystalDisplayer([](TCrystal* c) {
    opened.emplace_back(c);
    return true;
  });
  Scene s;
  s.Tool(kToolUnitCell);
  ASSERT_EQ(s.palette.currentTool(), kToolUnitCell);
  // Down [001] with y up: origin lower left, a-end lower right, b-end upper left.
  const QPoint origin = s.AtomNear({0, 300}), aEnd = s.AtomNear({300, 300}), bEnd = s.AtomNear({0, 0});
  Click(s.area, {150, 150});  // between the atoms: ignored
  EXPECT_EQ(s.crystal->unitCellClickState, 0);
  int state = 1;
  for (QPoint p : {origin, aEnd, bEnd}) {
    // The press is a little off the atom's centre, so picking has to tolerate a small miss.
    Click(s.area, p + QPoint(2, -1));
    // The state counts the atoms taken so far and wraps when the cell is complete: 1, 2, then 0.
    EXPECT_EQ(s.crystal->unitCellClickState, state % 3);
    EXPECT_GT(s.area->Repaints(), 0);
    ++state;
  }
  EXPECT_TRUE(s.crystal->unitCellDefined);
  EXPECT_EQ(s.palette.currentTool(), kToolUnitCell);  // the tool stays
  ASSERT_EQ(opened.size(), 1u);
  const TCrystal& made = *opened[0];
  EXPECT_EQ(made.numBasisAtoms, 1);  // one copper atom per cubic cell
  EXPECT_NEAR(made.a, 4, 1e-4);
  EXPECT_NEAR(made.b, 4, 1e-4);
  EXPECT_NEAR(made.c, 4, 1e-4);
  EXPECT_NEAR(made.gamma * 180 / Pi, 90, 1e-3);
  // The displayer and the static vector both outlive this test, so they are emptied by hand.
  SetCrystalDisplayer(nullptr);
  opened.clear();
}

TEST(CrystalAreaTools, PickerTakesAColourWithOptionAndAppliesItWithShift) {
  // Copper on the corners and on one face centre: two sites of one atom type.
  Scene s;
  // The assignment destroys the scene's first crystal, so the window link and the area's pointer
  // have to be set again before anything uses them.
  s.crystal = crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}, {29, 0.5, 0.5, 0}});
  s.crystal->SetWindow(&s.window);
  s.area->crystal = s.crystal.get();
  // Giving a widget the size it already has changes nothing, so the detour through 299 makes the
  // return to 300 a real resize with the new crystal in place.
  s.area->resize(299, 299);
  s.area->resize(300, 300);
  // The colour is a global that owns its memory; a value left by another test would change what
  // the picker does.
  delete gReplaceColor;
  gReplaceColor = nullptr;
  s.Tool(kToolPicker);
  QPoint corner = s.AtomNear({0, 0});
  std::vector<RGBColorF> before;
  for (int i = 0; i < s.crystal->screenAtomCount; ++i) before.push_back(s.crystal->screenAtoms[i].atom.color);
  Click(s.area, corner, Qt::AltModifier);
  ASSERT_TRUE(gReplaceColor);
  EXPECT_EQ(gReplaceColor->red, before[0].red);
  for (int i = 0; i < s.crystal->screenAtomCount; ++i)  // nothing recoloured
    EXPECT_EQ(s.crystal->screenAtoms[i].atom.color.green, before[i].green);
  // The two face-centre atoms, one dimmed and one hidden, keep their colour.
  *gReplaceColor = RGBColorF{65535, 0, 0};
  int count = s.crystal->screenAtomCount, faces = 0;
  for (int i = 0; i < count; ++i) {
    SAtom& a = s.crystal->screenAtoms[i];
    // Only the face-centre site has x = 0.5. It shows up twice, at the front and back faces, which
    // gives one atom to dim and one to hide.
    if (std::fabs(a.atom.x - 0.5) > 1e-6) continue;
    if (faces++ == 0) a.atom.visibility = 0.5f;
    else a.atom.drawingState = kDrawHidden;
  }
  ASSERT_EQ(faces, 2);
  Click(s.area, corner, Qt::ShiftModifier);
  for (int i = 0; i < count; ++i) {
    const SAtom& a = s.crystal->screenAtoms[i];
    bool face = std::fabs(a.atom.x - 0.5) < 1e-6;
    bool red = a.atom.color.red == 65535 && a.atom.color.green == 0 && a.atom.color.blue == 0;
    // This checks both directions: every corner atom turned red, and neither face atom did.
    EXPECT_EQ(red, !face) << a.atom.x << " " << a.atom.y << " " << a.atom.z;
  }
  EXPECT_TRUE(s.crystal->modified);
  delete gReplaceColor;
  gReplaceColor = nullptr;
}

TEST(CrystalAreaTools, PickerWithoutAColourAsksForOne) {
  struct Case {
    bool answered;
    bool recoloured;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    Scene s;
    delete gReplaceColor;
    gReplaceColor = nullptr;
    s.Tool(kToolPicker);
    // With no answer queued the colour question counts as cancelled, and then no atom may change.
    if (c.answered) ScriptedMessages().colourAnswers.push_back(QColor(0, 0, 255));
    QPoint corner = s.AtomNear({0, 0});
    Click(s.area, corner);
    EXPECT_EQ(ScriptedMessages().colourStarts.size(), 1u);
    int blue = 0;
    for (int i = 0; i < s.crystal->screenAtomCount; ++i)
      blue += s.crystal->screenAtoms[i].atom.color.blue == 65535 && s.crystal->screenAtoms[i].atom.color.red == 0;
    EXPECT_EQ(blue > 0, c.recoloured);
    // The colour chosen for a plain click is used once and not kept as the replacement colour.
    EXPECT_EQ(gReplaceColor, nullptr);
  }
}

// An object the area can hold as a display object.
class Marker : public TObject {
 public:
  explicit Marker(bool on) { selected = on; }
};

// The marker is selected in the Shift case too, which shows that Shift+Delete goes to the light
// and spares the selection.
TEST(CrystalAreaTools, DeleteKeysRemoveTheSelectedThingOrTurnTheLight) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool markerSelected;
    int markersLeft;
    const char* call;
    bool repaint;
  } cases[] = {
      {Qt::Key_X, Qt::NoModifier, false, 1, nullptr, false},  // nothing selected: nothing happens
      {Qt::Key_X, Qt::NoModifier, true, 0, nullptr, true},
      {Qt::Key_Delete, Qt::NoModifier, true, 0, nullptr, true},
      {Qt::Key_Backspace, Qt::NoModifier, true, 0, nullptr, true},
      {Qt::Key_Delete, Qt::ShiftModifier, true, 1, "ResetAmbientAndSpecularLight", true},
  };
  for (const Case& c : cases) {
    Scene s;
    s.area->AddObject(new Marker(c.markerSelected));
    // Read here and thrown away, so that repaints caused by adding the marker do not count towards
    // the key's result.
    s.area->Repaints();
    Key(s.area, c.key, c.mods);
    EXPECT_EQ(s.area->displayList->count, c.markersLeft) << c.key;
    EXPECT_EQ(s.area->Repaints() > 0, c.repaint) << c.key;
    if (c.call) {
      ASSERT_EQ(s.window.calls.size(), 1u);
      EXPECT_EQ(s.window.calls[0], c.call);
    } else {
      EXPECT_TRUE(s.window.calls.empty());
    }
  }
}

// A plain arrow turns the crystal by half a degree, Right about y and Up negatively about x. With
// Shift and Alt the key goes to the window's light instead and both tilts stay 0.
TEST(CrystalAreaTools, ArrowKeysTurnTheCrystalOrMoveTheLight) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    float tiltX, tiltY;
    const char* call;
  } cases[] = {
      {Qt::Key_Right, Qt::NoModifier, 0, 0.5f, nullptr},
      {Qt::Key_Up, Qt::NoModifier, -0.5f, 0, nullptr},
      {Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier, 0, 0, "MoveLightSourceLeft"},
      {Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier, 0, 0, "MoveLightSourceDown"},
  };
  for (const Case& c : cases) {
    Scene s;
    Key(s.area, c.key, c.mods);
    EXPECT_FLOAT_EQ(s.crystal->rotationAngleX, c.tiltX);
    EXPECT_FLOAT_EQ(s.crystal->rotationAngleY, c.tiltY);
    if (c.call) {
      ASSERT_EQ(s.window.calls.size(), 1u);
      EXPECT_EQ(s.window.calls[0], c.call);
    }
    // A turn rewrites the viewing-direction text; the light cases are exempt.
    EXPECT_TRUE(QString(s.crystal->info->text).startsWith("Crystal [uvw]") || c.call);
  }
}

// A selected object takes the arrow keys before the crystal does: one pixel right and one down
// move the bounds, while the tilt stays 0.
TEST(CrystalAreaTools, ArrowKeysShiftASelectedDisplayObject) {
  Scene s;
  auto* marker = new Marker(true);
  marker->bounds = TRect(10, 10, 20, 20);
  s.area->AddObject(marker);
  Key(s.area, Qt::Key_Right);
  Key(s.area, Qt::Key_Down);
  EXPECT_EQ(marker->bounds, TRect(11, 11, 21, 21));
  EXPECT_FLOAT_EQ(s.crystal->rotationAngleY, 0);
}

// Moves are measured from the last mouse position, not from the press. The first goes 3 right and
// 2 down, giving 1.5 degrees about y and 1 about x. The second goes 10 right and would add 5
// degrees, but with the modifier it shifts the view instead.
TEST(CrystalAreaTools, RotateDragTurnsHalfADegreePerPixelAndOptionPans) {
  Scene s;
  s.Tool(kToolRotate);
  Mouse(s.area, QEvent::MouseButtonPress, {100, 100});
  Mouse(s.area, QEvent::MouseMove, {103, 102});
  EXPECT_FLOAT_EQ(s.crystal->rotationAngleY, 1.5f);
  EXPECT_FLOAT_EQ(s.crystal->rotationAngleX, 1.0f);
  EXPECT_EQ(s.area->lastMousePosition, QPoint(103, 102));
  float shiftX = s.crystal->viewShift[0];
  Mouse(s.area, QEvent::MouseMove, {113, 102}, Qt::ControlModifier);  // Option (as Ctrl) pans
  EXPECT_FLOAT_EQ(s.crystal->rotationAngleY, 1.5f);
  EXPECT_NE(s.crystal->viewShift[0], shiftX);
}

TEST(CrystalAreaTools, AnimateToolPicksTheAxisFromTheModifiers) {
  struct Case {
    Qt::KeyboardModifiers mods;
    TypeRotAxis axis;
  } cases[] = {{Qt::NoModifier, kRotYAxis}, {Qt::ShiftModifier, kRotZAxis}, {Qt::AltModifier, kRotXAxis}};
  for (const Case& c : cases) {
    Scene s;
    s.Tool(kToolAnimate);
    Click(s.area, {150, 150}, c.mods);
    EXPECT_TRUE(s.window.animating);
    EXPECT_EQ(s.window.animationAxis, c.axis);
    // A second click stops the animation whatever modifier started it.
    Click(s.area, {150, 150});
    EXPECT_FALSE(s.window.animating);
  }
}

TEST(CrystalAreaTools, RecordingAMovieBlocksInput) {
  Scene s;
  s.window.recording = true;
  s.Tool(kToolZoom);
  Click(s.area, {150, 150});
  Key(s.area, Qt::Key_Right);
  // Read after the click and the key, so this value tests the wheel alone; the click is checked
  // through the area's zoom and the key through the tilt.
  double before = s.crystal->GetMagnification();
  Wheel(s.area, 240);
  EXPECT_EQ(s.area->magnification, 1.0);
  EXPECT_FLOAT_EQ(s.crystal->rotationAngleY, 0);
  EXPECT_EQ(s.crystal->GetMagnification(), before);
}

}  // namespace
