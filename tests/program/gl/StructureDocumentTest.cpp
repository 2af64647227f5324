// A structure document as a user keeps it, on a display: a CIF or PDB file
// opened through File > Open, looked at from every side (turned, bonds,
// polyhedra, OpenGL) and closed without a question; changed by Randomize Atoms,
// saved with Ctrl+S through Save As (the source file untouched) and reverted
// through the File menu to what the file holds.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <array>
#include <vector>

#include "app/SharedMenus.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "dialogs/TRandomizeDialog.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/program/ProgramTestApplication.h"

namespace {

// Records the save questions (answering Cancel) and the save dialogs asked.
class Answers : public TScriptedMessages {
 public:
  std::vector<QString> saveQuestions;
  std::vector<TFileDialogRequest> saveDialogs;
  TSaveAnswer askSaveChanges(const QString& text, QWidget*) override {
    saveQuestions.push_back(text);
    return TSaveAnswer::Cancel;
  }
  QString saveFileName(const TFileDialogRequest& r) override {
    saveDialogs.push_back(r);
    return TScriptedMessages::saveFileName(r);
  }
};



void Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Opens the menu (its refresh runs for the front window) and chooses the entry.
::testing::AssertionResult Choose(const char* menuName, const char* actionName) {
  QMenu* menu = FindSharedMenu(menuName);
  auto* action = gTheApp->findChild<QAction*>(QString::fromLatin1(actionName));
  if (!menu || !action) return ::testing::AssertionFailure() << "no " << menuName << " / " << actionName;
  emit menu->aboutToShow();
  if (!action->isEnabled()) return ::testing::AssertionFailure() << actionName << " is disabled";
  action->trigger();
  Settle();
  return ::testing::AssertionSuccess();
}

bool Enabled(const char* menuName, const char* actionName) {
  emit FindSharedMenu(menuName)->aboutToShow();
  return gTheApp->findChild<QAction*>(QString::fromLatin1(actionName))->isEnabled();
}

class DocumentState : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  Answers answers;
  TToolWindow* palette = nullptr;

  void SetUp() override {
    SetUserMessageHandler(&answers);
    if (!gToolWindow) gToolWindow = palette = new TToolWindow;
  }
  void TearDown() override {
    for (TCrystalWindow* w : QList<TCrystalWindow*>(gCrystalWindowList)) {
      if (w->crystal) w->crystal->modified = false;
      delete w;
    }
    if (palette) {
      delete palette;
      gToolWindow = nullptr;
    }
    SetUserMessageHandler(&ScriptedMessages());
  }
  QString Copy(const char* folder, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(QFile::copy(TestDataDir(folder) + "/" + name, path));
    return path;
  }
  // File > Open through the menu and the open dialog; the window comes to the front.
  TAdvancedCrystalWindow* Open(const QString& path) {
    answers.fileAnswers.push_back(path);
    EXPECT_TRUE(Choose("menuFILE", "actionOpen"));
    auto* w = qobject_cast<TAdvancedCrystalWindow*>(gFrontWindow);
    if (!w) return nullptr;
    w->resize(640, 520);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    Settle();
    return w;
  }
  // A drag with the rotate tool over whichever view the window shows.
  void Turn(TCrystalWindow* w) {
    gToolWindow->selectTool(kToolRotate);
    QWidget* view = w->centralWidget();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(250, 230), view->mapToGlobal(QPointF(250, 230)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(250, 230));
    gToolWindow->selectTool(kToolPointer);
    Settle();
  }
};

TEST_F(DocumentState, LookingAtAFileFromEverySideChangesNothing) {
  for (const auto& [folder, name] : {std::pair{"crystalwindow", "rutile.cif"}, std::pair{"crystal", "rutile.pdb"}}) {
    SCOPED_TRACE(name);
    TAdvancedCrystalWindow* w = Open(Copy(folder, name));
    ASSERT_NE(w, nullptr);
    const TMatrix start = w->crystal->disRotMatrix;
    Turn(w);
    ASSERT_TRUE(Choose("menuDisplay_Option", "actionShow_Bonds"));
    ASSERT_TRUE(Choose("menuDisplay_Option", "actionShowPolyhedra"));
    ASSERT_TRUE(Choose("menuDisplay_Option", "actionUse_OpenGL"));
    ASSERT_EQ(w->renderer, TCrystalWindow::kOpenGLRenderer);
    Turn(w);
    ASSERT_TRUE(Choose("menuDisplay_Option", "actionUse_OpenGL"));
    double turned = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) turned = std::max(turned, std::fabs(w->crystal->disRotMatrix(i, j) - start(i, j)));
    EXPECT_GT(turned, 1e-3) << "the drags turned the crystal";
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_FALSE(Enabled("menuFILE", "actionSave")) << "nothing to save";
    EXPECT_FALSE(Enabled("menuFILE", "actionRevert_to_Saved"));
    QPointer<TAdvancedCrystalWindow> alive(w);
    ASSERT_TRUE(Choose("menuFILE", "actionClose"));
    EXPECT_TRUE(alive.isNull()) << "the window closed";
    EXPECT_TRUE(answers.saveQuestions.empty()) << "no save question for an unchanged file";
  }
}

TEST_F(DocumentState, ChangedForeignFileIsSavedAsNativeAndRevertsToTheFile) {
  for (const auto& [folder, name] : {std::pair{"crystalwindow", "rutile.cif"}, std::pair{"crystal", "rutile.pdb"}}) {
    SCOPED_TRACE(name);
    const QString path = Copy(folder, name);
    QSettings().setValue("structurefile/opendirectory", dir.path());
    const QByteArray source = FileBytes(path);
    TAdvancedCrystalWindow* w = Open(path);
    ASSERT_NE(w, nullptr);
    const auto fileAtoms = crystaltest::SortedCellAtoms(*w->crystal);
    // The randomise dialog, answered with 0.3 A once it runs.
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<TRandomizeDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QLineEdit*>("maxDisplacementAmplitude")->setText("0.3");
      dialog->accept();
    });
    ASSERT_TRUE(Choose("menuCommands", "actionRandomize_Atoms"));
    ASSERT_NE(crystaltest::SortedCellAtoms(*w->crystal), fileAtoms);
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_EQ(static_cast<QWidget*>(w)->windowTitle(), QStringLiteral("rutile[*]"));

    // Ctrl+S: Save As proposes the native file; cancelled, nothing is written.
    answers.saveDialogs.clear();
    QTest::keySequence(w, QKeySequence(QKeySequence::Save));
    Settle();
    ASSERT_EQ(answers.saveDialogs.size(), 1u) << "Save As is offered";
    EXPECT_EQ(answers.saveDialogs[0].caption, QStringLiteral("Save File As"));
    EXPECT_EQ(answers.saveDialogs[0].directory, dir.filePath("rutile.at"));
    EXPECT_EQ(FileBytes(path), source);
    EXPECT_TRUE(w->isWindowModified());

    // File > Revert To Saved: the file's atoms, as a fresh open gives them.
    ASSERT_TRUE(Choose("menuFILE", "actionRevert_to_Saved"));
    std::unique_ptr<TCrystal> fresh(FromDocument(path));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(crystaltest::SortedCellAtoms(*w->crystal), crystaltest::SortedCellAtoms(*fresh));
    EXPECT_EQ(w->crystal->screenAtomCount, fresh->screenAtomCount);
    EXPECT_GT(w->crystal->screenAtomCount, 0);
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_EQ(FileBytes(path), source);
    delete w;
    QFile::remove(path);
  }
}

}  // namespace
