// Printing goes through one seam: without the printing installed a window says
// so and prints nothing; with the printing of print/ the dialog is titled and
// offers the selection, and PDF pages come at the printer's high resolution.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include "app/Printing.h"
#include "app/TTextWindow.h"
#include "app/TWindow.h"
#include "print/PrinterPrinting.h"
#include "tests/common/TestSupport.h"

namespace {

// Puts the window in front for its Print command and takes it away again.
struct FrontWindow {
  // Keeps a bare pointer, so the window must outlive the guard. The destructor sets null and does
  // not bring back an earlier front window.
  explicit FrontWindow(TWindow* w) { gFrontWindow = w; }
  ~FrontWindow() { gFrontWindow = nullptr; }
};

// Reads the text of a PDF with the pdftotext program. A missing program, a timeout of 30 seconds
// or an error exit gives a marker text, so the caller's check fails with a readable reason.
QString PdfText(const QString& path) {
  QProcess p;
  p.start("pdftotext", {path, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(Printing, WithoutPrintingEachKindSaysSoOnceAndPrintsNothing) {
  // The installed printing is global; an empty TPrinting takes it out, whatever an earlier test
  // left.
  SetPrinting({});
  TTextWindow w("Notes");
  FrontWindow front(&w);
  ScriptedMessages().clear();
  w.doCommandPrint();
  ASSERT_EQ(ScriptedMessages().captured.size(), 1u);
  EXPECT_EQ(ScriptedMessages().captured[0].text, kNoPrintingText);
  // Emptied so that the count of 2 below covers one message from the preview and one from the PDF.
  ScriptedMessages().clear();
  PreviewPrint(w.PrintJob());
  EXPECT_FALSE(PrintToPdf("unused.pdf", w.PrintJob().paint));
  EXPECT_EQ(ScriptedMessages().captured.size(), 2u);
  EXPECT_FALSE(QFileInfo::exists("unused.pdf"));
}

TEST(Printing, WindowsHandTheirPagesToThePrinting) {
  std::vector<TPrintJob> jobs;
  TPrinting fake;
  // Records each job instead of printing it. It refers to the local vector, so it has to be
  // uninstalled before the vector goes away.
  fake.print = [&](const TPrintJob& job) {
    jobs.push_back(job);
    return true;
  };
  SetPrinting(fake);
  TWindow plain(nullptr);
  {
    FrontWindow front(&plain);
    plain.doCommandPrint();
  }
  plain.doCommandPrint();  // not in front: nothing
  TTextWindow text("Notes");
  text.textEdit->setPlainText("first\nsecond");
  // No guard puts this window in front, yet both of its calls hand over a job; with the one from
  // the plain window that makes three.
  text.doCommandPrint();
  QTextCursor c = text.textEdit->textCursor();
  // The cursor stands at the start after setPlainText, so this selects the whole text. It is a
  // copy, and the editor sees the selection only once it is set back.
  c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  text.textEdit->setTextCursor(c);
  text.doCommandPrint();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].parent, &plain);
  EXPECT_FALSE(jobs[0].offerSelection);
  EXPECT_EQ(jobs[1].parent, &text);
  EXPECT_FALSE(jobs[1].offerSelection) << "no selection yet";
  EXPECT_TRUE(jobs[2].offerSelection);
  for (const TPrintJob& job : jobs) EXPECT_TRUE(bool(job.paint));
  SetPrinting({});
}

TEST(Printing, PdfPagesComeAtHighResolutionWithThePageInsideThePaper) {
  InstallPrinting();
  ASSERT_TRUE(HasPrinting());
  QTemporaryDir dir;
  const QString path = dir.filePath("page.pdf");
  int dpi = 0;
  QRect page, paper;
  ASSERT_TRUE(PrintToPdf(path, [&](QPagedPaintDevice* printer) {
    dpi = printer->logicalDpiX();
    page = PrintablePageRect(*printer);
    paper = PaperRect(*printer);
    QPainter painter(printer);
    // Coordinates are printer dots: 100 of 1200 to the inch is a twelfth of an inch from the
    // origin.
    painter.drawText(QPoint(100, 100), "Zone axis 111");
  }));
  EXPECT_EQ(dpi, 1200);
  // A4 or Letter: about 8.3 or 8.5 inches wide.
  EXPECT_GT(paper.width(), 8 * 1200);
  // In dots A4 is about 9920 wide and Letter 10200, both between 9600 and 10800.
  EXPECT_LT(paper.width(), 9 * 1200);
  EXPECT_TRUE(paper.contains(page));
  EXPECT_GT(QFileInfo(path).size(), 0);
  EXPECT_TRUE(PdfText(path).contains("Zone axis 111"));
  SetPrinting({});
}

TEST(Printing, TheDialogIsTitledAndACancelledOnePrintsNothing) {
  InstallPrinting();
  TWindow w(nullptr);
  w.show();
  QString title;
  QTimer closer;
  // The dialog blocks the test in its own event loop, so a repeating timer has to close it from
  // inside. A tick that comes before the dialog is up finds nothing and the next one tries again.
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
      // Read before the reject, while the dialog is certain to exist.
      title = dialog->windowTitle();
      dialog->reject();
    }
  });
  closer.start();
  bool painted = false;
  TPrintJob job;
  job.parent = &w;
  job.paint = [&](QPagedPaintDevice*) { painted = true; };
  EXPECT_FALSE(PrintWithDialog(job));
  EXPECT_EQ(title, "Print Document");
  EXPECT_FALSE(painted);
  SetPrinting({});
}
