#pragma once
// TImageWindow (least form): a window of kind "iwnd" showing one TImage, and the
// object-info hook that the line objects call after every change. Header-only, so
// that core reaches it without linking the image-window library.

#include "app/TWindow.h"
#include "core/FourCC.h"
#include "image/TImage.h"

class TImageWindow : public TWindow {
 public:
  TImage* image = nullptr;  // the image shown

  explicit TImageWindow(TImage* img = nullptr, TCommander* commander = nullptr) : TWindow(commander), image(img) {
    kind = FourCC("iwnd");
  }
};

// Called by the line objects after every change; shows nothing.
inline void WriteObjectInfo(TObject*) {}
