#include "selection/AreaShapes.h"

TAreaSelection* MakeAreaShape(int, QPoint, Qt::KeyboardModifiers&, TDrawingArea*) { return nullptr; }
