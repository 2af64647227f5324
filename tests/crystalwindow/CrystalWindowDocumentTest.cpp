// The document state of crystal windows opened from real files the way File >
// Open opens them: Revert gives back the file's atoms, Save never overwrites a
// file the writer cannot carry whole, and only real changes mark the document
// modified (shown in the title the Linux way).

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/TToolWindow.h"
#include "core/TObjectList.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "dialogs/TRandomizeDialog.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/crystalwindow/CrystalWindowTestFixture.h"

using namespace crystalwindowtest;

namespace {



// The window's crystal holds what a fresh open of the file gives.
void ExpectSameAsFreshOpen(const TCrystal& shown, const QString& path) {
  std::unique_ptr<TCrystal> fresh(FromDocument(path));
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(fresh);
  EXPECT_EQ(shown.numBasisAtoms, fresh->numBasisAtoms);
  EXPECT_EQ(shown.numAtoms, fresh->numAtoms);
  EXPECT_EQ(shown.screenAtomCount, fresh->screenAtomCount);
  EXPECT_EQ(shown.spaceGroup, fresh->spaceGroup);
  EXPECT_DOUBLE_EQ(shown.a, fresh->a);
  EXPECT_DOUBLE_EQ(shown.c, fresh->c);
  // Both lists are sorted, so a different order of the atoms is not a difference. The sizes are
  // asserted before the loop because it indexes both lists by the length of the first.
  const auto mine = crystaltest::SortedCellAtoms(shown), theirs = crystaltest::SortedCellAtoms(*fresh);
  ASSERT_EQ(mine.size(), theirs.size());
  for (size_t i = 0; i < mine.size(); ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(mine[i][k], theirs[i][k], 1e-9) << "atom " << i;
}

// Gives each test a temporary folder to work in and a tool palette set as the global one, so the
// files that tests overwrite or delete are copies and never the shared fixtures.
class CrystalWindowDocument : public CrystalWindowTest {
 protected:
  void SetUp() override {
    CrystalWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    gToolWindow = &palette;
    QSettings().setValue("structurefile/opendirectory", dir.path());
  }
  void TearDown() override {
    // The base class is torn down first, while gToolWindow is still set. The pointer is cleared
    // afterwards because it leads to a member that is destroyed with the fixture.
    CrystalWindowTest::TearDown();
    gToolWindow = nullptr;
  }
  // A copy of a fixture in the test's folder, so that the test may change it.
  QString Copy(const char* folder, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    // QFile::copy does not overwrite, so an earlier copy has to go first. Loops that use the same
    // file several times thus start from an untouched source each time.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(TestDataDir(folder) + "/" + name, path));
    return path;
  }
  // The file opened as File > Open opens it, in its window, in front.
  TCrystalWindow* OpenFile(const QString& path) {
    TCrystal* crystal = FromDocument(path);
    EXPECT_NE(crystal, nullptr);
    // The failure is already recorded; the null result lets the calling test stop at its own
    // ASSERT.
    if (!crystal) return nullptr;
    TCrystalWindow* w = MakeCrystalDocumentWindow(crystal, path);
    windows.append(w);
    w->resize(600, 500);
    w->show();
    MakeFrontWindow(w);
    // Showing and resizing take effect through events, so they are handled before a test sends
    // mouse input or runs commands.
    QCoreApplication::processEvents();
    return w;
  }
  // Commands > Randomize Atoms with a maximum displacement of 0.3 A.
  void Randomize(TCrystalWindow* w) {
    // The dialog is modal and the command does not return until it closes, so the answer has to be
    // scheduled before the command starts. The timer then fires inside the dialog's own event
    // loop.
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<TRandomizeDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QLineEdit*>("maxDisplacementAmplitude")->setText("0.3");
      dialog->accept();
    });
    w->doCommandRandomizeAtoms();
    QCoreApplication::processEvents();
  }
  // A drag with the rotate tool across the view.
  void DragToRotate(TCrystalWindow* w) {
    palette.selectTool(kToolRotate);
    QWidget* view = w->centralWidget();
    // The drag runs 60 pixels right and 30 down, so it turns the crystal about more than one
    // screen axis.
    const QPointF from(200, 200), to(260, 230);
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // On release the left button is the cause of the event and no longer among the held ones,
    // hence NoButton in the second place.
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &move);
    QCoreApplication::sendEvent(view, &release);
    // The palette outlives this drag, so the pointer is put back for whatever the test does next.
    palette.selectTool(kToolPointer);
    QCoreApplication::processEvents();
  }
  TToolWindow palette;
  // Deletes the folder and its contents when the fixture is destroyed, which is after TearDown.
  QTemporaryDir dir;
};

TEST_F(CrystalWindowDocument, RevertAfterRandomizeGivesBackTheFilesAtoms) {
  const struct {
    const char* folder;
    const char* name;
  } files[] = {{"crystal", "rutile.pdb"}, {"crystalwindow", "rutile.cif"}, {"crystal", "silicon.at"}};
  for (const auto& [folder, name] : files) {
    SCOPED_TRACE(name);
    const QString path = Copy(folder, name);
    TCrystalWindow* w = OpenFile(path);
    ASSERT_TRUE(w);
    // Taken before the edit, to prove that Randomize really moved atoms. Without that check a
    // Revert that did nothing would pass too.
    const auto before = crystaltest::SortedCellAtoms(*w->crystal);
    Randomize(w);
    ASSERT_TRUE(w->crystal->modified);
    ASSERT_NE(crystaltest::SortedCellAtoms(*w->crystal), before) << "randomizing moved the atoms";
    // Only messages from Revert itself should count below.
    messages.captured.clear();
    w->doCommandRevertToSaved();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.messages().empty()) << messages.messages().front().toStdString();
    EXPECT_FALSE(w->crystal->modified);
    EXPECT_FALSE(w->isWindowModified());
    ExpectSameAsFreshOpen(*w->crystal, path);
    EXPECT_GT(w->crystal->screenAtomCount, 0) << "atoms are drawn, not only the cell";
    w->CloseWindow();
  }
}

TEST_F(CrystalWindowDocument, RevertBringsBackTheFilesAnnotations) {
  const QString path = Copy("crystal", "silicon.at");
  {
    // The inner block closes the file, and so flushes the appended lines, before it is read again
    // below.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Annotations:\nTLineConnect:\t2 3\n");
  }
  // A crystal without an object list counts as having no connectors, so the lambda can be used
  // whatever state the crystal is in.
  auto connectors = [](TCrystal& c) { return c.objectList ? c.objectList->NumberOfObjectsOfType(FourCC("LnCn")) : 0; };
  std::unique_ptr<TCrystal> fresh(FromDocument(path));
  ASSERT_TRUE(fresh);
  // Shows that the reader takes the appended annotation; otherwise the count after Revert would
  // say nothing about Revert.
  ASSERT_EQ(connectors(*fresh), 1);
  TCrystalWindow* w = OpenFile(path);
  ASSERT_TRUE(w);
  // With the connector gone from the window, the one found after Revert can only have come from
  // the file.
  w->crystal->RemoveAllObjects();
  Randomize(w);
  w->doCommandRevertToSaved();
  EXPECT_EQ(connectors(*w->crystal), 1);
  ExpectSameAsFreshOpen(*w->crystal, path);
}

TEST_F(CrystalWindowDocument, RevertOfAVanishedFileSaysWhyAndKeepsTheAtoms) {
  const QString path = Copy("crystal", "rutile.pdb");
  TCrystalWindow* w = OpenFile(path);
  ASSERT_TRUE(w);
  Randomize(w);
  // The edited state, not the file's, is what has to survive a failed Revert, so it is recorded
  // after Randomize.
  const auto edited = crystaltest::SortedCellAtoms(*w->crystal);
  const int shown = w->crystal->screenAtomCount;
  ASSERT_TRUE(QFile::remove(path));
  messages.captured.clear();
  w->doCommandRevertToSaved();
  const auto said = messages.messages();
  // Exactly one message is expected, and it has to name the file as well as the reason. The
  // crystal must still count as modified afterwards, since its edits exist nowhere else.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].contains(path)) << said[0].toStdString();
  EXPECT_TRUE(said[0].contains(QStringLiteral("No such file"), Qt::CaseInsensitive)) << said[0].toStdString();
  EXPECT_EQ(crystaltest::SortedCellAtoms(*w->crystal), edited);
  EXPECT_EQ(w->crystal->screenAtomCount, shown);
  EXPECT_TRUE(w->crystal->modified);
  EXPECT_TRUE(w->isWindowModified());
}

TEST_F(CrystalWindowDocument, DisplayChangesLeaveTheDocumentUnmodified) {
  const struct {
    const char* folder;
    const char* name;
  } files[] = {{"crystalwindow", "rutile.cif"}, {"crystal", "rutile.pdb"}, {"crystal", "silicon.at"}};
  for (const auto& [folder, name] : files) {
    SCOPED_TRACE(name);
    TCrystalWindow* w = OpenFile(Copy(folder, name));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->crystal->modified) << "a fresh open is unmodified";
    EXPECT_FALSE(w->isWindowModified());
    const TMatrix turned = w->crystal->disRotMatrix;
    DragToRotate(w);
    // The largest change of any matrix element. It must exceed 1e-3, or the drag never reached the
    // crystal and the unmodified state below would prove nothing.
    double turn = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) turn = std::max(turn, std::fabs(w->crystal->disRotMatrix(i, j) - turned(i, j)));
    EXPECT_GT(turn, 1e-3) << "the drag turned the crystal";
    w->doCommandToggleShowBonds();
    w->doCommandShowPolyhedra();
    w->doCommandToggleDrawLabels();
    w->doCommandToggleDrawUnitCellOutline();
    w->doCommandDrawSpaceFilling();
    w->doCommandWhiteBackground();
    w->doCommandToggleShadeAtoms();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->crystal->modified);
    EXPECT_FALSE(w->isWindowModified());
    // Cleared so that a question found after Close can only have been asked by that close.
    messages.saveQuestions.clear();
    EXPECT_TRUE(Close(w));
    EXPECT_TRUE(messages.saveQuestions.empty()) << "nobody changed the file: no question";
  }
}

TEST_F(CrystalWindowDocument, TitleShowsTheModifiedStateWithQtsPlaceholder) {
  const QString path = Copy("crystal", "silicon.at");
  TCrystalWindow* w = OpenFile(path);
  ASSERT_TRUE(w);
  // The placeholder lives in the raw title; readers of the title see the name.
  EXPECT_EQ(static_cast<QWidget*>(w)->windowTitle(), QStringLiteral("silicon[*]"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("silicon"));
  EXPECT_FALSE(w->isWindowModified());
  Randomize(w);
  EXPECT_TRUE(w->isWindowModified());
  w->doCommandSave();  // the native format: written in place, no dialog
  EXPECT_TRUE(messages.fileRequests.empty());
  EXPECT_FALSE(w->isWindowModified());
  // The mark is cleared in two ways, by Save and by Revert, so the document is modified again
  // before the second one.
  Randomize(w);
  ASSERT_TRUE(w->isWindowModified());
  w->doCommandRevertToSaved();
  EXPECT_FALSE(w->isWindowModified());
}

TEST_F(CrystalWindowDocument, SaveOfAForeignFileGoesThroughSaveAsAndKeepsTheSource) {
  // One Save of a file that was not opened in the native format, with the user's answers to the
  // Save As dialog and whether the source may change.
  struct Case {
    const char* folder;
    const char* name;
    const char* answer;  // the Save As answer ("" cancels); "=" the source's own name
    const char* filter;
    bool sourceChanges;
  };
  const Case cases[] = {
      {"crystalwindow", "rutile.cif", "", "", false},
      {"crystalwindow", "rutile.cif", "rutile.at", "Pellum/Quarvel Structure File", false},
      {"crystal", "rutile.pdb", "", "", false},
      // A PDB crystal saved as a structure file is written as one, not as PDB.
      {"crystal", "rutile.pdb", "rutile.at", "Pellum/Quarvel Structure File", false},
      {"crystal", "silicon.xyz", "silicon.at", "Pellum/Quarvel Structure File", false},
      // The user picks the source's very name: then it is written.
      {"crystalwindow", "rutile.cif", "=", "CIF File", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.answer);
    const QString path = Copy(c.folder, c.name);
    // Some cases write the same target. Without removing it, a file left by an earlier case would
    // satisfy the check that this one was written.
    QFile::remove(dir.filePath("rutile.at"));
    QFile::remove(dir.filePath("silicon.at"));
    const QByteArray source = FileBytes(path);
    TCrystalWindow* w = OpenFile(path);
    ASSERT_TRUE(w);
    Randomize(w);
    messages.fileRequests.clear();
    // "=" stands for the path that was opened and an empty answer for a cancelled dialog; anything
    // else is a name in the test's folder.
    const QString answer = QString(c.answer) == "="    ? path
                           : QString(c.answer).isEmpty() ? QString()
                                                         : dir.filePath(c.answer);
    // A cancel queues no answer at all, and the dialog then returns nothing.
    if (!answer.isEmpty()) messages.fileAnswers = {answer};
    if (*c.filter) messages.filterAnswers = {c.filter};
    w->doCommandSave();
    ASSERT_EQ(messages.fileRequests.size(), 1u) << "Save As is offered";
    EXPECT_EQ(messages.fileRequests[0].caption, QStringLiteral("Save File As"));
    // The proposal is always the base name with ".at", so "rutile.pdb" gives "rutile.at". This
    // holds even in the case where the user then picks the CIF.
    EXPECT_EQ(messages.fileRequests[0].directory, dir.filePath(QFileInfo(path).completeBaseName() + ".at"))
        << "the native name is proposed";
    EXPECT_EQ(FileBytes(path) != source, c.sourceChanges);
    // Only a cancelled Save As leaves the edits unsaved.
    EXPECT_EQ(w->crystal->modified, answer.isEmpty());
    if (!answer.isEmpty()) {
      // After the save the crystal belongs to the new file. This binding is what lets the next
      // Save go through without a dialog, also for the CIF that was picked by its own name.
      EXPECT_EQ(w->crystal->fileInfo.absoluteFilePath(), QFileInfo(answer).absoluteFilePath());
      ASSERT_TRUE(QFile::exists(answer));
      if (answer.endsWith(".at")) EXPECT_TRUE(FileBytes(answer).startsWith("Pellum Structure File\n"));
      // Bound to the file it wrote, a later Save writes there without asking.
      Randomize(w);
      messages.fileRequests.clear();
      w->doCommandSave();
      EXPECT_TRUE(messages.fileRequests.empty());
      EXPECT_FALSE(w->crystal->modified);
    }
    w->CloseWindow();
  }
}

TEST_F(CrystalWindowDocument, SaveAnsweredOnCloseStillAsksForTheNativeFile) {
  const QString path = Copy("crystalwindow", "rutile.cif");
  const QByteArray source = FileBytes(path);
  TCrystalWindow* w = OpenFile(path);
  ASSERT_TRUE(w);
  Randomize(w);
  // This answers the question asked on closing. No file answer is queued, so the Save As dialog
  // that follows counts as cancelled, and that has to stop the close as well.
  messages.saveAnswers = {TSaveAnswer::Save};
  // The pointer becomes null if the window is deleted, so the test can stop before it uses a
  // window that is gone.
  QPointer<TCrystalWindow> alive(w);
  EXPECT_FALSE(Close(w)) << "Save As was cancelled: the window stays with its edits";
  ASSERT_TRUE(alive);
  ASSERT_EQ(messages.fileRequests.size(), 1u);
  EXPECT_EQ(messages.fileRequests[0].directory, dir.filePath("rutile.at"));
  EXPECT_EQ(FileBytes(path), source);
  EXPECT_TRUE(w->crystal->modified);
}

TEST_F(CrystalWindowDocument, SaveAsNeverReplacesAnotherFileThroughTheSuffixChange) {
  // The dialog answered "rutile.at" (its proposal) but the CIF type was picked:
  // the CIF written would be the source itself, which the user never named.
  const QString path = Copy("crystalwindow", "rutile.cif");
  const QByteArray source = FileBytes(path);
  TCrystalWindow* w = OpenFile(path);
  ASSERT_TRUE(w);
  Randomize(w);
  // The refusal has to come first: it leaves the source and the edits as they were, so the second
  // round starts from the same state. Once the replacement is accepted the source is overwritten
  // and the crystal is no longer modified.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    messages.captured.clear();
    // The answered name and the chosen type disagree: "rutile.at" with the CIF type becomes
    // "rutile.cif", the file that was opened.
    messages.fileAnswers = {dir.filePath("rutile.at")};
    messages.filterAnswers = {"CIF File"};
    messages.questionAnswers = {replace};
    w->doCommandSaveAs();
    const auto asked = messages.texts(TUserMessageKind::Question);
    // One question is asked, and it must name the file that would really be replaced, not the name
    // typed in the dialog.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains("rutile.cif")) << asked[0].toStdString();
    // Compared with the bytes read before the loop, so a refused question must leave the file
    // exactly as it was.
    EXPECT_EQ(FileBytes(path) != source, replace);
    EXPECT_EQ(w->crystal->modified, !replace);
  }
}

}  // namespace
