#include "drawing/TDrawingArea.h"

TDrawingArea::~TDrawingArea() = default;
