/*
 * Passes messages, questions and file dialogs to the installed handler, or to a built-in one made
 * of Qt dialogs. Calls that need no answer go through OnGuiThread, which runs them at once or
 * queues them. Calls that need an answer run only on the GUI thread and return their refusal
 * elsewhere, since a worker is never made to wait. The one piece of changing state is the atomic
 * handler pointer, read afresh for each call, so a handler can be replaced between calls.
 */
#include "core/UserMessages.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

namespace {

// True when real widgets can be shown (a QApplication, not only a QCoreApplication).
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// A path in Qt's resource system. Each use checks that it exists, so a program built without the
// resource still gets its boxes.
const char* kIconPath = ":/Images/quarvelIcon.png";

// The default handler: Qt dialogs on the GUI thread; no log window yet, so
// report and status are dropped until the application installs its log.
class TQtMessageHandler : public TUserMessageHandler {
 public:
  // Without widgets the text goes to stderr in the local encoding and the title is dropped, so
  // console programs can use the same calls.
  void message(const QString& title, const QString& text) override {
    if (!HaveWidgets()) {
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
      return;
    }
    QMessageBox box;
    if (title.isEmpty()) {
      box.setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Quarvel")
                                                                       : QCoreApplication::applicationName());
      if (QFile::exists(kIconPath))
        box.setIconPixmap(QIcon(kIconPath).pixmap(64, 64));
      else
        box.setIcon(QMessageBox::Information);
    } else {
      box.setWindowTitle(title);
      box.setIcon(QMessageBox::Information);
    }
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    // exec runs a nested event loop, so a message queued by a worker can be delivered, and open a
    // second box, before this one closes.
    box.exec();
  }
  void report(const QString&) override {}
  void status(const QString&) override {}
  void beep() override {
    if (HaveWidgets()) QApplication::beep();
  }
  bool question(const QString& text, const QString& acceptLabel, const QString& rejectLabel,
                QWidget* parent) override {
    if (!HaveWidgets()) return false;
    QMessageBox box(parent);
    box.setText(text);
    if (QFile::exists(kIconPath)) box.setIconPixmap(QIcon(kIconPath).pixmap(64, 64));
    QPushButton* accept = box.addButton(acceptLabel, QMessageBox::AcceptRole);
    QPushButton* reject = box.addButton(rejectLabel, QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    // Pressing Escape or closing the box counts as the reject button, while Enter takes the accept
    // button.
    box.setEscapeButton(reject);
    box.exec();
    // With custom buttons the result of exec does not name the choice, so the clicked button
    // itself is compared.
    return box.clickedButton() == accept;
  }
  bool promptInteger(const QString& prompt, int& value) override {
    if (!HaveWidgets()) return false;
    bool ok = false;
    // ok, not the returned number, tells an answer from a cancel: a cancelled dialog also returns
    // a number.
    int v = QInputDialog::getInt(nullptr, QString(), prompt, value, std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max(), 1, &ok);
    if (ok) value = v;
    return ok;
  }
  bool promptFloat(const QString& prompt, double& value) override {
    if (!HaveWidgets()) return false;
    bool ok = false;
    // The 6 is the number of decimals the dialog keeps, so a start of 0.12345678 comes back as
    // 0.123457 even when accepted unchanged.
    double v = QInputDialog::getDouble(nullptr, QString(), prompt, value, -std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::max(), 6, &ok);
    if (ok) value = v;
    return ok;
  }
  bool promptIntegerInRange(const QString& title, const QString& label, int min, int max, int& value) override {
    if (!HaveWidgets()) return false;
    bool ok = false;
    int v = QInputDialog::getInt(nullptr, title, label, value, min, max, 1, &ok);
    if (ok) value = v;
    return ok;
  }
  bool chooseColor(QColor& colour) override {
    if (!HaveWidgets()) return false;
    // A cancelled colour dialog is reported as an invalid colour, so the caller's colour is
    // replaced only after this check.
    QColor picked = QColorDialog::getColor(colour, nullptr);
    if (!picked.isValid()) return false;
    colour = picked;
    return true;
  }
  TSaveAnswer askSaveChanges(const QString& text, QWidget* parent) override {
    // With nobody to ask, Cancel is the answer that neither saves nor discards.
    if (!HaveWidgets()) return TSaveAnswer::Cancel;
    QMessageBox box(QMessageBox::Warning, QString(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    if (QFile::exists(kIconPath)) box.setIconPixmap(QIcon(kIconPath).pixmap(64, 64));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Save) return TSaveAnswer::Save;
    if (answer == QMessageBox::Cancel) return TSaveAnswer::Cancel;
    return TSaveAnswer::Discard;
  }
  QString saveFileName(const TFileDialogRequest& r) override { return runFileDialog(r, QFileDialog::AcceptSave); }
  QString openFileName(const TFileDialogRequest& r) override { return runFileDialog(r, QFileDialog::AcceptOpen); }

 private:
  static QString runFileDialog(const TFileDialogRequest& r, QFileDialog::AcceptMode mode) {
    if (!HaveWidgets()) return QString();
    QFileDialog dialog(nullptr, r.caption, r.directory, r.filter);
    dialog.setAcceptMode(mode);
    // Saving may name a file that does not exist yet; opening accepts only an existing one.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
    // The connection is made by name at run time, so filterSlot must be a string made with SLOT().
    // It is made before exec so that filter changes reach the receiver while the dialog is open.
    if (r.filterReceiver && r.filterSlot)
      QObject::connect(&dialog, SIGNAL(filterSelected(QString)), r.filterReceiver, r.filterSlot);
    if (dialog.exec() != QDialog::Accepted) return QString();
    // Written only on acceptance; after a cancel the caller's string keeps its old value.
    if (r.selectedFilter) *r.selectedFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
  }
};

TQtMessageHandler gDefaultHandler;
// Null means the default handler. The pointer is not owned, so an installed handler must stay
// alive until it is replaced.
std::atomic<TUserMessageHandler*> gHandler{nullptr};

TUserMessageHandler* Handler() {
  // Loaded once, so the test and the returned pointer agree even if another thread resets the
  // handler in between.
  TUserMessageHandler* h = gHandler.load();
  return h ? h : &gDefaultHandler;
}

// Runs f on the GUI thread: at once when called there, else queued to the
// application object (delivered by its event loop). The handler is looked up
// on delivery.
template <class F>
void OnGuiThread(F f) {
  if (IsGuiThread()) {
    f(Handler());
    return;
  }
  // f is copied into the queued call, so whatever it captures must be held by value: the caller
  // has usually returned before delivery. An application object exists here, because IsGuiThread
  // answers true when there is none.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [f]() { f(Handler()); }, Qt::QueuedConnection);
}

}  // namespace

// The title and limits are dropped here; PromptIntegerInRange clamps the answer, so its callers
// still get a number in range.
bool TUserMessageHandler::promptIntegerInRange(const QString&, const QString& label, int, int, int& value) {
  return promptInteger(label, value);
}

bool TUserMessageHandler::chooseColor(QColor&) { return false; }

TSaveAnswer TUserMessageHandler::askSaveChanges(const QString&, QWidget*) { return TSaveAnswer::Cancel; }

// Messages already queued go to whichever handler is installed when they are delivered, not when
// they were sent.
void SetUserMessageHandler(TUserMessageHandler* handler) { gHandler.store(handler); }
TUserMessageHandler* GetUserMessageHandler() { return Handler(); }

bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Before the application object exists every thread counts as the GUI thread, so early messages
  // run at once instead of being queued to nothing.
  return !app || QThread::currentThread() == app->thread();
}

// The char versions read UTF-8 and treat null as empty text. A call without a title passes an
// empty one, which selects the standard message box.
void PutMessage(const char* text) { PutMessage(QString::fromUtf8(text ? text : "")); }
void PutMessage(const QString& text) { PutMessage(QString(), text); }
void PutMessage(const QString& title, const QString& text) {
  OnGuiThread([title, text](TUserMessageHandler* h) { h->message(title, text); });
}
void Report(const char* text) { Report(QString::fromUtf8(text ? text : "")); }
void Report(const QString& text) {
  OnGuiThread([text](TUserMessageHandler* h) { h->report(text); });
}
void WriteStatus(const char* text) {
  // Converted before queuing, because the caller's buffer may be gone by the time the status is
  // shown.
  QString t = QString::fromUtf8(text ? text : "");
  OnGuiThread([t](TUserMessageHandler* h) { h->status(t); });
}
void OpenLogWindow() {
  OnGuiThread([](TUserMessageHandler* h) { h->openLog(); });
}
void Beep(int) {
  OnGuiThread([](TUserMessageHandler* h) { h->beep(); });
}

bool TwoButtonDialog(const char* message, const char* acceptLabel, const char* rejectLabel, QWidget* parent) {
  // False means either the reject button or a call from a worker, so the accept label should carry
  // the action that needs consent.
  if (!IsGuiThread()) return false;
  return Handler()->question(QString::fromUtf8(message ? message : ""), QString::fromUtf8(acceptLabel ? acceptLabel : ""),
                             QString::fromUtf8(rejectLabel ? rejectLabel : ""), parent);
}

bool PromptInteger(const char* prompt, int* value) {
  if (!IsGuiThread() || !value) return false;
  // The handler works on a copy, so a handler that changes its argument and then returns false
  // leaves the caller's number as it was.
  int v = *value;
  if (!Handler()->promptInteger(QString::fromUtf8(prompt ? prompt : ""), v)) return false;
  *value = v;
  return true;
}

bool GetFloat(const char* prompt, double* value) {
  if (!IsGuiThread() || !value) return false;
  double v = *value;
  if (!Handler()->promptFloat(QString::fromUtf8(prompt ? prompt : ""), v)) return false;
  *value = v;
  return true;
}

QString GetSaveFileName(const TFileDialogRequest& request) {
  // An empty name stands for both a cancel and a call off the GUI thread; callers cannot tell them
  // apart.
  if (!IsGuiThread()) return QString();
  return Handler()->saveFileName(request);
}

QString GetOpenFileName(const TFileDialogRequest& request) {
  if (!IsGuiThread()) return QString();
  return Handler()->openFileName(request);
}

TSaveAnswer AskSaveChanges(const QString& text, QWidget* parent) {
  if (!IsGuiThread()) return TSaveAnswer::Cancel;
  return Handler()->askSaveChanges(text, parent);
}

bool PromptIntegerInRange(const QString& title, const QString& label, int min, int max, int* value) {
  // min > max is refused first because std::clamp requires ordered limits.
  if (!IsGuiThread() || !value || min > max) return false;
  // A start outside the range is moved to the nearest limit: 50 in [1, 10] is offered as 10. After
  // a cancel the caller still has 50.
  int v = std::clamp(*value, min, max);
  // The answer is clamped again below, since a handler may ignore the limits: 99 in [1, 10] is
  // stored as 10.
  if (!Handler()->promptIntegerInRange(title, label, min, max, v)) return false;
  *value = std::clamp(v, min, max);
  return true;
}

bool ChooseColor(QColor* colour) {
  if (!IsGuiThread() || !colour) return false;
  QColor c = *colour;
  // Validity is checked again because an installed handler may accept with an invalid colour.
  if (!Handler()->chooseColor(c) || !c.isValid()) return false;
  *colour = c;
  return true;
}
