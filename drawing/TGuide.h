#pragma once
// Guides: straight reference lines over a drawing area, horizontal across its
// full width or vertical across its full height. A guide keeps its place in
// object coordinates, so it stays on the same spot of the drawn structure when
// the area pans or zooms; its screen line is recomputed at every drawing.
//   TGuide              a dash-dot guide the user pulls out and drags
//   TBoldGuide          a solid guide
//   TCenterGuide        the centre cross, two bold guides (not a display object)
//   TCreateGuideControl a hatched strip along the top or left edge to pull guides from
//   TGuideControl       the same strip as a widget of its own

#include <QWidget>

#include "core/Geometry.h"
#include "core/TObject.h"

class TDrawingArea;

enum GuideOrientation : int { kGuideHorizontal = 0, kGuideVertical = 1 };

// Kind "guid". The bounds hold the screen line: (0, y, W - 1, y) or (x, 0, x, H - 1).
class TGuide : public TObject {
 public:
  GuideOrientation orientation;
  float position[2] = {0, 0};  // object coordinates; y counts for horizontal, x for vertical

  // (x, y) is a widget point of the area.
  TGuide(TDrawingArea* area, float x, float y, GuideOrientation o);

  void Draw(QPainter& painter) override;
  // A band from 4 pixels before the line to 3 after it.
  bool InObject(QPoint& p) override;
  // Selects the guide when the press lies on its line, deselects it otherwise.
  bool mousePressEvent(QMouseEvent* event, int tool) override;
  // Follows the pointer inside the area; outside, the guide goes to the top or left edge.
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;

 protected:
  // The area's width and height, or 0 without an area.
  QSize AreaSize();
  // The screen line through screen point s.
  void SetLine(int x, int y);
  // The line recomputed from the position.
  void UpdateLine();
};

class TBoldGuide : public TGuide {
 public:
  using TGuide::TGuide;
  void Draw(QPainter& painter) override;
};

class TCenterGuide {
 public:
  TDrawingArea* area;
  TBoldGuide* horizontal;  // owned
  TBoldGuide* vertical;    // owned
  double xOffset = 0, yOffset = 0;

  // Marks the object point under the area's centre now.
  explicit TCenterGuide(TDrawingArea* area);
  TCenterGuide(const TCenterGuide&) = delete;
  TCenterGuide& operator=(const TCenterGuide&) = delete;
  ~TCenterGuide();
  void Draw(QPainter& painter);
};

class TCreateGuideControl : public TObject {
 public:
  GuideOrientation orientation;

  // Horizontal strip (0, 0, W - 1, 7); vertical (0, 8, 7, H - 1).
  TCreateGuideControl(GuideOrientation o, QWidget* area);
  void Draw(QPainter& painter) override;
  // Edges included.
  bool inControl(QPoint& p);

 private:
  void UpdateBounds();
  QWidget* area_;
};

class TGuideControl : public QWidget {
  Q_OBJECT
 public:
  int orientation;

  // A horizontal control is 8 pixels high, a vertical one 8 wide.
  TGuideControl(GuideOrientation o, QWidget* parent);
  // p in the parent's coordinates.
  bool inControl(QPoint& p);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
