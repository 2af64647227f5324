#pragma once
// TSectionModel: what the interface and the cross-section share as models of a
// 2D drawing area: the screen mapping (x right, y up, H the display height)
//   screen x = x * scale + pan x + origin x
//   screen y = H - (y * scale + pan y + origin y),
// the fit of the view into the widget, zoom about the widget centre, panning,
// placing the screen atoms, and picking them. The tool actions that belong to
// the model itself (measuring, defining the unit cell, moving atoms and grains,
// dimming inside a selection ...) are virtual; the ones not built yet do nothing.

#include <QList>
#include <QPoint>

#include "core/Geometry.h"
#include "crystal/TCrystalViewSource.h"

class QKeyEvent;
class QMouseEvent;
class TCrystal;
class TSelectionVolume;
class TUnitCell;
class TAtom;
class TCrystalObject;

// Puts copies of `count` records (positions in the view frame, Angstrom) in
// place of the object's view atoms, with one screen atom each at the record's
// position, in depth order. A null array or a count below 1 leaves none.
void SetViewFrameAtoms(TCrystalObject& object, const TAtom* atoms, int count);

class TSectionModel : public TCrystalViewSource {
 public:
  TUnitCell* definedUnitCell = nullptr;  // not owned here
  double rotationCentreX = 0, rotationCentreY = 0;  // screen pixels

  // Screen <-> model (Angstrom), in place.
  void ModelToScreen(FPoint& p) const;
  void ScreenToModel(FPoint& p) const;
  // A model point turned by the display rotation about the middle of the
  // extents (the view point, returned) and its screen position (written to p).
  FPoint3D ModelToScreen3D(FPoint3D& p) const;
  // A view point (screen x, y; z 0) back in model coordinates.
  virtual FPoint3D ConvertFromViewToModelPoint(FPoint3D p);

  // Fits the extents into a widget of width x height pixels, centred, pan 0.
  virtual void SetScale(float width, float height);
  // Multiplies the scale by f keeping the model point at the widget centre.
  void ChangeMagnification(double f) override;
  void Pan(float dx, float dy);  // dy points up
  // Screen positions of the screen atoms from their view positions.
  virtual void SetScreenPositions();
  // Identity rotation and a fresh fit.
  virtual void ResetView();

  // Copies of the screen atoms under a screen point (all stacked ones with
  // `all`, else the top one); the caller deletes them.
  virtual void findAtom(FPoint& p, QList<SAtom*>& found, bool all);
  // The top atom under p copied into *atom; false when none.
  virtual bool findAtom(FPoint& p, SAtom* atom);

  // Tool actions of the model.
  virtual void MoveSelectedAtoms(float dX, float dY, float dZ) {}
  virtual void MovePasteBuffer(float dX, float dY, float dZ) {}
  using TCrystalObject::MovePasteBuffer;
  virtual void dimAtomsInside(TSelectionVolume* selection, bool on) {}
  virtual void dimAtomsOutside(TSelectionVolume* selection, bool on) {}
  virtual void resetVisibility() {}
  // The reciprocal lattices the wheel zooms: one per crystal of the model.
  virtual QList<TCrystal*> LatticeCrystals() { return {}; }
};

// Zooms the reciprocal lattice of a crystal (the diffraction library installs
// it); false when the crystal has none.
typedef bool (*LatticeZoomHook)(TCrystal* crystal, double factor);
void SetLatticeZoomHook(LatticeZoomHook hook);
bool HasLatticeZoomHook();
bool ZoomReciprocalLattice(TCrystal* crystal, double factor);
