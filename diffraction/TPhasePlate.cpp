// Phase plates rendered as transmission functions, and beam-tilt geometry.

#include "diffraction/TPhasePlate.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "core/UserMessages.h"
#include "numeric/TArray.h"

namespace {

constexpr float kPi = 3.14159265f;

// The arm angles of a plate of n arms; other counts leave them 0.
void SetArmAngles(TPhasePlateArm* arms, int n) {
  // The row is the arm count and the column the arm, so there must be at least kMaxArms columns.
  // Three arms get 0, 120 and 240, and the unused fourth stays 0.
  static const float angles[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 90, 0, 0}, {0, 120, 240, 0}, {0, 90, 180, 270}};
  for (int i = 0; i < TPhasePlate::kMaxArms; ++i) arms[i].angle = n >= 0 && n <= 4 ? angles[n][i] : 0.0f;
}

}  // namespace

TPhasePlate::TPhasePlate(float phase_, float inner, float outer, short n, float armWidth)
    : phase(phase_), innerRadius(inner), outerRadius(outer), arms(new TPhasePlateArm[kMaxArms]) {
  // A count out of range is reported and then clamped, so construction still succeeds: -2 becomes
  // 0.
  if (n < 0 || n > kMaxArms) {
    PutMessage(QString::asprintf("A phase plate has 0 to %d support arms; %d were asked for, %d are used.", kMaxArms,
                                 n, n < 0 ? 0 : kMaxArms));
    n = static_cast<short>(n < 0 ? 0 : kMaxArms);
  }
  numberOfArms = n;
  for (int i = 0; i < kMaxArms; ++i) arms[i].width = armWidth;
  SetArmAngles(arms.get(), n);
  active = true;
}

// The arms are allocated before the assignment, which copies into them. A null source leaves the
// other fields at their initial values.
TPhasePlate::TPhasePlate(const TPhasePlate* source) : arms(new TPhasePlateArm[kMaxArms]) {
  if (source) *this = *source;
}

TPhasePlate& TPhasePlate::operator=(const TPhasePlate& source) {
  // Copying the arms onto themselves would break std::copy's rule that the target may not start
  // inside the source range.
  if (this == &source) return *this;
  phase = source.phase;
  innerRadius = source.innerRadius;
  outerRadius = source.outerRadius;
  numberOfArms = source.numberOfArms;
  active = source.active;
  std::copy(source.arms.get(), source.arms.get() + kMaxArms, arms.get());
  return *this;
}

TPhasePlate::~TPhasePlate() = default;

// Clamped again at each use, so a count changed after construction cannot lead past the end of the
// arms.
int TPhasePlate::ArmsInUse() const { return std::clamp<int>(numberOfArms, 0, kMaxArms); }

// Tests whether a point lies in a band of the arm's width that runs from the centre outwards at
// its angle. Angles along the axes are compared directly, because the slope used further down has
// no finite value at 90 and 270 degrees.
bool InPhasePlateArm(float x, float y, TPhasePlateArm& arm) {
  const float angle = arm.angle;
  float h = arm.width / 2;
  if (angle == 0 || angle == 360) return x >= 0 && std::fabs(y) <= h;
  if (angle == 180) return x <= 0 && std::fabs(y) <= h;
  if (angle == 90) return y >= 0 && std::fabs(x) <= h;
  if (angle == 270) return y <= 0 && std::fabs(x) <= h;
  // The band's half height measured along y.
  const float radians = angle * kPi / 180;
  // Dividing by the cosine turns the width across the arm into a height along y: width 2 at 120
  // degrees gives 2 / (2 * 0.5) = 2.
  h = std::fabs(arm.width / (2 * std::cos(radians)));
  float a = std::atan2(y, x) * 180 / kPi;
  if (a < 0) a += 360;
  // Keeps the outward half of the band, which would otherwise cross the centre. For the arm at 120
  // degrees a point at 120 passes, while one at 300 is beyond 210 and fails.
  if (a < angle - 90 || a > angle + 90) return false;
  return std::fabs(y - std::tan(radians) * x) <= h;
}

namespace {

TArray* RenderPlate(long nx, long ny, float dx, float dy, float rotation, float x0, float y0, TPhasePlate* plate,
                    TArray* array, float imaginarySign) {
  // The limit also keeps the indices in range: 32768 squared is 2^30 elements, so the last index,
  // 2 * e + 1, is 2^31 - 1 and just fits a 32-bit long.
  if (!plate || nx <= 0 || ny <= 0 || nx > 1 << 15 || ny > 1 << 15) {
    PutMessage("A phase plate needs a plate and an array size of 1 to 32768 in each direction.");
    return nullptr;
  }
  // Without an array a new complex one is made, which passes to the caller; a given one must match
  // in size and keeps its own kind, real or complex.
  if (!array) {
    array = new TArray(static_cast<int>(nx), static_cast<int>(ny), kComplexArray, nullptr);
  } else if (array->width != nx || array->height != ny) {
    PutMessage("The phase plate's size differs from the array's.");
    return nullptr;
  }
  const float phi = (rotation - 90) * kPi / 180;
  const float s = std::sin(phi), c = std::cos(phi);
  // The phase is in units of pi: 0.5 gives a cosine of about 0 and a sine of 1.
  const float ps = std::sin(plate->phase * kPi), pc = std::cos(plate->phase * kPi);
  const float r1 = plate->innerRadius * plate->innerRadius, r2 = plate->outerRadius * plate->outerRadius;
  const int arms = plate->ArmsInUse();
  const bool complex = array->complex;
  float* data = array->data;
  for (long i = 0; i < ny; ++i) {
    for (long j = 0; j < nx; ++j) {
      // The origin is element nx / 2, ny / 2, moved by x0, y0: with nx = 256, dx = 0.01 and x0 =
      // 0, column 138 gives x = 0.1.
      const float x = (j - nx / 2) * dx - x0, y = (i - ny / 2) * dy - y0;
      const float u = c * x, t = s * x + y;
      const float v = u * u + t * t;
      const long e = i * nx + j;
      float& re = complex ? data[2 * e] : data[e];
      if (v < r1) {
        re = pc;
        if (complex) data[2 * e + 1] = imaginarySign * ps;
      } else if (v <= r2) {
        // The ring between the radii blocks the beam. With equal radii there is no ring, and
        // points exactly on the circle transmit instead of forming a dark line.
        re = r1 == r2 ? 1.0f : 0.0f;
      } else {
        re = 1;
        for (int a = 0; a < arms; ++a)
          if (InPhasePlateArm(u, t, plate->arms[a])) {
            re = 0;
            break;
          }
      }
    }
  }
  array->MarkStatisticsChanged();
  return array;
}

}  // namespace

TArray* PhasePlate(long nx, long ny, float dx, float dy, float rotation, TPhasePlate* plate) {
  return RenderPlate(nx, ny, dx, dy, rotation, 0, 0, plate, nullptr, 1.0f);
}

// Gives the phase term the opposite imaginary sign to the overload above. The result is null, and
// a given array unchanged, when the sizes are refused.
TArray* PhasePlate(long nx, long ny, float dx, float dy, float rotation, float x0, float y0, TPhasePlate* plate,
                   TArray* array) {
  TArray* result = RenderPlate(nx, ny, dx, dy, rotation, x0, y0, plate, array, -1.0f);
  if (result) result->storageMode = kRealSpaceStorage;
  return result;
}

// The result is in radians, and the product under asin must not exceed 1, or it is NaN. With tx =
// 3, ty = 4 and c * d = 0.001 it is asin(0.005), about 5 mrad.
float CalculateTiltAngle(float tx, float ty, float c, float d) { return std::asin(std::sqrt(tx * tx + ty * ty) * d * c); }

float CalculatePositionAngle(float x, float y, float scale) {
  const float toDegrees = 180 / (2 * std::asin(1.0f));
  const float xs = x * scale, ys = y * scale;
  if (xs == 0) return ys == 0 ? 0.0f : 90.0f;
  float a = std::atan(ys / xs) * toDegrees;
  // atan covers only the right half plane, so points on the left are turned by 180: (-1, 1) gives
  // -45 + 180 = 135. Results right of the axis may be negative, as -45 for (1, -1).
  if (xs < 0) a += 180;
  return a;
}

// Reverses CalculateTiltAngle, but takes the tilt in mrad: 5 mrad with c * d = 0.001 gives a
// radius of about 5. Either output pointer may be null; c and d must not be zero.
void CalculateTiltPosition(float tiltMrad, float azimuthDegrees, float c, float d, float* x, float* y) {
  const float e = std::sin(tiltMrad * 0.001f);
  const float az = azimuthDegrees * kPi / 180;
  if (x) *x = e / c * std::cos(az) / d;
  if (y) *y = e / c * std::sin(az) / d;
}
