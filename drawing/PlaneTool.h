#pragma once
// The plane tool, shared by the crystal drawing area and the crystal window's
// OpenGL view: each press on an atom starts a plane through it, adds a corner,
// or closes the plane (on its first corner, or with Option once it has three).

#include "core/TAtom.h"
#include "core/TCrystalSurfacePlane.h"

class TCrystal;

// One press on `atom` (as found under the pointer). Returns true when the
// plane is to be finished.
bool PressPlaneTool(TCrystal* crystal, TCrystalSurfacePlane*& plane, SAtom& atom, bool option);
// Marks the plane complete and selected alone, goes back to the pointer tool
// and forgets the plane (the crystal's object list keeps it).
void FinishPlaneTool(TCrystal* crystal, TCrystalSurfacePlane*& plane);
