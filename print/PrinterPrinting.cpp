/*
 * Implements printing, print preview and PDF output with Qt, as three functions that
 * InstallPrinting registers together through SetPrinting. Each one creates its own high-resolution
 * QPrinter and hands it to the caller's painter, which draws the pages; an empty painter is
 * skipped.
 */
#include "print/PrinterPrinting.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

bool PrintJobWithDialog(const TPrintJob& job) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, job.parent);
  SetupPrintDialog(&dialog, job);
  // Cancelling returns before anything is painted; true means the dialog was accepted, even if
  // there was no painter to run.
  if (dialog.exec() != QDialog::Accepted) return false;
  if (job.paint) job.paint(&printer);
  return true;
}

void PreviewJob(const TPrintJob& job) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, job.parent);
  const TPagePainter paint = job.paint;
  // The preview can emit this signal again, for instance after a page setup change, so the painter
  // must be able to redraw the whole document.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [paint](QPrinter* target) {
    if (paint) paint(target);
  });
  preview.exec();
}

bool PrintPdf(const QString& path, const TPagePainter& paint) {
  if (path.isEmpty()) return false;
  QPrinter printer(QPrinter::HighResolution);
  // Format and file name are set before painting starts, because the printer opens its output at
  // that point.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  if (paint) paint(&printer);
  return true;
}

}  // namespace

void SetupPrintDialog(QPrintDialog* dialog, const TPrintJob& job) {
  dialog->setWindowTitle(QCoreApplication::translate("TWindow", "Print Document"));
  if (job.offerSelection) dialog->setOption(QAbstractPrintDialog::PrintSelection);
}

void InstallPrinting() {
  TPrinting printing;
  printing.print = &PrintJobWithDialog;
  printing.preview = &PreviewJob;
  printing.pdf = &PrintPdf;
  SetPrinting(std::move(printing));
}
