#pragma once
// Null-safe calls of a crystal object's conversions for the geometry code: a null
// object leaves the input unchanged.

#include "core/Geometry.h"
#include "core/TVector.h"

class TCrystalCoordinates;

namespace CrystalObjectAccess {

FPoint3D abcToViewPoint(TCrystalCoordinates* object, const FPoint3D& p);
void abcToViewVector(TCrystalCoordinates* object, TVector& v);
void abcToXYZVector(TCrystalCoordinates* object, TVector& v);
FPoint3D abcToXYZPoint(TCrystalCoordinates* object, const FPoint3D& p);
void relativeABCToXYZ(TCrystalCoordinates* object, TVector& v);

// The light that 2D polyhedra of the object are shaded with: its window's
// (crystal windows shade, with kDefaultCrystalLight until they give their own);
// false, unshaded, for other windows or none.
bool crystalWindowLight(TCrystalCoordinates* object, float light[3]);

}  // namespace CrystalObjectAccess
