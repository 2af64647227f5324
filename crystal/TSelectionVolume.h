#pragma once
// What the crystal needs of a 3D selection (the selection volumes of selection/
// implement it): which points lie inside, and the box that bounds them. A crystal
// cut out of a view takes that box as its cell.

#include "core/Geometry.h"

class TVolume;

class TSelectionVolume {
 public:
  virtual ~TSelectionVolume() = default;
  // True when the point lies inside. With convert false the point is in the
  // crystal object's own coordinates (what the crystal passes); with true it is
  // first taken from the view into them.
  virtual bool IsInside(FPoint3D& point, bool convert) = 0;
  // The corners in the crystal object's coordinates; its xmin ... zmax bound the
  // selection. Null while the selection has no volume.
  virtual const TVolume* BoundingVolume() const = 0;
};
