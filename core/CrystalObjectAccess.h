#pragma once
// The only place where the geometry code reaches a crystal object (crystal/
// TCrystalObject.h): through its virtual coordinate conversions and its fields, so
// core never links the crystal library. A null object leaves the input unchanged.

#include "core/Geometry.h"
#include "core/TVector.h"

class TCrystalObject;
class QWidget;

namespace CrystalObjectAccess {

FPoint3D abcToViewPoint(TCrystalObject* object, const FPoint3D& p);
void abcToViewVector(TCrystalObject* object, TVector& v);
void abcToXYZVector(TCrystalObject* object, TVector& v);
FPoint3D abcToXYZPoint(TCrystalObject* object, const FPoint3D& p);
void relativeABCToXYZ(TCrystalObject* object, TVector& v);
// The object's owner window (TObject::window), or null.
QWidget* window(TCrystalObject* object);

// The light direction (not normalised) of a crystal window (kind "CryW"), which the
// 2D drawing of coordination polyhedra shades with. Objects in any other window, or
// in none, are drawn unshaded (false). The crystal window installs
// gCrystalWindowLight to give its current light (an answer of false: unshaded);
// while it is missing a crystal window has its starting light, kDefaultCrystalLight.
using CrystalWindowLightFn = bool (*)(QWidget* window, float light[3]);
extern CrystalWindowLightFn gCrystalWindowLight;
inline constexpr float kDefaultCrystalLight[3] = {-1.3f, 0.7f, 4.0f};
bool crystalWindowLight(TCrystalObject* object, float light[3]);

}  // namespace CrystalObjectAccess
