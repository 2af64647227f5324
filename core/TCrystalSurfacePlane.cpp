/*
 * Paints a polygon laid through points of a crystal, tests whether the mouse is on it and lets the
 * user change its colour and opacity from a context menu. Corners are kept in the crystal object's
 * cell coordinates. The QPainter drawing and the hit test both convert them through view, so a
 * click is compared with what was painted, while the OpenGL drawing uses Cartesian coordinates.
 * Until finished is set, the painter also marks and numbers the corners.
 */
#include "core/TCrystalSurfacePlane.h"

#include <GL/gl.h>

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Colors.h"
#include "core/CrystalObjectAccess.h"
#include "core/Painter.h"
#include "core/PlaneGeometry.h"
#include "core/UserMessages.h"

TCrystalSurfacePlane::TCrystalSurfacePlane(TCrystalCoordinates* object, const FPoint3D& p) : crystalObject(object) {
  objectType = FourCC("sPln");
  opacity = 0.5f;
  AddCorner(p);
}

// The opacity is set after the base copy, so a copy starts half transparent whatever the source
// has. Both refer to the same crystal object.
TCrystalSurfacePlane::TCrystalSurfacePlane(TCrystalSurfacePlane* other)
    : TPlane(static_cast<const TPlane*>(other)), crystalObject(other->crystalObject), finished(other->finished) {
  objectType = FourCC("sPln");
  opacity = 0.5f;
}

FPoint3D TCrystalSurfacePlane::view(const FPoint3D& corner) {
  return CrystalObjectAccess::abcToViewPoint(crystalObject, corner);
}

void TCrystalSurfacePlane::Draw(QPainter& painter) {
  int n = vertices.GetCount();
  if (n == 0) return;
  FPoint3D c = view(center());
  if (c.z < 0) return;  // behind the view

  QPolygonF polygon;
  for (int i = 0; i < n; ++i) {
    FPoint3D q = view(*vertices.GetItem(i));
    QPointF at(q.x, q.y);
    if (!finished) {
      drawCross(painter, at, &RGBgreen, 4, -1);
      char number[16];
      std::snprintf(number, sizeof number, "%d", i + 1);
      drawText(painter, static_cast<float>(q.x + 4), static_cast<float>(q.y), number, &RGBwhite, 14, true);
      // The current point is appended only further down, so polygon.last() is still the previous
      // corner; at i = 0 the polygon is empty and has no last point.
      if (i > 0) drawLine(painter, polygon.last(), at, 4, &RGBred);
    }
    polygon << at;
  }
  polygon << polygon.first();
  QPainterPath path;
  path.addPolygon(polygon);
  QColor fill = ToQColor(color);
  fill.setAlphaF(opacity);
  painter.setBrush(fill);
  painter.drawPath(path);

  if (selected) {
    QPoint centre(static_cast<int>(c.x), static_cast<int>(c.y));
    drawCross(painter, centre, &RGBred, 6, 4);
    QPen pen = painter.pen();
    pen.setColor(Qt::red);
    pen.setWidth(3);
    painter.strokePath(path, pen);
  }
}

void TCrystalSurfacePlane::Draw(QWidget*) {
  int n = vertices.GetCount();
  if (n < 3) return;  // no area, no normal
  std::vector<TVector> q(n);
  for (int i = 0; i < n; ++i) {
    const FPoint3D* p = vertices.GetItem(i);
    q[i] = TVector(p->x, p->y, p->z, 0);
    CrystalObjectAccess::abcToXYZVector(crystalObject, q[i]);
  }
  // The cross product of the first two edges, which must not be parallel, as it is divided by its
  // length. Corners (0,0,0), (1,0,0), (1,1,0) give (0,0,1); the opposite turn gives z = -1, so the
  // normal is flipped and the corners are sent backwards to keep winding and normal in agreement.
  TVector nrm = (q[1] - q[0]) * (q[2] - q[1]);
  nrm = nrm / nrm.length();
  bool reversed = nrm.z < 0;
  if (reversed) nrm = -nrm;

  auto polygon = [&]() {
    glBegin(GL_POLYGON);
    glNormal3f(static_cast<float>(nrm.x), static_cast<float>(nrm.y), static_cast<float>(nrm.z));
    for (int k = 0; k < n; ++k) {
      const TVector& v = q[reversed ? n - 1 - k : k];
      glVertex3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    }
    glEnd();
  };
  glColor4f(color.red / 65535.0f, color.green / 65535.0f, color.blue / 65535.0f, opacity);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  polygon();
  glDisable(GL_BLEND);
  if (selected) {
    glColor4f(1, 0, 0, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    polygon();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
}

// Only the centre and the edges respond, not the rest of the interior: 6 units from the centre is
// a hit, 6 from an edge is not. The modulo adds the closing edge.
bool TCrystalSurfacePlane::InObject(QPoint& q) {
  int n = vertices.GetCount();
  if (n == 0) return false;
  FPoint3D c = view(center());
  FPoint at(q.x(), q.y());
  if (distance(FPoint(c.x, c.y), at) < 8) return true;
  for (int i = 0; i < n; ++i) {
    FPoint3D a = view(*vertices.GetItem(i));
    FPoint3D b = view(*vertices.GetItem((i + 1) % n));
    if (dist_Point_to_Segment(at, Segment2D(FPoint(a.x, a.y), FPoint(b.x, b.y))) < 5) return true;
  }
  return false;
}

bool TCrystalSurfacePlane::contextMenuEvent(QContextMenuEvent* event) {
  QPoint at = event->pos();
  if (!InObject(at)) return false;
  QMenu menu;
  QAction* colourAction = menu.addAction(QObject::tr("Set Plane Color..."));
  QAction* opacityAction = menu.addAction(QObject::tr("Set Plane Transparency..."));
  QAction* chosen = menu.exec(QCursor::pos());
  if (chosen == colourAction)
    chooseColor();
  else if (chosen == opacityAction)
    chooseOpacity();
  // The event counts as handled even when the menu is dismissed and chosen is null.
  return true;
}

void TCrystalSurfacePlane::chooseColor() {
  QColor picked = ToQColor(color);
  if (ChooseColor(&picked)) ConvertQColorToRGBColor(&picked, &color);
  Select(false);
}

// The percentage is divided as a float, so 35 becomes 0.35 instead of truncating to 0. Cancelling
// keeps the old opacity but still deselects the plane.
void TCrystalSurfacePlane::chooseOpacity() {
  int value = opacityPercent(opacity);
  if (PromptIntegerInRange(QStringLiteral("Plane Opacity"), QStringLiteral("Enter Opacity of plane (0-100):"), 0, 100,
                           &value))
    opacity = value / 100.0f;
  Select(false);
}
