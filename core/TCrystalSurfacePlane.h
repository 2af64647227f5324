#pragma once
// TCrystalSurfacePlane: a translucent polygon that the user lays through atoms of a
// crystal to mark a plane (kind "sPln"). Its corners are in the crystal object's
// cell coordinates, so it follows the crystal when it turns, zooms or moves. While
// not finished its corners are drawn with numbered markers.

#include "core/TPlane.h"

class TCrystalCoordinates;
class QContextMenuEvent;

class TCrystalSurfacePlane : public TPlane {
 public:
  TCrystalCoordinates* crystalObject = nullptr;  // not owned
  bool finished = false;

  // A plane whose only corner is a copy of p; red, opacity 0.5.
  TCrystalSurfacePlane(TCrystalCoordinates* object, const FPoint3D& p);
  // The polygon copy with the other's object and finished flag; opacity 0.5.
  explicit TCrystalSurfacePlane(TCrystalSurfacePlane* other);

  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
  // Within 8 pixels of the centre, or within 5 of an edge (the closing one included).
  bool InObject(QPoint& q) override;
  // "Set Plane Color..." and "Set Plane Transparency..." when the click hits the plane.
  bool contextMenuEvent(QContextMenuEvent* event) override;

  // The two menu actions (each deselects the plane afterwards).
  void chooseColor();
  void chooseOpacity();
  // The value the transparency dialog starts at: opacity x 100, truncated.
  static int opacityPercent(float opacity) { return static_cast<int>(opacity * 100); }

 private:
  FPoint3D view(const FPoint3D& corner);
};
