#pragma once
// Types of the image's geometric operations: where padding puts the old image, and
// the inside test that the selection operations ask of a selection shape.

#include <QPointF>

#include "core/Geometry.h"

// Where PadWithConstant puts the old image (dx, dy: growth in width and height).
using PaddingOption = int;
constexpr PaddingOption kPadCentred = 0;          // at (dx / 2, dy / 2)
constexpr PaddingOption kPadTopLeft = 1;          // at (0, 0); also any unknown value
constexpr PaddingOption kPadTopRight = 2;         // at (dx, 0)
constexpr PaddingOption kPadBottomLeft = 3;       // at (0, dy)
constexpr PaddingOption kPadBottomRight = 4;      // at (dx, dy)

// A selection shape as the image's masking operations see it. The selection shapes
// of the drawing layer implement it.
class TImageSelection {
 public:
  virtual ~TImageSelection() = default;
  // Whether the point lies in the shape: in object (image pixel) coordinates when
  // convert is false, in screen coordinates when true.
  virtual bool IsInside(QPointF& point, bool convert) = 0;
  // The shape's bounding rectangle in object coordinates.
  virtual FRect SelectionRect() = 0;
};
