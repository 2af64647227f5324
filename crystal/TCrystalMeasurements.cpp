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
  // MeasureDistance looks the object up again by this type code at the second click, so the two
  // must stay the same.
  objectType = FourCC("meas");
  hasFirstAtom = Take(firstAtom, a);
  hasSecondAtom = Take(secondAtom, b);
  // The first click passes a null second atom; the distances then wait for SetSecondAtom.
  if (hasFirstAtom && hasSecondAtom) ViewDistances(firstAtom, secondAtom, &distance, &projectedDistance);
}

void TLineMeasurement::SetSecondAtom(SAtom* atom) {
  // When no atom is taken, the flag and the distances stay as they were.
  if (!Take(secondAtom, atom)) return;
  hasSecondAtom = true;
  if (hasFirstAtom) ViewDistances(firstAtom, secondAtom, &distance, &projectedDistance);
}

void TLineMeasurement::Draw(QPainter& painter) {
  Placement placed[2];
  // The path returns how many atoms it could place; with fewer than two there is no line to label.
  if (DrawRedPath(painter, {{hasFirstAtom, &firstAtom}, {hasSecondAtom, &secondAtom}}, placed, 2) < 2) return;
  double ignored;
  // Turning the crystal changes the projected distance but not the real one, so just the projected
  // value is worked out again at each drawing.
  ViewDistances(placed[0].view, placed[1].view, &ignored, &projectedDistance);
  const FPoint3D m = Midpoint(placed[0].screen, placed[1].screen);
  drawText(painter, static_cast<float>(m.x), static_cast<float>(m.y),
           DistanceLabel(distance, projectedDistance).toLatin1().constData(), &color, 16, true);
  // The pen is set back to black so that what is painted next is not drawn in the measurement's
  // colour.
  painter.setPen(Qt::black);
}

void TLineMeasurement::Draw(QWidget*) {
  if (!InCrystalWindow()) return;
  FPoint3D model[2];
  if (DrawRedPathGL({{hasFirstAtom, &firstAtom}, {hasSecondAtom, &secondAtom}}, model) < 2) return;
  double ignored;
  // As in the painter version, the projection follows the current view. The label is posted at the
  // midpoint in model coordinates, not in screen coordinates.
  ViewDistances(Place(firstAtom).view, Place(secondAtom).view, &ignored, &projectedDistance);
  PostGLLabel(Midpoint(model[0], model[1]), DistanceLabel(distance, projectedDistance));
}

// ---- plane

TPlaneMeasurement::TPlaneMeasurement(SAtom* a, SAtom* b) {
  // No distance is computed for a plane: the normal and the separation shown in the label come
  // from SetPlaneNormalAndPlaneSeparation.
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
  // A normal of 1, 1, 0 with a separation of 2.5 reads "[1, 1, 0] (2.50A)". The fourth component
  // of the normal is stored but not shown.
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
  // Each atom is taken only if the one before it was, so the flags cannot leave a gap and
  // hasThirdAtom alone shows that all three are present.
  hasSecondAtom = hasFirstAtom && Take(secondAtom, b);
  hasThirdAtom = hasSecondAtom && Take(thirdAtom, c);
  if (hasThirdAtom) ComputeAngles();
}

void TAngleMeasurement::SetSecondAtom(SAtom* atom) {
  if (!Take(secondAtom, atom)) return;
  // Nothing is computed yet, since an angle needs the third atom as well.
  hasSecondAtom = true;
}

void TAngleMeasurement::SetThirdAtom(SAtom* atom) {
  if (!Take(thirdAtom, atom)) return;
  hasThirdAtom = true;
  if (hasFirstAtom && hasSecondAtom) ComputeAngles();
}

// Returns the angle at v between the arms to a and b, in degrees. With xyOnly the depth is
// dropped, which gives the angle as seen on the screen.
double TAngleMeasurement::AngleAt(const FPoint3D& v, const FPoint3D& a, const FPoint3D& b, bool xyOnly) {
  const double ux = a.x - v.x, uy = a.y - v.y, uz = xyOnly ? 0.0 : a.z - v.z;
  const double wx = b.x - v.x, wy = b.y - v.y, wz = xyOnly ? 0.0 : b.z - v.z;
  // An arm of zero length has no direction, so the angle is 0; a projected arm along the line of
  // sight is such a case. The negated test also catches NaN.
  if (!(ux * ux + uy * uy + uz * uz > 0) || !(wx * wx + wy * wy + wz * wz > 0)) return 0;
  // From sine and cosine together: an arccosine alone loses a hundredth of a
  // degree at straight angles.
  const double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
  // The cross product's length is never negative, so the result lies between 0 and 180. Arms
  // (1,0,0) and (1,1,1) give a length of 1.414 and a dot product of 1, so 54.74 degrees; with
  // xyOnly the second arm is (1,1,0) and the angle is 45.
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ux * wx + uy * wy + uz * wz) * gRadToDegree;
}

// The second picked atom is the vertex. The positions are those stored when the atoms were picked,
// so the real angle stays valid as the view turns, while the painter version of Draw renews the
// projected one.
void TAngleMeasurement::ComputeAngles() {
  const FPoint3D a(firstAtom.viewX, firstAtom.viewY, firstAtom.viewZ);
  const FPoint3D v(secondAtom.viewX, secondAtom.viewY, secondAtom.viewZ);
  const FPoint3D b(thirdAtom.viewX, thirdAtom.viewY, thirdAtom.viewZ);
  angle = AngleAt(v, a, b, false);
  projectedAngle = AngleAt(v, a, b, true);
}

void TAngleMeasurement::Draw(QPainter& painter) {
  Placement placed[3];
  // An atom is offered only when those before it are present, so the path is never drawn across a
  // missing one.
  const std::initializer_list<Picked> atoms = {
      {hasFirstAtom, &firstAtom}, {hasFirstAtom && hasSecondAtom, &secondAtom},
      {hasFirstAtom && hasSecondAtom && hasThirdAtom, &thirdAtom}};
  if (DrawRedPath(painter, atoms, placed, 3) < 3) return;
  projectedAngle = AngleAt(placed[1].view, placed[0].view, placed[2].view, true);
  char text[96];
  std::snprintf(text, sizeof text, "%.2fdeg (Proj: %.2fdeg)", angle, projectedAngle);
  // The label position weights the first atom by a half and the others by a quarter: x values of
  // 0, 40 and 80 give midpoints of 20 and 40, and so 30.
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

// ---- the crystal's measuring and inquiring tools

#include <QCursor>
#include <cstdarg>
#include <QString>

#include "core/ElementTables.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"

namespace {

constexpr int kRotateTool = 8;
// Measurement and inquiry texts are at most 79 characters.
constexpr size_t kInfoSize = 80;

// Element symbol and tag (the atom's name), bounded by the buffer.
void AtomName(const TAtom& atom, char (&out)[16]) {
  // The array is taken by reference, so sizeof is the full 16 bytes, not the size of a pointer;
  // longer names are cut to 15 characters.
  std::snprintf(out, sizeof out, "%s%s", atom.symbol ? atom.symbol : "", atom.name);
}

// Picks the atom under the point into the slot; its source is the screen atom.
SAtom* Pick(TCrystal& crystal, QPoint const& at, SAtom& slot) {
  QPoint p = at;
  SAtom found;
  // A miss leaves the slot untouched, so the caller keeps its earlier atom and the user can click
  // again.
  if (!crystal.findAtom(p, &found)) return nullptr;
  slot = found;
  slot.sourceAtom = found.sourceAtom;
  // The result points into the crystal, not at the slot, so changing its drawing state shows on
  // the screen. It must not be kept once the screen atoms are rebuilt.
  return slot.sourceAtom;
}

// Formats into the 80-character info buffer (longer texts are cut) and hands
// the text to the window's info pane; nothing without a window.
void Info(TCrystal& crystal, const char* format, ...) {
  char text[kInfoSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (crystal.window) crystal.WriteInfo(text);
}

}  // namespace

// Works over two clicks, with distanceClickCount as the state. The first click adds a measurement
// with an open end and the second closes it; a click that hits no atom leaves the state unchanged.
void TCrystal::MeasureDistance(QPoint const& at, bool) {
  SAtom& first = measureAtoms[0];
  SAtom& second = measureAtoms[1];
  if (distanceClickCount == 0) {
    SAtom* picked = Pick(*this, at, first);
    if (!picked) return;
    AddObject(new TLineMeasurement(picked, nullptr));
    picked->SetDrawingState(kDrawSelected);
    distanceClickCount = 1;
    return;
  }
  SAtom* picked = Pick(*this, at, second);
  if (!picked) return;
  distanceClickCount = 0;
  if (objectList)
    if (auto* m = static_cast<TLineMeasurement*>(objectList->GetObjectOfType(FourCC("meas"), 0)))
      m->SetSecondAtom(picked);
  picked->SetDrawingState(kDrawSelected);
  // The view's z axis is the depth, so leaving out dz gives the projected distance. Differences of
  // 3, 4 and 12 give 13 real and 5 projected.
  const float dx = float(first.viewX) - float(second.viewX), dy = float(first.viewY) - float(second.viewY),
              dz = float(first.viewZ) - float(second.viewZ);
  const float real = std::sqrt(dx * dx + dy * dy + dz * dz), projected = std::sqrt(dx * dx + dy * dy);
  char a[16], b[16];
  AtomName(first.atom, a);
  AtomName(second.atom, b);
  Info(*this, "Dist. between %s' and '%s' :Real: %.2f A,  Proj : %.2f A\n", a, b, real, projected);
  CrystalSelectTool(kRotateTool);
}

// Works over three clicks: angleClickCount is both the state and the index of the slot to fill,
// hence the range check before it is used. The second click gives the vertex.
void TCrystal::MeasureAngle(QPoint const& at, bool) {
  const int state = angleClickCount;
  if (state < 0 || state > 2) return;
  SAtom* picked = Pick(*this, at, measureAtoms[state]);
  if (!picked) return;
  TAngleMeasurement* angle =
      objectList ? static_cast<TAngleMeasurement*>(objectList->GetObjectOfType(FourCC("angl"), 0)) : nullptr;
  if (state == 0) {
    AddObject(new TAngleMeasurement(picked, nullptr, nullptr));
  } else if (state == 1) {
    if (angle) angle->SetSecondAtom(picked);
  } else if (angle) {
    angle->SetThirdAtom(picked);
  }
  picked->SetDrawingState(kDrawSelected);
  // Counts 0, 1, 2 and back to 0, so the click after a finished angle starts a new one.
  angleClickCount = (state + 1) % 3;
  if (state < 2) return;
  // The angle object works the angles out from the picked view positions, from
  // sine and cosine together: a single-precision arccosine is a fiftieth of a
  // degree out at straight angles.
  if (!angle) return;
  const double real = angle->angle, projected = angle->projectedAngle;
  Info(*this, "Measured Angle:  %.2f Deg. Projected: %.2f\n", real, projected);
  CrystalSelectTool(kRotateTool);
}

// Without shift, two clicks open and close a connector. With shift, a single click adds a complete
// one from the last end point: after A to B, shift-clicks on C and D add B to C and C to D.
void TCrystal::connectAtoms(QPoint const& at, bool shift) {
  SAtom& first = measureAtoms[0];
  SAtom& second = measureAtoms[1];
  if (distanceClickCount == 1) {
    SAtom* picked = Pick(*this, at, second);
    if (!picked) return;
    if (objectList)
      if (auto* c = static_cast<TLineConnect*>(objectList->GetObjectOfType(FourCC("LnCn"), 0))) c->SetSecondAtom(picked);
    distanceClickCount = 0;
    modified = true;
    return;
  }
  SAtom* picked = Pick(*this, at, first);
  if (!picked) return;
  if (!shift) {
    // The connector has one end so far, so the crystal is not marked as modified until the second
    // click completes it.
    AddObject(new TLineConnect(picked, nullptr, this));
    distanceClickCount = 1;
    return;
  }
  // A chain: from the end of the previous connector to the clicked atom.
  SAtom previous = second;
  previous.sourceAtom = second.sourceAtom;
  AddObject(new TLineConnect(second.sourceAtom ? second.sourceAtom : &previous, picked, this));
  // The clicked atom becomes the start of the next link in the chain.
  second = first;
  second.sourceAtom = picked;
  // The chained connector is saved with the crystal like any other.
  modified = true;
}

void TCrystal::Inquire(QPoint const& at, bool option) {
  SAtom slot;
  SAtom* atom = Pick(*this, at, slot);
  if (!atom) return;
  // Clicking the selected atom again just deselects it, with no text or dialog.
  if (atom->drawingState == kDrawSelected) {
    atom->SetDrawingState(kDrawNormal);
    return;
  }
  // One atom is selected at a time, so the earlier selection is cleared before the new one is
  // marked.
  for (int i = 0; i < screenAtomCount; ++i)
    if (screenAtoms[i].drawingState == kDrawSelected) screenAtoms[i].SetDrawingState(kDrawNormal);
  atom->SetDrawingState(kDrawSelected);
  inquiredAtom = atom;
  const TAtom* entry = ViewAtom(atom->viewIndex);
  // Basis indices count from 0 and the text counts from 1; an atom without a record shows as 0.
  const int basisNumber = (entry ? entry->basisIndex : -1) + 1;
  char name[16];
  AtomName(atom->atom, name);
  Info(*this, "(Basis Atom # %d)  %s: at\tx: %.3f\ty: %.3f\tz: %.3f\tdw: %.3f\tocc: %.3f", basisNumber, name,
       atom->atom.x, atom->atom.y, atom->atom.z, atom->atom.debyeWaller, atom->atom.occupancy);
  if (!option) return;

  // The dialog works on a copy, so cancelling leaves the atom as it was.
  TAtom edited(atom->atom);
  if (RunAtomInfoDialog(window, QStringLiteral("Crystal Atom Info"), edited, QCursor::pos())) {
    // The matrix turns the fractional position into view coordinates. Its fourth column, the
    // shift, is left out here and added below, after scaling.
    const TMatrix& M = abcToXYZMatrix;
    const float fx = float(edited.x), fy = float(edited.y), fz = float(edited.z);
    const float qx = float(M(0, 0) * fx + M(0, 1) * fy + M(0, 2) * fz);
    const float qy = float(M(1, 0) * fx + M(1, 1) * fy + M(1, 2) * fz);
    const float qz = float(M(2, 0) * fx + M(2, 1) * fy + M(2, 2) * fz);
    // Symbol, radius and colour are replaced only when the element has changed, so values edited
    // for the same element are kept. The range check guards the tables, which start at 0 for
    // atomic number 1.
    if (edited.atomicNumber != atom->atom.atomicNumber && edited.atomicNumber >= 1 &&
        edited.atomicNumber <= kElementSymbolCount) {
      edited.symbol = ElementSymbol(edited.atomicNumber);
      edited.radius = gCovRad[edited.atomicNumber - 1];
      edited.color = gColors[edited.atomicNumber - 1];
    }
    atom->atom = edited;
    if (TAtom* record = ViewAtom(atom->viewIndex)) {
      // The record holds the atom in the first cell; the screen atom may be one
      // of its images further along the block.
      TAtom copy(edited);
      // Subtracting the floor brings each coordinate into the range from 0 up to 1: 1.25 becomes
      // 0.25 and -0.25 becomes 0.75.
      copy.x -= std::floor(copy.x);
      copy.y -= std::floor(copy.y);
      copy.z -= std::floor(copy.z);
      *record = copy;
    }
    atom->viewX = qx;
    atom->viewY = qy;
    atom->viewZ = qz;
    const float s = scale;
    // QRect's bottom is top + height - 1, so the 1 is added back. Screen y runs downwards and view
    // y upwards, hence the subtraction: with a height of 620, a scaled y of 100 lands at 520.
    const int H = displayRect.bottom() - displayRect.top() + 1;
    atom->screenX = s * qx + float(M(0, 3));
    atom->screenY = float(H) - (s * qy + float(M(1, 3)));
    atom->screenDepth = s * qz + float(M(2, 3));
    atom->screenRadius = inear(double(s) * atomSizeFactor * edited.radius);
    // This flag makes ConvertUnitCellToMonoClinic work even on a P1 cell, so the edit reaches the
    // basis.
    viewAtomsEdited = true;
    modified = true;
  }
  // Reached after both accepting and cancelling: the selection ends with the dialog.
  atom->SetDrawingState(kDrawNormal);
  inquiredAtom = nullptr;
}
