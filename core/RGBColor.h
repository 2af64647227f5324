#pragma once
// Colour records. Conversions and named colours live with the painter primitives.
//   RGBColorF  three floats on the 0..65535 scale (atoms, display objects, palettes)
//   CRGBColor  three unsigned 16-bit integers on the 0..65535 scale
//   TRGBColor  three floats on the 0..1 scale

#include <cstdint>

struct RGBColorF {
  float red = 0, green = 0, blue = 0;
  bool operator==(const RGBColorF& o) const { return red == o.red && green == o.green && blue == o.blue; }
  bool operator!=(const RGBColorF& o) const { return !(*this == o); }
};

struct CRGBColor {
  uint16_t red = 0, green = 0, blue = 0;
};

struct TRGBColor {
  float red = 0, green = 0, blue = 0;
};
