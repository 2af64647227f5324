#include "imagewindow/GraphWindowLinks.h"

#include <cstring>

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

namespace {
unsigned char* Tags() {
  static unsigned char* tags = [] {
    auto* t = new unsigned char[kGraphTagCount];
    std::memset(t, 0, kGraphTagCount);
    return t;
  }();
  return tags;
}
}  // namespace

int LowestFreeWindowTag() {
  for (int i = 0; i < kGraphTagCount; ++i)
    if (!Tags()[i]) return i;
  return -1;
}
void TakeWindowTag(int number) {
  if (number >= 0 && number < kGraphTagCount) Tags()[number] = 1;
}
void ReleaseWindowTag(int number) {
  if (number >= 0 && number < kGraphTagCount) Tags()[number] = 0;
}

TObject* NewGraphRuler(TGraphWindow*, QPoint&) { return nullptr; }
bool GraphRulerHasZeroLength(TObject*) { return true; }
