// Pattern-plane arithmetic shared by the pattern drawings and the mouse.
#include "diffraction/PatternDrawMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Numerics.h"

// Does the arithmetic behind the pattern drawings: where a line cuts a circle, how far a disc lies
// from the Ewald sphere, and what size, grey level and label a spot gets. The functions keep no
// state, so they can be called in any order; results come back as return values or through the
// caller's segment or text buffer. Limits are often tested as !(x > limit), which turns away NaN
// together with values that are too small.
bool LineChordInCircle(double a, double b, double c, double radius, double flatEps, double minDiscriminant,
                       Segment2D& chord) {
  const double r2 = radius * radius;
  // The slope form below divides by b, so steep lines are solved for x instead: 2x = 3 with radius
  // 2.5 gives x = 1.5 and ends at y = -2 and 2.
  if (std::fabs(b) <= flatEps) {
    if (std::fabs(a) <= flatEps) return false;
    const double x = c / a;
    const double s2 = r2 - x * x;
    if (!(s2 > 0.0)) return false;
    const double s = std::sqrt(s2);
    chord = Segment2D(FPoint(x, -s), FPoint(x, s));
    return true;
  }
  // y = m x + n, put into x^2 + y^2 = r^2.
  const double m = -a / b;
  const double n = c / b;
  const double p = m * m + 1.0;
  const double o = 2.0 * m * n;
  const double q = o * o - 4.0 * p * (n * n - r2);
  if (!(q > minDiscriminant)) return false;
  const double root = std::sqrt(q);
  // Both p and root are positive, so x1 is the smaller; StepLine relies on that order.
  const double x1 = (-o - root) / (2.0 * p);
  const double x2 = (root - o) / (2.0 * p);
  chord = Segment2D(FPoint(x1, m * x1 + n), FPoint(x2, m * x2 + n));
  return true;
}

double DiscExcitationError(double wavelength, double q, double rho, double z) {
  const double s1 = wavelength * (q - rho) * (q - rho) / 2.0 - z;
  const double s2 = wavelength * (q + rho) * (q + rho) / 2.0 - z;
  if ((s1 < 0.0 && s2 > 0.0) || (s1 > 0.0 && s2 < 0.0)) return 0.0;
  return std::min(std::fabs(s1), std::fabs(s2));
}

double SpotAttenuation(double s, double smax) { return 1.0 / (3.0 * s * s / (smax * smax) + 1.0); }

double SpotSizeReference(double minPotential, double maxPotential) {
  if (minPotential > 0.0) return minPotential;
  return maxPotential > 0.0 ? 0.001 * maxPotential : 0.1;
}

double SpotRadius(double v, double sizeFactor, double minPotential, double maxPotential, double magnification,
                  bool lockSize) {
  double r = std::sqrt(v * sizeFactor * 4.0 / SpotSizeReference(minPotential, maxPotential));
  if (!lockSize) r *= magnification;
  return r;
}

float GrayLevel(double strength, double maxStrength, bool whiteOnBlack) {
  // With no known maximum every strength is shown as a full one.
  if (!(maxStrength > 0.0)) return whiteOnBlack ? 65535.0f : 0.0f;
  const double f = std::clamp(strength / maxStrength, 0.0, 1.0);
  return float(whiteOnBlack ? f * 65535.0 : (1.0 - f) * 65535.0);
}

int SpotLabelSize(double magnification) { return std::clamp(inear(magnification * 5.0), 5, 18); }

int LineLabelSize(double magnification) {
  // Rounded values below 7 drop straight to 5, so 6 is not a possible result: 0.9 gives 5, 1 gives
  // 7, and 3 gives 21, cut to 18.
  const int b = inear(magnification * 7.0);
  return b < 7 ? 5 : std::min(b, 18);
}

void ReflectionValueText(char* out, int size, double vg, double g, bool potential, bool dSpacings,
                         bool reciprocalUnits) {
  // Leaves an empty string when no branch below writes; size must be at least 1.
  out[0] = 0;
  if (potential) {
    std::snprintf(out, size_t(size), "%.2f", vg);
  } else if (dSpacings) {
    if (reciprocalUnits)
      std::snprintf(out, size_t(size), "%.2f", g);
    else if (g > 0.0)
      std::snprintf(out, size_t(size), "%.2f", 1.0 / g);
  }
}

QPoint SpotLabelOrigin(int position, int px, int py, int r, int tw, int t) {
  switch (position) {
    case 0: return QPoint(px - tw / 2, py - r - 4);
    case 1: return QPoint(px - tw / 2, py + r + t + 4);
    case 3: return QPoint(px + r + 4, py + t / 2);
    default: return QPoint(px - r - tw - 4, py + t / 2);
  }
}
