#pragma once
// The interface (two crystals joined, kind "infc") and the cross-section (a slab
// cut through a crystal or an interface, kind "xsec"). So far the records that
// the crystal reads of their views: atom records in the view frame (Angstrom),
// one screen atom per record at the record's position, the field of view, the
// name and, for a cross-section, its bond definitions. Building them from
// crystals, drawing and editing come with their windows.

#include "core/TAtom.h"
#include "crystal/TCrystalViewSource.h"
#include "interface/TSectionModel.h"

class TCrystal;

// Puts copies of `count` records (positions in the view frame, Angstrom) in
// place of the object's view atoms, with one screen atom each at the record's
// position, in depth order. A null array or a count below 1 leaves none.
void SetViewFrameAtoms(TCrystalObject& object, const TAtom* atoms, int count);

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
};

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
