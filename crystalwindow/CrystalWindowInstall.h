#pragma once
// Makes the crystal windows the application's windows for crystals: structures
// opened from files, the command line and the builders open in a
// TAdvancedCrystalWindow with a black background (the opener's caller shows it
// and lists it in the Windows menu). Called once by the application at start-up.

#include <QString>

class TImage;

void InstallCrystalWindows();

// The background-image command's reader: asks for an image file and reads it;
// null when cancelled or unreadable. The image library installs its own; until
// then a picture file is read through the open dialog as grey pixels.
using TBackgroundImageReader = TImage* (*)();
void SetBackgroundImageReader(TBackgroundImageReader reader);
// A picture file as a grey float image (0 .. 255); null when unreadable.
TImage* ImageFromFile(const QString& path);

// Lets the crystal take the window's 2D selection shapes for its atom operations.
void InstallWindowSelectionConversion();
