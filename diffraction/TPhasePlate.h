#pragma once
// Phase plates and beam-tilt geometry: a phase plate of up to four support
// arms rendered into a complex array as a transmission function, the test
// whether a point lies on an arm, and the conversions between tilt vectors,
// tilt angles and positions.

#include <cstdint>
#include <memory>

class TArray;

struct TPhasePlateArm {
  float width = 0;  // full width, in the plate's coordinates
  float angle = 0;  // degrees, the direction the arm runs from the centre
};

class TPhasePlate {
 public:
  static constexpr int kMaxArms = 4;

  float phase = 0;  // phase shift of the central region, in units of pi
  float innerRadius = 0, outerRadius = 0;  // the ring between them is opaque
  int16_t numberOfArms = 0;  // 0 to kMaxArms
  bool active = true;
  std::unique_ptr<TPhasePlateArm[]> arms;  // kMaxArms entries

  // Every arm gets armWidth; 2 arms run at 0 and 90 degrees, 3 at 0, 120, 240,
  // 4 at 0, 90, 180, 270 (1 arm at 0). A count outside 0 to 4 is brought within
  // it (a message says so), so the arm array is never read past its end.
  TPhasePlate(float phase, float innerRadius, float outerRadius, short numberOfArms, float armWidth);
  explicit TPhasePlate(const TPhasePlate* source);
  TPhasePlate(const TPhasePlate& source) : TPhasePlate(&source) {}
  TPhasePlate& operator=(const TPhasePlate& source);
  ~TPhasePlate();

  // The arms in use, never more than the array holds.
  int ArmsInUse() const;
};

bool InPhasePlateArm(float x, float y, TPhasePlateArm& arm);

// The plate's transmission as a new complex nx x ny array, centred at (nx/2, ny/2).
TArray* PhasePlate(long nx, long ny, float dx, float dy, float rotation, TPhasePlate* plate);
// The same into `array` (a new complex one when null), centred at (x0, y0), with
// the conjugate phase; marks the array as held in real-space storage. A null
// plate or sizes that are not positive give null (message).
TArray* PhasePlate(long nx, long ny, float dx, float dy, float rotation, float x0, float y0, TPhasePlate* plate,
                   TArray* array);

// asin(sqrt(tx^2 + ty^2) d c), radians.
float CalculateTiltAngle(float tx, float ty, float c, float d);
// The direction of (x scale, y scale) in degrees.
float CalculatePositionAngle(float x, float y, float scale);
// The position of a tilt (mrad) in a direction (degrees).
void CalculateTiltPosition(float tiltMrad, float azimuthDegrees, float c, float d, float* x, float* y);
