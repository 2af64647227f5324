#pragma once
// What the crystal needs of a 2D selection drawn over its view: which screen
// points lie inside. The selection shapes of the libraries above implement it
// (or adapt to it) and the program installs the conversion from the windows'
// selection type.

#include <QPointF>

class TSelection;

class TSelectionArea {
 public:
  virtual ~TSelectionArea() = default;
  // True when the point lies inside. With convert false the point is in the
  // view's pixels (what the crystal passes: a screen atom's position).
  virtual bool IsInside(QPointF& point, bool convert) = 0;
};

using TSelectionAreaOf = TSelectionArea* (*)(TSelection*);
void SetSelectionAreaOf(TSelectionAreaOf convert);
bool HasSelectionAreaOf();
// Null without a selection or an installed conversion.
TSelectionArea* SelectionAreaOf(TSelection* selection);
