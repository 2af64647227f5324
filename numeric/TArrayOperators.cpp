// TArray: assignment, compound operators and the rectangle operator.
#include <cmath>
#include <cstring>
#include <limits>

#include "numeric/TArray.h"
#include "numeric/TArrayElements.h"
#include "numeric/VectorLib.h"
#include "numeric/VectorRoutines.h"

namespace {

using TArrayElements::CountsAgree;

// Installs a fresh complex buffer filled by f(i, re, im) for every element.
template <class F>
void BecomeComplex(TArray& a, F f) {
  // The new buffer is filled completely before TakeBuffer is asked to install it, so f can still
  // read the array's old real samples through a pointer the caller captured. A negative count asks
  // for zero floats, since converting it to size_t would give a huge size.
  float* buffer = TArray::NewBuffer(2 * static_cast<std::size_t>(a.count > 0 ? a.count : 0));
  for (long i = 0; i < a.count; ++i) f(i, buffer[2 * i], buffer[2 * i + 1]);
  // The flag changes only after TakeBuffer succeeds. Every loop here picks its index step from it,
  // so setting it over a buffer of count floats would send reads past the end.
  if (!a.TakeBuffer(buffer, 2L * a.count)) return;
  a.complex = true;
}

// (int)t rem n for values that fit an int; other values are left as they are.
inline float IntegerRemainder(float t, int n) {
  // The bound is the largest float below 2^31, so the cast cannot overflow, and the negated test
  // also turns away NaN. INT_MIN is excluded too, which keeps a remainder by -1 defined. The sign
  // follows t: 7.9 with n = 3 gives 1, and -7.9 gives -1. The caller must pass a nonzero n.
  if (!(std::fabs(t) < 2147483520.0f)) return t;
  return static_cast<float>(static_cast<int>(t) % n);
}

// Truncates toward zero and returns true only for a divisor that is usable: -2.7 gives n = -2,
// while 0.9 gives 0 and false. For NaN or an out-of-range value n is not written.
inline bool IntegerPart(float s, int& n) {
  if (!(std::fabs(s) < 2147483520.0f)) return false;
  n = static_cast<int>(s);
  return n != 0;
}

// Complex power of z = (re, im) to the real exponent p: modulus in double from the
// float modulus, angle in double, stored as floats.
inline void ComplexToRealPower(float& re, float& im, float p) {
  const float m = std::sqrt(re * re + im * im);
  // De Moivre's rule: the modulus is raised to p and the angle multiplied by p. For (0, 2)
  // squared, m = 2 gives r = 4 and phi = pi, so the result is about (-4, 0).
  const float r = static_cast<float>(std::pow(static_cast<double>(m), static_cast<double>(p)));
  const double phi = static_cast<double>(std::atan2(im, re)) * p;
  re = static_cast<float>(r * std::cos(phi));
  im = static_cast<float>(r * std::sin(phi));
}

// z^w = exp(w ln z) by the principal logarithm.
inline void ComplexToComplexPower(float& re, float& im, float wre, float wim) {
  const float rho = std::sqrt(re * re + im * im);
  const double phi = std::atan2(im, re);
  // With ln z = ln rho + i phi, the real part of w ln z gives the modulus rho^wre * e^(-wim phi)
  // and the imaginary part gives the angle. For i^i, rho = 1 and phi = pi/2, so m is about 0.208
  // and theta is 0.
  const float m = static_cast<float>(std::pow(rho, wre) * std::exp(-static_cast<double>(wim) * phi));
  const double theta = static_cast<double>(wre) * phi + static_cast<double>(std::log(rho) * wim);
  re = static_cast<float>(m * std::cos(theta));
  im = static_cast<float>(m * std::sin(theta));
}

}  // namespace

// ---- real scalar -----------------------------------------------------------------------

TArray& TArray::operator+=(float s) {
  if (s == 0.0f || !data) return *this;
  if (complex)
    CVectorScalarAdd(data, s, data, count);
  else
    VectorScalarAdd(data, s, data, count);
  return *this;
}

// Subtraction goes through += with the sign turned, which keeps the choice between real and
// complex routines in one place.
TArray& TArray::operator-=(float s) {
  if (s == 0.0f) return *this;
  return *this += -s;
}

TArray& TArray::operator*=(float s) {
  // FloatCount covers both parts of complex elements, so one real scaling serves either type. The
  // clamp stops a negative count from becoming a huge unsigned length.
  if (data) vDSP_vsmul(data, 1, &s, data, 1, static_cast<vDSP_Length>(FloatCount() > 0 ? FloatCount() : 0));
  return *this;
}

TArray& TArray::operator/=(float s) {
  // A zero divisor leaves the array unchanged instead of filling it with infinities. Other
  // divisors become a reciprocal, so the last bit may differ from a true division.
  if (s == 0.0f) return *this;
  return *this *= 1.0f / s;
}

TArray& TArray::operator%=(float s) {
  int n = 0;
  // The divisor is cut to its integer part once for the whole array: 3.7 acts as 3, so 10.2
  // becomes 1. In a complex array both parts are reduced.
  if (s == 0.0f || !IntegerPart(s, n) || !data) return *this;
  const long floats = FloatCount();
  for (long i = 0; i < floats; ++i) data[i] = IntegerRemainder(data[i], n);
  return *this;
}

TArray& TArray::operator^=(float p) {
  if (!data) return *this;
  if (!complex) {
    for (long i = 0; i < count; ++i)
      if (data[i] != 0.0f) data[i] = std::pow(data[i], p);
    return *this;
  }
  for (long i = 0; i < count; ++i) ComplexToRealPower(data[2 * i], data[2 * i + 1], p);
  return *this;
}

// ---- complex scalar -----------------------------------------------------------------------

TArray& TArray::operator=(const Cmplx& k) {
  if (!complex) {
    BecomeComplex(*this, [&](long, float& re, float& im) { re = k.re; im = k.im; });
    return *this;
  }
  for (long i = 0; i < count; ++i) {
    data[2 * i] = k.re;
    data[2 * i + 1] = k.im;
  }
  return *this;
}

TArray& TArray::operator+=(const Cmplx& k) {
  if (complex) {
    CVectorCScalarAdd(data, k, data, count);
  } else {
    // The old samples are read through v while the new buffer is filled. A real sample has no
    // imaginary part, so the sum's is simply k.im.
    const float* v = data;
    BecomeComplex(*this, [&](long i, float& re, float& im) { re = v[i] + k.re; im = k.im; });
  }
  return *this;
}

TArray& TArray::operator-=(const Cmplx& k) {
  const Cmplx negative{-k.re, -k.im};
  return *this += negative;
}

TArray& TArray::operator*=(const Cmplx& k) {
  if (complex) {
    CVectorCScalarMultiply(data, k, data, count);
  } else {
    const float* v = data;
    BecomeComplex(*this, [&](long i, float& re, float& im) { re = v[i] * k.re; im = v[i] * k.im; });
  }
  return *this;
}

TArray& TArray::operator/=(const Cmplx& k) {
  // Division multiplies by the conjugate of k and divides by its squared modulus d. For (1 + 2i) /
  // (1 + i), d = 2 and the result is (1.5, 0.5).
  const float d = k.re * k.re + k.im * k.im;
  if (complex) {
    for (long i = 0; i < count; ++i) {
      // Both parts are copied first because the imaginary result still needs the old real part
      // after it has been overwritten.
      const float re = data[2 * i], im = data[2 * i + 1];
      data[2 * i] = (re * k.re + im * k.im) / d;
      data[2 * i + 1] = (im * k.re - re * k.im) / d;
    }
  } else {
    const float* v = data;
    BecomeComplex(*this, [&](long i, float& re, float& im) {
      re = v[i] * k.re / d;
      im = -v[i] * k.im / d;
    });
  }
  return *this;
}

// ---- arrays -----------------------------------------------------------------------------

TArray& TArray::operator=(const TArray& b) {
  // Self-assignment must stop here, as memcpy below requires buffers that do not overlap.
  if (this == &b) return *this;
  if (!CountsAgree(*this, b, "Trying to equate two arrays of unequal size [%d,%d] = [%d,%d]")) return *this;
  // A new buffer is needed only when the element type differs or there is none yet. Otherwise the
  // samples are copied into the existing one, and pointers to it stay valid.
  if (complex != b.complex || (!data && b.data)) {
    // Asked before anything is allocated or deleted, so a refusal leaves the array as it was.
    if (RefuseBorrowed()) return *this;
    float* buffer = NewBuffer(static_cast<std::size_t>(b.FloatCount() > 0 ? b.FloatCount() : 0));
    DeleteBuffer(data);
    data = buffer;
    complex = b.complex;
  }
  if (b.data && b.FloatCount() > 0)
    std::memcpy(data, b.data, static_cast<std::size_t>(b.FloatCount()) * sizeof(float));
  // The statistics and storage mode travel with the samples, while width and height are not
  // assigned.
  mean = b.mean;
  min = b.min;
  max = b.max;
  stdv = b.stdv;
  storageMode = b.storageMode;
  return *this;
}

TArray& TArray::operator+=(const TArray& b) {
  if (!CountsAgree(*this, b, "Trying to add two arrays of unequal size [%d,%d] + [%d,%d]")) return *this;
  if (!complex && !b.complex) {
    VectorVectorAdd(data, b.data, data, count);
  } else if (complex && !b.complex) {
    CVectorRVectorAdd(data, b.data, data, count);
  } else {
    // Reached whenever b is complex. Both operands must hold interleaved pairs before the complex
    // routine runs, so a real left side is widened first.
    MakeComplex();
    CVectorCVectorAdd(data, b.data, data, count);
  }
  return *this;
}

TArray& TArray::operator-=(const TArray& b) {
  if (!CountsAgree(*this, b, "Trying to subtract two arrays of unequal size [%d,%d] - [%d,%d]")) return *this;
  if (!complex && !b.complex) {
    VectorVectorSubtract(data, b.data, data, count);
  } else if (complex && !b.complex) {
    CVectorRVectorSubtract(data, b.data, data, count);
  } else {
    MakeComplex();
    CVectorCVectorSubtract(data, b.data, data, count);
  }
  return *this;
}

TArray& TArray::operator*=(const TArray& b) {
  if (!CountsAgree(*this, b, "Trying to multiply two arrays of unequal size [%d,%d] * [%d,%d]")) return *this;
  if (!complex && !b.complex) {
    VectorVectorMultiply(data, b.data, data, count);
  } else if (complex && b.complex) {
    CVectorCVectorMultiply(data, b.data, data, count);
  } else if (complex) {
    CVectorRVectorMultiply(data, b.data, data, count);
  } else {
    // The real buffer is too small for a complex product, so the result goes to a new one. The
    // operands are swapped because the routine takes the complex vector first, which
    // multiplication allows.
    float* buffer = NewBuffer(2 * static_cast<std::size_t>(count > 0 ? count : 0));
    CVectorRVectorMultiply(b.data, data, buffer, count);
    if (!TakeBuffer(buffer, 2L * count)) return *this;
    complex = true;
  }
  return *this;
}

TArray& TArray::operator/=(const TArray& b) {
  if (!CountsAgree(*this, b, "Trying to divide two arrays of unequal size [%d,%d] / [%d,%d]")) return *this;
  if (!complex && !b.complex) {
    VectorVectorDivide(data, b.data, data, count);
  } else if (complex && b.complex) {
    for (long i = 0; i < count; ++i) {
      // All four values are read before either write, so dividing an array by itself also works.
      const float re = data[2 * i], im = data[2 * i + 1], br = b.data[2 * i], bi = b.data[2 * i + 1];
      const float d = br * br + bi * bi;
      data[2 * i] = (re * br + im * bi) / d;
      data[2 * i + 1] = (im * br - re * bi) / d;
    }
  } else if (complex) {
    CVectorRVectorDivide(data, b.data, data, count);
  } else {
    const float* v = data;
    BecomeComplex(*this, [&](long i, float& re, float& im) {
      const float br = b.data[2 * i], bi = b.data[2 * i + 1];
      const float d = br * br + bi * bi;
      re = v[i] * br / d;
      im = -v[i] * bi / d;
    });
  }
  return *this;
}

// Integer remainder per element. A divisor whose integer part is 0 leaves its element
// unchanged (as a scalar divisor below 1 leaves the whole array). Complex operands:
// each part by the matching part (a real divisor divides both parts of its element).
TArray& TArray::operator%=(const TArray& b) {
  if (!CountsAgree(*this, b, "Trying to perform a modulus of two arrays of unequal size [%d,%d] vs [%d,%d]"))
    return *this;
  const int per = complex ? 2 : 1;
  for (long i = 0; i < count; ++i)
    for (int p = 0; p < per; ++p) {
      // A real array with a complex divisor uses only the divisor's real part and stays real.
      const float divisor = b.complex ? b.data[2 * i + (complex ? p : 0)] : b.data[i];
      int n = 0;
      // Parts are skipped independently: (7, -7) by (4, 0.5) gives (3, -7).
      if (!IntegerPart(divisor, n)) continue;
      float& t = data[i * per + p];
      t = IntegerRemainder(t, n);
    }
  return *this;
}

TArray& TArray::operator^=(const TArray& b) {
  if (!CountsAgree(*this, b, "Trying to raise an array to the power of an array of unequal size [%d,%d] ^ [%d,%d]"))
    return *this;
  if (!complex && !b.complex) {
    for (long i = 0; i < count; ++i)
      if (data[i] != 0.0f) data[i] = std::pow(data[i], b.data[i]);
    return *this;
  }
  // Only a complex exponent or base gets this far, so both loops below can index the base as
  // pairs.
  if (!complex) MakeComplex();  // a real base is taken as (v, 0)
  if (!b.complex) {
    for (long i = 0; i < count; ++i) ComplexToRealPower(data[2 * i], data[2 * i + 1], b.data[i]);
    return *this;
  }
  for (long i = 0; i < count; ++i)
    ComplexToComplexPower(data[2 * i], data[2 * i + 1], b.data[2 * i], b.data[2 * i + 1]);
  return *this;
}

// ---- rectangle --------------------------------------------------------------------------

TArray TArray::operator[](const TRect& r) const {
  // Right and bottom are exclusive: left 2 and right 5 give a width of 3. An empty or inverted
  // rectangle yields a default array.
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return TArray();
  TArray result(w, h, complex ? kComplexArray : kRealArray, nullptr);
  // SetSubArray is given a local copy because r is const, and the const_cast serves the same
  // purpose for the source array.
  TRect window = r;
  SetSubArray(const_cast<TArray&>(*this), window, result);
  return result;
}
