#pragma once
// Hands the drawing areas the selection shapes: the 2D ones, the 3D volumes
// and the solids made from a finished oval. Called once by the program and by
// tests that draw selections.

#include <QPoint>
#include <Qt>

class T3DSelection;
class TArea3DSelection;
class TAreaSelection;
class TCrystalObject;

void InstallSelectionShapes();

// tool 26 cuboid, 27 oval prism, 28 ellipsoid, 29 polygon prism, started by a
// press at `point` (view pixels); null for any other tool.
T3DSelection* Make3DShape(int tool, QPoint point, Qt::KeyboardModifiers& modifiers, TCrystalObject* object);

// The solid over a finished 2D oval: tool 27 the oval prism, 28 the ellipsoid,
// turned as the oval is; circular takes the oval as a circle of its second
// radius. Not yet completed: the caller calls SetDefined(true). Null for other tools.
TArea3DSelection* MakeOvalSolid(int tool, TCrystalObject* object, TAreaSelection* oval, bool circular);
