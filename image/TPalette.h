#pragma once
// TPalette: an image's colour table, both as Qt ARGB values (handed unchanged to
// QImage::setColorTable) and as RGBColorF colours on the 0..65535 scale.

#include <QList>

#include "core/RGBColor.h"

class TPalette {
 public:
  static constexpr int kSize = 256;

  QList<unsigned int>* list = nullptr;  // owned
  RGBColorF colours[kSize] = {};
  short count = 0;

  TPalette() = default;
  // From a Qt colour table of at most 256 entries (a byte b gives 255 b, so 255
  // gives 65025); a longer table is refused: count 0 and no list, which
  // TImage::SetPalette declines to install.
  explicit TPalette(const QList<unsigned int>* table);
  explicit TPalette(const TPalette* other);
  // A 256-entry list; colours 0..n-1 copied when 1 <= n <= 256, the rest 0.
  TPalette(const RGBColorF* source, short n);
  TPalette(const TPalette&) = delete;
  TPalette& operator=(const TPalette&) = delete;
  ~TPalette();
};

// The grey ramp: entry i = (257 i, 257 i, 257 i).
void FillGreyRamp(RGBColorF (&entries)[TPalette::kSize]);
// Black body: red rises over 0..84, then green over 85..169, then blue over
// 170..255, so the ramp runs black, red, yellow, white.
void FillBlackBodyRamp(RGBColorF (&entries)[TPalette::kSize]);
// Rainbow: entry i has hue i/255 at full saturation and value, so both ends are red.
void FillRainbowRamp(RGBColorF (&entries)[TPalette::kSize]);
