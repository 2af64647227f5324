#pragma once
// The 2D shapes a drawing area starts with its selection tools.

#include <QPoint>
#include <Qt>

class TAreaSelection;
class TDrawingArea;

// tool 2 rectangle, 3 polygon, 10 oval; null for any other tool.
TAreaSelection* MakeAreaShape(int tool, QPoint point, Qt::KeyboardModifiers& modifiers, TDrawingArea* area);
