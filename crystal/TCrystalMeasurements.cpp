// The distance, plane and angle measurements: red crosses on the picked atoms,
// red lines between them and a label with the value.

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TCoordinationShape.h"
#include "crystal/TLineConnect.h"

namespace {

FPoint3D Midpoint(const FPoint3D& a, const FPoint3D& b) {
  return FPoint3D((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

QString DistanceLabel(double distance, double projected) {
  char text[96];
  std::snprintf(text, sizeof text, "%.3fA (Proj: %.3fA)", distance, projected);
  return QString::fromLatin1(text);
}

}  // namespace

// ---- distance

TLineMeasurement::TLineMeasurement(SAtom* a, SAtom* b) {
  objectType = FourCC("meas");
  hasFirstAtom = Take(firstAtom, a);
  hasSecondAtom = Take(secondAtom, b);
  if (hasFirstAtom && hasSecondAtom) ViewDistances(firstAtom, secondAtom, &distance, &projectedDistance);
}

void TLineMeasurement::SetSecondAtom(SAtom* atom) {
  if (!Take(secondAtom, atom)) return;
  hasSecondAtom = true;
  if (hasFirstAtom) ViewDistances(firstAtom, secondAtom, &distance, &projectedDistance);
}

void TLineMeasurement::Draw(QPainter& painter) {
  Placement placed[2];
  if (DrawRedPath(painter, {{hasFirstAtom, &firstAtom}, {hasSecondAtom, &secondAtom}}, placed, 2) < 2) return;
  double ignored;
  ViewDistances(placed[0].view, placed[1].view, &ignored, &projectedDistance);
  const FPoint3D m = Midpoint(placed[0].screen, placed[1].screen);
  drawText(painter, static_cast<float>(m.x), static_cast<float>(m.y),
           DistanceLabel(distance, projectedDistance).toLatin1().constData(), &color, 16, true);
  painter.setPen(Qt::black);
}

void TLineMeasurement::Draw(QWidget*) {
  if (!InCrystalWindow()) return;
  FPoint3D model[2];
  if (DrawRedPathGL({{hasFirstAtom, &firstAtom}, {hasSecondAtom, &secondAtom}}, model) < 2) return;
  double ignored;
  ViewDistances(Place(firstAtom).view, Place(secondAtom).view, &ignored, &projectedDistance);
  PostGLLabel(Midpoint(model[0], model[1]), DistanceLabel(distance, projectedDistance));
}

// ---- plane

TPlaneMeasurement::TPlaneMeasurement(SAtom* a, SAtom* b) {
  objectType = FourCC("plne");
  hasFirstAtom = Take(firstAtom, a);
  hasSecondAtom = Take(secondAtom, b);
}

void TPlaneMeasurement::SetSecondAtom(SAtom* atom) {
  if (!Take(secondAtom, atom)) return;
  hasSecondAtom = true;
}

void TPlaneMeasurement::SetPlaneNormalAndPlaneSeparation(TVector& normal, float separation) {
  planeNormal[0] = normal.x;
  planeNormal[1] = normal.y;
  planeNormal[2] = normal.z;
  planeNormal[3] = normal.t;
  planeSeparation = separation;
}

QString TPlaneMeasurement::Label() const {
  char text[96];
  std::snprintf(text, sizeof text, "[%d, %d, %d] (%.2fA)", inear(planeNormal[0]), inear(planeNormal[1]),
                inear(planeNormal[2]), planeSeparation);
  return QString::fromLatin1(text);
}

void TPlaneMeasurement::Draw(QPainter& painter) {
  Placement placed[2];
  if (DrawRedPath(painter, {{hasFirstAtom, &firstAtom}, {hasSecondAtom, &secondAtom}}, placed, 2) < 2) return;
  const FPoint3D m = Midpoint(placed[0].screen, placed[1].screen);
  drawText(painter, static_cast<float>(m.x + 2), static_cast<float>(m.y + 2), Label().toLatin1().constData(),
           &RGBblack, 16, false);
  painter.setPen(Qt::black);
}

void TPlaneMeasurement::Draw(QWidget*) {
  if (!InCrystalWindow()) return;
  FPoint3D model[2];
  if (DrawRedPathGL({{hasFirstAtom, &firstAtom}, {hasSecondAtom, &secondAtom}}, model) == 2)
    PostGLLabel(Midpoint(model[0], model[1]), Label());
}

// ---- angle

TAngleMeasurement::TAngleMeasurement(SAtom* a, SAtom* b, SAtom* c) {
  objectType = FourCC("angl");
  hasFirstAtom = Take(firstAtom, a);
  hasSecondAtom = hasFirstAtom && Take(secondAtom, b);
  hasThirdAtom = hasSecondAtom && Take(thirdAtom, c);
  if (hasThirdAtom) ComputeAngles();
}

void TAngleMeasurement::SetSecondAtom(SAtom* atom) {
  if (!Take(secondAtom, atom)) return;
  hasSecondAtom = true;
}

void TAngleMeasurement::SetThirdAtom(SAtom* atom) {
  if (!Take(thirdAtom, atom)) return;
  hasThirdAtom = true;
  if (hasFirstAtom && hasSecondAtom) ComputeAngles();
}

double TAngleMeasurement::AngleAt(const FPoint3D& v, const FPoint3D& a, const FPoint3D& b, bool xyOnly) {
  const double ux = a.x - v.x, uy = a.y - v.y, uz = xyOnly ? 0.0 : a.z - v.z;
  const double wx = b.x - v.x, wy = b.y - v.y, wz = xyOnly ? 0.0 : b.z - v.z;
  if (!(ux * ux + uy * uy + uz * uz > 0) || !(wx * wx + wy * wy + wz * wz > 0)) return 0;
  // From sine and cosine together: an arccosine alone loses a hundredth of a
  // degree at straight angles.
  const double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ux * wx + uy * wy + uz * wz) * gRadToDegree;
}

void TAngleMeasurement::ComputeAngles() {
  const FPoint3D a(firstAtom.viewX, firstAtom.viewY, firstAtom.viewZ);
  const FPoint3D v(secondAtom.viewX, secondAtom.viewY, secondAtom.viewZ);
  const FPoint3D b(thirdAtom.viewX, thirdAtom.viewY, thirdAtom.viewZ);
  angle = AngleAt(v, a, b, false);
  projectedAngle = AngleAt(v, a, b, true);
}

void TAngleMeasurement::Draw(QPainter& painter) {
  Placement placed[3];
  const std::initializer_list<Picked> atoms = {
      {hasFirstAtom, &firstAtom}, {hasFirstAtom && hasSecondAtom, &secondAtom},
      {hasFirstAtom && hasSecondAtom && hasThirdAtom, &thirdAtom}};
  if (DrawRedPath(painter, atoms, placed, 3) < 3) return;
  projectedAngle = AngleAt(placed[1].view, placed[0].view, placed[2].view, true);
  char text[96];
  std::snprintf(text, sizeof text, "%.2fdeg (Proj: %.2fdeg)", angle, projectedAngle);
  const FPoint3D m =
      Midpoint(Midpoint(placed[0].screen, placed[1].screen), Midpoint(placed[0].screen, placed[2].screen));
  drawText(painter, static_cast<float>(m.x), static_cast<float>(m.y), text, &color, 16, false);
  painter.setPen(Qt::black);
}

void TAngleMeasurement::Draw(QWidget*) {
  if (!InCrystalWindow()) return;
  FPoint3D model[3];
  const std::initializer_list<Picked> atoms = {
      {hasFirstAtom, &firstAtom}, {hasFirstAtom && hasSecondAtom, &secondAtom},
      {hasFirstAtom && hasSecondAtom && hasThirdAtom, &thirdAtom}};
  if (DrawRedPathGL(atoms, model) < 3) return;
  char text[48];
  std::snprintf(text, sizeof text, "%.2fdeg", angle);
  PostGLLabel(Midpoint(Midpoint(model[0], model[1]), Midpoint(model[0], model[2])), QString::fromLatin1(text));
}
