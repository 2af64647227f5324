#include <algorithm>
#include <cmath>

#include "image/TImage.h"
#include "image/TPalette.h"

// Provisional linear mapping: black at the smallest value, white at the largest.
void TImage::CreateQImage(bool recompute, bool) {
  if (recompute || mean == TArray::kNotComputed) SetMeanAndStandardDeviation();
  delete displayImage;
  displayImage = new QImage(std::max<int>(width, 0), std::max<int>(height, 0), QImage::Format_Indexed8);
  if (palette && palette->list) displayImage->setColorTable(*palette->list);
  if (!pixelArray || width <= 0 || height <= 0) return;
  const float lo = minValue, range = maxValue - minValue;
  const bool c = pixelArray->complex;
  for (int y = 0; y < height; ++y) {
    uchar* line = displayImage->scanLine(y);
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * width + x;
      const float v = c ? std::hypot(pixels[2 * i], pixels[2 * i + 1]) : pixels[i];
      const float t = range > 0.0f ? (v - lo) / range : 0.5f;
      line[x] = static_cast<uchar>(std::clamp(t, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  }
}
