#pragma once
// Two commands the document windows share: Save Window As Image and Load
// Background Image.

#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>

class QPixmap;
class QWidget;
class TImage;

// A window title as a file name: no folder separators, no "..".
QString TitleAsFileName(const QString& title);

// The picture size of an area: each side rounded down to an even number (the
// movie encoders need even sides; pictures follow them).
QSize EvenPictureSize(QSize size);

// Asks "Save Screen As" (TIFF, PNG or JPEG) in `folder`, proposing the title as
// the name, and writes what `paint` draws into a transparent pixmap of `size`
// rounded down to even sides. The chosen filter gives the format; a name
// without suffix gets the filter's. A file that cannot be written is said so.
// False when cancelled or not written.
bool SaveScreen(const QString& folder, const QString& title, QSize size, const std::function<void(QPixmap&)>& paint);

// Reads a new background image for an area of `areaSize`: centred, shrunk to
// fit with its aspect kept, never enlarged; `adopt` hands it over (replacing
// the old one) with its centre. When nothing was read the old image stays and
// false is returned.
bool LoadBackgroundImage(QSize areaSize, const std::function<void(TImage* image, QPoint centre)>& adopt);
