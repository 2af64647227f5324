// TArray: the statistics a grey-level display chooses its black and white from.
#include <algorithm>
#include <cmath>

#include "numeric/FloatScan.h"

namespace {
constexpr float kAboveNoise = 0.01f;  // elements at or below this are taken as empty

inline float ValueOf(const TArray& a, long i) {
  if (!a.complex) return a.data[i];
  const float re = a.data[2 * i], im = a.data[2 * i + 1];
  return std::sqrt(re * re + im * im);
}

void ScanCross(const TArray& a, TDisplayScan& s) {
  const int cx = a.width / 2, cy = a.height / 2;
  auto cross = [&](float v) {
    if (v < s.crossMin) s.crossMin = v;
    if (v > s.crossMax) s.crossMax = v;
  };
  for (int h = 0; h < a.width; ++h) cross(a.data[long(cy) * a.width + h]);
  for (int k = 0; k < a.height; ++k)
    if (k != cy) cross(a.data[long(k) * a.width + cx]);
}
}  // namespace

TDisplayScan ScanCrossLimits(const TArray& a, const TFloatRange& extremes) {
  if (a.complex) return ScanDisplayLimits(a, true);
  TDisplayScan s;
  if (!a.data || a.count <= 0 || a.width <= 0 || a.height <= 0) return s;
  // Extremes from other starting values than this scan's: the same as scanning from
  // its own, as the smaller and larger are taken value by value either way.
  s.min = std::min(s.min, extremes.min);
  s.max = std::max(s.max, extremes.max);
  ScanCross(a, s);
  return s;
}

TDisplayScan ScanDisplayLimits(const TArray& a, bool extremesAndCrossOnly) {
  TDisplayScan s;
  if (!a.data || a.count <= 0 || a.width <= 0 || a.height <= 0) return s;
  const int cx = a.width / 2, cy = a.height / 2;
  if (extremesAndCrossOnly && !a.complex) {
    // Extremes over the buffer, then the cross alone.
    const TFloatRange r = ScanFloats(a.data, a.count, s.min, s.max);
    s.min = r.min, s.max = r.max;
    ScanCross(a, s);
    return s;
  }
  double sum = 0.0, crossSum = 0.0;
  long above = 0, crossAbove = 0;
  for (int k = 0; k < a.height; ++k) {
    const long row = static_cast<long>(k) * a.width;
    const bool crossRow = k == cy;
    for (int h = 0; h < a.width; ++h) {
      const float v = ValueOf(a, row + h);
      if (v < s.min) s.min = v;
      if (v > s.max) s.max = v;
      const bool big = v > kAboveNoise;
      if (big) sum += v, ++above;
      if (!crossRow && h != cx) {
        if (v > s.maxOffCentre) s.maxOffCentre = v;
        continue;
      }
      // On the centre cross.
      if (v < s.crossMin) s.crossMin = v;
      if (v > s.crossMax) s.crossMax = v;
      if (big) crossSum += v, ++crossAbove;
      if (!(crossRow && h == cx) && v > s.maxOffCentre) s.maxOffCentre = v;
    }
  }
  s.meanAboveNoise = above ? sum / double(above) : 0.0;
  s.crossMeanAboveNoise = crossAbove ? crossSum / double(crossAbove) : 0.0;
  return s;
}

TFloatRange ScanLeadingFloats(const TArray& a, long n) {
  if (!a.data) return TFloatRange();
  if (n > a.FloatCount()) n = a.FloatCount();
  return ScanFloats(a.data, n);
}
