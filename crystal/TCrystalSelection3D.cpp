// 3D selections applied to the crystal's screen atoms: select, tag, cut, dim
// and hide the atoms on either side of a selection volume.

#include <QWidget>
#include <cmath>
#include <cstdio>

#include "core/TObjectWindow.h"
#include "crystal/CrystalSelectedAtoms.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TSelectionVolume.h"

namespace {

// The inside test of a screen atom: its block position taken to Cartesian
// Angstrom through the cell vectors. A null volume holds every atom.
class InsideTest {
 public:
  // The volume is looked up once per test object, so a loop over the atoms does not repeat the
  // lookup. The null selection is remembered separately in all_, because a selection can also be
  // given and still yield no volume.
  InsideTest(TCrystal& crystal, T3DSelection* selection)
      : crystal_(crystal), volume_(SelectionVolumeOf(selection)), all_(selection == nullptr) {}
  bool operator()(const SAtom& s) const {
    if (all_) return true;
    // A selection without a volume behind it holds no atom, the opposite of the null selection
    // answered on the line before.
    if (!volume_) return false;
    // The conversion changes its argument in place, so it works on a copy and the atom keeps its
    // fractional position.
    TVector v(s.atom.x, s.atom.y, s.atom.z, 0);
    crystal_.ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    FPoint3D p(v.x, v.y, v.z);
    return volume_->IsInside(p, false);
  }

 private:
  TCrystal& crystal_;
  TSelectionVolume* volume_;
  bool all_;
};

// Fully opaque, not hidden in the cell record and not cut away: an atom the
// user can pick.
bool Pickable(TCrystal& crystal, const SAtom& s) {
  // Cutting an atom turns its occupancy negative, so the sign test rejects cut atoms even where
  // drawingState no longer says so. Written as a negation, it also rejects zero and a value that
  // is not a number.
  if (s.drawingState == kDrawCut || !(s.atom.occupancy > 0)) return false;
  const TAtom* entry = crystal.ViewAtom(s.viewIndex);
  // The cell record decides when viewIndex leads to one; otherwise the screen atom's own copy
  // stands in. A visibility of 0.9995 still counts as opaque, 0.99 does not.
  const TAtom& record = entry ? *entry : s.atom;
  return std::fabs(record.visibility - 1.0f) <= 0.001f && record.drawingState != kDrawHidden;
}

TAtom* BasisOf(TCrystal& crystal, const TAtom* entry) {
  // An atom whose basisIndex is outside the present basis gives null, so callers must test the
  // result. The pointer goes into the crystal's own array and must not be freed.
  if (!entry || !crystal.basisAtoms || entry->basisIndex < 0 || entry->basisIndex >= crystal.numBasisAtoms)
    return nullptr;
  return &crystal.basisAtoms[entry->basisIndex];
}

TAtomClipboardHolder* CrystalWindowClipboard(QWidget* window) {
  // The window kind is asked before the cast; either failing gives null, which the callers take as
  // having no clipboard to fill.
  if (WindowKindOf(window) != FourCC("CryW")) return nullptr;
  return dynamic_cast<TAtomClipboardHolder*>(window);
}

// Writes the record-copy state of every screen atom: `sideState` on the side
// chosen, the other side by its own flag.
void SetSideStates(TCrystal& crystal, T3DSelection* selection, bool wantInside, DrawingState sideState,
                   DrawingState otherState) {
  // Here a null selection changes nothing, although InsideTest would count every atom as inside.
  if (!selection) return;
  const InsideTest inside(crystal, selection);
  for (int i = 0; i < crystal.screenAtomCount && crystal.screenAtoms; ++i) {
    SAtom& s = crystal.screenAtoms[i];
    // Only the record copy's state is written; the screen atom's own drawingState, which holds the
    // selected and cut marks, stays. With wantInside false, an atom inside the volume compares
    // unequal and gets otherState.
    s.atom.drawingState = inside(s) == wantInside ? sideState : otherState;
  }
}

}  // namespace

void TCrystal::selectAllAtoms(T3DSelection* selection) {
  const InsideTest inside(*this, selection);
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    // Atoms that fail either test keep their state, so a second call with another volume adds to
    // the selection.
    if (inside(s) && Pickable(*this, s)) s.SetDrawingState(kDrawSelected);
  }
  atomsSelected = true;
}

void TCrystal::deselectAllAtoms() {
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) screenAtoms[i].SetDrawingState(kDrawNormal);
  atomsSelected = false;
}

void TCrystal::createTagGroupFromSelectedAtoms(T3DSelection* selection) {
  TTagGroupChoice choice;
  choice.tag = nextTagGroup;
  // Leaving the dialog without accepting returns before the counter or any atom has changed.
  if (!RunGroupDialog(window, choice)) return;
  nextTagGroup = choice.tag;
  // At most four characters of the number go into the six-character names.
  char tag[5];
  std::snprintf(tag, sizeof tag, "%d", choice.tag);
  const InsideTest inside(*this, selection);
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    if (!inside(s) || !Pickable(*this, s)) continue;
    // The name goes to the screen atom, its cell record and its basis atom. The basis must have it
    // too, because ApplySymmops builds the cell records from the basis and would otherwise bring
    // the old name back.
    TAtom* entry = ViewAtom(s.viewIndex);
    TAtom* basis = BasisOf(*this, entry);
    s.atom.SetName(tag);
    if (entry) entry->SetName(tag);
    if (basis) basis->SetName(tag);
    if (choice.useColour) {
      s.setColor(choice.colour);
      if (basis) basis->color = choice.colour;
    }
  }
  UpdateAtomStyles();
  DeleteSiteBrowser();
  modified = true;
  deselectAllAtoms();
  // The next dialog proposes one above the number just used: after 7 it offers 8.
  ++nextTagGroup;
}

void TCrystal::CutAtoms(T3DSelection* selection, bool inside) {
  // This return comes before the clipboard is cleared, so a call without a selection loses nothing
  // that was cut earlier.
  if (!selection) return;
  TAtomClipboardHolder* clipboard = CrystalWindowClipboard(window);
  if (clipboard) clipboard->clearAtomClipboard();
  const InsideTest test(*this, selection);
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    // With `inside` false the atoms outside the volume are the ones cut.
    if (test(s) != inside) continue;
    s.drawingState = kDrawCut;
    s.atom.visibility = 1.0f;
    // A cut is recorded by the sign, so 0.5 becomes -0.5 and the amount is kept. The test for a
    // positive value stops a second cut from flipping it back and from adding the atom to the
    // clipboard twice.
    if (s.atom.occupancy > 0) {
      s.atom.occupancy = -s.atom.occupancy;
      if (clipboard) clipboard->addAtomToClipboard(&s.atom);
    }
    // The cell record needs its own test: a second screen atom with the same viewIndex finds it
    // already negative and leaves it. SliceUnitCell later skips records with a negative occupancy.
    if (TAtom* entry = ViewAtom(s.viewIndex))
      if (entry->occupancy > 0) entry->occupancy = -entry->occupancy;
  }
  viewAtomsEdited = true;
  modified = true;
}

int SelectedScreenAtomCount(const TCrystal& crystal) {
  int count = 0;
  // Counts the screen atom's own state, not the one in its record copy that dimming and hiding
  // write.
  for (int i = 0; i < crystal.screenAtomCount && crystal.screenAtoms; ++i)
    if (crystal.screenAtoms[i].drawingState == kDrawSelected) ++count;
  return count;
}

int CutSelectedAtoms(TCrystal& crystal) {
  TAtomClipboardHolder* clipboard = CrystalWindowClipboard(crystal.window);
  // The old clipboard content goes even when no atom turns out to be selected.
  if (clipboard) clipboard->clearAtomClipboard();
  int cut = 0;
  for (int i = 0; i < crystal.screenAtomCount && crystal.screenAtoms; ++i) {
    SAtom& s = crystal.screenAtoms[i];
    if (s.drawingState != kDrawSelected) continue;
    s.drawingState = kDrawCut;
    s.atom.visibility = 1.0f;
    if (s.atom.occupancy > 0) {
      s.atom.occupancy = -s.atom.occupancy;
      if (clipboard) clipboard->addAtomToClipboard(&s.atom);
    }
    if (TAtom* entry = crystal.ViewAtom(s.viewIndex))
      if (entry->occupancy > 0) entry->occupancy = -entry->occupancy;
    // Counts every atom that changed from selected to cut, including one whose occupancy was not
    // positive and so never reached the clipboard.
    ++cut;
  }
  crystal.selectedAtoms.clear();
  crystal.atomsSelected = false;
  if (cut > 0) {
    crystal.viewAtomsEdited = true;
    crystal.modified = true;
  }
  return cut;
}

void TCrystal::dimAtomsInside(T3DSelection* selection, bool dim) {
  const TSelectionDisplayFlags flags = SelectionDisplayFlagsOf(drawingArea, window);
  // Both sides are rewritten on each call, so the outside state has to come from the window's
  // flags. With dim true and dimOutside false, the inside is dimmed and the outside normal.
  SetSideStates(*this, selection, true, dim ? kDrawDimmed : kDrawNormal,
                flags.dimOutside ? kDrawDimmed : kDrawNormal);
}

void TCrystal::dimAtomsOutside(T3DSelection* selection, bool dim) {
  const TSelectionDisplayFlags flags = SelectionDisplayFlagsOf(drawingArea, window);
  SetSideStates(*this, selection, false, dim ? kDrawDimmed : kDrawNormal,
                flags.dimInside ? kDrawDimmed : kDrawNormal);
}

void TCrystal::drawAtomsInside(T3DSelection* selection, bool draw) {
  const TSelectionDisplayFlags flags = SelectionDisplayFlagsOf(drawingArea, window);
  // Hiding and dimming share one field, so this call replaces a dimmed state on both sides.
  SetSideStates(*this, selection, true, draw ? kDrawNormal : kDrawHidden,
                flags.drawOutside ? kDrawNormal : kDrawHidden);
}

void TCrystal::drawAtomsOutside(T3DSelection* selection, bool draw) {
  const TSelectionDisplayFlags flags = SelectionDisplayFlagsOf(drawingArea, window);
  SetSideStates(*this, selection, false, draw ? kDrawNormal : kDrawHidden,
                flags.drawInside ? kDrawNormal : kDrawHidden);
}

void TCrystal::resetVisibility() {
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    // Selected and cut marks survive, since the screen atom's own drawingState is not touched. The
    // cell record is reset as well, because Pickable refuses an atom whose record is hidden.
    s.atom.drawingState = kDrawNormal;
    if (TAtom* entry = ViewAtom(s.viewIndex)) entry->drawingState = kDrawNormal;
  }
}
