#pragma once
// Two measuring aids of the graph window.
//   TGraphMarker  a cursor on one curve: a vertical line across the plot, a small
//                 square on the curve and read-outs of x and of the curve's y.
//   TGraphRuler   ('RulR') a horizontal distance: two vertical lines joined by a
//                 double-headed arrow, with the length in the calibrated unit of
//                 the graph's source image and in pixels.
// In a graph window both go through the window's coordinate mappings and report
// their x positions to its line trace; a marker in another kind of window works
// from its own plot rectangle and data.

#include <QPoint>
#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "core/TObject.h"

class QMouseEvent;
class QPainter;
class TGraphWindow;
class TImage;
class TWindow;

class TGraphMarker {
 public:
  TRect hitRect;   // the strip that grabs the marker: 2 pixels either side of its column
  TRect plotRect;  // the plot area in window pixels
  double x = 0, y = 0;              // graph units
  double windowX = 0, windowY = 0;  // window pixels
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double xPerPixel = 0;   // (xmax - xmin) / plot width
  double pixelsPerY = 0;  // plot height / (ymax - ymin)
  bool integerX = false;  // the x axis counts samples
  RGBColorF colour{20000, 20000, 20000};
  float yDivisor = 1.0f;  // the y read-out is y / yDivisor
  char xUnit[8] = {};
  char yUnit[8] = {};
  float* yData = nullptr;  // not owned
  int64_t count = 0;
  TWindow* ownerWindow = nullptr;  // not owned

  TGraphMarker(TWindow* window, QPoint& point, TRect& plot, float* yData, short count, float xmin, float xmax,
               float ymin, float ymax, float yDivisor, const char* xUnit, const char* yUnit);
  TGraphMarker(TGraphWindow* window, QPoint& point);
  ~TGraphMarker();
  TGraphMarker(const TGraphMarker&) = delete;
  TGraphMarker& operator=(const TGraphMarker&) = delete;

  // Takes range, scales and count from the graph window again and follows its data.
  void Update();
  void SetMax(float v);
  void mouseMoveEvent(QMouseEvent* event);
  void Shift(QPoint& p);
  void Draw(QPainter& painter);

  // The texts of the two read-outs.
  std::string XReadOut() const;
  std::string YReadOut() const;

 private:
  TGraphWindow* Graph() const;  // the owner when it is a graph window
  void SetScales();
  // y from the sample under x in the marker's own data; nothing on an x range
  // without extent or without data.
  void YFromSample();
  void TellLineTrace();
};

class TGraphRuler : public TObject {
 public:
  double x1 = 0, x2 = 0;  // graph x of the two ends
  double y = 0;           // graph y of the arrow
  bool integerX = false;
  float grabX = 0;  // graph x where the body was grabbed
  RGBColorF colour;
  int32_t unitKind = 0;
  float scale = 1.0f;
  TGraphWindow* graphWindow = nullptr;  // also the owner window; null in other windows
  TImage* image = nullptr;              // the graph's source image; not owned

  TGraphRuler(QPoint& point, TWindow* window, RGBColorF* colour);
  ~TGraphRuler() override;

  void Draw(QPainter& painter) override;
  void Shift(short dx, short dy) override;
  bool InObject(QPoint& p) override;
  bool mousePressEvent(QMouseEvent* event, int tool) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  void Select(bool on) override;
  bool InHandles(QPoint& p) override;
  void GetObjectInfoText(char* text) override;

  void DrawHandles(QPainter& painter);
  void WriteRulerLength(QPainter& painter);
  // The measured length: both ends snapped to the chosen curve through their
  // window positions.
  double Length();

 private:
  void TellLineTrace();
  void ForgetLineTrace();
  double ClampToData(double v) const;
  void MoveBodyTo(double firstEnd);
};

// The text a ruler writes for a length L in a unit kind (0 "Pixels" ... 5
// "1/nm"), with L / scale in pixels; empty for other kinds.
std::string GraphRulerLengthText(int unitKind, bool integerX, double length, float scale);
