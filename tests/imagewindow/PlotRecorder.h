/*
 * Lets plotting code paint through an ordinary QPainter and leaves lists that a test can compare
 * number by number. The painter gets the engine from the device's paintEngine(), reports pen and
 * brush changes through updateState, and then calls a draw method, where lines and shapes are
 * stored with a copy of the state last reported. The engine is a member of the device, so the
 * lists outlive the painter.
 */
#pragma once
// A paint device that records what is painted on it: texts with their baseline
// points, lines, rectangles and ellipses with the pen and brush they were drawn
// with, in device pixels (the painter's transform is the identity here).

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <climits>
#include <vector>

namespace plottest {

struct DrawnText {
  QPointF at;
  QString text;
};
struct DrawnLine {
  QLineF line;
  QPen pen;
};
struct DrawnShape {
  QRectF rect;
  QPen pen;
  QBrush brush;
};

class RecordingEngine : public QPaintEngine {
 public:
  // Claiming all features makes the painter pass its calls on as they are instead of emulating
  // what an engine lacks.
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& s) override {
    // Only changes are flagged, so both values must persist between calls. Clipping is ignored:
    // shapes outside the clip are recorded in full.
    if (s.state() & DirtyPen) pen = s.pen();
    if (s.state() & DirtyBrush) brush = s.brush();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  // A path is reduced to its bounding box and listed among the rectangles, as polygons are.
  void drawPath(const QPainterPath& path) override { rects.push_back({path.boundingRect(), pen, brush}); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) polygon << points[i];
    rects.push_back({polygon.boundingRect(), pen, brush});
  }
  void drawRects(const QRectF* r, int count) override {
    for (int i = 0; i < count; ++i) rects.push_back({r[i], pen, brush});
  }
  void drawRects(const QRect* r, int count) override {
    for (int i = 0; i < count; ++i) rects.push_back({QRectF(r[i]), pen, brush});
  }
  void drawLines(const QLineF* l, int count) override {
    for (int i = 0; i < count; ++i) lines.push_back({l[i], pen});
  }
  void drawLines(const QLine* l, int count) override {
    for (int i = 0; i < count; ++i) lines.push_back({QLineF(l[i]), pen});
  }
  void drawEllipse(const QRectF& r) override { ellipses.push_back({r, pen, brush}); }
  void drawEllipse(const QRect& r) override { ellipses.push_back({QRectF(r), pen, brush}); }
  void drawTextItem(const QPointF& at, const QTextItem& item) override { texts.push_back({at, item.text()}); }
  Type type() const override { return QPaintEngine::User; }

  // Pen and brush stay, because the painter does not report them again until they change.
  void Clear() {
    texts.clear();
    lines.clear();
    rects.clear();
    ellipses.clear();
  }
  std::vector<QString> Texts() const {
    std::vector<QString> out;
    for (const DrawnText& t : texts) out.push_back(t.text);
    return out;
  }

  QPen pen;
  QBrush brush;
  std::vector<DrawnText> texts;
  std::vector<DrawnLine> lines;
  std::vector<DrawnShape> rects;
  std::vector<DrawnShape> ellipses;
};

class RecordingDevice : public QPaintDevice {
 public:
  RecordingDevice(int w, int h) : width(w), height(h) {}
  QPaintEngine* paintEngine() const override { return &engine; }
  // Mutable because the const paintEngine() has to return a non-const pointer.
  mutable RecordingEngine engine;
  int width, height;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width;
      case PdmHeight: return height;
      // 25.4 mm per inch at 96 dpi, in whole numbers: 800 pixels give 211 mm, the fraction
      // dropped.
      case PdmWidthMM: return width * 254 / 960;
      case PdmHeightMM: return height * 254 / 960;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }
};

}  // namespace plottest
