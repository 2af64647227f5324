#pragma once
// Hands the drawing areas the selection shapes: the 2D ones, the 3D volumes
// and the solids made from a finished oval. Called once by the program and by
// tests that draw selections.

#include <QPoint>
#include <Qt>

class T3DSelection;
class TCrystalObject;

void InstallSelectionShapes();

// tool 26 cuboid, 27 oval prism, 28 ellipsoid, 29 polygon prism, started by a
// press at `point` (view pixels); null for any other tool.
T3DSelection* Make3DShape(int tool, QPoint point, Qt::KeyboardModifiers& modifiers, TCrystalObject* object);
