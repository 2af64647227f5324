/*
 * Draws crosses, lines, text and shaded balls through a QPainter, and tubes through fixed-function
 * OpenGL. Colours arrive on a 0..65535 scale and are divided by 65535 on the way to Qt or OpenGL.
 * The painter strokes change one attribute of the current pen at a time, so colour and width can
 * be set independently. glTube works on the current OpenGL matrix and needs a current context.
 */
#include "core/GeomDrawSupport.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <cmath>

#include "core/Numerics.h"

namespace GeomDraw {

QColor toQColor(const RGBColorF& c) {
  QColor q;
  q.setRgbF(c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f, 1.0f);
  return q;
}

// Rounding absorbs the error of the division in toQColor, so 32768 comes back as 32768.
RGBColorF fromQColor(const QColor& c) {
  RGBColorF r;
  r.red = static_cast<float>(inear(c.redF() * 65535.0));
  r.green = static_cast<float>(inear(c.greenF() * 65535.0));
  r.blue = static_cast<float>(inear(c.blueF() * 65535.0));
  return r;
}

namespace {
// Edits a copy because QPainter::setPen with a bare colour would also reset the pen to a solid
// line of width 1.
void setPenColour(QPainter& p, const RGBColorF& colour) {
  QPen pen = p.pen();
  pen.setColor(toQColor(colour));
  p.setPen(pen);
}
void setPenWidth(QPainter& p, float width) {
  QPen pen = p.pen();
  pen.setWidthF(width);
  p.setPen(pen);
}
}  // namespace

void cross(QPainter& p, const QPointF& at, const RGBColorF& colour, float size, float width) {
  setPenColour(p, colour);
  if (width != -1) setPenWidth(p, width);
  p.drawLine(QPointF(at.x() - size, at.y()), QPointF(at.x() + size, at.y()));
  p.drawLine(QPointF(at.x(), at.y() - size), QPointF(at.x(), at.y() + size));
  if (width != -1) setPenWidth(p, 1);
}

void cross(QPainter& p, const QPoint& at, const RGBColorF& colour, float size, float width) {
  setPenColour(p, colour);
  if (width != -1) setPenWidth(p, width);
  // Truncation can make the arms uneven: x = 10 with size 2.5 runs from 7 to 12.
  double x = at.x(), y = at.y();
  p.drawLine(QPoint(static_cast<int>(x - size), static_cast<int>(y)), QPoint(static_cast<int>(x + size), static_cast<int>(y)));
  p.drawLine(QPoint(static_cast<int>(x), static_cast<int>(y - size)), QPoint(static_cast<int>(x), static_cast<int>(y + size)));
  if (width != -1) setPenWidth(p, 1);
}

void line(QPainter& p, const QPointF& a, const QPointF& b, float width, const RGBColorF* colour) {
  if (width != -1) setPenWidth(p, width);
  if (colour) setPenColour(p, *colour);
  p.drawLine(a, b);
  if (width != -1) setPenWidth(p, 1);
}

void text(QPainter& p, float x, float y, const char* s, const RGBColorF* colour, int pointSize, bool bold) {
  if (colour) setPenColour(p, *colour);
  // bold counts only together with a point size, and false does not remove a bold weight the font
  // already has.
  if (pointSize != -1) {
    QFont f = p.font();
    if (bold) f.setWeight(QFont::Bold);
    f.setPointSize(pointSize);
    p.setFont(f);
  }
  p.drawText(QPointF(std::trunc(x), std::trunc(y)), QString::fromUtf8(s ? s : ""));
}

void shadedBall(QPainter& p, const QRect& r, const RGBColorF& colour) {
  p.save();
  // QRect's right() is left + width - 1, so the 1 is added back: left 10 and right 29 give width
  // 20.
  QRectF f(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
  QPainterPath path;
  path.addEllipse(f);
  // Taken from the width alone, so the shading fits a square rectangle.
  int radius = (r.right() - r.left() + 1) / 2;
  QPointF centre(r.left() + radius, r.top() + radius);
  QRadialGradient gradient(centre, radius, centre);
  QColor c = toQColor(colour);
  QColor dark;
  dark.setRgbF(c.redF() * 0.25f, c.greenF() * 0.25f, c.blueF() * 0.25f, c.alphaF());
  gradient.setColorAt(0.0, Qt::white);
  gradient.setColorAt(0.3, c);
  gradient.setColorAt(1.0, dark);
  p.fillPath(path, QBrush(gradient));
  p.restore();
}

void glTube(const FPoint3D& a, const FPoint3D& b, float radius, const RGBColorF* colour) {
  if (colour)
    glColor3f(colour->red / 65535.0f, colour->green / 65535.0f, colour->blue / 65535.0f);
  else
    glColor3f(1.0f, 0.0f, 0.0f);
  float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y), dz = static_cast<float>(b.z - a.z);
  float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Leaves before dz / length would divide by zero; the colour has already been set.
  if (length == 0.0f) return;
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricTexture(q, GL_TRUE);
  glPushMatrix();
  glTranslatef(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
  // gluCylinder runs along +z. The later call acts first: for direction (0,1,0) the tilt about y
  // brings +z to +x, then the turn about z brings it to +y.
  glRotated(std::atan2(dy, dx) * 180.0 / M_PI, 0, 0, 1);
  glRotated(std::acos(dz / length) * 180.0 / M_PI, 0, 1, 0);
  gluCylinder(q, radius, radius, length, 16, 16);
  glPopMatrix();
  gluDeleteQuadric(q);
}

}  // namespace GeomDraw
