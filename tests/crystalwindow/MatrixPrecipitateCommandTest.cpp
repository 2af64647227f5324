// The Commands menu's matrix/precipitate pattern from a crystal window: the
// dialog over the front window, then on OK the pattern in its own window with
// the pointer tool; Cancel opens nothing; a window behind does nothing.

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QTimer>

#include "app/TToolWindow.h"
#include "app/TWindowList.h"
#include "diffraction/TMatrixPrecipitateDialog.h"
#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"
#include "diffraction/TMatrixPrecipitateWindow.h"
#include "tests/crystalwindow/CrystalWindowTestFixture.h"

using namespace crystalwindowtest;

namespace {

class MatrixPrecipitateCommand : public CrystalWindowTest {
 protected:
  void SetUp() override {
    CrystalWindowTest::SetUp();
    QSettings().remove("MatrixPrecipitate");
    SetCrystalWindowCrystalReader([](QWidget* w) -> TCrystal* {
      auto* window = dynamic_cast<TCrystalWindow*>(w);
      return window ? window->crystal : nullptr;
    });
  }
  void TearDown() override {
    for (TMatrixPrecipitateWindow* w : PatternWindows()) delete w;
    SetCrystalWindowCrystalReader(nullptr);
    QSettings().remove("MatrixPrecipitate");
    CrystalWindowTest::TearDown();
  }
  static QList<TMatrixPrecipitateWindow*> PatternWindows() {
    QList<TMatrixPrecipitateWindow*> out;
    for (int i = 0; i < int(gQuarvelDocuments.count); ++i)
      if (auto* w = dynamic_cast<TMatrixPrecipitateWindow*>(gQuarvelDocuments.GetListObject(i))) out << w;
    return out;
  }
  // Answers the dialog the command runs once it is up.
  void AnswerDialog(bool ok) {
    QTimer::singleShot(0, [this, ok] {
      auto* dialog = qobject_cast<TMatrixPrecipitateDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      parentSeen = dialog->parentWidget();
      if (ok) dialog->accept();
      else dialog->reject();
    });
  }
  QWidget* parentSeen = nullptr;
};

TEST_F(MatrixPrecipitateCommand, OkOpensThePatternWindowAndCancelNothing) {
  TCrystalWindow* behind = Open(Silicon());
  TCrystalWindow* front = Open(Silicon());
  behind->doCommandMatrixPrecipitateDiffraction();
  EXPECT_TRUE(PatternWindows().isEmpty());

  AnswerDialog(false);
  front->doCommandMatrixPrecipitateDiffraction();
  EXPECT_EQ(parentSeen, front);
  EXPECT_TRUE(PatternWindows().isEmpty());

  TToolWindow palette;
  gToolWindow = &palette;
  SetCurrentTool(8);
  parentSeen = nullptr;
  AnswerDialog(true);
  front->doCommandMatrixPrecipitateDiffraction();
  gToolWindow = nullptr;
  EXPECT_EQ(parentSeen, front);
  const QList<TMatrixPrecipitateWindow*> made = PatternWindows();
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(palette.currentTool(), 0);
  // Both the matrix and the first precipitate are copies of the front window's crystal.
  const QString title = front->windowTitle();
  EXPECT_EQ(made[0]->windowTitle(), "Matrix " + title + " - Precipitate " + title);
  EXPECT_NE(made[0]->mPattern->mMatrix, front->crystal);
  EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
