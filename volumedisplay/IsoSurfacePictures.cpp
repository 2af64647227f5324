/*
 * Chooses a picture format from a file name and the dialog's filter, then saves an image under the
 * name the user picks. Cancelling the dialog returns false without a message; the other failures
 * show one.
 */
#include "volumedisplay/IsoSurfacePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include "core/UserMessages.h"
#include "drawing/WindowPictures.h"

const char* PictureFormatFor(const QString& path, const QString& filter, QString* suffix) {
  const QString typed = QFileInfo(path).suffix().toLower();
  if (suffix) suffix->clear();
  if (typed == QLatin1String("tif") || typed == QLatin1String("tiff")) return "TIFF";
  if (typed == QLatin1String("png")) return "PNG";
  if (typed == QLatin1String("jpg") || typed == QLatin1String("jpeg")) return "JPG";
  const char* format = nullptr;
  const char* bare = nullptr;
  if (filter.contains(QLatin1String("PNG"))) {
    format = "PNG";
    bare = ".png";
  } else if (filter.contains(QLatin1String("TIFF"))) {
    format = "TIFF";
    bare = ".tif";
  } else if (filter.contains(QLatin1String("JPEG"))) {
    format = "JPG";
    bare = ".jpg";
  }
  if (format && typed.isEmpty() && suffix) *suffix = QLatin1String(bare);
  // The filter counts only for a name without an extension: plot with the TIFF filter gives TIFF
  // and .tif, while plot.bmp gives null whatever the filter. Text after a dot counts as an
  // extension, so run.2 gives null too.
  return typed.isEmpty() ? format : nullptr;
}

bool SavePictureAs(const QString& title, const QImage& picture) {
  QString filter;
  TFileDialogRequest request;
  request.caption = QObject::tr("Save Screen As");
  request.directory = QDir::homePath() + QLatin1Char('/') + TitleAsFileName(title) + QLatin1String(".png");
  request.filter = QObject::tr("PNG Image (*.png);;TIFF Image (*.tif);;JPEG Image (*.jpg)");
  request.selectedFilter = &filter;
  QString path = GetSaveFileName(request);
  if (path.isEmpty()) return false;
  QString suffix;
  // An empty filter means the dialog reported none, and PNG then stands in for it.
  const char* format = PictureFormatFor(path, filter.isEmpty() ? QStringLiteral("PNG") : filter, &suffix);
  if (!format) {
    PutMessage(QStringLiteral("The picture was not saved: choose a TIFF, PNG or JPEG file."));
    return false;
  }
  path += suffix;
  // Tested before the file is opened, as opening it for writing would empty an existing file.
  if (picture.isNull()) {
    PutMessage(QStringLiteral("There is no picture to save."));
    return false;
  }
  QFile file(QFile::decodeName(QFile::encodeName(path)));
  if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, format)) {
    PutMessage(QStringLiteral("The picture could not be saved to %1.").arg(path));
    return false;
  }
  return true;
}
