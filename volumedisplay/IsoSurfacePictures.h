#pragma once
// Saving the picture of an iso-surface or volume view: proposed in the home
// folder (the root folder is not writable), as TIFF, PNG or JPEG (formats the
// toolkit writes), with failures said.

#include <QImage>
#include <QString>

// The format of a file name: its typed suffix decides ("tif"/"tiff", "png",
// "jpg"/"jpeg", any case); without one, the chosen filter ("TIFF", "PNG",
// "JPEG"); null when neither names a format. `suffix` gets what a bare name needs.
const char* PictureFormatFor(const QString& path, const QString& filter, QString* suffix = nullptr);

// Asks "Save Screen As" for `title` in the home folder and writes `picture`.
// False when cancelled or not written (the reason is said).
bool SavePictureAs(const QString& title, const QImage& picture);
