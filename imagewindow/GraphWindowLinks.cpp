/*
 * Forwards the graph window's requests to its line trace, marker and ruler, so that callers need
 * only forward declarations of those classes. Except for the two creating functions, a null object
 * is accepted: queries return a neutral value and actions do nothing. The creating functions need
 * a valid window and return objects made with new.
 */
#include "imagewindow/GraphWindowLinks.h"

#include <QColor>
#include <algorithm>

#include "core/Colors.h"
#include "core/Painter.h"
#include "imagewindow/GraphMarkers.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"

// ---- line trace ----

const TArray* TraceProfile(TLineTrace* trace) { return trace ? trace->traceData : nullptr; }
// A step of 1 without a trace leaves lengths in samples.
float TraceStep(TLineTrace* trace) { return trace ? trace->GetStepLength() : 1.0f; }
int TraceUnitKind(TLineTrace* trace) { return trace ? trace->unitKind : 0; }
QString TraceSourceName(TLineTrace* trace) { return trace && trace->image ? trace->image->name : QString(); }
void TraceShowMarkerPosition(TLineTrace* trace, float p1, float p2) {
  if (trace) trace->ShowMarkerPosition(p1, p2);
}
void TraceRemoveMarkerPosition(TLineTrace* trace) {
  if (trace) trace->RemoveMarkerPosition();
}
void TraceForgetGraphWindow(TLineTrace* trace, TGraphWindow* window) {
  // The trace may have been linked to another window since; only a link to this one is cut.
  if (trace && trace->graphWindow == window) trace->graphWindow = nullptr;
}

// ---- marker ----

TGraphMarker* NewGraphMarker(TGraphWindow* window, QPoint& point) {
  const int p = window->DataWidth();
  if (!window->graphData || p < 1 || window->numGraphs < 1) return nullptr;
  // A choice out of range falls back to the first curve.
  const int64_t chosen =
      window->chosenGraph >= 0 && window->chosenGraph < window->numGraphs ? window->chosenGraph : 0;
  TRect plot = window->MappingRect();
  // The y rows follow all x rows: for 2 curves of 500 points, curve 1 starts at (2 + 1) * 500 =
  // 1500.
  float* yData = window->graphData->data + size_t(window->numGraphs + chosen) * size_t(p);
  // The count is 16-bit: longer curves are read up to its limit.
  const short count = short(std::min(p, 32767));
  return new TGraphMarker(window, point, plot, yData, count, window->displayXMin, window->displayXMax,
                          window->displayYMin, window->displayYMax, 1.0f, window->xAxisTitle, window->yAxisTitle);
}
void DeleteGraphMarker(TGraphMarker* marker) { delete marker; }
void UpdateGraphMarker(TGraphMarker* marker) {
  if (marker) marker->Update();
}
void DrawGraphMarker(TGraphMarker* marker, QPainter& painter) {
  if (marker) marker->Draw(painter);
}
bool GraphMarkerGrabs(TGraphMarker* marker, QPoint& point) { return marker && PtInRect(point, &marker->hitRect); }
void MoveGraphMarker(TGraphMarker* marker, QMouseEvent* event) {
  if (marker) marker->mouseMoveEvent(event);
}

// ---- ruler ----

TObject* NewGraphRuler(TGraphWindow* window, QPoint& point) { return new TGraphRuler(point, window, &RGBred); }
// False also for null and for objects that are not graph rulers.
bool GraphRulerHasZeroLength(TObject* ruler) {
  auto* r = dynamic_cast<TGraphRuler*>(ruler);
  return r && r->x1 == r->x2;
}
