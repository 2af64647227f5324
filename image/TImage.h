#pragma once
// TImage (least form): the two calibration fields that objects drawn over an image
// read. The image subsystem completes it.

#include <cstdint>

#include "core/FourCC.h"
#include "core/TObject.h"

class TImage : public TObject {
 public:
  float scaleX = 1.0f;   // calibration units per pixel along x
  int32_t unitKind = 0;  // 0 "Pixels", 1 "A", 2 "nm", 3 "1/Pixels", 4 "1/A", 5 "1/nm", 6 "eV"

  TImage() { objectType = FourCC("imag"); }
};
