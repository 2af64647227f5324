/*
 * Grows a crystal plane corner by corner from presses on atoms, the caller holding the unfinished
 * plane by reference between presses; once a press returns true, FinishPlaneTool completes the
 * plane and clears that pointer, so that the next press starts a new one.
 */
#include "drawing/PlaneTool.h"

#include "app/TToolWindow.h"
#include "core/TObjectList.h"
#include "crystal/TCrystal.h"
#include "drawing/TCrystalDrawingArea.h"

bool PressPlaneTool(TCrystal* crystal, TCrystalSurfacePlane*& plane, SAtom& atom, bool option) {
  const FPoint3D position(atom.atom.x, atom.atom.y, atom.atom.z);
  SAtom* shown = atom.sourceAtom ? atom.sourceAtom : &atom;
  shown->SetDrawingState(kDrawSelected);
  if (!plane) {
    plane = new TCrystalSurfacePlane(crystal, position);
    crystal->AddObject(plane);
    return false;
  }
  const FPoint3D* first = plane->vertices.GetItem(0);
  const bool atFirst = first && *first == position;
  // With three corners, Option on another atom adds it as the fourth and finishes; with two, the
  // press falls through and adds an ordinary corner.
  if (option && plane->vertices.count >= 3) {
    if (!atFirst) {
      plane->AddCorner(position);
      shown->SetDrawingState(kDrawSelected);
    }
    return true;
  }
  if (atFirst) return true;
  plane->AddCorner(position);
  return false;
}

void FinishPlaneTool(TCrystal* crystal, TCrystalSurfacePlane*& plane) {
  // Deselecting must come first, or it would undo the plane's own selection.
  if (crystal->objectList) crystal->objectList->DeselectAllObjects();
  plane->Select(true);
  plane->complete = true;
  plane->finished = true;
  SetCurrentTool(kToolPointer);
  plane = nullptr;
}
