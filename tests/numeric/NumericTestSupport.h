#pragma once
// Helpers of the numeric tests: reference transforms computed straight from the
// definition in double precision, and small array builders.

#include <cmath>
#include <complex>
#include <initializer_list>
#include <vector>

#include "numeric/TArray.h"

using CVec = std::vector<std::complex<double>>;

// X(u, v) = sum over h, k of x(h, k) exp(sign 2 pi i (u h / W + v k / H)); element
// (h, k) at index k * W + h.
inline CVec DirectDFT(const CVec& x, int W, int H, int sign) {
  CVec out(x.size());
  const double pi = std::acos(-1.0);
  for (int v = 0; v < H; ++v)
    for (int u = 0; u < W; ++u) {
      std::complex<double> s = 0;
      for (int k = 0; k < H; ++k)
        for (int h = 0; h < W; ++h) {
          const double phase = sign * 2.0 * pi * (double(u) * h / W + double(v) * k / H);
          s += x[k * W + h] * std::complex<double>(std::cos(phase), std::sin(phase));
        }
      out[v * W + u] = s;
    }
  return out;
}

// Deterministic test values in [-1, 1) (a small linear congruential sequence).
inline std::vector<float> TestValues(std::size_t n, unsigned seed = 12345u) {
  std::vector<float> v(n);
  unsigned s = seed;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>((s >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
  return v;
}

inline CVec ToComplex(const TArray& a) {
  CVec out(static_cast<std::size_t>(a.count));
  for (int i = 0; i < a.count; ++i)
    out[i] = a.complex ? std::complex<double>(a.data[2 * i], a.data[2 * i + 1]) : std::complex<double>(a.data[i], 0);
  return out;
}

inline TArray RealArray(int w, int h, std::initializer_list<float> values) {
  std::vector<float> v(values);
  return TArray(w, h, kRealArray, v.data());
}

inline TArray ComplexArray(int w, int h, std::initializer_list<float> interleaved) {
  std::vector<float> v(interleaved);
  return TArray(w, h, kComplexArray, v.data());
}

inline std::vector<float> Floats(const TArray& a) { return std::vector<float>(a.data, a.data + a.FloatCount()); }

// Largest modulus of the reference, for relative tolerances.
inline double Scale(const CVec& x) {
  double m = 1e-30;
  for (const auto& c : x) m = std::max(m, std::abs(c));
  return m;
}
