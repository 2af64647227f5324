#include "imagewindow/ImageWindows.h"

#include "app/WindowsMenu.h"
#include "imagewindow/ImageDialogs.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"

// The graph window's own definition replaces this one, which opens nothing.
__attribute__((weak)) void ShowImageInGraphWindow(TImage*) {}

namespace {

// The image display hook: an image window for mode 1, a graph window for the
// row and curve modes. True when a window took the image.
bool ShowImageInWindow(TImage* image, QWidget*, TRect*) {
  if (!image) return false;
  switch (image->displayMode) {
    case kDisplayImageWindow: {
      TRect rect = image->getImageRect();
      QString title = image->name;
      auto* window = new TImageWindow(rect, title, image, nullptr);
      image->window = window;
      window->show();
      AddWindowToWindowsMenu(window);
      return true;
    }
    case kDisplayRealRowGraph:
    case kDisplayGraph:
    case kDisplayComplexRowGraph:
      ShowImageInGraphWindow(image);
      return image->window != nullptr;
    default: return false;
  }
}

}  // namespace

void InstallImageWindows() {
  SetImageDisplayHook(ShowImageInWindow);
  InstallImageDialogs();
}
