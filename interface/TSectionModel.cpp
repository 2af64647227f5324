/*
 * Finds the atom under a screen point and turns clicks into atoms or model positions for the
 * measuring tools and mouse presses. HitAtom does the searching: the findAtom overloads and the
 * snapping half of GetSectionClick build on it. It walks screenAtoms from the end, so the order
 * left by SortScreenAtoms decides which of two overlapping atoms is hit. SetViewFrameAtoms
 * replaces both atom arrays, first dropping the pointers into the old ones and finally sorting;
 * viewIndex still leads from a sorted screen atom to its record.
 */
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

TSectionModel::~TSectionModel() { ClearDefinedUnitCell(); }

void TSectionModel::ClearDefinedUnitCell() {
  // The model owns the cell. Nulling the pointer lets this run again, as from the destructor,
  // without deleting twice.
  delete definedUnitCell;
  definedUnitCell = nullptr;
  unitCellDefined = false;
  unitCellClickState = 0;
}

const DepthLayer* TSectionModel::CurrentDepthLayer() const {
  // Null means no depth limit to HitAtom. It comes from a negative currentLayer and also from one
  // past the end of the list.
  if (currentLayer < 0) return nullptr;
  const DepthLayer* layer = layerList.get();
  for (int i = 0; layer && i < currentLayer; ++i) layer = layer->next.get();
  return layer;
}

// below is exclusive, so passing the last hit back in finds the next atom underneath, as the list
// version of findAtom does.
int TSectionModel::HitAtom(double x, double y, int below) const {
  const DepthLayer* layer = CurrentDepthLayer();
  for (int i = std::min(below, screenAtomCount) - 1; i >= 0; --i) {
    const SAtom& s = screenAtoms[i];
    if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut || s.atom.occupancy < 0) continue;
    if (layer && (s.atom.z < layer->lowerDepth || s.atom.z > layer->upperDepth)) continue;
    const long dx = static_cast<long>(std::trunc(x - s.screenX)), dy = static_cast<long>(std::trunc(y - s.screenY));
    const long r = s.screenRadius;
    // Offsets are cut to whole pixels and the edge does not count: with radius 5, (3,4) gives 25
    // and misses, while (4.9,2.9) becomes (4,2), gives 20 and hits.
    if (dx * dx + dy * dy < r * r) return i;
  }
  return -1;
}

void TSectionModel::findAtom(FPoint& p, QList<SAtom*>& found, bool all) {
  for (int i = HitAtom(p.x, p.y, screenAtomCount); i >= 0; i = HitAtom(p.x, p.y, i)) {
    // Each entry is a new copy that the caller must delete.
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

// Returns -1 for no point or no hit, the index in screenAtoms when snapping, and a plain 1 for a
// free point, which is not an index.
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
  // Without a current layer the last one in the list is used, and without layers half the view
  // depth. A layer from 2 to 6 gives 4.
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
  // atoms must not point into object.viewAtoms, which is freed before the copying starts.
  if (!atoms || count < 1) count = 0;
  object.inquiredAtom = nullptr;
  // The picked slots keep their copies, not the screen atoms about to go.
  for (SAtom& picked : object.measureAtoms) picked.sourceAtom = nullptr;
  object.screenAtoms.reset();
  object.viewAtoms.reset();
  object.screenAtomCount = object.screenAtomCapacity = 0;
  if (count == 0) return;
  object.viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(count));
  object.screenAtoms.reset(new SAtom[static_cast<size_t>(count)]);  // not zero-filled before construction
  for (int i = 0; i < count; ++i) {
    object.viewAtoms[i] = atoms[i];
    SAtom& s = object.screenAtoms[i];
    s.atom = atoms[i];
    s.viewX = atoms[i].x, s.viewY = atoms[i].y, s.viewZ = atoms[i].z;
    // Set before the sort, after which position i need no longer match the record.
    s.viewIndex = i;
    s.drawingState = atoms[i].drawingState;
    s.crystal = &object;
  }
  object.screenAtomCount = object.screenAtomCapacity = count;
  object.SortScreenAtoms();
}
