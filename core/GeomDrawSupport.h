#pragma once
// The few painter, colour and OpenGL primitives that the planes, shapes and
// coordination polyhedra draw with, gathered in one place. They follow the rules of
// the shared painter primitives and shaded solids (pen copies, width conventions,
// 0..65535 colours) so that they can be swapped for those once they exist.

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include "core/Geometry.h"
#include "core/RGBColor.h"

class QPainter;

// The named colours the shapes use (0..65535 scale).
namespace GeomColor {
constexpr RGBColorF white{65535, 65535, 65535};
constexpr RGBColorF black{0, 0, 0};
constexpr RGBColorF red{65535, 0, 0};
constexpr RGBColorF green{0, 65535, 0};
constexpr RGBColorF blue{0, 0, 65535};
constexpr RGBColorF yellow{65535, 65535, 0};
constexpr RGBColorF cyan{0, 65535, 65535};
constexpr RGBColorF orange{65535, 32768, 0};
constexpr RGBColorF moss{32768, 32768, 0};
constexpr RGBColorF purple{32768, 0, 65535};
}  // namespace GeomColor

namespace GeomDraw {

// Each component / 65535 in single precision; alpha 1.
QColor toQColor(const RGBColorF& c);
// RGBColorF from a QColor: each component x 65535 rounded half away from zero.
RGBColorF fromQColor(const QColor& c);

// Cross of two arms of half-length `size`: colour set (persists); a width other than
// -1 is set before and the width set back to 1 afterwards.
void cross(QPainter& p, const QPointF& at, const RGBColorF& colour, float size, float width);
// Integer form: arm ends computed in floating point and truncated.
void cross(QPainter& p, const QPoint& at, const RGBColorF& colour, float size, float width);
// Float line: a width other than -1 set (and back to 1 afterwards); colour set, persists.
void line(QPainter& p, const QPointF& a, const QPointF& b, float width, const RGBColorF* colour);
// Text with its baseline at (trunc x, trunc y); colour (persists) when given; a point
// size other than -1 sets the size and, when bold, the weight (persists).
void text(QPainter& p, float x, float y, const char* s, const RGBColorF* colour, int pointSize, bool bold);
// Radial-gradient ball in the rectangle (no light): white at the centre, the colour
// at 0.3, a quarter of it at the edge. The painter is left as it was.
void shadedBall(QPainter& p, const QRect& r, const RGBColorF& colour);

// OpenGL: a tube of the given radius from a to b (16 slices, 16 stacks) in the colour
// (null: red); the matrix stack is left as it was; zero length draws nothing.
void glTube(const FPoint3D& a, const FPoint3D& b, float radius, const RGBColorF* colour);

}  // namespace GeomDraw
