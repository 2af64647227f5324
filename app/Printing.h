#pragma once
// Printing as the windows use it. The print dialog, the preview and PDF output
// stand on Qt Print Support, which the program loads only when something is
// printed: the print folder installs the real printing (a module the program
// loads on first use). A window hands over how to paint its pages; the printer
// itself is made behind this seam.

#include <QRect>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

// Paints the document on the printer's pages.
using TPagePainter = std::function<void(QPagedPaintDevice* printer)>;

struct TPrintJob {
  QWidget* parent = nullptr;
  // The dialog offers printing only the selection (the printer then says so).
  bool offerSelection = false;
  TPagePainter paint;
};

struct TPrinting {
  // The "Print Document" dialog on a high-resolution printer; paints the pages
  // when accepted. True when printed.
  std::function<bool(const TPrintJob&)> print;
  // The modal print preview of a high-resolution printer.
  std::function<void(const TPrintJob&)> preview;
  // Paints the pages into a high-resolution PDF file. True when started.
  std::function<bool(const QString& path, const TPagePainter&)> pdf;
};
// Empty members mean no printing of that kind.
void SetPrinting(TPrinting printing);
const TPrinting& Printing();
bool HasPrinting();

// Through the installed printing; without it, one message says printing is
// missing and nothing is printed.
bool PrintWithDialog(const TPrintJob& job);
void PreviewPrint(const TPrintJob& job);
bool PrintToPdf(const QString& path, const TPagePainter& paint);
inline constexpr const char* kNoPrintingText = "Quarvel cannot print: its printing is not installed.";

// Paints the window centred on the printable page, filling it with its aspect kept.
void PaintWindowOnPages(QWidget* window, QPagedPaintDevice* printer);

// The printable area and the whole paper of a printer's page, in its device pixels.
QRect PrintablePageRect(const QPagedPaintDevice& printer);
QRect PaperRect(const QPagedPaintDevice& printer);
