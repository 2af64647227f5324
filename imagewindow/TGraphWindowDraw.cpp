// The graph window's painting, its mapping between window pixels and graph
// units under zoom and pan, the nearest curve, and the mouse tools, wheel and keys.

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "image/TImage.h"
#include "imagewindow/GraphCurveReduction.h"
#include "imagewindow/GraphWindowLinks.h"
#include "imagewindow/Plotting.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"
#include "selection/TSelection.h"

namespace {

// Palette tools of a graph window beyond the shared ones: the rectangle
// selection, and 11 which here is a second hand.
constexpr int kSelectionTool = 2;
constexpr int kHandTool2 = 11;

// The position is brought to whole pixels once, here, so the hit tests and drag distances further
// down all work on the same integer point.
QPoint Rounded(const QPointF& p) { return QPoint(inear(p.x()), inear(p.y())); }

// All four edges count as inside: a rectangle with left 80 and right 719 takes in 640 columns.
bool InRect(const TRect& r, const QPoint& p) {
  return p.x() >= r.left && p.x() <= r.right && p.y() >= r.top && p.y() <= r.bottom;
}


// The sides of a zoom or selection rectangle: a fresh one (a click) has its
// 2 x 2 bounds about the point, a dragged one its dragged rectangle.
void RectangleSides(TSelection* s, double& w, double& h) {
  const TRect b = *s->GetBounds();
  // The larger measure wins, and fabs makes a drag to the left or upwards count like one to the
  // right or down. With its 2 x 2 bounds a click comes out above the 1e-4 and below the 16 that
  // mouseReleaseEvent tests, and is so told apart from a drag.
  w = std::max(std::fabs(s->screenRect.right - s->screenRect.left), double(b.right - b.left));
  h = std::max(std::fabs(s->screenRect.bottom - s->screenRect.top), double(b.bottom - b.top));
}

// The pixel a world coordinate lands on when a curve's line is drawn.
float ClampUnit(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
// Clamped between the two conversions, so a point beyond the axis limits lands on the border of
// the plot and not at some far pixel.
long PixelColumn(float x) { return x_ndc_pdc(ClampUnit(x_wrld_ndc(x))); }
long PixelRow(float y) { return y_ndc_pdc(ClampUnit(y_wrld_ndc(y))); }

}  // namespace

// Shared by all graph windows. When false, Draw hands each curve over with its full set of points.
bool TGraphWindow::thinLongCurves = true;

// ---- rectangles and mappings ----

TRect TGraphWindow::DrawingRect() const {
  // A tenth of the window is left free on each side, matching the 0.1 origin and 0.8 extent that
  // Draw gives the plotting calls. The right and bottom values are the last pixels inside: a width
  // of 800 gives 80 to 719.
  const int w = width(), h = height();
  return TRect(w / 10, h / 10, (w - 1) - w / 10, (h - 1) - h / 10);
}

// Differs from DrawingRect by a pixel when a side is a multiple of ten, because one is taken off
// before the division: a width of 800 gives 79 to 720 here, a width of 805 gives 80 to 724 in
// both. The coordinate conversions and mouse tests use this rectangle, while Draw uses the other
// for the axis range and the clip.
TRect TGraphWindow::MappingRect() const {
  const int w = width(), h = height();
  return TRect((w - 1) / 10, (h - 1) / 10, (w - 1) - (w - 1) / 10, (h - 1) - (h - 1) / 10);
}

bool TGraphWindow::PointInMappingRect(const QPoint& p) const { return InRect(MappingRect(), p); }

// Linear between the edges of the mapping rectangle, after taking off the pan and dividing by the
// magnification. Window rows grow downwards and graph values upwards, so y is measured down from
// displayYMax. With limits 0 to 10, no pan and magnification 1, the left edge gives 0 and the
// right edge 10.
void TGraphWindow::GetGraphXYFromWindowPosition(double wx, double wy, double& gx, double& gy) {
  const TRect m = MappingRect();
  const double xs = double(displayXMax) - double(displayXMin);
  const double ys = double(displayYMax) - double(displayYMin);
  gx = double(displayXMin) + (wx - m.left - panX) / (double(m.right - m.left) * magnification) * xs;
  gy = double(displayYMax) - (wy - m.top - panY) / (double(m.bottom - m.top) * magnification) * ys;
}

// Inverse of GetGraphXYFromWindowPosition, but the result goes through inear, so a trip to the
// window and back can move a coordinate by part of a pixel.
void TGraphWindow::GetWindowPositionFromGraphXY(double gx, double gy, double& wx, double& wy) {
  const TRect m = MappingRect();
  const double xs = double(displayXMax) - double(displayXMin);
  const double ys = double(displayYMax) - double(displayYMin);
  wx = inear(m.left + (double(m.right - m.left) * magnification * (gx - double(displayXMin)) / xs + panX));
  wy = inear(m.top + (double(m.bottom - m.top) * magnification * (double(displayYMax) - gy) / ys + panY));
}

// No snapping in this direction; the counterpart below does snap to a sample of the chosen curve.
void TGraphWindow::GetWindowPositionFromGraphXYData(double gx, double gy, double& wx, double& wy) {
  GetWindowPositionFromGraphXY(gx, gy, wx, wy);
}

void TGraphWindow::GetGraphXYDataFromWindowPosition(double wx, double wy, double& gx, double& gy) {
  double unused = 0;
  GetGraphXYFromWindowPosition(wx, wy, gx, unused);
  // Stands as the answer for each early return below; gx then stays the plain coordinate under the
  // pointer, not that of a sample.
  gy = 0;
  const int p = DataWidth();
  if (!graphData || chosenGraph < 0 || chosenGraph >= numGraphs || size_t(chosenGraph) >= graphLengths.size() || p < 1)
    return;
  const int c = chosenGraph;
  // A curve may fill just the start of its row, so the search stops at its own length and does not
  // run past the row width either.
  const int64_t n = std::min<int64_t>(graphLengths[size_t(c)], p);
  if (n < 1) return;
  // The rows of graphData hold the x values of every curve first and then the y values. With 3
  // curves and a row width of 100, curve 1 has its x at offset 100 and its y at offset 400.
  const float* x = graphData->data + size_t(c) * size_t(p);
  const float* y = graphData->data + size_t(numGraphs + c) * size_t(p);
  // The first and last x are taken as the ends of the curve, which relies on x ascending. Outside
  // them nothing is snapped.
  if (gx < x[0] || gx > x[n - 1]) return;
  int64_t best = 0;
  double bestDistance = std::fabs(gx - x[0]);
  for (int64_t t = 1; t < n; ++t) {
    const double dist = std::fabs(gx - x[t]);
    // Strictly less, so of two samples equally far away the earlier one is kept.
    if (dist < bestDistance) {
      bestDistance = dist;
      best = t;
    }
  }
  gx = x[best];
  gy = y[best];
}

// Goes through the points of all curves and returns the index of the curve owning the nearest one,
// with distances squared and in graph units, not pixels. Fewer than two curves leave no choice and
// give 0; on a tie the lower index stays.
long TGraphWindow::NumGraphChosen(TPoint& point) {
  if (numGraphs < 2 || !graphData) return 0;
  double gx = 0, gy = 0;
  GetGraphXYFromWindowPosition(point.x, point.y, gx, gy);
  const int p = DataWidth();
  double best = 1e20;
  long chosen = 0;
  for (int64_t u = 0; u < numGraphs; ++u) {
    const float* x = graphData->data + size_t(u) * size_t(p);
    const float* y = graphData->data + size_t(numGraphs + u) * size_t(p);
    for (int i = 0; i < p; ++i) {
      const double d = (x[i] - gx) * (x[i] - gx) + (y[i] - gy) * (y[i] - gy);
      if (d < best) {
        best = d;
        chosen = long(u);
      }
    }
  }
  return chosen;
}

// ---- view changes ----

void TGraphWindow::ZoomAboutPoint(double wx, double wy, double f) {
  // Keeps the graph point under the pointer where it is and moves the four limits towards it by
  // the factor. With limits 0 to 10, the pointer at 4 and a factor of 2 they become 2 and 7, and 4
  // still lies at 40 percent of the width. A factor below 1 widens the range; pan and
  // magnification are not touched.
  double gx = 0, gy = 0;
  GetGraphXYFromWindowPosition(wx, wy, gx, gy);
  displayXMin = float(gx + (double(displayXMin) - gx) / f);
  displayXMax = float(gx + (double(displayXMax) - gx) / f);
  displayYMin = float(gy + (double(displayYMin) - gy) / f);
  displayYMax = float(gy + (double(displayYMax) - gy) / f);
}

void TGraphWindow::ZoomToRect(double left, double top, double right, double bottom) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Both corners are converted before any limit is assigned, since the conversion reads those
  // limits. The top of the rectangle becomes displayYMax because rows grow downwards.
  GetGraphXYFromWindowPosition(left, top, x1, y1);
  GetGraphXYFromWindowPosition(right, bottom, x2, y2);
  displayXMin = float(x1);
  displayXMax = float(x2);
  displayYMin = float(y2);
  displayYMax = float(y1);
}

// Goes back to the limits of the data themselves. RefreshOptions comes after the assignments, so
// what it reads is the restored range.
void TGraphWindow::ResetPanAndZoom() {
  magnification = 1.0;
  panX = panY = 0.0;
  displayXMin = dataXMin;
  displayXMax = dataXMax;
  displayYMin = dataYMin;
  displayYMax = dataYMax;
  RefreshOptions();
  update();
}

void TGraphWindow::DeleteMarker() {
  if (!graphMarker) return;
  // The member is cleared before the marker is deleted, so code reached during the deletion finds
  // no marker instead of a dying one.
  TGraphMarker* marker = graphMarker;
  graphMarker = nullptr;
  DeleteGraphMarker(marker);
}

// ---- painting ----

void TGraphWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter);
}

void TGraphWindow::Draw(QPainter& painter) {
  const int w = width(), h = height();
  TRect client(0, 0, w - 1, h - 1);
  paintRect(painter, &client, &RGBwhite);
  // These three calls take no painter: they set up the plot area that the frame, titles, curves
  // and axes are then drawn in, so they have to come first.
  SetDisplayLimits(short(w), short(h));
  physor(0.1f, 0.1f);
  area2d(0.8f, 0.8f);
  drawframe(painter);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(11);
  painter.setFont(font);
  // snprintf cuts a long title to what fits, 39 characters with the brackets, and still ends the
  // text with a zero.
  char text[40];
  if (xAxisTitle[0]) {
    std::snprintf(text, sizeof text, "[%s]", xAxisTitle);
    xname(painter, text, 1.2f);
  }
  if (yAxisTitle[0]) {
    std::snprintf(text, sizeof text, "[%s]", yAxisTitle);
    yname(painter, text, 1.2f);
  }
  const TRect d = DrawingRect();
  // One is added because both edges of the drawing rectangle belong to it.
  const double wPrime = d.right - d.left + 1;
  const double hPrime = d.bottom - d.top + 1;
  const double xs = double(displayXMax) - double(displayXMin);
  const double ys = double(displayYMax) - double(displayYMin);
  const double m = magnification;
  // The graph values at the edges of the plot once pan and magnification are applied. With limits
  // 0 to 10, a width of 640 and magnification 2 the axis runs from 0 to 5; a pan of 64 pixels to
  // the right makes it -0.5 to 4.5. The y limits below are counted down from displayYMax in the
  // same way.
  const float xmin = float(displayXMin - panX * xs / (m * wPrime));
  const float xmax = float(displayXMin + (wPrime - panX) * xs / (m * wPrime));
  const float ymin = float(displayYMax - (hPrime - panY) * ys / (m * hPrime));
  const float ymax = float(displayYMax + panY * ys / (m * hPrime));
  // The first curve's properties decide about the grid for the whole plot, on both axes.
  const bool grid = !graphProperties.empty() && graphProperties[0].drawGrid;
  graph2d(painter, xmin, xmax, ymin, ymax, grid, grid);
  const int p = DataWidth();
  if (graphData && p > 0) {
    GraphCurveReducer reducer;
    // The smallest of the three counts bounds the loop, so neither the properties nor the lengths
    // are read past their end when they hold fewer entries than there are curves.
    const int64_t curves = std::min<int64_t>(numGraphs, int64_t(std::min(graphProperties.size(), graphLengths.size())));
    for (int64_t i = 0; i < curves; ++i) {
      GraphWindowProperties& style = graphProperties[size_t(i)];
      // curve() takes its colour from the style, so the window's own colour is lent to it for this
      // one call and the kept one put back afterwards.
      const RGBColorF kept = style.lineColor;
      if (size_t(i) < graphColors.size()) style.lineColor = graphColors[size_t(i)];
      float* x = graphData->data + size_t(i) * size_t(p);
      float* y = graphData->data + size_t(numGraphs + i) * size_t(p);
      const long n = long(std::min<int64_t>(graphLengths[size_t(i)], p));
      // The pixel functions depend on the axis limits, so the reduction comes after graph2d. One
      // reducer serves all curves, and its points are drawn before the next Reduce call. If it
      // returns false, the curve is drawn from the full data.
      if (thinLongCurves && reducer.Reduce(x, y, n, style, PixelColumn, PixelRow))
        curve(painter, reducer.X(), reducer.Y(), reducer.Count(), style);
      else
        curve(painter, x, y, n, style);
      style.lineColor = kept;
    }
  }
  // Drawn after the curves so that they do not cover the axes.
  axes(painter, false, false);
  // Overlays may reach beyond the plot, so they are clipped to it. The painter's earlier clip is
  // remembered, as the caller may go on using the painter.
  const bool clipped = painter.hasClipping();
  const QRegion clip = painter.clipRegion();
  painter.setClipRect(QRect(d.left, d.top, d.right - d.left + 1, d.bottom - d.top + 1));
  DrawObjects(painter);
  if (graphMarker) DrawGraphMarker(graphMarker, painter);
  if (currentSelection) currentSelection->Draw(painter);
  // A painter that came without a clip gets clipping switched off; setting its empty region
  // instead would hide whatever is drawn next.
  if (clipped)
    painter.setClipRegion(clip);
  else
    painter.setClipping(false);
}

void TGraphWindow::resizeEvent(QResizeEvent* event) {
  // The marker was made for a window pixel, and a new size changes the graph point that pixel
  // stands for.
  DeleteMarker();
  QMainWindow::resizeEvent(event);
}

// ---- mouse ----

void TGraphWindow::mousePressEvent(QMouseEvent* event) {
  QMainWindow::mousePressEvent(event);
  const QPoint point = Rounded(event->position());
  if (point.x() < 0 || point.x() > width() || point.y() < 0 || point.y() > height()) return;
  // Both points start at the press, so the first move measures its distance from here and not from
  // where the last drag ended.
  lastMousePoint = currentMousePoint = point;
  if (gFrontWindow != this) MakeFrontWindow(this);
  if (event->button() == Qt::RightButton) {
    rightButtonDown = true;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Taken from the event at each press, move and key, so a key let go in between is noticed. On
  // macOS Qt reports the Control key as Meta and the Option key as Alt.
  shiftDown = modifiers & Qt::ShiftModifier;
  optionDown = modifiers & Qt::AltModifier;
  controlDown = modifiers & Qt::MetaModifier;
  leftButtonDown = true;
  Qt::KeyboardModifiers flags = modifiers;
  switch (GetCurrentTool()) {
    case kPointerTool:
      DoMouseDownPointerTool(event);
      break;
    case kZoomTool:
      // The zoom rectangle lives in the display list, where the move and release handlers look it
      // up as 'tsel'. The selection tool keeps its rectangle in currentSelection instead.
      if (PointInMappingRect(point)) AddObject(new TSelection(point, flags, this));
      break;
    case kSelectionTool:
      if (PointInMappingRect(point)) {
        DeleteMarker();
        QPoint hit = point;
        // A press inside the present selection keeps it; a press elsewhere replaces it.
        if (!(currentSelection && currentSelection->InObject(hit))) {
          delete currentSelection;
          currentSelection = new TSelection(point, flags, this);
        }
        update();
      }
      break;
    case kRulerTool:
      DoMouseDownRulerTool(event);
      break;
    case kHandTool:
    case kHandTool2:
      DoMouseDownHandTool(event);
      break;
    default:
      break;
  }
  lastMousePoint = currentMousePoint;
}

void TGraphWindow::DoMouseDownPointerTool(QMouseEvent*) {
  QPoint point = currentMousePoint;
  // A window whose image is in graph display mode gets no marker from this tool, so the branches
  // below return before making one.
  const bool pairs = image && image->displayMode == kDisplayGraph;
  if (optionDown) {
    TPoint p(point.x(), point.y());
    chosenGraph = int(NumGraphChosen(p));
    if (optionsWindow) {
      optionsWindow->curve = chosenGraph;
      optionsWindow->Update();
    }
    if (pairs) return;
    DeleteMarker();
    graphMarker = NewGraphMarker(this, point);
    update();
    return;
  }
  IsAnyObjectSelected();
  TObject* hit = nullptr;
  if (displayList) {
    // The object already selected is asked first, so it keeps the mouse where another object
    // overlaps it.
    TObject* selected = displayList->GetSelectedObject();
    QPoint q = point;
    if (selected && selected->InObject(q))
      hit = selected;
    else
      hit = displayList->GetListObject(q);
  }
  if (hit) {
    // A marker and a selected object do not stay together: grabbing an object removes the marker.
    if (graphMarker) {
      DeleteMarker();
      update();
    }
    QPoint q = point;
    hit->InHandles(q);
    displayList->DeselectAllObjects();
    hit->Select(true);
    selectedObject = hit;
    update();
    return;
  }
  if (displayList) displayList->DeselectAllObjects();
  selectedObject = nullptr;
  update();
  if (pairs) return;
  // A press on the marker keeps it for dragging, a press elsewhere in the plot makes a new one
  // there, and a press outside the plot removes it.
  if (PointInMappingRect(point)) {
    if (lineTrace) TraceRemoveMarkerPosition(lineTrace);
    if (!graphMarker) {
      graphMarker = NewGraphMarker(this, point);
    } else if (!GraphMarkerGrabs(graphMarker, point)) {
      DeleteMarker();
      graphMarker = NewGraphMarker(this, point);
    }
  } else {
    DeleteMarker();
  }
  update();
}

void TGraphWindow::DoMouseDownMagnifyingGlass(QMouseEvent*) {}
void TGraphWindow::DoMouseDownSelectionTool(QMouseEvent*) {}

// Picks what the drag will do: 1 moves the plot, 2 stretches the x axis, 3 stretches the y axis, 0
// does nothing. DoMouseMovedHandTool acts on the mode chosen here for the rest of the drag.
void TGraphWindow::DoMouseDownHandTool(QMouseEvent*) {
  const QPoint p = currentMousePoint;
  const int x = p.x(), y = p.y();
  const TRect m = MappingRect();
  handMode = 0;
  const TRect inner(m.left + 8, m.top + 8, m.right - 8, m.bottom - 8);
  if (InRect(inner, p)) {
    handMode = 1;
    return;
  }
  // The border strips reach 8 pixels to either side of the mapping rectangle: with m.left at 80, x
  // from 72 to 87 grabs the left side. The outermost corners start nothing, and where both tests
  // would hold the x axis wins.
  const TRect e(m.left - 8, m.top - 8, m.right + 8, m.bottom + 8);
  if (!InRect(e, p)) return;
  if (e.left + 10 < x && x < e.right - 10 && (y > e.bottom - 16 || y < e.top + 16))
    handMode = 2;
  else if (e.top + 10 < y && y < e.bottom - 10 && (x < e.left + 16 || x > e.right - 16))
    handMode = 3;
}

void TGraphWindow::DoMouseDownRulerTool(QMouseEvent*) {
  if (displayList) displayList->DeselectAllObjects();
  QPoint point = currentMousePoint;
  if (TObject* ruler = NewGraphRuler(this, point)) AddObject(ruler);
  update();
}

void TGraphWindow::mouseMoveEvent(QMouseEvent* event) {
  QMainWindow::mouseMoveEvent(event);
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  shiftDown = modifiers & Qt::ShiftModifier;
  optionDown = modifiers & Qt::AltModifier;
  controlDown = modifiers & Qt::MetaModifier;
  currentMousePoint = Rounded(event->position());
  switch (GetCurrentTool()) {
    case kPointerTool:
      DoMouseMovedPointerTool(event);
      break;
    case kZoomTool:
      DoMouseMovedMagnifyingGlass(event);
      break;
    case kSelectionTool:
      DoMouseMovedSelectionTool(event);
      break;
    case kRulerTool:
      DoMouseMovedRulerTool(event);
      break;
    case kHandTool:
    case kHandTool2:
      DoMouseMovedHandTool(event);
      break;
    default:
      break;
  }
  // Moved on after the tool's handler, which needs the previous point to work out how far the
  // mouse went.
  lastMousePoint = currentMousePoint;
}

void TGraphWindow::DoMouseMovedPointerTool(QMouseEvent* event) {
  const bool pairs = image && image->displayMode == kDisplayGraph;
  TObject* selected = displayList ? displayList->GetSelectedObject() : nullptr;
  if (selected) {
    selected->mouseMoveEvent(event, kPointerTool);
    if (!pairs) update();
    return;
  }
  if (pairs) return;
  QPoint point = currentMousePoint;
  if (graphMarker) {
    // If the pointer has left the marker's reach, the marker is made anew at the pointer and the
    // move then goes to that one.
    if (!GraphMarkerGrabs(graphMarker, point)) {
      DeleteMarker();
      graphMarker = NewGraphMarker(this, point);
    }
    if (graphMarker) MoveGraphMarker(graphMarker, event);
  }
  update();
}

void TGraphWindow::DoMouseMovedMagnifyingGlass(QMouseEvent* event) {
  if (displayList)
    if (TObject* zoom = displayList->GetObjectOfType(FourCC("tsel"), 0)) zoom->mouseMoveEvent(event, kZoomTool);
  update();
}

void TGraphWindow::DoMouseMovedSelectionTool(QMouseEvent* event) {
  if (currentSelection) currentSelection->mouseMoveEvent(event, kSelectionTool);
  update();
  SetCurrentTool(kPointerTool);
}

void TGraphWindow::DoMouseMovedRulerTool(QMouseEvent* event) {
  if (displayList)
    if (TObject* ruler = displayList->GetObjectOfType(FourCC("RulR"), 0)) ruler->mouseMoveEvent(event, kRulerTool);
  SetCurrentTool(kPointerTool);
}

void TGraphWindow::DoMouseMovedHandTool(QMouseEvent*) {
  const QPoint p = currentMousePoint;
  const double dx = p.x() - lastMousePoint.x();
  const double dy = p.y() - lastMousePoint.y();
  const TRect m = MappingRect();
  const double xs = double(displayXMax) - double(displayXMin);
  const double ys = double(displayYMax) - double(displayYMin);
  switch (handMode) {
    case 1:
      // Both limits shift by the same amount, so the curves follow the mouse: with 0 to 10 over
      // 640 pixels, 64 pixels to the right give -1 to 9. The sign for y is the opposite because
      // rows grow downwards.
      displayXMin = float(displayXMin - dx * xs / (m.right - m.left));
      displayXMax = float(displayXMax - dx * xs / (m.right - m.left));
      displayYMin = float(displayYMin + dy * ys / (m.bottom - m.top));
      displayYMax = float(displayYMax + dy * ys / (m.bottom - m.top));
      break;
    case 2: {
      // A drag onto M's right edge would divide by zero: ignored.
      if (m.right == p.x()) return;
      double gx = 0, gy = 0;
      GetGraphXYFromWindowPosition(p.x(), p.y(), gx, gy);
      // Without pan or magnification the quotient is the graph units per pixel. The left limit
      // stays put: with 0 to 10 over 640 pixels, dragging 64 to the right brings the right limit
      // to 9 and so stretches the curve.
      displayXMax = float(displayXMax - dx * (double(displayXMax) - gx) / double(m.right - p.x()));
      break;
    }
    case 3: {
      if (m.top == p.y()) return;
      double gx = 0, gy = 0;
      GetGraphXYFromWindowPosition(p.x(), p.y(), gx, gy);
      // The divisor is negative below the top edge, so dragging down raises displayYMax and
      // flattens the curve, while displayYMin stays.
      displayYMax = float(displayYMax - dy * (double(displayYMax) - gy) / double(m.top - p.y()));
      break;
    }
    default:
      return;
  }
  update();
  RefreshOptions();
}

void TGraphWindow::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends another release after a double click. It is swallowed, or the zoom tool would zoom in
  // again right after the view was reset.
  if (doubleClicked) {
    doubleClicked = false;
    return;
  }
  TObject* zoom = displayList ? displayList->GetObjectOfType(FourCC("tsel"), 0) : nullptr;
  const QPoint release = Rounded(event->position());
  const auto removeZoom = [this, &zoom] {
    // Cleared first, so selectedObject does not go on pointing at an object that has left the
    // list.
    if (selectedObject == zoom) selectedObject = nullptr;
    displayList->RemoveObject(zoom);
    zoom = nullptr;
  };
  switch (GetCurrentTool()) {
    case kRulerTool: {
      TObject* ruler = displayList ? displayList->GetObjectOfType(FourCC("RulR"), 0) : nullptr;
      // A ruler without length, from a click with no drag, is thrown away. Any other is marked
      // complete, so later releases leave it alone.
      if (ruler && !ruler->complete) {
        if (GraphRulerHasZeroLength(ruler)) {
          if (selectedObject == ruler) selectedObject = nullptr;
          displayList->RemoveObject(ruler);
        } else {
          ruler->Select(true);
          ruler->complete = true;
        }
      }
      break;
    }
    case kSelectionTool:
      if (auto* s = dynamic_cast<TSelection*>(currentSelection)) {
        const FRect r = s->screenRect;
        double w = 0, h = 0;
        RectangleSides(s, w, h);
        // Both sides must exceed 16 pixels for a zoom; a smaller selection is just dropped.
        if (std::fabs(w) >= 1e-4 && std::fabs(h) >= 1e-4 && w > 16 && h > 16) ZoomToRect(r.left, r.top, r.right, r.bottom);
        delete currentSelection;
        currentSelection = nullptr;
        update();
        RefreshOptions();
      }
      break;
    case kZoomTool:
      // The cast of a null pointer is null, so a release without a zoom rectangle, as after a
      // press outside the plot, takes the last branch and zooms about the release point.
      if (auto* z = dynamic_cast<TSelection*>(zoom)) {
        const FRect r = z->screenRect;
        double w = 0, h = 0;
        RectangleSides(z, w, h);
        if (std::fabs(w) < 1e-4 || std::fabs(h) < 1e-4) {
          removeZoom();
          update();
        } else {
          // A rectangle of more than 16 pixels each way is zoomed into; a smaller one counts as a
          // click, with the factor chosen by the Option and Shift keys.
          if (w > 16 && h > 16)
            ZoomToRect(r.left, r.top, r.right, r.bottom);
          else
            ZoomAboutPoint(release.x(), release.y(), ZoomToolFactor(optionDown, shiftDown));
          removeZoom();
          update();
          RefreshOptions();
        }
      } else {
        ZoomAboutPoint(release.x(), release.y(), ZoomToolFactor(optionDown, shiftDown));
        update();
        RefreshOptions();
      }
      break;
    default:
      break;
  }
  leftButtonDown = false;
  rightButtonDown = false;
}

void TGraphWindow::mouseDoubleClickEvent(QMouseEvent*) {
  // Set whichever tool is active, since the release that follows comes in any case. Only the zoom
  // tool goes on to reset the view.
  doubleClicked = true;
  if (GetCurrentTool() != kZoomTool) return;
  magnification = 1.0;
  panX = panY = 0.0;
  DeleteMarker();
  WidenDisplayRange(true, true);
  update();
  RefreshOptions();
}

void TGraphWindow::wheelEvent(QWheelEvent* event) {
  QMainWindow::wheelEvent(event);
  const int d = event->angleDelta().y();
  // Qt counts the wheel in eighths of a degree, so turns under three quarters of a degree are
  // ignored.
  if (std::abs(d) < 6) return;
  const QPoint p = Rounded(event->position());
  // An ordinary notch of 120 gives the square root of 1.2, about 1.095, so two notches make 1.2.
  // Turning back gives the reciprocal and undoes the zoom.
  ZoomAboutPoint(p.x(), p.y(), std::pow(1.2, double(d) / 240.0));
  event->accept();
  update();
}

void TGraphWindow::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  shiftDown = modifiers & Qt::ShiftModifier;
  optionDown = modifiers & Qt::AltModifier;
  controlDown = modifiers & Qt::MetaModifier;
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_X:
      // The key counts as handled even with nothing selected and does not go on to the base class;
      // the arrow keys behave the same.
      if (IsAnyObjectSelected()) {
        DeleteSelectedObjects();
        update();
      }
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (IsAnyObjectSelected()) {
        DeleteMarker();
        ShiftSelectedObjects(event->key() == Qt::Key_Left ? -1 : 1, 0);
        update();
      }
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}
