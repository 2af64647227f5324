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
