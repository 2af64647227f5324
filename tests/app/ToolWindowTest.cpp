/*
 * Checks the tool palette by clicking its buttons and by calling the free functions that find it
 * through gToolWindow. The fixture builds a new palette for a test, and results are read from the
 * current tool, the button states and the cursors of open windows. The Option key, replace colour,
 * frame time and element to add are globals that clicks read or change, so TearDown puts them
 * back. Dialogs take their answers from the queues in ScriptedMessages(), where an empty queue
 * acts as a cancel. The last two tests cover when button pictures are loaded and how a frame is
 * moved clear of the palette.
 */
#include <gtest/gtest.h>

#include <QBitmap>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <memory>

#include "app/FirstPaint.h"
#include "app/ImageWindowTools.h"
#include "app/PalettePlacement.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "core/KeyState.h"
#include "tests/common/TestSupport.h"

// The palette finds drawing areas by class name; this stands in for the real one.
class TDrawingArea : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
};

namespace {

class ToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    palette = std::make_unique<TToolWindow>();
    // The free functions take no palette argument, so without this line they would not act on the
    // palette that the test inspects.
    gToolWindow = palette.get();
    SetOptionKeyDown(false);
  }
  void TearDown() override {
    SetOptionKeyDown(false);
    // Nothing in this fixture sets gToolWindow back to null, yet ToolWindowGone asserts that it is
    // null, so destroying the palette has to clear it.
    palette.reset();
    // The pointer owns its colour, so whatever a test leaves in it must have come from new.
    // Deleting null is allowed.
    delete gReplaceColor;
    gReplaceColor = nullptr;
    // Tests rely on these starting values: the animation test expects 20 after a cancel, and the
    // element chooser is first handed 29.
    gAnimationFrameTime = 20;
    gCurrentElementToAdd = 29;
    gIsQuitting = false;
  }
  // The tool must have a button, since the pointer is not checked. Qt ignores click() on a
  // disabled button, so a disabled tool has to be enabled first.
  void click(int tool) { palette->buttonFor(tool)->click(); }

  std::unique_ptr<TToolWindow> palette;
};

TEST_F(ToolWindowTest, StartsWithRotateCheckedInAFixedPaletteOfTwentyFourButtons) {
  EXPECT_EQ(GetCurrentTool(), kRotateTool);
  EXPECT_TRUE(palette->buttonFor(kRotateTool)->isChecked());
  EXPECT_EQ(palette->findChildren<QToolButton*>().size(), 24);
  // Three columns of 32 pixels give the width of 96, and ten rows take 320 of the 324 pixels of
  // height.
  EXPECT_EQ(palette->size(), QSize(96, 324));
  EXPECT_EQ(palette->windowTitle(), "Tools");
  // Cells of the layout: the ruler at column 1, row 4; the picker at column 1, row 9.
  EXPECT_EQ(palette->buttonFor(kRulerTool)->geometry(), QRect(32, 128, 32, 32));
  EXPECT_EQ(palette->buttonFor(kPickerTool)->objectName(), "pickerButton");
  EXPECT_EQ(palette->buttonFor(kPickerTool)->geometry(), QRect(32, 288, 32, 32));
  EXPECT_FALSE(palette->buttonFor(kPointerTool)->icon().isNull());
}

TEST_F(ToolWindowTest, TheImageWindowsOwnToolsHaveAColumnBesideTheOthersEnabledOnlyOnRequest) {
  // The cells share x = 64, which is column 2 of 32 pixels, and y grows by 32 per row.
  const struct {
    int tool;
    const char* name;
    QRect cell;
  } rows[] = {
      {kRectangleSelectionTool, "rectSelectionButton", QRect(64, 0, 32, 32)},
      {kOvalSelectionTool, "ovalSelectionButton", QRect(64, 32, 32, 32)},
      {kPolygonSelectionTool, "polygonSelectionButton", QRect(64, 64, 32, 32)},
      {kLineTraceTool, "lineTraceButton", QRect(64, 96, 32, 32)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QToolButton* b = palette->buttonFor(row.tool);
    // Stops here for a missing button, because the lines below dereference it.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), row.name);
    EXPECT_EQ(b->geometry(), row.cell);
    EXPECT_FALSE(b->icon().isNull());
    // The others' "enable all" leaves them off: they do nothing outside an image window.
    palette->enableAllTools();
    EXPECT_FALSE(b->isEnabled());
    // This has to come before the click, which a disabled button would ignore.
    palette->enableTool(row.tool);
    EXPECT_TRUE(b->isEnabled());
    click(row.tool);
    EXPECT_EQ(GetCurrentTool(), row.tool);
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(palette->buttonFor(kRotateTool)->isChecked());
  }
}

TEST_F(ToolWindowTest, ClickingAButtonMakesItsToolCurrentAndExclusive) {
  click(kZoomTool);
  EXPECT_EQ(GetCurrentTool(), kZoomTool);
  EXPECT_TRUE(palette->buttonFor(kZoomTool)->isChecked());
  EXPECT_FALSE(palette->buttonFor(kRotateTool)->isChecked());
  // Choosing through the free function must uncheck the old button just as a click does.
  SetCurrentTool(kSelection3DPolygonTool);
  EXPECT_EQ(GetCurrentTool(), kSelection3DPolygonTool);
  EXPECT_FALSE(palette->buttonFor(kZoomTool)->isChecked());
}

TEST_F(ToolWindowTest, NumbersWithoutAButtonNeverBecomeCurrent) {
  // None of these has a button, so the request is dropped and the starting tool stays current.
  for (int tool : {17, 31, -1}) {
    SetCurrentTool(tool);
    EXPECT_EQ(GetCurrentTool(), kRotateTool) << tool;
  }
}

TEST_F(ToolWindowTest, CursorsFollowTheToolOverFrameAndDrawingArea) {
  TWindow window;
  // The window owns this widget as its Qt parent, so the test does not delete it.
  auto* area = new TDrawingArea(&window);
  window.setCentralWidget(area);
  SetCurrentTool(kMoveAtomTool);
  // The frame and the drawing area get separate cursors: this tool leaves the arrow on the frame,
  // while the picker below puts a bitmap on both.
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
  ASSERT_EQ(area->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(area->cursor().hotSpot(), QPoint(8, 4));
  EXPECT_EQ(area->cursor().bitmap().size(), QSize(32, 32));
  EXPECT_EQ(area->cursor().mask().size(), QSize(32, 32));

  SetCurrentTool(kPickerTool);
  EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(area->cursor().hotSpot(), QPoint(8, 22));
  SetCurrentTool(kHandTool);
  EXPECT_EQ(area->cursor().shape(), Qt::OpenHandCursor);
  SetCurrentTool(kSelection3DRectTool);
  EXPECT_EQ(window.cursor().shape(), Qt::CrossCursor);
  SetCurrentTool(kZoomTool);
  EXPECT_EQ(area->cursor().hotSpot(), QPoint(16, 16));  // the centre

  // Choosing the current tool again does not reapply the cursors.
  area->setCursor(Qt::WaitCursor);
  click(kZoomTool);
  EXPECT_TRUE(palette->buttonFor(kZoomTool)->isChecked());
  EXPECT_EQ(area->cursor().shape(), Qt::WaitCursor);
}

TEST_F(ToolWindowTest, EveryBitmapCursorHasItsPictureAndMask) {
  for (int tool : {kZoomTool, kRulerTool, kAddAtomTool, kMoveAtomTool, kQuestionMarkTool, kUnitCellTool,
                   kAngleTool, kDeleteAtomTool, kPlaneTool, kPickerTool}) {
    QCursor c;
    // The return value says whether the tool has a cursor, and the cursor itself comes back
    // through the pointer. The unknown number 17 below gives false.
    ASSERT_TRUE(ToolCursor(tool, true, &c));
    EXPECT_EQ(c.shape(), Qt::BitmapCursor) << tool;
    EXPECT_FALSE(c.bitmap().isNull()) << tool;
    EXPECT_FALSE(c.mask().isNull()) << tool;
  }
  QCursor c;
  EXPECT_FALSE(ToolCursor(17, true, &c));
}

TEST_F(ToolWindowTest, PickerClearsTheColourWithoutOptionAndAsksWithIt) {
  // Allocated with new because TearDown deletes whatever the pointer still holds.
  gReplaceColor = new RGBColorF{1, 2, 3};
  click(kPickerTool);
  EXPECT_EQ(gReplaceColor, nullptr);

  // With Option: a cancelled dialog leaves the colour red; a chosen one is stored.
  SetOptionKeyDown(true);
  // The picker is already the current tool here, so this also shows that its click action runs
  // again without a change of tool.
  click(kPickerTool);
  ASSERT_NE(gReplaceColor, nullptr);
  EXPECT_EQ(*gReplaceColor, (RGBColorF{65535, 0, 0}));
  // Stored channels run to 65535 while QColor's run to 255, so blue 255 is kept as 65535.
  ScriptedMessages().colourAnswers.push_back(QColor(0, 0, 255));
  click(kPickerTool);
  EXPECT_EQ(*gReplaceColor, (RGBColorF{0, 0, 65535}));
  // The dialog opens on the colour stored before it, here the red left by the cancelled one,
  // scaled back from 65535 to 255.
  EXPECT_EQ(ScriptedMessages().colourStarts.back(), QColor(255, 0, 0));
}

TEST_F(ToolWindowTest, AnimateAsksTheFrameTimeOnlyWithOption) {
  click(kAnimateTool);
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::PromptInteger).empty());
  SetOptionKeyDown(true);
  click(kAnimateTool);  // cancelled: the time stays
  EXPECT_EQ(gAnimationFrameTime, 20);
  ScriptedMessages().integerAnswers.push_back(45);
  click(kAnimateTool);
  EXPECT_EQ(gAnimationFrameTime, 45);
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptInteger).back(), "Frame Time Duration in msec:");
}

TEST_F(ToolWindowTest, AddAtomAsksForTheElementEveryTime) {
  int asked = 0;
  palette->setElementChooser([&](int& z, const QPoint&) {
    ++asked;
    // The chooser's z brings in the current element and takes out the choice. The counter has
    // already gone up, so call 1 sees 29 and accepts 8, and call 2 sees that 8 and cancels, which
    // leaves 8 in place.
    EXPECT_EQ(z, asked == 1 ? 29 : 8);
    z = asked == 1 ? 8 : z;
    return asked == 1;  // accepted once, then cancelled
  });
  click(kAddAtomTool);
  click(kAddAtomTool);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(gCurrentElementToAdd, 8);
  EXPECT_EQ(GetCurrentTool(), kAddAtomTool);
}

TEST_F(ToolWindowTest, PalettesWithoutAChooserOfTheirOwnAskTheDefaultOne) {
  int defaultAsked = 0, ownAsked = 0;
  // The default chooser is shared by all palettes and this one captures local variables by
  // reference, so it must be removed before the test returns.
  TToolWindow::setDefaultElementChooser([&](int& z, const QPoint&) {
    ++defaultAsked;
    z = 14;
    return true;
  });
  EXPECT_TRUE(TToolWindow::hasDefaultElementChooser());
  click(kAddAtomTool);
  EXPECT_EQ(defaultAsked, 1);
  EXPECT_EQ(gCurrentElementToAdd, 14);
  // A palette's own chooser replaces the default entirely: when it refuses, the default is not
  // asked as a fallback and the element stays 14.
  palette->setElementChooser([&](int&, const QPoint&) {
    ++ownAsked;
    return false;
  });
  click(kAddAtomTool);
  EXPECT_EQ(defaultAsked, 1);
  EXPECT_EQ(ownAsked, 1);
  EXPECT_EQ(gCurrentElementToAdd, 14);
  TToolWindow::setDefaultElementChooser(nullptr);
  EXPECT_FALSE(TToolWindow::hasDefaultElementChooser());
}

TEST_F(ToolWindowTest, EnableAndDisableTools) {
  DisableAllTools();
  EXPECT_FALSE(palette->buttonFor(kLineTool)->isEnabled());
  EnableTool(kLineTool);
  EXPECT_TRUE(palette->buttonFor(kLineTool)->isEnabled());
  EXPECT_FALSE(palette->buttonFor(kHandTool)->isEnabled());
  EnableAllTools();
  DisableTool(kHandTool);
  EXPECT_FALSE(palette->buttonFor(kHandTool)->isEnabled());
  EXPECT_TRUE(palette->buttonFor(kPlaneTool)->isEnabled());
}

TEST_F(ToolWindowTest, ShowsAsAStayOnTopToolWindowWithoutCloseButton) {
  // The whole flag word is compared, so a single added or lost window hint fails here.
  EXPECT_EQ(static_cast<int>(palette->windowFlags()), 0x0204100B);
  palette->show();
  EXPECT_TRUE(palette->isVisible());
  EXPECT_FALSE(palette->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(palette->geometry(), QRect(0, 20, 96, 324));
}

TEST_F(ToolWindowTest, ClosesOnlyWhileQuitting) {
  // Qt creates events in the accepted state, so a refusal proves that the palette ignored the
  // event itself.
  QCloseEvent refused;
  QCoreApplication::sendEvent(palette.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  gIsQuitting = true;
  QCloseEvent accepted;
  QCoreApplication::sendEvent(palette.get(), &accepted);
  EXPECT_TRUE(accepted.isAccepted());
}

TEST(ToolWindowGone, FreeFunctionsWithoutAPaletteAreHarmless) {
  // This test has no fixture and needs the pointer to be null; a palette left by an earlier test
  // would make the calls below prove nothing.
  ASSERT_EQ(gToolWindow, nullptr);
  EXPECT_EQ(GetCurrentTool(), kRotateTool);
  SetCurrentTool(kZoomTool);
  DisableAllTools();
  SetCursor(kZoomTool);
}

}  // namespace

#include "ToolWindowTest.moc"

// The palette's first picture needs only the pictures of the buttons as they
// start; the others are read once the first window has painted.
TEST_F(ToolWindowTest, OnPicturesFollowOnceTheFirstWindowHasPainted) {
  // Draws both states at the same size and compares the pixels. An icon without an On picture
  // falls back to its Off picture, so equal images mean that the On picture has not been loaded.
  const auto differ = [](QToolButton* b) {
    const QImage off = b->icon().pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off).toImage();
    const QImage on = b->icon().pixmap(QSize(32, 32), QIcon::Normal, QIcon::On).toImage();
    return !off.isNull() && !on.isNull() && off != on;
  };
  EXPECT_TRUE(differ(palette->buttonFor(kRotateTool))) << "the button that starts on";
  // The first-paint tasks may already have run in this process because of another test, and then
  // the early state can no longer be seen.
  if (!FirstPaintTasksRan()) EXPECT_FALSE(differ(palette->buttonFor(kPointerTool))) << "read after the first paint";
  RunFirstPaintTasks();
  EXPECT_TRUE(FirstPaintTasksRan());
  for (int tool : {kPointerTool, kZoomTool, kRulerTool, kPickerTool, kSelection3DEllipsoidTool})
    EXPECT_TRUE(differ(palette->buttonFor(tool))) << tool;
  // A palette made later has every picture at once.
  TToolWindow later;
  EXPECT_TRUE(differ(later.buttonFor(kZoomTool)));
}

// A frame under the palette goes beside it: right, else left, else below, else
// above, always inside the screen; one clear of it stays where it is.
TEST(PaletteClearance, FramesGoBesideThePalette) {
  const QRect screen(0, 0, 1280, 1024);
  const QRect palette(0, 0, 120, 500);
  // The expected places leave a gap of 8 pixels: right is 120 + 8 = 128, left is 1100 - 250 - 8 =
  // 842, below is 500 + 8 = 508 and above is 700 - 100 - 8 = 592.
  const struct {
    QRect frame;
    QRect obstacle;
    QPoint expected;
  } cases[] = {
      {{0, 0, 400, 300}, palette, {128, 0}},                 // at x = 0: beside it on the right
      {{50, 700, 400, 300}, palette, {50, 700}},             // clear of it: unchanged
      {{1000, 100, 250, 300}, {1100, 0, 180, 600}, {842, 100}},  // no room on the right: left
      {{0, 0, 1200, 300}, palette, {0, 508}},                // too wide for either side: below
      {{0, 900, 1200, 100}, {0, 700, 1280, 324}, {0, 592}},  // at the bottom: above
      {{0, 0, 1280, 1024}, palette, {0, 0}},                 // no room anywhere: left as it was
  };
  for (const auto& c : cases) {
    const QPoint p = FrameClearOf(c.frame, c.obstacle, screen);
    EXPECT_EQ(p, c.expected) << c.frame.x() << "," << c.frame.y();
    // Only a moved frame has to be clear and on the screen; the frame that fills the screen stays
    // put and still overlaps.
    if (p != c.frame.topLeft()) {
      EXPECT_FALSE(QRect(p, c.frame.size()).intersects(c.obstacle));
      EXPECT_TRUE(screen.contains(QRect(p, c.frame.size())));
    }
  }
}
