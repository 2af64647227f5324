/*
 * Turns window contents into a picture file and brings a background picture into a window. Saving
 * runs from file dialog to format choice, size check, painting and writing, and each step can end
 * it with false. The caller's callbacks do the window-specific work: one paints the pixmap, the
 * other takes over the loaded image, so no window type is needed here.
 */
#include "drawing/WindowPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPixmap>

#include "core/UserMessages.h"
#include "drawing/BackgroundImage.h"
#include "image/TImage.h"

QString TitleAsFileName(const QString& title) {
  QString name = title;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("."));
  name = name.trimmed();
  return name.isEmpty() ? QStringLiteral("untitled") : name;
}

QSize EvenPictureSize(QSize size) {
  // Integer division drops the odd pixel: 801 gives 800, and 1 gives 0, which SaveScreen rejects
  // as empty.
  return QSize(std::max(0, size.width() / 2 * 2), std::max(0, size.height() / 2 * 2));
}

bool SaveScreen(const QString& folder, const QString& title, QSize size, const std::function<void(QPixmap&)>& paint) {
  QString filter;
  TFileDialogRequest request;
  request.caption = QObject::tr("Save Screen As");
  request.directory = folder + QLatin1Char('/') + TitleAsFileName(title);
  request.filter = QObject::tr("TIFF Image (*.tif);;PNG Image (*.png);;JPEG Image (*.jpg)");
  request.selectedFilter = &filter;
  QString path = GetSaveFileName(request);
  if (path.isEmpty()) return false;
  const bool bare = QFileInfo(path).suffix().isEmpty();
  const char* format = nullptr;
  const char* suffix = nullptr;
  if (filter.contains(QLatin1String("PNG"))) {
    format = "PNG";
    suffix = ".png";
  } else if (filter.contains(QLatin1String("TIFF"))) {
    format = "TIFF";
    suffix = ".tif";
  } else if (filter.contains(QLatin1String("JPEG"))) {
    format = "JPG";
    suffix = ".jpg";
  }
  if (!format) {
    PutMessage(QStringLiteral("The picture was not saved: choose a TIFF, PNG or JPEG file."));
    return false;
  }
  if (bare) path += QLatin1String(suffix);
  const QSize even = EvenPictureSize(size);
  if (even.isEmpty()) {
    PutMessage(QStringLiteral("The window is too small to be saved as a picture."));
    return false;
  }
  QPixmap pixmap(even);
  // A new pixmap's contents are undefined, so whatever `paint` leaves untouched must be cleared
  // first.
  pixmap.fill(Qt::transparent);
  paint(pixmap);
  QFile file(QFile::decodeName(QFile::encodeName(path)));
  // Opening for writing truncates an existing file, so it comes after the checks and the painting.
  if (!file.open(QIODevice::WriteOnly) || !pixmap.save(&file, format)) {
    PutMessage(QStringLiteral("The picture could not be saved to %1.").arg(path));
    return false;
  }
  return true;
}

bool LoadBackgroundImage(QSize areaSize, const std::function<void(TImage*, QPoint)>& adopt) {
  TImage* image = ReadBackgroundImage();
  if (!image) return false;
  // Sides of at least 1 keep a collapsed area from passing a zero size to the placement.
  const QPoint centre = PlaceBackgroundImage(*image, std::max(1, areaSize.width()), std::max(1, areaSize.height()));
  adopt(image, centre);
  return true;
}
