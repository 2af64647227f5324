#pragma once
// Line annotation objects drawn over a window's content: TLine and its kinds
// TArrow ("arow"), TLineVector ("vect") and TRuler ("rulr", always red).
// End points are kept in object coordinates (on an image window: image pixels) and
// converted to screen pixels whenever the line draws or handles the mouse. A line
// can be selected, dragged whole or by either end handle, bent to horizontal,
// vertical or 45 degrees with Shift held, and kept inside a limit rectangle (screen
// pixels, edges inclusive).
//
// partCode: 0 none, 1 the whole line, 10 the start handle, 11 the end handle.

#include <QRect>

#include "core/Colors.h"
#include "core/Geometry.h"
#include "core/TObject.h"


class TLine : public TObject {
 public:
  enum : int32_t { kPartNone = 0, kPartLine = 1, kPartStartHandle = 10, kPartEndHandle = 11 };

  FPoint startPoint;
  FPoint endPoint;  // arrows carry their head here
  float lineWidth = 1.0f;
  RGBColorF color = RGBColorF{0, 0, 0};
  int32_t unitKind = 0;    // calibration unit of the image the line lies on
  float unitScale = 1.0f;  // calibration units per image pixel
  FPoint anchor;           // fixed end during a handle drag; last mouse point during a drag
  FPoint screenStart;
  FPoint screenEnd;
  QRect limit;

  // A line with given object coordinates; selected and complete unless both ends coincide.
  TLine(short x1, short y1, short x2, short y2, QWidget* window, QRect* limitRect);
  // A line being created by the mouse at screen point p; following moves pull its end.
  TLine(QPoint& p, QWidget* window, const RGBColorF* colour, QRect* limitRect);
  // A plain copy (kind "line"), without window.
  explicit TLine(TLine* source);
  ~TLine() override = default;

  void Set(short x1, short y1, short x2, short y2);

  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Shift(short dx, short dy) override;
  bool InObject(QPoint& p) override;
  bool mousePressEvent(QMouseEvent* event, int tool) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  void ShowInfo() override;
  bool InHandles(QPoint& p) override;
  void GetObjectInfoText(char* buffer) override;
  TObject* Copy() override;
  virtual float GetLength();
  virtual float GetAngle();

  void Drag(QPoint& p);
  void WriteLineInfo();

 protected:
  // The 9 x 9 handle square around a screen point.
  static QRect HandleRect(const FPoint& s);
  // Shaft plus head (when `head`); the head lines in `headColour`.
  void DrawShaftAndHead(QPainter& painter, bool head, const RGBColorF* headColour);
  // The window's rectangle (0, 0, width - 1, height - 1) when the owner is an image window.
  void ResetLimitForImageWindow();
  bool OnImageWindow();
  void TakeCalibrationFromWindow();
  void SetScreenPoints();
  // The object end points from the screen ones.
  void SetObjectPoints();
};

class TArrow : public TLine {
 public:
  using TLine::TLine;
  using TLine::Draw;
  void Draw(QPainter& painter) override;
};

class TLineVector : public TLine {
 public:
  using TLine::TLine;
  using TLine::Draw;
  void Draw(QPainter& painter) override;
  bool InHandles(QPoint& p) override;
};

class TRuler : public TLine {
 public:
  // Always red, whatever colour is given.
  TRuler(QPoint& p, QWidget* window, const RGBColorF* colour, QRect* limitRect);
  void GetObjectInfoText(char* buffer) override;
};
