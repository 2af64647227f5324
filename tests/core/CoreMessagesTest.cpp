// The user-message seam: worker threads never open anything and their
// messages arrive on the GUI thread; questions are answered by the script.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include "core/MemAssert.h"
#include "core/UserMessages.h"
#include "tests/common/TestSupport.h"

namespace {

// Records the thread each message is delivered on.
struct ThreadRecorder : TScriptedMessages {
  // One entry is added per message() or report() call. Status texts and questions are not
  // overridden here, so they leave no entry.
  std::vector<QThread*> threads;
  // The thread is noted first and the call is then passed to the base, which does the recording.
  // Without that second step the checks on captured and log would find nothing.
  void message(const QString& title, const QString& text) override {
    threads.push_back(QThread::currentThread());
    TScriptedMessages::message(title, text);
  }
  void report(const QString& text) override {
    threads.push_back(QThread::currentThread());
    TScriptedMessages::report(text);
  }
};

// The recorder replaces the usual handler, a worker makes one call of each sort, and the results
// are checked in two stages: after the join, when nothing may have arrived, and after the event
// loop has run, when the three one-way messages must be there in full.
TEST(CoreMessages, WorkerThreadMessagesArriveOnTheGuiThread) {
  ThreadRecorder recorder;
  SetUserMessageHandler(&recorder);
  // Both flags start as true, the value the test must not find, so a worker that failed to set
  // them would be noticed.
  std::atomic<bool> answered{true}, workerIsGui{true};
  int value = 7;
  std::thread worker([&] {
    workerIsGui = IsGuiThread();
    PutMessage("Unable to read file 'spacegroups.txt' Using Group # 1 !");
    Report("from the worker\n");
    WriteStatus("status");
    answered = TwoButtonDialog("Include?", "Yes", "No");
    PromptInteger("How many?", &value);
  });
  // Joining first makes the worker's results final and safe to read. It also means the checks
  // below run before this thread has handled its queued events.
  worker.join();
  EXPECT_FALSE(workerIsGui);
  EXPECT_FALSE(answered);  // the reject answer
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(recorder.captured.empty());  // nothing delivered yet, nothing asked
  // Delivery happens here, on the thread running the test. Three entries follow, from PutMessage,
  // Report and WriteStatus; the two questions were refused on the worker and leave none.
  QCoreApplication::processEvents();
  ASSERT_EQ(recorder.captured.size(), 3u);
  EXPECT_EQ(recorder.messages(), std::vector<QString>{"Unable to read file 'spacegroups.txt' Using Group # 1 !"});
  EXPECT_EQ(recorder.log, "from the worker\n");
  EXPECT_EQ(recorder.texts(TUserMessageKind::Status), std::vector<QString>{"status"});
  for (QThread* t : recorder.threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
  EXPECT_TRUE(recorder.texts(TUserMessageKind::Question).empty());
  // The recorder is a local object, so the shared handler has to be put back before it goes out of
  // scope.
  SetUserMessageHandler(&ScriptedMessages());
}

// A true condition stays silent. A false one reports the number of values times four: 1000 values
// give 4000 bytes. The first check needs an empty message record when the test starts.
TEST(CoreMessages, MemAssertReportsFourBytesPerValue) {
  MemAssert(true, 1000);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  MemAssert(false, 1000);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Memory Failure: Failed to allocate 4000 bytes"});
}

TEST(CoreMessages, QuestionsAndPromptsTakeTheScriptedAnswers) {
  auto& s = ScriptedMessages();
  // Answers are used up from the front, one per question. The third question finds the queue empty
  // and gets false, as if the second button had been pressed.
  s.questionAnswers = {true, false};
  EXPECT_TRUE(TwoButtonDialog("There are Hidden Atoms. Include in the Unit Cell?", "Yes", "No"));
  EXPECT_FALSE(TwoButtonDialog("Again?", "Yes", "No"));
  EXPECT_FALSE(TwoButtonDialog("No answer left: reject", "Yes", "No"));
  EXPECT_EQ(s.texts(TUserMessageKind::Question).front(), "There are Hidden Atoms. Include in the Unit Cell?");
  int n = 3;
  s.integerAnswers = {12};
  EXPECT_TRUE(PromptInteger("Count", &n));
  EXPECT_EQ(n, 12);
  // The single queued 12 went to the call before, so this one reports failure and must leave n
  // alone.
  EXPECT_FALSE(PromptInteger("Count", &n));  // cancelled: value kept
  EXPECT_EQ(n, 12);
  double d = 1.5;
  s.floatAnswers = {2.25};
  EXPECT_TRUE(GetFloat("Scale", &d));
  EXPECT_EQ(d, 2.25);
}

TEST(CoreMessages, ReportAddsNoLineBreaks) {
  Report("a");
  Report(QString("b"));
  Report("\n");
  // The three pieces join up as they are, so a caller that wants a new line has to send it itself.
  EXPECT_EQ(ScriptedMessages().log, "ab\n");
  PutMessage(QStringLiteral("Unable to open file"), QStringLiteral("No such file or directory"));
  ASSERT_EQ(ScriptedMessages().captured.back().kind, TUserMessageKind::Information);
}

TEST(CoreMessages, RangedIntegerAndColourDialogsGoThroughTheSeam) {
  auto& s = ScriptedMessages();
  int v = 150;  // starts clamped into the range
  // Two answers serve three calls. The first is below the range, the second inside it, and the
  // third call finds none left.
  s.rangeAnswers = {-4, 60};
  EXPECT_TRUE(PromptIntegerInRange("Plane Opacity", "Enter:", 0, 100, &v));
  EXPECT_EQ(v, 0);  // an answer below the range gives its low end
  EXPECT_TRUE(PromptIntegerInRange("Plane Opacity", "Enter:", 0, 100, &v));
  EXPECT_EQ(v, 60);
  EXPECT_FALSE(PromptIntegerInRange("Plane Opacity", "Enter:", 0, 100, &v));  // cancelled
  EXPECT_EQ(v, 60);
  // These are the values the dialog opened with: 150 cut to 100, then the 0 and the 60 left in v
  // by the calls before.
  EXPECT_EQ(s.rangeStarts, (std::vector<int>{100, 0, 60}));
  // With a low end of 5 above a high end of 4 no value is valid, so the call fails before the
  // handler sees it and rangeStarts keeps its three entries.
  EXPECT_FALSE(PromptIntegerInRange("Empty range", "Enter:", 5, 4, &v));  // nothing to choose: not asked
  EXPECT_EQ(s.rangeStarts.size(), 3u);

  QColor c(10, 20, 30);
  // The invalid colour is used up by the first call even though it counts as a cancel, which is
  // why the second call gets (1, 2, 3).
  s.colourAnswers = {QColor(), QColor(1, 2, 3)};
  EXPECT_FALSE(ChooseColor(&c));  // an invalid colour counts as cancelled
  EXPECT_EQ(c, QColor(10, 20, 30));
  EXPECT_TRUE(ChooseColor(&c));
  EXPECT_EQ(c, QColor(1, 2, 3));
  EXPECT_FALSE(ChooseColor(&c));  // nothing queued
  EXPECT_EQ(c, QColor(1, 2, 3));
}

// A handler written before the ranged dialog existed: its plain integer prompt answers.
struct PlainPromptHandler : TUserMessageHandler {
  std::vector<QString> prompts;
  void message(const QString&, const QString&) override {}
  void report(const QString&) override {}
  void status(const QString&) override {}
  bool question(const QString&, const QString&, const QString&, QWidget*) override { return false; }
  // The answer of 1000 is far outside the 0 to 100 range used below, so the test can tell whether
  // the fallback limits what a plain prompt returns.
  bool promptInteger(const QString& prompt, int& value) override {
    prompts.push_back(prompt);
    value = 1000;
    return true;
  }
  bool promptFloat(const QString&, double&) override { return false; }
  QString saveFileName(const TFileDialogRequest&) override { return QString(); }
  QString openFileName(const TFileDialogRequest&) override { return QString(); }
};

// The handler overrides neither the ranged nor the colour dialog, so the inherited behaviour is
// tested. The label, not the title, reaches promptInteger, its 1000 is cut to 100, and the colour
// request fails with the colour unchanged.
TEST(CoreMessages, RangedPromptFallsBackToThePlainPromptAndColourIsCancelled) {
  PlainPromptHandler plain;
  SetUserMessageHandler(&plain);
  int v = 5;
  EXPECT_TRUE(PromptIntegerInRange("Title", "Enter Opacity of plane (0-100):", 0, 100, &v));
  EXPECT_EQ(plain.prompts, std::vector<QString>{"Enter Opacity of plane (0-100):"});
  EXPECT_EQ(v, 100);  // kept within the range
  QColor c(Qt::red);
  EXPECT_FALSE(ChooseColor(&c));
  EXPECT_EQ(c, QColor(Qt::red));
  SetUserMessageHandler(&ScriptedMessages());
}

TEST(CoreMessages, WorkerThreadsGetNoRangedOrColourDialog) {
  auto& s = ScriptedMessages();
  // An answer is queued for each dialog, so a worker call that did reach the handler would succeed
  // and change v or c. With empty queues the test would prove nothing.
  s.rangeAnswers = {3};
  s.colourAnswers = {QColor(Qt::blue)};
  int v = 7;
  QColor c(Qt::red);
  std::atomic<bool> gotInteger{true}, gotColour{true};
  std::thread worker([&] {
    gotInteger = PromptIntegerInRange("T", "L", 0, 10, &v);
    gotColour = ChooseColor(&c);
  });
  // v and c are plain variables shared by reference with the worker, so they may be read only
  // after the join.
  worker.join();
  EXPECT_FALSE(gotInteger);
  EXPECT_FALSE(gotColour);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(c, QColor(Qt::red));
  EXPECT_TRUE(s.captured.empty());
  EXPECT_EQ(s.rangeAnswers.size(), 1u);  // nothing consumed
}

}  // namespace
