#pragma once
// TCrystalDisplayWidget: a small interactive view of one crystal for a dialog
// or a window pane (the multiple-CIF chooser, the database search preview). It
// paints the crystal on a coloured background and passes the palette's zoom,
// rotate, hand and question-mark tools and the wheel to the crystal. The
// crystal is not owned: its owner sets another one (or null) before deleting it.
//
// Option with the mouse is Alt, or Ctrl where the window manager takes
// Alt+click for itself (common on Linux): Ctrl+click with the zoom tool zooms
// out as Alt+click does, and Ctrl+wheel reaches the reciprocal lattice.

#include <QPoint>
#include <QWidget>
#include <utility>

#include "core/Geometry.h"
#include "core/TCoordinateMapper.h"

class TCrystal;

class TCrystalDisplayWidget : public QWidget, public TCoordinateMapper {
  Q_OBJECT

 public:
  explicit TCrystalDisplayWidget(QWidget* parent = nullptr);
  // Placed at (200, 150), 640 x 640 pixels.
  TCrystalDisplayWidget(TCrystal* crystal, QWidget* parent);

  void setCrystal(TCrystal* crystal);
  TCrystal* Crystal() const { return crystal; }
  // A widget pixel in the crystal's view plane in Angstrom (y up); the pixel
  // itself without a crystal.
  std::pair<double, double> convertPointToAngstrom(QPoint& p);

  // 1 black, 2 white, 3 red, 4 green, 5 blue; other values paint no background.
  int backgroundColor = 1;
  double scale = 1.0;  // the widget's own zoom, for the 2D conversions
  double offsetX = 0, offsetY = 0;
  QPoint lastPoint, currentPoint;

  QPointF MapperOrigin() override { return QPointF(offsetX, offsetY); }
  double MapperMagnification() override { return scale; }
  using TCoordinateMapper::ObjectToScreen;
  using TCoordinateMapper::ScreenToObject;
  // A 3D object point to the screen through the crystal's view matrix (y
  // flipped); returns the rotated point before scaling and translation.
  FPoint3D ObjectToScreen(FPoint3D& p);

  // Whether the mouse event's modifiers mean Option (Alt, or Ctrl for window
  // managers that keep Alt+click).
  static bool OptionHeld(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::AltModifier | Qt::ControlModifier);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TCrystal* crystal = nullptr;
};
