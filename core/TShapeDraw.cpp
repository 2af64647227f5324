// TShape: rotation, mouse handling and the 2D drawing.
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>

#include "core/Colors.h"
#include "core/CrystalObjectAccess.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TShape.h"

// The sine signs are those of a turn by -angle for column vectors. Rotate transposes the
// accumulated product, which turns it into a turn by +angle in displayMatrix.
TMatrix TShape::RotationMatrix(int axis, float angle) {
  TMatrix r;
  float c = std::cos(angle), s = std::sin(angle);
  switch (axis) {
    case 0:
      r(1, 1) = c; r(1, 2) = s;
      r(2, 1) = -s; r(2, 2) = c;
      break;
    case 1:
      r(0, 0) = c; r(0, 2) = -s;
      r(2, 0) = s; r(2, 2) = c;
      break;
    case 2:
      r(0, 0) = c; r(0, 1) = s;
      r(1, 0) = -s; r(1, 1) = c;
      break;
    default:
      break;
  }
  return r;
}

// Writes the translation column, which place reads only when no crystal object is set.
void TShape::setCenter(float x, float y, float z) {
  displayMatrix(0, 3) = x;
  displayMatrix(1, 3) = y;
  displayMatrix(2, 3) = z;
}

// Adds to the accumulated turn instead of replacing it. displayMatrix is not touched here; Rotate
// copies the result there.
void TShape::SetRotationMatrix(TypeRotAxis axis, float angle) {
  orientation = orientation * RotationMatrix(axis, angle);
}

// Magnification does not scale this column, so the shift is in screen units: Shift(5, 3) changes
// it by (+5, -3).
void TShape::Shift(short dx, short dy) {
  displayMatrix(0, 3) += dx;
  displayMatrix(1, 3) -= dy;
}

void TShape::Rotate(short dx, short dy, bool aboutViewAxis) {
  // The transpose below overwrites displayMatrix, so the screen position is saved here and put
  // back afterwards.
  double t0 = displayMatrix(0, 3), t1 = displayMatrix(1, 3), t2 = displayMatrix(2, 3);
  displayMatrix(0, 3) = displayMatrix(1, 3) = displayMatrix(2, 3) = 0;
  displayMatrix(3, 3) = 1;
  // One unit of movement turns the shape by a tenth of a degree: dx = 100 gives 10 degrees.
  const double tenthDegree = 0.1 * Pi / 180.0;
  if (aboutViewAxis) {
    double a = (dx - dy) * tenthDegree;
    if (a != 0) orientation = orientation * RotationMatrix(2, static_cast<float>(a));
  } else {
    double a = dx * tenthDegree;
    if (a != 0) orientation = orientation * RotationMatrix(1, static_cast<float>(a));
    double b = dy * tenthDegree;
    if (b != 0) orientation = orientation * RotationMatrix(0, static_cast<float>(b));
  }
  // Transposing reverses the order of the factors, so the newest turn acts last, about the fixed
  // screen axes and not the shape's own turned axes.
  TransposeMatrix(orientation, displayMatrix);
  displayMatrix(0, 3) = t0;
  displayMatrix(1, 3) = t1;
  displayMatrix(2, 3) = t2;
}

// Returns false for the tools it does not handle, so the caller can tell that nothing moved.
bool TShape::mouseMoveEvent(QMouseEvent* event, int tool) {
  QPointF pos = event->position();
  short x = static_cast<short>(inear(pos.x()));
  short y = static_cast<short>(inear(pos.y()));
  if (tool == 18) {
    Shift(x, y);
    return true;
  }
  if (tool == 0) {
    if (event->modifiers() & Qt::AltModifier)
      Rotate(x, y, true);
    else
      Shift(x, y);
    return true;
  }
  return false;
}

// Screen placement: through the crystal object (points for centroids, vectors for
// corners), or translation + magnification x the rotation block of displayMatrix.
FPoint3D TShape::place(const FPoint3D& p, bool asPoint) {
  if (crystalObject) {
    if (asPoint) return CrystalObjectAccess::abcToViewPoint(crystalObject, p);
    TVector v(p.x, p.y, p.z, 0);
    CrystalObjectAccess::abcToViewVector(crystalObject, v);
    return FPoint3D(v.x, v.y, v.z);
  }
  // With magnification 2, no rotation and the position (100, 50, 0), the point (1, 0, 0) lands at
  // (102, 50, 0).
  const TMatrix& m = displayMatrix;
  double mag = magnification;
  return FPoint3D(m(0, 3) + mag * (m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z),
                  m(1, 3) + mag * (m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z),
                  m(2, 3) + mag * (m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z));
}

// Larger z counts as nearer the viewer: a face is drawn when its centroid is not behind the
// threshold depth, and one exactly level with it is drawn too. Front faces of a convex shape do
// not cover each other, so no depth sorting is needed.
void TShape::Draw(QPainter& painter) {
  double threshold;
  if (crystalObject) {
    TVector cellCentre(0.5, 0.5, 0.5, 0);
    CrystalObjectAccess::abcToViewVector(crystalObject, cellCentre);
    threshold = cellCentre.z;
  } else {
    threshold = displayMatrix(2, 3);
  }
  if (planes.GetCount() == 0) createPlanesFromVerticies();
  int n = planes.GetCount();
  for (int i = 0; i < n; ++i) {
    TPlane* face = planes.GetItem(i);
    // TPlane::center needs at least one corner, so an empty face is hidden before it is asked for.
    if (face->vertices.GetCount() == 0) {
      face->visible = false;
      continue;
    }
    FPoint3D c = place(face->center(), true);
    face->visible = !(c.z < threshold);
  }
  for (int i = 0; i < n; ++i) {
    TPlane* face = planes.GetItem(i);
    if (!face->visible) continue;
    QPolygonF polygon;
    for (int k = 0; k < face->vertices.GetCount(); ++k) {
      FPoint3D q = place(*face->vertices.GetItem(k), false);
      polygon << QPointF(q.x, q.y);
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    QColor fill = ToQColor(face->color);
    // The shape's own opacity is applied, not that of the face.
    fill.setAlphaF(opacity);
    painter.setBrush(fill);
    painter.drawPath(path);
    FPoint3D c = place(face->center(), true);
    char label[32];
    std::snprintf(label, sizeof label, "n=%d", face->vertices.GetCount());
    drawText(painter, static_cast<float>(c.x), static_cast<float>(c.y), label, &RGBwhite, -1, false);
  }
}
