/*
 * Turns mouse positions in a graph window into curve read-outs and calibrated lengths, and draws
 * them. A marker keeps both graph and window coordinates: clicks and drags set the window column,
 * from which graph x and y are looked up, and drawing maps them back. In a graph window that
 * window does the mapping; elsewhere the marker uses its own scales, which must be set before any
 * x or y is derived. A ruler stores only graph coordinates, and the part code left by its hit test
 * decides what the next mouse move changes. After a drag both pass their x to the line trace and
 * ask for a repaint.
 */
#include "imagewindow/GraphMarkers.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/TWindow.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "image/TImage.h"
#include "imagewindow/GraphWindowLinks.h"
#include "imagewindow/Plotting.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"

namespace {

// Unit texts are kept to 7 characters.
void CopyUnit(char (&to)[8], const char* from) {
  // Clearing all eight bytes first guarantees the terminator, since at most seven are copied. A
  // null source leaves an empty unit, which the read-outs print without a gap.
  std::memset(to, 0, sizeof to);
  if (from) std::memcpy(to, from, strnlen(from, sizeof to - 1));
}

QPoint Rounded(QMouseEvent* event) {
  const QPointF p = event->position();
  return QPoint(inear(p.x()), inear(p.y()));
}

// Null for a null widget, a widget that is no TWindow, or a window of another kind. The static
// cast relies on the kind tag alone, so only a TGraphWindow may carry 'igrf'.
TGraphWindow* AsGraph(QWidget* w) {
  auto* window = dynamic_cast<TWindow*>(w);
  if (!window || window->kind != FourCC("igrf")) return nullptr;
  return static_cast<TGraphWindow*>(window);
}

// The y row of the window's chosen curve, or null.
float* ChosenYRow(TGraphWindow* g) {
  if (!g->graphData || g->numGraphs <= 0) return nullptr;
  // The array holds the x rows of all curves first, then their y rows. With 3 curves of width 100
  // and curve 1 chosen, the row starts at element (3 + 1) * 100 = 400. A choice out of range is
  // clamped to the nearest existing curve.
  const int64_t c = std::clamp<int64_t>(g->chosenGraph, 0, g->numGraphs - 1);
  return g->graphData->data + size_t(g->numGraphs + c) * size_t(g->DataWidth());
}

// With lo above hi this returns lo, where std::clamp would be undefined.
double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

// Repaints a window: through its update operation (which brings it to the front).
void Repaint(TWindow* w) {
  if (w) w->update();
}

}  // namespace

// ---------------------------------------------------------------------------
// TGraphMarker

TGraphMarker::TGraphMarker(TWindow* window, QPoint& point, TRect& plot, float* data, short n, float x0, float x1,
                           float y0, float y1, float divisor, const char* xu, const char* yu)
    : hitRect(plot), plotRect(plot), xmin(x0), xmax(x1), ymin(y0), ymax(y1), yDivisor(divisor), yData(data),
      count(n), ownerWindow(window) {
  CopyUnit(xUnit, xu);
  CopyUnit(yUnit, yu);
  windowX = point.x();
  hitRect.left = point.x() - 2;
  hitRect.right = point.x() + 2;
  SetScales();
  // The plot's left edge stands for xmin. With a plot from 50 to 250 and x from 0 to 100, one
  // pixel is 0.5, so a click at column 150 gives x = 50.
  x = (point.x() - plot.left) * xPerPixel + xmin;
  if (TGraphWindow* g = Graph()) {
    // The window's lookup replaces the x just computed by a position on the curve. Mapping that
    // back puts the line on the data point rather than on the clicked pixel, and the trace is told
    // last so that it gets the final x.
    g->GetGraphXYDataFromWindowPosition(point.x(), point.y(), x, y);
    g->GetWindowPositionFromGraphXY(x, y, windowX, windowY);
    TellLineTrace();
  } else {
    YFromSample();
  }
  Repaint(ownerWindow);
}

// Without a given plot rectangle, a margin of one tenth of the window on each side is assumed: a
// window 500 wide gets a margin of 50 pixels. windowX and windowY must be set before Update, which
// looks up x and y from them.
TGraphMarker::TGraphMarker(TGraphWindow* window, QPoint& point) : ownerWindow(window) {
  plotRect = TRect(0, 0, window->width(), window->height());
  InsetRect(&plotRect, short(window->width() / 10), short(window->height() / 10));
  hitRect = plotRect;
  hitRect.left = point.x() - 2;
  hitRect.right = point.x() + 2;
  yDivisor = 1.0f;
  windowX = point.x();
  windowY = point.y();
  CopyUnit(xUnit, window->xAxisTitle);
  CopyUnit(yUnit, window->yAxisTitle);
  Update();
  window->GetWindowPositionFromGraphXY(x, y, windowX, windowY);
  Repaint(ownerWindow);
}

// The owner window must still exist here, because Graph() inspects it; delete the marker before
// its window goes.
TGraphMarker::~TGraphMarker() {
  if (TGraphWindow* g = Graph())
    if (g->lineTrace) TraceRemoveMarkerPosition(g->lineTrace);
  // Only a repaint: the window may be closing.
  if (ownerWindow) ownerWindow->QWidget::update();
}

TGraphWindow* TGraphMarker::Graph() const { return AsGraph(ownerWindow); }

void TGraphMarker::SetScales() {
  const double width = plotRect.right - plotRect.left;
  const double height = plotRect.bottom - plotRect.top;
  // A plot without width gets scale 0 instead of a division by zero, so every column then reads as
  // xmin.
  xPerPixel = width != 0 ? (xmax - xmin) / width : 0.0;
  pixelsPerY = ymax != ymin ? height / (ymax - ymin) : 0.0;
  // One sample per unit of x means that x is a sample number: 100 samples over 0..99 give 99 == 99
  // and whole-number read-outs, while 100 samples over 0..20 give decimals.
  integerX = inear(xmax - xmin) == count - 1;
}

void TGraphMarker::YFromSample() {
  // A graph whose x range has no extent has no sample under the marker.
  if (!yData || count <= 0 || xmax == xmin) return;
  // The position within the range selects the nearest sample: with 101 samples over 0..50, x =
  // 12.5 gives 100 * 12.5 / 50 = 25. The clamp keeps an x outside the range on the first or last
  // sample.
  const int64_t index = inear(double(count - 1) * (x - xmin) / (xmax - xmin));
  const int64_t i = std::clamp<int64_t>(index, 0, count - 1);
  y = yData[i];
  // Window rows grow downwards, hence the subtraction from the bottom edge. A y range without
  // extent has scale 0 and puts the square on that edge.
  windowY = plotRect.bottom - (y - ymin) * pixelsPerY;
}

void TGraphMarker::TellLineTrace() {
  // A marker has one position, so -1 goes where a ruler passes its second end.
  if (TGraphWindow* g = Graph()) g->ShowMarkerPositionOnLineTrace(float(x), -1.0f);
}

void TGraphMarker::Update() {
  TGraphWindow* g = Graph();
  // In other windows the marker keeps the data and range it was constructed with.
  if (!g) return;
  xmin = g->dataXMin;
  xmax = g->dataXMax;
  ymin = g->dataYMin;
  ymax = g->dataYMax;
  // The window may have replaced its data: follow it.
  yData = ChosenYRow(g);
  // The field is 64 bits wide, so the full width is taken here, whatever count the constructor was
  // given.
  count = g->DataWidth();
  SetScales();
  // The lookup starts from the stored window position, not from the old x. When the range changes,
  // the marker therefore holds its place on screen and reads a new x.
  g->GetGraphXYDataFromWindowPosition(windowX, windowY, x, y);
  TellLineTrace();
}

// Changes the upper end of the x range while the marker stays in its pixel column. With xmin 0 and
// the marker in the middle of the plot, lowering the maximum from 100 to 50 moves x from 50 to 25.
// The y scale does not depend on it and is left alone.
void TGraphMarker::SetMax(float v) {
  xmax = v;
  const double width = plotRect.right - plotRect.left;
  xPerPixel = width != 0 ? (xmax - xmin) / width : 0.0;
  x = (windowX - plotRect.left) * xPerPixel + xmin;
  if (!yData || count <= 0 || xmax == xmin) return;
  const int64_t index = inear(double(count - 1) * (x - xmin) / (xmax - xmin));
  // An x beyond the samples leaves y and its row as they were, unlike YFromSample, which takes the
  // end sample.
  if (index < 0 || index > count - 1) return;
  y = yData[index];
  windowY = plotRect.bottom - (y - ymin) * pixelsPerY;
}

void TGraphMarker::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = Rounded(event);
  // The strip tested is the one left by the last Shift, which centres it on the pointer's column
  // again.
  if (PtInRect(p, &hitRect)) Shift(p);
}

void TGraphMarker::Shift(QPoint& p) {
  // Limits the column to the plot, so a drag past an edge leaves the marker standing on that edge.
  const int a = std::max(plotRect.left, std::min(plotRect.right, p.x()));
  hitRect.left = a - 2;
  hitRect.right = a + 2;
  if (TGraphWindow* g = Graph()) {
    g->GetGraphXYDataFromWindowPosition(a, p.y(), x, y);
    // The line goes to the column of the point found on the curve, while the grab strip stays
    // around the pointer.
    g->GetWindowPositionFromGraphXY(x, y, windowX, windowY);
    Repaint(ownerWindow);
    TellLineTrace();
    return;
  }
  // Here x follows the pixel column exactly and only y is taken from the nearest sample.
  windowX = a;
  x = (a - plotRect.left) * xPerPixel + xmin;
  YFromSample();
  Repaint(ownerWindow);
}

// A unit stands a space apart from its number ("-74.4772 Counts").
std::string TGraphMarker::XReadOut() const {
  const char* gap = xUnit[0] ? " " : "";
  return integerX ? FormatText("%d%s%s", inear(x), gap, xUnit) : FormatText("%.2f%s%s", x, gap, xUnit);
}

std::string TGraphMarker::YReadOut() const {
  // A divisor of 0 prints y undivided. With y = 300 and divisor 4 the text starts with "75.0000".
  return FormatText("%.4f%s%s", yDivisor != 0 ? y / yDivisor : y, yUnit[0] ? " " : "", yUnit);
}

void TGraphMarker::Draw(QPainter& painter) {
  // Zooming or resizing changes the window's mapping, so the pixel position is derived again from
  // x and y at each drawing.
  if (TGraphWindow* g = Graph()) g->GetWindowPositionFromGraphXY(x, y, windowX, windowY);
  // Where the curve leaves the displayed range, the square stays at the plot's edge.
  windowY = Clamp(windowY, plotRect.top, plotRect.bottom);
  const QFont saved = painter.font();
  QFont font = saved;
  font.setPointSize(9);
  painter.setFont(font);
  black(painter);
  painter.drawLine(QLineF(windowX, hitRect.top, windowX, hitRect.bottom));
  const int left = int(windowX - 3), top = int(windowY - 3), right = int(windowX + 3), bottom = int(windowY + 3);
  const QBrush brush = painter.brush();
  // Without a brush the square is only an outline and the curve shows through. Brush and font are
  // put back afterwards for whatever is drawn next.
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(left, top, right - left, bottom - top));
  painter.setBrush(brush);
  drawText(painter, float(windowX + 2), float(hitRect.bottom - 10), XReadOut().c_str(), nullptr, -1, false);
  // The y read-out sits a tenth of the plot height below its top: top 100 and bottom 300 give 300
  // - 0.9 * 200 = 120.
  drawText(painter, float(windowX + 4), float(plotRect.bottom + 0.9 * (plotRect.top - plotRect.bottom)),
           YReadOut().c_str(), nullptr, -1, false);
  painter.setFont(saved);
}

// ---------------------------------------------------------------------------
// TGraphRuler

std::string GraphRulerLengthText(int unitKind, bool integerX, double length, float scale) {
  // The scale is the unit length of one pixel: 5 nm at 0.25 nm per pixel writes "5.000 nm (20.0
  // Px)". A scale of 0 gives the length itself, avoiding the division.
  const double pixels = scale != 0 ? length / scale : length;
  switch (unitKind) {
    case 0: return integerX ? FormatText("%d Px", inear(length)) : FormatText("%.1f Px", length);
    case 1: return FormatText("%.2f A (%.1f Px)", length, pixels);
    case 2: return FormatText("%.3f nm (%.1f Px)", length, pixels);
    case 3: return FormatText("%.3f 1/Px (%.1f Px)", length, pixels);
    case 4: return FormatText("%.3f 1/A (%.1f Px)", length, pixels);
    case 5: return FormatText("%.4f 1/nm (%.1f Px)", length, pixels);
    default: return std::string();
  }
}

TGraphRuler::TGraphRuler(QPoint& point, TWindow* window, RGBColorF* c) : TObject(window) {
  objectType = FourCC("RulR");
  SetInfo("Ruler");
  colour = c ? *c : RGBred;
  graphWindow = AsGraph(window);
  // Must follow the assignment of graphWindow, through which the trace is reached.
  ForgetLineTrace();
  if (TGraphWindow* g = graphWindow) {
    image = g->image;
    // Without a source image the defaults stay, scale 1 and unit kind 0, and lengths are written
    // in pixels.
    if (image) {
      scale = image->scaleX;
      unitKind = image->unitKind;
    }
    integerX = g->DataWidth() == inear(g->dataXMax - g->dataXMin) + 1;
    double gx = 0, gy = 0;
    g->GetGraphXYFromWindowPosition(point.x(), point.y(), gx, gy);
    grabX = float(gx);
    // Both ends start at the click, so a ruler that is never drawn out keeps length zero, which
    // GraphRulerHasZeroLength detects.
    x1 = x2 = gx;
    y = g->displayYMin + 0.9 * (double(g->displayYMax) - g->displayYMin);
  }
  partCode = 11;  // the mouse draws out the second end while the button is down
}

TGraphRuler::~TGraphRuler() = default;

void TGraphRuler::ForgetLineTrace() {
  if (graphWindow && graphWindow->lineTrace) TraceRemoveMarkerPosition(graphWindow->lineTrace);
}

void TGraphRuler::TellLineTrace() {
  if (graphWindow) graphWindow->ShowMarkerPositionOnLineTrace(float(x1), float(x2));
}

double TGraphRuler::ClampToData(double v) const {
  if (!graphWindow) return v;
  // The limits are those of the whole data, not of the part currently displayed.
  return Clamp(v, graphWindow->dataXMin, graphWindow->dataXMax);
}

// Moves both ends and keeps their signed distance, even at the limits. With data over 0..100 and
// ends 70 and 90, a request for 95 clamps the second end from 115 to 100 and sets the first to 80.
void TGraphRuler::MoveBodyTo(double firstEnd) {
  const double length = x2 - x1;
  const double first = ClampToData(firstEnd);
  x2 = ClampToData(first + length);
  x1 = x2 - length;
}

bool TGraphRuler::InHandles(QPoint& p) {
  if (!graphWindow) return false;
  const double ends[2] = {x1, x2};
  for (int i = 0; i < 2; ++i) {
    double wx = 0, wy = 0;
    graphWindow->GetWindowPositionFromGraphXY(ends[i], y, wx, wy);
    if (std::fabs(p.x() - wx) <= 6 && std::fabs(p.y() - wy) <= 6) {
      // Codes 10 and 11 name the first and second end for mouseMoveEvent. When both ends coincide
      // the first wins. A miss leaves the code unchanged, so InObject clears it beforehand.
      partCode = i == 0 ? 10 : 11;
      return true;
    }
  }
  return false;
}

bool TGraphRuler::InObject(QPoint& p) {
  partCode = 0;
  if (!graphWindow) return false;
  // The handles come first because they overlap the ends of the arrow, which would otherwise be
  // taken as a hit on the body.
  if (InHandles(p)) return true;
  double wx1 = 0, wx2 = 0, wy = 0;
  graphWindow->GetWindowPositionFromGraphXY(x1, y, wx1, wy);
  graphWindow->GetWindowPositionFromGraphXY(x2, y, wx2, wy);
  // The ends may lie in either order, since one can be dragged past the other.
  if (p.x() >= std::min(wx1, wx2) && p.x() <= std::max(wx1, wx2) && std::fabs(p.y() - wy) <= 4) {
    double gx = 0, gy = 0;
    graphWindow->GetGraphXYFromWindowPosition(p.x(), p.y(), gx, gy);
    grabX = float(gx);
    partCode = 1;
    return true;
  }
  return false;
}

bool TGraphRuler::mousePressEvent(QMouseEvent* event, int) {
  QPoint p = Rounded(event);
  ForgetLineTrace();
  // The hit test also sets partCode and grabX, on which the following moves depend. A press beside
  // the ruler deselects it and clears the code, yet still returns true.
  selected = InObject(p);
  TellLineTrace();
  return true;
}

bool TGraphRuler::mouseMoveEvent(QMouseEvent* event, int) {
  if (!graphWindow || partCode == 0) return false;
  const QPoint p = Rounded(event);
  double gx = 0, gy = 0;
  graphWindow->GetGraphXYFromWindowPosition(p.x(), p.y(), gx, gy);
  switch (partCode) {
    case 1:
      // Moves by the distance since the last event. grabX then takes the current position, or the
      // next event would add the same distance again.
      MoveBodyTo(x1 + (gx - grabX));
      grabX = float(gx);
      break;
    case 10: x1 = ClampToData(gx); break;
    case 11: x2 = ClampToData(gx); break;
    default: return false;
  }
  TellLineTrace();
  Repaint(graphWindow);
  selected = true;
  return true;
}

void TGraphRuler::Shift(short dx, short) {
  if (dx == 0 || !graphWindow) return;
  double wx = 0, wy = 0;
  // dx is in pixels, so the first end goes to window coordinates, is shifted there and mapped
  // back; a step looks the same at any zoom. Vertical shifts are ignored because Draw fixes the
  // row.
  graphWindow->GetWindowPositionFromGraphXY(x1, y, wx, wy);
  double gx = 0, gy = 0;
  graphWindow->GetGraphXYFromWindowPosition(wx + dx, wy, gx, gy);
  MoveBodyTo(gx);
  TellLineTrace();
  Repaint(graphWindow);
}

void TGraphRuler::Select(bool on) {
  selected = on;
  if (on) TellLineTrace();
}

double TGraphRuler::Length() {
  if (!graphWindow) return std::fabs(x2 - x1);
  // Works on copies: the snapping affects the measured length, while x1 and x2 stay where the user
  // put them.
  double ends[2] = {x1, x2};
  for (double& end : ends) {
    double wx = 0, wy = 0, gy = 0;
    graphWindow->GetWindowPositionFromGraphXY(end, y, wx, wy);
    graphWindow->GetGraphXYDataFromWindowPosition(wx, wy, end, gy);
  }
  return std::fabs(ends[1] - ends[0]);
}

void TGraphRuler::Draw(QPainter& painter) {
  if (!graphWindow) return;
  // The window may have replaced its image since the ruler was made.
  image = graphWindow->image;
  if (!image) return;
  const double bottom = graphWindow->displayYMin, top = graphWindow->displayYMax;
  // The arrow stays nine tenths up the displayed range after a zoom: a range of 0..200 gives 180.
  // Hit tests use this y, so they match the arrow as last drawn.
  y = bottom + 0.9 * (top - bottom);
  double ax = 0, aBottom = 0, aTop = 0, bx = 0, row = 0, unused = 0;
  graphWindow->GetWindowPositionFromGraphXY(x1, bottom, ax, aBottom);
  graphWindow->GetWindowPositionFromGraphXY(x1, top, unused, aTop);
  graphWindow->GetWindowPositionFromGraphXY(x2, y, bx, row);
  RGBForeColor(painter, &colour);
  painter.drawLine(QLineF(ax, aBottom, ax, aTop));
  painter.drawLine(QLineF(bx, aBottom, bx, aTop));
  painter.drawLine(QLineF(ax, row, bx, row));
  // Sorting the columns makes both arrowheads point outwards whichever end lies on the left.
  const double lo = std::min(ax, bx), hi = std::max(ax, bx);
  painter.drawLine(QLineF(lo, row, lo + 8, row - 4));
  painter.drawLine(QLineF(lo, row, lo + 8, row + 4));
  painter.drawLine(QLineF(hi, row, hi - 8, row - 4));
  painter.drawLine(QLineF(hi, row, hi - 8, row + 4));
  black(painter);
  WriteRulerLength(painter);
  if (selected) DrawHandles(painter);
}

void TGraphRuler::DrawHandles(QPainter& painter) {
  if (!graphWindow) return;
  const double ends[2] = {x1, x2};
  for (double end : ends) {
    double wx = 0, wy = 0;
    graphWindow->GetWindowPositionFromGraphXY(end, y, wx, wy);
    // The square reaches 3 pixels from the end, while InHandles accepts 6, so a near miss still
    // grabs it.
    painter.fillRect(QRectF(wx - 3, wy - 3, 6, 6), ToQColor(RGBgreen));
  }
  black(painter);
}

void TGraphRuler::WriteRulerLength(QPainter& painter) {
  if (!graphWindow) return;
  const std::string text = GraphRulerLengthText(unitKind, integerX, Length(), scale);
  if (text.empty()) return;
  double ax = 0, bx = 0, row = 0;
  graphWindow->GetWindowPositionFromGraphXY(x1, y, ax, row);
  graphWindow->GetWindowPositionFromGraphXY(x2, y, bx, row);
  const int width = stringwidth(painter, text.c_str());
  // Centres the text between the ends, 6 pixels above the arrow: ends at 100 and 200 with a text
  // 40 wide start it at 130.
  MoveTo(float((ax + bx) / 2 - width / 2), float(row - 6));
  drawstring(painter, text.c_str());
}

void TGraphRuler::GetObjectInfoText(char* text) {
  if (!text) return;
  const double length = Length();
  const double pixels = scale != 0 ? length / scale : length;
  std::string s;
  switch (unitKind) {
    case 0:
      s = integerX ? FormatText("Ruler:\nL=%d %s", inear(length), "Px") : FormatText("Ruler:\nL=%.1f %s", length, "Px");
      break;
    case 2: s = FormatText("Ruler:\nL=%.3f %s(%.1f Px)", length, "nm", pixels); break;
    case 1:
    case 3:
    case 4:
    case 5: {
      // Indexed by unit kind; the empty entries 0 and 2 are not reached, as those kinds have their
      // own cases.
      static const char* const units[] = {"", "A", "", "1/Px", "1/A", "1/nm"};
      s = FormatText("Ruler:\nL=%.2f %s(%.1f Px)", length, units[unitKind], pixels);
      break;
    }
    // An unknown kind leaves s empty, so the caller gets an empty string instead of its buffer's
    // old contents.
    default: break;
  }
  // The caller's buffer holds 256 characters.
  std::snprintf(text, TObjectInfo::kTextSize, "%s", s.c_str());
}
