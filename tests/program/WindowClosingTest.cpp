// Closing with the modifier keys as they are at the click: Shift held closes
// every other document window, each by its own rule, and a Cancel on any of
// them ends the sequence; a Shift typed earlier into a form decides nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <deque>

#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TWindowList.h"
#include "app/WindowsMenu.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "tests/common/TestSupport.h"

namespace {

// Stands in for the user at the save question. Every call counts in `asked`, even one that falls
// back to Discard, so a test can tell a window that closed without a question from one that was
// asked.
class SaveAnswers : public TScriptedMessages {
 public:
  std::deque<TSaveAnswer> answers;  // empty: Discard
  int asked = 0;
  TSaveAnswer askSaveChanges(const QString&, QWidget*) override {
    ++asked;
    if (answers.empty()) return TSaveAnswer::Discard;
    const TSaveAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Deferred deletions are sent explicitly because processEvents alone does not deliver them outside
// a running event loop. Several rounds let events posted by one deletion be handled in the next.
void Settle() {
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class WindowClosing : public ::testing::Test {
 protected:
  SaveAnswers answers;
  void SetUp() override { SetUserMessageHandler(&answers); }
  void TearDown() override {
    // The loop walks a copy, so qWindowList itself may change as windows are deleted.
    for (TWindow* w : QList<TWindow*>(qWindowList)) {
      if (auto* c = qobject_cast<TCrystalWindow*>(w); c && c->crystal) c->crystal->modified = false;
      if (w != gLogWindow && qWindowList.contains(w)) delete w;
    }
    // The front window may be one of those just deleted, so the pointer is cleared before Settle
    // runs more events.
    gFrontWindow = nullptr;
    Settle();
    // `answers` is a member of the fixture and dies with it, so the handler goes back to the
    // shared one, last, after the events of the closing windows have run.
    SetUserMessageHandler(&ScriptedMessages());
  }
  TCrystalWindow* Crystal(bool modified) {
    const QString path = TestDataDir("crystal") + "/silicon.cif";
    TCrystalWindow* w = MakeCrystalDocumentWindow(FromDocument(path), path);
    w->show();
    AddWindowToWindowsMenu(w);
    w->crystal->modified = modified;
    return w;
  }
  // Opens the search window by the application's command, then finds it by object name among the
  // visible top-level windows; nullptr when none has appeared.
  TWindow* Search() {
    gTheApp->doCommandSearchDatabse();
    Settle();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "TCrystallographicDatabaseSearchWindow" && w->isVisible()) return qobject_cast<TWindow*>(w);
    return nullptr;
  }
};

TEST_F(WindowClosing, ShiftTypedIntoTheFormIsForgottenAtTheClick) {
  // The modified crystal would raise `asked` if its closing were tried, and the default Discard
  // would let it go. The plain one would show a wrong close only by its pointer turning null.
  QPointer<TCrystalWindow> a(Crystal(true)), b(Crystal(false));
  TWindow* search = Search();
  ASSERT_NE(search, nullptr);
  QPointer<TWindow> pSearch(search);
  QLineEdit* field = search->findChildren<QLineEdit*>().value(0);
  ASSERT_NE(field, nullptr);
  QTest::keyClick(field, Qt::Key_T, Qt::ShiftModifier);
  QTest::keyClick(field, Qt::Key_I);
  QTest::keyClick(field, Qt::Key_O, Qt::ShiftModifier);  // Shift last: the remembered state stays set
  QTest::mouseClick(search->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(pSearch.isNull());
  EXPECT_FALSE(a.isNull());
  EXPECT_FALSE(b.isNull());
  EXPECT_EQ(answers.asked, 0);
}

TEST_F(WindowClosing, ShiftHeldAtTheClickClosesTheOthersAndCancelStopsTheSequence) {
  QPointer<TCrystalWindow> modified(Crystal(true)), plain(Crystal(false));
  TWindow* search = Search();
  ASSERT_NE(search, nullptr);
  QPointer<TWindow> pSearch(search);
  auto* close = search->findChild<QPushButton*>(QStringLiteral("cancelButton"));
  ASSERT_NE(close, nullptr);

  // Cancel on the modified crystal's question: nothing more closes, the
  // clicked window included.
  answers.answers = {TSaveAnswer::Cancel};
  QTest::mouseClick(close, Qt::LeftButton, Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(answers.asked, 1);
  EXPECT_FALSE(modified.isNull());
  EXPECT_FALSE(pSearch.isNull()) << "a Cancel stops the whole sequence";
  // The second pass relies on this flag: without it the crystal would close unasked and the count
  // of 1 below would fail.
  ASSERT_TRUE(modified->crystal->modified) << "the edits are kept";

  // Discard: every document window goes, the log window stays.
  answers.asked = 0;
  answers.answers = {TSaveAnswer::Discard};
  QTest::mouseClick(close, Qt::LeftButton, Qt::ShiftModifier);
  Settle();
  // Three windows close but only one question comes, from the modified crystal.
  EXPECT_EQ(answers.asked, 1);
  EXPECT_TRUE(modified.isNull());
  EXPECT_TRUE(plain.isNull());
  EXPECT_TRUE(pSearch.isNull());
  if (gLogWindow) EXPECT_TRUE(qWindowList.contains(gLogWindow));
}

}  // namespace
