/*
 * Reads a picture file into a grey TImage and fits an image into a drawing area.
 * ReadBackgroundImage goes through a replaceable function pointer, whose default asks for a path,
 * checks that the file opens and hands it to ReadPictureAsImage. That function allocates the image
 * it returns, and the caller owns it.
 */
#include "drawing/BackgroundImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSettings>
#include <algorithm>

#include "image/TImage.h"
#include "core/UserMessages.h"

namespace {

TImage* ReadWithDialog() {
  QSettings settings;
  TFileDialogRequest request;
  request.caption = QStringLiteral("Open Image File");
  request.directory = settings.value(QStringLiteral("images/opendirectory"), QDir::homePath()).toString();
  request.filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif)");
  const QString path = GetOpenFileName(request);
  if (path.isEmpty()) return nullptr;
  QFile file(path);
  // Opened only to learn the system's reason for a failure; the decoding below opens the file
  // again by its path.
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return nullptr;
  }
  file.close();
  settings.setValue(QStringLiteral("images/opendirectory"), QFileInfo(path).absolutePath());
  TImage* image = ReadPictureAsImage(path);
  if (!image) PutMessage(QStringLiteral("Unable to open file %1: it is no picture this program reads.")
                             .arg(QFileInfo(path).fileName()));
  return image;
}

BackgroundImageReader gReader = ReadWithDialog;

}  // namespace

// A null reader is swapped for the default, so ReadBackgroundImage can call gReader unchecked.
void SetBackgroundImageReader(BackgroundImageReader reader) { gReader = reader ? reader : ReadWithDialog; }

TImage* ReadBackgroundImage() { return gReader(); }

TImage* ReadPictureAsImage(const QString& path) {
  QImage picture;
  if (!picture.load(path)) return nullptr;
  if (picture.width() > TImage::kMaxSide || picture.height() > TImage::kMaxSide) return nullptr;
  picture = picture.convertToFormat(QImage::Format_Grayscale8);
  auto* image = new TImage(picture.width(), picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    // QImage pads its scan lines to 4 bytes, so each row needs its own pointer.
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) image->SetPixel(x, y, row[x]);
  }
  image->Update(true);
  image->SetName(QFileInfo(path).fileName());
  return image;
}

QPoint PlaceBackgroundImage(TImage& image, int width, int height) {
  const int16_t iw = image.Width(), ih = image.Height();
  int dw = iw, dh = ih;
  const float rx = float(iw) / float(width), ry = float(ih) / float(height);
  // The larger ratio rules: 800 x 400 in 400 x 300 gives ratios 2 and 1.33, so the size becomes
  // 400 x 200, the corner (0, 50) and the returned centre (200, 150).
  if (rx > 1 || ry > 1) {
    const float m = std::max(rx, ry);
    dw = int(iw / m);
    dh = int(ih / m);
  }
  const int x0 = std::max(0, int((width - dw) * 0.5)), y0 = std::max(0, int((height - dh) * 0.5));
  image.SetRect(short(x0), short(y0), short(x0 + dw), short(y0 + dh));
  return QPoint(x0 + dw / 2, y0 + dh / 2);
}
