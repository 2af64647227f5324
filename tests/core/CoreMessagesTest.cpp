// The user-message seam: worker threads never open anything and their
// messages arrive on the GUI thread; questions are answered by the script.
#include <gtest/gtest.h>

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
  std::vector<QThread*> threads;
  void message(const QString& title, const QString& text) override {
    threads.push_back(QThread::currentThread());
    TScriptedMessages::message(title, text);
  }
  void report(const QString& text) override {
    threads.push_back(QThread::currentThread());
    TScriptedMessages::report(text);
  }
};

TEST(CoreMessages, WorkerThreadMessagesArriveOnTheGuiThread) {
  ThreadRecorder recorder;
  SetUserMessageHandler(&recorder);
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
  worker.join();
  EXPECT_FALSE(workerIsGui);
  EXPECT_FALSE(answered);  // the reject answer
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(recorder.captured.empty());  // nothing delivered yet, nothing asked
  QCoreApplication::processEvents();
  ASSERT_EQ(recorder.captured.size(), 3u);
  EXPECT_EQ(recorder.messages(), std::vector<QString>{"Unable to read file 'spacegroups.txt' Using Group # 1 !"});
  EXPECT_EQ(recorder.log, "from the worker\n");
  EXPECT_EQ(recorder.texts(TUserMessageKind::Status), std::vector<QString>{"status"});
  for (QThread* t : recorder.threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
  EXPECT_TRUE(recorder.texts(TUserMessageKind::Question).empty());
  SetUserMessageHandler(&ScriptedMessages());
}

TEST(CoreMessages, MemAssertReportsFourBytesPerValue) {
  MemAssert(true, 1000);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  MemAssert(false, 1000);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Memory Failure: Failed to allocate 4000 bytes"});
}

TEST(CoreMessages, QuestionsAndPromptsTakeTheScriptedAnswers) {
  auto& s = ScriptedMessages();
  s.questionAnswers = {true, false};
  EXPECT_TRUE(TwoButtonDialog("There are Hidden Atoms. Include in the Unit Cell?", "Yes", "No"));
  EXPECT_FALSE(TwoButtonDialog("Again?", "Yes", "No"));
  EXPECT_FALSE(TwoButtonDialog("No answer left: reject", "Yes", "No"));
  EXPECT_EQ(s.texts(TUserMessageKind::Question).front(), "There are Hidden Atoms. Include in the Unit Cell?");
  int n = 3;
  s.integerAnswers = {12};
  EXPECT_TRUE(PromptInteger("Count", &n));
  EXPECT_EQ(n, 12);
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
  EXPECT_EQ(ScriptedMessages().log, "ab\n");
  PutMessage(QStringLiteral("Unable to open file"), QStringLiteral("No such file or directory"));
  ASSERT_EQ(ScriptedMessages().captured.back().kind, TUserMessageKind::Information);
}

}  // namespace
