/*
 * Checks number texts, prompts, question dialogs and the progress window. Answers come by two
 * routes: ScriptedMessages replies from queues without a window, while TApplicationMessages opens
 * real modal dialogs. A modal call blocks until its dialog closes, so WhenShown must be called
 * before it to arm a timer that answers from inside the dialog's event loop. The progress window
 * runs on a fake clock, so no test has to wait for its estimates.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <deque>
#include <limits>

#include "app/GeneralDialogs.h"
#include "tests/common/TestSupport.h"

namespace {

// Runs action on the modal dialog of type D once it is shown.
template <class D, class F>
void WhenShown(F action) {
  // On the heap, because it must go on ticking after WhenShown has returned.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action]() {
    // While no modal widget is up, or one of another type is, the cast gives null and the next
    // tick tries again.
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      // Stopped before the action runs, so a further tick cannot act on the dialog twice. The
      // timer is inside its own signal here, hence deleteLater instead of a plain delete.
      poll->stop();
      poll->deleteLater();
      action(d);
    }
  });
  poll->start(5);
}

TEST(EncodeNumberTest, TableCellTexts) {
  // Whole values lose their decimals, and values from 12.5 to 54321.5 show six digits in all, with
  // fewer decimals as the number grows. 123456.7 has no room left for a decimal and rounds to
  // 123457. Larger values such as 1000000.5 turn to exponents, even a whole one like 3e10.
  const struct {
    float x;
    const char* text;
  } cases[] = {
      {3.0f, "3"},          {-3.0f, "-3"},          {0.0f, "0"},          {12.5f, "12.5000"},
      {1234.5f, "1234.50"}, {0.25f, "0.250000"},    {-0.25f, "-0.250000"}, {54321.5f, "54321.5"},
      {123456.7f, "123457"}, {1000000.5f, "1.0000e+06"}, {3e10f, "3.0000e+10"}, {1e-5f, "1.000000e-05"}, {99.99f, "99.9900"},
  };
  for (const auto& c : cases) {
    char out[kEncodedNumberSize];
    EncodeNumber(out, c.x);
    EXPECT_STREQ(out, c.text) << c.x;
  }
  // The pair form writes two numbers and a separator into one buffer, so it needs more room than a
  // single number.
  char two[kEncodedNumberSize + 256];
  EncodeNumber(two, 1.5f, -7.0f);
  EXPECT_STREQ(two, "1.5000, -7");
  // NaN as the second value means there is none, and the comma is left out with it.
  EncodeNumber(two, 2.0f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_STREQ(two, "2");
}

TEST(EncodeNumberTest, IsIntegerOnlyForZeroAndWholeValuesFromOneHalfUp) {
  for (float x : {0.0f, 5.0f, -7.0f, 1e6f}) EXPECT_TRUE(is_integer(x)) << x;
  // 1e-9 is close to 0 but not equal to it, so rounding to the nearest whole number is not enough
  // of a test.
  for (float x : {0.3f, 1e-9f, 2.5f, -0.4f}) EXPECT_FALSE(is_integer(x)) << x;
}

TEST(NumberPromptTest, AnswersComeThroughTheMessageSeam) {
  // One answer is queued for two prompts. The first takes it, and the second finds the queue
  // empty, which counts as cancelled and gives back the default 3.
  ScriptedMessages().integerAnswers.push_back(42);
  EXPECT_EQ(PromptInteger("Line Trace Integration Width", 3), 42);
  EXPECT_EQ(PromptInteger("Line Trace Integration Width", 3), 3);  // cancelled
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptInteger).front(), "Line Trace Integration Width");
  EXPECT_EQ(GetInt(9), 9);
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptInteger).back(), "Enter Integer Value");
  ScriptedMessages().floatAnswers.push_back(2.5);
  EXPECT_FLOAT_EQ(GetFloat(1.0f), 2.5f);
  EXPECT_FLOAT_EQ(PromptFloat("Scale", 1.25f), 1.25f);
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptFloat).front(), "Enter Real Number Value");
  ScriptedMessages().questionAnswers.push_back(true);
  EXPECT_TRUE(OkCancelDialog("Proceed?"));
  EXPECT_FALSE(OkCancelDialog("Proceed?"));
}

// The application's own dialog: the field's text read as a number, 0 when it is none.
TEST(NumberPromptTest, DialogReadsTheFieldAndGivesZeroForNoNumber) {
  TApplicationMessages messages;
  // Accepting an unreadable text still counts as an answer and overwrites the 8 with 0, as does
  // 99999999999, which does not fit an int. Rejecting returns false and leaves the 8 in place.
  const struct {
    const char* typed;
    bool accept;
    bool answered;
    int value;
  } cases[] = {{"17", true, true, 17}, {"", true, true, 0}, {"abc", true, true, 0},
               {"99999999999", true, true, 0}, {"5", false, false, 8}};
  for (const auto& c : cases) {
    WhenShown<TGetNumberDialog>([c](TGetNumberDialog* d) {
      EXPECT_EQ(d->findChild<QLabel*>("secondString")->text(), "Width:");
      EXPECT_EQ(d->valueString(), "8");
      d->findChild<QLineEdit*>("valueString")->setText(QString::fromLatin1(c.typed));
      c.accept ? d->accept() : d->reject();
    });
    int value = 8;
    EXPECT_EQ(messages.promptInteger("Width:", value), c.answered) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
  }
  WhenShown<TGetNumberDialog>([](TGetNumberDialog* d) {
    EXPECT_EQ(d->valueString(), "0.1");
    d->findChild<QLineEdit*>("valueString")->setText("2.75");
    d->accept();
  });
  double f = 0.1;
  EXPECT_TRUE(messages.promptFloat("Scale", f));
  EXPECT_DOUBLE_EQ(f, 2.75);
}

TEST(QuestionDialogTest, TwoButtonDialogCarriesItsLabelsAndAnswers) {
  TApplicationMessages messages;
  WhenShown<TTwoButtonDialog>([](TTwoButtonDialog* d) {
    EXPECT_EQ(d->findChild<QLabel*>("text")->text(), "There are Hidden Atoms. Include in the Unit Cell?");
    EXPECT_EQ(d->buttonBox()->button(QDialogButtonBox::Ok)->text(), "Yes");
    EXPECT_EQ(d->buttonBox()->button(QDialogButtonBox::Cancel)->text(), "No");
    // The click closes the dialog, which lets the blocked question call below return true.
    d->buttonBox()->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_TRUE(messages.question("There are Hidden Atoms. Include in the Unit Cell?", "Yes", "No", nullptr));
  WhenShown<TTwoButtonDialog>([](TTwoButtonDialog* d) { d->reject(); });  // Escape or the close box
  EXPECT_FALSE(messages.question("Again?", "Yes", "No", nullptr));
}

TEST(QuestionDialogTest, SaveDialogAnswersSaveNoOrCancel) {
  for (auto [button, code] : {std::pair{"saveButton", kSaveWindowSave}, std::pair{"noButton", kSaveWindowDontSave},
                              std::pair{"cancelButton", kSaveWindowCancel}}) {
    // The result starts at a code other than the expected one, so a button that writes nothing
    // cannot pass.
    SaveWindowResultCode result = kSaveWindowSave == code ? kSaveWindowCancel : kSaveWindowSave;
    TAskSaveDialog dialog("Save changes?", &result);
    dialog.findChild<QPushButton*>(button)->click();
    EXPECT_EQ(result, code) << button;
    // All three buttons accept the dialog, Cancel too, so callers must read the result code and
    // not the dialog's own result.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // Through the seam's save-changes question.
  struct Scripted : TScriptedMessages {
    std::deque<TSaveAnswer> answers;
    // Each call takes one answer, and front() on an empty deque is undefined, so the queue must
    // hold as many answers as there are calls.
    TSaveAnswer askSaveChanges(const QString&, QWidget*) override {
      TSaveAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
  } scripted;
  scripted.answers = {TSaveAnswer::Save, TSaveAnswer::Discard, TSaveAnswer::Cancel};
  SetUserMessageHandler(&scripted);
  EXPECT_EQ(SaveDialog("Save?"), kSaveWindowSave);
  EXPECT_EQ(SaveDialog("Save?"), kSaveWindowDontSave);
  EXPECT_EQ(SaveDialog("Save?"), kSaveWindowCancel);
  // scripted is a local object, so the shared handler must be back in place before it goes out of
  // scope.
  SetUserMessageHandler(&ScriptedMessages());

  // The application's own question: Save, Discard and Cancel.
  TApplicationMessages messages;
  for (auto [button, answer] : {std::pair{QMessageBox::Save, TSaveAnswer::Save},
                                std::pair{QMessageBox::Discard, TSaveAnswer::Discard},
                                std::pair{QMessageBox::Cancel, TSaveAnswer::Cancel}}) {
    // A structured binding cannot be captured by its plain name in C++17, so the capture makes a
    // named copy.
    WhenShown<QMessageBox>([button = button](QMessageBox* box) {
      EXPECT_EQ(box->text(), "The document has been modified.\nDo you want to save your changes?");
      box->button(button)->click();
    });
    EXPECT_EQ(messages.askSaveChanges("The document has been modified.\nDo you want to save your changes?", nullptr),
              answer);
  }
}

TEST(QuestionDialogTest, FileDialogsAreTheStandardOnesWhateverHandlerIsInstalled) {
  TApplicationMessages messages;
  WhenShown<QFileDialog>([](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Save as...");
    d->reject();
  });
  TFileDialogRequest request;
  request.caption = "Save as...";
  EXPECT_TRUE(messages.saveFileName(request).isEmpty());
  // The request went straight to the local object, so the installed handler is unchanged and has
  // logged no file prompt.
  EXPECT_EQ(GetUserMessageHandler(), &ScriptedMessages());
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::SaveFile).empty());
}

class TestTimeBar : public TTimeBar {
 public:
  using TTimeBar::TTimeBar;
  qint64 fakeElapsed = 0;

 protected:
  // With both clock functions replaced, Update sees just the time a test sets, and a restart puts
  // it back to 0.
  qint64 elapsedMs() const override { return fakeElapsed; }
  void restartClock() override { fakeElapsed = 0; }
};

TEST(TimeBarTest, EstimatesTheRemainingTimeAtMostEveryFifthOfASecond) {
  TestTimeBar bar("Working");
  auto* progress = bar.findChild<QProgressBar*>("progressBar");
  auto* remaining = bar.findChild<QLabel*>("remainingTime");
  EXPECT_TRUE(bar.isVisible());
  bar.fakeElapsed = 10000;
  // 0.004 is 0.4 percent and truncates to 0, which gives no basis for an estimate.
  bar.Update(0.004f);  // 0 percent: nothing
  EXPECT_EQ(progress->value(), 0);
  bar.fakeElapsed = 150;
  bar.Update(0.5f);  // too soon: nothing
  EXPECT_EQ(progress->value(), 0);
  // Neither skipped call may add its time to the total, or the estimates below would be off.
  EXPECT_EQ(bar.accumulatedMs(), 0);
  bar.fakeElapsed = 10000;
  // 10 s for a quarter makes 40 s in all, so 30 s remain.
  bar.Update(0.25f);
  EXPECT_EQ(progress->value(), 25);
  EXPECT_EQ(remaining->text(), "Remaining Time:  30sec");
  // The update above restarted the clock, so these 20 s are added to the 10 s already accumulated.
  bar.fakeElapsed = 20000;  // 30 s in all at half way: 30 s left
  bar.Update(0.5f);
  EXPECT_EQ(remaining->text(), "Remaining Time:  30sec");
  // 3725 = 3600 + 2 * 60 + 5. The text starts with a space, and units that are zero at the front
  // are left out, as the next case shows.
  EXPECT_EQ(TTimeBar::RemainingText(3725.0f), " 1h 2min 5sec");
  EXPECT_EQ(TTimeBar::RemainingText(65.0f), " 1min 5sec");
  EXPECT_FALSE(bar.isCancelled());
  bar.findChild<QPushButton*>("pushButton")->click();
  EXPECT_TRUE(bar.isCancelled());
}

TEST(ClickableFrameTest, AnyPressEmitsClicked) {
  TClickableFrame frame;
  int clicks = 0;
  QObject::connect(&frame, &TClickableFrame::clicked, [&] { ++clicks; });
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
    // A press without a release is enough, so clicked must come from the press itself and for
    // either button.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &press);
  }
  EXPECT_EQ(clicks, 2);
}

}  // namespace
