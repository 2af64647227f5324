// Atom editing on cross-sections and interfaces: adding and deleting atoms with
// the tools, cut, copy and paste through the atom clipboards, selecting,
// dimming, moving selected atoms and the paste buffer.
//
// The two models differ in small ways, each marked where it occurs: a cut atom
// of an interface also loses its occupancy, a deleted atom of a cross-section
// is also marked cut, and the two judge "removed" by different copies of the
// drawing state.

#include <QList>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "app/TClipboard.h"
#include "app/TToolWindow.h"
#include "core/Numerics.h"
#include "core/TAtom.h"
#include "crystal/RandomizeData.h"
#include "crystal/TCrystal.h"
#include "crystal/TSelectionArea.h"
#include "crystal/TSelectionVolume.h"
#include "interface/TSectionModel.h"

namespace {

FPoint3D PositionOf(const TAtom& a) { return FPoint3D(a.x, a.y, a.z); }

// The view position of a model point, as the view update turns it.
void TurnIntoView(const TSectionModel& m, const TAtom& a, SAtom& s) {
  // The turn is about the point (W/2, 0, D/2), so x and z are taken relative to the middle of the
  // extent while y is used as it stands.
  const float W = m.viewExtent[0], D = m.viewExtent[2];
  const float dx = float(a.x) - W / 2, dy = float(a.y), dz = float(a.z) - D / 2;
  float q[3];
  // Each row of the matrix gives one view axis. With an identity matrix the view position equals
  // the model position: W = 40 and x = 30 give dx = 10, and adding W/2 back gives 30 again.
  for (int r = 0; r < 3; ++r)
    q[r] = float(m.abcToXYZMatrix(r, 0)) * dx + float(m.abcToXYZMatrix(r, 1)) * dy + float(m.abcToXYZMatrix(r, 2)) * dz;
  s.viewX = q[0] + W / 2;
  s.viewY = q[1];
  s.viewZ = q[2] + D / 2;
}

}  // namespace

// ---- the drawing area that shows the model

TSectionAreaState* TSectionModel::AreaState() const {
  // The two known widgets are tried first, and the search through the window's children runs only
  // when neither shows this model. A null widget simply fails the cast. An area showing another
  // model is passed over, as one window can hold several areas.
  for (QWidget* w : {drawingArea, window}) {
    auto* state = dynamic_cast<TSectionAreaState*>(w);
    if (state && state->AreaModel() == this) return state;
  }
  if (!window) return nullptr;
  for (QWidget* child : window->findChildren<QWidget*>()) {
    auto* state = dynamic_cast<TSectionAreaState*>(child);
    if (state && state->AreaModel() == this) return state;
  }
  return nullptr;
}

// The area's own record of the key decides when there is an area; the event's modifiers are read
// only without one, and a null event then counts as not held.
bool TSectionModel::OptionForPress(QMouseEvent* event) const {
  if (TSectionAreaState* state = AreaState()) return state->OptionHeldForPress();
  return event && (event->modifiers() & Qt::AltModifier);
}

// Without a current layer every depth passes. Both bounds belong to the layer, and z is narrowed
// to float before it is compared with them.
bool TSectionModel::InCurrentLayer(double z) const {
  const DepthLayer* layer = CurrentDepthLayer();
  return !layer || (float(z) >= layer->lowerDepth && float(z) <= layer->upperDepth);
}

// ---- adding and deleting

bool TSectionModel::GrowAtomArrays(int more) {
  const int count = screenAtomCount;
  // Summed in 64 bits so that a large count cannot overflow before the limit is tested. The extra
  // one keeps a spare slot beyond the atoms asked for.
  const int64_t wanted = int64_t(count) + more + 1;
  if (wanted > INT32_MAX / 2) return false;
  // Growing by half and 64 more keeps repeated single additions from copying the arrays each time:
  // 1000 atoms and one more want 1002 slots and get 1564.
  const int capacity = int(std::max<int64_t>(wanted, int64_t(count) + count / 2 + 64));
  // Both new arrays are held locally until they are complete, so a failed allocation returns false
  // with the model's arrays, count and capacity unchanged.
  std::unique_ptr<TAtom[]> records;
  std::unique_ptr<SAtom[]> atoms;
  try {
    records = std::make_unique<TAtom[]>(size_t(capacity));
    atoms.reset(new SAtom[size_t(capacity)]);  // not zero-filled before construction
  } catch (const std::bad_alloc&) {
    return false;
  }
  SAtom* old = screenAtoms.get();
  for (int i = 0; i < count; ++i) {
    // Records keep their index, so the viewIndex held by each screen atom stays valid after the
    // move.
    if (viewAtoms) records[i] = viewAtoms[i];
    if (old) atoms[i] = old[i];
  }
  // Pointers into the old screen atoms follow their atoms.
  auto moved = [&](SAtom* p) -> SAtom* {
    // A null pointer, or one that does not point into the old array, is handed back unchanged;
    // otherwise the atom's offset is carried over to the new array.
    if (!p || !old || p < old || p >= old + count) return p;
    return atoms.get() + (p - old);
  };
  // The pointers must be moved before the arrays are exchanged below, while the old addresses can
  // still be compared.
  inquiredAtom = moved(inquiredAtom);
  for (SAtom& picked : measureAtoms) picked.sourceAtom = moved(picked.sourceAtom);
  viewAtoms = std::move(records);
  screenAtoms = std::move(atoms);
  screenAtomCapacity = capacity;
  return true;
}

void TSectionModel::addAtom(QPoint& p) {
  QPoint at = p;
  FPoint3D viewPoint;
  SAtom made;
  // Snapping is off here, so the click itself gives the place, not an atom near it.
  GetSectionClick(&at, &viewPoint, nullptr, &made, false, gCurrentElementToAdd);
  made.atom.drawingState = kDrawSelected;
  made.drawingState = kDrawSelected;
  // The arrays are sized at construction; a full one grows rather than losing
  // the atom, which then takes its place selected and listed like any other.
  if (screenAtomCapacity - screenAtomCount >= 2 || GrowAtomArrays(1)) {
    // The new atom takes the same index in both arrays, which is why n also serves as its
    // viewIndex and as the entry in the selection list.
    const int n = screenAtomCount;
    viewAtoms[n] = made.atom;
    SAtom& s = screenAtoms[n];
    s = made;
    s.sourceAtom = nullptr;
    s.viewIndex = n;
    // An interface's added atom belongs to neither grain (OwnerOf answers null).
    s.crystal = this;
    // The count is raised only once both slots are filled, and before the list and view updates
    // that have to take in the new atom.
    screenAtomCount = n + 1;
    AddToSelectedAtomList(n);
    UpdateViewAtoms();
    UpdateAtomsInLayer();
    return;
  }
  // No memory for larger arrays: it floats in the paste buffer until merged.
  if (!pasteBuffer) pasteBuffer = new QList<TAtom*>;
  pasteBuffer->append(new TAtom(made.atom));
  // The screen atoms must exist first: the update and position steps return at once without them.
  CreatePasteBufferScreenAtomList();
  SetPasteBufferScreenAtoms();
  UpdatePasteBufferScreenAtoms();
  SetPasteBufferScreenPositions();
}

// Starts a fresh atom clipboard and then deletes the atom found at the point. With `all` the
// search is repeated until findAtom returns null, which relies on a deleted atom no longer being
// found there.
void TSectionModel::DeleteAtom(QPoint& p, bool all) {
  auto* clipboard = dynamic_cast<TAtomClipboardHolder*>(window);
  if (clipboard) clipboard->clearAtomClipboard();
  for (;;) {
    FPoint at(p.x(), p.y());
    SAtom* s = findAtom(at);
    if (!s) return;
    TAtom* record = ViewAtom(s->viewIndex);
    if (!record) return;
    // The sign marks the deletion and the size of the occupancy is kept: 0.5 becomes -0.5, and a
    // value already negative stays as it is. The unit-cell gathering takes only atoms with
    // occupancy above zero.
    record->occupancy = -std::fabs(record->occupancy);
    s->atom.occupancy = -std::fabs(s->atom.occupancy);
    if (IsCrossSection()) {
      record->drawingState = kDrawCut;
      s->atom.drawingState = kDrawCut;
    }
    if (clipboard) clipboard->addAtomToClipboard(record);
    if (!all) return;
  }
}

// ---- moving

void TSectionModel::MoveSelectedAtoms(float dX, float dY) {
  // The shift comes in screen units and is divided by the scale: 20 at a scale of 4 moves the
  // atoms by 5 in the model. A zero scale counts as 1 to avoid dividing by zero.
  const float s = scale != 0 ? scale : 1.0f;
  const float dx = dX / s, dy = dY / s;
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& a = screenAtoms[i];
    TAtom* record = ViewAtom(a.viewIndex);
    if (!record || record->drawingState != kDrawSelected) continue;
    record->x += dx;
    record->y += dy;
    // The record is the one that is moved; the screen atom's copy is then replaced whole so that
    // the two agree before the view is updated.
    a.atom = *record;
  }
  UpdateViewAtoms();
}

// Unlike the two-argument form, the shift is already in model units and includes depth, so no
// scale is applied.
void TSectionModel::MoveSelectedAtoms(float dX, float dY, float dZ) {
  // The list only tells whether there is anything to do; which atoms move is decided by the
  // drawing state of their records.
  if (selectedAtoms.isEmpty()) return;
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& a = screenAtoms[i];
    TAtom* record = ViewAtom(a.viewIndex);
    if (!record || record->drawingState != kDrawSelected) continue;
    record->x += double(dX);
    record->y += double(dY);
    record->z += double(dZ);
    a.atom = *record;
    a.viewX = record->x, a.viewY = record->y, a.viewZ = record->z;
  }
  UpdateViewAtoms();
}

// ---- cut, copy and paste

void TSectionModel::CutAtoms(TSelectionArea* selection, bool inside) {
  // The clipboard is emptied even when there is no selection, so an earlier cut cannot be pasted
  // after a failed one.
  gAtomClipboard.Clear();
  if (!selection) return;
  const bool section = IsCrossSection();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    TAtom* record = ViewAtom(s.viewIndex);
    if (!record || !InCurrentLayer(s.atom.z)) continue;
    const int state = record->drawingState;
    // An atom already cut is not taken twice. Hidden atoms are spared on a cross-section but can
    // be cut on an interface.
    if (state == kDrawCut || (section && state == kDrawHidden)) continue;
    // The outline is drawn over the view: the atom is tested where it is drawn.
    QPointF at(s.screenX, s.screenY);
    // `inside` names the side to cut: true takes the atoms within the outline, false those outside
    // it.
    if (selection->IsInside(at, false) != inside) continue;
    s.drawingState = kDrawCut;
    record->drawingState = kDrawCut;
    if (!section) {
      record->occupancy = -std::fabs(record->occupancy);
      s.atom.occupancy = -std::fabs(s.atom.occupancy);
    }
    gAtomClipboard.Add(record);
  }
}

// Picks atoms by the same layer, state and outline tests as the area cut, but leaves them
// unchanged and always takes the inside.
void TSectionModel::CopyAtoms(TSelectionArea* selection) {
  gAtomClipboard.Clear();
  if (!selection) return;
  const bool section = IsCrossSection();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    TAtom* record = ViewAtom(s.viewIndex);
    if (!record || !InCurrentLayer(s.atom.z)) continue;
    const int state = record->drawingState;
    if (state == kDrawCut || (section && state == kDrawHidden)) continue;
    QPointF at(s.screenX, s.screenY);
    if (selection->IsInside(at, false)) gAtomClipboard.Add(record);
  }
}

// The volume is compared with the record's model coordinates, not with the drawn position, and the
// current depth layer plays no part.
void TSectionModel::CutAtoms(TSelectionVolume* selection, bool inside) {
  gAtomClipboard.Clear();
  if (!selection) return;
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    TAtom* record = ViewAtom(s.viewIndex);
    if (!record) continue;
    FPoint3D at = PositionOf(*record);
    if (selection->IsInside(at, false) != inside) continue;
    s.drawingState = kDrawCut;
    record->drawingState = kDrawCut;
    record->visibility = 1.0f;
    gAtomClipboard.Add(record);
  }
}

void TSectionModel::CopyAtoms(TSelectionVolume* selection) {
  gAtomClipboard.Clear();
  if (!selection) return;
  const bool section = IsCrossSection();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    TAtom* record = ViewAtom(s.viewIndex);
    if (!record || (section && s.drawingState == kDrawHidden)) continue;
    FPoint3D at = PositionOf(*record);
    if (selection->IsInside(at, false)) gAtomClipboard.Add(record);
  }
}

// These overloads only convert the selection and pass it on. If the conversion gives null, the
// clipboard is still emptied and nothing is cut or copied.
void TSectionModel::CutAtoms(TSelection* selection, bool inside) { CutAtoms(SelectionAreaOf(selection), inside); }
void TSectionModel::CutAtoms(T3DSelection* selection, bool inside) {
  CutAtoms(SelectionVolumeOf(selection), inside);
}
void TSectionModel::CopyAtoms(TSelection* selection) { CopyAtoms(SelectionAreaOf(selection)); }
void TSectionModel::CopyAtoms(T3DSelection* selection) { CopyAtoms(SelectionVolumeOf(selection)); }

void TSectionModel::PasteAtoms() {
  if (gAtomClipboard.IsEmpty()) return;
  PasteAtomsFromClipboard();
}

// ---- selecting, dimming

void TSectionModel::selectAtomsInside(TSelectionVolume* selection) {
  // The old selection goes first, so a null volume amounts to deselecting.
  clearSelectedAtomList();
  if (!selection) return;
  const bool section = IsCrossSection();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    TAtom* record = ViewAtom(s.viewIndex);
    if (!record || s.drawingState == kDrawCut) continue;
    FPoint3D at = PositionOf(*record);
    if (!selection->IsInside(at, false)) continue;
    // The list holds record indices, not positions in the screen array, and the two can differ.
    AddToSelectedAtomList(s.viewIndex);
    if (section) {
      s.SetDrawingState(kDrawSelected);
    } else {
      s.drawingState = kDrawSelected;
      record->drawingState = kDrawSelected;
    }
  }
}

void TSectionModel::selectAtomsInside(T3DSelection* selection) { selectAtomsInside(SelectionVolumeOf(selection)); }

namespace {
// Removed (cut or deleted by a cross-section's tool): judged by the screen
// atom's state on a cross-section, by its record copy's on an interface.
bool Removed(const SAtom& s, bool section) {
  return (section ? s.drawingState : s.atom.drawingState) == kDrawCut;
}
}  // namespace

// Replaces the selection with every atom not removed; the current depth layer is not consulted.
void TSectionModel::selectAllAtoms() {
  clearSelectedAtomList();
  const bool section = IsCrossSection();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    if (Removed(s, section)) continue;
    AddToSelectedAtomList(s.viewIndex);
    s.SetDrawingState(kDrawSelected);
  }
}

// Dims the atoms on one side of the selection by `on`; the other side follows
// the area's flag for that side.
void TSectionModel::DimBySelection(TSelectionVolume* selection, bool on, bool inside) {
  if (!selection) return;
  TSectionAreaState* area = AreaState();
  // Without an area there is no flag to follow, and the other side is drawn normally.
  const bool otherSide = area && (inside ? area->DimOutsideFlag() : area->DimInsideFlag());
  const bool section = IsCrossSection();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    if (Removed(s, section)) continue;
    FPoint3D at = PositionOf(*RecordOf(s));
    const bool in = selection->IsInside(at, false);
    // For example, dimming the inside with `on` true and the outside flag false dims the atoms
    // within the volume and sets those outside to normal. Each atom gets one of these two states,
    // so a selected or hidden state is overwritten.
    s.SetDrawingState((in == inside ? on : otherSide) ? kDrawDimmed : kDrawNormal);
  }
}

void TSectionModel::dimAtomsInside(TSelectionVolume* selection, bool on) { DimBySelection(selection, on, true); }

void TSectionModel::dimAtomsOutside(TSelectionVolume* selection, bool on) { DimBySelection(selection, on, false); }

void TSectionModel::dimAtomsInside(T3DSelection* selection, bool on) { dimAtomsInside(SelectionVolumeOf(selection), on); }
void TSectionModel::dimAtomsOutside(T3DSelection* selection, bool on) {
  dimAtomsOutside(SelectionVolumeOf(selection), on);
}

// Hidden, dimmed and selected atoms all return to normal; only cut atoms are left alone.
void TSectionModel::resetVisibility() {
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    if (s.drawingState == kDrawCut) continue;
    if (TAtom* record = ViewAtom(s.viewIndex)) record->visibility = 1.0f;
    s.SetDrawingState(kDrawNormal);
  }
}

// ---- the paste buffer

void TSectionModel::MovePasteBuffer(float dX, float dY) {
  if (!pasteBuffer) return;
  // Same conversion from screen to model units as for the selected atoms, with a zero scale taken
  // as 1.
  const float s = scale != 0 ? scale : 1.0f;
  const float dx = dX / s, dy = dY / s;
  for (TAtom* a : *pasteBuffer) {
    a->x += dx;
    a->y += dy;
  }
  if (pasteBufferScreenAtoms)
    for (SAtom* p : *pasteBufferScreenAtoms) {
      // Screen atoms find their buffer atom through viewIndex, since sorting may have put the list
      // in another order. An index outside the buffer is skipped.
      if (p->viewIndex < 0 || p->viewIndex >= pasteBuffer->size()) continue;
      const TAtom* a = (*pasteBuffer)[p->viewIndex];
      p->atom.x = a->x, p->atom.y = a->y, p->atom.z = a->z;
      // The unturned position is provisional; the update below replaces it with the one turned
      // into the view.
      p->viewX = a->x, p->viewY = a->y, p->viewZ = a->z;
    }
  UpdatePasteBufferScreenAtoms();
  SetPasteBufferScreenPositions();
}

void TSectionModel::MovePasteBuffer(float dX, float dY, float dZ) {
  if (!pasteBuffer) return;
  if (!pasteBufferScreenAtoms) CreatePasteBufferScreenAtomList();
  for (int i = 0; i < pasteBuffer->size(); ++i) {
    TAtom* a = (*pasteBuffer)[i];
    a->x += double(dX);
    a->y += double(dY);
    a->z += double(dZ);
    if (i >= pasteBufferScreenAtoms->size()) continue;
    SAtom* p = (*pasteBufferScreenAtoms)[i];
    // Pairs are formed anew by position in the list. That is sound whatever order sorting left,
    // because the whole atom is copied along with its index.
    p->viewIndex = i;
    p->atom = *a;
    p->viewX = a->x, p->viewY = a->y, p->viewZ = a->z;
  }
  UpdatePasteBufferScreenAtoms();
  SetPasteBufferScreenPositions();
}

// Brings style and view position over from the buffer atoms. The turn starts from the model
// position each time, so repeated calls do not add up. It precedes the sort, which would otherwise
// work on outdated view positions.
void TSectionModel::UpdatePasteBufferScreenAtoms() {
  if (!pasteBuffer || !pasteBufferScreenAtoms) return;
  for (SAtom* p : *pasteBufferScreenAtoms) {
    if (p->viewIndex < 0 || p->viewIndex >= pasteBuffer->size()) continue;
    const TAtom* a = (*pasteBuffer)[p->viewIndex];
    p->atom.radius = a->radius;
    p->atom.color = a->color;
    p->atom.drawingState = a->drawingState;
    p->drawingState = a->drawingState;
    TurnIntoView(*this, *a, *p);
  }
  SortPasteBufferAtoms();
  SetPasteBufferScreenPositions();
}

void TSectionModel::SetPasteBufferScreenPositions() {
  if (!pasteBuffer || !pasteBufferScreenAtoms) return;
  // The origin and the pan shift together place the buffer, so it follows the view when that is
  // panned.
  const float ox = float(viewOrigin.x + viewShift[0]), oy = float(viewOrigin.y + viewShift[1]);
  const float s = scale;
  const float radiusScale = atomSizeFactor * s;
  const double flip = FlipHeight();
  float zmin = 1e10f, zmax = -1e10f;
  for (SAtom* p : *pasteBufferScreenAtoms) {
    // With a scale of 4, an ox of 100 and an oy of 300, a view position of (10, 20) gives x = 140
    // and, for a flip height of 600, y = 600 - 380 = 220.
    p->screenX = float(p->viewX) * s + ox;
    // Flipped like the atoms' own positions, so that the buffer floats where
    // it is drawn and picked.
    p->screenY = flip - (float(p->viewY) * s + oy);
    p->screenDepth = float(p->viewZ) * s;
    p->screenRadius = inear(radiusScale * p->atom.radius);
    zmin = std::min(zmin, float(p->screenDepth));
    zmax = std::max(zmax, float(p->screenDepth));
  }
  // An empty list leaves the depth range as it was and asks for no repaint.
  if (pasteBufferScreenAtoms->isEmpty()) return;
  // The range keeps the atoms' own depths: a floating paste must not narrow
  // what the 3D selections span.
  const float d = zmax - zmin;
  // A margin of one hundredth of the buffer's own depth is added at each end: depths from 0 to 200
  // ask for -2 to 202. A single atom has no spread and so gets no margin.
  depthRange[0] = std::min(depthRange[0], float(zmin - 0.01 * d));
  depthRange[1] = std::max(depthRange[1], float(zmax + 0.01 * d));
  if (!IsCrossSection()) UpdateWindow();
}
