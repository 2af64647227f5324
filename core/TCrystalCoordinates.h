#pragma once
// What the geometry and atom records of core ask of the crystal object they
// belong to: its coordinate conversions, its view-atom table and its window.
// The crystal object implements it, so core never includes the crystal model.

#include <QWidget>

#include "core/Geometry.h"
#include "core/TVector.h"

struct TAtom;

class TCrystalCoordinates {
 public:
  virtual ~TCrystalCoordinates() = default;

  virtual FPoint3D ConvertFromCrystalObjectABCToViewPoint(FPoint3D p) = 0;
  virtual void ConvertFromCrystalObjectABCToViewVector(TVector& v) = 0;
  virtual void ConvertFromCrystalObjectABCToXYZVector(TVector& v) = 0;
  virtual FPoint3D ConvertFromCrystalObjectABCToXYZPoint(FPoint3D p) = 0;
  virtual void ConvertFromRelativeABCCoordinatesToXYZCoordinates(TVector& v) = 0;
  // Entry `index` of the view-atom table; null out of range.
  virtual TAtom* ViewAtom(int index) = 0;
  // The window that shows the object, or null.
  virtual QWidget* OwnerWindow() = 0;
};
