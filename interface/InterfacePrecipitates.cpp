// Precipitates from penetrating lattices: one crystal kept inside a region and
// the other outside it, and the same arrangement shown as a preview that can be
// taken back.
//
// A removed atom gets state 7 and a negative occupancy. The occupancy is made
// negative, not flipped: an atom removed by two operations in turn stays
// removed instead of coming back with a positive occupancy in state 7. Each
// operation starts by returning every state to 0 and leaves occupancies alone,
// so an atom removed earlier and kept now stays invisible until the next build.

#include <cmath>

#include "crystal/RandomizeData.h"
#include "crystal/TSelectionArea.h"
#include "crystal/TSelectionVolume.h"
#include "interface/TInterface.h"

namespace {

void Restore(SAtom& s, TAtom* rec) {
  if (rec) rec->drawingState = kDrawNormal;
  s.atom.drawingState = kDrawNormal;
  s.drawingState = kDrawNormal;
}

}  // namespace

void TInterface::RemoveAtom(SAtom& s) {
  TAtom* rec = ViewAtom(s.viewIndex);
  if (rec) {
    rec->drawingState = kDrawCut;
    rec->occupancy = -std::fabs(rec->occupancy);
  }
  s.atom.occupancy = -std::fabs(s.atom.occupancy);
  s.atom.drawingState = kDrawCut;
  s.drawingState = kDrawCut;
}

// keptInside: the grain (0 A, 1 B) kept inside; the other is kept outside.
void TInterface::Precipitate3D(TSelectionVolume* selection, int keptInside) {
  if (!selection) return;
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    TAtom* rec = ViewAtom(s.viewIndex);
    Restore(s, rec);
    FPoint3D p = rec ? FPoint3D(rec->x, rec->y, rec->z) : FPoint3D(s.viewX, s.viewY, s.viewZ);
    const bool inside = selection->IsInside(p, false);
    const int grain = OwnerOf(s) == crystalB ? 1 : 0;
    if (inside != (grain == keptInside)) RemoveAtom(s);
  }
}

// removedInside: the grain whose atoms inside the outline are removed.
void TInterface::Precipitate2D(TSelectionArea* selection, int removedInside) {
  if (!selection) return;
  const DepthLayer* layer = CurrentDepthLayer();
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    TAtom* rec = ViewAtom(s.viewIndex);
    Restore(s, rec);
    if ((OwnerOf(s) == crystalB ? 1 : 0) != removedInside) continue;
    if (layer) {
      const float z = float(s.atom.z);
      if (!(z >= layer->lowerDepth && z <= layer->upperDepth)) continue;
    }
    // The outline is drawn over the view: test the atom where it is drawn.
    QPointF at(s.screenX, s.screenY);
    if (selection->IsInside(at, false)) RemoveAtom(s);
  }
}

void TInterface::CreateAPrecipitate(TSelectionVolume* s) { Precipitate3D(s, 0); }
void TInterface::CreateBPrecipitate(TSelectionVolume* s) { Precipitate3D(s, 1); }
void TInterface::CreateAPrecipitate(TSelectionArea* s) { Precipitate2D(s, 1); }
void TInterface::CreateBPrecipitate(TSelectionArea* s) { Precipitate2D(s, 0); }
void TInterface::CreateAPrecipitate(T3DSelection* s) { Precipitate3D(SelectionVolumeOf(s), 0); }
void TInterface::CreateBPrecipitate(T3DSelection* s) { Precipitate3D(SelectionVolumeOf(s), 1); }
void TInterface::CreateAPrecipitate(TSelection* s) { Precipitate2D(SelectionAreaOf(s), 1); }
void TInterface::CreateBPrecipitate(TSelection* s) { Precipitate2D(SelectionAreaOf(s), 0); }

// hiddenInside: the grain hidden inside; the other is hidden outside.
void TInterface::DimInside(TSelectionVolume* selection, bool dim, int hiddenInside) {
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    if (s.drawingState == kDrawCut) continue;
    bool hide = false;
    if (dim && selection) {
      TAtom* rec = ViewAtom(s.viewIndex);
      FPoint3D p = rec ? FPoint3D(rec->x, rec->y, rec->z) : FPoint3D(s.viewX, s.viewY, s.viewZ);
      const bool inside = selection->IsInside(p, false);
      const int grain = OwnerOf(s) == crystalB ? 1 : 0;
      hide = inside == (grain == hiddenInside);
    }
    s.SetDrawingState(hide ? kDrawHidden : kDrawNormal);
  }
}

void TInterface::dimCrystalAInside(TSelectionVolume* s, bool dim) { DimInside(s, dim, 0); }
void TInterface::dimCrystalBInside(TSelectionVolume* s, bool dim) { DimInside(s, dim, 1); }
