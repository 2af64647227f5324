#pragma once
// A boundary line drawn over an interface: straight segments from left to
// right in interface coordinates, from at or left of x = 0 until a point at or
// beyond the right edge completes it. The segments are held in a growing list,
// so a line may have any number of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Geometry.h"

class QPainter;
class TInterface;

struct InterfaceSegment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float slope = 0, intercept = 0;  // y = slope x + intercept
};

class InterfaceBoundary {
 public:
  int16_t complete = 0;
  double lastX = 0, lastY = 0;
  int32_t started = 0;
  std::vector<std::unique_ptr<InterfaceSegment>> segments;

  int SegmentCount() const { return static_cast<int>(segments.size()); }
  // The first segment with x0 <= x < x1, or null.
  const InterfaceSegment* SegmentAt(double x) const;
  void Draw(QPainter& painter, TInterface* interface);
};

// A segment from one point to the next; a vertical step gets x1 = x0 + 0.1.
// The caller owns it.
InterfaceSegment* CreateSegment(FPoint* from, FPoint* to);
