#include "interface/TSectionModel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/TAtom.h"

namespace {
LatticeZoomHook gLatticeZoomHook = nullptr;
}

void SetLatticeZoomHook(LatticeZoomHook hook) { gLatticeZoomHook = hook; }
bool HasLatticeZoomHook() { return gLatticeZoomHook != nullptr; }
bool ZoomReciprocalLattice(TCrystal* crystal, double factor) {
  return crystal && gLatticeZoomHook && gLatticeZoomHook(crystal, factor);
}

void TSectionModel::ModelToScreen(FPoint& p) const {
  const double s = scale;
  p.x = p.x * s + viewShift[0] + viewOrigin.x;
  p.y = displayHeight - (p.y * s + viewShift[1] + viewOrigin.y);
}

void TSectionModel::ScreenToModel(FPoint& p) const {
  const double s = scale != 0 ? scale : 1.0;
  p.x = (p.x - viewShift[0] - viewOrigin.x) / s;
  p.y = (displayHeight - p.y - viewShift[1] - viewOrigin.y) / s;
}

FPoint3D TSectionModel::ModelToScreen3D(FPoint3D& p) const {
  const float X = viewExtent[0], Z = viewExtent[2];
  const float a = float(p.x) - X / 2, b = float(p.y), c = float(p.z) - Z / 2;
  const TMatrix& r = disRotMatrix;
  const float qx = float(r(0, 0)) * a + float(r(0, 1)) * b + float(r(0, 2)) * c + X / 2;
  const float qy = float(r(1, 0)) * a + float(r(1, 1)) * b + float(r(1, 2)) * c;
  const float qz = float(r(2, 0)) * a + float(r(2, 1)) * b + float(r(2, 2)) * c + Z / 2;
  const float s = scale;
  p.x = s * qx + (viewShift[0] + float(viewOrigin.x));
  p.y = displayHeight - (s * qy + (viewShift[1] + float(viewOrigin.y)));
  p.z = s * qz;
  return FPoint3D(qx, qy, qz);
}

FPoint3D TSectionModel::ConvertFromViewToModelPoint(FPoint3D p) {
  FPoint q(p.x, p.y);
  ScreenToModel(q);
  // Undo the display rotation (its transpose) about the middle of the extents.
  const double X = viewExtent[0], Z = viewExtent[2];
  const double a = q.x - X / 2, b = q.y, c = p.z - Z / 2;
  const TMatrix& r = disRotMatrix;
  return FPoint3D(r(0, 0) * a + r(1, 0) * b + r(2, 0) * c + X / 2, r(0, 1) * a + r(1, 1) * b + r(2, 1) * c,
                  r(0, 2) * a + r(1, 2) * b + r(2, 2) * c + Z / 2);
}

void TSectionModel::SetScale(float width, float height) {
  const float X = std::max(viewExtent[0], 1e-3f), Y = std::max(viewExtent[1], 1e-3f);
  scale = std::min(width / X, height / Y);
  viewShift[0] = viewShift[1] = 0;
  viewOrigin.x = (width - X * scale) / 2;
  viewOrigin.y = (height - Y * scale) / 2;
  displayWidth = short(width), displayHeight = short(height);
  rotationCentreX = width / 2, rotationCentreY = height / 2;
}

void TSectionModel::ChangeMagnification(double f) {
  if (f <= 0) return;
  FPoint centre(displayWidth / 2, displayHeight / 2);
  FPoint model = centre;
  ScreenToModel(model);
  scale = float(scale * f);
  FPoint moved = model;
  ModelToScreen(moved);
  viewOrigin.x += centre.x - moved.x;
  viewOrigin.y -= centre.y - moved.y;
}

void TSectionModel::Pan(float dx, float dy) {
  viewShift[0] += dx;
  viewShift[1] += dy;
}

void TSectionModel::SetScreenPositions() {
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    FPoint3D p(s.viewX, s.viewY, s.viewZ);
    ModelToScreen3D(p);
    s.screenX = p.x, s.screenY = p.y, s.screenDepth = p.z;
  }
}

void TSectionModel::ResetView() {
  disRotMatrix = TMatrix();
  SetScale(displayWidth, displayHeight);
  SetScreenPositions();
}

void TSectionModel::findAtom(FPoint& p, QList<SAtom*>& found, bool all) {
  // Depth order is ascending, so the top atom is the last hit.
  for (int i = screenAtomCount - 1; i >= 0; --i) {
    SAtom& s = screenAtoms[i];
    const double r = std::max<double>(s.screenRadius, 3);
    if (std::hypot(s.screenX - p.x, s.screenY - p.y) > r) continue;
    found.append(new SAtom(s));
    if (!all) return;
  }
}

bool TSectionModel::findAtom(FPoint& p, SAtom* atom) {
  QList<SAtom*> found;
  findAtom(p, found, false);
  if (found.isEmpty()) return false;
  if (atom) *atom = *found.first();
  qDeleteAll(found);
  return true;
}

void SetViewFrameAtoms(TCrystalObject& object, const TAtom* atoms, int count) {
  if (!atoms || count < 1) count = 0;
  object.inquiredAtom = nullptr;
  object.screenAtoms.reset();
  object.viewAtoms.reset();
  object.screenAtomCount = object.screenAtomCapacity = 0;
  if (count == 0) return;
  object.viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(count));
  object.screenAtoms = std::make_unique<SAtom[]>(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    object.viewAtoms[i] = atoms[i];
    SAtom& s = object.screenAtoms[i];
    s.atom = atoms[i];
    s.viewX = atoms[i].x, s.viewY = atoms[i].y, s.viewZ = atoms[i].z;
    s.viewIndex = i;
    s.drawingState = atoms[i].drawingState;
    s.crystal = &object;
  }
  object.screenAtomCount = object.screenAtomCapacity = count;
  object.SortScreenAtoms();
}
