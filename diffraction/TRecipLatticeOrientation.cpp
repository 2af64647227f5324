// Orientation of a reciprocal lattice: the zone axis along the viewing
// direction, a chosen reflection along +x, the current zone read back, mouse
// rotations, and the conversions between CBED tilt directions and angles.
//
// Notation: T the crystal's fractional-to-Cartesian matrix (rows a, b, c), G*
// the reciprocal metric, R the pattern rotation, D the crystal's display
// rotation. Every change of R keeps P = transpose(T R), so that P G* maps
// (h, k, l) to pattern coordinates (x right, y up, z along the beam).

#include <QString>
#include <algorithm>
#include <cmath>

#include "core/Numerics.h"
#include "diffraction/TRecipLattice.h"

namespace {

// Returns a transposed copy so the matrix products below can be written as single expressions.
TMatrix Transposed(const TMatrix& m) {
  TMatrix t;
  TransposeMatrix(m, t);
  return t;
}

TVector HKL(const TReflection& r) { return TVector(r.h, r.k, r.l, 0); }

}  // namespace

// Fills only the x-y block and relies on a default-constructed TMatrix being the identity for the
// rest. The angle is in radians.
TMatrix TRecipLattice::Rz(float a) {
  const float c = std::cos(a), s = std::sin(a);
  TMatrix m;
  m(0, 0) = c;
  m(0, 1) = -s;
  m(1, 0) = s;
  m(1, 1) = c;
  return m;
}

TMatrix TRecipLattice::RzClockwise(float a) { return Rz(-a); }

// Carries +z towards +x: Ry(a) applied to (0, 0, 1) gives (sin a, 0, cos a).
// SetSpotPatternZoneAxis depends on this sense when it tips the beam axis by theta.
TMatrix TRecipLattice::Ry(float a) {
  const float c = std::cos(a), s = std::sin(a);
  TMatrix m;
  m(0, 0) = c;
  m(0, 2) = s;
  m(2, 0) = -s;
  m(2, 2) = c;
  return m;
}

// Must follow a change of mRotation, because the zone read-back and the x-direction methods work
// from the matrices stored here. Without a crystal, T falls back to a default TMatrix.
void TRecipLattice::UpdatePatternMatrices() {
  const TMatrix T = mCrystal ? mCrystal->tMatrix : TMatrix();
  mHKLToPattern = Transposed(T * mRotation);
  InvertMatrix(mHKLToPattern, mPatternToHKL);
}

// The indices go through inear to fit %d, so fractions left by GetCurrentZoneAxis do not appear
// here. The character pointer lives only until the WriteInfo call ends.
void TRecipLattice::WriteZoneAxis(const TVector& zone) {
  WriteInfo(QString::asprintf("Zone Axis [%d,%d,%d]", inear(zone.x), inear(zone.y), inear(zone.z))
                .toLatin1()
                .constData());
}

// Builds R from scratch as Rz(phi) Ry(theta) Rz(psi), where phi and theta are the polar angles of
// the zone axis in Cartesian space, then turns the shortest reflection in the zone to +x. Earlier
// rotations are discarded, and the crystal's display matrix takes the result.
void TRecipLattice::SetSpotPatternZoneAxis(TVector axis) {
  if (!mCrystal) return;
  mZoneAxis = axis;
  mRotation = TMatrix();
  const TMatrix M = Transposed(mCrystal->tMatrix);
  mHKLToPattern = M;
  TVector direction = axis;
  direction.t = 0;
  // With R reset, transpose(T) alone takes the direct-lattice direction [u, v, w] to Cartesian
  // coordinates.
  const TVector v = M * direction;
  const float a = static_cast<float>(v.x), b = static_cast<float>(v.y), c = static_cast<float>(v.z);
  const float rho = std::sqrt(a * a + b * b), length = std::sqrt(a * a + b * b + c * c);
  float phi = 0, theta = 0;
  // For v = (1, 1, 1), phi is 45 degrees and theta is acos(0.577), about 54.7 degrees. When both a
  // and b are zero the angles stay 0, which also keeps a zero axis from being divided by its
  // length.
  if (a != 0 || b != 0) {
    theta = std::acos(c / length);
    if (a != 0 && b != 0)
      phi = b <= 0 ? -std::acos(a / rho) : std::acos(a / rho);
    else if (a != 0)
      phi = a > 0 ? 0.0f : static_cast<float>(Pi);
    else
      phi = b > 0 ? static_cast<float>(Pi / 2) : static_cast<float>(-Pi / 2);
  }
  // The order matters: Rz(phi) Ry(theta) carries +z onto v, so its transpose inside P brings v
  // back onto the beam.
  mRotation = mRotation * Rz(phi);
  mRotation = mRotation * Ry(theta);
  // These are the x and y parts of the a axis, column 0 of transpose(T). The psi taken from them
  // is only a starting turn about the beam; once OrientSpotPattern brings a nonzero reflection to
  // +x, the final pattern no longer depends on it.
  const float t = static_cast<float>(M(0, 0)), s = static_cast<float>(M(1, 0));
  float psi = 0;
  if (t == 0 && s == 0)
    psi = 0;
  else if (s == 0)
    psi = t > 0 ? 0.0f : static_cast<float>(Pi);
  else if (t != 0)
    psi = std::acos(t / std::sqrt(t * t + s * s));
  else
    psi = s > 0 ? static_cast<float>(Pi / 2) : static_cast<float>(-Pi / 2);
  mRotation = mRotation * Rz(psi);
  // OrientSpotPattern reads mHKLToPattern, so the matrices must match the new R before it runs.
  UpdatePatternMatrices();
  TVector g;
  FindShortestGVectorInZone(mZoneAxis, g);
  OrientSpotPattern(g);
  mCrystal->disRotMatrix = mRotation;
  mOrientationChanged = true;
  WriteZoneAxis(mZoneAxis);
}

// Scans the whole table for the smallest g that obeys the zone law. If nothing qualifies, g keeps
// the caller's value and mShortestGLength stays at 1e20. The comparison is strict, so the first of
// equal lengths wins: if (0,-1,0) and (-1,0,0) tie, (0,-1,0) is taken because k runs outside h.
void TRecipLattice::FindShortestGVectorInZone(TVector axis, TVector& g) {
  mShortestGLength = 1e20f;
  if (!mReflections) return;
  const float gMax2 = mMaxGVector * mMaxGVector;
  for (long i = 0; i < mReflectionCount; ++i) {  // l, then k, then h, as the table runs
    const TReflection& r = mReflections[i];
    // Drops the direct beam, reflections at or beyond g-max and those too weak. This must come
    // before r.g is read, since the table calculation does not fill g beyond g-max.
    if (!(r.g2 < gMax2) || r.g2 == 0 || !(r.vg > mMinStructureFactor)) continue;
    if (static_cast<long>(r.h * axis.x + r.k * axis.y + r.l * axis.z) != 0) continue;
    if (r.g < mShortestGLength) {
      g.x = r.h;
      g.y = r.k;
      g.z = r.l;
      mShortestGLength = r.g;
    }
  }
}

// Multiplying R on the right by Rz(-a) multiplies P on the left by Rz(a), so the pattern turns by
// a, the negative of the angle of g. For g at (0, 1), a is -90 degrees and g lands on (1, 0). The
// z row of P is unchanged, so the zone axis stays along the beam.
void TRecipLattice::OrientSpotPattern(TVector g) {
  const TMatrix M = mHKLToPattern * mReciprocalMetric;
  mXDirection = g;
  const TVector p = M * TVector(g.x, g.y, g.z, 0);
  const float a = std::atan2(static_cast<float>(-p.y), static_cast<float>(p.x));
  mRotation = mRotation * RzClockwise(a);
  UpdatePatternMatrices();
  if (mCrystal) mCrystal->disRotMatrix = mRotation;
  mOrientationChanged = true;
}

// P also maps direct-lattice [u, v, w] to pattern coordinates, so column 2 of its inverse is the
// lattice direction along the beam. That direction is scaled to near-whole indices but not
// rounded. The caller's zone.t is read too and takes part in the limit of 100; a zero direction
// leaves x, y and z untouched.
void TRecipLattice::GetCurrentZoneAxis(TVector& zone) {
  TMatrix inverse;
  InvertMatrix(mHKLToPattern, inverse);
  const TMatrix N = Transposed(inverse);
  double z[3] = {N(2, 0), N(2, 1), N(2, 2)};
  const double length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  if (!(length > 0)) return;
  double e = 100000;
  for (double& c : z) {
    c /= length;
    // A tiny component must go before it becomes the divisor e: 0.0005 left in place would blow a
    // component near 1 up to 2000.
    if (std::fabs(c) < 0.001) c = 0;
    if (c != 0) e = std::min(e, std::fabs(c));
  }
  if (std::fabs(zone.t) < 0.001) zone.t = 0;
  // The smallest nonzero index becomes 1, and the loop looks for the multiplier that brings all
  // three closest to whole numbers. For (1, 1.5, 0), n = 2 gives (2, 3, 0). On a tie the smaller n
  // stays.
  for (double& c : z) c /= e;
  int best = 1;
  double bestDistance = 3;
  for (int n = 1; n <= 20; ++n) {
    double d = 0;
    for (double c : z) d += (n * c - inear(n * c)) * (n * c - inear(n * c));
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  for (double& c : z) c *= best;
  const double largest = std::max({std::fabs(z[0]), std::fabs(z[1]), std::fabs(z[2]), std::fabs(zone.t)});
  // Shrinks all three by one factor, so the direction is kept while the largest index becomes 100.
  if (largest > 100)
    for (double& c : z) c *= 100 / largest;
  for (double& c : z)
    if (std::fabs(c) < 0.01) c = 0;
  zone.x = z[0];
  zone.y = z[1];
  zone.z = z[2];
}

// Reads the beam direction as GetCurrentZoneAxis does, but tries only multipliers up to 4 and
// returns the indices through inear. The result is therefore a low-index zone near the beam, not
// necessarily the exact direction.
void TRecipLattice::SetNearestZone(TVector& zone) {
  TMatrix inverse;
  InvertMatrix(mHKLToPattern, inverse);
  const TMatrix N = Transposed(inverse);
  double z[4] = {N(2, 0), N(2, 1), N(2, 2), zone.t};
  double e = 100000;
  for (double& c : z) {
    if (std::fabs(c) < 0.000001) c = 0;
    if (c != 0) e = std::min(e, std::fabs(c));
  }
  for (int i = 0; i < 3; ++i) z[i] /= e;
  auto distance = [&z](int n) {
    double d = 0;
    for (int i = 0; i < 3; ++i) d += (n * z[i] - inear(n * z[i])) * (n * z[i] - inear(n * z[i]));
    return d;
  };
  int best = 1;
  double bestDistance = std::min(3.0, distance(1));
  // Stops at the first multiplier that fits almost exactly, which keeps the indices small: ratios
  // 1 : 1.5 : 0 stop at n = 2 with [2, 3, 0].
  for (int n = 1; n <= 3; ++n) {
    const double d = distance(n);
    if (d < 0.0001) {
      best = n;
      bestDistance = d;
      break;
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  // Four is tried only when 1 to 3 give no near-exact fit. Ratios 1 : 1.25 : 0 leave 0.0625 at
  // best, while n = 4 leaves 0 and gives [4, 5, 0].
  if (bestDistance >= 0.0001 && distance(4) < bestDistance) best = 4;
  zone = TVector(inear(best * z[0]), inear(best * z[1]), inear(best * z[2]), inear(best * z[3]));
}

// Tilts the crystal so that the zone chosen from its view direction lies along the beam. The turn
// is made on the crystal's display matrix, and mRotation is then copied from it.
void TRecipLattice::RotateToNearestMajorZone() {
  if (!mCrystal) return;
  TVector m = mCrystal->viewDirection;
  TVector c;
  GetCurrentZoneAxis(c);
  ::SetNearestMajorZone(m);
  if (m.x == c.x && m.y == c.y && m.z == c.z) return;
  TVector v = mHKLToPattern * TVector(m.x, m.y, m.z, 0);
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0)) return;
  v /= length;
  const float angle = std::acos(static_cast<float>(v.z));
  // The axis (-v.y, v.x, 0) is z cross v, perpendicular to both the beam and the target zone, and
  // the angle is the one between them.
  mCrystal->SetDisRotMatrix(TVector(-v.y, v.x, 0, 0), angle);
  mCrystal->zoneAxis = m;
  // The new zone becomes the starting point that Rotate reports against, so the accumulated tilts
  // restart at zero.
  mRotationX = mRotationY = 0;
  mRotation = mCrystal->disRotMatrix;
  UpdatePatternMatrices();
  mZoneAxis = m;
  mOrientationChanged = true;
  WriteZoneAxis(m);
}

// Turns the reflection found at the given point to +x in the same way as OrientSpotPattern. A
// point without a reflection changes nothing.
void TRecipLattice::SetXDirection(short x, short y) {
  TReflection* r = FindReflection(QPoint(x, y));
  if (!r) return;
  const TMatrix M = mHKLToPattern * mReciprocalMetric;
  const TVector p = M * HKL(*r);
  const float a = std::atan2(static_cast<float>(-p.y), static_cast<float>(p.x));
  mXDirection = HKL(*r);
  mRotation = mRotation * RzClockwise(a);
  UpdatePatternMatrices();
  mOrientationChanged = true;
}

namespace {

// (value + a) less whole turns, kept within (-360, 360).
double Accumulate(double value, double a) {
  // trunc rounds towards zero, so the sign survives: 359.9 + 0.2 gives 0.1, and -359.9 - 0.2 gives
  // -0.1.
  const double sum = value + a;
  return sum - 360.0 * std::trunc(sum / 360.0);
}

}  // namespace

// Each unit of mouse travel is a tenth of a degree, so dx = 25 turns by 2.5 degrees. The y turn is
// applied before the x turn, and since rotations do not commute, swapping them would change the
// result of a diagonal drag.
void TRecipLattice::Rotate(short dx, short dy, bool aboutZ) {
  if (mPatternType == kRingPattern || mPatternType == kUnnamedPattern || !mCrystal) return;
  mOrientationChanged = true;
  if (aboutZ) {
    const double a = (dx - dy) * 0.1;
    if (a != 0) mCrystal->SetDisRotMatrix(kRotZAxis, static_cast<float>(a * Pi / 180));
  } else {
    const double a = dx * 0.1;
    if (a != 0) {
      mRotationY = Accumulate(mRotationY, a);
      mCrystal->SetDisRotMatrix(kRotYAxis, static_cast<float>(a * Pi / 180));
    }
    const double b = dy * 0.1;
    if (b != 0) {
      mRotationX = Accumulate(mRotationX, b);
      mCrystal->SetDisRotMatrix(kRotXAxis, static_cast<float>(b * Pi / 180));
    }
  }
  // The crystal's display matrix holds the running orientation here; the pattern rotation is
  // copied from it, not accumulated separately.
  mRotation = mCrystal->disRotMatrix;
  UpdatePatternMatrices();
  TVector z;
  GetCurrentZoneAxis(z);
  // Turns about z leave both tilts at zero and the zone unchanged, so whole indices are enough.
  // After a tilt the zone is generally fractional and is shown with its starting zone.
  if (mRotationX == 0 && mRotationY == 0) {
    WriteZoneAxis(z);
  } else {
    WriteInfo(QString::asprintf("Zone Axis [%.2f,%.2f,%.2f] rotX = %.2f, rotY = %.2f; starting at [%d,%d,%d]", z.x,
                                z.y, z.z, mRotationX, mRotationY, inear(mZoneAxis.x), inear(mZoneAxis.y),
                                inear(mZoneAxis.z))
                  .toLatin1()
                  .constData());
  }
}

void TRecipLattice::Rotate(double angle, TypeRotAxis axis) {
  if (!mCrystal) return;
  mOrientationChanged = true;
  if (angle != 0) mCrystal->SetDisRotMatrix(axis, static_cast<float>(-angle * Pi / 180));
  mRotation = mCrystal->disRotMatrix;
  UpdatePatternMatrices();
  TVector z;
  GetCurrentZoneAxis(z);
  WriteZoneAxis(z);
}

// Applies a rotation by -angle, in radians, to mRotation alone. mHKLToPattern and its inverse keep
// their old values until UpdatePatternMatrices runs. Any other axis value leaves the rotation as
// it was.
void TRecipLattice::SetDisplayRotationMatrix(TypeRotAxis axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  TMatrix x;
  switch (axis) {
    case kRotZAxis:
      x = RzClockwise(angle);
      break;
    case kRotYAxis:
      x = Ry(-angle);
      break;
    case kRotXAxis:
      x(1, 1) = c;
      x(1, 2) = s;
      x(2, 1) = -s;
      x(2, 2) = c;
      break;
    default:
      return;
  }
  mRotation = mRotation * x;
}

// Runs the spot-pattern path first because Orient needs its zone axis, matrices and fallback x
// direction, then refits to the display rectangle. The crystal receives the final rotation last.
void TRecipLattice::SetZoneAxis(TVector axis) {
  if (!mCrystal) return;
  // Without a display rectangle there is nothing to fit: the spot-pattern path.
  if (static_cast<int>(mDisplayRect.width()) <= 0) {
    SetSpotPatternZoneAxis(axis);
    return;
  }
  const TMatrix keepDisplay = mCrystal->disRotMatrix;
  SetSpotPatternZoneAxis(axis);  // steps 1 to 6 and a first x direction
  mCrystal->disRotMatrix = keepDisplay;
  Orient();
  mCrystal->disRotMatrix = mRotation;
}

void TRecipLattice::Orient() {
  const int width = static_cast<int>(mDisplayRect.width());
  if (width <= 0 || !mReflections) return;
  // The full width spans g-max on both sides of the centre. With g-max 2 and a width of 400, one
  // pixel is 0.01 and the camera length is 100.
  mReciprocalPerPixel = 2 * mMaxGVector / static_cast<float>(width);
  mCameraLength = 1 / mReciprocalPerPixel;
  const TMatrix M = mHKLToPattern * mReciprocalMetric;
  mShortestGLength = 1e20f;
  const float gMax2 = mMaxGVector * mMaxGVector;
  for (long i = 0; i < mReflectionCount; ++i) {
    const TReflection& r = mReflections[i];
    // Unlike FindShortestGVectorInZone, the zone law is tested without truncation, so a fractional
    // zone accepts only an exact zero.
    if (r.h * mZoneAxis.x + r.k * mZoneAxis.y + r.l * mZoneAxis.z != 0) continue;
    if (!(r.g2 < gMax2) || r.g2 == 0 || !(r.vg > mMinStructureFactor)) continue;
    const double height = (M(2, 0) * r.h + M(2, 1) * r.k + M(2, 2) * r.l) * mCameraLength;
    // The camera length is on both sides and cancels: the reflection's z coordinate must lie
    // within 0.02 of the zero plane.
    if (!(height > -mCameraLength / 50 && height < mCameraLength / 50)) continue;
    if (r.g < mShortestGLength) {
      mXDirection = HKL(r);
      mShortestGLength = r.g;
    }
  }
  // If no reflection passed, mXDirection still holds the earlier choice, and that one is turned to
  // +x.
  const TVector p = M * TVector(mXDirection.x, mXDirection.y, mXDirection.z, 0);
  const float a = std::atan2(static_cast<float>(-p.y), static_cast<float>(p.x));
  mRotation = mRotation * RzClockwise(a);
  UpdatePatternMatrices();
  mOrientationChanged = true;
}

// ---- tilt conversions

namespace {

float RecipLength(TCrystal& crystal, TVector v) { return static_cast<float>(crystal.LengthOfRecipVector(v)); }

}  // namespace

// Theta follows from sin(theta) = wavelength * |t|, and phi is the angle from the x direction,
// both in degrees. A vanishing t has no azimuth and would divide by zero, so it resets the angles
// and the stored rotations.
void TRecipLattice::CalculateThetaPhiFromTiltDirection(TVector& t, double& theta, double& phi) {
  if (!mCrystal || t.length() < 1e-7) {
    mRotationX = mRotationY = mRotationTheta = mRotationPhi = 0;
    theta = phi = 0;
    return;
  }
  TVector x = mXDirection, y = mZoneAxis * mXDirection;
  const float lt = RecipLength(*mCrystal, t), lx = RecipLength(*mCrystal, x), ly = RecipLength(*mCrystal, y);
  const float cx = static_cast<float>(mCrystal->ReciprocalDotProduct(t, x)) / (lx * lt);
  const float cy = static_cast<float>(mCrystal->ReciprocalDotProduct(t, y)) / (ly * lt);
  theta = std::asin(mWavelength * lt) * 180 / Pi;
  phi = std::acos(std::clamp(cx, -1.0f, 1.0f)) * 180 / Pi;
  // acos covers only 0 to 180 degrees, so the angle to y picks the half plane: t at 30 degrees
  // from x and 120 from y gives phi = 330. The clamps absorb rounding that would push a cosine
  // past 1 and make acos return NaN.
  if (std::acos(std::clamp(cy, -1.0f, 1.0f)) > Pi / 2) phi = 360 - phi;
}

// Inverts the theta and phi conversion: x and y are divided by their reciprocal lengths, so q
// alone sets the size of t. With wavelength 0.025 and theta 1 degree, q is about 0.698. A
// zero-length axis leaves t unchanged.
void TRecipLattice::CalculateTiltDirectionFromThetaPhi(double theta, double phi, TVector& t) {
  if (!mCrystal) return;
  TVector x = mXDirection, y = mZoneAxis * mXDirection;
  const double q = std::sin(theta * Pi / 180) / mWavelength;
  const double lx = mCrystal->LengthOfRecipVector(x), ly = mCrystal->LengthOfRecipVector(y);
  if (!(lx > 0) || !(ly > 0)) return;
  t = x * (q * std::cos(phi * Pi / 180) / lx) + y * (q * std::sin(phi * Pi / 180) / ly);
}

void TRecipLattice::CalculateTiltAngles(TVector& t, double& first, double& second) {
  if (!mCrystal) return;
  TVector x = mXDirection, y = mZoneAxis * mXDirection;
  const double xx = x ^ x, yy = y ^ y;
  // Splits t into its parts along x and y; a zero axis contributes nothing instead of dividing by
  // zero.
  const double fx = xx > 0 ? (t ^ x) / xx : 0, fy = yy > 0 ? (t ^ y) / yy : 0;
  const float bx = RecipLength(*mCrystal, x * fx), by = RecipLength(*mCrystal, y * fy);
  second = std::atan(bx * mWavelength) * 180 / Pi;
  // RecipLength gives a magnitude, so the sign comes from the coefficient: a part along +x makes
  // second negative, while first takes the sign of the y part.
  if (fx > 0) second = -second;
  first = std::atan(by * mWavelength) * 180 / Pi;
  if (fy < 0) first = -first;
}

namespace {

// Second moves t along x and first along -y, each by s / lambda in reciprocal length. The callers
// choose sine or tangent for s. A zero-length axis returns with t untouched.
void TiltDirection(TCrystal& crystal, const TVector& x, const TVector& y, double lambda, double sFirst,
                   double sSecond, TVector& t) {
  TVector xv = x, minusY = -y;
  const double lx = crystal.LengthOfRecipVector(xv), ly = crystal.LengthOfRecipVector(minusY);
  if (!(lx > 0) || !(ly > 0)) return;
  t = xv * (sSecond / lambda / lx) + minusY * (sFirst / lambda / ly);
}

}  // namespace

void TRecipLattice::CalculateTiltDirection(double first, double second, TVector& t) {
  if (!mCrystal) return;
  TiltDirection(*mCrystal, mXDirection, mZoneAxis * mXDirection, mWavelength, std::sin(first * Pi / 180),
                std::sin(second * Pi / 180), t);
}

// Differs from the overload above in taking the zone from the caller and using tangents: at 10
// degrees the factor is 0.1763 instead of 0.1736.
void TRecipLattice::CalculateTiltDirection(double first, double second, TVector& zone, TVector& t) {
  if (!mCrystal) return;
  TiltDirection(*mCrystal, mXDirection, zone * mXDirection, mWavelength, std::tan(first * Pi / 180),
                std::tan(second * Pi / 180), t);
}

void TRecipLattice::CalculateTiltAngles(TVector& newZone, TVector& oldZone, double& first, double& second) {
  if (!mCrystal) return;
  const double ln = mCrystal->LengthOfRealVector(newZone), lo = mCrystal->LengthOfRealVector(oldZone);
  if (!(ln > 0) || !(lo > 0)) return;
  TVector n = newZone / ln, o = oldZone / lo;
  TVector x = mXDirection, xr;
  // Zone axes are real-space vectors, so the x reflection is converted to real space before it can
  // be compared with them.
  mCrystal->RecipToRlVector(x, xr);
  const double lxr = mCrystal->LengthOfRealVector(xr);
  if (!(lxr > 0)) return;
  xr /= lxr;
  const double a = std::acos(std::clamp(mCrystal->RealDotProduct(n, o), -1.0, 1.0));
  TVector w = n - o * std::sin(a);
  const double b = std::acos(std::clamp(mCrystal->RealDotProduct(w, xr), -1.0, 1.0)) * 180 / Pi;
  if (std::fabs(b - 90) <= 0.001) {
    first = -a * 180 / Pi;
  } else if (std::fabs(b) <= 0.001) {
    first = 0;
    second = -a * 180 / Pi;
  }
}
