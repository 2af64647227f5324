/*
 * Drives the text log window through its reporting, placement, saving and closing. The tests reach
 * the window through the global gLogWindow, which openLog, status or a plain new TLogWindow fills
 * in. File names for a save are queued in ScriptedMessages before the call that asks for one. The
 * window and the cascade position are shared state, so the fixture removes the one and resets the
 * other after each test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstring>

#include "app/GeneralDialogs.h"
#include "app/TLogWindow.h"
#include "app/TToolWindow.h"
#include "tests/common/TestSupport.h"

namespace {

QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class LogWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Tests create the log and leave its removal to this line. Deleting a null pointer does
    // nothing, so a test that made no log passes here too.
    delete gLogWindow;
    // Without this reset the next test would continue the cascade where this one stopped.
    gWindowPosition = QPoint(-1, -1);
  }
  // Reads through gLogWindow without a check, so the log has to exist first.
  QString logText() const { return gLogWindow->textArea()->toPlainText(); }
};

TEST_F(LogWindowTest, ReportsReachTheLogWithoutAddedLineBreaks) {
  TApplicationMessages messages;
  // A report without a log is lost, not kept for later: the text checked at the end starts with
  // "first part".
  messages.report("dropped: no log yet");
  EXPECT_EQ(gLogWindow, nullptr);  // reporting creates no window

  messages.openLog();
  ASSERT_NE(gLogWindow, nullptr);
  EXPECT_EQ(gLogWindow->windowTitle(), "Log Window");
  EXPECT_EQ(gLogWindow->GetWindowKind(), FourCC("logW"));
  messages.report("first part, ");
  // Three reports make two lines, because the only line feeds are those in the messages.
  messages.report("same line\n");
  messages.report("next\tline\n");
  EXPECT_EQ(logText(), "first part, same line\nnext\tline\n");
}

TEST_F(LogWindowTest, StatusOpensTheLogAndEndsTheLine) {
  TApplicationMessages messages;
  // Unlike report, status creates and shows the log itself and adds the line feed.
  messages.status("step 1 done");
  ASSERT_NE(gLogWindow, nullptr);
  EXPECT_TRUE(gLogWindow->isVisible());
  EXPECT_EQ(logText(), "step 1 done\n");
  // Each x is one byte, so 262 characters remain of the 300; the line feed comes on top of the
  // cut.
  messages.status(QString(300, QLatin1Char('x')));  // cut to 262 bytes
  EXPECT_EQ(logText(), "step 1 done\n" + QString(262, QLatin1Char('x')) + "\n");
}

TEST_F(LogWindowTest, PlacedRightOfThePaletteAndSetsTheFirstWindowPosition) {
  TToolWindow palette;
  // The palette lives on the stack, so the global must be cleared before this test returns.
  gToolWindow = &palette;
  new TLogWindow;
  EXPECT_EQ(gLogWindow->geometry(), QRect(97, 40, 750, 100));
  // The first call came before the log existed: the palette's edge less 10, and
  // 170. The log's window base took that place and moved the cascade on by 20.
  EXPECT_EQ(gWindowPosition, QPoint(105, 190));
  // Before the step of 20 the first call gave (85, 170). With the log in existence a fresh start
  // keeps the 85 but takes 143 as its height.
  gWindowPosition = QPoint(-1, -1);
  setWindowPosition();
  EXPECT_EQ(gWindowPosition, QPoint(85, 143));
  gToolWindow = nullptr;
}

TEST_F(LogWindowTest, SavingANameWithoutSuffixWritesPlainTextWithTxtAdded) {
  QTemporaryDir dir;
  auto* save = new QAction(qApp);
  // Nothing hands this action to the log; its parent qApp and its object name are all there is to
  // find it by.
  save->setObjectName("actionSave");
  auto* saveAs = new QAction(qApp);
  saveAs->setObjectName("actionSave_As");

  new TLogWindow;
  gLogWindow->on_actionFileMenuAboutToShow();
  EXPECT_FALSE(save->isEnabled());  // empty
  EXPECT_FALSE(saveAs->isEnabled());
  gLogWindow->AddText("line <b>one</b>\n");
  gLogWindow->on_actionFileMenuAboutToShow();
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(save->text(), "Save \"Log Window\"...");

  const QString name = dir.filePath("session");
  ScriptedMessages().fileAnswers.push_back(name);
  gLogWindow->doCommandSave();
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::SaveFile).back(), "Save as...");
  // The window keeps the name as it was answered, while the file on disk carries the added suffix.
  EXPECT_EQ(gLogWindow->fileName(), name);
  EXPECT_EQ(ReadAll(name + ".txt"), "line <b>one</b>\n");
  EXPECT_FALSE(QFile::exists(name));
  gLogWindow->on_actionFileMenuAboutToShow();
  EXPECT_FALSE(save->isEnabled());  // not modified since the save
  EXPECT_TRUE(saveAs->isEnabled());
  EXPECT_EQ(saveAs->text(), "Save As...");
  // The actions belong to qApp and would outlive the test, to be found again by name in a later
  // one.
  delete save;
  delete saveAs;
}

TEST_F(LogWindowTest, SuffixPicksTheFormatAndACancelKeepsTheName) {
  QTemporaryDir dir;
  new TLogWindow;
  gLogWindow->AddText("a < b\n");
  ScriptedMessages().fileAnswers.push_back(dir.filePath("log.html"));
  ASSERT_TRUE(gLogWindow->fileSaveAs());
  EXPECT_TRUE(ReadAll(dir.filePath("log.html")).contains("&lt;"));
  // The single queued answer is used up, and an empty queue counts as a cancel.
  EXPECT_FALSE(gLogWindow->fileSaveAs());  // cancelled
  EXPECT_EQ(gLogWindow->fileName(), dir.filePath("log.html"));
  // An unknown suffix writes nothing and fails.
  ScriptedMessages().fileAnswers.push_back(dir.filePath("log.unknownsuffix"));
  EXPECT_FALSE(gLogWindow->fileSaveAs());
  EXPECT_FALSE(QFile::exists(dir.filePath("log.unknownsuffix")));
}

TEST_F(LogWindowTest, StaysOpenUnlessQuittingAndClearsOnRequest) {
  new TLogWindow;
  gLogWindow->show();
  EXPECT_FALSE(gLogWindow->close());
  EXPECT_FALSE(gLogWindow->AttemptClose());
  EXPECT_TRUE(gLogWindow->isVisible());
  gLogWindow->AddText("keep? no\n");
  ClearLogWindow(false);
  EXPECT_EQ(logText(), "");
  // This global decides whether the log may close; it is put back so that later tests start from
  // the refusing state.
  gIsQuitting = true;
  EXPECT_TRUE(gLogWindow->AttemptClose());
  gIsQuitting = false;
}

TEST(TStringTest, BackslashNBecomesBlankAndLineFeedUpToTheFirstOtherBackslash) {
  // The backslash and the n are two characters and become two others, so the length stays 1 + 2 +
  // 1 + 2 + 1 = 7.
  TString s("a\\nb\\nc");
  EXPECT_STREQ(s.text, "a \nb \nc");
  EXPECT_EQ(s.length, 7);
  TString stop("x\\ty\\nz");  // the first backslash is not followed by n
  EXPECT_STREQ(stop.text, "x\\ty\\nz");
  TString joined("n=");
  // The long adds "12" and the float six decimals: 4 + 2 + 8 = 14 characters.
  joined += 12L;
  joined += ", ";
  joined += 0.5f;
  EXPECT_STREQ(joined.text, "n=12, 0.500000");
  EXPECT_EQ(joined.length, 14);
  TString copy;
  copy = joined;
  // Source and target are the same object here, so appending must not read text it has already
  // overwritten.
  copy += copy;
  EXPECT_STREQ(copy.text, "n=12, 0.500000n=12, 0.500000");
  char out[8] = "unset";
  TString().GetString(out);
  EXPECT_STREQ(out, "unset");
  TString none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.length, 0);
}

}  // namespace
