#pragma once
// Thinning a long line curve before it is drawn: every run of consecutive
// points that land in one pixel column draws as vertical strokes covering the
// run's lowest to highest pixel, so the run is replaced by its first point, its
// lowest and highest points and its last point (in their order). The pixels
// drawn stay the same; a million points become a few per column.

#include <utility>
#include <vector>

#include "imagewindow/TGraphWindow.h"

class GraphCurveReducer {
 public:
  // Curves shorter than this are drawn as they are.
  static constexpr long kMinimumPoints = 4096;

  // Reduces a line curve (drawing mode 1, no point labels) of n points; pixelX and pixelY give
  // the pixel a world coordinate lands on, exactly as the line drawing maps it.
  // False when the curve is to be drawn unreduced.
  template <class PixelX, class PixelY>
  bool Reduce(const float* x, const float* y, long n, const GraphWindowProperties& style, PixelX pixelX,
              PixelY pixelY) {
    if (style.drawMode != kDrawLine || style.labelInterval != 0 || n < kMinimumPoints) return false;
    rx.clear();
    ry.clear();
    long first = 0, low = 0, high = 0;
    long column = pixelX(x[0]);
    long lowY = pixelY(y[0]), highY = lowY;
    for (long i = 1; i < n; ++i) {
      const long c = pixelX(x[i]);
      const long r = pixelY(y[i]);
      if (c != column) {
        Flush(x, y, first, low, high, i - 1);
        first = low = high = i;
        column = c;
        lowY = highY = r;
        continue;
      }
      if (r < lowY) {
        lowY = r;
        low = i;
      } else if (r > highY) {
        highY = r;
        high = i;
      }
    }
    Flush(x, y, first, low, high, n - 1);
    return true;
  }

  float* X() { return rx.data(); }
  float* Y() { return ry.data(); }
  long Count() const { return long(rx.size()); }

 private:
  void Flush(const float* x, const float* y, long first, long a, long b, long last) {
    if (a > b) std::swap(a, b);
    const long keep[4] = {first, a, b, last};
    long previous = -1;
    for (long k : keep) {
      if (k == previous) continue;
      rx.push_back(x[k]);
      ry.push_back(y[k]);
      previous = k;
    }
  }

  std::vector<float> rx, ry;
};
