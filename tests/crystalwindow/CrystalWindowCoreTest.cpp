// The crystal window core in the QPainter renderer: naming, counting, colours,
// info line, captures, conversions and the per-window atom clipboard.
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>
#include <cmath>

#include "core/Colors.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/crystalwindow/WindowCoreSupport.h"

using windowcore::SiliconCrystal;

namespace {

class CrystalWindowCore : public windowcore::WindowTest {};

TEST_F(CrystalWindowCore, TitlesTakeTheNextFreeSuffixAndReuseAfterClose) {
  // The three files lie in different folders with different suffixes but share the base name "Si".
  // Only the titles are numbered: the crystal's name and fileBaseName stay "Si".
  TCrystalWindow* first = Open(SiliconCrystal(), QStringLiteral("/data/one/Si.cif"));
  TCrystalWindow* second = Open(SiliconCrystal(), QStringLiteral("/data/two/Si.at"));
  TCrystalWindow* third = Open(SiliconCrystal(), QStringLiteral("/data/Si.xyz"));
  EXPECT_EQ(first->windowTitle(), "Si");
  EXPECT_EQ(second->windowTitle(), "Si-1");
  EXPECT_EQ(third->windowTitle(), "Si-2");
  // The crystal is renamed after its file and bound to it.
  EXPECT_STREQ(second->crystal->name, "Si");
  EXPECT_TRUE(second->crystal->hasFile);
  EXPECT_EQ(second->windowFilePath(), "/data/two/Si.at");
  EXPECT_EQ(second->fileBaseName, "Si");

  // This frees "Si-1" while "Si" and "Si-2" are still open. The next window takes the gap and not
  // "Si-3", so the suffix is the lowest free one and not a count of windows.
  delete second;
  EXPECT_EQ(Open(SiliconCrystal(), QStringLiteral("/x/Si.pdb"))->windowTitle(), "Si-1");
  // Case matters: "si" is a name of its own.
  EXPECT_EQ(Open(SiliconCrystal(), QStringLiteral("/x/si.cif"))->windowTitle(), "si");
}

TEST_F(CrystalWindowCore, UnnamedCrystalIsTitledUntitled) {
  TCrystalWindow* w = Open(SiliconCrystal());
  EXPECT_EQ(w->windowTitle(), "untitled");
  EXPECT_STREQ(w->crystal->name, "untitled");
  EXPECT_FALSE(w->crystal->hasFile);
  // A name set before the window opens is kept; "untitled" is given only to a crystal that has
  // none.
  auto named = SiliconCrystal();
  named->SetName(QStringLiteral("Quartz"));
  EXPECT_EQ(Open(std::move(named))->windowTitle(), "Quartz");
}

TEST_F(CrystalWindowCore, CountAndNewInterfaceFollowTheWindows) {
  // The counter is static and shared by all tests in the process, so a window left open by an
  // earlier one would spoil the numbers below.
  const int before = TCrystalWindow::numberOfCrystalWindows;
  ASSERT_EQ(before, 0);
  TCrystalWindow* a = Open(SiliconCrystal());
  EXPECT_TRUE(newInterface->isEnabled());
  TCrystalWindow* b = Open(SiliconCrystal());
  EXPECT_EQ(TCrystalWindow::numberOfCrystalWindows, 2);
  // The list keeps the order of opening. The extra parentheses stop the macro from taking the
  // comma in the braces as an argument separator.
  EXPECT_EQ(gCrystalWindowList, (QList<TCrystalWindow*>{a, b}));
  delete a;
  EXPECT_TRUE(newInterface->isEnabled());
  EXPECT_EQ(gCrystalWindowList, (QList<TCrystalWindow*>{b}));
  delete b;
  EXPECT_EQ(TCrystalWindow::numberOfCrystalWindows, 0);
  // New Interface needs at least one crystal window: it stayed enabled after the first delete and
  // goes off with the last one.
  EXPECT_FALSE(newInterface->isEnabled());
}

TEST_F(CrystalWindowCore, ConstructionShowsTheDrawingArea) {
  TCrystalWindow* w = Open(SiliconCrystal(), QStringLiteral("/d/Si.cif"));
  EXPECT_EQ(w->renderer, TCrystalWindow::kQPainterRenderer);
  ASSERT_NE(w->crystalArea, nullptr);
  // The central widget, crystalArea and drawingArea are one object seen through three pointer
  // types, so the casts bring each pair to a common type.
  EXPECT_EQ(w->centralWidget(), static_cast<QWidget*>(w->crystalArea));
  EXPECT_EQ(w->drawingArea, static_cast<TDrawingArea*>(w->crystalArea));
  EXPECT_EQ(w->openGLWidget, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->kind, FourCC("CryW"));
  EXPECT_EQ(w->windowColor, kWindowColorBlack);
  EXPECT_EQ(w->rotationAxis, 1);
  EXPECT_FALSE(w->recording);
  EXPECT_TRUE(w->drawAntiAliased);
  EXPECT_EQ(w->statusBar()->currentMessage(), "Info:");
  // The view record starts from the crystal: one cell, looking down its zone axis.
  EXPECT_EQ(w->viewRecord.cellsA, 1);
  EXPECT_EQ(w->viewRecord.direction, w->crystal->zoneAxis);
  EXPECT_FALSE(w->viewRecord.directionIsHKL);
}

TEST_F(CrystalWindowCore, WindowColourSetsTheBackgroundOfTheNamedColours) {
  TCrystalWindow* w = Open(SiliconCrystal());
  const RGBColorF custom{1000, 2000, 3000};
  struct Case {
    CrystalWindowColor colour;
    RGBColorF expected;
  } cases[] = {{kWindowColorBlack, RGBblack}, {kWindowColorWhite, RGBwhite}, {kWindowColorRed, RGBred},
               {kWindowColorGreen, RGBgreen}, {kWindowColorBlue, RGBblue}, {kWindowColorNone, custom},
               {kWindowColorCustom, custom}};
  for (const Case& c : cases) {
    // A named colour overwrites backgroundColor, so it is reset before each case. Otherwise the
    // None case would start from the blue of the case before it. None and Custom must leave the
    // value set here alone.
    w->backgroundColor = custom;
    w->setWindowColor(c.colour);
    EXPECT_EQ(w->windowColor, c.colour);
    EXPECT_EQ(w->backgroundColor.red, c.expected.red) << c.colour;
    EXPECT_EQ(w->backgroundColor.green, c.expected.green) << c.colour;
    EXPECT_EQ(w->backgroundColor.blue, c.expected.blue) << c.colour;
  }
}

TEST_F(CrystalWindowCore, InfoGoesToTheStatusLineAndTheLog) {
  TCrystalWindow* w = Open(SiliconCrystal());
  // Opening the window may have logged something, and the log is compared as a whole. The status
  // line gets the "Info: " prefix, while the log gets the bare text and a newline.
  ScriptedMessages().clear();
  w->WriteInfo("Frame #3");
  EXPECT_EQ(w->statusBar()->currentMessage(), "Info: Frame #3");
  EXPECT_EQ(ScriptedMessages().log, "Frame #3\n");
}

TEST_F(CrystalWindowCore, CaptureHidesTheZoneAxisAndKeepsItsFlag) {
  TCrystalWindow* w = Open(SiliconCrystal());
  // The odd size makes the rounding matter: a capture is cut to even sides, so a drawing area 401
  // pixels wide gives a picture 400 wide. The events are processed so that the layout has its new
  // size before the capture.
  w->resize(401, 333);
  QCoreApplication::processEvents();
  // Both values are tried because the capture has to put back the flag it found, not simply switch
  // it on.
  for (bool shown : {true, false}) {
    w->crystal->drawZoneAxis = shown;
    const QImage image = w->qImage();
    EXPECT_EQ(w->crystal->drawZoneAxis, shown);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.width() % 2, 0);
    EXPECT_EQ(image.height() % 2, 0);
    EXPECT_EQ(image.width(), w->crystalArea->width() & ~1);
    // The atoms are drawn onto a transparent picture.
    int opaque = 0;
    // Every second pixel in each direction is enough to find a drawn atom. The corner checked
    // below lies outside the atoms and must stay fully transparent.
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) opaque += qAlpha(image.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  }
  // The caller owns the returned pixmap.
  std::unique_ptr<QPixmap> pixmap(w->getPixmap());
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->size(), w->qImage().size());
  const QByteArray bytes = w->getPixels();
  // Four bytes per pixel without row padding: a picture of 400 by 300 would give 480000 bytes.
  EXPECT_EQ(bytes.size(), pixmap->width() * pixmap->height() * 4);
}

TEST_F(CrystalWindowCore, PointToAngstromUsesTheWindowCentreAndScale) {
  TCrystalWindow* w = Open(SiliconCrystal());
  w->resize(600, 400);
  w->crystal->scale = 20;  // pixels per Angstrom
  w->crystal->viewOrigin = TVector(1.5, -2, 0);
  // 40 pixels right of the centre at 20 pixels per Angstrom is +2, so x is 1.5 + 2 = 3.5. 10
  // pixels above the centre is +0.5, because screen y runs downwards, so y is -2 + 0.5 = -1.5.
  QPoint p(w->width() / 2 + 40, w->height() / 2 - 10);
  const FPoint a = w->convertPointToAngstrom(p);
  EXPECT_DOUBLE_EQ(a.x, 1.5 + 2.0);
  EXPECT_DOUBLE_EQ(a.y, -2 + 0.5);
  // Without OpenGL the other two conversions leave points as they are.
  FPoint q(3, 4);
  EXPECT_DOUBLE_EQ(w->convertAngstromToScreenPixelPosition(q).x, 3);
  const FPoint3D r = w->objectToWindowPosition(FPoint3D(1, 2, 3));
  EXPECT_DOUBLE_EQ(r.z, 3);
}

TEST_F(CrystalWindowCore, ObjectToScreenSpacesCellCornersByTheScaledEdge) {
  TCrystalWindow* w = Open(SiliconCrystal());
  const double s = w->crystal->scale, a = w->crystal->a;
  // With a scale of zero both sides of the screen comparisons below would be zero and would agree
  // without proving anything.
  ASSERT_GT(s, 0);
  FPoint3D origin(0, 0, 0), corner(1, 0, 0), up(0, 1, 0);
  // ObjectToScreen works in two ways at once: it overwrites its argument with the screen position
  // and returns the rotated point in Angstrom. The arguments are cell fractions, so (1, 0, 0) is
  // the end of the a edge.
  const FPoint3D rotated = w->ObjectToScreen(corner);
  w->ObjectToScreen(origin);
  w->ObjectToScreen(up);
  // The returned point is the rotated, unscaled one: its length is the edge.
  EXPECT_NEAR(std::sqrt(rotated.x * rotated.x + rotated.y * rotated.y + rotated.z * rotated.z), a, 1e-4);
  // On the screen one cell edge spans s * a pixels; y grows downwards.
  const double dx = corner.x - origin.x, dy = corner.y - origin.y, dz = corner.z - origin.z;
  // Subtracting the projected origin removes the offset of the picture, leaving only rotation and
  // scale, and a rotation does not change the length.
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), s * a, 1e-2);
  // Only x and y are used here, so this also checks that the b edge lies in the plane of the
  // screen. Silicon is cubic, so its length is a as well.
  EXPECT_NEAR(std::hypot(up.x - origin.x, up.y - origin.y), s * a, 1e-2);
}

TEST_F(CrystalWindowCore, ClipboardKeepsCleanCopies) {
  TCrystalWindow* w = Open(SiliconCrystal());
  EXPECT_TRUE(w->isAtomClipboardEmpty());
  EXPECT_EQ(w->getAtomsFromClipboard(), nullptr);
  // A null atom is ignored and must not leave an entry behind.
  w->addAtomToClipboard(nullptr);
  EXPECT_TRUE(w->isAtomClipboardEmpty());

  TAtom cut = crystaltest::MakeAtom({14, 0.25, 0.5, 0.75});
  cut.occupancy = -0.5;  // the mark of a cut atom
  cut.drawingState = kDrawSelected;
  cut.visibility = 0.3f;
  w->addAtomToClipboard(&cut);
  TAtom plain = crystaltest::MakeAtom({8, 0, 0, 0.5});
  w->addAtomToClipboard(&plain);
  cut.x = 9;  // the clipboard holds a copy
  ASSERT_EQ(w->atomClipboard.size(), 2);
  const TAtom& stored = *w->atomClipboard[0];
  // The copy is normalised on its way in: the negative occupancy becomes 0.5 again, and selection
  // and fading are reset, so a pasted atom looks like an ordinary one.
  EXPECT_DOUBLE_EQ(stored.occupancy, 0.5);
  EXPECT_EQ(stored.drawingState, kDrawNormal);
  EXPECT_FLOAT_EQ(stored.visibility, 1.0f);
  EXPECT_DOUBLE_EQ(stored.x, 0.25);

  // The caller gets a new list of new atoms. The unique_ptr frees only the list, because a QList
  // of pointers does not delete what they point to, so the atoms are deleted separately below. The
  // window's own clipboard must survive that.
  std::unique_ptr<QList<TAtom*>> pasted(w->getAtomsFromClipboard());
  ASSERT_TRUE(pasted);
  ASSERT_EQ(pasted->size(), 2);
  EXPECT_NE(pasted->at(0), w->atomClipboard[0]);
  EXPECT_EQ(pasted->at(1)->atomicNumber, 8);
  qDeleteAll(*pasted);
  EXPECT_EQ(w->atomClipboard.size(), 2);

  // The log accumulates, so it is cleared before each print that is compared as a whole.
  ScriptedMessages().clear();
  w->printAtomClipboard();
  EXPECT_EQ(ScriptedMessages().log,
            "\nContent of Clipboard:\nAtom Si at 0.2500, 0.5000, 0.7500\nAtom O at 0.0000, 0.0000, 0.5000\n");
  w->clearAtomClipboard();
  ScriptedMessages().clear();
  w->printAtomClipboard();
  EXPECT_EQ(ScriptedMessages().log, "Clipboard is empty\n");
}

TEST_F(CrystalWindowCore, CrystalCutsAtomsIntoItsWindowsClipboard) {
  TCrystalWindow* w = Open(SiliconCrystal());
  // The crystal reaches the clipboard through this back pointer, so the check below depends on it.
  ASSERT_EQ(w->crystal->window, w);
  TAtom atom = crystaltest::MakeAtom({14, 0.5, 0.5, 0.5});
  w->crystal->AddAtomToClipboard(&atom);
  EXPECT_EQ(w->atomClipboard.size(), 1);
}

TEST_F(CrystalWindowCore, ToolButtonsLeaveTheEditingToolsOff) {
  TCrystalWindow* w = Open(SiliconCrystal());
  w->SetToolButtons();
  // A tool without a button counts as not enabled, and its null pointer is not followed.
  auto enabled = [&](int tool) { return palette.buttonFor(tool) && palette.buttonFor(tool)->isEnabled(); };
  for (int tool : {5, 14, 6, 7, 11}) EXPECT_FALSE(enabled(tool)) << tool;
  for (int tool : {0, 1, 8, 15}) EXPECT_TRUE(enabled(tool)) << tool;
}

TEST_F(CrystalWindowCore, MoveWithOtherToolsNeitherPansNorRotates) {
  TCrystalWindow* w = Open(SiliconCrystal());
  // The modifier counts as well as the tool: the rotate tool with Alt pans and leaves the
  // orientation alone.
  struct Case {
    int tool;
    Qt::KeyboardModifiers mods;
    bool pans, rotates;
  } cases[] = {{kToolPointer, Qt::NoModifier, true, false}, {kToolHand, Qt::NoModifier, true, false},
               {kToolRotate, Qt::AltModifier, true, false}, {kToolRotate, Qt::NoModifier, false, true},
               {kToolZoom, Qt::NoModifier, false, false},   {kToolRuler, Qt::NoModifier, false, false}};
  for (const Case& c : cases) {
    Tool(c.tool);
    ASSERT_EQ(GetCurrentTool(), c.tool);
    // The move starts here and ends at (110, 100), ten pixels to the right and none down, so a pan
    // shows in the first component of viewShift.
    w->lastMousePoint = QPoint(100, 100);
    const float shift0 = w->crystal->viewShift[0];
    const TMatrix rotation0 = w->crystal->disRotMatrix;
    // Qt reports a move with no button as its cause and the held buttons separately, so a drag is
    // NoButton with LeftButton held.
    QMouseEvent move(QEvent::MouseMove, QPointF(110, 100), QPointF(110, 100), Qt::NoButton, Qt::LeftButton, c.mods);
    w->mouseMoveEvent(&move);
    EXPECT_EQ(w->crystal->viewShift[0] != shift0, c.pans) << c.tool;
    bool turned = false;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) turned |= std::fabs(w->crystal->disRotMatrix(i, j) - rotation0(i, j)) > 1e-9;
    EXPECT_EQ(turned, c.rotates) << c.tool;
    // Only a tool that used the move advances the last point. Zoom and ruler must leave it at
    // (100, 100).
    EXPECT_EQ(w->lastMousePoint, (c.pans || c.rotates) ? QPoint(110, 100) : QPoint(100, 100)) << c.tool;
  }
}

}  // namespace
