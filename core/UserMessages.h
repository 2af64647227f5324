#pragma once
// User messages, questions and file dialogs, all through one replaceable seam.
// The default handler shows Qt dialogs on the GUI thread; the application later
// installs its log window behind Report/WriteStatus, and tests install a scripted
// handler that records every message and answers every question.
// Calls from a worker thread never open anything modal: messages are queued to
// the GUI thread and questions get the reject answer.

#include <QString>
#include <QStringList>

class QColor;
class QObject;
class QWidget;

enum class TUserMessageKind {
  Message,
  Information,
  Report,
  Status,
  Question,
  PromptInteger,
  PromptFloat,
  SaveFile,
  OpenFile,
  PromptIntegerInRange,
  ChooseColor
};

// The answer to "save the changes?" of a modified document.
enum class TSaveAnswer { Save, Discard, Cancel };

struct TFileDialogRequest {
  QString caption;
  QString directory;     // starting folder or folder/defaultName
  QString filter;        // e.g. "Text Files (*.txt)"; empty for none
  QString defaultSuffix; // appended by the dialog when the chosen name has none
  // With several ";;"-separated filters: receives the one chosen (when not null).
  QString* selectedFilter = nullptr;
  // Told of each filter the user picks, the dialog being the sender (a slot
  // taking a QString, e.g. to change the default suffix); none when null.
  QObject* filterReceiver = nullptr;
  const char* filterSlot = nullptr;
};

class TUserMessageHandler {
 public:
  virtual ~TUserMessageHandler() = default;
  // A modal message; title empty means the program's standard message box.
  virtual void message(const QString& title, const QString& text) = 0;
  // Text appended unchanged to the log; dropped when there is no log.
  virtual void report(const QString& text) = 0;
  // One line on the status line.
  virtual void status(const QString& text) = 0;
  virtual void openLog() {}
  virtual void beep() {}
  // True when the accept button was chosen.
  virtual bool question(const QString& text, const QString& acceptLabel, const QString& rejectLabel,
                        QWidget* parent) = 0;
  // True when the user accepted; value holds the default on entry and the answer on exit.
  virtual bool promptInteger(const QString& prompt, int& value) = 0;
  virtual bool promptFloat(const QString& prompt, double& value) = 0;
  // Empty when cancelled.
  virtual QString saveFileName(const TFileDialogRequest& request) = 0;
  virtual QString openFileName(const TFileDialogRequest& request) = 0;
  // A titled integer dialog limited to [min, max]; value holds the start on entry and
  // the answer on exit; true when accepted. This default asks promptInteger with the label.
  virtual bool promptIntegerInRange(const QString& title, const QString& label, int min, int max, int& value);
  // A colour dialog starting at colour; the choice on exit; true when accepted. This
  // default has no dialog to show and answers "cancelled".
  virtual bool chooseColor(QColor& colour);
  // Save, Discard or Cancel for a modified document. This default answers Cancel,
  // which loses nothing.
  virtual TSaveAnswer askSaveChanges(const QString& text, QWidget* parent);
};

// Installs a handler (not owned); nullptr restores the default Qt handler.
void SetUserMessageHandler(TUserMessageHandler* handler);
TUserMessageHandler* GetUserMessageHandler();

// True on the thread that owns the QApplication (or when there is none yet).
bool IsGuiThread();

void PutMessage(const char* text);
void PutMessage(const QString& text);
void PutMessage(const QString& title, const QString& text);
void Report(const char* text);
void Report(const QString& text);
void WriteStatus(const char* text);
void OpenLogWindow();
void Beep(int);
bool TwoButtonDialog(const char* message, const char* acceptLabel, const char* rejectLabel, QWidget* parent = nullptr);
bool PromptInteger(const char* prompt, int* value);
bool GetFloat(const char* prompt, double* value);
QString GetSaveFileName(const TFileDialogRequest& request);
QString GetOpenFileName(const TFileDialogRequest& request);
// The answer always lies in [min, max] (the handler's is clamped); false, with value
// unchanged, when cancelled, when min > max, or off the GUI thread.
bool PromptIntegerInRange(const QString& title, const QString& label, int min, int max, int* value);
// False, with colour unchanged, when cancelled, when the answer is not a valid
// colour, or off the GUI thread.
bool ChooseColor(QColor* colour);
// Cancel off the GUI thread.
TSaveAnswer AskSaveChanges(const QString& text, QWidget* parent = nullptr);
