// TArray3D: functions of one voxel, reductions to real arrays and the operators.
// Real arrays go through the vector routines over the whole buffer; complex arrays
// are per-voxel loops in complex arithmetic.
#include <cmath>
#include <complex>
#include <cstring>

#include "core/UserMessages.h"
#include "numeric/VectorLib.h"
#include "numeric/VectorRoutines.h"
#include "volume/Array3DBuffer.h"
#include "volume/TArray3D.h"

namespace {

// vDSP_Length is unsigned, so a negative count cast directly would become an enormous length. Zero
// and negative counts both become 0, which makes the vector call do nothing.
inline vDSP_Length Len(int64_t n) { return n > 0 ? static_cast<vDSP_Length>(n) : 0; }

constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLn10 = 2.30258509299404568402;

// Modulus and phase of a complex voxel, in float.
inline float ModulusOf(float re, float im) { return std::sqrt(re * re + im * im); }
// The signs of both parts pick the quadrant, so the angle lies between -pi and pi. sqrt() relies
// on this range: half the angle stays within a quarter turn of the real axis, which is the
// principal root.
inline float PhaseOf(float re, float im) { return std::atan2(im, re); }

}  // namespace

// ---- helpers ------------------------------------------------------------------------------

template <class F>
void TArray3D::ForEachComplex(F f) {
  // Only for complex arrays: voxel i sits at floats 2i and 2i + 1, so on a real array this would
  // run past the end. f receives references and changes the voxel in place, so it must take what
  // it needs from both parts before it writes either.
  for (int64_t i = 0; i < voxelCount; ++i) f(data[2 * i], data[2 * i + 1]);
}

// A complex array becomes the real array of f(re, im); the new buffer comes first.
template <class F>
void TArray3D::ReduceToReal(F f) {
  // One float per voxel here, while data still holds two. The old buffer is read until the loop
  // ends, so Adopt has to come last.
  Array3DBuffer buffer(voxelCount);
  float* out = buffer.data();
  for (int64_t i = 0; i < voxelCount; ++i) out[i] = f(data[2 * i], data[2 * i + 1]);
  Adopt(buffer.release(), false);
}

namespace {

// Every voxel of a complex array through a std::complex<float> function.
template <class F>
void ComplexMap(float* data, int64_t n, F f) {
  for (int64_t i = 0; i < n; ++i) {
    // The result is held in z, and f got its argument by value, so writing the real part can't
    // disturb the imaginary one.
    const std::complex<float> z = f(std::complex<float>(data[2 * i], data[2 * i + 1]));
    data[2 * i] = z.real();
    data[2 * i + 1] = z.imag();
  }
}

}  // namespace

// ---- functions of one voxel ---------------------------------------------------------------

void TArray3D::sqrt() {
  if (!isComplex) return AV_vsqrt(data, voxelCount, data);
  ForEachComplex([](float& re, float& im) {
    // Root of the modulus, half the phase. For -4 + 0i the modulus is 4 and the phase pi, so r = 2
    // and t = pi / 2, giving 0 + 2i.
    const float r = std::sqrt(ModulusOf(re, im)), t = PhaseOf(re, im) / 2.0f;
    re = r * std::cos(t);
    im = r * std::sin(t);
  });
}

void TArray3D::sq() {
  if (!isComplex) return AV_vsq(data, voxelCount, data);
  ForEachComplex([](float& re, float& im) {
    // Squares the modulus and doubles the phase: 0 + 2i has r = 2 and t = pi, giving -4.
    const float r = ModulusOf(re, im), t = 2.0f * PhaseOf(re, im);
    re = r * r * std::cos(t);
    im = r * r * std::sin(t);
  });
}

void TArray3D::pow(float p) {
  if (!isComplex) {
    // std::pow gives NaN for a negative voxel with a fractional p; whole powers of negative voxels
    // are fine.
    for (int64_t i = 0; i < voxelCount; ++i) data[i] = std::pow(data[i], p);
    return;
  }
  ForEachComplex([p](float& re, float& im) {
    // The modulus is raised in double and narrowed only after the cosine and sine are applied.
    // With p = 3, 0 + 2i gives r = 8 and t = 3 pi / 2, so the voxel becomes 0 - 8i.
    const double r = std::pow(static_cast<double>(ModulusOf(re, im)), static_cast<double>(p));
    const float t = p * PhaseOf(re, im);
    re = static_cast<float>(r * std::cos(t));
    im = static_cast<float>(r * std::sin(t));
  });
}

void TArray3D::pow2() {
  if (!isComplex) {
    for (int64_t i = 0; i < voxelCount; ++i) data[i] = static_cast<float>(std::pow(2.0, static_cast<double>(data[i])));
    return;
  }
  ForEachComplex([](float& re, float& im) {
    // 2^(re + i im) is 2^re turned by the angle im ln 2. Both are computed before re is
    // overwritten.
    const double m = std::pow(2.0, static_cast<double>(re)), t = im * kLn2;
    re = static_cast<float>(m * std::cos(t));
    im = static_cast<float>(m * std::sin(t));
  });
}

void TArray3D::pow10() {
  if (!isComplex) {
    for (int64_t i = 0; i < voxelCount; ++i) data[i] = static_cast<float>(std::pow(10.0, static_cast<double>(data[i])));
    return;
  }
  ForEachComplex([](float& re, float& im) {
    // Same split as in pow2() with ln 10: the real part sets the size, the imaginary part only the
    // angle. 2 + 0i gives m = 100 and t = 0, hence 100.
    const double m = std::pow(10.0, static_cast<double>(re)), t = im * kLn10;
    re = static_cast<float>(m * std::cos(t));
    im = static_cast<float>(m * std::sin(t));
  });
}

void TArray3D::exp() {
  if (!isComplex) return AV_vexp(data, voxelCount, data);
  ForEachComplex([](float& re, float& im) {
    // e^re is the modulus of the result and im its angle in radians; m has to be kept because re
    // is written first.
    const float m = std::exp(re), t = im;
    re = m * std::cos(t);
    im = m * std::sin(t);
  });
}

void TArray3D::log() {
  if (!isComplex) return AV_vlog(data, voxelCount, data);
  ForEachComplex([](float& re, float& im) {
    // The principal logarithm: ln of the modulus, with the phase as imaginary part. -1 + 0i
    // becomes 0 + pi i; a zero voxel gets minus infinity as its real part.
    const float r = ModulusOf(re, im), t = PhaseOf(re, im);
    re = std::log(r);
    im = t;
  });
}

// log_b z = ln z / ln b: both parts are divided by ln b.
void TArray3D::log10() {
  if (!isComplex) return AV_vlog10(data, voxelCount, data);
  ForEachComplex([](float& re, float& im) {
    // For -100 + 0i the modulus is 100 and the phase pi, so the voxel becomes 2 + 1.364i.
    const float r = ModulusOf(re, im), t = PhaseOf(re, im);
    re = std::log10(r);
    im = static_cast<float>(t / kLn10);
  });
}

void TArray3D::log2() {
  if (!isComplex) return AV_vlog2(data, voxelCount, data);
  ForEachComplex([](float& re, float& im) {
    // For 0 + 8i the modulus is 8 and the phase pi / 2, so the voxel becomes 3 + 2.266i.
    const float r = ModulusOf(re, im), t = PhaseOf(re, im);
    re = static_cast<float>(std::log(static_cast<double>(r)) / kLn2);
    im = static_cast<float>(t / kLn2);
  });
}

// The trigonometric and hyperbolic functions of a complex voxel are the complex
// functions of it.
#define QUARVEL_ARRAY3D_FUNCTION(name, vector)                                                   \
  void TArray3D::name() {                                                                        \
    if (!isComplex) return vector(data, voxelCount, data);                                       \
    ComplexMap(data, voxelCount, [](std::complex<float> z) { return std::name(z); });            \
  }
// One name serves both as the member and as the std function, so the two can't drift apart. The
// std:: in the macro is needed: inside a member function the bare name would find the member
// itself.
QUARVEL_ARRAY3D_FUNCTION(sin, AV_vsin)
QUARVEL_ARRAY3D_FUNCTION(cos, AV_vcos)
QUARVEL_ARRAY3D_FUNCTION(tan, AV_vtan)
QUARVEL_ARRAY3D_FUNCTION(asin, AV_vasin)
QUARVEL_ARRAY3D_FUNCTION(acos, AV_vacos)
QUARVEL_ARRAY3D_FUNCTION(atan, AV_vatan)
QUARVEL_ARRAY3D_FUNCTION(sinh, AV_vsinh)
QUARVEL_ARRAY3D_FUNCTION(cosh, AV_vcosh)
QUARVEL_ARRAY3D_FUNCTION(tanh, AV_vtanh)
QUARVEL_ARRAY3D_FUNCTION(asinh, AV_vasinh)
QUARVEL_ARRAY3D_FUNCTION(acosh, AV_vacosh)
QUARVEL_ARRAY3D_FUNCTION(atanh, AV_vatanh)
#undef QUARVEL_ARRAY3D_FUNCTION

void TArray3D::abs() { AV_vabs(data, FloatCount(), data); }

// Caps real voxels by value but complex ones by modulus, keeping their phase. With c = 1, 3 + 4i
// has r = 5 and s = 0.2 and becomes 0.6 + 0.8i. A NaN fails the comparison and stays as it is.
void TArray3D::ceiling(float c) {
  if (!isComplex) {
    for (int64_t i = 0; i < voxelCount; ++i)
      if (data[i] > c) data[i] = c;
    return;
  }
  ForEachComplex([c](float& re, float& im) {
    const float r = ModulusOf(re, im);
    if (r > c) {
      const float s = c / r;
      re *= s;
      im *= s;
    }
  });
}

// The counterpart of ceiling(): a complex voxel that is too small is stretched along its own
// phase. With f = 10, 3 + 4i has r = 5 and s = 2 and becomes 6 + 8i.
void TArray3D::floor(float f) {
  if (!isComplex) {
    for (int64_t i = 0; i < voxelCount; ++i)
      if (data[i] < f) data[i] = f;
    return;
  }
  ForEachComplex([f](float& re, float& im) {
    const float r = ModulusOf(re, im);
    if (r < f) {
      if (r == 0.0f) {
        // No phase to keep: the floor on the real axis, not f / 0.
        re = f;
        im = 0.0f;
        return;
      }
      const float s = f / r;
      re *= s;
      im *= s;
    }
  });
}

// ---- reductions -----------------------------------------------------------------------------

void TArray3D::Modulus(bool) {
  // A real array already has one float per voxel, so it is changed in place and needs no new
  // buffer.
  if (!isComplex) return AV_vabs(data, voxelCount, data);
  ReduceToReal([](float re, float im) { return ModulusOf(re, im); });
}

void TArray3D::Intensity(bool) {
  if (!isComplex) return AV_vsq(data, voxelCount, data);
  // The squared modulus is taken straight from the parts, without the root and its rounding.
  ReduceToReal([](float re, float im) { return re * re + im * im; });
}

void TArray3D::Phase(bool) {
  if (!isComplex) return vDSP_vclr(data, 1, Len(voxelCount));
  ReduceToReal([](float re, float im) {
    // On the imaginary axis the angle is set directly: asin(1) is pi / 2, so 0 - 3i gives -pi / 2,
    // and a zero voxel is given phase 0.
    if (re == 0.0f) {
      if (im == 0.0f) return 0.0f;
      const float half = static_cast<float>(std::asin(1.0));
      return im > 0.0f ? half : -half;
    }
    return PhaseOf(re, im);
  });
}

void TArray3D::RealPart(bool) {
  if (!isComplex) return;
  ReduceToReal([](float re, float) { return re; });
}

void TArray3D::ImaginaryPart(bool) {
  // A real array has no imaginary part, so its voxels become 0 and it stays real.
  if (!isComplex) return vDSP_vclr(data, 1, Len(voxelCount));
  ReduceToReal([](float, float im) { return im; });
}

void TArray3D::atan2() {
  if (!isComplex) {
    // Treats the voxel as the first argument and 0 as the second, so positive values give pi / 2,
    // negative ones -pi / 2 and zero gives 0. This agrees with the complex branch for im = 0.
    for (int64_t i = 0; i < voxelCount; ++i) data[i] = std::atan2(data[i], 0.0f);
    return;
  }
  // The real part is the first argument here, the reverse of PhaseOf: 1 + 0i gives pi / 2, where
  // Phase() gives 0.
  ReduceToReal([](float re, float im) { return std::atan2(re, im); });
}

// ---- operators with a float -------------------------------------------------------------------

TArray3D& TArray3D::operator=(float v) {
  if (!isComplex) {
    vDSP_vfill(&v, data, 1, Len(voxelCount));
  } else {
    const float zero = 0.0f;
    // Stride 2 from data reaches the real parts, and from data + 1 the imaginary ones.
    vDSP_vfill(&v, data, 2, Len(voxelCount));
    vDSP_vfill(&zero, data + 1, 2, Len(voxelCount));
  }
  return *this;
}

TArray3D& TArray3D::operator+=(float v) {
  if (v == 0.0f) return *this;
  // A real number changes only the real parts, so a complex array is walked with stride 2 and its
  // imaginary parts are skipped.
  vDSP_vsadd(data, isComplex ? 2 : 1, &v, data, isComplex ? 2 : 1, Len(voxelCount));
  return *this;
}

TArray3D& TArray3D::operator-=(float v) {
  if (v == 0.0f) return *this;
  return *this += -v;
}

TArray3D& TArray3D::operator*=(float v) {
  // Cleared rather than multiplied, so voxels that are infinite or NaN also end up 0; a product
  // with 0 would leave them NaN.
  if (v == 0.0f) {
    vDSP_vclr(data, 1, Len(FloatCount()));
    return *this;
  }
  vDSP_vsmul(data, 1, &v, data, 1, Len(FloatCount()));
  return *this;
}

TArray3D& TArray3D::operator/=(float v) {
  // Division by zero leaves the array unchanged.
  if (v == 0.0f) return *this;
  const float s = 1.0f / v;
  // A real factor scales both parts alike, so FloatCount() covers real and complex arrays in one
  // call.
  vDSP_vsmul(data, 1, &s, data, 1, Len(FloatCount()));
  return *this;
}

// ---- operators with a complex scalar ----------------------------------------------------------

namespace {

// A new complex buffer of n voxels, voxel i = f(v_i) for the real values v.
template <class F>
float* ComplexFromReal(const float* real, int64_t n, F f) {
  // The result takes two floats per voxel and can't be built over its source. Callers pass the
  // result to Adopt, so data is still the old real buffer while f runs.
  Array3DBuffer buffer(2 * n);
  float* out = buffer.data();
  for (int64_t i = 0; i < n; ++i) f(real[i], out[2 * i], out[2 * i + 1]);
  return buffer.release();
}

}  // namespace

TArray3D& TArray3D::operator=(const Cmplx& c) {
  // The old values need not be carried over: the two fills below write both parts of each voxel.
  if (!isComplex) Adopt(TArray::NewBuffer(static_cast<std::size_t>(2 * voxelCount)), true);
  vDSP_vfill(&c.re, data, 2, Len(voxelCount));
  vDSP_vfill(&c.im, data + 1, 2, Len(voxelCount));
  return *this;
}

TArray3D& TArray3D::operator+=(const Cmplx& c) {
  if (isComplex) {
    CVectorCScalarAdd(data, c, data, voxelCount);
  } else {
    const float a = c.re, b = c.im;
    // A real voxel has imaginary part 0, so the sum's imaginary part is simply b.
    Adopt(ComplexFromReal(data, voxelCount, [a, b](float v, float& re, float& im) { re = v + a, im = b; }), true);
  }
  return *this;
}

TArray3D& TArray3D::operator-=(const Cmplx& c) {
  if (isComplex) {
    const Cmplx negated{-c.re, -c.im};
    CVectorCScalarAdd(data, negated, data, voxelCount);
  } else {
    const float a = c.re, b = c.im;
    Adopt(ComplexFromReal(data, voxelCount, [a, b](float v, float& re, float& im) { re = v - a, im = -b; }), true);
  }
  return *this;
}

TArray3D& TArray3D::operator*=(const Cmplx& c) {
  if (isComplex) {
    CVectorCScalarMultiply(data, c, data, voxelCount);
  } else {
    const float a = c.re, b = c.im;
    Adopt(ComplexFromReal(data, voxelCount, [a, b](float v, float& re, float& im) { re = v * a, im = v * b; }), true);
  }
  return *this;
}

TArray3D& TArray3D::operator/=(const Cmplx& c) {
  // Multiplies by the conjugate of c and divides by its squared modulus d. For (4 + 2i) / (1 + i),
  // d = 2, the real part is (4 + 2) / 2 = 3 and the imaginary part (2 - 4) / 2 = -1.
  const float a = c.re, b = c.im, d = a * a + b * b;
  if (isComplex) {
    ForEachComplex([a, b, d](float& re, float& im) {
      // Both results are computed before either is stored, since the imaginary part still needs
      // the old re.
      const float r = (re * a + im * b) / d, i = (im * a - re * b) / d;
      re = r;
      im = i;
    });
  } else {
    Adopt(ComplexFromReal(data, voxelCount, [a, b, d](float v, float& re, float& im) { re = v * a / d, im = -v * b / d; }),
          true);
  }
  return *this;
}

// ---- assignment from a 2D array -----------------------------------------------------------------

TArray3D& TArray3D::operator=(const TArray& source) {
  // Copies the one 2D image into each z section. Width and height must match; otherwise a message
  // is shown and the array stays as it was.
  if (nx != source.width || ny != source.height) {
    PutMessage("Trying to assign different size 3D images");
    return *this;
  }
  if (isComplex != source.complex)
    Adopt(TArray::NewBuffer(static_cast<std::size_t>(source.complex ? 2 * voxelCount : voxelCount)), source.complex);
  // Floats in one section, counted after the kind has been matched to the source. A 4 x 3 complex
  // section has 24, so section z starts at 24 z.
  const std::size_t section = static_cast<std::size_t>(nx) * ny * (isComplex ? 2 : 1);
  if (section > 0 && source.data)
    for (int z = 0; z < nz; ++z) std::memcpy(data + section * z, source.data, section * sizeof(float));
  storageMode = source.storageMode;
  return *this;
}

// ---- operators with another 3D array -------------------------------------------------------------

bool TArray3D::SameCount(const TArray3D& other, const char* message) const {
  // Compares totals, not shapes: 2 x 3 x 4 and 4 x 3 x 2 both hold 24 voxels and pass, and voxels
  // then pair up by their place in the buffer.
  if (voxelCount == other.voxelCount) return true;
  PutMessage(message);
  return false;
}

TArray3D& TArray3D::operator=(const TArray3D& other) {
  if (this == &other || !SameCount(other, "trying to equate two different size 3D Arrays")) return *this;
  if (isComplex != other.isComplex)
    Adopt(TArray::NewBuffer(static_cast<std::size_t>(other.FloatCount())), other.isComplex);
  // The buffer has been replaced by now if the kinds differed, so it holds exactly the other
  // array's floats. nx, ny and nz keep their own values.
  if (FloatCount() > 0) std::memcpy(data, other.data, static_cast<std::size_t>(FloatCount()) * sizeof(float));
  storageMode = other.storageMode;
  return *this;
}

TArray3D& TArray3D::operator+=(const TArray3D& other) {
  if (!SameCount(other, "Trying to add two different size 3D Arrays")) return *this;
  // A real sum can't hold imaginary parts, so this array is widened first. The only mismatch left
  // after that is a complex array with a real operand.
  if (!isComplex && other.isComplex) MakeComplex();
  if (isComplex == other.isComplex)
    vDSP_vadd(data, 1, other.data, 1, data, 1, Len(FloatCount()));
  else  // other's values to the real parts
    vDSP_vadd(data, 2, other.data, 1, data, 2, Len(voxelCount));
  return *this;
}

TArray3D& TArray3D::operator-=(const TArray3D& other) {
  if (!SameCount(other, "Trying to subtract two different size 3D Arrays")) return *this;
  if (!isComplex && other.isComplex) MakeComplex();
  // vDSP_vsub takes the subtrahend first.
  if (isComplex == other.isComplex)
    vDSP_vsub(other.data, 1, data, 1, data, 1, Len(FloatCount()));
  else
    vDSP_vsub(other.data, 1, data, 2, data, 2, Len(voxelCount));
  return *this;
}

TArray3D& TArray3D::operator*=(const TArray3D& other) {
  if (!SameCount(other, "Trying to multiply two different size 3D Arrays")) return *this;
  if (!isComplex && !other.isComplex) {
    VectorVectorMultiply(data, other.data, data, voxelCount);
  } else if (isComplex && other.isComplex) {
    CVectorCVectorMultiply(data, other.data, data, voxelCount);
  } else if (isComplex) {
    CVectorRVectorMultiply(data, other.data, data, voxelCount);
  } else {
    // The product needs twice the floats of this real array, so it goes to a new buffer. The
    // operands may trade places because the product doesn't depend on their order.
    Array3DBuffer buffer(2 * voxelCount);
    CVectorRVectorMultiply(other.data, data, buffer.data(), voxelCount);
    Adopt(buffer.release(), true);
  }
  return *this;
}

TArray3D& TArray3D::operator/=(const TArray3D& other) {
  if (!SameCount(other, "Trying to divide two different size 3D Arrays")) return *this;
  if (!isComplex && !other.isComplex) {
    VectorVectorDivide(data, other.data, data, voxelCount);
  } else if (isComplex && other.isComplex) {
    CVectorCVectorDivide(data, other.data, data, voxelCount);
  } else if (isComplex) {
    CVectorRVectorDivide(data, other.data, data, voxelCount);
  } else {
    const float* o = other.data;
    Array3DBuffer buffer(2 * voxelCount);
    float* out = buffer.data();
    for (int64_t i = 0; i < voxelCount; ++i) {
      // v / (c + di) is v (c - di) / n. For 5 / (1 + 2i), n = 5 and the result is 1 - 2i. Unlike
      // in the product, the operands can't be swapped to reuse a vector routine.
      const float c = o[2 * i], d = o[2 * i + 1], n = c * c + d * d, v = data[i];
      out[2 * i] = v * c / n;
      out[2 * i + 1] = -v * d / n;
    }
    Adopt(buffer.release(), true);
  }
  return *this;
}
