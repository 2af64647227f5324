#pragma once
// Background images of the crystal and diffraction windows: where a new one
// goes, and how one is read from a file.

#include <QPoint>
#include <QString>

class TImage;

// Places a new background image centred in a width x height area: shrunk to
// fit with its aspect kept, never enlarged. Sets the image's bounds and
// returns its centre.
QPoint PlaceBackgroundImage(TImage& image, int width, int height);

// Asks for an image file and reads it; null when cancelled or unreadable (an
// unreadable file says why). The image subsystem may install a better reader.
typedef TImage* (*BackgroundImageReader)();
void SetBackgroundImageReader(BackgroundImageReader reader);  // null: the plain one
TImage* ReadBackgroundImage();

// A picture file as a grey float image (0 .. 255); null when unreadable.
TImage* ReadPictureAsImage(const QString& path);
