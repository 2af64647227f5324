// TArray: values at fractional positions (bilinear between the four neighbours).
#include <cmath>

#include "core/Numerics.h"
#include "numeric/TArray.h"

namespace {

bool Outside(const TArray& a, float x, float y) {
  // Written as a negated test so that NaN coordinates count as outside. Both edges are included: a
  // width of 4 accepts x from 0 to 3.
  return !(x >= 0.0f && y >= 0.0f && x <= static_cast<float>(a.width - 1) && y <= static_cast<float>(a.height - 1));
}

// Snaps coordinates within 0.01 of a whole number; true when both are whole then.
bool Snap(float& x, float& y) {
  // Both calls are made before the results are combined; joining them directly with && would leave
  // y unsnapped whenever x is fractional.
  const bool wx = IsInteger(&x);
  const bool wy = IsInteger(&y);
  return wx && wy;
}

// Part p (0 real or value, 1 imaginary) of stored element (i, j).
inline float Channel(const TArray& a, int i, int j, int p) {
  const long e = static_cast<long>(j) * a.width + i;
  return a.complex ? a.data[2 * e + p] : a.data[e];
}

// Stored element for a whole position under centred addressing.
inline void Centred(const TArray& a, int& i, int& j) {
  // Moves the centre to stored element 0 with wraparound. For a width of 4, column 2 maps to 0 and
  // column 0 goes to -2, then 2.
  i -= a.width / 2;
  j -= a.height / 2;
  if (i < 0) i += a.width;
  if (j < 0) j += a.height;
}

// Bilinear rule on one channel at snapped coordinates; a neighbour whose weight is 0
// (always so for one in column width or row height) is not read.
float Bilinear(const TArray& a, float x, float y, int p) {
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
  // On the last column or row the fraction is 0, so the neighbour beyond the edge is never
  // touched.
  const bool right = fx != 0.0f && i + 1 < a.width, down = fy != 0.0f && j + 1 < a.height;
  const float a00 = Channel(a, i, j, p);
  const float a10 = right ? Channel(a, i + 1, j, p) : 0.0f;
  const float a01 = down ? Channel(a, i, j + 1, p) : 0.0f;
  const float a11 = right && down ? Channel(a, i + 1, j + 1, p) : 0.0f;
  const float top = (1 - fx) * a00 + fx * a10;
  const float bottom = (1 - fx) * a01 + fx * a11;
  return static_cast<float>(static_cast<double>(bottom) * fy + static_cast<double>(top) * (1.0 - fy));
}

}  // namespace

float TArray::GetComplexPixelReal(float x, float y) {
  // The range test uses the coordinates before snapping, so -0.005 returns 0 although it would
  // snap to a valid position.
  if (Outside(*this, x, y) || !data) return 0.0f;
  if (Snap(x, y)) return Channel(*this, static_cast<int>(x), static_cast<int>(y), 0);
  return Bilinear(*this, x, y, 0);
}

float TArray::GetComplexPixelImag(float x, float y) {
  if (!complex || Outside(*this, x, y) || !data) return 0.0f;
  if (Snap(x, y)) return Channel(*this, static_cast<int>(x), static_cast<int>(y), 1);
  return Bilinear(*this, x, y, 1);
}

float TArray::GetPixelAmplitude(float x, float y) {
  if (Outside(*this, x, y) || !data) return 0.0f;
  // Snap may alter one coordinate even when it returns false, so the originals are kept for the
  // getters, which do their own snapping.
  const float ox = x, oy = y;
  if (Snap(x, y)) {
    int i = static_cast<int>(x), j = static_cast<int>(y);
    if (complex) {
      Centred(*this, i, j);
      const float re = Channel(*this, i, j, 0), im = Channel(*this, i, j, 1);
      return std::sqrt(re * re + im * im);
    }
    if (storageMode != 0) Centred(*this, i, j);
    return Channel(*this, i, j, 0);
  }
  if (complex) {
    // The parts are interpolated before the modulus is taken, so opposite phases cancel: halfway
    // between (1, 0) and (-1, 0) the amplitude is 0.
    const float re = GetComplexPixelReal(ox, oy), im = GetComplexPixelImag(ox, oy);
    return std::sqrt(re * re + im * im);
  }
  return Bilinear(*this, x, y, 0);
}

float TArray::GetPixelPhase(float x, float y) {
  if (!complex || Outside(*this, x, y) || !data) return 0.0f;
  const float ox = x, oy = y;
  if (Snap(x, y)) {
    int i = static_cast<int>(x), j = static_cast<int>(y);
    Centred(*this, i, j);
    return std::atan2(Channel(*this, i, j, 1), Channel(*this, i, j, 0));
  }
  // Interpolating the parts rather than the angles avoids a false average near the wrap, where 3.1
  // and -3.1 would give 0.
  return std::atan2(GetComplexPixelImag(ox, oy), GetComplexPixelReal(ox, oy));
}

float TArray::GetPixelIntensity(float x, float y) {
  if (!data || count <= 0) return 0.0f;
  int i = static_cast<int>(x), j = static_cast<int>(y);
  // Callers pass positions inside the array; keep any other position in bounds.
  if (i < 0) i = 0;
  if (j < 0) j = 0;
  if (i > width - 1) i = width - 1;
  if (j > height - 1) j = height - 1;
  const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
  // The last column serves as its own right neighbour, so the weights still sum to one and nothing
  // outside is read.
  int i1 = i + 1 == width ? i : i + 1;
  int j1 = j + 1 == height ? j : j + 1;
  int ci = i, cj = j;
  // Neighbours are chosen before mapping because adjacent positions may be far apart in storage:
  // with width 4, columns 1 and 2 map to 3 and 0.
  if (storageMode != 0) {
    auto column = [&](int v) { v -= width / 2; return v < 0 ? v + width : v; };
    auto row = [&](int v) { v -= height / 2; return v < 0 ? v + height : v; };
    ci = column(i);
    i1 = column(i1);
    cj = row(j);
    j1 = row(j1);
  }
  auto v = [&](int ii, int jj) -> float {
    if (!complex) return Channel(*this, ii, jj, 0);
    // Here the moduli themselves are interpolated, so opposite phases do not cancel as they do in
    // GetPixelAmplitude.
    const float re = Channel(*this, ii, jj, 0), im = Channel(*this, ii, jj, 1);
    return std::sqrt(re * re + im * im);
  };
  const double wx = 1.0 - fx, wy = 1.0 - fy;
  const double top = v(ci, cj) * wx + static_cast<double>(v(i1, cj) * fx);
  const double bottom = v(ci, j1) * wx + static_cast<double>(v(i1, j1) * fx);
  return static_cast<float>(top * wy + bottom * fy);
}
