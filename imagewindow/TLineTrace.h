#pragma once
// TLineTrace ('trac'): a red line drawn over an image whose intensity profile,
// averaged across the line's width, is shown in a graph window of its own and
// kept up to date while the line is dragged, nudged or widened and whenever the
// image changes. End points are image pixels (object coordinates of the image
// window).
//
// The profile (traceData) is a real array of n samples and 2 rows: row 0 the
// sample positions 0 .. n - 1 (pixels along the line, one pixel apart from the
// left end; the right end pixel is not sampled), row 1 the averaged values. The
// strip across the line holds 2 floor(width / 2) + 1 pixels; those off the image
// are left out of the average.
//
// TLineArray: a display object grouping lines (kinds 'line', 'arow', 'vect').

#include <QObject>
#include <QPointer>
#include <cstdint>

#include "core/TLine.h"
#include "image/TImage.h"

class QRect;
class TArray;
class TGraphWindow;
class TObjectList;

class TLineTrace : public TLine, public TImageTrace {
 public:
  TArray* traceData = nullptr;  // owned; null until the first computation
  TImage* image = nullptr;      // not owned
  bool showMarker = false;
  bool showSecondMarker = false;
  float markerPosition = 0.0f;
  float secondMarkerPosition = 0.0f;
  float minValue = 1e9f;
  float maxValue = -1e9f;
  // Not owned; null until the first computation. The window reads the profile
  // (traceData), the step (GetStepLength), unitKind and the image's name; the
  // trace clears the window's lineTrace when it goes, and a closed window is
  // replaced by a new one at the next profile.
  TGraphWindow* graphWindow = nullptr;

  // Starts and ends at the window point, in the image's window, red, width 1;
  // dragged within rect (null: the window's rectangle). The flag is not used.
  TLineTrace(QPoint& point, TImage* image, QRect* rect, bool flag);
  // The line, the profile, the calibration and the value range; no image, no
  // graph window, no marker.
  explicit TLineTrace(TLineTrace* other);
  ~TLineTrace() override;

  // Accepts a line longer than 4 window pixels: orders its ends left to right,
  // marks it complete and computes the profile. Selects it either way.
  bool finishCreate();
  // Recomputes the profile of a complete trace and shows it in its graph window.
  void SetTraceData() override;
  // Points the trace at another image (the window's image was replaced).
  void SetImage(TImage* source) { image = source; }

  void ShowMarkerPosition(float position, float second);
  void RemoveMarkerPosition();

  // Extremes of the profile values and the first sample holding them; an empty
  // profile gives +inf (-inf) and leaves index alone.
  float Min(float& index);
  float Max(float& index);
  // Mean and standard deviation (divided by n) of the profile values; NaN
  // without a profile.
  float Mean();
  float Stdv();
  // Calibrated length of one sample (samples lie one pixel apart).
  float GetStepLength() const { return unitScale; }
  // Number of samples of the profile (0 before the first computation).
  int NumberOfSamples() const;

  float GetLength() override;
  float GetAngle() override;
  // Asks for the integration width, then resamples.
  void EditLineTrace();
  void GetObjectInfoText(char* text) override;

  // TObject and the image's trace interface share these.
  using TLine::Draw;
  void Draw(QPainter& painter) override;
  bool InObject(QPoint& p) override { return TLine::InObject(p); }
  void Select(bool s) override { TLine::Select(s); }
  bool IsSelected() override { return TLine::IsSelected(); }
  bool mousePressEvent(QMouseEvent* event, int tool) override { return TLine::mousePressEvent(event, tool); }
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  bool mouseDoubleClickEvent(QMouseEvent* event, int tool) override;
  bool contextMenuEvent(QContextMenuEvent* event) override;
  void Shift(short dx, short dy) override;

 private:
  // The graph side: opens the graph window on the first profile and refreshes
  // it afterwards; the detach clears the window's pointer back to this trace.
  void ShowProfile();
  void DetachGraphWindow();
  // graphWindow, or null once that window has been closed.
  TGraphWindow* LiveGraphWindow();

  QPointer<QObject> graphGuard;  // tracks graphWindow's lifetime
  // The line's length on the screen.
  float WindowLength();
};

class TLineArray : public TObject {
 public:
  TObjectList* lines = nullptr;  // owned, with its lines

  TLineArray();
  // Copies the lines of other that are plain lines, arrows or vectors.
  explicit TLineArray(TLineArray* other);
  ~TLineArray() override;

  TObject* Copy() override;
  void Select(bool s) override;
  using TObject::Draw;
  void Draw(QPainter& painter) override;
  bool InObject(QPoint& p) override;
  // The window becomes the owner; the bounds its whole area.
  void SetWindow(QWidget* w) override;
};
