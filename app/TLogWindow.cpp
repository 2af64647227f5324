/*
 * Shows inserted text in a plain-text editor, saves it under a name the user picks and refuses to
 * close until gIsQuitting is set. The constructor registers the window in gLogWindow, which the
 * free functions here test before use. Saving ends in fileSave, which turns to fileSaveAs while
 * savedName is empty. TString works apart from the window: all text it takes in passes through
 * append, which handles allocation, line feeds and length.
 */
#include "app/TLogWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextDocumentWriter>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/TToolWindow.h"
#include "core/FourCC.h"
#include "core/UserMessages.h"

TLogWindow* gLogWindow = nullptr;
QPoint gWindowPosition(-1, -1);

namespace {
// The palette's right edge, or where it stands at start-up when there is none.
int PaletteRightEdge() {
  if (!gToolWindow) return 63;
  const QRect g = gToolWindow->geometry();
  return g.x() + g.width() - 1;
}

QAction* ApplicationAction(const char* name) {
  QCoreApplication* app = QCoreApplication::instance();
  return app ? app->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}
}  // namespace

void setWindowPosition() {
  // An x other than -1 means the position is already set. The log window's constructor calls this
  // before setting gLogWindow, so with no palette and no earlier log the result is (53, 170). A
  // log at y 40 with height 100 would give y 143.
  if (gWindowPosition.x() != -1) return;
  int y = 170;
  if (gLogWindow) {
    const QRect g = gLogWindow->geometry();
    y = g.y() + g.height() - 1 + 4;
  }
  gWindowPosition = QPoint(PaletteRightEdge() - 10, y);
}

TLogWindow::TLogWindow() : TWindow(nullptr) {
  setWindowPosition();
  text = new QPlainTextEdit(this);
  setCentralWidget(text);
  QFont font(QStringLiteral("geneva"), 12);
  text->setFont(font);
  text->setTabStopDistance(40.0);
  kind = FourCC("logW");
  setGeometry(PaletteRightEdge() + 2, 40, 750, 100);
  gLogWindow = this;
  setWindowTitle(QStringLiteral("Log Window"));
}

TLogWindow::~TLogWindow() {
  if (gLogWindow == this) gLogWindow = nullptr;
}

void TLogWindow::AddText(const char* t) {
  if (t) AddText(QString::fromUtf8(t));
}

void TLogWindow::AddText(const QString& t) {
  text->insertPlainText(t);
  text->ensureCursorVisible();
  text->viewport()->update();
}

void TLogWindow::doCommandClear() {
  text->clear();
  text->viewport()->update();
}

void TLogWindow::doCommandSave() { fileSaveAs(); }

bool TLogWindow::fileSaveAs() {
  TFileDialogRequest request;
  request.caption = tr("Save as...");
  request.directory = QStringLiteral("Log.txt");
  request.filter = tr("*.txt");
  const QString name = GetSaveFileName(request);
  if (name.isEmpty()) return false;
  // Stored before fileSave runs, which would otherwise call back here. A cancelled dialog keeps
  // the earlier name.
  savedName = name;
  return fileSave();
}

bool TLogWindow::fileSave() {
  if (savedName.isEmpty()) return fileSaveAs();
  text->document()->setModified(false);
  modified = false;
  QString target = savedName;
  // The writer picks its format from the suffix, so the bare name "Log" is written as "Log.txt";
  // savedName stays as chosen.
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".txt");
  QTextDocumentWriter writer(target);
  const bool ok = writer.write(text->document());
  if (ok) text->document()->setModified(false);
  return ok;
}

void TLogWindow::on_actionFileMenuAboutToShow() {
  if (gFrontWindow == this) {
    // The window base turns the document commands off; the log closes only
    // while the program quits.
    TWindow::on_actionFileMenuAboutToShow();
    if (QAction* close = ApplicationAction("actionClose")) close->setEnabled(false);
  }
  if (QAction* save = ApplicationAction("actionSave")) {
    save->setEnabled(text->document()->isModified() && !text->document()->isEmpty());
    save->setText(QStringLiteral("Save \"%1\"...").arg(windowTitle()));
  }
  if (QAction* saveAs = ApplicationAction("actionSave_As")) {
    saveAs->setEnabled(!savedName.isEmpty());
    saveAs->setText(QStringLiteral("Save As..."));
  }
}

bool TLogWindow::AttemptClose() { return gIsQuitting; }

void TLogWindow::closeEvent(QCloseEvent* event) {
  if (gIsQuitting)
    event->accept();
  else
    event->ignore();
}

void TLogWindow::DoSizeWindow(short width, short height) { resize(width, height); }

void ClearLogWindow(bool save) {
  if (!gLogWindow) return;
  if (save) gLogWindow->doCommandSave();
  gLogWindow->doCommandClear();
  // Lets the emptied window repaint at once; other pending events can run here too.
  QCoreApplication::processEvents();
}

// --- TString ----------------------------------------------------------------

char* HasLineFeed(const char* t) {
  if (!t) return nullptr;
  const char* slash = std::strchr(t, '\\');
  return slash && slash[1] == 'n' ? const_cast<char*>(slash) : nullptr;
}

void TString::FixLineFeeds() {
  // Two characters replace two, so the length stays the same. Each pass removes the first
  // backslash, exposing the next; the loop stops at one not followed by "n", leaving later pairs
  // unchanged.
  while (char* at = HasLineFeed(text)) {
    at[0] = ' ';
    at[1] = '\n';
  }
}

void TString::SetString(const char* s) {
  std::free(text);
  text = nullptr;
  length = 0;
  if (s) append(s);
}

void TString::append(const char* s) {
  if (!s) return;
  const size_t add = std::strlen(s);
  // The joined text is built before the old buffer is freed, so s may point into it, and a failed
  // allocation leaves the string unchanged. Appending "cd" to "ab" takes 5 bytes, the last for the
  // NUL that add + 1 copies.
  char* grown = static_cast<char*>(std::malloc(length + add + 1));
  if (!grown) return;
  if (text) std::memcpy(grown, text, length);
  std::memcpy(grown + length, s, add + 1);
  std::free(text);
  text = grown;
  // Runs over the joined text, so a backslash ending the old part and an "n" starting the new one
  // also become a line feed.
  FixLineFeeds();
  length = static_cast<int>(std::strlen(text));
}

TString::TString(const char* s) { SetString(s); }
TString::TString(const TString& other) { SetString(other.text); }
TString::TString(const TString* other) { SetString(other ? other->text : nullptr); }
TString::~TString() { std::free(text); }

TString& TString::operator=(const TString& other) {
  // SetString frees the text before reading its argument, so self-assignment must be skipped.
  if (this != &other) SetString(other.length > 0 ? other.text : nullptr);
  return *this;
}

TString& TString::operator+=(const TString& other) {
  if (this == &other) {
    const TString copy(other);
    append(copy.text);
  } else {
    append(other.text);
  }
  return *this;
}

TString& TString::operator+=(const char* s) {
  append(s);
  return *this;
}

TString& TString::operator+=(float value) {
  char number[256];
  std::snprintf(number, sizeof number, "%f", static_cast<double>(value));
  append(number);
  return *this;
}

TString& TString::operator+=(long value) {
  char number[256];
  std::snprintf(number, sizeof number, "%ld", value);
  append(number);
  return *this;
}

void TString::GetString(char* out) const {
  // The caller's buffer needs length + 1 bytes. An empty string writes nothing, not even a NUL.
  if (length != 0) std::memcpy(out, text, length + 1);
}
