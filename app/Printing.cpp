/*
 * Keeps one set of printing functions for the process and forwards each print, preview or PDF
 * request to it. SetPrinting replaces the whole set; a request whose function is empty shows a
 * message instead, and those that return a result give false.
 */
#include "app/Printing.h"

#include <QPagedPaintDevice>

#include "core/UserMessages.h"

namespace {
// Built on first use, so installing is possible even during static initialisation.
TPrinting& Installed() {
  static TPrinting printing;
  return printing;
}
}  // namespace

void SetPrinting(TPrinting printing) { Installed() = std::move(printing); }
const TPrinting& Printing() { return Installed(); }
// True only when all three are present; a partly filled set still serves the functions it has.
bool HasPrinting() { return Installed().print && Installed().preview && Installed().pdf; }

bool PrintWithDialog(const TPrintJob& job) {
  // A copy: the call may install the real printing over this one.
  const auto print = Installed().print;
  if (!print) {
    PutMessage(QString::fromLatin1(kNoPrintingText));
    return false;
  }
  return print(job);
}

void PreviewPrint(const TPrintJob& job) {
  const auto preview = Installed().preview;
  if (!preview) {
    PutMessage(QString::fromLatin1(kNoPrintingText));
    return;
  }
  preview(job);
}

bool PrintToPdf(const QString& path, const TPagePainter& paint) {
  const auto pdf = Installed().pdf;
  if (!pdf) {
    PutMessage(QString::fromLatin1(kNoPrintingText));
    return false;
  }
  return pdf(path, paint);
}

// A printer's resolution is its device's dots per inch.
QRect PrintablePageRect(const QPagedPaintDevice& printer) {
  return printer.pageLayout().paintRectPixels(printer.logicalDpiX());
}

QRect PaperRect(const QPagedPaintDevice& printer) { return printer.pageLayout().fullRectPixels(printer.logicalDpiX()); }
