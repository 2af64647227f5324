// The screen mapping that the cross-section and the interface share: the slab
// turned about its centre by the display rotation, scaled, moved by the view
// centre and the pan, and flipped so that the slab's y points up.
//
// The arithmetic is done in single precision where the stored values are
// floats, so that screen positions, conversions and fits agree to the pixel
// with each other whichever path computed them.

#include <algorithm>
#include <cmath>

#include "core/Numerics.h"
#include "core/TAtom.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "interface/TSectionModel.h"

namespace {

// The rotated offset V d in single precision with V's entries rounded.
void Turn(const TMatrix& V, float a, float b, float c, float out[3]) {
  for (int r = 0; r < 3; ++r)
    out[r] = float(V(r, 0)) * a + float(V(r, 1)) * b + float(V(r, 2)) * c;
}

}  // namespace

// The drawing area keeps displayHeight at its own height (on every resize and
// paint), and SetScale sets it for a window without one.
double TSectionModel::FlipHeight() const { return displayHeight; }

// The plane maps, for points of the drawing area's objects, in double precision.
void TSectionModel::ModelToScreen(FPoint& p) const {
  const double s = scale;
  p.x = p.x * s + viewShift[0] + viewOrigin.x;
  p.y = FlipHeight() - (s * p.y + viewShift[1] + viewOrigin.y);
}

void TSectionModel::ScreenToModel(FPoint& p) const {
  const double s = scale != 0 ? scale : 1.0;
  const double y = FlipHeight() - p.y;
  p.x = (p.x - (viewShift[0] + viewOrigin.x)) / s;
  p.y = (y - (viewShift[1] + viewOrigin.y)) / s;
}

FPoint3D TSectionModel::ModelToScreen3D(FPoint3D& p) const {
  const float W = viewExtent[0], D = viewExtent[2];
  float q[3];
  Turn(abcToXYZMatrix, float(p.x) - W / 2, float(p.y), float(p.z) - D / 2, q);
  const float s = scale;
  const float ox = float(viewOrigin.x + viewShift[0]), oy = float(viewOrigin.y + viewShift[1]);
  p.x = s * (q[0] + W / 2) + ox;
  p.y = FlipHeight() - (s * q[1] + oy);
  p.z = s * (q[2] + D / 2);
  return FPoint3D(q[0] + W / 2, q[1], q[2] + D / 2);
}

FPoint3D TSectionModel::ConvertFromViewToModelPoint(FPoint3D p) {
  const double W = viewExtent[0], D = viewExtent[2];
  const double s = scale != 0 ? scale : 1.0;
  const double a = (p.x - viewOrigin.x - viewShift[0]) / s;
  const double e = FlipHeight() - p.y - viewOrigin.y - viewShift[1];
  const TVector v(a - W / 2, e / s, p.z / s - D / 2, 0);
  TMatrix inverse;
  InvertMatrix(abcToXYZMatrix, inverse);
  const TVector q = inverse * v;
  return FPoint3D(q.x + W / 2, q.y, q.z + D / 2);
}

void TSectionModel::SetScale(float width, float height) {
  if (width != 0 && height != 0) {
    displayWidth = short(width), displayHeight = short(height);
    // The 2D drawing takes the display size from the rectangle.
    displayRect = QRect(0, 0, displayWidth, displayHeight);
    magnification = 1.0;
    viewShift[0] = viewShift[1] = 0;
    for (TCrystal* crystal : LatticeCrystals())
      if (TCrystalLatticeView* lattice = crystal ? CrystalLatticeView(crystal, false) : nullptr)
        lattice->SetCentrePoint(int(width * 0.5f), int(height * 0.5f));
    rotationCentreX = width / 2, rotationCentreY = height / 2;
  }
  const float W = viewExtent[0], H = viewExtent[1];
  const double extent = std::max(W, H);
  if (!(extent > 0)) return;  // no slab: nothing to fit
  const float sx = float(0.9 * displayWidth / extent), sy = float(0.9 * displayHeight / extent);
  scale = std::min(sx, sy);
  viewOrigin.x = -0.5f * W * scale + float(displayWidth / 2);
  viewOrigin.y = displayHeight / 2;
  viewOrigin.z = 0;
}

void TSectionModel::ChangeMagnification(double f) {
  if (!(f > 0) || !std::isfinite(f)) return;
  // The centre of the drawing area, whose size displayWidth and displayHeight keep.
  FPoint3D P = ConvertFromViewToModelPoint(FPoint3D(displayWidth / 2, displayHeight / 2, 0));
  FPoint3D q1(P.x, P.y, 0);
  ModelToScreen3D(q1);
  scale = float(scale * f);
  magnification *= f;
  FPoint3D q2(P.x, P.y, 0);
  ModelToScreen3D(q2);
  // Screen y runs down while the pan's y runs up.
  viewShift[0] = float(viewShift[0] - (q2.x - q1.x));
  viewShift[1] = float(viewShift[1] + (q2.y - q1.y));
  UpdateViewAtoms();
  SetScreenPositions();
}

void TSectionModel::Pan(float dx, float dy) {
  viewShift[0] += dx;
  viewShift[1] += dy;
}

void TSectionModel::TakeRecordStyle(SAtom& s, const TAtom& record) {
  s.drawingState = record.drawingState;
  s.atom.drawingState = record.drawingState;
}

void TSectionModel::UpdateViewAtoms() {
  const float W = viewExtent[0], D = viewExtent[2];
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    const TAtom& record = *RecordOf(s);
    float q[3];
    Turn(abcToXYZMatrix, float(record.x) - W / 2, float(record.y), float(record.z) - D / 2, q);
    s.viewX = q[0] + W / 2;
    s.viewY = q[1];
    s.viewZ = q[2] + D / 2;
    TakeRecordStyle(s, record);
  }
  SortScreenAtoms();
  SetScreenPositions();
  if (pasteBuffer) UpdatePasteBufferScreenAtoms();
}

TSectionModel::ScreenMapping TSectionModel::CurrentScreenMapping() const {
  ScreenMapping m;
  m.s = scale;
  m.ox = float(viewOrigin.x + viewShift[0]), m.oy = float(viewOrigin.y + viewShift[1]);
  m.radiusScale = atomSizeFactor * m.s;
  m.flip = FlipHeight();
  return m;
}

void TSectionModel::SetDepthRange(const ScreenMapping& m) {
  const float spread = m.zmax - m.zmin;
  depthRange[0] = m.zmin - 0.01f * spread;
  depthRange[1] = m.zmax + 0.01f * spread;
}

void TSectionModel::SetScreenPositions() {
  ScreenMapping m = CurrentScreenMapping();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) m.Place(screenAtoms[i]);
  SetDepthRange(m);
}

void TSectionModel::DisplayRotationChanged() {
  TransposeMatrix(disRotMatrix, abcToXYZMatrix);
  for (TCrystal* crystal : LatticeCrystals())
    if (crystal) crystal->disRotMatrix = disRotMatrix;
  UpdateViewAtoms();
}

void TSectionModel::Rotate(double angle, TypeRotAxis axis) {
  SetDisRotMatrix(axis, float(angle * Pi / 180.0));
  DisplayRotationChanged();
}

void TSectionModel::Rotate(TVector& axis, double angle) {
  SetDisRotMatrix(axis, float(angle * Pi / 180.0));
  DisplayRotationChanged();
}

void TSectionModel::ResetView() {
  disRotMatrix = TMatrix();
  DisplayRotationChanged();
}
