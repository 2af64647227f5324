#pragma once
// Painter primitives in the vocabulary of a classic 2D toolbox: frame draws an
// outline with the painter's pen, paint/fill fill the inside, the fore colour is
// the pen colour. Plus the rectangle and point helpers for TRect, QRect, FRect and
// QRectF.
//
// Rectangle rules every caller's pixel placement depends on:
//   TRect  drawn with right and bottom exclusive: QRect(left, top, right-1, bottom-1),
//          QRectF(left, top, right-left, bottom-top);
//   QRect  (x2, y2 inclusive) as QRectF(x1, y1, x2-x1+1, y2-y1+1);
//   QRectF to QRect: corners cut toward zero (one pixel larger than the float rect).
// PtInRect is inclusive on all four edges in every form.
//
// A primitive never edits the pen in place: it sets a changed copy, and the change
// persists unless stated. Width conventions: "width != -1" (-1 leaves the width
// alone), "width > 0", and "width != 1" (drawLine with coordinates, width and colour).
//
// The forms taking a QWidget* do not paint at once (Qt paints only inside paint
// events): they record the drawing and ask the widget to repaint; the recording is
// drawn once, over the widget's own painting, in its next paint event.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <functional>

#include "core/Colors.h"
#include "core/Geometry.h"

class QPainter;
class QWidget;
class QColor;

// Draws `op` once on the widget in its next paint event (after its own painting)
// and schedules that repaint. Null widget: nothing.
void PaintOnWidget(QWidget* widget, std::function<void(QPainter&)> op);

// ---- rectangles and points ----
void SetRect(TRect* r, short left, short top, short right, short bottom);
void SetRect(QRect* r, short left, short top, short right, short bottom);  // x1, y1, x2, y2
void SetRect(FRect* r, float left, float top, float right, float bottom);
void SetRect(QRectF* r, float left, float top, float right, float bottom);
void SetRect(FRect* r, FPoint& topLeft, FPoint& bottomRight);

void OffsetRect(TRect* r, short dx, short dy);
void OffsetRect(QRect* r, short dx, short dy);
void OffsetRect(FRect* r, float dx, float dy);
void OffsetRect(QRectF* r, float dx, float dy);

// Negative values grow the rectangle.
void InsetRect(TRect* r, short dx, short dy);
void InsetRect(QRect* r, short dx, short dy);
void InsetRect(FRect* r, float dx, float dy);
void InsetRect(QRectF* r, float dx, float dy);

// No special case for empty rectangles; out may be either input.
void UnionRect(TRect* a, TRect* b, TRect* out);
void UnionRect(QRect* a, QRect* b, QRect* out);
void UnionRect(FRect* a, FRect* b, FRect* out);
void UnionRect(QRectF* a, QRectF* b, QRectF* out);

bool RectInRect(TRect* inner, TRect* outer);

bool PtInRect(QPointF& p, QRectF* r);
bool PtInRect(QPointF& p, QRectF& r);
bool PtInRect(QPointF& p, QRect* r);  // the point is truncated to integers first
bool PtInRect(QPointF& p, FRect* r);
bool PtInRect(QPointF& p, TRect* r);
bool PtInRect(QPoint& p, QRectF* r);
bool PtInRect(QPoint& p, QRectF& r);
bool PtInRect(QPoint& p, QRect* r);
bool PtInRect(QPoint& p, QRect& r);
bool PtInRect(QPoint& p, FRect* r);
bool PtInRect(QPoint& p, TRect* r);
bool PtInRect(QPoint& p, TRect& r);
bool PtInRect(FPoint& p, FRect* r);
bool PtInRect(FPoint& p, FRect& r);
bool PtInRect(FPoint& p, TRect* r);
bool PtInRect(FPoint& p, TRect& r);
bool PtInRect(TPoint& p, FRect* r);
bool PtInRect(TPoint& p, TRect* r);
bool PtInRect(TPoint& p, TRect& r);

// The integer and float rectangles a TRect or QRect is drawn as.
QRect DrawingQRect(const TRect& r);
QRectF DrawingQRectF(const TRect& r);
QRectF DrawingQRectF(const QRect& r);
QRect CutQRect(const QRectF& r);

// ---- pen and text ----
void RGBForeColor(QPainter& p, const RGBColorF* colour);
void drawText(QPainter& p, float x, float y, const char* text, const RGBColorF* colour, int pointSize, bool bold);
void drawText(QPainter& p, QPointF& at, const char* text, const RGBColorF* colour, int pointSize, bool bold);
void drawText(QPainter& p, QPoint& at, const char* text, const RGBColorF* colour, int pointSize, bool bold);
// Width of the text's bounding rectangle in the painter's font (x2 - x1 + 1); null or empty: 0.
int stringwidth(QPainter& p, const char* text);

// ---- rectangles ----
void frameRect(QPainter& p, TRect& r, float width);
void frameRect(QPainter& p, TRect* r, float width);
void frameRect(QPainter& p, QRect& r, float width);
void frameRect(QPainter& p, QRect* r, float width);
void frameRect(QPainter& p, QRectF& r, float width);  // drawn as the cut QRect
void frameRect(QPainter& p, QRectF* r, float width);  // drawn as the float rectangle
void frameRect(QPainter& p, QRect& r, const RGBColorF* colour, float width);
void frameRect(QPainter& p, QRect* r, const RGBColorF* colour, float width);
void frameRect(QPainter& p, QRectF& r, const RGBColorF* colour, float width);
void frameRect(QPainter& p, QRectF* r, const RGBColorF* colour, float width);
void frameRect(QPainter& p, TRect& r, const RGBColorF* colour, float width);
void frameRect(QPainter& p, TRect* r, const RGBColorF* colour, float width);

// Without colour: always solid black, whatever the painter's brush.
void paintRect(QPainter& p, TRect& r);
void paintRect(QPainter& p, TRect* r);
void paintRect(QPainter& p, QRect& r);
void paintRect(QPainter& p, QRect* r);
void paintRect(QPainter& p, QRectF* r);
void paintRect(QPainter& p, TRect& r, const RGBColorF* colour);
void paintRect(QPainter& p, TRect* r, const RGBColorF* colour);
void paintRect(QPainter& p, QRect& r, const RGBColorF* colour);
void paintRect(QPainter& p, QRect* r, const RGBColorF* colour);
void paintRect(QPainter& p, QRectF& r, const RGBColorF* colour);
void paintRect(QPainter& p, QRectF* r, const RGBColorF* colour);

// ---- ovals ----
void frameOval(QPainter& p, TRect& r, float width);
void frameOval(QPainter& p, TRect* r, float width);
void frameOval(QPainter& p, QRect& r, float width);
void frameOval(QPainter& p, QRect* r, float width);
void frameOval(QPainter& p, QRect* r, const RGBColorF* colour, float width);  // width > 0
void frameOval(QPainter& p, TRect* r, const RGBColorF* colour, float width);  // width > 0
void frameOval(QPainter& p, float x, float y, float radius, const RGBColorF* colour, float width);
void frameCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour, float width);
void frameCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour, float width);
void drawCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour, float width);
void drawCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour, float width);

// Fills without outline; the painter's pen and brush are left as they were.
void paintOval(QPainter& p, TRect& r, QColor& colour);
void paintOval(QPainter& p, TRect* r, QColor& colour);
void paintOval(QPainter& p, QRect& r, QColor& colour);
void paintOval(QPainter& p, QRect* r, QColor& colour);
void paintOval(QPainter& p, QRect* r, const RGBColorF* colour);
void paintOval(QPainter& p, TRect* r, const RGBColorF* colour);
// Without colour: the painter's brush, forced solid.
void paintOval(QPainter& p, TRect& r);
void paintOval(QPainter& p, TRect* r);
void paintOval(QPainter& p, QRect& r);
void paintOval(QPainter& p, QRect* r);
void paintOval(QPainter& p, float x, float y, float radius, const RGBColorF* colour);
void fillCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour);
void fillCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour);
void paintCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour);
void paintCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour);

// Arcs in degrees, counter-clockwise from three o'clock. The forms without colour
// leave the painter as they found it; the one with colour keeps its pen.
void frameArc(QPainter& p, QRect r, float start, float end, float width);
void frameArc(QPainter& p, QRect* r, float start, float end, float width);
void frameArc(QPainter& p, QRect* r, float start, float end, const RGBColorF* colour, float width);

// ---- lines ----
// Integer line (coordinates truncated); colour set, persists.
void drawLine(QPainter& p, float x1, float y1, float x2, float y2, const RGBColorF* colour);
// Float line; colour set when given (persists); a width other than 1 is set and
// afterwards set back to 1.
void drawLine(QPainter& p, float x1, float y1, float x2, float y2, float width, const RGBColorF* colour);
void drawLine(QPainter& p, float x1, float y1, float x2, float y2, float width, TRGBColor* colour);
// Integer line; a width other than -1 is set and afterwards set back to 1.
void drawLine(QPainter& p, float x1, float y1, float x2, float y2, float width);
// Width set when != -1 (and back to 1 afterwards); colour set when given.
void drawLine(QPainter& p, QPointF& a, QPointF& b, float width, const RGBColorF* colour);
void drawLine(QPainter& p, QPoint& a, QPoint& b, float width, const RGBColorF* colour);
void drawLine(QWidget* w, QPointF& a, QPointF& b, float width, const RGBColorF* colour);
void drawLine(QWidget* w, QPoint& a, QPoint& b, float width, const RGBColorF* colour);
void drawLine(QWidget* w, float x1, float y1, float x2, float y2);  // default pen
void drawLine(QWidget* w, float x1, float y1, float x2, float y2, const RGBColorF* colour);
void drawLine(QWidget* w, float x1, float y1, float x2, float y2, float width, const RGBColorF* colour);

// Two arms of half-length `size` through the point, horizontal first. A width other
// than -1 is set before and set back to 1 afterwards; a given colour persists.
void drawCross(QPainter& p, FPoint& at, float size, float width);
void drawCross(QPainter& p, QPointF& at, float size, float width);
void drawCross(QPainter& p, float x, float y, float size, float width);
void drawCross(QPainter& p, QPoint& at, float size, float width);  // arm ends truncated
void drawCross(QPainter& p, FPoint& at, const RGBColorF* colour, float size, float width);
void drawCross(QPainter& p, QPointF& at, const RGBColorF* colour, float size, float width);
void drawCross(QPainter& p, QPoint& at, const RGBColorF* colour, float size, float width);
void drawCross(QPainter& p, float x, float y, const RGBColorF* colour, float size, float width);
void drawCross(QWidget* w, FPoint& at, float size, float width);
void drawCross(QWidget* w, QPointF& at, float size, float width);
void drawCross(QWidget* w, QPoint& at, float size, float width);
void drawCross(QWidget* w, float x, float y, float size, float width);
