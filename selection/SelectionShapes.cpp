/*
 * Chooses and creates the selection shapes for the drawing code, which reaches them through one
 * maker object and one function pointer. InstallSelectionShapes registers both. A press then goes
 * through TShapeMaker to MakeAreaShape or Make3DShape by tool number, while a finished oval goes
 * to MakeOvalSolid, which reads its outline and builds the solid from it.
 */
#include "selection/SelectionShapes.h"

#include "drawing/TAreaSelection.h"
#include "drawing/TSectionDrawingAreaBase.h"
#include "selection/AreaShapes.h"
#include "selection/T3DOvalSelection.h"
#include "selection/T3DPolygonSelection.h"
#include "selection/T3DSelection.h"

namespace {

class TShapeMaker : public TSelectionMaker {
 public:
  TAreaSelection* MakeAreaSelection(int tool, QPoint point, Qt::KeyboardModifiers& modifiers,
                                    TDrawingArea* area) override {
    return MakeAreaShape(tool, point, modifiers, area);
  }
  TArea3DSelection* Make3DSelection(int tool, QPoint point, Qt::KeyboardModifiers& modifiers,
                                    TCrystalObject* object) override {
    return Make3DShape(tool, point, modifiers, object);
  }
};

}  // namespace

// The oval drawn in an interface or cross-section view becomes the prism or the
// ellipsoid; the drawing area completes it (SetDefined) right after.
TArea3DSelection* MakeOvalSolid(int tool, TCrystalObject* object, TAreaSelection* oval, bool circular) {
  if (!oval) return nullptr;
  TOvalOutline outline;
  oval->OvalOutline(outline.centre, outline.radiusX, outline.radiusY, outline.rotation);
  // Radii 30 and 20 become 20 and 20; the ellipsoid's constructor turns equal radii into a sphere.
  if (circular) outline.radiusX = outline.radiusY;
  switch (tool) {
    case 27: return new T3DOvalSelection(object, outline);
    case 28: return new T3DEllipsoidSelection(object, outline);
    default: return nullptr;
  }
}

T3DSelection* Make3DShape(int tool, QPoint point, Qt::KeyboardModifiers& modifiers, TCrystalObject* object) {
  switch (tool) {
    case 26: return new T3DCuboidSelection(point, modifiers, object);
    case 27: return new T3DOvalSelection(point, modifiers, object);
    case 28: return new T3DEllipsoidSelection(point, modifiers, object);
    case 29: return new T3DPolygonSelection(point, modifiers, object);
    default: return nullptr;
  }
}

void InstallSelectionShapes() {
  // Static, because its address is registered and has to stay valid after this call.
  static TShapeMaker maker;
  SetSelectionMaker(&maker);
  SetOvalSolidMaker(&MakeOvalSolid);
}
