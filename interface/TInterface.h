#pragma once
// The interface: two crystals joined (kind "infc"). So far the records that the
// crystal reads of its view: atom records in the view frame (Angstrom), one
// screen atom per record at the record's position, the field of view, the name.

#include "core/TAtom.h"
#include "crystal/TCrystalViewSource.h"
#include "interface/TCrossSection.h"
#include "interface/TSectionModel.h"

class TCrystal;

class TInterface : public TSectionModel {
 public:
  TCrystal* crystalA = nullptr;  // not owned here
  TCrystal* crystalB = nullptr;
  int latticeDisplayMode = 0;  // 4: penetrating lattices
  bool showCrystalA = true, showCrystalB = true;

  TInterface();
  SourceKind ViewSourceKind() const override { return kInterfaceView; }
  void SetAtoms(const TAtom* atoms, int count) { SetViewFrameAtoms(*this, atoms, count); }

  void ScreenToInterface(FPoint& p) const { ScreenToModel(p); }
  void InterfaceToScreen(FPoint& p) const { ModelToScreen(p); }
  FPoint3D ConvertFromViewToInterfacePoint(FPoint3D p) { return ConvertFromViewToModelPoint(p); }
  void ResetInterface() { ResetView(); }
  QList<TCrystal*> LatticeCrystals() override { return {crystalA, crystalB}; }

  // Tool actions on the two grains and the boundary.
  virtual void DefineInterfaceSegment(QPoint const& p, bool extend) {}
  virtual void RotateInterfaceGrains(QPoint const& at, float dx, float dy) {}
  virtual void ShiftGrain(QPoint const& at, float dx, float dy) {}
  virtual void dimCrystalAInside(TSelectionVolume* selection, bool on) {}
  virtual void dimCrystalBInside(TSelectionVolume* selection, bool on) {}
  // The pointer drag of the view: a pan, dy pointing up.
  virtual void Shift(QPoint const& at, float dx, float dy) { Pan(dx, dy); }
  using TObject::Shift;
  // Marks the atom selected (the point is not read).
  void HiliteAtom(SAtom* atom, QPoint) {
    if (atom) atom->SetDrawingState(kDrawSelected);
  }
};
