/*
 * Computes scalar values at a single point, with no state beyond constant tables. For fields 2 to
 * 8 the point first goes through TCentred, which centres it and stretches it to the scale the
 * formula needs; the first field centres the point itself. SampleField(k) is meant to be cut at
 * SampleTarget(k), so a formula, its scale and its target must change together. R builds on fac
 * and Psi on R, while field 7 has its radial factors written out. In the field and radial
 * functions NaN stands for "no value".
 */
#include "volumedisplay/SampleSurfaces.h"

#include <boost/math/special_functions/laguerre.hpp>
#include <boost/math/special_functions/spherical_harmonic.hpp>
#include <cmath>
#include <limits>
#include <stdexcept>

const float kDodecahedronVertex[20][3] = {
    {-0.316568f, 0, 0.060459f},          {0.316568f, 0, -0.060459f},          {-0.097825f, -0.301074f, 0.060459f},
    {-0.097825f, 0.301074f, 0.060459f},  {0.256109f, -0.186074f, 0.060459f},  {0.256109f, 0.186074f, 0.060459f},
    {-0.060459f, -0.186074f, 0.256109f}, {-0.060459f, 0.186074f, 0.256109f},  {-0.158284f, -0.115000f, -0.256109f},
    {-0.158284f, 0.115000f, -0.256109f}, {0.158284f, -0.115000f, 0.256109f},  {0.158284f, 0.115000f, 0.256109f},
    {0.195650f, 0, -0.256109f},          {-0.256109f, -0.186074f, -0.060459f}, {-0.256109f, 0.186074f, -0.060459f},
    {-0.195650f, 0, 0.256109f},          {0.060459f, -0.186074f, -0.256109f}, {0.060459f, 0.186074f, -0.256109f},
    {0.097825f, -0.301074f, -0.060459f}, {0.097825f, 0.301074f, -0.060459f}};

// Indices into kDodecahedronVertex in order round a pentagon: row 0 steps 14, 9, 8, 13, 0 and
// closes on 14, each step 0.23 long.
const int kDodecahedronFace[12][5] = {{14, 9, 8, 13, 0},  {1, 5, 11, 10, 4},  {4, 10, 6, 2, 18}, {10, 11, 7, 15, 6},
                                      {11, 5, 19, 3, 7},  {5, 1, 12, 17, 19}, {1, 4, 18, 16, 12}, {3, 19, 17, 9, 14},
                                      {17, 12, 16, 8, 9}, {16, 18, 2, 13, 8}, {2, 6, 15, 0, 13}, {15, 7, 3, 14, 0}};

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Maps 0..1 to k/2..-k/2, so the axes run backwards: with k = 7, x = 0 gives 3.5 and x = 1 gives
// -3.5.
struct TCentred {
  double X, Y, Z;
  TCentred(float x, float y, float z, double k)
      : X(float((0.5 - x) * k)), Y(float((0.5 - y) * k)), Z(float((0.5 - z) * k)) {}
};

// Sums the inverse distances to the 20 vertices. At the centre each is about 0.3223 away, giving
// 0.15 * 20 / 0.3223, about 9.31, just above the target 9.3.
float Sample1(float x, float y, float z) {
  float sum = 0;
  for (const auto& v : kDodecahedronVertex) {
    const float dx = (0.5f - x) + v[0], dy = (0.5f - y) + v[1], dz = (0.5f - z) + v[2];
    sum += float(1.0 / double(std::sqrt(dx * dx + dy * dy + dz * dz)));
  }
  return float(0.15 * sum);
}

float Sample7(float x, float y, float z) {
  const TCentred p(x, y, z, 320);
  const double rho2 = p.X * p.X + p.Y * p.Y;
  const float theta = float(std::atan(std::sqrt(rho2) / p.Z));
  const float phi = std::atan(float(p.Y) / float(p.X));
  const float r = float(std::sqrt(p.Z * p.Z + rho2));
  // Ra and Rb are R(4, 3, r) and R(5, 4, r) with the constants worked out: for n = 4, 2r/n is r/2,
  // 2/n^2 is 0.125 and fac(7) is 5040; the Laguerre factor has degree 0 and is 1.
  const float Ra = float(std::pow(0.25 * 2 * r, 3) * 0.125 * double(std::exp(-0.25f * r)) * 5040);
  const float Rb = float(std::pow(2 * double(r) / 5, 4) * 0.08 * double(std::exp(-r / 5)) * 362880);
  // On the line x = y = 0.5 phi is 0/0, so the point is given up before the angles reach
  // spherical_harmonic.
  if (!std::isfinite(theta) || !std::isfinite(phi)) return kNaN;
  const std::complex<double> y3 = boost::math::spherical_harmonic(3, 0, double(theta), double(phi));
  const std::complex<double> y4 = boost::math::spherical_harmonic(4, 0, double(theta), double(phi));
  const std::complex<float> psi = float(Ra) * std::complex<float>(y3) + float(Rb) * std::complex<float>(y4);
  return 12.0f * (psi.real() * psi.real() + psi.imag() * psi.imag());
}

}  // namespace

float SampleField(int k, float x, float y, float z) {
  switch (k) {
    case 1: return Sample1(x, y, z);
    case 2: {
      const TCentred p(x, y, z, 7);
      const double X2 = p.X * p.X, Y2 = p.Y * p.Y, Z2 = p.Z * p.Z;
      // Each factor of the product is the squared distance to a circle of radius 2.5 in one
      // coordinate plane, so the field is 0 on the three rings and 6.25^3, about 244, at the
      // centre.
      const double a = std::sqrt(Y2 + Z2) - 2.5, b = std::sqrt(X2 + Z2) - 2.5, c = std::sqrt(X2 + Y2) - 2.5;
      return float((X2 + a * a) * (Y2 + b * b) * (Z2 + c * c));
    }
    case 3: {
      const TCentred p(x, y, z, 2.25);
      const double X2 = p.X * p.X, Y2 = p.Y * p.Y, X4 = X2 * X2;
      // Equal to (X^4 - X^2 + Y^2)^2 + Z^2, hence never negative; a small target gives a thin tube
      // round the curve where both squares vanish.
      return float(X4 * X4 + X4 - 2 * X4 * X2 - 2 * X2 * Y2 + 2 * X4 * Y2 + Y2 * Y2 + p.Z * p.Z);
    }
    case 4: {
      const TCentred p(x, y, z, 2.5);
      const double X2 = p.X * p.X, Y2 = p.Y * p.Y, Z2 = p.Z * p.Z;
      // This is 3 minus the sum of the Chebyshev polynomials T4 of the coordinates, so the target
      // 3 draws where that sum is 0.
      return float(8 * (X2 + Y2 + Z2) - 8 * (X2 * X2 + Y2 * Y2 + Z2 * Z2));
    }
    case 5: {
      const TCentred p(x, y, z, 2.5);
      const auto t = [](double v) { return v * v * (3 - 4 * v * v) * (3 - 4 * v * v); };
      // t is T3 squared and T6 = 2 T3^2 - 1, so the target 3 draws where the T6 sum is 0.
      return float(2 * (t(p.X) + t(p.Y) + t(p.Z)));
    }
    case 6: {
      const TCentred p(x, y, z, 7.5);
      const double r2 = p.X * p.X + p.Y * p.Y + p.Z * p.Z;
      const float twoY = 2 * float(p.Y);
      const double A = r2 + twoY - 1, B = r2 - twoY - 1;
      const float xz = 16 * float(p.X) * float(p.Z);
      return float(A * (B * B - 8 * p.Z * p.Z) + double(xz) * B);
    }
    case 7: return Sample7(x, y, z);
    case 8: {
      const TCentred p(x, y, z, 7);
      const double q = p.X * p.X - p.Y * p.Y - p.Z * p.Z;
      // Zero at q = -4, -2, 0, 2 and 4, so the single target 0 draws five surfaces at once, q = 0
      // being the cone.
      return float(q * (q - 2) * (q + 2) * (q - 4) * (q + 4));
    }
    default: return kNaN;
  }
}

float SampleTarget(int k) {
  static const float targets[] = {9.3f, 3.0f, 0.015f, 3.0f, 3.0f, 0.0f, 1.0f, 0.0f};
  return k >= 1 && k <= 8 ? targets[k - 1] : 0.0f;
}

const char* SampleTitle(int k) {
  static const char* const titles[] = {
      "Electrostatic Dodecahedron Potential",
      "Toroidal Surface (phantasy!)",
      "Double Torus  +x^8 -2 x^6 +x^4 +2(x^4 y^2) -2(x^2 y^2) +y^4 +z^2 = c",
      "Chmutov Surface 1",
      "Chmutov Surface 2",
      "Klein Bottle  (selfintersecting R^3 embedding)",
      "Unnormalized Hydrogen Superposition State |psi(r,theta,phi)(n=4 l=3 m=0)+psi(r,theta,phi)(n=5 l=4 m=0)|^2",
      "Minkowski Space  (isotrope lightcone, time-/spacelike subsets)"};
  return k >= 1 && k <= 8 ? titles[k - 1] : "";
}

// Stops once the product is infinite, which happens from 171! on, so a huge n does not keep the
// loop running.
double fac(unsigned int n) {
  double product = 1;
  for (unsigned int i = 2; i <= n && std::isfinite(product); ++i) product *= i;
  return product;
}

float R(unsigned int n, unsigned int l, float r) {
  // Without this test n - l - 1 below would wrap round to a huge unsigned degree.
  if (n == 0 || l + 1 > n) return kNaN;
  try {
    const long double rho = 2.0L * r / n;
    const long double laguerre = boost::math::laguerre(n - l - 1, 2 * l + 1, rho);
    const long double value = std::pow(rho, (long double)l) * (2.0L / (double(n) * n)) *
                              (long double)std::exp(-r / float(n)) * (long double)fac(n + l) * laguerre;
    // An infinite fac or an overflowing product ends here as NaN, as do the exceptions Boost
    // throws.
    return std::isfinite(double(value)) ? float(value) : kNaN;
  } catch (const std::overflow_error&) {
    return kNaN;
  } catch (const std::domain_error&) {
    return kNaN;
  }
}

// A negative l counts as 0, since the cast to unsigned would otherwise make it huge. A NaN from R
// carries through to the result.
std::complex<float> Psi(unsigned int n, int l, int m, float r, float theta, float phi) {
  const std::complex<double> y = boost::math::spherical_harmonic(unsigned(std::max(l, 0)), m, double(theta), double(phi));
  return R(n, unsigned(std::max(l, 0)), r) * std::complex<float>(y);
}
