#include "core/CrystalObjectAccess.h"

#include <algorithm>

#include "app/TWindow.h"
#include "core/TCoordinateMapper.h"
#include "crystal/TCrystalObject.h"

// The dynamic-type check of the undefined-behaviour sanitizer would need the crystal
// library's type information; these calls are plain virtual calls on an object the
// crystal library built, so the check is left out here.
#if defined(__GNUC__)
#define QUARVEL_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define QUARVEL_NO_VPTR_CHECK
#endif

namespace CrystalObjectAccess {

CrystalWindowLightFn gCrystalWindowLight = nullptr;

QUARVEL_NO_VPTR_CHECK FPoint3D abcToViewPoint(TCrystalObject* object, const FPoint3D& p) {
  return object ? object->ConvertFromCrystalObjectABCToViewPoint(p) : p;
}

QUARVEL_NO_VPTR_CHECK void abcToViewVector(TCrystalObject* object, TVector& v) {
  if (object) object->ConvertFromCrystalObjectABCToViewVector(v);
}

QUARVEL_NO_VPTR_CHECK void abcToXYZVector(TCrystalObject* object, TVector& v) {
  if (object) object->ConvertFromCrystalObjectABCToXYZVector(v);
}

QUARVEL_NO_VPTR_CHECK FPoint3D abcToXYZPoint(TCrystalObject* object, const FPoint3D& p) {
  return object ? object->ConvertFromCrystalObjectABCToXYZPoint(p) : p;
}

QUARVEL_NO_VPTR_CHECK void relativeABCToXYZ(TCrystalObject* object, TVector& v) {
  if (object) object->ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
}

QUARVEL_NO_VPTR_CHECK QWidget* window(TCrystalObject* object) { return object ? object->window : nullptr; }

QUARVEL_NO_VPTR_CHECK bool crystalWindowLight(TCrystalObject* object, float light[3]) {
  QWidget* w = window(object);
  TWindow* owner = w ? AsTWindow(w) : nullptr;
  if (!owner || owner->GetWindowKind() != FourCC("CryW")) return false;
  if (gCrystalWindowLight) return gCrystalWindowLight(w, light);
  std::copy(kDefaultCrystalLight, kDefaultCrystalLight + 3, light);
  return true;
}

}  // namespace CrystalObjectAccess
