#pragma once
// What a drawing area asks of the selections drawn in it. The selection shapes
// themselves live in the selection library, above this one: they implement
// these two interfaces and install a TSelectionMaker that the areas use to
// start a new shape. Without a maker the selection tools start nothing.

#include <QPoint>
#include <QPointF>
#include <Qt>

#include "core/Geometry.h"
#include "core/TObject.h"
#include "crystal/TSelectionVolume.h"
#include "image/ImageGeometry.h"

class TDrawingArea;
class TCrystalObject;
class T3DSelection;
class TSelection;

// A 2D rectangle, oval or polygon over the area.
class TAreaSelection : public TObject, public TImageSelection {
 public:
  // True when the widget point lies inside the shape (screen coordinates when
  // convert is true).
  virtual bool IsInside(QPointF& point, bool convert) = 0;
  virtual void SetDefined(bool on) = 0;
  virtual bool IsDefined() = 0;
  // The shape's bounding rectangle in its own coordinates.
  virtual FRect SelectionRect() = 0;
  // Polygons: adds a vertex; true when that closed the polygon. Others: false.
  virtual bool DoMouseDown(QPoint& point) { return false; }
  // The same selection as the crystal's atom operations take it; null when it
  // is not one of the selection library's shapes.
  virtual TSelection* CrystalSelection() { return nullptr; }
  // Ovals: the centre and radii in the shape's own coordinates and the turn in
  // degrees, as the 3D solids made from an oval take them. This default reads
  // the bounding rectangle, unturned; a turned oval answers with its own.
  virtual void OvalOutline(FPoint& centre, double& radiusX, double& radiusY, double& rotation) {
    const FRect r = SelectionRect();
    centre = FPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    radiusX = (r.right - r.left) / 2;
    radiusY = (r.bottom - r.top) / 2;
    rotation = 0;
  }
  // True for a polygon ("psel").
  bool IsPolygon() { return GetObjectType() == FourCC("psel"); }
};

// A 3D cuboid, oval prism, ellipsoid or polygon prism picking atoms.
class TArea3DSelection : public TObject, public TSelectionVolume {
 public:
  virtual bool IsNullSelection() = 0;
  virtual void SetDefined(bool on) = 0;
  virtual bool IsDefined() = 0;
  virtual bool DoMouseDown(QPoint& point) { return false; }
  virtual void InsertAnchorPoint(QPoint point) {}
  virtual void RemoveAnchorPoint(QPoint point) {}
  // The same selection as the crystal's atom operations take it; null when it
  // is not one of the selection library's volumes.
  virtual T3DSelection* CrystalSelection() { return nullptr; }
  bool IsPolygon() { return GetObjectType() == FourCC("psl3"); }
};

// Starts the shapes; installed by the selection library or the program.
class TSelectionMaker {
 public:
  virtual ~TSelectionMaker() = default;
  // tool 2 rectangle, 3 polygon, 10 oval.
  virtual TAreaSelection* MakeAreaSelection(int tool, QPoint point, Qt::KeyboardModifiers& modifiers,
                                            TDrawingArea* area) = 0;
  // tool 26 cuboid, 27 oval prism, 28 ellipsoid, 29 polygon prism.
  virtual TArea3DSelection* Make3DSelection(int tool, QPoint point, Qt::KeyboardModifiers& modifiers,
                                            TCrystalObject* object) = 0;
};

// Not owned; null removes it.
void SetSelectionMaker(TSelectionMaker* maker);
TSelectionMaker* GetSelectionMaker();
