#pragma once
// Two small drawable shapes beside the selections: TGraphicsCircle, a plain
// circle, and TOval, an ellipse with four handles that can be picked and
// resized with the mouse. Nothing in the program makes them yet; they are the
// drawing objects offered for circle and oval annotations, in window pixels.

#include <QPoint>
#include <QRect>

#include "core/RGBColor.h"
#include "core/TObject.h"

class TWindow;

class TGraphicsCircle : public TObject {
 public:
  float centerX = 0, centerY = 0;
  float radius = 0;
  RGBColorF color;

  // The window is not kept.
  TGraphicsCircle(float x, float y, float radius, RGBColorF& color, TWindow* window);
  ~TGraphicsCircle() override;
  void Draw(QPainter& painter) override;
};

// Part codes: 1 the outline, 9 left, 5 right, 3 top, 7 bottom handle.
class TOval : public TObject {
 public:
  float centerX = 0, centerY = 0;
  float radius = 0;  // horizontal semi-axis
  float aspect = 1;  // vertical over horizontal semi-axis
  RGBColorF color;
  QRect limitRect;  // bounds resizing; empty (0, 0, -1, -1) unless given

  // Selected at once. The limit is the window's image rectangle, else `limit`.
  TOval(short x, short y, short radius, float aspect, RGBColorF& color, TRect* limit, TWindow* window);
  ~TOval() override;

  void Draw(QPainter& painter) override;
  bool InObject(QPoint& point) override;
  bool InHandles(QPoint& point) override;
  bool mousePressEvent(QMouseEvent* event, int tool) override;
  // A drag near the outline or a handle resizes the oval about its centre; the
  // new radius stays.
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  bool IsSelected() override { return selected; }
  virtual void DrawBaseUnits(QPainter& painter, ObjectPartCode code);
  virtual void DrawHandles(QPainter& painter);

  // sqrt(dx^2 + dy^2 / aspect^2) of a point from the centre: the radius of the
  // oval of this aspect through it.
  double RadialMeasure(QPoint point) const;

 private:
  void SetBounds();
};
