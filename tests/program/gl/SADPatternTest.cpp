// Commands > SAD Pattern of a silicon crystal window, as a user meets it: the
// options dialog, the zone typed, OK, the pattern window and a click on a spot;
// Cancel opens nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "diffraction/TDiffractionWindow.h"
#include "diffraction/TRecipLattice.h"
#include "diffraction/TKCBEDPatternOptionsDialog.h"
#include "diffraction/TRingPatternOptionsDialog.h"
#include "diffraction/TSADPatternOptionsDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

// The result is a separate vector, so callers may delete the windows while walking it even though
// qWindowList changes.
std::vector<TDiffractionWindow*> DiffractionWindows() {
  std::vector<TDiffractionWindow*> out;
  for (TWindow* w : qWindowList)
    if (auto* d = qobject_cast<TDiffractionWindow*>(w)) out.push_back(d);
  return out;
}

// Runs `act` on the SAD options dialog once it is up (the command runs it modally).
void WhenDialogShows(std::function<void(TSADPatternOptionsDialog&)> act) {
  auto* timer = new QTimer;
  // The action is captured by value because this function returns before the timer fires. Whatever
  // the action itself refers to must live until the command has returned.
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TSADPatternOptionsDialog*>(w); d && d->isVisible()) {
        // Stopped before the action runs, since the action may process events and a second timeout
        // would run it twice.
        timer->stop();
        // The timer is still delivering its signal here, so it is deleted later from the event
        // loop and not at once.
        timer->deleteLater();
        act(*d);
        // The action may have closed the dialog, so the remaining widgets of the list are not
        // looked at.
        return;
      }
  });
  timer->start(20);
}

// The search goes through all nested children and gives null when no line edit has that object
// name.
QLineEdit* Field(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(QLatin1String(name)); }
QPushButton* Button(QDialog& d, QDialogButtonBox::StandardButton which) {
  return d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
}

// Selecting the old text first makes the typed keys replace it. Key events act as a user's edit
// and emit textEdited, which setText would not do, so fields that depend on this one can follow.
void Type(QLineEdit* field, const char* text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, text);
}

// Each test gets a silicon crystal window in front. The fixture deletes the pattern windows, the
// crystal window and, if it made one, the palette.
class SADPattern : public ::testing::Test {
 protected:
  void SetUp() override {
    // The member is set only when no palette existed, so TearDown leaves alone a palette that
    // another test made.
    if (!gToolWindow) gToolWindow = palette = new TToolWindow;
    // Silicon, a = 5.431 A, B = 0.
    TCrystal* si = patterntest::Silicon();
    // The pattern windows put this name in their titles, such as "SAD Pattern of Si".
    std::snprintf(si->name, sizeof si->name, "Si");
    window = MakeCrystalDocumentWindow(si, QString());
    ASSERT_NE(window, nullptr);
    window->show();
    MakeFrontWindow(window);
  }
  void TearDown() override {
    for (TDiffractionWindow* d : DiffractionWindows()) delete d;
    // TearDown also runs after a failed assertion in SetUp, when the window may still be null.
    if (window) {
      window->crystal->modified = false;
      delete window;
    }
    if (palette) {
      delete palette;
      // Without this reset the next SetUp would take the deleted palette for a live one.
      gToolWindow = nullptr;
    }
  }
  TToolWindow* palette = nullptr;
  TCrystalWindow* window = nullptr;
};

TEST_F(SADPattern, SiliconAlong011ShowsFour111SpotsAndAClickIndexesOne) {
  // The texts are copied out while the dialog is up, because the command returns only after it has
  // closed.
  QString x[3], rotation[2];
  WhenDialogShows([&](TSADPatternOptionsDialog& d) {
    EXPECT_EQ(Field(d, "voltage")->text(), "300");
    EXPECT_EQ(Field(d, "cameraLength")->text(), "150");
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("currentZone"))->text(), "[ 0, 0, 1 ]");
    Type(Field(d, "zoneU"), "0");
    Type(Field(d, "zoneV"), "1");
    Type(Field(d, "zoneW"), "1");
    // Read after the zone is typed, since the typing is what refills the x-axis and clears the
    // rotations.
    x[0] = Field(d, "xaxisH")->text();
    x[1] = Field(d, "xaxisK")->text();
    x[2] = Field(d, "xaxisL")->text();
    rotation[0] = Field(d, "rotationX")->text();
    rotation[1] = Field(d, "rotationY")->text();
    QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
  });
  window->doCommandCreateKinematicalSADPattern();

  // The x-axis refilled with a {111} of the zone [011]; the rotations cleared.
  for (const QString& i : x) EXPECT_EQ(std::abs(i.toInt()), 1) << i.toStdString();
  // A reflection belongs to zone [011] when 0h + 1k + 1l = 0, so k and l must cancel. For example
  // (1,1,-1) gives 1 - 1 = 0.
  EXPECT_EQ(x[1].toInt() + x[2].toInt(), 0);
  EXPECT_EQ(rotation[0], "0.00");
  EXPECT_EQ(rotation[1], "0.00");

  const std::vector<TDiffractionWindow*> opened = DiffractionWindows();
  ASSERT_EQ(opened.size(), 1u);
  TDiffractionWindow* pattern = opened[0];
  EXPECT_EQ(pattern->windowTitle(), "SAD Pattern of Si");
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  pattern->grab();  // one painting records where each spot went

  TRecipLattice& l = *pattern->mLattice;
  const QPoint c = l.mCenter;
  std::vector<double> angles;
  const TReflection* first = nullptr;
  int at200 = 0;
  for (long i = 0; i < l.mReflectionCount; ++i) {
    const TReflection& r = l.mReflections[i];
    // Reflections that were not painted have no screen position worth measuring.
    if (!r.drawn) continue;
    const double d = std::hypot(r.x - c.x(), r.y - c.y());
    // {200} would lie at 2 / 5.431 x 150 = 55.2 px: forbidden in diamond.
    if (std::fabs(d - 55.24) < 2) ++at200;
    if (std::abs(r.h) == 1 && std::abs(r.k) == 1 && std::abs(r.l) == 1) {
      // |g| = sqrt(3) / 5.431 1/A at 150 px per 1/A: 47.84 px.
      EXPECT_NEAR(d, 47.84, 0.6) << r.h << r.k << r.l;
      // Screen y grows downwards, so it is negated to get the usual counterclockwise angle, in
      // degrees from -180 to 180.
      angles.push_back(std::atan2(-(r.y - c.y()), r.x - c.x()) * 180 / M_PI);
      if (!first) first = &r;
    }
  }
  EXPECT_EQ(at200, 0);
  // Of the eight {111} reflections only those with k = -l lie in the zone: (1,1,-1), (1,-1,1) and
  // their two opposites.
  ASSERT_EQ(angles.size(), 4u);
  std::sort(angles.begin(), angles.end());
  std::vector<double> gaps;
  // The index wraps so that the last gap runs from the largest angle back to the smallest. Angles
  // of -144.74, -35.26, 35.26 and 144.74 give gaps of 109.48, 70.52, 109.48 and, after adding 360
  // to -289.48, 70.52. Only the gaps are compared, so the pattern may be turned by any amount.
  for (int i = 0; i < 4; ++i) gaps.push_back(std::fmod(angles[(i + 1) % 4] - angles[i] + 360, 360));
  std::sort(gaps.begin(), gaps.end());
  // The angle between (1,1,-1) and (-1,1,-1) is arccos(1/3) = 70.53 degrees, and its supplement is
  // 109.47. Two of each add up to 360.
  EXPECT_NEAR(gaps[0], 70.53, 0.5);
  EXPECT_NEAR(gaps[1], 70.53, 0.5);
  EXPECT_NEAR(gaps[2], 109.47, 0.5);
  EXPECT_NEAR(gaps[3], 109.47, 0.5);

  ASSERT_NE(first, nullptr);
  // The press picks the spot; the release then names the Kikuchi line that
  // passes through it (a {111} spot lies on a {022} Kikuchi line).
  const QPoint spot(first->x, first->y);
  // The indices come from whichever {111} spot was met first. The length is the same for all four:
  // sqrt(3) / 5.431 = 0.319, shown as 0.32.
  const QString expected =
      QString::asprintf("Info:  g = [%d,%d,%d] V=5.51V g=0.32 A-1", first->h, first->k, first->l);
  QTest::mousePress(pattern, Qt::LeftButton, Qt::NoModifier, spot);
  // Checked between press and release, because the release replaces the message.
  EXPECT_EQ(pattern->statusBar()->currentMessage(), expected);
  QTest::mouseRelease(pattern, Qt::LeftButton, Qt::NoModifier, spot);
  EXPECT_TRUE(pattern->statusBar()->currentMessage().startsWith("Info: Kikuchi Line ["));
}

TEST_F(SADPattern, CancelOpensNoWindow) {
  WhenDialogShows([](TSADPatternOptionsDialog& d) {
    // A field is changed before Cancel, so the test also covers a dialog left with edits in it.
    Type(Field(d, "zoneV"), "1");
    QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  // The crystal window is already in the list, so the count is compared with its earlier value and
  // not with zero.
  const int before = int(qWindowList.size());
  window->doCommandCreateKinematicalSADPattern();
  EXPECT_TRUE(DiffractionWindows().empty());
  EXPECT_EQ(int(qWindowList.size()), before);
  EXPECT_EQ(gFrontWindow, window);
}

// Powder and CBED open their own options dialog, then their window on OK;
// Cancel opens nothing.
TEST_F(SADPattern, RingAndCBEDOpenTheirDialogThenTheirWindow) {
  // The command is a member function pointer, type selects the dialog class expected, and ok
  // chooses between accepting and rejecting. The title is compared only for accepted cases.
  struct Case {
    void (TCrystalWindow::*command)();
    const char* title;
    DiffractionPatternType type;
    bool ok;
  };
  for (const Case& c : {Case{&TCrystalWindow::doCommandCreatePowderDiffractionPattern,
                             "Powder Diffraction Pattern of Si", kRingPattern, true},
                        Case{&TCrystalWindow::doCommandCreateKinematicalCBEDPattern, "Kinematical CBED Pattern of Si",
                             kKCBEDPattern, true},
                        Case{&TCrystalWindow::doCommandCreatePowderDiffractionPattern, "", kRingPattern, false},
                        Case{&TCrystalWindow::doCommandCreateKinematicalCBEDPattern, "", kKCBEDPattern, false}}) {
    SCOPED_TRACE(c.title);
    int dialogs = 0;
    auto* timer = new QTimer;
    // The timer pointer is captured by value and the rest by reference. Those locals stay alive
    // because the command blocks until the dialog is closed.
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      timer->stop();
      timer->deleteLater();
      // Only a dialog of the expected class is counted, but whichever dialog came up is closed
      // below, so a wrong one fails the count instead of blocking the run.
      if (c.type == kRingPattern ? qobject_cast<TRingPatternOptionsDialog*>(d) != nullptr
                                 : qobject_cast<TKCBEDPatternOptionsDialog*>(d) != nullptr)
        ++dialogs;
      c.ok ? d->accept() : d->reject();
    });
    timer->start(20);
    (window->*c.command)();
    EXPECT_EQ(dialogs, 1);
    const std::vector<TDiffractionWindow*> opened = DiffractionWindows();
    if (!c.ok) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->windowTitle(), c.title);
    EXPECT_EQ(opened[0]->mLattice->mPatternType, c.type);
    EXPECT_EQ(GetCurrentTool(), kPointerTool);
    // Grabbing paints the window, so the drawing code of this pattern type runs too.
    opened[0]->grab();
    // Deleted here so that the next case again finds exactly one pattern window, or none after
    // Cancel.
    delete opened[0];
    MakeFrontWindow(window);
  }
}

// The options dialogs open clear of the always-on-top palette, not under it,
// wherever the crystal window stands.
TEST_F(SADPattern, OptionsDialogsOpenBesideThePalette) {
  // The program's palette, whichever test made it.
  TToolWindow* palette = gToolWindow;
  ASSERT_NE(palette, nullptr);
  palette->show();
  palette->move(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
  // Palette and crystal window share the same corner, so a dialog placed over its parent without
  // regard to the palette would be likely to overlap it.
  window->move(0, 0);
  QCoreApplication::processEvents();
  const QRect obstacle = palette->frameGeometry();
  for (auto command : {&TCrystalWindow::doCommandCreateKinematicalSADPattern,
                       &TCrystalWindow::doCommandCreateKinematicalCBEDPattern}) {
    // Stays a null rectangle until the timer has seen a visible dialog, which the assertion after
    // the command relies on.
    QRect opened;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // A dialog that is active but not yet visible is left for the next timeout, 20 ms later,
      // because its frame may not be final.
      if (!d || !d->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      opened = d->frameGeometry();
      d->reject();
    });
    timer->start(20);
    (window->*command)();
    ASSERT_FALSE(opened.isNull());
    EXPECT_FALSE(opened.intersects(obstacle)) << opened.x() << "," << opened.y() << " " << opened.width() << "x"
                                              << opened.height() << " under the palette " << obstacle.width() << "x"
                                              << obstacle.height();
    MakeFrontWindow(window);
  }
}

// This test uses no fixture, so it has to delete each window it opens.
TEST(DiffractionWindowMenus, EditMenuNamesThePatternAndCopyPasteAndDuplicateOpenWindows) {
  struct Case {
    DiffractionPatternType type;
    const char* copy;
    const char* duplicate;
  };
  for (const Case& c : {Case{kSADPattern, "Copy SAD Pattern", "Duplicate SAD Pattern"},
                        Case{kRingPattern, "Copy Ring Pattern", "Duplicate Ring Pattern"},
                        Case{kKCBEDPattern, "Copy Kinematical CBED Pattern", "Duplicate Kinematical CBED Pattern"},
                        Case{kUnnamedPattern, "Copy", "Duplicate"}}) {
    // The unnamed type is built as an SAD pattern and relabelled afterwards, which leaves a
    // complete lattice whose type has no name of its own in the menu.
    auto lattice = patterntest::MakePattern(patterntest::Silicon(), c.type == kUnnamedPattern ? kSADPattern : c.type,
                                            TVector(0, 0, 1, 0), nullptr);
    lattice->mPatternType = c.type;
    // After release() the smart pointer no longer deletes the lattice, so it outlives this scope's
    // pointer and stays usable by the window.
    auto* window = new TDiffractionWindow(lattice.release(), nullptr);
    MakeFrontWindow(window);
    // The slot is called directly, which updates the shared entries for this window without
    // opening the menu.
    window->on_actionEditMenuAboutToShow();
    EXPECT_EQ(FindSharedAction("actionCopy")->text(), c.copy);
    EXPECT_TRUE(FindSharedAction("actionCopy")->isEnabled());
    EXPECT_EQ(FindSharedAction("actionDuplicate")->text(), c.duplicate);
    EXPECT_TRUE(FindSharedAction("actionLoad_Background_Image")->isEnabled());
    // No background image was loaded into this window, so there is none to remove.
    EXPECT_FALSE(FindSharedAction("actionRemove_Background_Image")->isEnabled());
    delete window;
  }

  auto* window = new TDiffractionWindow(
      patterntest::MakePattern(patterntest::Silicon(), kSADPattern, TVector(0, 1, 1, 0), nullptr).release(), nullptr);
  window->setWindowTitle("SAD Pattern of Si");
  MakeFrontWindow(window);
  window->doCommandDuplicate();
  std::vector<TDiffractionWindow*> opened = DiffractionWindows();
  ASSERT_EQ(opened.size(), 2u);
  // The duplicate is found by ruling out the original, so the order of the window list does not
  // matter.
  TDiffractionWindow* duplicate = opened[0] == window ? opened[1] : opened[0];
  EXPECT_EQ(duplicate->windowTitle(), "Duplicate of SAD Pattern of Si");
  // The source was made for zone [011], so a y of 1 shows that the zone was carried over.
  EXPECT_DOUBLE_EQ(duplicate->mLattice->mZoneAxis.y, 1);
  EXPECT_NE(duplicate->mLattice->mCrystal, window->mLattice->mCrystal) << "a copy of its own";

  MakeFrontWindow(window);
  window->doCommandCopy();
  ASSERT_NE(gClipBoard->ClipObject(), nullptr);
  EXPECT_EQ(gClipBoard->ClipObject()->GetObjectType(), FourCC("diff"));
  window->doCommandPaste();
  // The original, its duplicate and the pasted window make three.
  EXPECT_EQ(DiffractionWindows().size(), 3u);
  for (TDiffractionWindow* d : DiffractionWindows()) delete d;
}

}  // namespace
