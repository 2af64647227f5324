/*
 * Chooses the concrete 2D selection class for a tool number, so callers need only the
 * TAreaSelection base; each match hands out a new object.
 */
#include "selection/AreaShapes.h"

#include "selection/TOvalSelection.h"
#include "selection/TPolygonSelection.h"
#include "selection/TSelection.h"

TAreaSelection* MakeAreaShape(int tool, QPoint point, Qt::KeyboardModifiers& modifiers, TDrawingArea* area) {
  switch (tool) {
    case 2: return new TSelection(point, modifiers, area);
    case 3: return new TPolygonSelection(point, modifiers, area);
    case 10: return new TOvalSelection(point, modifiers, area);
    default: return nullptr;
  }
}
