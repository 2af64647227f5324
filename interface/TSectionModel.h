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

  // The slab frame (Angstrom): x 0..W to the right, y -H/2..H/2 upwards, z 0..D
  // towards the viewer, W, H, D = viewExtent. The display rotation R
  // (disRotMatrix) turns it about the slab centre c = (W/2, 0, D/2); the view
  // matrix V (abcToXYZMatrix) is always R transposed. Screen y is flipped
  // against FlipHeight().
  // Screen <-> slab (Angstrom) without the rotation, in place.
  void ModelToScreen(FPoint& p) const;
  void ScreenToModel(FPoint& p) const;
  // A slab point turned about c (the view point, returned) and its screen
  // position (x, y pixels and the depth, written to p).
  FPoint3D ModelToScreen3D(FPoint3D& p) const;
  // A screen point (x, y pixels and a depth) back in slab coordinates.
  virtual FPoint3D ConvertFromViewToModelPoint(FPoint3D p);
  // The height the screen y is flipped against: displayHeight, the height of
  // the drawing area or window the view was last fitted or painted into.
  double FlipHeight() const;

  // Fits the slab into a widget of width x height pixels: 0.9 of the smaller
  // side for the larger of W and H, x centred, y = 0 on the middle line, pan 0,
  // magnification 1. A zero size refits to the stored display size.
  virtual void SetScale(float width, float height);
  // Multiplies the scale by f keeping the slab point at the widget centre.
  void ChangeMagnification(double f) override;
  void Pan(float dx, float dy);  // dy points up
  // View positions of all screen atoms from their records, V (p - c) + c; then
  // the depth sort, the screen positions and the paste buffer's screen atoms.
  virtual void UpdateViewAtoms();
  // Screen positions, radii and the depth range from the view positions.
  virtual void SetScreenPositions();
  // Turns the display by degrees about a screen axis or a given axis; the
  // crystals of the model turn with it.
  void Rotate(double angle, TypeRotAxis axis) override;
  void Rotate(TVector& axis, double angle) override;
  using TObject::Rotate;
  // Identity rotation (scale and pan kept).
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

 protected:
  // What a screen atom takes over from its record when the view is updated:
  // here the drawing state.
  virtual void TakeRecordStyle(SAtom& s, const TAtom& record);
  // R and V after a change of R: V = R transposed, the crystals follow, the view
  // atoms are updated.
  void DisplayRotationChanged();
};

// Zooms the reciprocal lattice of a crystal (the diffraction library installs
// it); false when the crystal has none.
typedef bool (*LatticeZoomHook)(TCrystal* crystal, double factor);
void SetLatticeZoomHook(LatticeZoomHook hook);
bool HasLatticeZoomHook();
bool ZoomReciprocalLattice(TCrystal* crystal, double factor);
