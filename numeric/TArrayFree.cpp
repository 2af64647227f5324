// Free operators and functions of TArray: each leaves its operands unchanged and
// returns a new array (width and height of its array operand, or of the first
// operand; caches not computed; storage mode 0).
#include <cmath>
#include <cstring>

#include "numeric/TArray.h"
#include "numeric/TArrayElements.h"
#include "numeric/VectorLib.h"
#include "numeric/VectorRoutines.h"

namespace {

// A result every caller below writes whole: not cleared first.
TArray Fresh(const TArray& shape, bool complex) {
  return TArray::Unfilled(shape.width, shape.height, complex ? kComplexArray : kRealArray);
}

// A result of zeros (the parts a real argument does not have).
TArray Zeros(const TArray& shape) { return TArray(shape.width, shape.height, kRealArray, nullptr); }

// Unequal element counts: the message through the seam, and an exact copy of a.
using TArrayElements::CountsAgree;

// Calls f once per element, and f writes that element's floats into r itself: one for a real
// result, two for a complex one. Since Fresh leaves the buffer uncleared, a functor that skips a
// float leaves garbage there.
template <class F>
TArray Map(const TArray& a, bool resultComplex, F f) {
  TArray r = Fresh(a, resultComplex);
  for (long i = 0; i < a.count; ++i) f(i, r);
  return r;
}

}  // namespace

// ---- two arrays -------------------------------------------------------------------------

TArray operator*(const TArray& a, const TArray& b) {
  // Past this check b holds a.count elements too, so the routines below run on a.count alone. The
  // result takes a's shape: 8 x 2 times 2 x 8 gives 8 x 2.
  if (!CountsAgree(a, b, "Trying to multiply two arrays of unequal size [%d,%d] * [%d,%d]")) return TArray(a);
  TArray r = Fresh(a, a.complex || b.complex);
  // The mixed routine takes its complex operand first. A product does not depend on the order, so
  // the last case simply swaps the arguments.
  if (!a.complex && !b.complex)
    VectorVectorMultiply(a.data, b.data, r.data, a.count);
  else if (a.complex && b.complex)
    CVectorCVectorMultiply(a.data, b.data, r.data, a.count);
  else if (a.complex)
    CVectorRVectorMultiply(a.data, b.data, r.data, a.count);
  else
    CVectorRVectorMultiply(b.data, a.data, r.data, a.count);
  return r;
}

TArray operator/(const TArray& a, const TArray& b) {
  if (!CountsAgree(a, b, "Trying to divide two arrays of unequal size [%d,%d] / [%d,%d]")) return TArray(a);
  TArray r = Fresh(a, a.complex || b.complex);
  const float* x = a.data;
  const float* y = b.data;
  float* o = r.data;
  for (long i = 0; i < a.count; ++i) {
    // The pair of kinds decides how many floats an element takes in x, y and o, hence the
    // different index forms in the four branches.
    if (!a.complex && !b.complex) {
      o[i] = x[i] / y[i];
    } else if (a.complex && b.complex) {
      // Multiplies by the conjugate of y and divides by its squared modulus. For (1 + 2i) / (3 +
      // 4i), d = 25 and the parts are 11/25 = 0.44 and 2/25 = 0.08. A zero divisor makes d zero
      // and both parts NaN.
      const float d = y[2 * i] * y[2 * i] + y[2 * i + 1] * y[2 * i + 1];
      o[2 * i] = (x[2 * i] * y[2 * i] + x[2 * i + 1] * y[2 * i + 1]) / d;
      o[2 * i + 1] = (x[2 * i + 1] * y[2 * i] - x[2 * i] * y[2 * i + 1]) / d;
    } else if (a.complex) {
      o[2 * i] = x[2 * i] / y[i];
      o[2 * i + 1] = x[2 * i + 1] / y[i];
    } else {
      // With no imaginary part in x, two terms of the full formula drop out: 2 / (1 + i) has d = 2
      // and gives 1 - i.
      const float d = y[2 * i] * y[2 * i] + y[2 * i + 1] * y[2 * i + 1];
      o[2 * i] = x[i] * y[2 * i] / d;
      o[2 * i + 1] = -x[i] * y[2 * i + 1] / d;
    }
  }
  return r;
}

TArray operator+(const TArray& a, const TArray& b) {
  if (!CountsAgree(a, b, "Trying to add two arrays of unequal size [%d,%d] + [%d,%d]")) return TArray(a);
  TArray r = Fresh(a, a.complex || b.complex);
  // Addition treats the two parts independently, so arrays of one kind are added float by float;
  // FloatCount covers both parts of complex ones.
  if (a.complex == b.complex) {
    VectorVectorAdd(a.data, b.data, r.data, a.FloatCount());
  } else if (a.complex) {
    CVectorRVectorAdd(a.data, b.data, r.data, a.count);
    // A real operand adds nothing to the imaginary part, so a's is carried over. Without this loop
    // nothing here would guarantee a value in those floats of the unfilled result.
    for (long i = 0; i < a.count; ++i) r.data[2 * i + 1] = a.data[2 * i + 1];
  } else {
    CVectorRVectorAdd(b.data, a.data, r.data, a.count);
    for (long i = 0; i < a.count; ++i) r.data[2 * i + 1] = b.data[2 * i + 1];
  }
  return r;
}

TArray operator-(const TArray& a, const TArray& b) {
  if (!CountsAgree(a, b, "Trying to subtract two arrays of unequal size [%d,%d] - [%d,%d]")) return TArray(a);
  TArray r = Fresh(a, a.complex || b.complex);
  if (a.complex == b.complex) {
    VectorVectorSubtract(a.data, b.data, r.data, a.FloatCount());
  } else if (a.complex) {
    CVectorRVectorSubtract(a.data, b.data, r.data, a.count);
    for (long i = 0; i < a.count; ++i) r.data[2 * i + 1] = a.data[2 * i + 1];
  } else {
    // Subtraction cannot swap its operands as the sum does, so this case is written out: 5 - (2 +
    // 3i) gives 3 - 3i, with the imaginary part negated.
    for (long i = 0; i < a.count; ++i) {
      r.data[2 * i] = a.data[i] - b.data[2 * i];
      r.data[2 * i + 1] = -b.data[2 * i + 1];
    }
  }
  return r;
}

// ---- array and real scalar ---------------------------------------------------------------

TArray operator*(const TArray& a, float s) {
  TArray r = Fresh(a, a.complex);
  // A real factor scales both parts alike, so one pass over the floats serves either kind.
  VectorScalarMultiply(a.data, s, r.data, a.FloatCount());
  return r;
}

TArray operator*(float s, const TArray& a) { return a * s; }

// Multiplies by the rounded reciprocal, so a result can differ in its last bit from a direct
// division of the element.
TArray operator/(const TArray& a, float s) { return a * (1.0f / s); }

TArray operator+(const TArray& a, float s) {
  TArray r = Fresh(a, a.complex);
  if (!a.complex) {
    VectorScalarAdd(a.data, s, r.data, a.count);
  } else {
    // The scalar is real and belongs to the real parts only; the imaginary parts are copied
    // unchanged afterwards.
    CVectorScalarAdd(a.data, s, r.data, a.count);
    for (long i = 0; i < a.count; ++i) r.data[2 * i + 1] = a.data[2 * i + 1];
  }
  return r;
}

TArray operator+(float s, const TArray& a) { return a + s; }

TArray operator-(const TArray& a, float s) { return a + (-s); }

TArray operator-(float s, const TArray& a) {
  if (!a.complex) {
    // Formed as -(a - s), with the second step in place on r: for s = 5 and an element 2, the sum
    // gives -3 and the negation 3.
    TArray r = a + (-s);
    VectorScalarMultiply(r.data, -1.0f, r.data, r.count);
    return r;
  }
  return Map(a, true, [&](long i, TArray& r) {
    r.data[2 * i] = s - a.data[2 * i];
    r.data[2 * i + 1] = -a.data[2 * i + 1];
  });
}

TArray operator/(float s, const TArray& a) {
  if (!a.complex) return Map(a, false, [&](long i, TArray& r) { r.data[i] = s / a.data[i]; });
  return Map(a, true, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    // s times the conjugate over the squared modulus: 10 / (3 + 4i) has d = 25 and gives 1.2 -
    // 1.6i.
    const float d = re * re + im * im;
    r.data[2 * i] = s * re / d;
    r.data[2 * i + 1] = -s * im / d;
  });
}

TArray operator^(const TArray& a, float s) {
  // A zero element stays 0 for every exponent, where std::pow would give 1 for exponent 0 and
  // infinity for a negative one. TArray::pow has no such rule, so the two differ on zeros. A
  // negative element with a fractional exponent gives NaN.
  if (!a.complex)
    return Map(a, false, [&](long i, TArray& r) { r.data[i] = a.data[i] == 0.0f ? 0.0f : std::pow(a.data[i], s); });
  // Each part raised on its own (not the complex power), no zero rule.
  return Map(a, true, [&](long i, TArray& r) {
    // With s = 2, the element 2 + 3i becomes 4 + 9i, while its complex square is -5 + 12i.
    r.data[2 * i] = std::pow(a.data[2 * i], s);
    r.data[2 * i + 1] = std::pow(a.data[2 * i + 1], s);
  });
}

// ---- array and complex scalar -----------------------------------------------------------

using TArrayElements::Parts;

TArray operator*(const TArray& a, const Cmplx& c) {
  // The result is complex even for a real array, because Parts supplies a zero imaginary part; one
  // formula then serves both kinds.
  return Map(a, true, [&](long i, TArray& r) {
    float re, im;
    Parts(a, i, re, im);
    r.data[2 * i] = re * c.re - im * c.im;
    r.data[2 * i + 1] = re * c.im + im * c.re;
  });
}

TArray operator*(const Cmplx& c, const TArray& a) { return a * c; }

TArray operator/(const TArray& a, const Cmplx& c) {
  // The squared modulus of c is the same for the whole array, so it is worked out once, outside
  // the loop.
  const float d = c.re * c.re + c.im * c.im;
  return Map(a, true, [&](long i, TArray& r) {
    float re, im;
    Parts(a, i, re, im);
    r.data[2 * i] = (re * c.re + im * c.im) / d;
    r.data[2 * i + 1] = (im * c.re - re * c.im) / d;
  });
}

TArray operator+(const TArray& a, const Cmplx& c) {
  return Map(a, true, [&](long i, TArray& r) {
    float re, im;
    Parts(a, i, re, im);
    r.data[2 * i] = re + c.re;
    r.data[2 * i + 1] = im + c.im;
  });
}

TArray operator+(const Cmplx& c, const TArray& a) { return a + c; }

TArray operator-(const TArray& a, const Cmplx& c) {
  return Map(a, true, [&](long i, TArray& r) {
    float re, im;
    Parts(a, i, re, im);
    r.data[2 * i] = re - c.re;
    r.data[2 * i + 1] = im - c.im;
  });
}

TArray operator-(const Cmplx& c, const TArray& a) {
  // Needs its own loop because the order matters: both parts are taken from c's, also when a is
  // real and its imaginary part reads as 0.
  return Map(a, true, [&](long i, TArray& r) {
    float re, im;
    Parts(a, i, re, im);
    r.data[2 * i] = c.re - re;
    r.data[2 * i + 1] = c.im - im;
  });
}

// ---- functions of one array ---------------------------------------------------------------

TArray Modulus(const TArray& a) {
  // Real values are copied with their sign, so -3 stays -3 and does not become 3.
  if (!a.complex) return Map(a, false, [&](long i, TArray& r) { r.data[i] = a.data[i]; });
  return Map(a, false, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    r.data[i] = std::sqrt(re * re + im * im);
  });
}

TArray Intensity(const TArray& a) {
  if (!a.complex) return Map(a, false, [&](long i, TArray& r) { r.data[i] = a.data[i] * a.data[i]; });
  return Map(a, false, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    // No root is taken: 3 + 4i gives 25 here and 5 from Modulus.
    r.data[i] = re * re + im * im;
  });
}

TArray Phase(const TArray& a) {
  // Negative real values get phase 0 as well, not pi.
  if (!a.complex) return Zeros(a);
  const float halfPi = static_cast<float>(std::asin(1.0));
  return Map(a, false, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    // The same rule as TArrayElements::PhaseRule. Handling re == 0 apart matters for signed zeros:
    // std::atan2 gives pi for im = 0 and re = -0, where this gives 0.
    if (re != 0.0f || std::isnan(re))
      r.data[i] = std::atan2(im, re);
    else
      r.data[i] = im > 0 ? halfPi : (im < 0 ? -halfPi : 0.0f);
  });
}

TArray log(const TArray& a) {
  if (!a.complex) {
    TArray r = Fresh(a, false);
    // Takes the values as they are. TArray::log first shifts an array whose minimum is below 1, so
    // the two can give different results for the same input.
    AV_vlog(a.data, a.count, r.data);
    return r;
  }
  return Map(a, true, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    // ln z = ln|z| + i * angle. A zero element gives minus infinity in the real part.
    r.data[2 * i] = std::log(std::sqrt(re * re + im * im));
    r.data[2 * i + 1] = std::atan2(im, re);
  });
}

TArray sqrt(const TArray& a) {
  if (!a.complex) {
    TArray r = Fresh(a, false);
    AV_vsqrt(a.data, a.count, r.data);
    return r;
  }
  return Map(a, true, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    // The outer root acts on the modulus, and the angle is halved, which picks the principal root:
    // -4 has modulus 4 and angle pi, so m = 2 and t = pi/2, giving 2i up to rounding.
    const float m = std::sqrt(std::sqrt(re * re + im * im));
    const float t = std::atan2(im, re) * 0.5f;
    r.data[2 * i] = m * std::cos(t);
    r.data[2 * i + 1] = m * std::sin(t);
  });
}

TArray sq(const TArray& a) {
  if (!a.complex) {
    TArray r = Fresh(a, false);
    AV_vsq(a.data, a.count, r.data);
    return r;
  }
  return Map(a, true, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    // Squaring squares the modulus and doubles the angle, so m2 needs no root. For i, m2 = 1 and
    // the doubled angle is pi, giving -1 up to rounding.
    const float m2 = re * re + im * im;
    const float t = std::atan2(im, re);
    r.data[2 * i] = m2 * std::cos(t + t);
    r.data[2 * i + 1] = m2 * std::sin(t + t);
  });
}

TArray exp(const TArray& a) {
  if (!a.complex) {
    TArray r = Fresh(a, false);
    AV_vexp(a.data, a.count, r.data);
    return r;
  }
  return Map(a, true, [&](long i, TArray& r) {
    const float re = a.data[2 * i], im = a.data[2 * i + 1];
    // The real part sets the modulus and the imaginary part is the angle in radians.
    const float e = std::exp(re);
    r.data[2 * i] = e * std::cos(im);
    r.data[2 * i + 1] = e * std::sin(im);
  });
}

TArray Real(const TArray& a) {
  if (!a.complex) return TArray(a);
  return Map(a, false, [&](long i, TArray& r) { r.data[i] = a.data[2 * i]; });
}

TArray Imag(const TArray& a) {
  if (!a.complex) return Zeros(a);
  return Map(a, false, [&](long i, TArray& r) { r.data[i] = a.data[2 * i + 1]; });
}

// Real result of width x height values: the function of the first width x height
// floats of the buffer (for a complex argument, parts alike in buffer order).
#define QUARVEL_ARRAY_FUNCTION(name, routine)     \
  TArray name(const TArray& a) {                  \
    TArray r = Fresh(a, false);                   \
    routine(a.data, a.count, r.data);             \
    return r;                                     \
  }
// The routines get a.count floats, not elements: a 4 x 4 complex argument yields 16 real results,
// taken from both parts of its first 8 elements.
QUARVEL_ARRAY_FUNCTION(sin, AV_vsin)
QUARVEL_ARRAY_FUNCTION(cos, AV_vcos)
QUARVEL_ARRAY_FUNCTION(tan, AV_vtan)
QUARVEL_ARRAY_FUNCTION(asin, AV_vasin)
QUARVEL_ARRAY_FUNCTION(acos, AV_vacos)
QUARVEL_ARRAY_FUNCTION(atan, AV_vatan)
QUARVEL_ARRAY_FUNCTION(sinh, AV_vsinh)
QUARVEL_ARRAY_FUNCTION(cosh, AV_vcosh)
QUARVEL_ARRAY_FUNCTION(tanh, AV_vtanh)
QUARVEL_ARRAY_FUNCTION(asinh, AV_vasinh)
QUARVEL_ARRAY_FUNCTION(acosh, AV_vacosh)
QUARVEL_ARRAY_FUNCTION(atanh, AV_vatanh)
#undef QUARVEL_ARRAY_FUNCTION

// ---- dot product ----------------------------------------------------------------------

double DotProduct(TArray* a, TArray* b) {
  // Unusable or mixed operands give 0 without a message, so a caller cannot tell them from
  // orthogonal arrays.
  if (!a || !b || !a->data || !b->data || a->complex != b->complex) return 0.0;
  // Unequal counts are accepted here; the surplus elements of the longer array are ignored.
  const long n = a->count < b->count ? a->count : b->count;
  if (!a->complex) {
    double sum = 0.0;
    // Each product is formed in single precision and only the running sum is double.
    for (long i = 0; i < n; ++i) sum += static_cast<double>(a->data[i] * b->data[i]);
    return sum;
  }
  float re = 0.0f, im = 0.0f;
  for (long i = 0; i < n; ++i) {
    const float ar = a->data[2 * i], ai = a->data[2 * i + 1], br = b->data[2 * i], bi = b->data[2 * i + 1];
    // Accumulates a * conj(b) in single precision. For one element pair 1 + 2i and 3 + 4i this
    // adds 11 to re and 2 to im.
    re += ar * br + ai * bi;
    im += ai * br - ar * bi;
  }
  // Returns the modulus of the complex sum, so the result carries no sign or phase, while the real
  // branch can return a negative value.
  return std::sqrt(re * re + im * im);
}
