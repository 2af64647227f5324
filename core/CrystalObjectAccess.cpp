/*
 * Forwards to the crystal object if there is one. Points come back as a new value, whereas vectors
 * are changed in place, so callers needing the old vector must copy it first.
 */
#include "core/CrystalObjectAccess.h"

#include "core/TCrystalCoordinates.h"
#include "core/TObjectWindow.h"

namespace CrystalObjectAccess {

FPoint3D abcToViewPoint(TCrystalCoordinates* object, const FPoint3D& p) {
  return object ? object->ConvertFromCrystalObjectABCToViewPoint(p) : p;
}

void abcToViewVector(TCrystalCoordinates* object, TVector& v) {
  if (object) object->ConvertFromCrystalObjectABCToViewVector(v);
}

void abcToXYZVector(TCrystalCoordinates* object, TVector& v) {
  if (object) object->ConvertFromCrystalObjectABCToXYZVector(v);
}

FPoint3D abcToXYZPoint(TCrystalCoordinates* object, const FPoint3D& p) {
  return object ? object->ConvertFromCrystalObjectABCToXYZPoint(p) : p;
}

void relativeABCToXYZ(TCrystalCoordinates* object, TVector& v) {
  if (object) object->ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
}

bool crystalWindowLight(TCrystalCoordinates* object, float light[3]) {
  // With no object or no object window the test stops before GetShadingLight, so light stays
  // unwritten and must not be used.
  TObjectWindow* window = object ? ObjectWindowOf(object->OwnerWindow()) : nullptr;
  return window && window->GetShadingLight(light);
}

}  // namespace CrystalObjectAccess
