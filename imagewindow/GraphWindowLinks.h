#pragma once
// What the graph window reads of and tells its line trace, its marker and its
// ruler, in one place.

#include <QString>

class QMouseEvent;
class QPainter;
class QPoint;
class TArray;
class TGraphMarker;
class TGraphWindow;
class TLineTrace;
class TObject;

// ---- line trace ----
// The profile: width n, row 0 sample positions 0..n-1, row 1 the values.
const TArray* TraceProfile(TLineTrace* trace);
// Calibrated length of one sample.
float TraceStep(TLineTrace* trace);
int TraceUnitKind(TLineTrace* trace);
// Name of the image the trace lies on; null string without one.
QString TraceSourceName(TLineTrace* trace);
void TraceShowMarkerPosition(TLineTrace* trace, float p1, float p2);
void TraceRemoveMarkerPosition(TLineTrace* trace);
// The window no longer shows the trace's profile.
void TraceForgetGraphWindow(TLineTrace* trace, TGraphWindow* window);

// ---- marker ----
// A new marker at a window point on the chosen curve.
TGraphMarker* NewGraphMarker(TGraphWindow* window, QPoint& point);
void DeleteGraphMarker(TGraphMarker* marker);
void UpdateGraphMarker(TGraphMarker* marker);
void DrawGraphMarker(TGraphMarker* marker, QPainter& painter);
// Whether the point lies in the marker's grab strip.
bool GraphMarkerGrabs(TGraphMarker* marker, QPoint& point);
// The marker follows a drag.
void MoveGraphMarker(TGraphMarker* marker, QMouseEvent* event);

// ---- ruler ----
// A new red ruler at a window point (not yet in the display list).
TObject* NewGraphRuler(TGraphWindow* window, QPoint& point);
// Whether a ruler's two ends have the same x.
bool GraphRulerHasZeroLength(TObject* ruler);
