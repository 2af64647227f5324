// The crystal's answers to mouse presses, keys and context menus, its hit
// tests, the zone snap, and its measuring and inquiring tools, driven by event
// sequences on offscreen widgets. Geometry is checked against diamond-structure
// silicon (a = 5.431 A: Si-Si bond a*sqrt(3)/4 = 2.352 A, bond angle 109.47 deg).

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/KeyState.h"
#include "core/TCrystalSurfacePlane.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TLineConnect.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Builds small crystals in memory, aims events at known atoms and checks the colours, selections,
// overlay objects and coordinates that follow. ShowCell projects the crystal at a fixed scale,
// AtomAt finds a screen atom by its fractional position, and ScreenPoint turns it into the pixel
// that Press or a tool method receives. Dialog answers are queued in ScriptedMessages() before the
// event that asks for them. The tool number, the option key and gReplaceColor outlive a crystal,
// so the fixture resets them around each test. Within a test the clicks build on one another, so
// their order matters.
const Cell kSi{5.431, 5.431, 5.431, 90, 90, 90};
const Cell kNaCl{5.64, 5.64, 5.64, 90, 90, 90};


// The one-cell view along [001] at 30 pixels per Angstrom in a 600 x 600 area.
void ShowCell(TCrystal& crystal, short n = 1) {
  // The display area has to be known before the matrix is set, since the view is fitted to it.
  crystal.displayWidth = crystal.displayHeight = 600;
  crystal.displayRect = QRect(0, 0, 600, 600);
  crystal.CreateView(n, n, n);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.CreateUnitCellViewAtoms();
  // This must come after SetTransformationMatrix, which would replace it with the fitted scale,
  // and before the two calls below, so that the centre and the screen coordinates are worked out
  // at 30. A silicon cell is then 5.431 x 30 = 163 pixels wide, a rock salt cell 169.
  crystal.scale = 30;  // in place of the fitted scale
  crystal.SetCenter();
  crystal.UpdateViewAtoms();
}

// The screen atom at a block position (fractional), or null.
SAtom* AtomAt(TCrystal& crystal, double x, double y, double z) {
  // The result points into the crystal's own array, so changes made through it reach the crystal,
  // and it dies with that array. Most callers dereference it at once, so they must ask for
  // positions the block really has; a closed cell also holds the copies at coordinate 1.
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    SAtom& s = crystal.screenAtoms[i];
    if (std::fabs(s.atom.x - x) < 1e-6 && std::fabs(s.atom.y - y) < 1e-6 && std::fabs(s.atom.z - z) < 1e-6) return &s;
  }
  return nullptr;
}

// The cast drops the fraction, so the point can lie up to a pixel from the atom's true position.
// Comparisons of pixels with projected coordinates need a tolerance for that.
QPoint ScreenPoint(const SAtom& s) { return QPoint(static_cast<int>(s.screenX), static_cast<int>(s.screenY)); }

// Local and global positions are the same, so handlers see one point whichever they read.
std::unique_ptr<QMouseEvent> Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(p), QPointF(p), Qt::LeftButton,
                                       Qt::LeftButton, mods);
}

// Holds the last tool the crystal asked for; -1 means it has asked for none since the last reset.
int gToolSet = -1;
// What the crystal is told when it asks for the current tool. The mouse handlers get the tool as
// an argument instead, so this matters for calls without one, such as contextMenuEvent.
int gToolCurrent = 8;

class CrystalEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedMessages().clear();
    SetOptionKeyDown(false);
    // A colour left here by an earlier test would make the picker paint without opening its
    // dialog. Deleting null is harmless, so no check is needed.
    delete gReplaceColor;
    gReplaceColor = nullptr;
    gToolSet = -1;
    gToolCurrent = 8;
    // Routes the crystal's reads and writes of the current tool to the two globals, so a test can
    // choose the tool and see a switch without a palette.
    SetCrystalToolAccess([] { return gToolCurrent; }, [](int tool) { gToolSet = tool; });
  }
  void TearDown() override {
    SetCrystalToolAccess(nullptr, nullptr);
    // The inquiry dialog test installs a runner that refers to its own static variable; removing
    // it here keeps it out of later tests.
    SetAtomInfoDialogRunner(nullptr);
    SetOptionKeyDown(false);
    delete gReplaceColor;
    gReplaceColor = nullptr;
  }
};

// ---- the picker

RGBColorF Colour(const QColor& c) {
  // Expected colours are compared with exact equality, so they are made with the core converter
  // and not scaled by hand to the 16-bit channel range.
  RGBColorF out;
  ConvertQColorToRGBColor(&c, &out);
  return out;
}

// The steps run on one crystal and depend on their order. The second paints Cl blue, the third
// stores the Na colour in gReplaceColor, and the fourth puts that stored colour on the blue Cl
// without a dialog. Sampling counts as a modification although no atom changes.
TEST_F(CrystalEvents, PickerSequencesRecolourAtomsRecordsAndBasisOnlyWhenAColourIsChosen) {
  struct Step {
    const char* what;
    int atom;  // index into the points below
    bool option;
    Qt::KeyboardModifiers mods;
    // An empty list leaves the colour dialog without an answer, which stands for the user
    // cancelling it.
    std::vector<QColor> answers;  // scripted colour dialog
    bool expectDialog;
    bool expectModified;
  };
  const QColor blue(0, 0, 255), green(0, 255, 0);
  const Step steps[] = {
      {"cancelled dialog", 1, false, Qt::NoModifier, {}, true, false},
      {"chosen colour", 1, false, Qt::NoModifier, {blue}, true, true},
      {"option samples the colour", 0, true, Qt::NoModifier, {}, false, true},
      {"sample applied to another atom", 1, false, Qt::NoModifier, {}, false, true},
  };
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowCell(*crystal);
  // Three atoms on the front face, seen down [001]: Na (0,0,1), Cl (1/2,0,1), Na (1,1,1).
  const QPoint points[] = {ScreenPoint(*AtomAt(*crystal, 0, 0, 1)), ScreenPoint(*AtomAt(*crystal, 0.5, 0, 1)),
                           ScreenPoint(*AtomAt(*crystal, 1, 1, 1))};
  // Read before any step runs. The steps recolour only the Cl, so this is still the colour that
  // the option press samples from Na.
  const RGBColorF naColour = AtomAt(*crystal, 0, 0, 1)->atom.color;

  for (const Step& s : steps) {
    // Cleared for each step, because a flag or a dialog record from the step before would satisfy
    // the checks by accident.
    crystal->modified = false;
    ScriptedMessages().clear();
    for (const QColor& c : s.answers) ScriptedMessages().colourAnswers.push_back(c);
    SetOptionKeyDown(s.option);
    QPoint p = points[s.atom];
    SAtom before;
    QPoint q = p;
    // findAtom may move the point it is given to the atom's centre, so it works on the copy q and
    // the press still goes to p.
    ASSERT_TRUE(crystal->findAtom(q, &before)) << s.what;
    const RGBColorF oldColour = before.atom.color;
    auto e = Press(p, s.mods);
    EXPECT_TRUE(crystal->mousePressEvent(e.get(), 16)) << s.what;
    // Released at once so that the next step does not sample again.
    SetOptionKeyDown(false);
    EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::ChooseColor).size(), s.expectDialog ? 1u : 0u) << s.what;
    EXPECT_EQ(crystal->modified, s.expectModified) << s.what;
    // before is a copy made ahead of the press; its sourceAtom leads to the live screen atom,
    // which shows the colour after it.
    const SAtom& after = *before.sourceAtom;
    // The colour is held in three places: the screen atom, the view record it was projected from,
    // and the basis atom behind that record. Following viewIndex and then basisIndex checks that
    // all three agree, since a later rebuild of the view would otherwise bring the old colour
    // back.
    const TAtom& record = crystal->viewAtoms[after.viewIndex];
    const TAtom& basis = crystal->basisAtoms[record.basisIndex];
    if (std::string(s.what) == "cancelled dialog" || std::string(s.what) == "option samples the colour") {
      EXPECT_EQ(after.atom.color, oldColour) << s.what;
    } else {
      const RGBColorF expected = std::string(s.what) == "chosen colour" ? Colour(blue) : naColour;
      EXPECT_EQ(after.atom.color, expected) << s.what;
      EXPECT_EQ(record.color, expected) << s.what;
      EXPECT_EQ(basis.color, expected) << s.what;
    }
  }
  ASSERT_NE(gReplaceColor, nullptr);
  EXPECT_EQ(*gReplaceColor, naColour);

  // Choosing the picker again on the palette brings its colour dialog back.
  TToolWindow palette;
  // Selecting the tool discards the sampled colour, so the press below has to ask again and takes
  // the queued green.
  palette.selectTool(16);
  EXPECT_EQ(gReplaceColor, nullptr);
  ScriptedMessages().clear();
  ScriptedMessages().colourAnswers.push_back(green);
  auto e = Press(points[2]);
  EXPECT_TRUE(crystal->mousePressEvent(e.get(), 16));
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::ChooseColor).size(), 1u);
}

// One press with Shift recolours the whole element, on the screen and in the basis, from a single
// dialog answer.
TEST_F(CrystalEvents, ShiftPickerPaintsEveryAtomOfTheElement) {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowCell(*crystal);
  const RGBColorF blue = Colour(QColor(0, 0, 255));
  ScriptedMessages().colourAnswers.push_back(QColor(0, 0, 255));
  auto e = Press(ScreenPoint(*AtomAt(*crystal, 0, 0, 1)), Qt::ShiftModifier);
  EXPECT_TRUE(crystal->mousePressEvent(e.get(), 16));
  int na = 0, cl = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    if (s.atom.atomicNumber == 11) na += s.atom.color == blue;
    if (s.atom.atomicNumber == 17) cl += s.atom.color == blue;
  }
  // Eight corners and six face centres make 14. The check fails if a boundary copy is left out.
  EXPECT_EQ(na, 14);  // every Na of the closed cell
  EXPECT_EQ(cl, 0);
  // The basis keeps the order given to MakeCrystal: index 0 is Na and index 1 is Cl.
  EXPECT_EQ(crystal->basisAtoms[0].color, blue);
  EXPECT_NE(crystal->basisAtoms[1].color, blue);
}

// ---- overlay objects under the pointer and the picker

TEST_F(CrystalEvents, AltPointerOnASurfacePlaneAsksColourAndOpacity) {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowCell(*crystal);
  // Seen down [001] the atoms stand in columns at multiples of half a cell, so (1/4, 1/4) is the
  // middle of a square between four of them, about 60 pixels from each. The press can therefore
  // hit only the plane.
  auto* plane = new TCrystalSurfacePlane(crystal.get(), FPoint3D(0.25, 0.25, 0.5));
  plane->opacity = 0.456f;
  crystal->AddObject(plane);
  // The overlay is placed in fractional coordinates, so its pixel is worked out by the crystal's
  // own conversion and follows any change of the view set-up.
  const FPoint3D at = crystal->ConvertFromCrystalObjectABCToViewPoint(FPoint3D(0.25, 0.25, 0.5));
  const QPoint p(static_cast<int>(at.x), static_cast<int>(at.y));

  ScriptedMessages().colourAnswers.push_back(QColor(0, 255, 0));
  ScriptedMessages().rangeAnswers.push_back(100);
  auto alt = Press(p, Qt::AltModifier);
  EXPECT_TRUE(crystal->mousePressEvent(alt.get(), 0));
  ASSERT_EQ(ScriptedMessages().rangeStarts.size(), 1u);
  // The prompt starts at the present opacity as a whole percentage, cut and not rounded: 0.456
  // gives 45. The answer 100 is turned back into 1.0.
  EXPECT_EQ(ScriptedMessages().rangeStarts[0], 45);
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptIntegerInRange)[0],
            QString("Plane Opacity\nEnter Opacity of plane (0-100):"));
  EXPECT_FLOAT_EQ(plane->opacity, 1.0f);
  EXPECT_EQ(plane->color, Colour(QColor(0, 255, 0)));
  EXPECT_FALSE(plane->IsSelected());

  // A plain press selects it and is not handled; a miss deselects everything.
  auto plain = Press(p);
  // The return value and the effect are separate here: the press reports false but still changes
  // the selection.
  EXPECT_FALSE(crystal->mousePressEvent(plain.get(), 0));
  EXPECT_TRUE(plane->IsSelected());
  auto miss = Press(QPoint(2, 2));
  EXPECT_FALSE(crystal->mousePressEvent(miss.get(), 0));
  EXPECT_FALSE(plane->IsSelected());
}

TEST_F(CrystalEvents, PickerOnAPlaneOverAnAtomRecoloursBoth) {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowCell(*crystal);
  SAtom* cl = AtomAt(*crystal, 0.5, 0, 1);
  auto* plane = new TCrystalSurfacePlane(crystal.get(), FPoint3D(0.5, 0, 1));
  crystal->AddObject(plane);
  const QColor red(255, 0, 0), yellow(255, 255, 0);
  // The answers are used in the order they are asked for, so this also fixes the sequence: the
  // plane's dialog comes first and takes red, then the atom's takes yellow.
  ScriptedMessages().colourAnswers = {red, yellow};
  auto e = Press(ScreenPoint(*cl));
  EXPECT_TRUE(crystal->mousePressEvent(e.get(), 16));
  EXPECT_EQ(plane->color, Colour(red));
  EXPECT_EQ(cl->atom.color, Colour(yellow));
  EXPECT_FALSE(plane->IsSelected());
}

// ---- keys

TEST_F(CrystalEvents, KeyTable) {
  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers mods;
    bool showPlane, openGL, selectedOverlay;
    // The expected return value, which does not tell whether the key had an effect. Deleting a
    // selected overlay, or moving the light with no plane shown, does its work and still returns
    // false.
    bool handled;
    // Values after one key press. Alt with an arrow multiplies or divides the radius factor by 1.1
    // (0.4 becomes 0.44 or 0.3636), Alt and Shift move the light by 0.1, and a bare arrow moves
    // the opacity by 0.01 if the plane is shown. Fields a key does not touch keep their start
    // value, so side effects show up too.
    float radiusFactor, lightX, lightY, opacity;
    int overlays;  // left in the list
  };
  const auto A = Qt::AltModifier, S = Qt::ShiftModifier, C = Qt::ControlModifier, N = Qt::NoModifier;
  // Start: radius factor 0.4, light (2, 2, 5), opacity 0.5, one overlay object.
  const Case cases[] = {
      {"delete with a selected overlay", Qt::Key_Delete, N, false, false, true, false, 0.4f, 2, 2, 0.5f, 0},
      {"delete, nothing selected", Qt::Key_Backspace, N, false, false, false, false, 0.4f, 2, 2, 0.5f, 1},
      {"alt delete", Qt::Key_Delete, A, false, false, false, true, 0.5f, 2, 2, 0.5f, 1},
      {"alt shift delete", Qt::Key_Delete, A | S, false, false, false, true, 0.4f, 1, 1, 0.5f, 1},
      {"alt shift delete under OpenGL", Qt::Key_Delete, A | S, false, true, false, false, 0.4f, 1, 1, 0.5f, 1},
      {"control z", Qt::Key_Z, C, false, false, false, true, 0.4f, 2, 2, 0.5f, 0},
      {"left without plane", Qt::Key_Left, N, false, false, false, false, 0.4f, 2, 2, 0.5f, 1},
      {"right with plane", Qt::Key_Right, N, true, false, false, true, 0.4f, 2, 2, 0.51f, 1},
      {"left with plane", Qt::Key_Left, N, true, false, false, true, 0.4f, 2, 2, 0.49f, 1},
      {"alt up", Qt::Key_Up, A, false, false, false, true, 0.44f, 2, 2, 0.5f, 1},
      {"alt left", Qt::Key_Left, A, false, false, false, true, 0.4f / 1.1f, 2, 2, 0.5f, 1},
      {"alt shift right, no plane", Qt::Key_Right, A | S, false, false, false, false, 0.4f, 2.1f, 2, 0.5f, 1},
      {"alt shift down with plane", Qt::Key_Down, A | S, true, false, false, true, 0.4f, 2, 1.9f, 0.5f, 1},
  };
  for (const Case& c : cases) {
    // A new crystal for each row keeps one key's changes out of the next row's start values.
    auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
    ShowCell(*crystal);
    crystal->atomSizeFactor = 0.4f;
    crystal->lightSource[0] = crystal->lightSource[1] = 2;
    crystal->lightSource[2] = 5;
    crystal->planeOpacity = 0.5f;
    crystal->showPlane = c.showPlane;
    crystal->useOpenGL = c.openGL;
    auto* overlay = new TLineMeasurement(&crystal->screenAtoms[0], &crystal->screenAtoms[1]);
    crystal->AddObject(overlay);
    // Set after AddObject, so the row's choice stands whatever adding does to the selection.
    overlay->Select(c.selectedOverlay);
    QKeyEvent key(QEvent::KeyPress, c.key, c.mods);
    EXPECT_EQ(crystal->keyPressEvent(&key), c.handled) << c.what;
    EXPECT_NEAR(crystal->atomSizeFactor, c.radiusFactor, 1e-6) << c.what;
    EXPECT_NEAR(crystal->lightSource[0], c.lightX, 1e-6) << c.what;
    EXPECT_NEAR(crystal->lightSource[1], c.lightY, 1e-6) << c.what;
    EXPECT_NEAR(crystal->planeOpacity, c.opacity, 1e-6) << c.what;
    // The list may not exist when there are no overlays, so a null pointer counts as zero.
    EXPECT_EQ(crystal->objectList ? crystal->objectList->count : 0, c.overlays) << c.what;
  }
}

TEST_F(CrystalEvents, RadiusKeysResizeTheScreenAtomsAndOpacityStaysInRange) {
  auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  ShowCell(*crystal);
  // A reference to the live atom: the key must update its radius in place, without a call to
  // rebuild the view.
  const SAtom& s = crystal->screenAtoms[0];
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
  crystal->keyPressEvent(&up);
  // Screen radius: covalent radius x factor x pixels per Angstrom, truncated.
  EXPECT_EQ(s.screenRadius, static_cast<int>(s.atom.radius * 0.55f * 30));

  crystal->showPlane = true;
  // 150 steps of 0.01 cover 1.5, more than the whole range, so the limit is reached from any start
  // between 0 and 1. The second loop then crosses the full range downwards.
  for (int i = 0; i < 150; ++i) {
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    crystal->keyPressEvent(&right);
  }
  EXPECT_FLOAT_EQ(crystal->planeOpacity, 1.0f);
  for (int i = 0; i < 150; ++i) {
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    crystal->keyPressEvent(&left);
  }
  EXPECT_FLOAT_EQ(crystal->planeOpacity, 0.0f);

  QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(crystal->keyPressEvent(&undo));  // no overlay objects
}

// ---- the zone snap and the magnification

// The view-space direction of a lattice direction, normalised.
TVector ViewDirection(TCrystal& crystal, TVector uvw) {
  // The z component of the result is the cosine of the angle between the lattice direction and the
  // line of sight, so 1 means that the zone points straight along the view.
  TVector w = crystal.abcToXYZMatrix * uvw;
  NormalizeVector(w);
  return w;
}

TEST_F(CrystalEvents, DoubleClickWithTheRotateToolSnapsToTheNearestMajorZone) {
  struct Case {
    const char* what;
    TVector start;  // zone the view is set to
    double tiltDegrees;
    TVector expected;
  };
  const Case cases[] = {
      {"[001] tilted 4 degrees", TVector(0, 0, 1), 4, TVector(0, 0, 1)},
      {"[111] tilted 3 degrees", TVector(1, 1, 1), 3, TVector(1, 1, 1)},
  };
  for (const Case& c : cases) {
    auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
    TVector zone = c.start;
    // Has to be set before ShowCell, which builds the view matrix from it.
    crystal->zoneAxis = zone;
    ShowCell(*crystal);
    crystal->SetDisRotMatrix(kRotXAxis, static_cast<float>(c.tiltDegrees * Pi / 180));
    // Tilts the view by hand: the extra rotation is combined with the zone matrix and the
    // transposed product becomes the matrix that projects the atoms. That matrix also holds the
    // screen centre in its last column, so SetCenter has to run again.
    TransposeMatrix(crystal->tMatrix * crystal->disRotMatrix, crystal->abcToXYZMatrix);
    crystal->SetCenter();
    // Makes sure the tilt took effect, or the snap would have nothing to do. For 4 degrees the
    // cosine is 0.9976, below the limit cos(3.5 degrees) = 0.9981.
    EXPECT_LT(ViewDirection(*crystal, c.expected).z, std::cos((c.tiltDegrees - 0.5) * Pi / 180)) << c.what;
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(300, 300), QPointF(300, 300), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(crystal->mouseDoubleClickEvent(&dbl, 8)) << c.what;
    // A tolerance of 1e-5 in the cosine allows about a quarter of a degree, far less than either
    // starting tilt.
    EXPECT_NEAR(ViewDirection(*crystal, c.expected).z, 1.0, 1e-5) << c.what;
    EXPECT_TRUE(isParallel(crystal->viewDirection, c.expected)) << c.what;

    // Already on the zone: nothing changes.
    const TMatrix before = crystal->disRotMatrix;
    // A second snap must leave the rotation exactly as it is, so repeated double clicks cannot
    // make the view drift.
    crystal->RotateToNearestMajorZone();
    EXPECT_EQ(crystal->disRotMatrix, before) << c.what;
  }
}

TEST_F(CrystalEvents, MagnificationAboutAPointKeepsThatPointPut) {
  auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  ShowCell(*crystal);
  SAtom& s = *AtomAt(*crystal, 0.25, 0.25, 0.25);
  const QPoint p = ScreenPoint(s);
  crystal->SetMagnification(p, 2.0);
  EXPECT_FLOAT_EQ(crystal->scale, 60);
  EXPECT_DOUBLE_EQ(crystal->magnification, 2.0);
  // The atom that was under the point is under it still (whole pixels of the
  // point, the centre and the atoms aside), and a face atom a/4 = 1.358 A away
  // across the screen is twice as many pixels away: 2 x 30 x 1.358 = 81.5.
  SAtom& again = *AtomAt(*crystal, 0.25, 0.25, 0.25);
  // The atom is looked up again by its fractional position, as the earlier reference need not
  // survive the update of the view.
  EXPECT_NEAR(again.screenX, p.x(), 2.5);
  EXPECT_NEAR(again.screenY, p.y(), 2.5);
  EXPECT_NEAR(std::fabs(AtomAt(*crystal, 0.5, 0.5, 1)->screenX - again.screenX), 60 * 5.431 / 4, 1.0);

  // ChangeMagnification scales about the view centre; the centre atom stays.
  crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  ShowCell(*crystal);
  // The atom at (1/2, 1/2, 1) projects onto the middle of the cell, which makes it the fixed point
  // of a change about the view centre.
  const double cx = AtomAt(*crystal, 0.5, 0.5, 1)->screenX;
  crystal->ChangeMagnification(1.5);
  EXPECT_FLOAT_EQ(crystal->scale, 45);
  EXPECT_NEAR(AtomAt(*crystal, 0.5, 0.5, 1)->screenX, cx, 1.0);
}

// ---- hit tests

TEST_F(CrystalEvents, CrossSectionClickSnapsToAtomsOfTheCurrentLayerOrGivesAFreePoint) {
  auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  ShowCell(*crystal);
  SAtom& s = *AtomAt(*crystal, 0.25, 0.25, 0.25);
  struct Case {
    const char* what;
    QPoint click;
    bool snap;
    int layerOnly;  // -1 all; else the current layer holds only that screen index
    bool hit;
  };
  // The offset of the atom in the screen array, which is what a layer's firstIndex and lastIndex
  // count in.
  int index = static_cast<int>(&s - crystal->screenAtoms.get());
  // This spot is 41 pixels from s but only about 17 from the next column, at (1/2, 0), so the miss
  // depends on the picking distance staying below that.
  const QPoint between(ScreenPoint(s).x() + 29, ScreenPoint(s).y() + 29);
  const Case cases[] = {
      {"on the atom", ScreenPoint(s) + QPoint(2, 1), true, -1, true},
      {"between atoms", between, true, -1, false},
      {"on the atom, other layer current", ScreenPoint(s), true, index == 0 ? 1 : 0, false},
      {"on the atom, its layer current", ScreenPoint(s), true, index, true},
  };
  for (const Case& c : cases) {
    if (c.layerOnly >= 0) {
      crystal->layerList = std::make_unique<DepthLayer>();
      // A layer of one atom: with both ends at the same index, a click on s counts only if that
      // index is its own. The third case picks index 0, or 1 if s itself is 0, to make sure the
      // layer holds another atom.
      crystal->layerList->firstIndex = crystal->layerList->lastIndex = c.layerOnly;
      crystal->currentLayer = 0;
    } else {
      crystal->layerList.reset();
      // With no current layer, atoms at every depth can be hit.
      crystal->currentLayer = -1;
    }
    QPoint p = c.click;
    FPoint3D view(-1, -1, -1);
    SAtom out;
    const int got = crystal->GetCrossSectionClick(&p, &view, nullptr, &out, c.snap, false);
    if (c.hit) {
      // A hit returns the index of the view record, not of the screen atom, and moves the point to
      // the atom's pixel. A miss returns -1 and leaves the point alone.
      EXPECT_EQ(got, s.viewIndex) << c.what;
      EXPECT_EQ(p, ScreenPoint(s)) << c.what;
      EXPECT_DOUBLE_EQ(view.x, s.viewX) << c.what;
    } else {
      EXPECT_EQ(got, -1) << c.what;
      EXPECT_EQ(p, c.click) << c.what;
    }
  }
  crystal->layerList.reset();
  crystal->currentLayer = -1;
  QPoint p(330, 270);
  FPoint3D view;
  SAtom out;
  // With snapping off the click itself is the result: its pixel is turned into Angstrom by taking
  // away the view origin and dividing by the scale, and the atom comes back filled with default
  // values.
  EXPECT_EQ(crystal->GetCrossSectionClick(&p, &view, nullptr, &out, false, false), 1);
  EXPECT_NEAR(view.x, (330 - crystal->viewOrigin.x) / 30.0, 1e-9);
  EXPECT_NEAR(view.y, (270 - crystal->viewOrigin.y) / 30.0, 1e-9);
  EXPECT_STREQ(out.atom.symbol, "Cu");
  EXPECT_DOUBLE_EQ(out.atom.debyeWaller, 0.5);
}

TEST_F(CrystalEvents, HiddenAndCutAtomsAreNotPicked) {
  auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  ShowCell(*crystal);
  // (0,0,1) lies over (0,0,0) along [001].
  SAtom& front = *AtomAt(*crystal, 0, 0, 1);
  SAtom& back = *AtomAt(*crystal, 0, 0, 0);
  for (DrawingState state : {kDrawHidden, kDrawCut}) {
    // Changing only the front atom shows that picking passes through it to the one behind, and
    // does not simply report a miss.
    front.drawingState = state;
    QPoint p = ScreenPoint(front);
    SAtom got;
    ASSERT_TRUE(crystal->findAtom(p, &got));
    EXPECT_EQ(got.sourceAtom, &back);
  }
  // Making the atom visible again shows that its state alone kept it from being picked.
  front.drawingState = kDrawNormal;
  QPoint p = ScreenPoint(front);
  SAtom got;
  ASSERT_TRUE(crystal->findAtom(p, &got));
  EXPECT_EQ(got.sourceAtom, &front);
}

// ---- context menu

TEST_F(CrystalEvents, ContextMenuWithThePickerOnAnAtomSamplesItsColour) {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowCell(*crystal);
  // Lies well outside the cell, so the crystal has an overlay object but none under the pointer,
  // and the atom has to be found all the same.
  crystal->AddObject(new TCrystalSurfacePlane(crystal.get(), FPoint3D(2, 2, 2)));
  SAtom& cl = *AtomAt(*crystal, 0.5, 0, 1);
  // The event carries no tool number, so the handler has to ask for the current one.
  gToolCurrent = 16;
  QContextMenuEvent menu(QContextMenuEvent::Mouse, ScreenPoint(cl), ScreenPoint(cl));
  EXPECT_TRUE(crystal->contextMenuEvent(&menu));
  ASSERT_NE(gReplaceColor, nullptr);
  EXPECT_EQ(*gReplaceColor, cl.atom.color);

  // Other tools: nothing selected, nothing handled.
  gToolCurrent = 0;
  EXPECT_FALSE(crystal->contextMenuEvent(&menu));
}

// ---- measurements and inquiry

struct SiFixture {
  std::unique_ptr<TCrystal> crystal;
  InfoWindow window;
  QPoint centre, face1, face2;  // (1/4,1/4,1/4) and two of its bonded neighbours
  SiFixture() {
    crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
    ShowCell(*crystal);
    crystal->window = &window;
    centre = ScreenPoint(*AtomAt(*crystal, 0.25, 0.25, 0.25));
    face1 = ScreenPoint(*AtomAt(*crystal, 0.5, 0, 0.5));
    face2 = ScreenPoint(*AtomAt(*crystal, 0, 0.5, 0.5));
  }
  // Members are destroyed in reverse order, the window before the crystal, so the crystal must let
  // go of the window first.
  ~SiFixture() { crystal->window = nullptr; }
};

TEST_F(CrystalEvents, SiliconBondLengthAndAngleAreMeasured) {
  SiFixture si;
  TCrystal& c = *si.crystal;
  c.MeasureDistance(si.centre, false);
  EXPECT_EQ(gToolSet, -1);
  c.MeasureDistance(QPoint(1, 1), false);  // beside every atom: still waiting
  // A click that finds no atom is ignored and does not end the measurement; the next good click
  // completes it.
  EXPECT_EQ(c.distanceClickCount, 1);
  c.MeasureDistance(si.face1, false);
  EXPECT_EQ(gToolSet, 8);  // the rotate tool is current again
  ASSERT_EQ(si.window.infos.size(), 1u);
  // a sqrt(3)/4 = 2.352 A; along [001] the bond projects to a sqrt(2)/4 = 1.920 A.
  EXPECT_EQ(si.window.infos[0], "Dist. between Si' and 'Si' :Real: 2.35 A,  Proj : 1.92 A\n");
  // The cast relies on the type code alone, so the code and the class must be kept in step.
  auto* m = static_cast<TLineMeasurement*>(c.objectList->GetObjectOfType(FourCC("meas"), 0));
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->distance, 5.431 * std::sqrt(3.0) / 4, 1e-4);
  EXPECT_EQ(AtomAt(c, 0.25, 0.25, 0.25)->drawingState, kDrawSelected);

  // Reset so that the angle tool's own switch back can be seen.
  gToolSet = -1;
  c.MeasureAngle(si.face1, false);
  // The second click is the vertex. From it the two bonds run along (1, -1, 1) and (-1, 1, 1),
  // whose cosine is -1/3; without z they point in opposite directions, which gives the projected
  // 180.
  c.MeasureAngle(si.centre, false);
  EXPECT_EQ(gToolSet, -1);
  c.MeasureAngle(si.face2, false);
  EXPECT_EQ(gToolSet, 8);
  ASSERT_EQ(si.window.infos.size(), 2u);
  // The tetrahedral angle acos(-1/3); the two bonds project onto one line.
  EXPECT_EQ(si.window.infos[1], "Measured Angle:  109.47 Deg. Projected: 180.00\n");
  auto* angle = static_cast<TAngleMeasurement*>(c.objectList->GetObjectOfType(FourCC("angl"), 0));
  ASSERT_NE(angle, nullptr);
  EXPECT_NEAR(angle->angle, std::acos(-1.0 / 3) * 180 / Pi, 1e-3);
}

TEST_F(CrystalEvents, ConnectorsShareTheDistanceClickStateAndChainWithShift) {
  SiFixture si;
  TCrystal& c = *si.crystal;
  c.modified = false;
  // A distance started, then the connector tool: its click completes the most
  // recent connector (there is none) instead of starting one.
  c.MeasureDistance(si.face1, false);
  c.connectAtoms(si.centre, false);
  // The click uses up the waiting first click even though it creates nothing, so the next
  // connector starts from a clean count.
  EXPECT_EQ(c.distanceClickCount, 0);
  EXPECT_EQ(c.objectList->NumberOfObjectsOfType(FourCC("LnCn")), 0);

  c.modified = false;
  c.connectAtoms(si.face1, false);
  EXPECT_EQ(c.distanceClickCount, 1);
  // A half-finished connector does not mark the document as changed; only the second atom does.
  EXPECT_FALSE(c.modified);
  c.connectAtoms(si.centre, false);
  EXPECT_TRUE(c.modified);
  auto* first = static_cast<TLineConnect*>(c.objectList->GetObjectOfType(FourCC("LnCn"), 0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->hasSecondAtom);
  EXPECT_NEAR(first->distance, 5.431 * std::sqrt(3.0) / 4, 1e-3);  // a Si-Si bond

  // Two Shift-clicks continue the chain from the centre atom.
  c.modified = false;
  // With Shift, one click is enough for a connector, because it starts at the end of the last one:
  // centre to face2, then face2 to face1. With the first connector that makes three.
  c.connectAtoms(si.face2, true);
  c.connectAtoms(si.face1, true);
  EXPECT_EQ(c.objectList->NumberOfObjectsOfType(FourCC("LnCn")), 3);
  EXPECT_TRUE(c.modified);
  // Index 0 is the newest object of the type and index 1 the one before it.
  auto* last = static_cast<TLineConnect*>(c.objectList->GetObjectOfType(FourCC("LnCn"), 0));
  auto* before = static_cast<TLineConnect*>(c.objectList->GetObjectOfType(FourCC("LnCn"), 1));
  EXPECT_NEAR(before->distance, 5.431 * std::sqrt(3.0) / 4, 1e-3);  // centre to face
  EXPECT_NEAR(last->distance, 5.431 * std::sqrt(2.0) / 2, 1e-3);    // face to face
  EXPECT_TRUE(si.window.infos.empty());  // connectors write no info text
}

TEST_F(CrystalEvents, InquiryReportsTheBasisAtomAndTogglesTheSelection) {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0.1, 0.1, 0.1}, {11, 0.5, 0.1, 0.1}, {17, 0.3, 0.7, 0.6, 0.8, 0.5}});
  ShowCell(*crystal);
  InfoWindow window;
  crystal->window = &window;
  SAtom& cl = *AtomAt(*crystal, 0.3, 0.7, 0.6);
  const QPoint p = ScreenPoint(cl);
  crystal->Inquire(p, false);
  ASSERT_EQ(window.infos.size(), 1u);
  // The basis atom is numbered from 1, so the third entry of the list reads 3.
  EXPECT_EQ(window.infos[0], "(Basis Atom # 3)  Cl: at\tx: 0.300\ty: 0.700\tz: 0.600\tdw: 0.800\tocc: 0.500");
  EXPECT_EQ(crystal->inquiredAtom, &cl);
  EXPECT_EQ(cl.drawingState, kDrawSelected);
  // A second inquiry on the same atom only takes the selection back and writes no new text.
  crystal->Inquire(p, false);
  EXPECT_EQ(window.infos.size(), 1u);
  EXPECT_EQ(cl.drawingState, kDrawNormal);
  // The local window is destroyed before the crystal, which must not keep a pointer to it.
  crystal->window = nullptr;
}

TEST_F(CrystalEvents, InquiryDialogEditsTheAtomOnlyWhenAccepted) {
  struct Case {
    const char* what;
    bool accept;
  };
  for (const Case& c : {Case{"cancelled", false}, Case{"moved to (0.5, 0.5, 0.5)", true}}) {
    auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0.1, 0.1, 0.1}});
    ShowCell(*crystal);
    // Static, so the runner below can read it without capturing anything; it is set anew for each
    // case.
    static bool accept;
    accept = c.accept;
    SetAtomInfoDialogRunner([](QWidget*, const QString& title, TAtom& atom, QPoint) {
      EXPECT_EQ(title, QString("Crystal Atom Info"));
      if (!accept) return false;
      // The runner edits the atom it is handed, and its return value decides whether the crystal
      // takes the change over.
      atom.x = atom.y = atom.z = 0.5;
      return true;
    });
    // The only atom lies off the cell boundary, so it has no copies and index 0 must be it.
    SAtom& cu = crystal->screenAtoms[0];
    crystal->Inquire(ScreenPoint(cu), true);
    EXPECT_EQ(crystal->viewAtomsEdited, c.accept) << c.what;
    // With the dialog the inquiry ends at once, accepted or not: no atom stays inquired or
    // selected.
    EXPECT_EQ(crystal->inquiredAtom, nullptr) << c.what;
    EXPECT_EQ(cu.drawingState, kDrawNormal) << c.what;
    const double expected = c.accept ? 0.5 : 0.1;
    EXPECT_NEAR(crystal->viewAtoms[cu.viewIndex].x, expected, 1e-12) << c.what;
    if (c.accept) {
      // Half a cell along [001] puts the atom 2 A behind the front face:
      // view position M f; screen x = 30 px/A x view x + centre.
      EXPECT_NEAR(cu.viewX, 2.0, 1e-5);
      EXPECT_NEAR(cu.screenX, 30 * 2.0 + crystal->abcToXYZMatrix(0, 3), 1e-3);
    }
  }
}

}  // namespace
