// The graph window's commands: copy and paste, the curves as a text file, the
// File menu refresh, the context menu with the style dialog, and the images
// derived from the graph's image (transform, inverse transform, negation,
// power spectrum), each shown in a window of its own.

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TDisplayObjectList.h"
#include "app/TGraphStyleDialog.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "drawing/TAreaSelection.h"
#include "image/TImage.h"
#include "imagewindow/PasteDocuments.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"

namespace {

// printf's numbers with a decimal point whatever the user's locale, for the
// life of the object.
class CNumericLocale {
 public:
  // If the locale cannot be created, c stays null and the current one remains in force. The switch
  // affects the calling thread alone.
  CNumericLocale() : c(newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr))), previous(c ? uselocale(c) : nullptr) {}
  ~CNumericLocale() {
    if (c) {
      // The previous locale must be back in force before this one is freed, since a locale in use
      // may not be released.
      uselocale(previous);
      freelocale(c);
    }
  }
  // A copy would restore and free the same locale a second time.
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  // The order of these two fields matters: previous is initialised from c, so c has to be declared
  // first.
  locale_t c;
  locale_t previous;
};

// Shows a derived image on its own; it stays with nobody when no window took it.
void ShowOnItsOwn(TImage* image, const QString& name) {
  if (!image) return;
  image->SetName(name);
  // Display returning false means no window took the image over, so it is deleted here; callers
  // must not touch the pointer afterwards.
  if (!image->Display(nullptr, nullptr)) delete image;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clipboard

void TGraphWindow::doCommandCopy() {
  if (gFrontWindow != this || !image || !gClipBoard) return;
  gClipBoard->AddObjectToClipBoard(image->Copy());
  SetClipBoardIsConverted(false);
}

// With the option key down, a graph image is appended as further curves of this window; otherwise
// an image opens in a window of its own. Other kinds of object go to PasteAsOwnDocument.
void TGraphWindow::doCommandPaste() {
  if (gFrontWindow != this || !gClipBoard) return;
  TObject* clip = gClipBoard->ClipObject();
  if (!clip) return;
  switch (clip->GetObjectType()) {
    case FourCC("imag"): {
      auto* other = static_cast<TImage*>(clip);
      const int mode = other->displayMode;
      const bool graph = mode == kDisplayRealRowGraph || mode == kDisplayGraph || mode == kDisplayComplexRowGraph;
      if (OptionKeyDown() && graph) {
        if (lineTrace) {
          WriteStatus("Cannot Paste Graph into an active line trace");
          return;
        }
        // Real-space curves count x from zero and Fourier ones from a centred index, so the two
        // are not mixed on one axis.
        if (!image || other->realSpace != image->realSpace) return;
        AddGraph(other);
        return;
      }
      // The new window gets a copy, and the clipboard keeps its image for the next paste.
      ShowOnItsOwn(new TImage(other, nullptr), QStringLiteral("untitled"));
      return;
    }
    default: PasteAsOwnDocument(clip); return;
  }
}

// ---------------------------------------------------------------------------
// Text export

void TGraphWindow::doCommandSave() {
  if (gFrontWindow != this) return;
  QSettings settings;
  const QString folder = settings.value("structurefile/opendirectory", QDir::homePath()).toString();
  TFileDialogRequest request;
  request.caption = tr("Save Graph Data as Text File:");
  request.directory = folder + "/graph_data.txt";
  request.filter = tr("Text (*.txt)");
  QString name = GetSaveFileName(request);
  // An empty name means the dialog was cancelled, and nothing is written.
  if (!name.isEmpty()) Save(name);
}

void TGraphWindow::doCommandSaveAs() {
  if (gFrontWindow != this) return;
  doCommandSave();
}

// Writes the curves one after another, each as a heading line followed by one line of x, tab and y
// per column of the data.
bool TGraphWindow::Save(QString& path) {
  const QByteArray fileName = QFile::encodeName(path);
  FILE* file = std::fopen(fileName.constData(), "wb");
  if (!file) {
    PutMessage(QStringLiteral("Unable to open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  bool written = true;
  {
    // The inner block limits the locale change to the number output; the user's locale is back
    // before the file is closed or a message appears.
    CNumericLocale numbers;
    const int64_t p = DataWidth();
    // Only curves whose two rows the data array holds.
    const int64_t rows = graphData ? graphData->height : 0;
    // Every curve needs an x row and a y row, so an array of 6 rows allows 3 curves at most, and a
    // missing array none.
    const int64_t curves = std::min<int64_t>(numGraphs, rows / 2);
    for (int64_t i = 0; i < curves && written; ++i) {
      const float* x = graphData->data + size_t(i * p);
      const float* y = graphData->data + size_t((numGraphs + i) * p);
      written = std::fputs("Real\tImaginary\n", file) >= 0;
      for (int64_t j = 0; j < p && written; ++j)
        written = std::fprintf(file, "%f\t%f\n", double(x[j]), double(y[j])) > 0;
    }
  }
  // Output is buffered, so a full disk may show up no earlier than the final flush in fclose; its
  // result counts as part of the writing.
  if (std::fclose(file) != 0) written = false;
  if (!written) PutMessage(QStringLiteral("The graph data could not be written completely to %1").arg(path));
  return written;
}

bool TGraphWindow::SaveContent(QString&) { return true; }

void TGraphWindow::on_actionFileMenuAboutToShow() {
  // The base class runs first, so that the enabling below has the last word on the two save
  // actions.
  TWindow::on_actionFileMenuAboutToShow();
  if (gFrontWindow != this) return;
  for (const char* name : {"actionSave", "actionSave_As"})
    if (QAction* action = FindSharedAction(name)) action->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Context menu: a selected object's own, else the style dialog

void TGraphWindow::contextMenuEvent(QContextMenuEvent* event) {
  QPoint p = event->pos();
  TObject* hit = displayList ? displayList->GetListObject(p) : nullptr;
  if (hit && hit->IsSelected()) {
    hit->contextMenuEvent(event);
    return;
  }
  // The dialog is made on the first request and kept. The chosen curve and the position at the
  // pointer are set that once; later requests show it again as it was left.
  if (!optionsWindow) {
    optionsWindow = new TGraphOptionsWindow(this);
    optionsWindow->curve = int(chosenGraph);
    optionsWindow->Update();
    optionsWindow->move(event->globalPos());
  }
  optionsWindow->show();
}

// ---------------------------------------------------------------------------
// Derived images

void TGraphWindow::doFFT() {
  if (!image) return;
  const QString name = QStringLiteral("Fourier Transform of ") + image->name;
  TImage* copy = nullptr;
  // The cast gives null both without a selection and for another kind of object, and then the
  // whole image is transformed.
  auto* selection = dynamic_cast<TAreaSelection*>(currentSelection);
  if (selection) {
    // The selection lies in window pixels; the graph's image is one row of
    // samples per curve: its x extent picks the samples, every row is kept.
    FRect r = selection->SelectionRect();
    selection->ObjectToScreen(r);
    double gLeft = 0, gRight = 0, unused = 0;
    GetGraphXYFromWindowPosition(std::min(r.left, r.right), 0, gLeft, unused);
    GetGraphXYFromWindowPosition(std::max(r.left, r.right), 0, gRight, unused);
    // A scale of zero would divide by zero in the index calculation, so it counts as 1.
    const double scale = image->scaleX != 0 ? image->scaleX : 1.0;
    // The x position of sample 0: the offset in real space, otherwise half the width to the left
    // of zero, rounded down, so a width of 5 starts at -2 steps.
    const double origin = image->realSpace ? image->offsetX : -(image->width / 2) * scale;
    // Rounding inwards keeps just the samples inside the selection. With scale 0.5 and origin 0, a
    // range of 1.2 to 3.1 gives first = 3 and last = 6, hence left = 3, right = 7 and four
    // samples.
    const double first = std::ceil((std::min(gLeft, gRight) - origin) / scale);
    const double last = std::floor((std::max(gLeft, gRight) - origin) / scale);
    // The clamp is done in double because converting a value beyond the range of int is undefined.
    const int left = int(std::max(0.0, std::min(double(image->width), first)));
    const int right = int(std::max(0.0, std::min(double(image->width), last + 1)));
    // This catches a selection beside the data and one lying between two neighbouring samples:
    // positions 2.4 to 2.8 give left = 3 and right = 3.
    if (right - left < 1) {
      PutMessage(QStringLiteral("The selection holds no point of the graph."));
      return;
    }
    const TRect part{left, 0, right, image->height};
    copy = new TImage(image, &part);
  } else {
    copy = new TImage(image, nullptr);
  }
  // The transform works on the copy, so a failure costs just that copy and the graph stays as it
  // was.
  if (!copy->ForwardTransform()) {
    delete copy;
    return;
  }
  ShowOnItsOwn(copy, name);
}

void TGraphWindow::doInverseFFT() {
  if (!image) return;
  const QString name = QStringLiteral("Inverse Fourier Transform of ") + image->name;
  auto* copy = new TImage(image, nullptr);
  if (!copy->InverseTransform(false, kShowModulus)) {
    delete copy;
    return;
  }
  ShowOnItsOwn(copy, name);
}

void TGraphWindow::doInvert() {
  if (!image) return;
  const QString name = QStringLiteral("Inverse of ") + image->name;
  auto* copy = new TImage(image, nullptr);
  copy->Invert();
  ShowOnItsOwn(copy, name);
}

void TGraphWindow::doPowerSpectrum() {
  if (!image) return;
  const QString name = QStringLiteral("Power Spectrum of ") + image->name;
  TImage* spectrum = image->PowerSpectrum();
  if (!spectrum) return;
  // The spectrum is a separate image owned here, so it can be negated in place without a further
  // copy.
  spectrum->Invert();
  ShowOnItsOwn(spectrum, name);
}
