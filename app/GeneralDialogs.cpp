/*
 * Builds the application's small dialogs and its progress bar in code, turns numbers into text,
 * and supplies the handler that answers the program's messages and questions.
 * InstallApplicationMessages registers that handler. It asks yes/no and number questions with the
 * dialogs built here, and passes file names, save questions and ranged integers on to the standard
 * Qt handler. The free functions at this level wrap the general prompts so that a cancelled prompt
 * gives back the caller's own value.
 */
#include "app/GeneralDialogs.h"
#include "app/QuestionTitle.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/TLogWindow.h"
#include "app/TToolWindow.h"
#include "app/TUpdateApplicationDialog.h"
#include "core/Numerics.h"

namespace {

const char* kIconPath = ":/Images/quarvelIcon.png";

QString Utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }

// Fixed at the form's size, or larger where the texts need more room (a
// larger font, a long prompt); the layout never squeezes a label.
void FixSizeAtLeast(QWidget* w, int width, int height) {
  // The hint comes from the layout, so this must be called after the children have been added. A
  // form of 338x134 whose contents need 400x120 ends up at 400x134.
  w->setFixedSize(QSize(width, height).expandedTo(w->minimumSizeHint()));
}

// A name that is already set is kept.
void NameIfUnnamed(QWidget* w, const char* name) {
  if (w->objectName().isEmpty()) w->setObjectName(QString::fromLatin1(name));
}

// The dialog owns the box, and the two connections turn its buttons into the Accepted and Rejected
// results of exec().
QDialogButtonBox* OkCancelBox(QDialog* dialog) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
  box->setObjectName(QStringLiteral("buttonBox"));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// A child widget holding a margin-free box layout of the given names.
template <class Layout>
Layout* LaidOutArea(QWidget* parent, const char* areaName, const char* layoutName) {
  // Only the layout is returned; callers reach the area through its parentWidget().
  auto* area = new QWidget(parent);
  area->setObjectName(QString::fromLatin1(areaName));
  auto* layout = new Layout(area);
  layout->setObjectName(QString::fromLatin1(layoutName));
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

// Runs a number dialog; the field's text on acceptance, a null string when cancelled.
QString AskNumber(const QString& prompt, const QString& start) {
  TGetNumberDialog dialog(QString(), prompt, start);
  if (dialog.exec() != QDialog::Accepted) return QString();
  // Callers take a null string as cancel, so a field accepted without text must come back as empty
  // but not null.
  return dialog.valueString().isNull() ? QStringLiteral("") : dialog.valueString();
}

// Created at the first installation and kept for the rest of the run.
TApplicationMessages* gInstalled = nullptr;

// The seam's own Qt dialogs, for the questions this handler asks no differently.
TUserMessageHandler* QtDialogs() {
  // The standard handler can only be obtained while none is installed, so the current one is taken
  // out for a moment and put back. This happens once, at the first call; the pointer is kept after
  // that.
  static TUserMessageHandler* const standard = [] {
    TUserMessageHandler* installed = GetUserMessageHandler();
    SetUserMessageHandler(nullptr);  // the standard handler answers while none is installed
    TUserMessageHandler* h = GetUserMessageHandler();
    SetUserMessageHandler(installed);
    return h;
  }();
  return standard;
}

}  // namespace

// --- two-button question ----------------------------------------------------

TTwoButtonDialog::TTwoButtonDialog(const char* message, QWidget* parent) : QDialog(parent) {
  NameIfUnnamed(this, "TTwoButtonDialog");
  // This is a starting size rather than a fixed one, as setMessage may make the dialog taller.
  resize(394, 132);
  setWindowTitle(QStringLiteral("Dialog"));
  auto* grid = new QGridLayout(this);
  QLabel* icon = Label(this, "icon", QString());
  icon->setFixedSize(48, 48);
  icon->setPixmap(QIcon(QString::fromLatin1(kIconPath)).pixmap(48, 48));
  grid->addWidget(icon, 0, 0, Qt::AlignTop);
  text = Label(this, "text", QStringLiteral("TextLabel"));
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setWordWrap(true);
  text->setMinimumWidth(288);
  grid->addWidget(text, 0, 1);
  buttons = OkCancelBox(this);
  grid->addWidget(buttons, 1, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);
  // Comes last because setMessage measures the finished layout.
  setMessage(message);
}

TTwoButtonDialog::TTwoButtonDialog(const char* message, const char* acceptLabel, const char* rejectLabel,
                                   QWidget* parent)
    : TTwoButtonDialog(message, parent) {
  setAcceptLabel(acceptLabel);
  setRejectLabel(rejectLabel);
}

// The texts are copied into the buttons, so the caller's strings need not outlive the call.
void TTwoButtonDialog::setAcceptLabel(const char* label) { buttons->button(QDialogButtonBox::Ok)->setText(Utf8(label)); }
void TTwoButtonDialog::setRejectLabel(const char* label) {
  buttons->button(QDialogButtonBox::Cancel)->setText(Utf8(label));
}
void TTwoButtonDialog::setMessage(const char* message) {
  text->setText(Utf8(message));
  // A long question makes the dialog taller rather than losing its last lines.
  if (QLayout* grid = layout(); grid && grid->hasHeightForWidth()) {
    // The height is worked out for the present width and only ever raised: at 394 wide, a text
    // needing 180 grows the dialog from 132 to 180, while one needing 100 leaves it at 132.
    const int needed = grid->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
  }
}

// --- OK/Cancel and save questions -------------------------------------------

TOkCancelDialog::TOkCancelDialog(const char* message, QWidget* parent) : QDialog(parent) {
  NameIfUnnamed(this, "TOkCancelDialog");
  setWindowTitle(QStringLiteral("Dialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 9, 1);
  QLabel* text = Label(this, "message", Utf8(message));
  text->setMinimumHeight(61);
  column->addWidget(text, 1);
  column->addWidget(OkCancelBox(this), 0, Qt::AlignRight);
  FixSizeAtLeast(this, 338, 134);
}

// The result pointer is kept, so its target must outlive the dialog. Escape or the window's close
// button goes through reject() and writes nothing, so the caller should set a starting value.
TAskSaveDialog::TAskSaveDialog(const char* message, SaveWindowResultCode* result, QWidget* parent)
    : QDialog(parent), answerTo(result) {
  NameIfUnnamed(this, "TAskSaveDialog");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 14, 8);
  QLabel* text = Label(this, "message", Utf8(message));
  text->setMinimumHeight(57);
  column->addWidget(text, 1);
  auto* layout = LaidOutArea<QHBoxLayout>(this, "widget", "horizontalLayout");
  QWidget* row = layout->parentWidget();
  column->addWidget(row);
  auto button = [&](const char* name, const char* label) {
    auto* b = new QPushButton(QString::fromLatin1(label), row);
    b->setObjectName(QString::fromLatin1(name));
    // Keeps QDialog from picking one of these buttons as the one that Enter presses.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* cancelButton = button("cancelButton", "Cancel");
  layout->addWidget(cancelButton);
  layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  QPushButton* noButton = button("noButton", "No");
  layout->addWidget(noButton);
  QPushButton* saveButton = button("saveButton", "Save");
  layout->addWidget(saveButton);
  connect(saveButton, &QPushButton::clicked, this, &TAskSaveDialog::setSave);
  connect(cancelButton, &QPushButton::clicked, this, &TAskSaveDialog::setCancel);
  connect(noButton, &QPushButton::clicked, this, &TAskSaveDialog::setNo);
  FixSizeAtLeast(this, 332, 114);
}

void TAskSaveDialog::answer(SaveWindowResultCode code) {
  // The code is stored before accept() ends exec(). All three buttons accept, Cancel included, so
  // the stored code and not the result of exec() tells them apart.
  if (answerTo) *answerTo = code;
  accept();
}
void TAskSaveDialog::setSave() { answer(kSaveWindowSave); }
void TAskSaveDialog::setCancel() { answer(kSaveWindowCancel); }
void TAskSaveDialog::setNo() { answer(kSaveWindowDontSave); }

// --- number prompts ---------------------------------------------------------

TGetNumberDialog::TGetNumberDialog(const QString& first, const QString& second, const QString& value,
                                   QWidget* parent)
    : QDialog(parent) {
  NameIfUnnamed(this, "TGetNumberDialog");
  setWindowTitle(QStringLiteral("Input"));
  // Closing this prompt must not count as closing the last window, which could end the
  // application.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(12, 8, 10, 0);
  auto* column = LaidOutArea<QVBoxLayout>(this, "layoutWidget", "verticalLayout");
  QWidget* area = column->parentWidget();
  top->addWidget(area);
  auto* firstString = new QLabel(first, area);
  firstString->setObjectName(QStringLiteral("firstString"));
  column->addWidget(firstString);
  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout"));
  auto* secondString = new QLabel(second, area);
  secondString->setObjectName(QStringLiteral("secondString"));
  // At least the form's width, and never narrower than the prompt.
  secondString->setMinimumWidth(std::max(150, secondString->sizeHint().width()));
  secondString->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(secondString, 1);
  auto* field = new QLineEdit(value, area);
  field->setObjectName(QStringLiteral("valueString"));
  field->setFixedWidth(50);
  row->addWidget(field);
  column->addLayout(row);
  top->addWidget(OkCancelBox(this), 0, Qt::AlignRight);
  FixSizeAtLeast(this, 295, 101);
}

// Finds the field by its object name, which must stay the same as the one given in the
// constructor.
QString TGetNumberDialog::valueString() const {
  auto* field = findChild<QLineEdit*>(QStringLiteral("valueString"));
  return field ? field->text() : QString();
}

int PromptInteger(const char* prompt, int value) {
  int answer = value;
  // Passing a pointer picks the other overload, the one that reports acceptance, so this is no
  // recursion. On cancel the caller's value comes back unchanged.
  return PromptInteger(prompt, &answer) ? answer : value;
}
int GetInt(int value) { return PromptInteger("Enter Integer Value", value); }

float PromptFloat(const char* prompt, float value) {
  double answer = value;
  // As with integers, cancelling returns the value passed in; otherwise the double is narrowed to
  // float.
  return GetFloat(prompt, &answer) ? static_cast<float>(answer) : value;
}
float GetFloat(float value) { return PromptFloat("Enter Real Number Value", value); }

bool OkCancelDialog(const char* message) { return TwoButtonDialog(message, "OK", "Cancel", nullptr); }

SaveWindowResultCode SaveDialog(const char* message) {
  switch (AskSaveChanges(Utf8(message))) {
    case TSaveAnswer::Save: return kSaveWindowSave;
    case TSaveAnswer::Discard: return kSaveWindowDontSave;
    case TSaveAnswer::Cancel: break;
  }
  // Cancel is also the answer for a value outside the three cases, so nothing is saved or
  // discarded by default.
  return kSaveWindowCancel;
}

// --- progress ---------------------------------------------------------------

TTimeBar::TTimeBar(const QString& text, QWidget* parent) : QDialog(parent) {
  NameIfUnnamed(this, "TTimeBar");
  setWindowTitle(QStringLiteral("Progress Window"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 10, 8);
  column->setSpacing(2);
  message = Label(this, "message", text);
  column->addWidget(message);
  auto* layout = LaidOutArea<QHBoxLayout>(this, "widget", "horizontalLayout");
  QWidget* row = layout->parentWidget();
  column->addWidget(row);
  progressBar = new QProgressBar(row);
  progressBar->setObjectName(QStringLiteral("progressBar"));
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  layout->addWidget(progressBar);
  auto* stop = new QPushButton(QStringLiteral("stop"), row);
  stop->setObjectName(QStringLiteral("pushButton"));
  QFont font = stop->font();
  font.setPointSize(10);
  stop->setFont(font);
  layout->addWidget(stop);
  connect(stop, &QPushButton::clicked, this, &TTimeBar::cancel);
  remainingTime = Label(this, "remainingTime", QString());
  // Room for the longest time text, so the label never grows the fixed window.
  remainingTime->setMinimumWidth(remainingTime->fontMetrics().horizontalAdvance(
      QStringLiteral("Remaining Time:  999h 59min 59sec")));
  column->addWidget(remainingTime);
  FixSizeAtLeast(this, 362, 80);
  // The bar shows itself as it is constructed and is not run with exec(), so the caller goes on
  // working and reports through Update.
  timer.start();
  show();
}

// Only raises the flag: the dialog stays open and the work itself has to look at the flag to stop.
void TTimeBar::cancel() { cancelled = true; }

QString TTimeBar::RemainingText(float seconds) {
  // The casts drop fractions, and each unit is taken from what the larger ones left. For 3725
  // seconds h is 1, m is 125 / 60 = 2 and 5 seconds remain, giving " 1h 2min 5sec". Leading units
  // that are zero are not printed.
  const long h = static_cast<long>(seconds / 3600);
  const long m = static_cast<long>((seconds - 3600.0f * h) / 60);
  char text[80];
  if (h > 0)
    std::snprintf(text, sizeof text, " %ldh %ldmin %ldsec", h, m, static_cast<long>(seconds - 3600.0f * h - 60.0f * m));
  else if (m > 0)
    std::snprintf(text, sizeof text, " %ldmin %ldsec", m, static_cast<long>(seconds - 60.0f * m));
  else
    std::snprintf(text, sizeof text, " %ldsec", static_cast<long>(seconds));
  return QString::fromLatin1(text);
}

void TTimeBar::Update(float fraction) {
  const int percent = static_cast<int>(100.0f * fraction);
  // Below one percent there is nothing to show yet, and a fraction of 0 must not reach the
  // division below.
  if (percent == 0) return;
  const qint64 ms = elapsedMs();
  // Limits redrawing to about five times a second however often the work calls in.
  if (ms < 200) return;
  accumulated += ms;
  // The time spent so far is scaled by the share of work left over the share done: 3000 ms at a
  // fraction of 0.25 gives 3000 * 0.75 / 0.25 / 1000 = 9 seconds.
  const float remaining = static_cast<float>(accumulated * (1.0 - fraction) / fraction / 1000.0);
  remainingTime->setText(QStringLiteral("Remaining Time: ") + RemainingText(remaining));
  progressBar->setValue(percent);
  repaint();
  // Lets a click on the stop button arrive while the work holds the thread. Other pending events
  // run here too, so the caller's data may be touched during Update.
  QCoreApplication::processEvents();
  restartClock();
}

// Fires on the press of any mouse button, without waiting for the release.
void TClickableFrame::mousePressEvent(QMouseEvent*) { emit clicked(); }

void TClickableFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen pen = painter.pen();
  pen.setColor(Qt::blue);
  painter.setPen(pen);
  painter.drawRect(0, 0, width(), height());
}

// --- number texts -----------------------------------------------------------

bool is_integer(float x) {
  // Zero is answered first, since the test for 0.5 below would refuse it.
  if (x == 0.0f) return true;
  const double a = std::fabs(static_cast<double>(x));
  // The lower limit keeps tiny values from passing as whole: 1e-9 lies within 1e-8 of 0 but is not
  // an integer. 3 passes and 2.5 does not.
  return a >= 0.5 && std::fabs(a - std::round(a)) <= 1e-8;
}

namespace {
// Formats one number by the table rules; prefix is "" or ", ". Nothing for NaN.
void FormatNumber(char* out, size_t size, float x, const char* prefix) {
  // The prefix is left out as well, so a pair whose second number is NaN shows only the first.
  if (std::isnan(x)) {
    if (size) out[0] = '\0';
    return;
  }
  char format[16];
  const double a = std::fabs(static_cast<double>(x));
  // Whole numbers print as ints while they fit one; larger ones take the exponent form.
  if (is_integer(x) && a < 2147483647.0) {
    // The doubled percent sign survives as one, so the prefix ", " builds the format ", %d".
    std::snprintf(format, sizeof format, "%s%%d", prefix);
    std::snprintf(out, size, format, near(x));
    return;
  }
  // The number of decimals falls as the size grows: 0.5 gives 0.500000, 12.5 gives 12.5000,
  // 123.456 gives 123.46 and 1234567.5 gives 1.2346e+06. Infinity fails each comparison and takes
  // the last format.
  const char* f = a < 0.0001 ? "%e" : a < 1 ? "%f" : a < 100 ? "%.4f" : a < 10000 ? "%.2f"
                  : a < 100000 ? "%.1f" : a < 1000000 ? "%.0f" : "%.4e";
  // The prefix becomes part of the format string, so it must hold no percent sign and must fit in
  // the 16 bytes with the longest format.
  std::snprintf(format, sizeof format, "%s%s", prefix, f);
  std::snprintf(out, size, format, static_cast<double>(x));
}
}  // namespace

// The whole text is written: cutting at 7 characters would drop exponents
// ("1.00000" for 1e-05) and turn small values into wrong numbers.
void EncodeNumber(char* out, float x) { FormatNumber(out, kEncodedNumberSize, x, ""); }

void EncodeNumber(char* out, float x, float y) {
  EncodeNumber(out, x);
  char second[256];
  FormatNumber(second, sizeof second, y, ", ");
  // Appended after the first number, so out needs room for both texts: 1 and 2.5 give "1, 2.5000".
  std::strcat(out, second);
}

// --- the application's message handler --------------------------------------

void TApplicationMessages::message(const QString& title, const QString& text) {
  QMessageBox box;
  box.setIcon(QMessageBox::Information);
  // Replaces the Information icon, so it has to follow setIcon, which would otherwise overwrite
  // the picture.
  box.setIconPixmap(QIcon(QString::fromLatin1(kIconPath)).pixmap(64, 64));
  box.setWindowTitle(title);
  box.setText(text);
  box.exec();
}

void TApplicationMessages::report(const QString& text) {
  // Without a log window the text is dropped; callers that need it kept open the log first.
  if (gLogWindow) gLogWindow->AddText(text);
}

void TApplicationMessages::status(const QString& text) {
  // Must come before report, which discards text while there is no log window.
  openLog();
  // Status lines are short: at most 262 bytes of text, then a line feed.
  QByteArray bytes = text.toUtf8().left(262);
  // The cut counts bytes, so it can fall inside a multi-byte character; decoding then puts a
  // replacement character at the end.
  report(QString::fromUtf8(bytes) + QLatin1Char('\n'));
}

void TApplicationMessages::openLog() {
  // The new object isn't stored here: the next line relies on the constructor of TLogWindow
  // setting gLogWindow.
  if (!gLogWindow) new TLogWindow;
  gLogWindow->show();
}

void TApplicationMessages::beep() { QtDialogs()->beep(); }

bool TApplicationMessages::question(const QString& text, const QString& acceptLabel, const QString& rejectLabel,
                                    QWidget* parent) {
  // The temporary UTF-8 strings last until the constructor has returned, and by then the labels
  // hold their own copies.
  TTwoButtonDialog dialog(text.toUtf8().constData(), acceptLabel.toUtf8().constData(),
                          rejectLabel.toUtf8().constData(), parent);
  // A title set by a living TQuestionTitle replaces the default "Dialog"; an empty one leaves it.
  const QString title = TQuestionTitle::Current();
  if (!title.isEmpty()) dialog.setWindowTitle(title);
  return dialog.exec() == QDialog::Accepted;
}

namespace {
// The title in force for questions, empty while no TQuestionTitle has set one.
QString gQuestionTitle;
}  // namespace

// Saves the title in force and sets its own, and the destructor restores the saved one, so scopes
// nest: with "B" inside "A", questions show B and then A again. The objects must end in reverse
// order of creation, as local variables do.
TQuestionTitle::TQuestionTitle(const QString& title) : before(gQuestionTitle) { gQuestionTitle = title; }
TQuestionTitle::~TQuestionTitle() { gQuestionTitle = before; }
QString TQuestionTitle::Current() { return gQuestionTitle; }

bool TApplicationMessages::promptInteger(const QString& prompt, int& value) {
  const QString answer = AskNumber(prompt, QString::number(value));
  // Null means cancelled and leaves value untouched; an empty field that was accepted goes on to
  // the conversion.
  if (answer.isNull()) return false;
  value = answer.toInt();  // 0 when the field holds no integer
  return true;
}

bool TApplicationMessages::promptFloat(const QString& prompt, double& value) {
  // The starting text has six significant digits, so 1234.5678 is offered as 1234.57.
  const QString answer = AskNumber(prompt, QString::number(static_cast<float>(value), 'g', 6));
  if (answer.isNull()) return false;
  value = answer.toFloat();  // 0 when the field holds no number
  return true;
}

// File names are asked through the standard Qt handler, with the request passed on unchanged.
QString TApplicationMessages::saveFileName(const TFileDialogRequest& r) { return QtDialogs()->saveFileName(r); }
QString TApplicationMessages::openFileName(const TFileDialogRequest& r) { return QtDialogs()->openFileName(r); }

bool TApplicationMessages::promptIntegerInRange(const QString& title, const QString& label, int min, int max,
                                                int& value) {
  return QtDialogs()->promptIntegerInRange(title, label, min, max, value);
}

bool TApplicationMessages::chooseColor(QColor& colour) {
  QColorDialog dialog(colour, gToolWindow);
  // The caller's colour is written only after OK; cancelling keeps it as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  colour = dialog.selectedColor();
  return colour.isValid();
}

TSaveAnswer TApplicationMessages::askSaveChanges(const QString& text, QWidget* parent) {
  return QtDialogs()->askSaveChanges(text, parent);
}

bool TApplicationMessages::updateAvailable(const QString& running, const QString& newest) {
  TUpdateApplicationDialog dialog(running, newest);
  // The box is found by its object name; if the dialog has none by that name, the button texts
  // stay as they are.
  if (auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral(" Go to Update Page "));
  return dialog.exec() == QDialog::Accepted;
}

void InstallApplicationMessages() {
  // Repeated calls reuse the same handler and simply make it the current one again.
  if (!gInstalled) gInstalled = new TApplicationMessages;
  SetUserMessageHandler(gInstalled);
}

// Null when no handler of this class is the current one, so callers must test the result.
TApplicationMessages* ApplicationMessages() { return dynamic_cast<TApplicationMessages*>(GetUserMessageHandler()); }
