// The crystal's display rotation: every way of turning a crystal on screen
// (animation, arrow keys, rotate-tool drags, turns about a vector) ends here.
// Each turn multiplies the display rotation D on the right, rebuilds the view
// matrix and the screen atoms, and most write the viewing direction into the
// info text.

#include <QMouseEvent>
#include <cmath>
#include <cstdio>

#include "crystal/TCrystal.h"
#include "formats/TCrystalInfo.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Adds the angle and drops whole turns, truncating toward zero: 370 -> 10, -370 -> -10.
void AddTilt(float& tilt, float degrees) {
  tilt += degrees;
  tilt -= 360.0f * static_cast<float>(static_cast<int>(tilt / 360.0f));
}

}  // namespace

void SetDisplayRotationMatrix(TMatrix& m, TypeRotAxis axis, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  TMatrix r;
  switch (axis) {
    case kRotXAxis:
      r(1, 1) = c; r(1, 2) = s;
      r(2, 1) = -s; r(2, 2) = c;
      break;
    case kRotYAxis:
      r(0, 0) = c; r(0, 2) = -s;
      r(2, 0) = s; r(2, 2) = c;
      break;
    case kRotZAxis:
      r(0, 0) = c; r(0, 1) = s;
      r(1, 0) = -s; r(1, 1) = c;
      break;
    default:  // the diagonal and the movie's combined axis turn nothing here
      break;
  }
  m = m * r;
}

TMatrix TCrystal::UpdateRotatedView(bool keepCrossSectionFrame) {
  TMatrix combined = keepCrossSectionFrame && displayMode != 0 ? disRotMatrix : tMatrix * disRotMatrix;
  TransposeMatrix(combined, abcToXYZMatrix);
  if (!(keepCrossSectionFrame && displayMode != 0)) SetCenter();
  UpdateViewAtoms();
  return combined;
}

bool TCrystal::FormatViewingDirection(const TMatrix& combined, char* text, int size) {
  auto* record = dynamic_cast<TCrystalInfo*>(info);
  if (!record) return false;
  TVector uvw = combined * TVector(0, 0, 1, 0);
  std::snprintf(text, size, "Crystal [uvw] = [%.1f,%.1f,%.1f]", uvw.x, uvw.y, uvw.z);
  return true;
}

void TCrystal::WriteViewingDirection(const TMatrix& combined) {
  char text[TObjectInfo::kTextSize];
  if (FormatViewingDirection(combined, text, sizeof text)) info->SetText(text);
}

void TCrystal::Rotate(double angle, TypeRotAxis axis) {
  SetDisRotMatrix(axis, static_cast<float>(angle * kDegree));
  TMatrix combined = UpdateRotatedView(false);
  if (axis == kRotXAxis) AddTilt(rotationAngleX, static_cast<float>(angle));
  if (axis == kRotYAxis) AddTilt(rotationAngleY, static_cast<float>(angle));
  WriteViewingDirection(combined);
}

void TCrystal::Rotate(TVector& axis, double angle) {
  SetDisRotMatrix(TVector(axis), static_cast<float>(angle * kDegree));
  UpdateRotatedView(false);
}

void TCrystal::TurnByDrag(short dx, short dy) {
  float ay = dx * 0.5f;
  AddTilt(rotationAngleY, ay);
  if (ay != 0) SetDisRotMatrix(kRotYAxis, static_cast<float>(ay * kDegree));
  float ax = dy * 0.5f;
  AddTilt(rotationAngleX, ax);
  if (ax != 0) SetDisRotMatrix(kRotXAxis, static_cast<float>(ax * kDegree));
}

void TCrystal::Rotate(short dx, short dy, bool aboutZ) {
  if (aboutZ) {
    float a = (dx - dy) * 0.5f;
    if (a != 0) SetDisRotMatrix(kRotZAxis, static_cast<float>(a * kDegree));
  } else {
    TurnByDrag(dx, dy);
  }
  WriteViewingDirection(UpdateRotatedView(true));
}

void TCrystal::Rotate(QMouseEvent* event) {
  QPointF position = event->position();
  int px = inear(position.x()), py = inear(position.y());
  short dx = static_cast<short>(px - lastMouseX), dy = static_cast<short>(py - lastMouseY);
  rotationVector = TVector(px - rotationCenter[0], py - rotationCenter[1], rotationVector.z, rotationVector.t);
  if (event->modifiers() & Qt::ShiftModifier) {
    // The angle the pointer swept about the screen centre; none at the centre itself.
    TVector cross = previousRotationVector * rotationVector;
    double lengths = previousRotationVector.length() * rotationVector.length();
    if (lengths > 0) {
      double q = std::min(1.0, cross.length() / lengths);
      double w = std::asin(q);
      SetDisRotMatrix(kRotZAxis, static_cast<float>(cross.z < 0 ? w : -w));
    }
  } else {
    TurnByDrag(dx, dy);
  }
  TMatrix combined = UpdateRotatedView(true);
  char text[TObjectInfo::kTextSize];
  bool formatted = FormatViewingDirection(combined, text, sizeof text);
  previousRotationVector = rotationVector;
  lastMouseX = px;
  lastMouseY = py;
  if (formatted) info->SetText(text);
}
