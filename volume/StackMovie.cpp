// A stack's movie is recorded by the image window that shows it: the window
// steps through the slices on its timer and captures itself after each step.

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "image/ImageScreen.h"
#include "volume/TImageStack.h"

bool TImageStack::SaveAsMovie(QString& path, float) {
  if (window && WindowKindOf(window) == FourCC("iwnd"))
    if (TImageWindowLink* link = ImageWindowLinkOf(window)) link->StartMovieRecording(path);
  return false;
}
