/*
 * Draws rectangles, ovals, arcs, lines, text and crosses through QPainter for several point and
 * rectangle types, and does the small geometry on them. The public overloads turn their arguments
 * into Qt shapes and hand them to a few local helpers, which set the pen or brush and draw. Pen
 * changes mostly outlive a call: colours stay, and many calls leave the width at 1 instead of its
 * former value, so the order of calls matters. The widget forms copy their arguments and queue the
 * drawing with PaintOnWidget, to be run over the widget's own picture at its next paint event.
 */
#include "core/Painter.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QLine>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "core/Numerics.h"

// ---------------------------------------------------------------------------
// Drawing on a widget from outside its paint event.

namespace {

// PaintOnWidget finds the filter by this name and casts it without a type check, so no other
// direct child of a widget may carry it. PendingPaint has no Q_OBJECT macro, so findChild cannot
// look for the class itself.
const char* const kPendingPaintName = "quarvelPendingPaint";

// Event filter child of the widget: on the next paint event it lets the widget
// paint itself, then draws the recorded primitives over it, once.
class PendingPaint : public QObject {
 public:
  // The widget is the parent and deletes the filter with itself. Once made, the filter stays
  // installed and is reused by later calls.
  explicit PendingPaint(QWidget* w) : QObject(w), widget(w) {
    setObjectName(QLatin1String(kPendingPaintName));
    w->installEventFilter(this);
  }
  // Drawings waiting for the next paint event, in the order they were asked for; later ones cover
  // earlier ones.
  std::vector<std::function<void(QPainter&)>> ops;

  bool eventFilter(QObject* o, QEvent* e) override {
    // With nothing queued the event goes on to the widget in the usual way.
    if (o != widget || e->type() != QEvent::Paint || ops.empty()) return false;
    // event() is protected in QWidget but public in QObject, hence the cast; the virtual call
    // still reaches the widget's own version. Calling it directly does not pass through the event
    // filters again, so this does not recurse.
    static_cast<QObject*>(widget)->event(e);
    std::vector<std::function<void(QPainter&)>> todo;
    // Emptied before the drawings run: one that calls PaintOnWidget again then queues for the next
    // event instead of growing the vector being walked.
    todo.swap(ops);
    QPainter painter(widget);
    for (auto& op : todo) op(painter);
    // True stops Qt from delivering the event a second time, which would let the widget paint over
    // the drawings.
    return true;
  }

 private:
  QWidget* widget;
};

QPen PenWithWidth(const QPainter& p, float width) {
  QPen pen = p.pen();
  pen.setWidthF(width);
  return pen;
}

void SetPenWidth(QPainter& p, float width) { p.setPen(PenWithWidth(p, width)); }

void SetPenColour(QPainter& p, const QColor& c) {
  QPen pen = p.pen();
  pen.setColor(c);
  p.setPen(pen);
}

// QPen refuses negative widths (keeping its own), which the "-1 leaves the width
// alone" convention relies on; do the same without the toolkit's warning.
void SetPenWidthIfValid(QPen& pen, float width) {
  if (width >= 0.0f) pen.setWidthF(width);
}

// The pen with the colour, when given, and the width unless it is -1 (the
// "width != -1" convention); the change persists.
void SetPenColourAndWidth(QPainter& p, const RGBColorF* colour, float width) {
  QPen pen = p.pen();
  if (colour) pen.setColor(ToQColor(*colour));
  if (width != -1.0f) SetPenWidthIfValid(pen, width);
  p.setPen(pen);
}

}  // namespace

// Nothing is drawn during the call. update() schedules a paint event, and Qt may merge several
// requests into one, so the drawings are collected in a list and not held singly. A null widget or
// an empty function is ignored.
void PaintOnWidget(QWidget* widget, std::function<void(QPainter&)> op) {
  if (!widget || !op) return;
  auto* pending = static_cast<PendingPaint*>(
      widget->findChild<QObject*>(QLatin1String(kPendingPaintName), Qt::FindDirectChildrenOnly));
  if (!pending) pending = new PendingPaint(widget);
  pending->ops.push_back(std::move(op));
  widget->update();
}

// ---------------------------------------------------------------------------
// Rectangles and points

void SetRect(TRect* r, short left, short top, short right, short bottom) { *r = TRect(left, top, right, bottom); }
// QRect counts its right and bottom as the last pixels inside, so 0 to 10 is 11 pixels wide here,
// while DrawingQRect makes a TRect with the same edges 10 wide.
void SetRect(QRect* r, short left, short top, short right, short bottom) { r->setCoords(left, top, right, bottom); }
void SetRect(FRect* r, float left, float top, float right, float bottom) {
  r->top = top;
  r->left = left;
  r->bottom = bottom;
  r->right = right;
}
void SetRect(QRectF* r, float left, float top, float right, float bottom) {
  *r = QRectF(left, top, double(right) - left, double(bottom) - top);
}
void SetRect(FRect* r, FPoint& topLeft, FPoint& bottomRight) {
  r->top = topLeft.y;
  r->left = topLeft.x;
  r->bottom = bottomRight.y;
  r->right = bottomRight.x;
}

void OffsetRect(TRect* r, short dx, short dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}
void OffsetRect(QRect* r, short dx, short dy) { r->translate(dx, dy); }
void OffsetRect(FRect* r, float dx, float dy) {
  r->top += dy;
  r->bottom += dy;
  r->left += dx;
  r->right += dx;
}
void OffsetRect(QRectF* r, float dx, float dy) { r->translate(dx, dy); }

// Each side moves, so the width shrinks by twice dx; negative values enlarge. Nothing is clamped:
// a rectangle 4 wide inset by 3 ends with left beyond right.
void InsetRect(TRect* r, short dx, short dy) {
  r->left += dx;
  r->top += dy;
  r->right -= dx;
  r->bottom -= dy;
}
void InsetRect(QRect* r, short dx, short dy) {
  r->setCoords(r->left() + dx, r->top() + dy, r->right() - dx, r->bottom() - dy);
}
void InsetRect(FRect* r, float dx, float dy) {
  r->top += dy;
  r->left += dx;
  r->bottom -= dy;
  r->right -= dx;
}
void InsetRect(QRectF* r, float dx, float dy) {
  *r = QRectF(r->x() + dx, r->y() + dy, r->width() - 2.0 * dx, r->height() - 2.0 * dy);
}

// The result is complete before it is stored, so out may be a or b. Empty rectangles get no
// special treatment: one at the origin still stretches the union to the origin.
void UnionRect(TRect* a, TRect* b, TRect* out) {
  *out = TRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom));
}
// Works on the edges instead of using QRect::united, which leaves null rectangles out.
void UnionRect(QRect* a, QRect* b, QRect* out) {
  QRect u;
  u.setCoords(std::min(a->left(), b->left()), std::min(a->top(), b->top()), std::max(a->right(), b->right()),
              std::max(a->bottom(), b->bottom()));
  *out = u;
}
void UnionRect(FRect* a, FRect* b, FRect* out) {
  FRect u;
  u.top = std::min(a->top, b->top);
  u.left = std::min(a->left, b->left);
  u.bottom = std::max(a->bottom, b->bottom);
  u.right = std::max(a->right, b->right);
  *out = u;
}
// QRectF stores a size, so the far edges are rebuilt first: x 0 with width 4 and x 3 with width 5
// give max(4, 8) - 0 = 8.
void UnionRect(QRectF* a, QRectF* b, QRectF* out) {
  double x = std::min(a->x(), b->x());
  double y = std::min(a->y(), b->y());
  double w = std::max(a->x() + a->width(), b->x() + b->width()) - x;
  double h = std::max(a->y() + a->height(), b->y() + b->height()) - y;
  *out = QRectF(x, y, w, h);
}

// Touching edges count as inside, so a rectangle lies within itself.
bool RectInRect(TRect* inner, TRect* outer) {
  return inner->left >= outer->left && inner->top >= outer->top && inner->right <= outer->right &&
         inner->bottom <= outer->bottom;
}

namespace {
// All four edges belong to the rectangle, and one whose left exceeds its right contains nothing.
inline bool Inside(double x, double y, double left, double top, double right, double bottom) {
  return left <= x && x <= right && top <= y && y <= bottom;
}
inline bool Inside(double x, double y, const QRectF& r) {
  return Inside(x, y, r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}
inline bool Inside(double x, double y, const FRect& r) { return Inside(x, y, r.left, r.top, r.right, r.bottom); }
inline bool Inside(double x, double y, const TRect& r) { return Inside(x, y, r.left, r.top, r.right, r.bottom); }
// right() is the last pixel, so a QRect 10 wide from 0 accepts x up to 9, while a QRectF of the
// same size also accepts 10.
inline bool Inside(int x, int y, const QRect& r) {
  return r.left() <= x && x <= r.right() && r.top() <= y && y <= r.bottom();
}
}  // namespace

bool PtInRect(QPointF& p, QRectF* r) { return Inside(p.x(), p.y(), *r); }
bool PtInRect(QPointF& p, QRectF& r) { return Inside(p.x(), p.y(), r); }
// The point is cut towards zero before the test: 9.7 becomes 9 and still hits a rectangle ending
// at pixel 9, and -0.5 becomes 0.
bool PtInRect(QPointF& p, QRect* r) { return Inside(int(p.x()), int(p.y()), *r); }
bool PtInRect(QPointF& p, FRect* r) { return Inside(p.x(), p.y(), *r); }
bool PtInRect(QPointF& p, TRect* r) { return Inside(p.x(), p.y(), *r); }
bool PtInRect(QPoint& p, QRectF* r) { return Inside(double(p.x()), double(p.y()), *r); }
bool PtInRect(QPoint& p, QRectF& r) { return Inside(double(p.x()), double(p.y()), r); }
bool PtInRect(QPoint& p, QRect* r) { return Inside(p.x(), p.y(), *r); }
bool PtInRect(QPoint& p, QRect& r) { return Inside(p.x(), p.y(), r); }
bool PtInRect(QPoint& p, FRect* r) { return Inside(double(p.x()), double(p.y()), *r); }
bool PtInRect(QPoint& p, TRect* r) { return Inside(double(p.x()), double(p.y()), *r); }
bool PtInRect(QPoint& p, TRect& r) { return Inside(double(p.x()), double(p.y()), r); }
bool PtInRect(FPoint& p, FRect* r) { return Inside(p.x, p.y, *r); }
bool PtInRect(FPoint& p, FRect& r) { return Inside(p.x, p.y, r); }
bool PtInRect(FPoint& p, TRect* r) { return Inside(p.x, p.y, *r); }
bool PtInRect(FPoint& p, TRect& r) { return Inside(p.x, p.y, r); }
bool PtInRect(TPoint& p, FRect* r) { return Inside(p.x, p.y, *r); }
bool PtInRect(TPoint& p, TRect* r) { return Inside(p.x, p.y, *r); }
bool PtInRect(TPoint& p, TRect& r) { return Inside(p.x, p.y, r); }

// The right and bottom of a TRect lie one past the last pixel drawn: edges 0 and 10 become pixels
// 0 to 9, a QRect 10 wide.
QRect DrawingQRect(const TRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
QRectF DrawingQRectF(const TRect& r) {
  return QRectF(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
}
// Adds back the pixel that QRect's inclusive edges hide: pixels 0 to 9 become a width of 10.
QRectF DrawingQRectF(const QRect& r) {
  return QRectF(r.left(), r.top(), double(r.right()) - r.left() + 1, double(r.bottom()) - r.top() + 1);
}
// Both corners are cut towards zero and the far one is taken as the last pixel, so x 0 with width
// 10 covers pixels 0 to 10, 11 in all. paintRect for a QRectF pointer without a colour covers the
// same pixels.
QRect CutQRect(const QRectF& r) {
  return QRect(QPoint(int(r.x()), int(r.y())), QPoint(int(r.x() + r.width()), int(r.y() + r.height())));
}

// ---------------------------------------------------------------------------
// Pen and text

void RGBForeColor(QPainter& p, const RGBColorF* colour) {
  if (colour) SetPenColour(p, ToQColor(*colour));
}

namespace {
// A pointSize of -1 leaves the font alone, and bold is then ignored; 0 keeps the size but still
// applies bold. Bold is set when asked for but not taken away when false. Colour and font stay on
// the painter for later text. The point is the left end of the baseline, not the top of the
// letters.
void DrawTextAt(QPainter& p, const QPointF& at, const char* text, const RGBColorF* colour, int pointSize, bool bold) {
  if (colour) SetPenColour(p, ToQColor(*colour));
  if (pointSize != -1) {
    QFont font = p.font();
    if (bold) font.setWeight(QFont::Bold);
    if (pointSize > 0) font.setPointSize(pointSize);
    p.setFont(font);
  }
  p.drawText(at, QString::fromUtf8(text ? text : ""));
}
}  // namespace

// Cuts the position to whole pixels, 10.9 to 10; the QPointF form keeps the fraction.
void drawText(QPainter& p, float x, float y, const char* text, const RGBColorF* colour, int pointSize, bool bold) {
  DrawTextAt(p, QPointF(int(x), int(y)), text, colour, pointSize, bold);
}
void drawText(QPainter& p, QPointF& at, const char* text, const RGBColorF* colour, int pointSize, bool bold) {
  DrawTextAt(p, at, text, colour, pointSize, bold);
}
void drawText(QPainter& p, QPoint& at, const char* text, const RGBColorF* colour, int pointSize, bool bold) {
  DrawTextAt(p, QPointF(at), text, colour, pointSize, bold);
}

// Measures with the painter's current font, so set the font first. This is the width of the
// bounding rectangle, which can differ from the advance to the next character; the + 1 is there
// because right() is the last pixel.
int stringwidth(QPainter& p, const char* text) {
  if (!text || !*text) return 0;
  QRect r = p.fontMetrics().boundingRect(QString::fromUtf8(text));
  return r.right() - r.left() + 1;
}

// ---------------------------------------------------------------------------
// Rectangles

namespace {
// The width stays on the pen afterwards, unlike in FrameColoured, which ends at 1.
void FrameNoColour(QPainter& p, float width) { SetPenColourAndWidth(p, nullptr, width); }
// A null colour keeps the pen's own. The colour stays on the painter, but the width ends at 1
// whatever it was before, even when -1 asked for the pen's own width.
void FrameColoured(QPainter& p, const QRect& r, const RGBColorF* colour, float width) {
  QPen pen = p.pen();
  if (colour) pen.setColor(ToQColor(*colour));
  SetPenWidthIfValid(pen, width);
  p.setPen(pen);
  // drawRects also fills with the painter's current brush, so a bare outline needs a painter
  // without one.
  p.drawRects(&r, 1);
  SetPenWidth(p, 1.0f);
}
}  // namespace

// Qt strokes a rectangle one pen width larger than its size, so with a pen of 1 the edges 0 and 10
// give an outline on pixels 0 and 10.
void frameRect(QPainter& p, TRect& r, float width) {
  FrameNoColour(p, width);
  QRect q = DrawingQRect(r);
  p.drawRects(&q, 1);
}
void frameRect(QPainter& p, TRect* r, float width) { frameRect(p, *r, width); }
void frameRect(QPainter& p, QRect& r, float width) {
  FrameNoColour(p, width);
  p.drawRects(&r, 1);
}
void frameRect(QPainter& p, QRect* r, float width) { frameRect(p, *r, width); }
// Cut to whole pixels here, whereas the pointer form below draws the fractional rectangle as it
// is. The two forms that take a colour both cut.
void frameRect(QPainter& p, QRectF& r, float width) {
  FrameNoColour(p, width);
  QRect q = CutQRect(r);
  p.drawRects(&q, 1);
}
void frameRect(QPainter& p, QRectF* r, float width) {
  FrameNoColour(p, width);
  p.drawRects(r, 1);
}
void frameRect(QPainter& p, QRect& r, const RGBColorF* colour, float width) { FrameColoured(p, r, colour, width); }
void frameRect(QPainter& p, QRect* r, const RGBColorF* colour, float width) { FrameColoured(p, *r, colour, width); }
void frameRect(QPainter& p, QRectF& r, const RGBColorF* colour, float width) {
  FrameColoured(p, CutQRect(r), colour, width);
}
void frameRect(QPainter& p, QRectF* r, const RGBColorF* colour, float width) {
  FrameColoured(p, CutQRect(*r), colour, width);
}
void frameRect(QPainter& p, TRect& r, const RGBColorF* colour, float width) {
  FrameColoured(p, DrawingQRect(r), colour, width);
}
void frameRect(QPainter& p, TRect* r, const RGBColorF* colour, float width) {
  FrameColoured(p, DrawingQRect(*r), colour, width);
}

namespace {
// A QBrush made from a style alone is black, so the painter's own pen and brush play no part.
void FillBlack(QPainter& p, const QRectF& r) { p.fillRect(r, QBrush(Qt::SolidPattern)); }
// Null means black here, whereas in the frame functions it means the pen's present colour.
void FillColour(QPainter& p, const QRect& r, const RGBColorF* colour) {
  p.fillRect(r, QBrush(colour ? ToQColor(*colour) : QColor(Qt::black), Qt::SolidPattern));
}
}  // namespace

void paintRect(QPainter& p, TRect& r) { FillBlack(p, DrawingQRectF(r)); }
void paintRect(QPainter& p, TRect* r) { FillBlack(p, DrawingQRectF(*r)); }
void paintRect(QPainter& p, QRect& r) { FillBlack(p, DrawingQRectF(r)); }
void paintRect(QPainter& p, QRect* r) { FillBlack(p, DrawingQRectF(*r)); }
// Cuts both corners to whole pixels and includes the far one: x 2.5 with width 4 runs from 2 to
// int(6.5) = 6, so 5 pixels are filled.
void paintRect(QPainter& p, QRectF* r) {
  int x1 = int(r->x()), y1 = int(r->y());
  int x2 = int(r->x() + r->width()), y2 = int(r->y() + r->height());
  FillBlack(p, QRectF(x1, y1, double(x2) - x1 + 1, double(y2) - y1 + 1));
}
void paintRect(QPainter& p, TRect& r, const RGBColorF* colour) { FillColour(p, DrawingQRect(r), colour); }
void paintRect(QPainter& p, TRect* r, const RGBColorF* colour) { FillColour(p, DrawingQRect(*r), colour); }
void paintRect(QPainter& p, QRect& r, const RGBColorF* colour) { FillColour(p, r, colour); }
void paintRect(QPainter& p, QRect* r, const RGBColorF* colour) { FillColour(p, *r, colour); }
void paintRect(QPainter& p, QRectF& r, const RGBColorF* colour) { FillColour(p, CutQRect(r), colour); }
void paintRect(QPainter& p, QRectF* r, const RGBColorF* colour) { FillColour(p, CutQRect(*r), colour); }

// ---------------------------------------------------------------------------
// Ovals

void frameOval(QPainter& p, TRect& r, float width) {
  FrameNoColour(p, width);
  p.drawEllipse(DrawingQRect(r));
}
void frameOval(QPainter& p, TRect* r, float width) { frameOval(p, *r, width); }
void frameOval(QPainter& p, QRect& r, float width) {
  FrameNoColour(p, width);
  p.drawEllipse(r);
}
void frameOval(QPainter& p, QRect* r, float width) { frameOval(p, *r, width); }

namespace {
// Only a positive width is applied, so 0 and -1 both keep the pen's own. Unlike FrameColoured,
// this leaves the new width on the pen.
void FrameOvalColoured(QPainter& p, const QRect& r, const RGBColorF* colour, float width) {
  QPen pen = p.pen();
  if (width > 0.0f) pen.setWidthF(width);
  if (colour) pen.setColor(ToQColor(*colour));
  p.setPen(pen);
  p.drawEllipse(r);
}
// One rounded diameter serves both sides, so the box stays square even where the corner rounds:
// centre 10 and radius 2.5 give a corner at inear(7.5) = 8 and a side of 5.
QRect CentreRect(float x, float y, float radius) {
  int d = inear(2.0f * radius);
  return QRect(inear(x - radius), inear(y - radius), d, d);
}
}  // namespace

void frameOval(QPainter& p, QRect* r, const RGBColorF* colour, float width) { FrameOvalColoured(p, *r, colour, width); }
void frameOval(QPainter& p, TRect* r, const RGBColorF* colour, float width) {
  FrameOvalColoured(p, DrawingQRect(*r), colour, width);
}
// A width of 0 is applied here, unlike in the rectangle forms, and gives Qt's cosmetic pen, one
// pixel wide at any scale. Colour and width stay on the pen. The circle functions below pass
// through here.
void frameOval(QPainter& p, float x, float y, float radius, const RGBColorF* colour, float width) {
  SetPenColourAndWidth(p, colour, width);
  p.drawEllipse(CentreRect(x, y, radius));
}
void frameCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour, float width) {
  frameOval(p, x, y, radius, colour, width);
}
void frameCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour, float width) {
  frameOval(p, float(c.x), float(c.y), radius, colour, width);
}
void drawCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour, float width) {
  frameOval(p, x, y, radius, colour, width);
}
void drawCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour, float width) {
  frameOval(p, float(c.x), float(c.y), radius, colour, width);
}

namespace {
// Fills the ellipse through a path with a solid brush; when `setBrush` the brush is
// also the painter's during the fill. Pen and brush end as they were.
void FillEllipse(QPainter& p, const QRectF& r, const QColor& colour, bool setBrush) {
  // fillPath draws no outline, so the pen cannot enlarge the disc as it would with drawEllipse.
  QPainterPath path;
  path.addEllipse(r);
  QBrush brush(colour, Qt::SolidPattern);
  if (setBrush) {
    QBrush old = p.brush();
    p.setBrush(brush);
    p.fillPath(path, brush);
    p.setBrush(old);
  } else {
    p.fillPath(path, brush);
  }
}
// Takes the colour of the painter's brush but forces the solid style on a copy, so even a painter
// set to no brush gets a filled oval.
void FillEllipseWithPainterBrush(QPainter& p, const QRectF& r) {
  QPainterPath path;
  path.addEllipse(r);
  QBrush old = p.brush();
  QBrush brush = old;
  brush.setStyle(Qt::SolidPattern);
  p.setBrush(brush);
  p.fillPath(path, brush);
  p.setBrush(old);
}
}  // namespace

void paintOval(QPainter& p, TRect& r, QColor& colour) { FillEllipse(p, DrawingQRectF(r), colour, false); }
void paintOval(QPainter& p, TRect* r, QColor& colour) { FillEllipse(p, DrawingQRectF(*r), colour, true); }
void paintOval(QPainter& p, QRect& r, QColor& colour) { FillEllipse(p, DrawingQRectF(r), colour, true); }
void paintOval(QPainter& p, QRect* r, QColor& colour) { FillEllipse(p, DrawingQRectF(*r), colour, true); }
// A null colour gives black, while the forms without a colour argument use the colour of the
// painter's brush.
void paintOval(QPainter& p, QRect* r, const RGBColorF* colour) {
  FillEllipse(p, DrawingQRectF(*r), colour ? ToQColor(*colour) : QColor(Qt::black), true);
}
void paintOval(QPainter& p, TRect* r, const RGBColorF* colour) {
  FillEllipse(p, DrawingQRectF(*r), colour ? ToQColor(*colour) : QColor(Qt::black), true);
}
void paintOval(QPainter& p, TRect& r) { FillEllipseWithPainterBrush(p, DrawingQRectF(r)); }
void paintOval(QPainter& p, TRect* r) { FillEllipseWithPainterBrush(p, DrawingQRectF(*r)); }
void paintOval(QPainter& p, QRect& r) { FillEllipseWithPainterBrush(p, DrawingQRectF(r)); }
void paintOval(QPainter& p, QRect* r) { FillEllipseWithPainterBrush(p, DrawingQRectF(*r)); }
// Uses the same rounded box as frameOval, so a disc and an outline with equal centre and radius
// line up.
void paintOval(QPainter& p, float x, float y, float radius, const RGBColorF* colour) {
  FillEllipse(p, QRectF(CentreRect(x, y, radius)), colour ? ToQColor(*colour) : QColor(Qt::black), true);
}
void fillCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour) {
  paintOval(p, x, y, radius, colour);
}
void fillCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour) {
  paintOval(p, float(c.x), float(c.y), radius, colour);
}
void paintCircle(QPainter& p, float x, float y, float radius, const RGBColorF* colour) {
  paintOval(p, x, y, radius, colour);
}
void paintCircle(QPainter& p, FPoint& c, float radius, const RGBColorF* colour) {
  paintOval(p, float(c.x), float(c.y), radius, colour);
}

// ---------------------------------------------------------------------------
// Arcs

namespace {
// drawArc wants a start and a span in sixteenths of a degree, counted counter-clockwise from three
// o'clock: 90 to 180 becomes start 1440, span 1440. An end below the start gives a negative span
// and runs clockwise.
void DrawArc(QPainter& p, const QRect& r, float start, float end) {
  p.drawArc(DrawingQRectF(r), int(start * 16.0f), int((end - start) * 16.0f));
}
}  // namespace

// save and restore bracket the drawing, so the pen comes back exactly as it was. A width of 0 or
// less draws with the pen's own.
void frameArc(QPainter& p, QRect r, float start, float end, float width) {
  p.save();
  if (width > 0.0f) SetPenWidth(p, width);
  DrawArc(p, r, start, end);
  if (width > 0.0f) SetPenWidth(p, 1.0f);
  p.restore();
}
void frameArc(QPainter& p, QRect* r, float start, float end, float width) { frameArc(p, *r, start, end, width); }
// No save here: the colour and any positive width stay on the pen for later drawing.
void frameArc(QPainter& p, QRect* r, float start, float end, const RGBColorF* colour, float width) {
  QPen pen = p.pen();
  if (width > 0.0f) pen.setWidthF(width);
  if (colour) pen.setColor(ToQColor(*colour));
  p.setPen(pen);
  DrawArc(p, *r, start, end);
}

// ---------------------------------------------------------------------------
// Lines

void drawLine(QPainter& p, float x1, float y1, float x2, float y2, const RGBColorF* colour) {
  // The colour stays on the pen, and the ends are cut to whole pixels towards zero, so 3.9 becomes
  // 3.
  if (colour) SetPenColour(p, ToQColor(*colour));
  p.drawLine(QLine(int(x1), int(y1), int(x2), int(y2)));
}

namespace {
// Here 1 is the value that leaves the width alone: after a thick pen has been set, a call with
// width 1 still draws thick. Any other value ends with the pen at 1, including -1, which draws
// with the pen's own width first.
void FloatLineWidthNot1(QPainter& p, const QLineF& l, float width, const QColor* colour) {
  QPen pen = p.pen();
  if (colour) pen.setColor(*colour);
  if (width != 1.0f) SetPenWidthIfValid(pen, width);
  p.setPen(pen);
  p.drawLine(l);
  if (width != 1.0f) SetPenWidth(p, 1.0f);
}
}  // namespace

// Keeps fractional ends, unlike the forms without a width or without a colour argument, which cut
// them to whole pixels.
void drawLine(QPainter& p, float x1, float y1, float x2, float y2, float width, const RGBColorF* colour) {
  QColor c;
  if (colour) c = ToQColor(*colour);
  FloatLineWidthNot1(p, QLineF(x1, y1, x2, y2), width, colour ? &c : nullptr);
}
void drawLine(QPainter& p, float x1, float y1, float x2, float y2, float width, TRGBColor* colour) {
  QColor c;
  if (colour) ConvertRGBColorToQColor(colour, &c);
  FloatLineWidthNot1(p, QLineF(x1, y1, x2, y2), width, colour ? &c : nullptr);
}
// Follows the -1 convention, not that of FloatLineWidthNot1: -1 leaves the width alone before and
// after, while 1 really sets it to 1.
void drawLine(QPainter& p, float x1, float y1, float x2, float y2, float width) {
  SetPenColourAndWidth(p, nullptr, width);
  p.drawLine(QLine(int(x1), int(y1), int(x2), int(y2)));
  if (width != -1.0f) SetPenWidth(p, 1.0f);
}

namespace {
// A template so that QLine stays in whole pixels and QLineF keeps its fractions. With -1 the pen
// width is untouched; any other value leaves it at 1, while the colour persists.
template <class Line>
void LineWidthNotMinus1(QPainter& p, const Line& l, float width, const RGBColorF* colour) {
  SetPenColourAndWidth(p, colour, width);
  p.drawLine(l);
  if (width != -1.0f) SetPenWidth(p, 1.0f);
}
}  // namespace

void drawLine(QPainter& p, QPointF& a, QPointF& b, float width, const RGBColorF* colour) {
  LineWidthNotMinus1(p, QLineF(a, b), width, colour);
}
void drawLine(QPainter& p, QPoint& a, QPoint& b, float width, const RGBColorF* colour) {
  LineWidthNotMinus1(p, QLine(a, b), width, colour);
}

namespace {
// A colour copy for a later paint event (the caller's record may be gone by then).
struct ColourCopy {
  bool has = false;
  RGBColorF value;
  explicit ColourCopy(const RGBColorF* c) : has(c != nullptr) {
    if (c) value = *c;
  }
  // Points into this copy, so the result is valid as long as the closure that holds it. Null again
  // stands for no colour, which keeps the pen's own.
  const RGBColorF* get() const { return has ? &value : nullptr; }
};
}  // namespace

// The points come by reference and may be gone when the event arrives, so the closure holds
// copies. It is mutable because the painter form takes its points by non-const reference.
void drawLine(QWidget* w, QPointF& a, QPointF& b, float width, const RGBColorF* colour) {
  ColourCopy c(colour);
  QPointF pa = a, pb = b;
  PaintOnWidget(w, [=](QPainter& p) mutable { drawLine(p, pa, pb, width, c.get()); });
}
void drawLine(QWidget* w, QPoint& a, QPoint& b, float width, const RGBColorF* colour) {
  ColourCopy c(colour);
  QPoint pa = a, pb = b;
  PaintOnWidget(w, [=](QPainter& p) mutable { drawLine(p, pa, pb, width, c.get()); });
}
// Sets no pen. Queued drawings share one painter, so this line takes the colour and width left by
// those queued before it.
void drawLine(QWidget* w, float x1, float y1, float x2, float y2) {
  PaintOnWidget(w, [=](QPainter& p) { p.drawLine(QLineF(x1, y1, x2, y2)); });
}
// Having no width, this reaches the form that cuts the ends to whole pixels, unlike the one above.
void drawLine(QWidget* w, float x1, float y1, float x2, float y2, const RGBColorF* colour) {
  ColourCopy c(colour);
  PaintOnWidget(w, [=](QPainter& p) { drawLine(p, x1, y1, x2, y2, c.get()); });
}
void drawLine(QWidget* w, float x1, float y1, float x2, float y2, float width, const RGBColorF* colour) {
  ColourCopy c(colour);
  PaintOnWidget(w, [=](QPainter& p) { drawLine(p, x1, y1, x2, y2, width, c.get()); });
}

// ---------------------------------------------------------------------------
// Crosses

namespace {
// size is the length of one arm, so a cross of size 3 spans 6. Both strokes use the same pen, and
// the width is put to 1 after the second.
void CrossF(QPainter& p, double x, double y, const RGBColorF* colour, float size, float width) {
  SetPenColourAndWidth(p, colour, width);
  p.drawLine(QLineF(x - size, y, x + size, y));
  p.drawLine(QLineF(x, y - size, x, y + size));
  if (width != -1.0f) SetPenWidth(p, 1.0f);
}
// The ends are cut towards zero separately, so a fractional size can give uneven arms: x 10 with
// size 2.5 runs from 7 to 12.
void CrossI(QPainter& p, const QPoint& at, const RGBColorF* colour, float size, float width) {
  SetPenColourAndWidth(p, colour, width);
  float x = at.x(), y = at.y();
  p.drawLine(QLine(int(x - size), int(y), int(x + size), int(y)));
  p.drawLine(QLine(int(x), int(y - size), int(x), int(y + size)));
  if (width != -1.0f) SetPenWidth(p, 1.0f);
}
}  // namespace

void drawCross(QPainter& p, FPoint& at, float size, float width) { CrossF(p, at.x, at.y, nullptr, size, width); }
void drawCross(QPainter& p, QPointF& at, float size, float width) { CrossF(p, at.x(), at.y(), nullptr, size, width); }
void drawCross(QPainter& p, float x, float y, float size, float width) { CrossF(p, x, y, nullptr, size, width); }
void drawCross(QPainter& p, QPoint& at, float size, float width) { CrossI(p, at, nullptr, size, width); }
void drawCross(QPainter& p, FPoint& at, const RGBColorF* colour, float size, float width) {
  CrossF(p, at.x, at.y, colour, size, width);
}
void drawCross(QPainter& p, QPointF& at, const RGBColorF* colour, float size, float width) {
  CrossF(p, at.x(), at.y(), colour, size, width);
}
void drawCross(QPainter& p, QPoint& at, const RGBColorF* colour, float size, float width) {
  CrossI(p, at, colour, size, width);
}
void drawCross(QPainter& p, float x, float y, const RGBColorF* colour, float size, float width) {
  CrossF(p, x, y, colour, size, width);
}
// The centre is copied for the later paint event, and the closure is mutable because drawCross
// takes it by non-const reference.
void drawCross(QWidget* w, FPoint& at, float size, float width) {
  FPoint c = at;
  PaintOnWidget(w, [=](QPainter& p) mutable { drawCross(p, c, size, width); });
}
void drawCross(QWidget* w, QPointF& at, float size, float width) {
  QPointF c = at;
  PaintOnWidget(w, [=](QPainter& p) mutable { drawCross(p, c, size, width); });
}
void drawCross(QWidget* w, QPoint& at, float size, float width) {
  QPoint c = at;
  PaintOnWidget(w, [=](QPainter& p) mutable { drawCross(p, c, size, width); });
}
// Plain numbers are captured by value, so no copies are needed. With a null colour in the painter
// form, the cross takes whatever pen colour earlier queued drawings left.
void drawCross(QWidget* w, float x, float y, float size, float width) {
  PaintOnWidget(w, [=](QPainter& p) { drawCross(p, x, y, size, width); });
}
