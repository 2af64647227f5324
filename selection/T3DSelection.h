#pragma once
// 3D selections: volumes that pick atoms in the views of a crystal, an
// interface or a cross-section. Each keeps its corners twice: the selection
// volume in the crystal object's own coordinates (which decides what is inside)
// and the screen volume, the same corners in the object's view coordinates.
//
// So far the base and the cuboid built from a box; the shapes drawn with the
// mouse and their handles come with the drawing areas that make them.

#include <memory>

#include "core/Geometry.h"
#include "core/TObject.h"
#include "core/TVolume.h"
#include "crystal/TSelectionVolume.h"

class TCrystalObject;

// Kind "sel3", info "Selection 3D".
class T3DSelection : public TObject, public TSelectionVolume {
 public:
  explicit T3DSelection(TCrystalObject* crystal);
  T3DSelection(const T3DSelection&) = delete;
  T3DSelection& operator=(const T3DSelection&) = delete;
  ~T3DSelection() override;

  // The atom test. With convert true the point is given in screen (view)
  // coordinates and is taken into the crystal object's first. Nothing is
  // inside the base.
  bool IsInside(FPoint3D& point, bool convert) override { return false; }
  const TVolume* BoundingVolume() const override { return selectionVolume.get(); }

  // True while a volume is missing or screen corners 0 and 1 lie less than 6
  // pixels apart in both x and y.
  virtual bool IsNullSelection();
  virtual void SetDefined(bool on);

  // Copies the selection volume into the screen volume in screen coordinates.
  void SetScreenSelectionVolume();
  // Copies the screen volume into the selection volume in the object's coordinates.
  void SetSelectionVolume();
  // Point and volume conversions through the crystal object's view; without an
  // object the points stay as they are.
  FPoint3D SelectionToScreen(FPoint3D p);
  FPoint3D ScreenToSelection(FPoint3D p);
  virtual void SelectionToScreen(TVolume* v);
  virtual void ScreenToSelection(TVolume* v);

  std::unique_ptr<TVolume> selectionVolume;  // the crystal object's coordinates
  std::unique_ptr<TVolume> screenVolume;     // view coordinates
  TCrystalObject* crystal = nullptr;         // not owned
  short activeHandle = -1;
  bool defined = true;
};

// The box; kind "tsel". Corners 0 to 3 the front face, corner i + 4 behind corner i.
class T3DCuboidSelection : public T3DSelection {
 public:
  // A defined box with the eight corners of `box` in the object's coordinates.
  T3DCuboidSelection(FVolume& box, TCrystalObject* crystal);
  // Inside the selection volume as last edited, whatever the current view.
  bool IsInside(FPoint3D& point, bool convert) override;
};
