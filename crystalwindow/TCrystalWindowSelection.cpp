// Select all, background colour and image, randomize and save the window as an image.
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QStatusBar>
#include <QDir>
#include <cmath>

#include "core/Colors.h"
#include "core/TImage.h"
#include "core/UserMessages.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/TAreaSelection.h"
#include "drawing/TCrystalDrawingArea.h"

namespace {

// The least image reader: a picture file through the open dialog, as grey
// float pixels (luminance 0 .. 255).
TImage* ReadImageWithDialog() {
  QSettings settings;
  TFileDialogRequest request;
  request.caption = QStringLiteral("Open Image");
  request.directory = settings.value(QStringLiteral("images/opendirectory"), QDir::homePath()).toString();
  request.filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif)");
  const QString path = GetOpenFileName(request);
  if (path.isEmpty()) return nullptr;
  return ImageFromFile(path);
}

}  // namespace

TImage* ImageFromFile(const QString& path) {
  QImage picture;
  if (!picture.load(path)) return nullptr;
  if (picture.width() > TImage::kMaxSide || picture.height() > TImage::kMaxSide) return nullptr;
  picture = picture.convertToFormat(QImage::Format_Grayscale8);
  auto* image = new TImage(picture.width(), picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) image->SetPixel(x, y, row[x]);
  }
  image->Update(true);
  image->SetName(QFileInfo(path).fileName());
  return image;
}


void TCrystalWindow::doCommandSelectAll() {
  if (!IsFront() || !crystal) return;
  T3DSelection* s = nullptr;
  if (renderer == kQPainterRenderer && crystalArea && crystalArea->current3DSelection)
    s = crystalArea->current3DSelection->CrystalSelection();
  crystal->selectAllAtoms(s);
  // The selection shows only as a colour; the status line says how many it took.
  int selected = 0;
  for (int i = 0; i < crystal->screenAtomCount && crystal->screenAtoms; ++i)
    if (crystal->screenAtoms[i].drawingState == kDrawSelected) ++selected;
  statusBar()->showMessage(selected == 1 ? tr("1 atom selected") : tr("%1 atoms selected").arg(selected));
  if (crystalArea) crystalArea->update();
}

void TCrystalWindow::doCommandCustomBackground() {
  if (!IsFront()) return;
  QColor colour;
  ConvertRGBColorToQColor(&backgroundColor, &colour);
  ChooseColor(&colour);  // cancelled: the colour stays as it was
  windowColor = kWindowColorCustom;
  ConvertQColorToRGBColor(&colour, &backgroundColor);
  if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->windowColor = kWindowColorCustom;
  update();
}

void TCrystalWindow::doCommandLoadBackgroundImage() {
  if (!IsFront() || !crystalArea) return;
  if (crystalArea->backgroundImage) crystalArea->removeBackgroundImage();
  TImage* image = ReadImageWithDialog();
  if (!image) {
    update();
    return;
  }
  crystalArea->setBackgroundImage(image);
  const short W = static_cast<short>(crystalArea->width()), H = static_cast<short>(crystalArea->height());
  short w = image->Width(), h = image->Height();
  const float rx = float(w) / W, ry = float(h) / H;
  if (rx > 1 || ry > 1) {
    const float r = std::max(rx, ry);
    w = static_cast<short>(w / r);
    h = static_cast<short>(h / r);
  }
  const short mx = static_cast<short>(std::max(0, int((W - w) / 2))), my = static_cast<short>(std::max(0, int((H - h) / 2)));
  image->SetRect(mx, my, static_cast<short>(mx + w), static_cast<short>(my + h));
  crystalArea->imageCenter = QPoint(mx + w / 2, my + h / 2);
  crystalArea->imageScaled = false;
  update();
}

void TCrystalWindow::doCommandRemoveBackgroundImage() {
  if (!IsFront() || !crystalArea) return;
  if (crystalArea->backgroundImage) {
    crystalArea->removeBackgroundImage();
    update();
  }
  crystalArea->imageScaled = false;
}

void TCrystalWindow::doCommandRandomizeAtoms() {
  if (!IsFront() || !crystal) return;
  RandomizeData options = gRandomizeData;
  // Until the randomize dialog exists the amplitude alone is asked.
  double amplitude = options.amplitude;
  const bool accepted = GetFloat("Maximum displacement of the atoms (Angstrom):", &amplitude) && amplitude > 0;
  options.amplitude = static_cast<float>(amplitude);
  // A cancelled dialog moves no atom.
  if (!accepted) return;
  gRandomizeData = options;
  TSelection* area2D =
      crystalArea && crystalArea->currentSelection ? crystalArea->currentSelection->CrystalSelection() : nullptr;
  T3DSelection* area3D =
      crystalArea && crystalArea->current3DSelection ? crystalArea->current3DSelection->CrystalSelection() : nullptr;
  if (area3D) crystal->RandomizeAtoms(gRandomizeData, area3D);
  else if (area2D) crystal->RandomizeAtoms(gRandomizeData, area2D);
  else crystal->RandomizeAtoms(gRandomizeData, false);
  if (crystalArea) crystalArea->update();
  update();
}

void TCrystalWindow::doCommandSaveScreen() {
  if (!IsFront()) return;
  const QString folder = crystal && crystal->hasFile ? crystal->fileInfo.absolutePath() : QStringLiteral("/");
  // The picture leaves out the status bar and the zone axis.
  SaveScreenPicture(folder + QLatin1Char('/') + windowTitle(), [this] {
    QPixmap pixmap(width() & ~1, height() & ~1);
    pixmap.fill(Qt::transparent);
    statusBar()->hide();
    const bool zoneAxis = crystal ? crystal->drawZoneAxis : false;
    if (crystal) crystal->drawZoneAxis = false;
    render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    statusBar()->show();
    if (crystal) crystal->drawZoneAxis = zoneAxis;
    return pixmap;
  });
}
