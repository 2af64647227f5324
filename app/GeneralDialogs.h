#pragma once
// Small modal dialogs that ask one question or one number, a progress window
// with an estimate of the remaining time, number formatters for tables, and the
// application's message handler that puts these dialogs and the log window
// behind core/UserMessages.h. Every modal question still goes through that seam,
// so tests script the answers.

#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QString>
#include <cstdint>

#include "core/UserMessages.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;

enum SaveWindowResultCode : int { kSaveWindowCancel = 0, kSaveWindowDontSave = 1, kSaveWindowSave = 2 };

class TTwoButtonDialog : public QDialog {
  Q_OBJECT
 public:
  TTwoButtonDialog(const char* message, const char* acceptLabel, const char* rejectLabel, QWidget* parent = nullptr);
  explicit TTwoButtonDialog(const char* message, QWidget* parent = nullptr);
  void setAcceptLabel(const char* text);
  void setRejectLabel(const char* text);
  void setMessage(const char* text);
  QDialogButtonBox* buttonBox() const { return buttons; }

 private:
  QDialogButtonBox* buttons = nullptr;
  QLabel* text = nullptr;
};

class TOkCancelDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TOkCancelDialog(const char* message, QWidget* parent = nullptr);
};

class TAskSaveDialog : public QDialog {
  Q_OBJECT
 public:
  TAskSaveDialog(const char* message, SaveWindowResultCode* result, QWidget* parent = nullptr);
 public slots:
  void setSave();
  void setCancel();
  void setNo();

 private:
  void answer(SaveWindowResultCode code);
  SaveWindowResultCode* answerTo;
};

class TGetNumberDialog : public QDialog {
  Q_OBJECT
 public:
  TGetNumberDialog(const QString& first, const QString& second, const QString& value, QWidget* parent = nullptr);
  QString valueString() const;
};

// A progress window shown by its constructor; the caller calls Update from its
// loop, polls isCancelled and deletes the window afterwards.
class TTimeBar : public QDialog {
  Q_OBJECT
 public:
  explicit TTimeBar(const QString& message, QWidget* parent = nullptr);
  void Update(float fraction);
  bool isCancelled() const { return cancelled; }
  // The remaining-time text for R seconds, e.g. " 1min 5sec".
  static QString RemainingText(float seconds);
  int64_t accumulatedMs() const { return accumulated; }
 public slots:
  void cancel();

 protected:
  // Milliseconds since the timer was last started; tests replace the clock.
  virtual qint64 elapsedMs() const { return timer.elapsed(); }
  virtual void restartClock() { timer.restart(); }

 private:
  QProgressBar* progressBar = nullptr;
  QLabel* message = nullptr;
  QLabel* remainingTime = nullptr;
  QElapsedTimer timer;
  int64_t accumulated = 0;
  bool cancelled = false;
};

// Reports every press; draws a one-pixel blue outline round its rectangle.
class TClickableFrame : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// The answer, or value when cancelled; a field that is no number gives 0.
int PromptInteger(const char* prompt, int value);
int GetInt(int value);
float PromptFloat(const char* prompt, float value);
float GetFloat(float value);
bool OkCancelDialog(const char* message);
// Save, don't save or cancel, asked through the seam's save-changes question;
// cancel when the question is closed otherwise.
SaveWindowResultCode SaveDialog(const char* message);

bool is_integer(float x);
// Short texts for table cells. out holds kEncodedNumberSize bytes for one
// number and kEncodedNumberSize + 256 for two.
inline constexpr int kEncodedNumberSize = 32;
void EncodeNumber(char* out, float x);
void EncodeNumber(char* out, float x, float y);

// The application's handler: message boxes with the program icon, the log
// window for reports, and the dialogs above for questions and numbers.
class TApplicationMessages : public TUserMessageHandler {
 public:
  void message(const QString& title, const QString& text) override;
  void report(const QString& text) override;
  void status(const QString& text) override;
  void openLog() override;
  void beep() override;
  bool question(const QString& text, const QString& acceptLabel, const QString& rejectLabel,
                QWidget* parent) override;
  bool promptInteger(const QString& prompt, int& value) override;
  bool promptFloat(const QString& prompt, double& value) override;
  QString saveFileName(const TFileDialogRequest& request) override;
  QString openFileName(const TFileDialogRequest& request) override;
  bool promptIntegerInRange(const QString& title, const QString& label, int min, int max, int& value) override;
  bool chooseColor(QColor& colour) override;
  TSaveAnswer askSaveChanges(const QString& text, QWidget* parent) override;
  // The update notice (TUpdateApplicationDialog); true when the user asks for the page.
  virtual bool updateAvailable(const QString& running, const QString& newest);
};

// Installs one TApplicationMessages for the rest of the run.
void InstallApplicationMessages();

// The handler's answer as a TApplicationMessages, or null for another handler.
TApplicationMessages* ApplicationMessages();
