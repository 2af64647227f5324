// Atom selection, the paste buffer and the depth layers of a crystal object, and
// the crystal's own way of placing and merging a paste.

#include <QList>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Painter.h"
#include "core/TCoordinationShape.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TLineConnect.h"

namespace {

// The atom clipboard of the object's window when that is a crystal window that
// keeps one; null for the process-wide clipboard.
TAtomClipboardHolder* WindowClipboard(QWidget* window) {
  if (WindowKindOf(window) != FourCC("CryW")) return nullptr;
  return dynamic_cast<TAtomClipboardHolder*>(window);
}

void ClearClipboardOf(QWidget* window) {
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) holder->clearAtomClipboard();
  else ClearAtomClipboard();
}

void AddToClipboardOf(QWidget* window, TAtom* atom) {
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) holder->addAtomToClipboard(atom);
  else AddAtomToClipboard(atom);
}

QList<TAtom*>* AtomsFromClipboardOf(QWidget* window) {
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) return holder->getAtomsFromClipboard();
  return PasteAtomsFromClipboard();
}

// A cell coordinate taken into [0, 1).
double IntoCell(double v) {
  double w = v - std::floor(v);
  return w >= 1.0 ? 0.0 : w;
}

}  // namespace

// ---- selection

namespace {
// Puts the selected screen atoms on the clipboard and leaves them in `after`.
void MoveSelectionToClipboard(TCrystalObject& object, DrawingState after) {
  ClearClipboardOf(object.window);
  for (int i = 0; i < object.screenAtomCount && object.screenAtoms; ++i) {
    SAtom& s = object.screenAtoms[i];
    if (s.drawingState != kDrawSelected) continue;
    // The screen atom's own copy: in a block of cells it carries the position of
    // the image the user picked, where its record holds the one in the first cell.
    TAtom copy(s.atom);
    copy.drawingState = kDrawNormal;
    copy.visibility = 1.0f;
    copy.occupancy = std::fabs(copy.occupancy);
    AddToClipboardOf(object.window, &copy);
    s.SetDrawingState(after);
  }
  object.selectedAtoms.clear();
}
}  // namespace

void TCrystalObject::copySelectedAtoms() { MoveSelectionToClipboard(*this, kDrawNormal); }

void TCrystalObject::cutSelectedAtoms() { MoveSelectionToClipboard(*this, kDrawCut); }

// ---- paste buffer

void TCrystalObject::PasteAtomsFromClipboard() {
  ClearPasteBuffer();
  QList<TAtom*>* atoms = AtomsFromClipboardOf(window);
  if (!atoms) return;
  if (atoms->isEmpty()) {
    delete atoms;
    return;
  }
  pasteBuffer = atoms;
  CreatePasteBufferScreenAtomList();
  SetPasteBufferScreenAtoms();
  UpdatePasteBufferScreenAtoms();
  SetPasteBufferScreenPositions();
}

void TCrystalObject::PrintPasteBuffer() {
  OpenLogWindow();
  if (!pasteBuffer) {
    Report("Paste Buffer is empty\n");
    return;
  }
  Report("\nContent of Paste Buffer:\n");
  for (const TAtom* atom : *pasteBuffer) {
    if (!atom) continue;
    char line[160];
    std::snprintf(line, sizeof line, "Atom %s at %.4f, %.4f, %.4f\n", atom->symbol ? atom->symbol : "?", atom->x,
                  atom->y, atom->z);
    Report(line);
  }
}

bool TCrystalObject::InPasteBuffer(QPoint p) {
  if (!pasteBuffer || pasteBuffer->isEmpty() || !pasteBufferScreenAtoms) return false;
  for (SAtom* s : *pasteBufferScreenAtoms) {
    if (!s) continue;
    const int x = static_cast<int>(s->screenX), y = static_cast<int>(s->screenY), r = s->screenRadius;
    QRect square(QPoint(x - r, y - r), QPoint(x + r - 1, y + r - 1));
    if (PtInRect(p, square)) return true;
  }
  return false;
}

// ---- layers

void TCrystalObject::UpdateAtomsInLayer() {
  if (!window || !screenAtoms || screenAtomCount <= 0 || !layerList) return;
  DepthLayer* first = layerList.get();
  first->firstIndex = first->lastIndex = 0;
  for (int i = 1; i < screenAtomCount; ++i) {
    const float depth = screenAtoms[i].drawDepth();
    if (depth - first->lowerDepth < 0.05f) {
      first->lastIndex = i;
      first->upperDepth = depth;
      continue;
    }
    if (DepthLayer* next = first->next.get()) next->firstIndex = next->lastIndex = i;
    return;
  }
}

// ---- the crystal's paste

void TCrystal::SetPasteBufferScreenPositions() {
  if (!pasteBufferScreenAtoms) return;
  for (SAtom* s : *pasteBufferScreenAtoms) {
    if (!s) continue;
    const FPoint3D abc(s->atom.x, s->atom.y, s->atom.z);
    const FPoint3D view = CellToViewFrame(*this, abc.x, abc.y, abc.z);
    const FPoint3D screen = ConvertFromCrystalObjectABCToViewPoint(abc);
    s->viewX = view.x;
    s->viewY = view.y;
    s->viewZ = view.z;
    s->screenX = screen.x;
    s->screenY = screen.y;
    s->screenDepth = screen.z;
    s->screenRadius = static_cast<int32_t>(s->atom.radius * atomSizeFactor * scale);
  }
}

void TCrystal::MergePasteBuffer() {
  if (!pasteBuffer || !pasteBufferScreenAtoms) return;
  const long pasted = pasteBuffer->size();
  const long count = viewAtoms ? std::max(0, numAtoms) : 0;
  if (pasted > 0) {
    if (!viewAtoms || count + pasted > cellAtomCapacity) {
      auto grown = std::make_unique<TAtom[]>(static_cast<size_t>(count + pasted));
      for (long i = 0; i < count; ++i) {
        grown[i] = viewAtoms[i];
        grown[i].coordinationShape = std::move(viewAtoms[i].coordinationShape);
      }
      viewAtoms = std::move(grown);
      cellAtomCapacity = count + pasted;
    }
    int lastType = 0;
    for (long i = 0; i < count; ++i) lastType = std::max<int>(lastType, viewAtoms[i].atomType);
    long n = count;
    for (const TAtom* atom : *pasteBuffer) {
      if (!atom) continue;
      TAtom record(*atom);
      record.x = IntoCell(record.x);
      record.y = IntoCell(record.y);
      record.z = IntoCell(record.z);
      record.drawingState = kDrawNormal;
      record.visibility = 1.0f;
      record.occupancy = std::fabs(record.occupancy);
      record.basisIndex = -1;
      // One type per element and Debye-Waller factor, as the expansion types them.
      record.atomType = 0;
      for (long k = 0; k < n && record.atomType == 0; ++k)
        if (viewAtoms[k].atomicNumber == record.atomicNumber && viewAtoms[k].debyeWaller == record.debyeWaller)
          record.atomType = viewAtoms[k].atomType;
      if (record.atomType == 0) record.atomType = ++lastType;
      viewAtoms[n++] = record;
    }
    numAtoms = static_cast<int>(n);
    atomTypeCount = static_cast<short>(std::max<int>(atomTypeCount, lastType));
    // The cell no longer follows from basis and operators: writers use it in P1.
    viewAtomsEdited = true;
    modified = true;
    nearestAtomDistanceKnown = false;
  }
  ClearPasteBuffer();
  CreateView(na, nb, nc);
  CreateUnitCellViewAtoms();
}
