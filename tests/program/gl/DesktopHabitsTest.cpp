// Where a desktop user looks: Quit at the end of File (Ctrl+Q), About under
// Help, in every window's menu bar, the log window's included; the open
// dialog's filter lists every structure suffix in the toolkit's syntax;
// Select Visible Atoms says in the window's status line how many it selected,
// and Copy Atoms and Cut Atoms follow it with their keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include "app/TClipboard.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TSplashScreen.h"
#include "app/WindowsMenu.h"
#include "core/TAtom.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "tests/common/TestSupport.h"

namespace {

TCrystalWindow* OpenSilicon() {
  const QString path = TestDataDir("crystal") + "/silicon.cif";
  TCrystalWindow* w = MakeCrystalDocumentWindow(FromDocument(path), path);
  w->show();
  AddWindowToWindowsMenu(w);
  return w;
}

void CloseDocuments() {
  for (TWindow* w : QList<TWindow*>(qWindowList)) {
    if (auto* c = qobject_cast<TCrystalWindow*>(w); c && c->crystal) c->crystal->modified = false;
    if (w != gLogWindow) delete w;
  }
  gFrontWindow = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class DesktopHabits : public ::testing::Test {
 protected:
  void TearDown() override { CloseDocuments(); }
};

#ifndef Q_OS_MACOS
TEST_F(DesktopHabits, QuitEndsTheFileMenuAndAboutIsUnderHelpInEveryWindow) {
  QMenu* file = gTheApp->menuFILE;
  ASSERT_GE(file->actions().size(), 2);
  EXPECT_EQ(file->actions().last(), gTheApp->actionQuit);
  EXPECT_TRUE(file->actions()[file->actions().size() - 2]->isSeparator());
  EXPECT_EQ(gTheApp->actionQuit->text(), "Quit");
  EXPECT_TRUE(gTheApp->actionQuit->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Q"))));
  ASSERT_NE(gTheApp->menuHelp, nullptr);
  EXPECT_EQ(gTheApp->menuHelp->title(), "Help");
  EXPECT_EQ(gTheApp->menuHelp->actions(), QList<QAction*>({gTheApp->actionAbout}));
  // Nothing is left behind in Windows.
  EXPECT_FALSE(gTheApp->menuWindows->actions().contains(gTheApp->actionQuit));
  EXPECT_FALSE(gTheApp->menuWindows->actions().contains(gTheApp->actionAbout));

  TCrystalWindow* document = OpenSilicon();
  if (!gLogWindow) new TLogWindow;
  gLogWindow->show();
  for (QMainWindow* w : {static_cast<QMainWindow*>(document), static_cast<QMainWindow*>(gLogWindow)}) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QStringList titles;
    for (QAction* a : w->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Commands", "Display Options", "CrossSection/Interface",
                                   "Windows", "Help"}));
    // Ctrl+Q in the window reaches Quit (the orderly quit itself is kept
    // out of the way for the test).
    int quits = 0;
    QObject::disconnect(gTheApp->actionQuit, &QAction::triggered, gTheApp, &TQuarvelApplication::quitApplication);
    auto counter = QObject::connect(gTheApp->actionQuit, &QAction::triggered, [&quits] { ++quits; });
    w->activateWindow();
    QTest::qWaitForWindowActive(w);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    QObject::disconnect(counter);
    QObject::connect(gTheApp->actionQuit, &QAction::triggered, gTheApp, &TQuarvelApplication::quitApplication);
    EXPECT_EQ(quits, 1);
  }
  EXPECT_FALSE(gTheApp->isQuitting());
  // About shows the splash again.
  gTheApp->hideAboutScreen();
  gTheApp->actionAbout->trigger();
  ASSERT_NE(gTheApp->splashScreen(), nullptr);
  EXPECT_TRUE(gTheApp->splashScreen()->isVisible());
  gTheApp->hideAboutScreen();
}
#endif

TEST_F(DesktopHabits, OpenDialogFilterNamesEverySuffixInTheToolkitsSyntax) {
  TScriptedMessages recorder;
  SetUserMessageHandler(&recorder);
  gTheApp->doCommandOpenDocument();  // cancelled: opens nothing
  SetUserMessageHandler(&ScriptedMessages());
  ASSERT_EQ(recorder.fileRequests.size(), 1u);
  const QString filter = recorder.fileRequests[0].filter;
  EXPECT_EQ(filter, "Text Files (*.at *.xyz *.cif *.ems *.pdb)");
  // Split as the file dialog splits it: the patterns between the parentheses, blank separated.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(.*)\\(([^()]*)\\)$")).match(filter);
  ASSERT_TRUE(m.hasMatch());
  const QStringList patterns = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const struct {
    const char* name;
    bool listed;
  } cases[] = {{"si.at", true},      {"si.xyz", true},  {"si.cif", true}, {"si.ems", true},
               {"protein.pdb", true}, {"problems", false}, {"notpdb", false}, {"si.txt", false}};
  for (const auto& c : cases) EXPECT_EQ(QDir::match(patterns, QLatin1String(c.name)), c.listed) << c.name;
}

TEST_F(DesktopHabits, SelectVisibleAtomsSaysHowManyInTheStatusLine) {
  TCrystalWindow* w = OpenSilicon();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  gFrontWindow = w;
  w->SetMenuItems();
  QAction* select = gTheApp->findChild<QAction*>(QStringLiteral("actionSelect_All"));
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->text(), "Select Visible Atoms");
  select->trigger();
  // One cell as drawn, every atom in view: the file's 192 operators take Si
  // at (1/8, 1/8, 1/8) to 16 sites, none on a face of the cell, and O at
  // (1/2, 1/2, 1/2) to 8 sites, which with their images on the faces, edges
  // and corners of the cell are 17 atoms: 33 in all.
  EXPECT_EQ(w->statusBar()->currentMessage(), "33 atoms selected");
  int selected = 0;
  for (int i = 0; i < w->crystal->screenAtomCount; ++i) selected += w->crystal->screenAtoms[i].drawingState == kDrawSelected;
  EXPECT_EQ(selected, 33);
}

// After Select Visible Atoms, Copy Atoms and Cut Atoms are on at once and take
// their shortcuts: Ctrl+Alt+C puts the atoms on the clipboard, Ctrl+Alt+X cuts
// them out of the picture; with nothing selected both are off again.
TEST_F(DesktopHabits, CopyAndCutAtomsFollowSelectVisibleAtomsAndTakeTheirKeys) {
  TCrystalWindow* w = OpenSilicon();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  gFrontWindow = w;
  w->SetMenuItems();
  QAction* select = gTheApp->findChild<QAction*>(QStringLiteral("actionSelect_All"));
  QAction* copy = gTheApp->findChild<QAction*>(QStringLiteral("actionCopy_Atoms"));
  QAction* cut = gTheApp->findChild<QAction*>(QStringLiteral("actionCut_Atoms"));
  ASSERT_TRUE(select && copy && cut);
  EXPECT_FALSE(copy->isEnabled());
  EXPECT_FALSE(cut->isEnabled());

  select->trigger();
  EXPECT_TRUE(copy->isEnabled());
  EXPECT_TRUE(cut->isEnabled());
  gAtomClipboard.Clear();
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(w->statusBar()->currentMessage(), "33 atoms copied");
  QList<TAtom*>* copied = gAtomClipboard.Paste();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->size(), 33);
  qDeleteAll(*copied);
  delete copied;
  EXPECT_FALSE(copy->isEnabled()) << "the copied atoms are no longer selected";

  select->trigger();
  const QImage before = w->grab().toImage();
  QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(w->statusBar()->currentMessage(), "33 atoms cut");
  QCoreApplication::processEvents();
  EXPECT_NE(w->grab().toImage(), before) << "the cut atoms are still drawn";
  EXPECT_FALSE(copy->isEnabled());
  EXPECT_FALSE(cut->isEnabled());
  gAtomClipboard.Clear();
}

}  // namespace
