// The structure window's Info and Sites panels, and the picture window.
#include <QPainter>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <memory>

#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TClipboardWindow.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/crystalwindow/WindowCoreSupport.h"

using windowcore::SiliconCrystal;

namespace {

// The tests on this fixture open structure windows on a silicon crystal and check their titles,
// the docked Info and Sites panels, and where WriteInfo puts its text. While the Info panel is
// hidden the text goes to the status line and the scripted message log; once
// toggleBottomDockVisibillity has shown the panel, the text goes there instead. That toggle acts
// only on the window held in gFrontWindow, so a test sets this global first. The plain tests
// further down cover the picture window, a distance helper and opening a file through the dialog.
class AdvancedCrystalWindow : public windowcore::WindowTest {};

// Titles come from the file's base name, not its folder: /d/Si.cif and /e/Si.cif collide on "Si",
// so the second window gets the suffix "-1".
TEST_F(AdvancedCrystalWindow, OpensTitledAfterTheFileWithBothPanelsHidden) {
  TAdvancedCrystalWindow* w = OpenAdvanced(SiliconCrystal(), QStringLiteral("/d/Si.cif"));
  TAdvancedCrystalWindow* again = OpenAdvanced(SiliconCrystal(), QStringLiteral("/e/Si.cif"));
  EXPECT_EQ(w->windowTitle(), "Si");
  EXPECT_EQ(again->windowTitle(), "Si-1");
  ASSERT_NE(w->bottomDock, nullptr);
  ASSERT_NE(w->leftDock, nullptr);
  EXPECT_TRUE(w->bottomDock->isHidden());
  EXPECT_TRUE(w->leftDock->isHidden());
  EXPECT_EQ(w->bottomDock->windowTitle(), "Info");
  EXPECT_EQ(w->leftDock->windowTitle(), "Sites");
  EXPECT_EQ(w->dockWidgetArea(w->bottomDock), Qt::BottomDockWidgetArea);
  EXPECT_EQ(w->dockWidgetArea(w->leftDock), Qt::LeftDockWidgetArea);
  EXPECT_FALSE(w->bottomDock->features() & QDockWidget::DockWidgetClosable);
  EXPECT_FALSE(w->leftDock->features() & QDockWidget::DockWidgetFloatable);
  EXPECT_EQ(w->sitePalette->width(), 40);
  EXPECT_EQ(w->renderer, TCrystalWindow::kQPainterRenderer);
  EXPECT_EQ(w->centralWidget(), static_cast<QWidget*>(w->crystalArea));
  // The crystal points back to its window, so the link has to hold in both directions.
  EXPECT_EQ(w->crystal->window, w);
}

TEST_F(AdvancedCrystalWindow, EmptyPathLeavesTheNamingToTheCreator) {
  TAdvancedCrystalWindow* w = OpenAdvanced(SiliconCrystal());
  EXPECT_TRUE(w->windowTitle().isEmpty());
  EXPECT_FALSE(w->crystal->hasFile);
}

TEST_F(AdvancedCrystalWindow, InfoPanelTakesTheStatusLinesPlace) {
  TAdvancedCrystalWindow* w = OpenAdvanced(SiliconCrystal(), QStringLiteral("/d/Si.cif"));
  gFrontWindow = w;
  w->toggleBottomDockVisibillity();
  // isHidden reads the widget's own state, whereas isVisible would also depend on whether its
  // parents are shown.
  EXPECT_FALSE(w->bottomDock->isHidden());
  EXPECT_TRUE(w->statusBar()->isHidden());

  ScriptedMessages().clear();
  w->WriteInfo("first");
  w->WriteInfo("second\n");
  w->WriteInfo("");
  // Each call yields exactly one line: "second\n" gains no extra blank line, and an empty text
  // still leaves its prefix.
  EXPECT_EQ(w->infoPane->toPlainText(), "Info: first\nInfo: second\nInfo: \n");
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());

  w->toggleBottomDockVisibillity();
  EXPECT_TRUE(w->bottomDock->isHidden());
  EXPECT_FALSE(w->statusBar()->isHidden());
  // Not in front: the toggle does nothing.
  gFrontWindow = nullptr;
  // The panel is hidden at this point, so a toggle that ignored gFrontWindow would show it and
  // fail the next check.
  w->toggleBottomDockVisibillity();
  EXPECT_TRUE(w->bottomDock->isHidden());
}

TEST_F(AdvancedCrystalWindow, HiddenInfoPanelFlattensTheStatusLine) {
  TAdvancedCrystalWindow* w = OpenAdvanced(SiliconCrystal(), QStringLiteral("/d/Si.cif"));
  ScriptedMessages().clear();
  w->WriteInfo("a\tb\nc");
  // The status line holds a single row, so the tab becomes four spaces and the newline one space;
  // the log keeps the raw text and adds a newline.
  EXPECT_EQ(w->statusBar()->currentMessage(), "Info: a    b c");
  EXPECT_EQ(ScriptedMessages().log, "a\tb\nc\n");
  // A long text is cut at the end of the 264-byte line.
  const std::string longText(400, 'x');
  w->WriteInfo(longText.c_str());
  // 263 characters survive of the 400, one byte of the 264 going to the terminator; the "Info: "
  // prefix is not counted in that limit.
  EXPECT_EQ(w->statusBar()->currentMessage(), "Info: " + QString(263, QLatin1Char('x')));
}

TEST_F(AdvancedCrystalWindow, DocumentWindowsAreBlackStructureWindows) {
  // release() gives up the unique_ptr's ownership, so the crystal isn't deleted when the temporary
  // goes away.
  TWindow* made = MakeCrystalDocumentWindow(SiliconCrystal().release(), QStringLiteral("/d/Si.cif"));
  auto* w = qobject_cast<TAdvancedCrystalWindow*>(made);
  ASSERT_NE(w, nullptr);
  windows.push_back(w);
  EXPECT_EQ(w->windowColor, kWindowColorBlack);
  EXPECT_EQ(w->windowTitle(), "Si");
  auto unnamed = SiliconCrystal();
  auto* fresh = qobject_cast<TAdvancedCrystalWindow*>(MakeCrystalDocumentWindow(unnamed.release(), QString()));
  ASSERT_NE(fresh, nullptr);
  windows.push_back(fresh);
  // An empty path gets "untitled" here, while a window opened directly with an empty path keeps an
  // empty title.
  EXPECT_EQ(fresh->windowTitle(), "untitled");
}

TEST(ClipboardWindow, ShowsThePictureAtItsNaturalSize) {
  auto* image = new QImage(300, 200, QImage::Format_ARGB32);
  image->fill(QColor(10, 200, 30));
  TClipboardWindow window(image, nullptr);
  EXPECT_EQ(window.geometry(), QRect(60, 60, 300, 200));
  // The target has the window's own size, so pixel (150, 100) is the middle of the picture,
  // unscaled.
  QImage shot(300, 200, QImage::Format_ARGB32);
  window.render(&shot);
  EXPECT_EQ(QColor(shot.pixel(150, 100)), QColor(10, 200, 30));
}

// By hand: 9 + 16 + 144 = 169, whose root is 13; equal points give 0; differences of 2 on each
// axis give the root of 12, about 3.4641.
TEST(ClipboardWindow, DistanceBetweenPoints) {
  struct Case {
    FPoint3D a, b;
    float expected;
  } cases[] = {{{0, 0, 0}, {3, 4, 12}, 13.0f}, {{1, 2, 3}, {1, 2, 3}, 0.0f}, {{-1, -1, -1}, {1, 1, 1}, 3.4641016f}};
  for (Case& c : cases) EXPECT_FLOAT_EQ(distanceBetweenPoints(c.a, c.b), c.expected);
}

}  // namespace

namespace {

// Opening with the dialog: the chosen file's crystal, in a window of its own
// when asked, and the folder remembered; cancelled, nothing.
TEST(FromDocumentWithDialog, ReadsTheChosenFileAndOpensItsWindowWhenAsked) {
  // A folder remembered from an earlier run would make the check after the cancelled dialog fail.
  QSettings().remove("structurefile/opendirectory");
  const QString path = TestDataDir("crystal") + "/silicon.cif";
  ScriptedMessages().clear();
  // No file answer is scripted, which the dialog treats as a cancel; even with a window requested,
  // the result is null.
  EXPECT_EQ(FromDocumentWithDialog(true), nullptr);  // cancelled
  EXPECT_FALSE(QSettings().contains("structurefile/opendirectory"));

  ScriptedMessages().fileAnswers = {path};
  // Without a window the caller owns the crystal, hence the unique_ptr; below, the window holds
  // the returned pointer, so it stays raw.
  std::unique_ptr<TCrystal> alone(FromDocumentWithDialog(false));
  ASSERT_TRUE(alone);
  EXPECT_NEAR(alone->a, 5.4307, 1e-3);  // silicon, a = 5.431 A
  // Two titles are logged because the cancelled dialog counts as well.
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::OpenFile), std::vector<QString>({"Open Structure File",
                                                                                          "Open Structure File"}));
  EXPECT_EQ(QSettings().value("structurefile/opendirectory").toString(), QFileInfo(path).absolutePath());

  const int before = TCrystalWindow::numberOfCrystalWindows;
  ScriptedMessages().fileAnswers = {path};
  TCrystal* shown = FromDocumentWithDialog(true);
  ASSERT_TRUE(shown);
  // Asserted before last() is read, since the list must hold the new window for that call to be
  // valid.
  ASSERT_EQ(TCrystalWindow::numberOfCrystalWindows, before + 1);
  TCrystalWindow* window = gCrystalWindowList.last();
  EXPECT_EQ(window->crystal, shown);
  // The title is the full path here, not the base name.
  EXPECT_EQ(window->windowTitle(), path);
  EXPECT_EQ(window->windowColor, kWindowColorBlack);
  EXPECT_TRUE(window->isVisible());
  window->crystal->modified = false;
  delete window;
}

}  // namespace
