#pragma once
// The interface (two crystals joined, kind "infc") and the cross-section (a slab
// cut through a crystal or an interface, kind "xsec"). So far the records that
// the crystal reads of their views: atom records in the view frame (Angstrom),
// one screen atom per record at the record's position, the field of view, the
// name and, for a cross-section, its bond definitions. Building them from
// crystals, drawing and editing come with their windows.

#include "core/TAtom.h"
#include "crystal/TCrystalViewSource.h"

// Puts copies of `count` records (positions in the view frame, Angstrom) in
// place of the object's view atoms, with one screen atom each at the record's
// position, in depth order. A null array or a count below 1 leaves none.
void SetViewFrameAtoms(TCrystalObject& object, const TAtom* atoms, int count);

class TInterface : public TCrystalViewSource {
 public:
  TInterface();
  SourceKind ViewSourceKind() const override { return kInterfaceView; }
  void SetAtoms(const TAtom* atoms, int count) { SetViewFrameAtoms(*this, atoms, count); }
};

class TCrossSection : public TCrystalViewSource {
 public:
  TCrossSection();
  SourceKind ViewSourceKind() const override { return kCrossSectionView; }
  void SetAtoms(const TAtom* atoms, int count) { SetViewFrameAtoms(*this, atoms, count); }
};
