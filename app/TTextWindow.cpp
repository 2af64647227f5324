/*
 * Keeps one plain text in a QPlainTextEdit and carries it to disk, paper and PDF. Both
 * constructors build the editor first, because loading and printing go through it. Closing depends
 * on the document's own modified state, while the window's modified flag is set by PrintText. Save
 * and Save As meet in fileSave, whose result AttemptClose hands on to closeEvent, so a failed or
 * cancelled save keeps the window open.
 */
#include "app/TTextWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextStream>

#include "core/UserMessages.h"

TTextWindow::TTextWindow(const char* name) : TWindow(nullptr) {
  CreateTextArea();
  // Only the last component becomes the title: "/tmp/run.log" gives "run.log".
  setWindowTitle(name ? QFileInfo(QFile::decodeName(name)).fileName() : QStringLiteral("Text Window"));
  resize(600, 300);
}

TTextWindow::TTextWindow(const QString& path) : TWindow(nullptr) {
  CreateTextArea();
  resize(750, 620);
  LoadFile(path);
}

TTextWindow::~TTextWindow() = default;

void TTextWindow::CreateTextArea() {
  textEdit = new QPlainTextEdit(this);
  setCentralWidget(textEdit);
}

bool TTextWindow::LoadFile(const QString& path) {
  QString text;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    text = in.readAll();
    file.close();
  }
  // The path is kept even when the file could not be opened, so a later Save writes to it.
  fileName = path;
  textEdit->setPlainText(text);
  setWindowTitle(QFileInfo(path).fileName());
  return true;
}

void TTextWindow::PrintText(const char* text) {
  // Null text inserts nothing, yet the view still scrolls to the cursor and the window counts as
  // modified.
  if (text) textEdit->insertPlainText(QString::fromUtf8(text));
  textEdit->ensureCursorVisible();
  textEdit->viewport()->update();
  modified = true;
}

void TTextWindow::doCommandSave() { fileSave(); }

// The base window's Save As does nothing; here it asks for a name.
void TTextWindow::doCommandSaveAs() { fileSaveAs(); }

bool TTextWindow::fileSave() {
  // fileSaveAs stores a non-empty name before it calls back here, so the two cannot call each
  // other endlessly.
  if (fileName.isEmpty()) return fileSaveAs();
  QString target = fileName;
  // The suffix goes on a copy: "notes" is written as "notes.txt" while fileName stays "notes", and
  // the next save derives the same target again.
  if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".txt");
  // No explicit format: the suffix chooses it (odt, htm/html, txt); another
  // suffix writes nothing and fails.
  QTextDocumentWriter writer(target);
  const bool ok = writer.write(textEdit->document());
  if (ok) {
    textEdit->document()->setModified(false);
    modified = false;
  }
  return ok;
}

bool TTextWindow::fileSaveAs() {
  TFileDialogRequest request;
  request.caption = tr("Save as...");
  request.filter = tr("ODF files (*.odt);;HTML-Files (*.htm *.html);;All Files (*)");
  QString name = GetSaveFileName(request);
  if (name.isEmpty()) return false;
  const QString lower = name.toLower();
  // Other suffixes are kept and extended, so "notes.txt" becomes "notes.txt.odt".
  if (!lower.endsWith(".odt") && !lower.endsWith(".htm") && !lower.endsWith(".html")) name += QStringLiteral(".odt");
  fileName = name;
  return fileSave();
}

void TTextWindow::doCommandPrint() { filePrint(); }

TPrintJob TTextWindow::PrintJob() {
  TPrintJob job;
  job.parent = this;
  job.offerSelection = textEdit->textCursor().hasSelection();
  // The callback holds this window by pointer, so the window must outlive the job.
  job.paint = [this](QPagedPaintDevice* printer) { PrintTo(printer); };
  return job;
}

void TTextWindow::filePrint() { PrintWithDialog(PrintJob()); }

void TTextWindow::PrintTo(QPagedPaintDevice* printer) { textEdit->print(printer); }

void TTextWindow::filePrintPreview() {
  TPrintJob job;
  job.parent = this;
  job.paint = [this](QPagedPaintDevice* printer) { printPreview(printer); };
  PreviewPrint(job);
}

void TTextWindow::printPreview(QPagedPaintDevice* printer) { textEdit->print(printer); }

bool TTextWindow::filePrintPdf() {
  TFileDialogRequest request;
  request.caption = tr("Export PDF");
  request.filter = QStringLiteral("*.pdf");
  QString name = GetSaveFileName(request);
  if (name.isEmpty()) return false;
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".pdf");
  QTextDocument* document = textEdit->document();
  if (!PrintToPdf(name, [document](QPagedPaintDevice* printer) { document->print(printer); })) return false;
  // A file of zero bytes counts as not written.
  return QFileInfo(name).size() > 0;
}

void TTextWindow::DoSizeWindow(short width, short height) { resize(width, height); }

bool TTextWindow::AttemptClose() {
  if (!textEdit->document()->isModified()) return true;
  // Texts from the resource bundle cannot be saved back: they close without asking.
  if (fileName.startsWith(QStringLiteral(":/"))) return true;
  const TSaveAnswer answer = AskSaveChanges(
      QStringLiteral("The document has been modified.\nDo you want to save your changes?"), this);
  if (answer == TSaveAnswer::Cancel) return false;
  if (answer == TSaveAnswer::Save) return fileSave();
  // Discarding clears the state, so a further close does not ask again.
  textEdit->document()->setModified(false);
  return true;
}

void TTextWindow::closeEvent(QCloseEvent* event) {
  if (AttemptClose()) {
    event->accept();
    textEdit->document()->setModified(false);
    modified = false;
  } else {
    event->ignore();
  }
}
