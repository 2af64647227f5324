#include "imagewindow/GraphWindowLinks.h"


// Until the line trace carries its profile these give an empty one.
const TArray* TraceProfile(TLineTrace*) { return nullptr; }
float TraceStep(TLineTrace*) { return 1.0f; }
int TraceUnitKind(TLineTrace*) { return 0; }
QString TraceSourceName(TLineTrace*) { return QString(); }
void TraceShowMarkerPosition(TLineTrace*, float, float) {}
void TraceRemoveMarkerPosition(TLineTrace*) {}
void TraceForgetGraphWindow(TLineTrace*, TGraphWindow*) {}

TGraphMarker* NewGraphMarker(TGraphWindow*, QPoint&) { return nullptr; }
void DeleteGraphMarker(TGraphMarker*) {}
void UpdateGraphMarker(TGraphMarker*) {}
void DrawGraphMarker(TGraphMarker*, QPainter&) {}
bool GraphMarkerGrabs(TGraphMarker*, QPoint&) { return false; }
void MoveGraphMarker(TGraphMarker*, QPoint&) {}

TObject* NewGraphRuler(TGraphWindow*, QPoint&) { return nullptr; }
bool GraphRulerHasZeroLength(TObject*) { return true; }
