/*
 * Exercises the text window: loading a file, the question about unsaved changes, saving in the
 * format the suffix asks for, PDF export and printing. No dialog waits for a user. SaveAnswers
 * takes over the message handler for its lifetime and answers the save question, while file names
 * are queued in the shared ScriptedMessages. Results are read back from disk, partly with the
 * unzip and pdftotext programs, which must be installed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <deque>

#include "app/TTextWindow.h"
#include "print/PrinterPrinting.h"
#include "tests/common/TestSupport.h"

namespace {

// The scripted seam, answering "save the changes?" from its own queue (empty: Cancel).
class SaveAnswers : public TScriptedMessages {
 public:
  std::deque<TSaveAnswer> answers;
  // Counts every question, also one that finds the queue empty and gets Cancel.
  int asked = 0;
  // Registers its own address as the handler, so it must stay in place while it is in use. The
  // destructor puts the shared handler back, not whichever one was set before.
  explicit SaveAnswers(std::deque<TSaveAnswer> a) : answers(std::move(a)) { SetUserMessageHandler(this); }
  ~SaveAnswers() override { SetUserMessageHandler(&ScriptedMessages()); }
  TSaveAnswer askSaveChanges(const QString& text, QWidget*) override {
    ++asked;
    EXPECT_EQ(text, "The document has been modified.\nDo you want to save your changes?");
    if (answers.empty()) return TSaveAnswer::Cancel;
    TSaveAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Runs a program and returns what it printed. A failed start, a timeout of 30 seconds or an error
// exit gives a marker naming the program, which then shows up in the failed check.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(program);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the path so that a test can write a file and open it in one expression. The QFile closes
// on return, so the bytes are on disk by then.
QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads the same as an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window on a file whose text was then edited.
TTextWindow* EditedWindow(const QString& path) {
  auto* w = new TTextWindow(path);
  // The window deletes itself once a close is accepted, so the pointer may be used after a refused
  // close but not after a successful one.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->textEdit->moveCursor(QTextCursor::End);
  // Inserting marks the document as modified, which setPlainText would not do.
  w->textEdit->insertPlainText(" edited");
  return w;
}

}  // namespace

TEST(TextWindow, LoadsUtf8TextAndIsTitledAfterTheFile) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir.filePath("notes.cif"), "data_x\n_cell_length_a 5.43 \xc3\x85\n");
  TTextWindow w(path);
  EXPECT_EQ(w.windowTitle(), "notes.cif");
  EXPECT_EQ(w.fileName, path);
  // The bytes c3 85 are one character in UTF-8; read byte by byte they would give two.
  EXPECT_EQ(w.textEdit->toPlainText(), QString::fromUtf8("data_x\n_cell_length_a 5.43 \xc3\x85\n"));
  EXPECT_FALSE(w.textEdit->document()->isModified());
  TTextWindow missing(dir.filePath("absent.txt"));
  // A file that is not there gives an empty window that still bears its name.
  EXPECT_EQ(missing.textEdit->toPlainText(), "");
  EXPECT_EQ(missing.windowTitle(), "absent.txt");
  // The cast picks the constructor that takes a C string; null means no file and the default
  // title.
  TTextWindow empty(static_cast<const char*>(nullptr));
  EXPECT_EQ(empty.windowTitle(), "Text Window");
  EXPECT_TRUE(empty.fileName.isEmpty());
  EXPECT_EQ(empty.size(), QSize(600, 300));
  empty.PrintText("abc");
  EXPECT_EQ(empty.textEdit->toPlainText(), "abc");
  EXPECT_TRUE(empty.modified);
}

TEST(TextWindow, UnmodifiedTextClosesWithoutAQuestion) {
  QTemporaryDir dir;
  // With no answers queued a question would get Cancel and the close would fail, so success also
  // shows that nothing was asked.
  SaveAnswers script({});
  TTextWindow w(WriteFile(dir.filePath("a.txt"), "hello"));
  EXPECT_TRUE(w.close());
  EXPECT_EQ(script.asked, 0);
}

TEST(TextWindow, CancelKeepsTheWindowDiscardClosesSaveWritesFirst) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir.filePath("a.txt"), "hello");
  // The answers are used in order: the first close is cancelled, the second discards the edit.
  SaveAnswers script({TSaveAnswer::Cancel, TSaveAnswer::Discard});
  TTextWindow* w = EditedWindow(path);
  EXPECT_FALSE(w->close());
  EXPECT_EQ(w->textEdit->toPlainText(), "hello edited");
  EXPECT_TRUE(w->close());
  EXPECT_EQ(ReadFile(path), "hello");
  EXPECT_EQ(script.asked, 2);

  // The first window is gone after its accepted close and the queue is used up, so both are set up
  // anew.
  script.answers = {TSaveAnswer::Save};
  w = EditedWindow(path);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(ReadFile(path), "hello edited") << "plain text, as the .txt suffix asks";
}

TEST(TextWindow, AFailedSaveKeepsTheQuestionAtClose) {
  QTemporaryDir dir;
  // A downloaded answer with a suffix the writer does not know.
  const QString path = WriteFile(dir.filePath("answer.json"), "{}");
  SaveAnswers script({TSaveAnswer::Save, TSaveAnswer::Discard});
  TTextWindow* w = EditedWindow(path);
  // A direct save asks no question, so only the two closes below count in asked.
  EXPECT_FALSE(w->fileSave());
  EXPECT_EQ(ReadFile(path), "{}") << "nothing written";
  EXPECT_TRUE(w->textEdit->document()->isModified());
  EXPECT_FALSE(w->close()) << "Save failed, so the window stays";
  EXPECT_TRUE(w->close()) << "asked again, then discarded";
  EXPECT_EQ(script.asked, 2);
}

TEST(TextWindow, ResourceTextsCloseWithoutAQuestion) {
  SaveAnswers script({});
  // A path starting with ":/" names a Qt resource, which cannot be written, so there is nothing to
  // ask. The path alone decides this; the resource need not exist.
  auto* w = new TTextWindow(QStringLiteral(":/no/such/resource.txt"));
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->textEdit->insertPlainText("changed");
  ASSERT_TRUE(w->textEdit->document()->isModified());
  EXPECT_TRUE(w->close());
  EXPECT_EQ(script.asked, 0);
}

TEST(TextWindow, SaveAsAddsOdtAndWritesOpenDocumentText) {
  QTemporaryDir dir;
  TTextWindow w(static_cast<const char*>(nullptr));
  w.textEdit->setPlainText("Lattice parameter 4.05 A");
  ScriptedMessages().fileAnswers = {dir.filePath("report")};
  ASSERT_TRUE(w.fileSaveAs());
  const QString odt = dir.filePath("report.odt");
  // The window takes over the name with the added suffix, unlike the log window, which keeps the
  // name as answered.
  EXPECT_EQ(w.fileName, odt);
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::SaveFile), std::vector<QString>{"Save as..."});
  // An OpenDocument file is a zip archive whose entry "mimetype" names the format; -p prints an
  // entry to the output.
  EXPECT_EQ(RunTool("unzip", {"-p", odt, "mimetype"}), "application/vnd.oasis.opendocument.text");
  EXPECT_TRUE(RunTool("unzip", {"-p", odt, "content.xml"}).contains("Lattice parameter 4.05 A"));
  EXPECT_FALSE(w.textEdit->document()->isModified());
}

TEST(TextWindow, CapitalHtmlKeepsItsNameAndIsHtml) {
  QTemporaryDir dir;
  TTextWindow w(static_cast<const char*>(nullptr));
  w.textEdit->setPlainText("a < b");
  ScriptedMessages().fileAnswers = {dir.filePath("PAGE.HTML")};
  ASSERT_TRUE(w.fileSaveAs());
  // The suffix is matched without regard to letter case, and the name is not changed to lower
  // case.
  EXPECT_EQ(w.fileName, dir.filePath("PAGE.HTML"));
  const QByteArray html = ReadFile(dir.filePath("PAGE.HTML"));
  EXPECT_TRUE(html.contains("<html")) << html.constData();
  EXPECT_TRUE(html.contains("a &lt; b"));
}

TEST(TextWindow, CancelledSaveAsChangesNothing) {
  TTextWindow w(static_cast<const char*>(nullptr));
  w.textEdit->setPlainText("x");
  // Set by hand because setPlainText leaves the document unmodified; the check below needs a flag
  // that could be lost.
  w.textEdit->document()->setModified(true);
  // No file name is queued, which counts as a cancel.
  EXPECT_FALSE(w.fileSaveAs());
  EXPECT_TRUE(w.fileName.isEmpty());
  EXPECT_TRUE(w.textEdit->document()->isModified());
}

TEST(TextWindow, PdfExportAddsTheSuffixAndHoldsTheText) {
  QTemporaryDir dir;
  TTextWindow w(static_cast<const char*>(nullptr));
  w.textEdit->setPlainText("Zone axis 110\nCamera length 300 mm");
  // The export goes through the installed printing, so it has to be in place first.
  InstallPrinting();
  ScriptedMessages().fileAnswers = {dir.filePath("export")};
  ASSERT_TRUE(w.filePrintPdf());
  const QString pdf = dir.filePath("export.pdf");
  ASSERT_TRUE(QFileInfo::exists(pdf));
  const QString text = RunTool("pdftotext", {pdf, "-"});
  EXPECT_TRUE(text.contains("Zone axis 110")) << text.toStdString();
  EXPECT_TRUE(text.contains("Camera length 300 mm"));
  // The only queued name went to the first export.
  EXPECT_FALSE(w.filePrintPdf()) << "no name: nothing written";
}

TEST(TextWindow, PrintingASelectionPrintsOnlyTheSelection) {
  QTemporaryDir dir;
  TTextWindow w(static_cast<const char*>(nullptr));
  w.textEdit->setPlainText("first line\nsecond line");
  {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &w);
    // Prepares the dialog without running it, so its options can be read with no user present.
    SetupPrintDialog(&dialog, w.PrintJob());
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_EQ(dialog.windowTitle(), "Print Document");
  }
  QTextCursor c = w.textEdit->textCursor();
  c.movePosition(QTextCursor::End);
  // From the end back to the start of the last block, which selects "second line" and nothing of
  // the first.
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  w.textEdit->setTextCursor(c);
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, &w);
  SetupPrintDialog(&dialog, w.PrintJob());
  EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
  // What the dialog hands back when the user chose the selection.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("sel.pdf"));
  printer.setPrintRange(QPrinter::Selection);
  // PrintTo follows the print range of the printer it is given, so the dialog itself is not needed
  // here.
  w.PrintTo(&printer);
  const QString text = RunTool("pdftotext", {dir.filePath("sel.pdf"), "-"});
  EXPECT_TRUE(text.contains("second line")) << text.toStdString();
  EXPECT_FALSE(text.contains("first line"));
}
