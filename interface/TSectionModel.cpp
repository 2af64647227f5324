#include "interface/TSectionModel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "crystal/TUnitCell.h"
#include "formats/AtomData.h"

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

TSectionModel::~TSectionModel() { ClearDefinedUnitCell(); }

void TSectionModel::ClearDefinedUnitCell() {
  delete definedUnitCell;
  definedUnitCell = nullptr;
  unitCellDefined = false;
  unitCellClickState = 0;
}

const DepthLayer* TSectionModel::CurrentDepthLayer() const {
  if (currentLayer < 0) return nullptr;
  const DepthLayer* layer = layerList.get();
  for (int i = 0; layer && i < currentLayer; ++i) layer = layer->next.get();
  return layer;
}

int TSectionModel::HitAtom(double x, double y, int below) const {
  const DepthLayer* layer = CurrentDepthLayer();
  for (int i = std::min(below, screenAtomCount) - 1; i >= 0; --i) {
    const SAtom& s = screenAtoms[i];
    if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut || s.atom.occupancy < 0) continue;
    if (layer && (s.atom.z < layer->lowerDepth || s.atom.z > layer->upperDepth)) continue;
    const long dx = static_cast<long>(std::trunc(x - s.screenX)), dy = static_cast<long>(std::trunc(y - s.screenY));
    const long r = s.screenRadius;
    if (dx * dx + dy * dy < r * r) return i;
  }
  return -1;
}

void TSectionModel::findAtom(FPoint& p, QList<SAtom*>& found, bool all) {
  for (int i = HitAtom(p.x, p.y, screenAtomCount); i >= 0; i = HitAtom(p.x, p.y, i)) {
    auto* copy = new SAtom(screenAtoms[i]);
    copy->sourceAtom = &screenAtoms[i];
    found.append(copy);
    if (!all) return;
  }
}

bool TSectionModel::findAtom(FPoint& p, SAtom* atom) {
  SAtom* hit = findAtom(p);
  if (!hit) return false;
  if (atom) {
    *atom = *hit;
    atom->sourceAtom = hit;
  }
  return true;
}

SAtom* TSectionModel::findAtom(FPoint& p) {
  const int i = HitAtom(p.x, p.y, screenAtomCount);
  if (i < 0) return nullptr;
  p.x = screenAtoms[i].screenX;
  p.y = screenAtoms[i].screenY;
  return &screenAtoms[i];
}

long TSectionModel::GetSectionClick(QPoint* point, FPoint3D* viewPoint, QPoint* snapped, SAtom* atom, bool snap,
                                    int element) {
  if (!point) return -1;
  if (snapped) *snapped = *point;
  if (snap) {
    const int i = HitAtom(point->x(), point->y(), screenAtomCount);
    if (i < 0) return -1;
    SAtom& s = screenAtoms[i];
    const QPoint on(static_cast<int>(s.screenX), static_cast<int>(s.screenY));
    if (IsCrossSection()) *point = on;
    else if (snapped) *snapped = on;
    if (viewPoint) *viewPoint = FPoint3D(s.viewX, s.viewY, s.viewZ);
    if (atom) {
      *atom = s;
      atom->sourceAtom = &s;
    }
    return i;
  }
  // A point at the press, at the middle depth of the layer in use.
  const DepthLayer* layer = CurrentDepthLayer();
  if (!layer)
    for (const DepthLayer* l = layerList.get(); l; l = l->next.get()) layer = l;
  const float depth = layer ? (layer->lowerDepth + layer->upperDepth) / 2 : GetViewDepth() / 2;
  FPoint3D at = ConvertFromViewToModelPoint(FPoint3D(point->x(), point->y(), 0));
  at.z = depth;
  if (viewPoint) *viewPoint = at;
  if (atom) {
    if (!ElementSymbol(element)) element = 29;
    SAtom made;
    made.atom.atomicNumber = static_cast<int16_t>(element);
    made.atom.symbol = ElementSymbol(element);
    SetCovalentRadiusAndColor(&made.atom);
    made.atom.x = at.x, made.atom.y = at.y, made.atom.z = at.z;
    made.atom.debyeWaller = 0.5;
    made.atom.occupancy = 1.0;
    made.viewX = at.x, made.viewY = at.y, made.viewZ = at.z;
    made.viewIndex = -1;
    FPoint3D screen = at;
    ModelToScreen3D(screen);
    made.screenX = screen.x, made.screenY = screen.y, made.screenDepth = screen.z;
    made.screenRadius = static_cast<int32_t>(made.atom.radius * static_cast<double>(scale * atomSizeFactor));
    *atom = made;
    atom->sourceAtom = nullptr;
  }
  return 1;
}

void TSectionModel::WriteInfo(const char* text) {
  const char* line = text ? text : "";
  TObjectWindow* shown = ObjectWindowOf(window);
  if (shown) shown->WriteInfo(line);
  if (IsCrossSection()) {
    Report(QString::fromUtf8(line) + QLatin1Char('\n'));
  } else if (!shown) {
    OpenLogWindow();
    Report(QString::fromUtf8(line) + QLatin1Char('\n'));
  }
}

void TSectionModel::WriteInfo(const QString& text) { WriteInfo(text.toUtf8().constData()); }

void SetViewFrameAtoms(TCrystalObject& object, const TAtom* atoms, int count) {
  if (!atoms || count < 1) count = 0;
  object.inquiredAtom = nullptr;
  // The picked slots keep their copies, not the screen atoms about to go.
  for (SAtom& picked : object.measureAtoms) picked.sourceAtom = nullptr;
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
