// On a display of 1280 x 800 (CTest's screen is larger: the window area is set
// to that size), image windows open whole with their picture visible, the
// palette's own image tools draw a line trace and a selection, the status line
// keeps the slice after a menu's tips, and a Shift held for a shortcut in
// another window does not bend a line drawn later.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "app/ImageWindowTools.h"
#include "app/ScreenFit.h"
#include "app/TDisplayObjectList.h"
#include "app/TTable.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "app/TWindowList.h"
#include "core/FourCC.h"
#include "core/KeyState.h"
#include "core/TLine.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/ImageWindowTags.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "tests/imagewindow/ImageWindowScreenSupport.h"

namespace {

const QRect kScreen(0, 0, 1280, 800);

// The program's application keeps key flags from every key event it sees, as
// it did before modifiers were read when needed: the same here.
class KeyFlagsFromEveryKey : public QObject {
 protected:
  // Installed on the application, this sees the key events of every window. It hands on the base
  // class's result, so no event is swallowed.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
      UpdateKeyStateFromEvent(static_cast<QKeyEvent*>(e)->key(), e->type() == QEvent::KeyPress);
    return QObject::eventFilter(watched, e);
  }
};

TImage* Pattern(int w, int h, const char* name) {
  auto* image = new TImage(w, h, nullptr, 90.0f, kFloatData);
  // Whole grey values from 0 to 96 that differ between neighbours: pixel (10, 5) is 70 + 65 = 135,
  // less 97, so 38. Even a small plane then has many levels to show.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->pixels[size_t(y) * w + x] = float((x * 7 + y * 13) % 97);
  image->SetName(name);
  image->modified = false;
  return image;
}

// Returns the widget as an image window once it is exposed and its pending events are handled, so
// that geometry and pixels can be read. Any other widget, or null, is a test failure and gives
// null; callers must check the result before using it.
TImageWindow* Settled(QWidget* shown) {
  auto* w = qobject_cast<TImageWindow*>(shown);
  EXPECT_NE(w, nullptr);
  if (!w) return nullptr;
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
  QTest::qWait(80);
  QCoreApplication::processEvents();
  return w;
}

// The image must not be null. Its window is read only after Display has run.
TImageWindow* ShowImage(TImage* image) {
  EXPECT_TRUE(image->Display(nullptr, nullptr));
  return Settled(image->window);
}

TImageWindow* ShowStack(const QString& path) {
  auto* stack = new TImageStack(path);
  stack->Display();
  return Settled(stack->window);
}

TImageWindow* ShowVolume(const QString& path) {
  auto* volume = new TImage3D(path);
  return Settled(volume->Display(nullptr));
}

// Gives each test a palette, the fixed screen area and an empty tag table. These are reached
// through globals, so TearDown has to undo what SetUp put there.
class ImageWindowOpeningGL : public ::testing::Test {
 protected:
  std::unique_ptr<TToolWindow> palette;

  void SetUp() override {
    palette = std::make_unique<TToolWindow>();
    // The global only borrows the palette; the fixture's unique_ptr owns it.
    gToolWindow = palette.get();
    palette->show();
    InstallImageWindows();
    // The table outlasts a single test, so marks left by earlier windows are wiped. It may be
    // null, hence the check.
    if (gImageWindowTags) std::memset(gImageWindowTags, 0, kImageWindowTagCount);
    SetImageWindowScreenArea(kScreen);
  }
  void TearDown() override {
    SetCurrentTool(kRotateTool);
    // Closing one window can close others (a stack's, a trace's graph).
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets()) open.append(w);
    // An entry whose window went with an earlier one reads as null here, and the cast of null
    // gives null, so nothing is deleted twice.
    for (const QPointer<QWidget>& w : open)
      if (auto* window = qobject_cast<TWindow*>(w.data())) {
        if (auto* iw = qobject_cast<TImageWindow*>(window))
          if (iw->image) iw->image->modified = false;
        delete window;
      }
    // Runs the deletions queued with deleteLater now, while the palette and its global still exist
    // for any destructor that looks for them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetImageWindowScreenArea(QRect());
    gToolWindow = nullptr;
    palette.reset();
  }
};

}  // namespace

// The windows stay open until TearDown, so each case opens among those before it. minimumSide is
// the least length in screen pixels of the picture's shorter side. It forces small images to be
// magnified: the 2 x 2 file must reach 200, or 100 screen pixels per image pixel. For the tall
// image 200 is a width, which at 900 : 1600 goes with a height of about 355.
TEST_F(ImageWindowOpeningGL, SmallAndLargeImagesOpenWholeWithTheirPictureVisible) {
  struct Case {
    const char* what;
    std::function<TImageWindow*()> open;
    int minimumSide;
  } cases[] = {
      {"2 x 2 DM3 file", [] { return ShowImage(ReadImageFromFile(TestDataDir("imagewindow") + "/dm3-2x2.dm3")); }, 200},
      {"20 x 12 x 4 MRC volume", [] { return ShowVolume(TestDataDir("imagewindow") + "/mrc-20x12x4.mrc"); }, 120},
      {"24 x 16 plane", [] { return ShowImage(Pattern(24, 16, "plane")); }, 160},
      {"512 x 512 image", [] { return ShowImage(Pattern(512, 512, "new")); }, 400},
      // Opened low in the cascade its height is what is left below its corner.
      {"900 x 1600 tall image", [] { return ShowImage(Pattern(900, 1600, "tall")); }, 200},
  };
  for (int round = 0; round < 2; ++round)  // the second round from further down the cascade
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " round " << round);
      TImageWindow* w = c.open();
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(kScreen.contains(WithFrame(w)))
          << WithFrame(w).x() << "," << WithFrame(w).y() << " " << WithFrame(w).width() << "x" << WithFrame(w).height();
      const QRect r = w->GetImageWindowRect();
      // One column and one row are taken off before the check, so a view 400 pixels wide still
      // accepts a rectangle of 401 starting at its left edge.
      const QRect drawn(r.topLeft(), QSize(r.width() - 1, r.height() - 1));
      EXPECT_TRUE(w->view->rect().contains(drawn)) << drawn.width() << "x" << drawn.height();
      EXPECT_GE(std::min(drawn.width(), drawn.height()), c.minimumSide);
      // A blank area has one colour and a plain outline on it makes two, so three are needed to
      // show picture content.
      EXPECT_GE(DistinctColours(OnScreen(w), drawn), 3) << "the picture shows";
    }
}

// Goes the whole way a user would: next slice, palette button, drag, profile window.
TEST_F(ImageWindowOpeningGL, ALineTraceThroughThePaletteOnAStackSliceOpensItsProfile) {
  TImageWindow* w = ShowStack(TestDataDir("imagewindow") + "/mrc-20x12x4.mrc");
  ASSERT_NE(w, nullptr);
  // ShowVolume opens the same file as a TImage3D, so this makes sure that the slice belongs to a
  // stack.
  ASSERT_EQ(VolumeOwnerOf(w->image)->ImageKind(), FourCC("stkI"));
  QTest::keyClick(w, Qt::Key_Right);
  EXPECT_EQ(w->StatusText(), "Slice 2 of 4");
  QToolButton* button = palette->findChild<QToolButton*>("lineTraceButton");
  ASSERT_NE(button, nullptr);
  MakeFrontWindow(w);
  // A click on a disabled button does nothing, so this is checked first, with the slice's window
  // already in front.
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(GetCurrentTool(), kLineTraceTool);
  // Counts the visible graph windows in the document list; the test compares the count before and
  // after the drag, so graphs already open do no harm.
  auto graphs = [] {
    int n = 0;
    for (int i = 0; i < gQuarvelDocuments.count; ++i)
      if (auto* g = qobject_cast<TGraphWindow*>(gQuarvelDocuments.GetListObject(i))) n += g->isVisible();
    return n;
  };
  const int before = graphs();
  const QImage picture = OnScreen(w);
  const QRect r = w->GetImageWindowRect();
  // A level line at half height, inset by a tenth of the width at both ends: in a rectangle of
  // columns 0 to 399 it runs from 40 to 359.
  const QPoint from(r.left() + r.width() / 10, r.top() + r.height() / 2);
  const QPoint to(r.right() - r.width() / 10, r.top() + r.height() / 2);
  QTest::mousePress(w->view, Qt::LeftButton, {}, from);
  QTest::mouseMove(w->view, (from + to) / 2);
  QTest::mouseMove(w->view, to);
  QTest::mouseRelease(w->view, Qt::LeftButton, {}, to);
  QCoreApplication::processEvents();
  EXPECT_EQ(graphs(), before + 1) << "the profile opens in a graph window";
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  EXPECT_TRUE(ScreenChanges(w, picture)) << "the trace shows on the slice";
}

TEST_F(ImageWindowOpeningGL, SelectionsAreDrawnThroughThePalette) {
  TImageWindow* w = ShowImage(Pattern(200, 150, "grid"));
  ASSERT_NE(w, nullptr);
  // The oval starts at (160, 120), outside the rectangle dragged before it, so its press does not
  // land on that selection.
  const struct {
    const char* button;
    QPoint from, to;
  } drags[] = {{"rectSelectionButton", QPoint(30, 30), QPoint(120, 90)},
               {"ovalSelectionButton", QPoint(160, 120), QPoint(260, 200)}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.button);
    QToolButton* button = palette->findChild<QToolButton*>(d.button);
    ASSERT_NE(button, nullptr);
    MakeFrontWindow(w);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isChecked());
    // Taken anew for each drag. After the first one currentSelection may already be set, so the
    // change on screen is what shows that the second drag drew something.
    const QImage before = OnScreen(w);
    QTest::mousePress(w->view, Qt::LeftButton, {}, d.from);
    QTest::mouseMove(w->view, (d.from + d.to) / 2);
    QTest::mouseMove(w->view, d.to);
    QTest::mouseRelease(w->view, Qt::LeftButton, {}, d.to);
    ASSERT_NE(w->currentSelection, nullptr);
    EXPECT_TRUE(ScreenChanges(w, before)) << "the selection shows";
    EXPECT_EQ(GetCurrentTool(), kPointerTool);
  }
}

TEST_F(ImageWindowOpeningGL, TheStatusLineKeepsTheSliceAfterAMenusTipsAndAResize) {
  TImageWindow* w = ShowStack(TestDataDir("imagewindow") + "/mrc-20x12x4.mrc");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->StatusText(), "Slice 1 of 4");
  QMenu* menu = w->menuBar()->addMenu(QStringLiteral("Image"));
  menu->addAction(QStringLiteral("Invert"))->setStatusTip(QStringLiteral("Inverts the grey levels"));
  menu->addAction(QStringLiteral("Flip"));  // no tip: hovering it clears the line
  w->menuBar()->show();
  QCoreApplication::processEvents();
  menu->popup(w->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // The tip of the first action replaces the slice text and the second action clears it, so the
  // line has lost its text by the time the menu closes.
  for (QAction* a : menu->actions()) {
    QTest::mouseMove(menu, menu->actionGeometry(a).center());
    QCoreApplication::processEvents();
  }
  menu->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->StatusText(), "Slice 1 of 4");
  w->resize(w->width() + 40, w->height() + 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->StatusText(), "Slice 1 of 4");
  // The line must still follow the slice, not just repeat a text put back earlier.
  QTest::keyClick(w, Qt::Key_Right);
  EXPECT_EQ(w->StatusText(), "Slice 2 of 4");
}

TEST_F(ImageWindowOpeningGL, TheLineToolFollowsTheMouseAfterAShiftShortcutInAnotherWindow) {
  KeyFlagsFromEveryKey keys;
  qApp->installEventFilter(&keys);
  TImageWindow* w = ShowImage(Pattern(300, 200, "lines"));
  ASSERT_NE(w, nullptr);
  // Not deleted here: TearDown deletes every TWindow among the top-level widgets.
  auto* other = new TWindow(nullptr);
  other->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
  // Ctrl+Shift+O there; the Shift release goes to a dialog, never to us.
  QTest::keyPress(other, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::processEvents();
  MakeFrontWindow(w);
  QTest::mouseClick(palette->findChild<QToolButton*>("lineToolButton"), Qt::LeftButton);
  ASSERT_EQ(GetCurrentTool(), kLineTool);
  // atan(42 / 100) is 22.8 degrees, almost midway between 0 and 45. A line bent to either would be
  // some 22 degrees off, far beyond the tolerance of 2. The stop at (90, 61) lies on the same
  // slope.
  const QPoint from(40, 40), to(140, 82);  // about 23 degrees below the horizontal
  QTest::mousePress(w->view, Qt::LeftButton, {}, from);
  QTest::mouseMove(w->view, QPoint(90, 61));
  QTest::mouseMove(w->view, to);
  QTest::mouseRelease(w->view, Qt::LeftButton, {}, to);
  qApp->removeEventFilter(&keys);
  TLine* line = nullptr;
  // Without a display list the loop does not run and the check below fails cleanly. If there are
  // several lines, the last in the list is taken.
  for (TDisplayObjectEntry* e = w->displayList ? w->displayList->displayHead : nullptr; e; e = e->next)
    if (e->object && e->object->GetObjectType() == FourCC("line")) line = dynamic_cast<TLine*>(e->object);
  ASSERT_NE(line, nullptr);
  const double angle =
      std::atan2(line->endPoint.y - line->startPoint.y, line->endPoint.x - line->startPoint.x) * 180.0 / M_PI;
  EXPECT_NEAR(angle, std::atan2(42.0, 100.0) * 180.0 / M_PI, 2.0) << "not bent to 0, 45 or 90 degrees";
  // The flags are global and no release was ever sent, so both are lowered by hand; otherwise
  // later tests would find the keys held.
  UpdateKeyStateFromEvent(Qt::Key_Shift, false);
  UpdateKeyStateFromEvent(Qt::Key_Control, false);
}
