#pragma once
// Thinning a long line curve before it is drawn: every run of consecutive
// points that land in one pixel column draws as vertical strokes covering the
// run's lowest to highest pixel, so the run is replaced by its first point, its
// lowest and highest points and its last point (in their order). The pixels
// drawn stay the same; a million points become a few per column.

#include <algorithm>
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
    if (Monotone(x, n) && ReduceMonotone(x, y, n, pixelX)) return true;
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
  // x never decreasing, or never increasing (no NaN): then so are the pixel
  // columns, and each column's run is found by search rather than point by point.
  static bool Monotone(const float* x, long n) {
    bool up = true, down = true;
    for (long i = 1; i < n; ++i) {
      up &= x[i] >= x[i - 1];
      down &= x[i] <= x[i - 1];
    }
    return up || down;
  }

  // The pixel row is a monotone function of y, so a run's lowest and highest
  // rows are those of its smallest and largest y. False for a NaN y (whose row
  // is not ordered), to be done point by point.
  template <class PixelX>
  bool ReduceMonotone(const float* x, const float* y, long n, PixelX pixelX) {
    long i = 0;
    while (i < n) {
      const long c = pixelX(x[i]);
      // Gallop to the run's end, then bisect.
      long inside = i, step = 1;
      while (inside + step < n && pixelX(x[inside + step]) == c) {
        inside += step;
        step *= 2;
      }
      long outside = std::min(inside + step, n);
      while (outside - inside > 1) {
        const long middle = inside + (outside - inside) / 2;
        if (pixelX(x[middle]) == c)
          inside = middle;
        else
          outside = middle;
      }
      const long last = inside;
      long low = i, high = i;
      float lowValue = y[i], highValue = y[i];
      bool nan = y[i] != y[i];
      for (long k = i + 1; k <= last; ++k) {
        const float v = y[k];
        nan |= v != v;
        if (v < lowValue) {
          lowValue = v;
          low = k;
        }
        if (v > highValue) {
          highValue = v;
          high = k;
        }
      }
      if (nan) return false;
      Flush(x, y, i, low, high, last);
      i = last + 1;
    }
    return true;
  }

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
