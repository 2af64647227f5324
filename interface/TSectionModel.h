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
#include <QString>
#include <algorithm>
#include <cstdint>

#include "core/Geometry.h"
#include "core/Numerics.h"
#include "core/TAtom.h"
#include "core/TMatrix.h"
#include "crystal/TCrystalViewSource.h"

class QKeyEvent;
class QMouseEvent;
class TCrystal;
class TSelectionVolume;
class TUnitCell;
class TAtom;
class TCrystalObject;
class TSelection;
class T3DSelection;
class TSelectionArea;
class TSectionModel;

// What the model asks of the drawing area that shows it (the section drawing
// areas implement it): the two dim flags of its 3D selection, and whether the
// press being handled holds Option as the areas read it for the mouse.
class TSectionAreaState {
 public:
  virtual ~TSectionAreaState() = default;
  virtual const TSectionModel* AreaModel() const = 0;
  virtual bool DimInsideFlag() const = 0;
  virtual bool DimOutsideFlag() const = 0;
  virtual bool OptionHeldForPress() const = 0;
};

// Puts copies of `count` records (positions in the view frame, Angstrom) in
// place of the object's view atoms, with one screen atom each at the record's
// position, in depth order. A null array or a count below 1 leaves none.
void SetViewFrameAtoms(TCrystalObject& object, const TAtom* atoms, int count);

class TSectionModel : public TCrystalViewSource {
 public:
  double rotationCentreX = 0, rotationCentreY = 0;  // screen pixels
  // Clicks of the unit-cell tool snap to the atom under the cursor (the
  // window's "Constrain Clicks to Atoms").
  bool constrainClicksToAtoms = true;
  // The unit cell drawn with three clicks of the unit-cell tool.
  TUnitCell* definedUnitCell = nullptr;  // owned; null when there is none
  int32_t unitCellClickState = 0;        // next click: 0 origin, 1 a-end, 2 b-end
  bool unitCellDefined = false;          // the third click completed the cell

  ~TSectionModel() override;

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
  // The pan of a pointer or hand drag from `at` (the last mouse position),
  // dy pointing up. The models decide what moves with the atoms.
  virtual void Shift(QPoint const& at, float dx, float dy) { Pan(dx, dy); }
  using TObject::Shift;
  // View positions of all screen atoms from their records, V (p - c) + c; then
  // the depth sort, the screen positions and the paste buffer's screen atoms.
  virtual void UpdateViewAtoms();
  // Screen positions, radii and the depth range from the view positions.
  virtual void SetScreenPositions();
  // The map SetScreenPositions applies, for a builder that places its new
  // atoms on the screen as it makes them instead of in a pass of its own.
  struct ScreenMapping {
    float s, ox, oy, radiusScale;
    double flip;
    float zmin = 1e10f, zmax = -1e10f;
    void Place(SAtom& a) {
      const float depth = s * float(a.viewZ);
      a.screenX = s * float(a.viewX) + ox;
      a.screenY = flip - (s * float(a.viewY) + oy);
      a.screenDepth = depth;
      a.screenRadius = inear(radiusScale * a.atom.radius);
      zmin = std::min(zmin, depth);
      zmax = std::max(zmax, depth);
    }
    // As Place, writing only what differs: an atom already in place is not
    // written, so its memory need not go back out of the cache.
    void Refresh(SAtom& a) {
      const float depth = s * float(a.viewZ);
      const double x = s * float(a.viewX) + ox;
      const double y = flip - (s * float(a.viewY) + oy);
      const int32_t radius = inear(radiusScale * a.atom.radius);
      if (!(a.screenX == x && a.screenY == y && a.screenDepth == double(depth) && a.screenRadius == radius)) {
        a.screenX = x;
        a.screenY = y;
        a.screenDepth = depth;
        a.screenRadius = radius;
      }
      zmin = std::min(zmin, depth);
      zmax = std::max(zmax, depth);
    }
  };
  ScreenMapping CurrentScreenMapping() const;
  // The depth range of the atoms the mapping placed.
  void SetDepthRange(const ScreenMapping& m);
  // Turns the display by degrees about a screen axis or a given axis; the
  // crystals of the model turn with it.
  void Rotate(double angle, TypeRotAxis axis) override;
  void Rotate(TVector& axis, double angle) override;
  using TObject::Rotate;
  // Identity rotation (scale and pan kept).
  virtual void ResetView();

  // The hit test of the picking tools. The screen atoms are tried from the
  // top (the last) down; hidden and cut atoms, deleted ones (negative
  // occupancy) and, while a layer is current, those whose z lies outside it
  // are passed over. An atom is hit when the press lies within its screen
  // radius (the offsets truncated to whole pixels).
  // Copies of the atoms under a screen point (all stacked ones with `all`,
  // else the top one), each naming its screen atom; the caller deletes them.
  virtual void findAtom(FPoint& p, QList<SAtom*>& found, bool all);
  // The top atom under p copied into *atom (naming its screen atom) and p
  // moved onto it; false when none.
  virtual bool findAtom(FPoint& p, SAtom* atom);
  // The top screen atom under p, p moved onto it; null when none.
  virtual SAtom* findAtom(FPoint& p);
  // A press turned into a point of model coordinates. With snap: the top atom
  // under the press (its view position into viewPoint, a copy naming it into
  // atom, its screen position into the point, or for an interface into
  // snapped); the result is its index, or -1 with nothing written. Without:
  // a new atom of element `element` at the press, at the middle depth of the
  // current layer (the last layer when all are shown); the result is 1.
  virtual long GetSectionClick(QPoint* point, FPoint3D* viewPoint, QPoint* snapped, SAtom* atom, bool snap,
                               int element = 29);

  // Info texts: to the window's info pane; a cross-section also copies each
  // to the log, an interface without a window writes to the log instead.
  virtual void WriteInfo(const char* text);
  virtual void WriteInfo(const QString& text);

  // ---- the defined unit cell
  // The next of the three clicks (origin, a-end, b-end) of the unit-cell tool;
  // option and shift are the modifier keys of the press.
  void DefineUCell(QPoint& p, bool option, bool shift) override;
  // Gathers the atoms inside the defined cell into it, fractional in the cell.
  void SetUnitCellAtoms();
  // The cell as a crystal in a new crystal window.
  void DisplayDefinedUnitCell();
  // The cell as a crystal saved in a structure file.
  void SaveDefinedUnitCell();
  // The cell cut along c into slices, each written to base + "_%d.at".
  void SliceDefinedUnitCell();
  // Deletes the cell; the next click is an origin again.
  void ClearDefinedUnitCell();

  // ---- measurements and inquiry
  void MeasureDistance(QPoint const& p, bool option) override;
  void MeasureAngle(QPoint const& p, bool option) override;
  void MeasurePlane(QPoint const& p, bool option) override;
  void connectAtoms(QPoint const& p, bool shift) override;
  void Inquire(QPoint const& p, bool option) override;
  // The crystal whose lattice an atom of the model belongs to, with the matrix
  // that takes model coordinates (Angstrom) to its fractional coordinates;
  // null when the model has none (the plane tool then reports nothing). The
  // cross-section answers with its crystal copy, the interface with the
  // atom's grain.
  virtual TCrystal* LatticeOfAtom(const SAtom& atom, TMatrix& modelToFractional) { return nullptr; }
  // True for an atom that only repeats one on the opposite face of a periodic
  // slab (the cross-section's back face when its depth is whole repeats of
  // the zone): a file of the slab holds one period, so it is left out there.
  virtual bool RepeatsFrontFace(const SAtom& atom) { return false; }

  // ---- atom editing (TSectionEditing.cpp)
  // A new atom of the add-atom tool's element at the press, on the layer in
  // use, added selected and listed; the arrays grow when they are full.
  void addAtom(QPoint& p);
  // The delete-atom tool: the top atom under the press (every atom stacked
  // under it within the current layer with `all`) gets a negative occupancy,
  // and on a cross-section state 7; copies go to the window's atom clipboard.
  void DeleteAtom(QPoint& p, bool all);
  // Selected atoms moved by a pixel offset (dy up).
  void MoveSelectedAtoms(float dX, float dY);
  // Selected atoms moved by an offset in model coordinates (Angstrom).
  virtual void MoveSelectedAtoms(float dX, float dY, float dZ);
  // Cut and copy through the process-wide atom clipboard: a 2D selection tests
  // the view positions of the atoms in the current layer, a 3D selection the
  // model positions of all atoms.
  void CutAtoms(TSelectionArea* selection, bool inside);
  void CutAtoms(TSelectionVolume* selection, bool inside);
  void CutAtoms(TSelection* selection, bool inside);
  void CutAtoms(T3DSelection* selection, bool inside);
  void CopyAtoms(TSelectionArea* selection);
  void CopyAtoms(TSelectionVolume* selection);
  void CopyAtoms(TSelection* selection);
  void CopyAtoms(T3DSelection* selection);
  // The atom clipboard into the paste buffer; nothing when it is empty.
  void PasteAtoms();
  void selectAtomsInside(TSelectionVolume* selection);
  void selectAtomsInside(T3DSelection* selection);
  void selectAllAtoms();
  // Every atom not removed is dimmed or undimmed from the two dim flags of the
  // drawing area; `on` stands for the flag of the side named.
  virtual void dimAtomsInside(TSelectionVolume* selection, bool on);
  virtual void dimAtomsOutside(TSelectionVolume* selection, bool on);
  void dimAtomsInside(T3DSelection* selection, bool on);
  void dimAtomsOutside(T3DSelection* selection, bool on);
  virtual void resetVisibility();
  // The paste buffer moved by pixels (dy up) or by Angstrom.
  void MovePasteBuffer(float dX, float dY) override;
  virtual void MovePasteBuffer(float dX, float dY, float dZ);
  void UpdatePasteBufferScreenAtoms() override;
  void SetPasteBufferScreenPositions() override;

  // ---- mouse and keys (TSectionEvents.cpp)
  // Radius factor (Option+arrows, Option+Delete), Undo of the newest overlay
  // object (Ctrl+Z), deletion of selected overlay objects.
  bool keyPressEvent(QKeyEvent* event) override;
  // The click resolution with the element the current tool adds.
  long GetCrossSectionClick(QPoint* point, FPoint3D* viewPoint, QPoint* unused, SAtom* atom, bool snap,
                            bool = false);
  long GetInterfaceClick(QPoint* point, FPoint3D* viewPoint, QPoint* snapped, SAtom* atom, bool snap,
                         bool = false);
  // The reciprocal lattices the wheel zooms: one per crystal of the model.
  virtual QList<TCrystal*> LatticeCrystals() { return {}; }

 protected:
  bool IsCrossSection() const { return ViewSourceKind() == kCrossSectionView; }
  // The layer shown, or null while all layers are.
  const DepthLayer* CurrentDepthLayer() const;
  // Index of the top pickable atom under (x, y), or -1.
  int HitAtom(double x, double y, int below) const;
  // The atom under the press (or, with `free`, a point at the press) copied
  // into the slot; its screen atom, or null for a free point (then `picked`
  // tells whether the slot was filled).
  SAtom* PickInto(QPoint const& p, SAtom& slot, bool free, bool* picked);
  // What a screen atom takes over from its record when the view is updated:
  // here the drawing state.
  virtual void TakeRecordStyle(SAtom& s, const TAtom& record);
  // R and V after a change of R: V = R transposed, the crystals follow, the view
  // atoms are updated.
  void DisplayRotationChanged();
  // The press handlers' shared steps: a press on a complete defined unit cell
  // (true when it ends the press), the newest overlay object under the press
  // toggled, a spot of a pattern under the press (the pattern centre into
  // `centre`), and the model's own pick.
  bool PressOnDefinedCell(QPoint p);
  void ToggleOverlayAt(QPoint p);
  bool SpotAt(TCrystal* crystal, QPoint p);
  void PatternCentreOf(TCrystal* crystal);
  // Room for `more` atoms past the count; false when none can be made.
  bool GrowAtomArrays(int more);
  // The drawing area showing the model: the object's own, else its window or
  // a widget in the window that shows it; null without one.
  TSectionAreaState* AreaState() const;
  void DimBySelection(TSelectionVolume* selection, bool on, bool inside);
  // Option for a press: as the drawing area reads it, else Alt.
  bool OptionForPress(QMouseEvent* event) const;
  // The depth-layer test of the editing and picking tools.
  bool InCurrentLayer(double z) const;
};

// Zooms the reciprocal lattice of a crystal (the diffraction library installs
// it); false when the crystal has none.
typedef bool (*LatticeZoomHook)(TCrystal* crystal, double factor);
void SetLatticeZoomHook(LatticeZoomHook hook);
bool HasLatticeZoomHook();
bool ZoomReciprocalLattice(TCrystal* crystal, double factor);
