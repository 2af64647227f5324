#pragma once
// The cross-section: a slab cut through a crystal or an interface (kind
// "xsec"). So far the records that the crystal reads of its view: atom records
// in the view frame (Angstrom), one screen atom per record, the field of view,
// the name and its bond definitions.

#include "core/TAtom.h"
#include "crystal/TCrystalViewSource.h"
#include "interface/TSectionModel.h"

class TCrystal;

class TCrossSection : public TSectionModel {
 public:
  TCrystal* sourceCrystal = nullptr;  // not owned here

  TCrossSection();
  SourceKind ViewSourceKind() const override { return kCrossSectionView; }
  void SetAtoms(const TAtom* atoms, int count) { SetViewFrameAtoms(*this, atoms, count); }

  void ScreenToCrossSection(FPoint& p) const { ScreenToModel(p); }
  void CrossSectionToScreen(FPoint& p) const { ModelToScreen(p); }
  FPoint3D ConvertFromViewToCrossSectionPoint(FPoint3D p) { return ConvertFromViewToModelPoint(p); }
  void ResetCrossSection() { ResetView(); }
  QList<TCrystal*> LatticeCrystals() override { return {sourceCrystal}; }
  // The pointer drag of the view: a pan, dy pointing up.
  void Shift(short dx, short dy) override { Pan(dx, dy); }
};
