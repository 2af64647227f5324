#pragma once
// Element-level rules shared by the TArray sources: the phase of a complex
// element, how a real element reads as complex, and the check that two arrays
// combine.
#include <cmath>
#include <cstdio>

#include "core/UserMessages.h"
#include "numeric/TArray.h"

namespace TArrayElements {

// pi/2 as the phase rule takes it.
inline float HalfPi() { return static_cast<float>(std::asin(1.0)); }

// Phase rule: atan2 for re != 0 (NaN counts as != 0); for re == 0 +-pi/2 or 0.
inline float PhaseRule(float re, float im) {
  if (re != 0.0f || std::isnan(re)) return std::atan2(im, re);
  if (im > 0) return HalfPi();
  if (im < 0) return -HalfPi();
  return 0.0f;
}

// (re, im) of element i; a real array's elements read as (v, 0).
inline void Parts(const TArray& a, long i, float& re, float& im) {
  if (a.complex) {
    re = a.data[2 * i];
    im = a.data[2 * i + 1];
  } else {
    re = a.data[i];
    im = 0.0f;
  }
}

// Element counts are compared (not shapes): an 8 x 2 array and a 2 x 8 array combine.
// On a mismatch the message, formatted with a's and then b's width and height, goes
// through the message seam and the caller leaves its operands alone.
inline bool CountsAgree(const TArray& a, const TArray& b, const char* format) {
  if (a.count == b.count) return true;
  char text[256];
  std::snprintf(text, sizeof text, format, a.width, a.height, b.width, b.height);
  PutMessage(text);
  return false;
}

}  // namespace TArrayElements
