// TArray: element-wise functions in place, and the functions that return a new array
// (MakeCosISin, log10, pow).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Numerics.h"
#include "numeric/TArray.h"
#include "numeric/TArrayElements.h"
#include "numeric/VectorLib.h"
#include "numeric/VectorRoutines.h"

namespace {
// The plain modulus, root included: 3 + 4i gives 5. The squares overflow to infinity once a part
// exceeds about 1.8e19.
inline float Modulus2(float re, float im) { return std::sqrt(re * re + im * im); }

using TArrayElements::HalfPi;
using TArrayElements::PhaseRule;

// Replaces a complex array by the real array f(re, im).
template <class F>
void ComplexToReal(TArray& a, F f) {
  // Results go to a separate buffer of one float per element, while a.data is still read as pairs.
  // A negative count is taken as an empty array.
  float* buffer = TArray::NewBuffer(static_cast<std::size_t>(a.count > 0 ? a.count : 0));
  for (long i = 0; i < a.count; ++i) buffer[i] = f(a.data[2 * i], a.data[2 * i + 1]);
  // The kind flips only once the new buffer has been accepted, because complex tells every reader
  // how many floats an element occupies.
  if (!a.TakeBuffer(buffer, a.count)) return;
  a.complex = false;
}

// Every complex element z becomes f(re, im) written as a (re, im) pair.
template <class F>
void ForComplex(TArray& a, F f) {
  // f receives references into the buffer, so it must read both parts before it overwrites either;
  // callers therefore compute modulus and angle first.
  for (long i = 0; i < a.count; ++i) f(a.data[2 * i], a.data[2 * i + 1]);
}

// Polar form r * (cos t, sin t) in single precision.
inline void FromPolar(float& re, float& im, float r, float t) {
  // r and t are passed by value, so they may be computed from the same re and im that are
  // overwritten here.
  re = r * std::cos(t);
  im = r * std::sin(t);
}
}  // namespace

// ---- complex to real ------------------------------------------------------------------

void TArray::Modulus(bool) {
  // A real array is left as it is, negative values included.
  if (complex) ComplexToReal(*this, [](float re, float im) { return Modulus2(re, im); });
}

void TArray::Intensity(bool) {
  if (complex)
    ComplexToReal(*this, [](float re, float im) { return re * re + im * im; });
  else
    AV_vsq(data, count, data);
}

void TArray::Phase(bool positive) {
  // The array stays real and is filled with zeros, whatever the signs of its values.
  if (!complex) {
    AV_vclr(data, 1, count);
    return;
  }
  if (!positive) {
    ComplexToReal(*this, PhaseRule);
    return;
  }
  // The first pass finds the largest phase, which decides how the second treats negative ones. The
  // starting value lies below any phase. NaN fails every comparison, so it needs its own flag.
  float largest = -1e10f;
  bool nan = false;
  for (long i = 0; i < count; ++i) {
    const float p = PhaseRule(data[2 * i], data[2 * i + 1]);
    if (std::isnan(p)) nan = true;
    if (p > largest) largest = p;
  }
  // If no phase reaches 3, negative phases become 0; otherwise they wrap up by a full turn. With
  // phases -0.5 and 1, the -0.5 becomes 0; with -0.5 and 3.1 it becomes about 5.78. A NaN switches
  // the zeroing off, since it would otherwise fail p >= 0 and be turned into 0.
  const bool small = !nan && largest < 3.0f;
  const float threeHalvesPi = static_cast<float>(-std::asin(1.0) + TwoPi);
  ComplexToReal(*this, [&](float re, float im) -> float {
    if (re != 0.0f || std::isnan(re)) {
      const float p = std::atan2(im, re);
      if (p >= 0) return p;
      return small ? 0.0f : static_cast<float>(p + TwoPi);
    }
    if (im > 0) return HalfPi();
    // Purely negative imaginary elements go to three quarters of a turn, even when small is set.
    if (im < 0) return threeHalvesPi;
    return 0.0f;
  });
}

void TArray::RealPart(bool) {
  if (complex) ComplexToReal(*this, [](float re, float) { return re; });
}

void TArray::ImaginaryPart(bool) {
  if (complex) ComplexToReal(*this, [](float, float im) { return im; });
}

void TArray::atan2() {
  // Unlike Phase, this has no separate rule for re == 0 and leaves a real array untouched.
  if (complex) ComplexToReal(*this, [](float re, float im) { return std::atan2(im, re); });
}

// ---- complex arrays that stay complex -----------------------------------------------------

void TArray::ComplexConjugate() {
  if (!complex) return;
  for (long i = 0; i < count; ++i) data[2 * i + 1] = -data[2 * i + 1];
}

void TArray::MultiplyComplexConjugate() {
  if (complex)
    AV_vmulvconjugate(data, count, nullptr);
  else
    AV_vsq(data, count, data);  // v * conj(v) of a real value
}

// ---- elementary functions -------------------------------------------------------------

void TArray::exp() {
  if (!complex) {
    AV_vexp(data, count, data);
    return;
  }
  // The modulus is e^re and the angle is the old im.
  ForComplex(*this, [](float& re, float& im) { FromPolar(re, im, std::exp(re), im); });
}

void TArray::log() {
  if (!complex) {
    // This value remains when the array is empty.
    min = 1e20f;
    if (count <= 0) return;
    float m = 0.0f;
    vDSP_minv(data, 1, &m, static_cast<vDSP_Length>(count));
    // Records the minimum before any shift, so a caller can still work out the shift as 1 - min
    // when min is below 1.
    min = m;
    if (m < 1.0f) {
      // Moves the smallest value to exactly 1, so that its logarithm is 0: -3, 0, 4 are shifted by
      // 4 to 1, 4, 8 before the logarithm.
      const float shift = 1.0f - m;
      vDSP_vsadd(data, 1, &shift, data, 1, static_cast<vDSP_Length>(count));
    }
    AV_vlog(data, count, data);
    return;
  }
  ForComplex(*this, [](float& re, float& im) {
    const float r = Modulus2(re, im), t = std::atan2(im, re);
    re = std::log(r);
    im = t;
  });
}

void TArray::log10() {
  if (!complex) {
    AV_vlog10(data, count, data);
    return;
  }
  ForComplex(*this, [](float& re, float& im) {
    // Only the modulus is taken to base 10; the angle is stored in radians, unscaled.
    const float r = Modulus2(re, im), t = std::atan2(im, re);
    re = std::log10(r);
    im = t;
  });
}

void TArray::log2() {
  if (!complex) {
    AV_vlog2(data, count, data);
    return;
  }
  const double ln2 = std::log(2.0);
  ForComplex(*this, [ln2](float& re, float& im) {
    const float r = Modulus2(re, im), t = std::atan2(im, re);
    // Changes base by dividing by ln 2 in double precision: a modulus of 8 gives 3.
    re = static_cast<float>(static_cast<double>(std::log(r)) / ln2);
    im = t;
  });
}

void TArray::sqrt() {
  if (!complex) {
    AV_vsqrt(data, count, data);
    return;
  }
  ForComplex(*this, [](float& re, float& im) {
    const float r = std::sqrt(std::sqrt(re * re + im * im));
    const float t = std::atan2(im, re) * 0.5f;
    FromPolar(re, im, r, t);
  });
}

void TArray::sq() {
  if (!complex) {
    AV_vsq(data, count, data);
    return;
  }
  ForComplex(*this, [](float& re, float& im) {
    const float r2 = re * re + im * im;
    const float t = std::atan2(im, re);
    FromPolar(re, im, r2, t + t);
  });
}

void TArray::pow(float p) {
  if (!complex) {
    // Zeros follow std::pow here: exponent 0 turns them into 1, where the free operator ^ keeps 0.
    for (long i = 0; i < count; ++i) data[i] = std::pow(data[i], p);
    return;
  }
  ForComplex(*this, [p](float& re, float& im) {
    // Raises the modulus to p and multiplies the angle by p, so i with p = 2 gets modulus 1 and
    // angle pi, which is -1 up to rounding.
    const float r = static_cast<float>(std::pow(static_cast<double>(Modulus2(re, im)), static_cast<double>(p)));
    const float t = std::atan2(im, re) * p;
    FromPolar(re, im, r, t);
  });
}

namespace {
// base^v for real values; base^re * (cos(im ln base), sin(im ln base)) for complex ones.
void PowerOfBase(TArray& a, double base) {
  const double lnBase = std::log(base);
  if (!a.complex) {
    for (long i = 0; i < a.count; ++i)
      a.data[i] = static_cast<float>(base == 2.0 ? std::exp2(static_cast<double>(a.data[i]))
                                                 : std::pow(base, static_cast<double>(a.data[i])));
    return;
  }
  for (long i = 0; i < a.count; ++i) {
    float& re = a.data[2 * i];
    float& im = a.data[2 * i + 1];
    // r and the angle are both computed before re and im, which refer into the buffer, are
    // overwritten. For base 2 and 3 + i, r = 8 and t = 0.693, giving about 6.15 + 5.11i.
    const double r = base == 2.0 ? std::exp2(static_cast<double>(re)) : std::pow(base, static_cast<double>(re));
    const float t = static_cast<float>(static_cast<double>(im) * lnBase);
    re = static_cast<float>(r * std::cos(t));
    im = static_cast<float>(r * std::sin(t));
  }
}
}  // namespace

void TArray::pow2() { PowerOfBase(*this, 2.0); }
void TArray::pow10() { PowerOfBase(*this, 10.0); }

// Acts on each part separately: -3 + 4i becomes 3 + 4i and the array stays complex.
void TArray::abs() { AV_vabs(data, FloatCount(), data); }

// The trigonometric and hyperbolic functions work on the first count floats whatever
// the kind (on a complex array: the first half of its floats, parts alike).
void TArray::cos() { AV_vcos(data, count, data); }
void TArray::sin() { AV_vsin(data, count, data); }
void TArray::tan() { AV_vtan(data, count, data); }
void TArray::asin() { AV_vasin(data, count, data); }
void TArray::acos() { AV_vacos(data, count, data); }
void TArray::atan() { AV_vatan(data, count, data); }
void TArray::sinh() { AV_vsinh(data, count, data); }
void TArray::cosh() { AV_vcosh(data, count, data); }
void TArray::tanh() { AV_vtanh(data, count, data); }
void TArray::asinh() { AV_vasinh(data, count, data); }
void TArray::acosh() { AV_vacosh(data, count, data); }
void TArray::atanh() { AV_vatanh(data, count, data); }

// ---- clamping ---------------------------------------------------------------------------

void TArray::ceiling(float c) {
  if (!complex) {
    for (long i = 0; i < count; ++i)
      if (data[i] > c) data[i] = c;
    return;
  }
  ForComplex(*this, [c](float& re, float& im) {
    // The modulus is limited and the phase kept: 3 + 4i with c = 2.5 is scaled by 0.5 to 1.5 + 2i.
    const float m = Modulus2(re, im);
    if (m > c) {
      const float s = c / m;
      re *= s;
      im *= s;
    }
  });
}

void TArray::floor(float f) {
  if (!complex) {
    for (long i = 0; i < count; ++i)
      if (data[i] < f) data[i] = f;
    return;
  }
  ForComplex(*this, [f](float& re, float& im) {
    const float m = Modulus2(re, im);
    if (m < f) {
      const float s = f / m;
      re *= s;
      im *= s;
    }
  });
}

void TArray::clip(float low, float high) {
  if (!complex) {
    // The lower limit is applied last and wins if low exceeds high. The argument order makes a NaN
    // come out as high when low <= high, whereas ceiling and floor leave it alone.
    for (long i = 0; i < count; ++i) data[i] = std::max(low, std::min(high, data[i]));
    return;
  }
  ForComplex(*this, [low, high](float& re, float& im) {
    const float m = Modulus2(re, im);
    if (m > high) {
      const float s = high / m;
      re *= s;
      im *= s;
    }
    if (low > m) {
      const float s = low / m;
      re *= s;
      im *= s;
    }
  });
}

// ---- two arrays -----------------------------------------------------------------------

void TArray::Min(TArray* other) {
  if (!other || !other->data || !data) return;
  // Bounded by both buffers; floats of this array beyond n keep their values. A NaN in other fails
  // the comparison and is not taken over.
  const long n = std::min<long>(count, other->FloatCount());
  for (long i = 0; i < n; ++i)
    if (other->data[i] < data[i]) data[i] = other->data[i];
}

void TArray::Max(TArray* other) {
  if (!other || !other->data || !data) return;
  const long n = std::min<long>(count, other->FloatCount());
  for (long i = 0; i < n; ++i)
    if (other->data[i] > data[i]) data[i] = other->data[i];
}

double TArray::VectorLength() {
  if (!data) return 0.0;
  // Both parts enter the sum of squares, so a single element 3 + 4i has length 5.
  return std::sqrt(static_cast<double>(AV_vsumsq(data, FloatCount())));
}

// ---- functions returning a new array ------------------------------------------------------

TArray MakeCosISin(TArray& a) {
  TArray result(a.width, a.height, kComplexArray, nullptr);
  // The elements keep a's order, so the result must carry a's storage mode too.
  result.storageMode = a.storageMode;
  const long n = a.count;
  if (n <= 0) return result;
  if (!a.complex) {
    // For real x the result is e^(ix) = cos x + i sin x, computed in separate arrays and then
    // interleaved.
    std::vector<float> c(n), s(n);
    AV_vcos(a.data, n, c.data());
    AV_vsin(a.data, n, s.data());
    for (long i = 0; i < n; ++i) {
      result.data[2 * i] = c[i];
      result.data[2 * i + 1] = s[i];
    }
    return result;
  }
  // For z = x + iy, e^(iz) = e^(-y) * (cos x + i sin x). The parts are first split so that the
  // vector routines see consecutive floats.
  std::vector<float> re(n), im(n), c(n), s(n);
  for (long i = 0; i < n; ++i) {
    re[i] = a.data[2 * i];
    im[i] = a.data[2 * i + 1];
  }
  TArray damping(a.width, a.height, kRealArray, nullptr);
  const float minusOne = -1.0f;
  // Holds -y and then, in place, e^(-y); the real factor scales both parts of the result. For z =
  // i it is about 0.368, and the result is 0.368 + 0i.
  vDSP_vsmul(im.data(), 1, &minusOne, damping.data, 1, static_cast<vDSP_Length>(n));
  AV_vexp(damping.data, n, damping.data);
  AV_vcos(re.data(), n, c.data());
  AV_vsin(re.data(), n, s.data());
  for (long i = 0; i < n; ++i) {
    result.data[2 * i] = c[i];
    result.data[2 * i + 1] = s[i];
  }
  result *= damping;
  return result;
}

TArray log10(TArray& a) {
  TArray result(a, nullptr);
  // The copy's values are about to be replaced, so statistics of a would no longer describe it.
  result.MarkStatisticsChanged();
  // Only the label is set, whatever a's mode was; no element is moved.
  result.storageMode = kRealSpaceStorage;
  result.log10();
  return result;
}

TArray pow(TArray& a, float p) {
  TArray result(a, nullptr);
  result.MarkStatisticsChanged();
  result.storageMode = kRealSpaceStorage;
  // Works on the copy, so a is unchanged, and follows the member's treatment of zeros, not that of
  // operator ^.
  result.pow(p);
  return result;
}
