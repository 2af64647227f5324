// TCrystal: cell, metric and frames (cell volume, reciprocal cell, the
// fractional-to-Cartesian matrix, the metric tensor, the view transformation and
// the lattice-vector geometry).

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

namespace {

// Cleans the rounding of a right or straight angle's cosine (about 1e-17 off a
// whole number) and nothing more: a monoclinic angle of 90.4 degrees must keep its
// cosine, or every Cartesian distance across a and c comes out wrong.
float Snap(double v) {
  // The sum with 0.0f turns a rounded -0 into +0, so no negative zero reaches the matrices. The
  // test runs in single precision: -4e-8 becomes 0, while the cosine of 90.4 degrees, about
  // -0.00698, passes through unchanged.
  float f = static_cast<float>(v);
  float n = std::round(f);
  return std::fabs(f - n) < 1e-6f ? n + 0.0f : f;
}

TMatrix TransposeOf(const TMatrix& m) {
  TMatrix t;
  TransposeMatrix(m, t);
  return t;
}

}  // namespace

// Tests edges, then angles, then closure, and writes the reason only on failure and only if the
// caller passed a string. The conditions are written as negated "good" tests, so a NaN in an edge
// or angle fails them too.
bool TCrystal::HasValidCell(QString* reason) const {
  auto fail = [reason](const char* text) {
    if (reason) *reason = QString::fromLatin1(text);
    return false;
  };
  if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) || !(a > 0 && b > 0 && c > 0))
    return fail("the cell edges must be positive");
  if (!(alpha > 0 && alpha < Pi && beta > 0 && beta < Pi && gamma > 0 && gamma < Pi))
    return fail("the cell angles must lie between 0 and 180 degrees");
  double cA = std::cos(alpha), cB = std::cos(beta), cG = std::cos(gamma);
  // This is the square of volume / (a * b * c). Three right angles give 1; 60, 60 and 120 degrees
  // give 1 - 0.75 - 0.25 = 0, a flat cell, and 30, 30 and 90 give -0.5, which no three edges can
  // form. The small positive limit keeps later divisions by the volume away from zero.
  double radicand = 1 - cA * cA - cB * cB - cG * cG + 2 * cA * cB * cG;
  if (!(radicand > 1e-10)) return fail("the cell angles do not close a cell");
  return true;
}

// Derives the reciprocal cell from the edges and angles by one of three paths: zeros for an
// impossible cell, plain reciprocals for a right-angled one, the general triclinic formulas
// otherwise. Lengths carry no factor of 2 pi, so a* is 1 / a in a right-angled cell.
void TCrystal::SetReciprocalSpace() {
  QString reason;
  if (!HasValidCell(&reason)) {
    // No infinities or NaN: every derived value of an impossible cell is 0.
    aStar = bStar = cStar = 0;
    alphaStar = betaStar = gammaStar = 0;
    sinAlphaStar = sinBetaStar = sinGammaStar = 1;
    cosAlphaStar = cosBetaStar = cosGammaStar = 0;
    recipVolume = 0;
    volume = 0;
    // The flag limits the message to one per run of invalid cells; the first valid cell clears it,
    // so a later bad cell is reported again.
    if (!cellMessageShown) {
      char text[400];
      std::snprintf(text, sizeof text, "The unit cell (%g, %g, %g; %g, %g, %g) is not valid: %s.", a, b, c,
                    alpha * gRadToDegree, beta * gRadToDegree, gamma * gRadToDegree, reason.toLatin1().constData());
      PutMessage(text);
      cellMessageShown = true;
    }
    return;
  }
  cellMessageShown = false;
  // RadToDegree converts in place, so it works on float copies and the angles held by the crystal
  // stay in radians.
  float alphaDeg = static_cast<float>(alpha), betaDeg = static_cast<float>(beta), gammaDeg = static_cast<float>(gamma);
  RadToDegree(&alphaDeg);
  RadToDegree(&betaDeg);
  RadToDegree(&gammaDeg);
  if (betaDeg == 90.0f && gammaDeg == 90.0f && std::fabs(alphaDeg - 90.0f) < 0.001f) {
    aStar = 1.0 / a;
    bStar = 1.0 / b;
    cStar = 1.0 / c;
    alphaStar = alpha;
    betaStar = beta;
    gammaStar = gamma;
    sinAlphaStar = sinBetaStar = sinGammaStar = 1;
    cosAlphaStar = cosBetaStar = cosGammaStar = 0;
    // SetCellTrigonometry has normally just set the volume, and that value is kept; a * b * c
    // steps in only when it is zero, negative or not finite.
    if (!(volume > 0) || !std::isfinite(volume)) volume = a * b * c;
    recipVolume = 1.0 / volume;
    return;
  }
  float cA = static_cast<float>(std::cos(alpha)), cB = static_cast<float>(std::cos(beta)),
        cG = static_cast<float>(std::cos(gamma));
  float sA = static_cast<float>(std::sin(alpha)), sB = static_cast<float>(std::sin(beta)),
        sG = static_cast<float>(std::sin(gamma));
  // Replaces the volume from SetCellTrigonometry with one built from the single-precision cosines,
  // the same ones the reciprocal edges and angles below use.
  volume = a * b * c * std::sqrt(1.0 - double(cA) * cA - double(cB) * cB - double(cG) * cG + 2.0 * cA * cB * cG);
  aStar = b * c * sA / volume;
  bStar = a * c * sB / volume;
  cStar = a * b * sG / volume;
  // With alpha = beta = 90 and gamma = 120 degrees, cosGS = (0 - (-0.5)) / 1 = 0.5, so gamma* is
  // 60 degrees. The sines in the divisors are not zero, because HasValidCell has excluded 0 and
  // 180 degrees.
  float cosAS = (cB * cG - cA) / (sB * sG);
  float cosBS = (cA * cG - cB) / (sA * sG);
  float cosGS = (cA * cB - cG) / (sA * sB);
  cosAlphaStar = cosAS;
  cosBetaStar = cosBS;
  cosGammaStar = cosGS;
  // Rounding can carry a cosine slightly past 1; the max and the clamps below keep the roots and
  // arc cosines from giving NaN.
  sinAlphaStar = std::sqrt(std::max(0.0, 1.0 - cosAlphaStar * cosAlphaStar));
  sinBetaStar = std::sqrt(std::max(0.0, 1.0 - cosBetaStar * cosBetaStar));
  sinGammaStar = std::sqrt(std::max(0.0, 1.0 - cosGammaStar * cosGammaStar));
  alphaStar = std::acos(std::clamp(cosAlphaStar, -1.0, 1.0));
  betaStar = std::acos(std::clamp(cosBetaStar, -1.0, 1.0));
  gammaStar = std::acos(std::clamp(cosGammaStar, -1.0, 1.0));
  float radicand = 1.0f - cosAS * cosAS - cosBS * cosBS - cosGS * cosGS + 2.0f * cosAS * cosBS * cosGS;
  recipVolume = aStar * bStar * cStar * std::sqrt(std::max(0.0f, radicand));
  // Runs last, so only the stored cosines and sines become exactly 0 and 1; the star angles and
  // recipVolume have already been computed from the unsnapped values.
  auto snapStar = [](double& cosine, double& sine) {
    if (std::fabs(cosine) < 1e-5) {
      cosine = 0;
      sine = 1;
    }
  };
  snapStar(cosAlphaStar, sinAlphaStar);
  snapStar(cosBetaStar, sinBetaStar);
  snapStar(cosGammaStar, sinGammaStar);
}

// Resets the zone axis to [001] as well, so a caller that wants to keep its viewing direction has
// to call SetCellTrigonometry instead.
void TCrystal::UpdateUnitCellParameters() {
  zoneAxis = TVector(0, 0, 1);
  SetCellTrigonometry();
}

// Refreshes the cached sines and cosines, which AngleBetweenReflections reads, and the volume. The
// volume must be set before SetReciprocalSpace, whose right-angled path keeps it.
void TCrystal::SetCellTrigonometry() {
  cosAlpha = std::cos(alpha);
  cosBeta = std::cos(beta);
  cosGamma = std::cos(gamma);
  sinAlpha = std::sin(alpha);
  sinBeta = std::sin(beta);
  sinGamma = std::sin(gamma);
  double radicand = 1 - cosAlpha * cosAlpha - cosBeta * cosBeta - cosGamma * cosGamma + 2 * cosAlpha * cosBeta * cosGamma;
  volume = (radicand > 0) ? a * b * c * std::sqrt(radicand) : 0;
  SetReciprocalSpace();
}

// Row 0 holds a along x, row 1 holds b in the xy plane, row 2 holds c. Because the edges are rows,
// the transpose is what takes fractional coordinates to Cartesian ones.
void TCrystal::SetTMatrix() {
  tMatrix = TMatrix();
  if (!HasValidCell()) return;  // an impossible cell keeps the identity
  double cA = Snap(std::cos(alpha)), cB = Snap(std::cos(beta)), cG = Snap(std::cos(gamma));
  // The sine from the snapped cosine: snapping the sine on its own (to 1 for
  // every angle within 8 degrees of 90) would leave b and c too long.
  double sG = std::sqrt(std::max(0.0, 1.0 - cG * cG));
  tMatrix(0, 0) = a;
  tMatrix(1, 0) = b * cG;
  tMatrix(1, 1) = b * sG;
  tMatrix(1, 2) = 0;
  tMatrix(2, 0) = c * cB;
  // Follows from b . c = b * c * cos(alpha) once the x parts are known. The z entry below is the
  // cell volume divided by a * b * sin(gamma), the height of c over the ab plane.
  tMatrix(2, 1) = c * (cA - cB * cG) / sG;
  tMatrix(2, 2) = c * std::sqrt(std::max(0.0, 1 - cA * cA - cB * cB - cG * cG + 2 * cA * cB * cG)) / sG;
}

// Element (i, j) is the dot product of edges i and j, so the tensor is symmetric and its inverse
// takes reflection indices to lattice-vector components.
void TCrystal::SetSMatrix() {
  metricTensor = TMatrix();
  if (!HasValidCell()) return;
  // Rounds each product to single precision although the matrix stores doubles.
  auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  double cA = Snap(std::cos(alpha)), cB = Snap(std::cos(beta)), cG = Snap(std::cos(gamma));
  double ab = f(a * b), ac = f(a * c), bc = f(b * c);
  metricTensor(0, 0) = f(a * a);
  metricTensor(0, 1) = f(ab * cG);
  metricTensor(0, 2) = f(ac * cB);
  metricTensor(1, 0) = f(ab * cG);
  metricTensor(1, 1) = f(b * b);
  metricTensor(1, 2) = f(bc * cA);
  metricTensor(2, 0) = f(ac * cB);
  metricTensor(2, 1) = f(bc * cA);
  metricTensor(2, 2) = f(c * c);
}

// Builds disRotMatrix as Rz(phi) * Ry(theta) * Rz(psi), recomputing the view matrix after each
// stage that needs it, and then fits the scale to the display. The zone is only read. tMatrix has
// to be current, since both matrices are built from it.
void TCrystal::SetTransformationMatrix(TVector& zone) {
  TMatrix& R = disRotMatrix;
  TMatrix& V = abcToXYZMatrix;
  R = TMatrix();
  V = TransposeOf(tMatrix * R);
  TVector d = V * zone;
  double L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  float rhoSq = static_cast<float>(d.x * d.x + d.y * d.y);
  float rho = rhoSq > 0 ? std::sqrt(rhoSq) : 0.0f;
  const float pi = 2.0f * std::asin(1.0f);
  float phi = 0, theta = 0;
  // A zone on the Cartesian z axis, like the zero vector, leaves both angles at 0. Otherwise theta
  // is its angle from z and phi its azimuth in the xy plane, the sign of phi taken from y because
  // acos alone covers only half a turn.
  if (!(d.x == 0 && d.y == 0) && L > 0) {
    theta = std::acos(std::clamp(static_cast<float>(d.z) / static_cast<float>(L), -1.0f, 1.0f));
    if (d.x == 0) phi = d.y > 0 ? pi / 2 : -pi / 2;
    else if (d.y == 0) phi = d.x > 0 ? 0.0f : pi;
    else {
      phi = std::acos(std::clamp(static_cast<float>(d.x) / rho, -1.0f, 1.0f));
      if (!(d.y > 0)) phi = -phi;
    }
  }
  TMatrix rz;
  rz(0, 0) = std::cos(phi); rz(0, 1) = -std::sin(phi);
  rz(1, 0) = std::sin(phi); rz(1, 1) = std::cos(phi);
  R = R * rz;
  TMatrix ry;
  ry(0, 0) = std::cos(theta); ry(0, 2) = std::sin(theta);
  ry(2, 0) = -std::sin(theta); ry(2, 2) = std::cos(theta);
  R = R * ry;
  V = TransposeOf(tMatrix * R);

  // These are the y and x components of the a edge in the view so far. Psi spins the picture about
  // the line of sight until a points to the right.
  float u = static_cast<float>(V(1, 0)), w = static_cast<float>(V(0, 0));
  float psi;
  // For a cubic cell seen along [010], a arrives as (0, -a), so psi = pi / 2 turns it onto +x. If
  // both components are below 0.01, a lies along the line of sight and there is nothing to align.
  if (std::fabs(w) < 0.01f) psi = std::fabs(u) < 0.01f ? 0.0f : (u > 0 ? -pi / 2 : pi / 2);
  else if (std::fabs(u) < 0.01f) psi = w > 0 ? 0.0f : pi;
  else {
    psi = std::acos(std::clamp(w / std::sqrt(u * u + w * w), -1.0f, 1.0f));
    if (u > 0) psi = -psi;
  }
  TMatrix rp;
  rp(0, 0) = std::cos(psi); rp(0, 1) = std::sin(psi);
  rp(1, 0) = -std::sin(psi); rp(1, 1) = std::cos(psi);
  R = R * rp;
  V = TransposeOf(tMatrix * R);

  // The projected width and height of the na by nb by nc block, plus a margin of 2. A 4 Angstrom
  // cubic cell repeated three times and seen down c gives 12 + 2 = 14.
  double ex = std::fabs(V(0, 0) * na) + std::fabs(V(0, 1) * nb) + std::fabs(V(0, 2) * nc) + 2;
  double ey = std::fabs(V(1, 0) * na) + std::fabs(V(1, 1) * nb) + std::fabs(V(1, 2) * nc) + 2;
  double f = windowFraction;
  double fitted = std::min(displayWidth * f, displayHeight * f) / std::max(ex, ey) * GetMagnification();
  scale = std::isfinite(fitted) ? static_cast<float>(fitted) : 0.0f;
  SetCenter();
}

// ---- lattice-vector geometry

void TCrystal::RecipToRlVector(TVector& g, TVector& r) {
  // The inverse metric tensor turns reflection indices into the lattice vector parallel to them:
  // with a = 2 in a right-angled cell, (1, 0, 0) becomes (0.25, 0, 0). RlToRecipVector is the way
  // back.
  TMatrix inverse;
  InvertMatrix(metricTensor, inverse);
  r = TransposeOf(inverse) * TVector(g.x, g.y, g.z, 0);
}

void TCrystal::RlToRecipVector(TVector& r, TVector& g) { g = TransposeOf(metricTensor) * TVector(r.x, r.y, r.z, 0); }

// The result is 1 / d, so (2, 0, 0) of a 4 Angstrom cubic cell gives 0.5. It reads the stored
// reciprocal cell, so SetReciprocalSpace must have run since the last change; an impossible cell
// gives 0.
double TCrystal::LengthOfRecipVector(TVector& g) {
  double h = g.x, k = g.y, l = g.z;
  double sq = h * h * aStar * aStar + k * k * bStar * bStar + l * l * cStar * cStar +
              2 * k * l * bStar * cStar * cosAlphaStar + 2 * l * h * cStar * aStar * cosBetaStar +
              2 * h * k * aStar * bStar * cosGammaStar;
  return std::sqrt(std::max(0.0, sq));
}

double TCrystal::LengthOfRealVector(TVector& r) {
  double u = r.x, v = r.y, w = r.z;
  double cA = std::cos(alpha), cB = std::cos(beta), cG = std::cos(gamma);
  double sq = u * u * a * a + v * v * b * b + w * w * c * c + 2 * v * w * b * c * cA + 2 * w * u * c * a * cB +
              2 * u * v * a * b * cG;
  return std::sqrt(std::max(0.0, sq));
}

double TCrystal::ReciprocalDotProduct(TVector& g1, TVector& g2) {
  return g1.x * g2.x * aStar * aStar + g1.y * g2.y * bStar * bStar + g1.z * g2.z * cStar * cStar +
         (g1.y * g2.z + g1.z * g2.y) * bStar * cStar * cosAlphaStar +
         (g1.z * g2.x + g1.x * g2.z) * cStar * aStar * cosBetaStar +
         (g1.x * g2.y + g1.y * g2.x) * aStar * bStar * cosGammaStar;
}

double TCrystal::RealDotProduct(TVector& r1, TVector& r2) {
  return r1.x * r2.x * a * a + r1.y * r2.y * b * b + r1.z * r2.z * c * c +
         (r1.y * r2.z + r1.z * r2.y) * b * c * std::cos(alpha) + (r1.z * r2.x + r1.x * r2.z) * c * a * std::cos(beta) +
         (r1.x * r2.y + r1.y * r2.x) * a * b * std::cos(gamma);
}

// Returns degrees, 45 for (1, 0, 0) and (1, 1, 0) of a cubic cell, and 0 when either length is
// zero. The dot product is formed from the cached sines, cosines and volume rather than from the
// stored star values.
double TCrystal::AngleBetweenReflections(TVector& g1, TVector& g2) {
  double l1 = LengthOfRecipVector(g1), l2 = LengthOfRecipVector(g2);
  if (!(l1 > 0 && l2 > 0)) return 0;
  double V = volume > 0 ? volume : a * b * c;
  double as = b * c * sinAlpha / V, bs = a * c * sinBeta / V, cs = a * b * sinGamma / V;
  double cas = (cosBeta * cosGamma - cosAlpha) / (sinBeta * sinGamma);
  double cbs = (cosAlpha * cosGamma - cosBeta) / (sinAlpha * sinGamma);
  double cgs = (cosAlpha * cosBeta - cosGamma) / (sinAlpha * sinBeta);
  double dot = g1.x * g2.x * as * as + g1.y * g2.y * bs * bs + g1.z * g2.z * cs * cs +
               (g1.y * g2.z + g1.z * g2.y) * bs * cs * cas + (g1.z * g2.x + g1.x * g2.z) * cs * as * cbs +
               (g1.x * g2.y + g1.y * g2.x) * as * bs * cgs;
  // Parallel reflections: the cosine may exceed 1 by rounding; never NaN.
  double cosine = std::clamp(dot / (l1 * l2), -1.0, 1.0);
  return std::acos(cosine) * (90.0 / std::asin(1.0));
}

TVector TCrystal::xyzVector(TVector& r) { return TransposeOf(tMatrix) * r; }

double TCrystal::distance(TAtom* atom1, TAtom* atom2) {
  if (!atom1 || !atom2) return 0;
  TMatrix t = TransposeOf(tMatrix);
  TVector p = t * TVector(atom1->x, atom1->y, atom1->z, 0);
  TVector q = t * TVector(atom2->x, atom2->y, atom2->z, 0);
  return (p - q).length();
}

// Overwrites g with the zone, scaled so that its smallest nonzero component is 1 in size and signs
// are kept. In a right-angled cell with a = 2 and c = 4, (1, 0, 1) becomes (0.25, 0, 0.0625) and
// then (4, 0, 1). The zero vector returns false with g untouched.
bool TCrystal::CalculateRealZoneFromReciprocal(TVector& g) {
  TMatrix inverse;
  InvertMatrix(metricTensor, inverse);
  TVector r = TransposeOf(inverse) * TVector(g.x, g.y, g.z, 0);
  float lg = std::sqrt(static_cast<float>(LengthOfRecipVector(g) * LengthOfRecipVector(g)));
  float lr = std::sqrt(static_cast<float>(LengthOfRealVector(r) * LengthOfRealVector(r)));
  if (!(lg > 0 && lr > 0)) return false;  // the zero vector has no direction
  double k = 1.0 / (double(lg) * lr);
  float smallest = 10000.0f;
  double comps[3] = {k * r.x, k * r.y, k * r.z};
  for (double v : comps) {
    float m = std::fabs(static_cast<float>(v));
    if (m != 0 && m < smallest) smallest = m;
  }
  g.x = comps[0] / smallest;
  g.y = comps[1] / smallest;
  g.z = comps[2] / smallest;
  return IsInteger(g.z);
}

bool PossibleOrientationRelationship(TCrystal* A, TVector& gA1, TVector& gA2, TCrystal* B, TVector& gB1,
                                     TVector& gB2) {
  if (!A || !B) return false;
  // Each angle is measured in its own crystal's cell, and the two must agree within 0.1 degree.
  return std::fabs(A->AngleBetweenReflections(gA1, gA2) - B->AngleBetweenReflections(gB1, gB2)) < 0.1;
}

// ---- the crystal's frames

// The product with the transpose of tMatrix, term for term as operator* forms
// it, without making the transpose: the bonds of every atom come through here.
void TCrystal::ConvertFromRelativeABCCoordinatesToXYZCoordinates(TVector& p) {
  // The input is copied first because p is also the output.
  const double in[4] = {p.x, p.y, p.z, p.t};
  const TMatrix& T = tMatrix;
  double out[4];
  for (int i = 0; i < 4; ++i) out[i] = T(0, i) * in[0] + T(1, i) * in[1] + T(2, i) * in[2] + T(3, i) * in[3];
  p = TVector(out[0], out[1], out[2], out[3]);
}

void TCrystal::ConvertFromXYZCoordinatesToRelativeABCCoordinates(TVector& p) {
  // Inverts the matrix on each call, so it costs far more than the forward conversion.
  TMatrix inverse;
  InvertMatrix(TransposeOf(tMatrix), inverse);
  p = inverse * p;
}

