/*
 * Draws shaded cylinders and balls in two ways: with gradient fills on a QPainter, and as OpenGL
 * geometry. The QPainter overloads convert their points and colours and pass them to ShadeBand or
 * ShadeBall, which build an outline and a gradient that imitates the lighting. The coloured
 * drawLine and drawSphere set the current GL colour and then let a GLU quadric make the surface.
 * The last two functions send vertices directly, around the z axis of the current matrix and in
 * the current colour. The GL functions need a current context, and none of them restores the
 * colour it sets.
 */
#include "core/ShadedSolids.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "core/Numerics.h"
#include "core/Painter.h"

namespace {

QColor Scaled(const QColor& c, double factor, bool clampAtOne, float alpha) {
  auto comp = [&](float v) {
    // With factor 1.2 a component of 0.9 would become 1.08, so it is cut to 1; the dark factor
    // 0.45 cannot leave the range.
    double s = v * factor;
    if (clampAtOne && s >= 1.0) s = 1.0;
    return float(s);
  };
  QColor out;
  out.setRgbF(comp(c.redF()), comp(c.greenF()), comp(c.blueF()), alpha);
  return out;
}

// The band P1 - o, P2 - o, P2 + o, P1 + o with a gradient across it: dark (0.45) at
// the edges, light (1.2, at most 1) in the middle. `slope` is (y2 - y1) / (x2 - x1).
void ShadeBand(QPainter& p, double x1, double y1, double x2, double y2, float slope, double h, const QColor& colour,
               bool keepAlpha) {
  p.save();
  // a is the angle of the normal to the axis; it stays 0 for a vertical axis, whose offset is then
  // purely horizontal. A slope of 1 gives -45 degrees and the offset (0.71 h, -0.71 h). Which side
  // the offset points to does not matter, because band and gradient are symmetric.
  float a = 0.0f;
  if (x1 != x2) {
    // atan(-1 / slope); a zero slope gives -1 / (+-0) = -+infinity, i.e. -+pi/2.
    if (slope == 0.0f)
      a = std::signbit(slope) ? float(PiHalf) : float(-PiHalf);
    else
      a = std::atan(-1.0f / slope);
  }
  double ox = std::cos(double(a)) * h, oy = std::sin(double(a)) * h;
  QPainterPath path;
  path.moveTo(x1 - ox, y1 - oy);
  path.lineTo(x2 - ox, y2 - oy);
  path.lineTo(x2 + ox, y2 + oy);
  path.lineTo(x1 + ox, y1 + oy);
  path.closeSubpath();
  double mx = (x1 + x2) / 2.0, my = (y1 + y2) / 2.0;
  // The gradient runs through the midpoint from one long edge to the other, so its stops at 0 and
  // 1 fall exactly on the edges.
  QLinearGradient g(QPointF(mx - ox, my - oy), QPointF(mx + ox, my + oy));
  float alpha = keepAlpha ? colour.alphaF() : 1.0f;
  QColor dark = Scaled(colour, 0.45, false, alpha);
  QColor light = Scaled(colour, 1.2, true, alpha);
  g.setColorAt(0.0, dark);
  g.setColorAt(0.5, light);
  g.setColorAt(1.0, dark);
  p.fillPath(path, QBrush(g));
  p.restore();
}

// The 0 for a vertical axis is just a placeholder: ShadeBand compares x1 and x2 itself before it
// uses the slope.
float FloatSlope(float x1, float y1, float x2, float y2) { return x1 == x2 ? 0.0f : (y2 - y1) / (x2 - x1); }
float IntSlope(int x1, int y1, int x2, int y2) {
  // The division is done in double because an integer one would truncate: (0,0)-(3,2) has slope
  // 0.667, not 0.
  return x1 == x2 ? 0.0f : float(double(y2 - y1) / double(x2 - x1));
}

void ShadeBandPoints(QPainter& p, double ax, double ay, double bx, double by, float width, const QColor& c) {
  // Narrowed before the slope is taken, so that FloatSlope and ShadeBand agree on whether x1
  // equals x2. Otherwise two doubles that meet in float would get the placeholder slope 0 and be
  // drawn as a horizontal axis.
  float x1 = float(ax), y1 = float(ay), x2 = float(bx), y2 = float(by);
  // Here width is the full width, hence the halving, and the band is opaque whatever the alpha of
  // c.
  ShadeBand(p, x1, y1, x2, y2, FloatSlope(x1, y1, x2, y2), width / 2.0, c, false);
}

}  // namespace

void shadeCylinder(QPainter& p, TPoint& a, TPoint& b, float width, const QColor& colour) {
  ShadeBandPoints(p, a.x, a.y, b.x, b.y, width, colour);
}
void shadeCylinder(QPainter& p, TPoint& a, TPoint& b, float width, const RGBColorF* colour) {
  ShadeBandPoints(p, a.x, a.y, b.x, b.y, width, ToQColor(*colour));
}
void shadeCylinder(QPainter& p, FPoint& a, FPoint& b, float width, const RGBColorF* colour) {
  ShadeBandPoints(p, a.x, a.y, b.x, b.y, width, ToQColor(*colour));
}
void shadeCylinder(QPainter& p, FPoint& a, FPoint& b, float width, const QColor& colour) {
  ShadeBandPoints(p, a.x, a.y, b.x, b.y, width, colour);
}
// From here on the overloads take half the width, not the full width as above. This one and the
// float one with a QColor also keep the colour's alpha; the other two draw opaque.
void shadeCylinder(QPainter& p, int x1, int y1, int x2, int y2, float halfWidth, const QColor& colour) {
  ShadeBand(p, x1, y1, x2, y2, IntSlope(x1, y1, x2, y2), halfWidth, colour, true);
}
void shadeCylinder(QPainter& p, float x1, float y1, float x2, float y2, float halfWidth, const QColor& colour) {
  ShadeBand(p, x1, y1, x2, y2, FloatSlope(x1, y1, x2, y2), halfWidth, colour, true);
}
void shadeCylinder(QPainter& p, int x1, int y1, int x2, int y2, float halfWidth, const RGBColorF* colour) {
  ShadeBand(p, x1, y1, x2, y2, IntSlope(x1, y1, x2, y2), halfWidth, ToQColor(*colour), false);
}
void shadeCylinder(QPainter& p, float x1, float y1, float x2, float y2, float halfWidth, TRGBColor& colour) {
  QColor c;
  ConvertRGBColorToQColor(&colour, &c);
  ShadeBand(p, x1, y1, x2, y2, FloatSlope(x1, y1, x2, y2), halfWidth, c, false);
}

namespace {

// Ellipse inscribed in `rect`, shaded as a ball of radius R centred (left + R, top + R).
void ShadeBall(QPainter& p, const QRectF& rect, int R, const QColor& colour, const FPoint3D* light, double k,
               double colourStop) {
  p.save();
  QPainterPath path;
  path.addEllipse(rect);
  // R comes from the width of the rectangle alone. Where an ellipse reaches beyond R, the gradient
  // continues with its edge colour.
  QPointF centre(rect.left() + R, rect.top() + R);
  QPointF focal = centre;
  if (light) {
    double h = std::sqrt(light->x * light->x + light->y * light->y);
    double len = std::sqrt(light->x * light->x + light->y * light->y + light->z * light->z);
    // A light straight along z, or a zero vector, leaves the highlight in the centre and would
    // divide by 0 below.
    if (h > 0.0) {
      // The highlight moves towards the light by k R times the sine of its angle from the z axis,
      // so by at most k R. The y part is subtracted because painter y grows downwards. For light
      // (3,4,0), k = 0.5 and R = 10, e is 5 and the focal point moves by (3,-4).
      double e = k * R * h / len;
      focal = QPointF(centre.x() + e * light->x / h, centre.y() - e * light->y / h);
    }
  }
  QRadialGradient g(centre, R, focal);
  g.setColorAt(0.0, QColor(Qt::white));
  g.setColorAt(colourStop, colour);
  QColor edge;
  edge.setRgbF(colour.redF() * 0.25f, colour.greenF() * 0.25f, colour.blueF() * 0.25f, colour.alphaF());
  g.setColorAt(1.0, edge);
  p.fillPath(path, QBrush(g));
  p.restore();
}

void BallT(QPainter& p, const TRect& r, const QColor& c, const FPoint3D* light, double k, double stop) {
  ShadeBall(p, DrawingQRectF(r), (r.right - r.left) / 2, c, light, k, stop);
}
void BallQ(QPainter& p, const QRect& r, const QColor& c, const FPoint3D* light, double k, double stop) {
  // QRect::right() is left + width - 1, so 1 is added to get the width: left 0 and width 10 give
  // right() = 9 and R = 5. BallT needs no such correction, since it takes right - left as the
  // width.
  ShadeBall(p, DrawingQRectF(r), (r.right() - r.left() + 1) / 2, c, light, k, stop);
}

}  // namespace

// The last two arguments are the reach of the highlight and the stop where the plain colour
// begins. They differ between overloads, so passing a pointer instead of a reference can change
// the picture: this one has the stop at 0.2, the others at 0.3, and the reach is 0.5 or 1.0.
void shadeOval(QPainter& p, TRect& r, QColor& colour, FPoint3D* light) { BallT(p, r, colour, light, 0.5, 0.2); }
void shadeOval(QPainter& p, TRect* r, QColor& colour, FPoint3D* light) { BallT(p, *r, colour, light, 0.5, 0.3); }
void shadeOval(QPainter& p, QRect& r, QColor& colour, FPoint3D* light) { BallQ(p, r, colour, light, 0.5, 0.3); }
void shadeOval(QPainter& p, QRect* r, QColor& colour, FPoint3D* light) { BallQ(p, *r, colour, light, 1.0, 0.3); }
void shadeOval(QPainter& p, TRect& r, const RGBColorF* colour, FPoint3D* light) {
  BallT(p, r, ToQColor(*colour), light, 1.0, 0.3);
}
void shadeOval(QPainter& p, TRect* r, const RGBColorF* colour, FPoint3D* light) {
  BallT(p, *r, ToQColor(*colour), light, 1.0, 0.3);
}
void shadeOval(QPainter& p, QRect& r, const RGBColorF* colour, FPoint3D* light) {
  BallQ(p, r, ToQColor(*colour), light, 1.0, 0.3);
}
void shadeOval(QPainter& p, QRect* r, const RGBColorF* colour, FPoint3D* light) {
  BallQ(p, *r, ToQColor(*colour), light, 1.0, 0.3);
}

// ---------------------------------------------------------------------------
// OpenGL

namespace {

// A null colour selects red. The components are on the 0..65535 scale here and on 0..1 in the
// overload below.
void SetGLColour(const RGBColorF* c) {
  if (c)
    glColor3f(c->red / 65535.0f, c->green / 65535.0f, c->blue / 65535.0f);
  else
    glColor3f(1.0f, 0.0f, 0.0f);
}
void SetGLColour(const TRGBColor* c) {
  if (c)
    glColor3f(c->red, c->green, c->blue);
  else
    glColor3f(1.0f, 0.0f, 0.0f);
}

void Tube(const FPoint3D& from, const FPoint3D& to, float radius) {
  float dx = float(to.x) - float(from.x), dy = float(to.y) - float(from.y), dz = float(to.z) - float(from.z);
  float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Coinciding ends give no direction and would divide by 0 below; the negated test also stops
  // NaN.
  if (!(length > 0.0f)) return;
  GLUquadric* q = gluNewQuadric();
  if (!q) return;
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricTexture(q, GL_TRUE);
  glPushMatrix();
  glTranslatef(float(from.x), float(from.y), float(from.z));
  // gluCylinder builds along +z from the origin. GL applies the last rotation first: tilt about y
  // by the angle to the z axis, then turn about z to the azimuth, then translate. For a tube from
  // the origin to (0,5,0) both angles are 90 degrees, taking +z to +x and then to +y.
  glRotatef(float(std::atan2(dy, dx) * 180.0 / Pi), 0.0f, 0.0f, 1.0f);
  float c = dz / length;
  // Rounding can push the quotient just past 1 in size, where acos returns NaN.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  glRotatef(float(std::acos(c) * 180.0 / Pi), 0.0f, 1.0f, 0.0f);
  gluCylinder(q, radius, radius, length, 16, 16);
  glPopMatrix();
  gluDeleteQuadric(q);
}

void Ball(const FPoint3D& centre, float radius) {
  GLUquadric* q = gluNewQuadric();
  if (!q) return;
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  glPushMatrix();
  glTranslatef(float(centre.x), float(centre.y), float(centre.z));
  gluSphere(q, radius, 16, 16);
  glPopMatrix();
  gluDeleteQuadric(q);
}

}  // namespace

void drawLine(FPoint3D& from, FPoint3D& to, float radius, const RGBColorF* colour) {
  SetGLColour(colour);
  Tube(from, to, radius);
}
void drawLine(FPoint3D& from, FPoint3D& to, float radius, const TRGBColor* colour) {
  SetGLColour(colour);
  Tube(from, to, radius);
}
void drawSphere(FPoint3D& centre, float radius, const RGBColorF* colour) {
  SetGLColour(colour);
  Ball(centre, radius);
}
void drawSphere(FPoint3D& centre, float radius, const TRGBColor* colour) {
  SetGLColour(colour);
  Ball(centre, radius);
}

void drawCylinder(float radius, float height, int stacks, int slices) {
  // Also keeps the divisions by stacks below from meeting 0.
  if (stacks <= 0) return;
  const float step = height / stacks;
  for (int i = 0; i < stacks; ++i) {
    // Bands run from the top down: height 10 with 5 stacks starts with 10 to 8. The texture's
    // second coordinate is therefore 0 at the top and 1 at z = 0.
    float ztop = height - i * step;
    float zbottom = ztop - step;
    glBegin(GL_TRIANGLE_STRIP);
    // No slices: an empty strip (the angle step would be undefined).
    for (int j = 0; slices > 0 && j <= slices; ++j) {
      // j = slices repeats the first angle to close the strip, but with u = 1, so the texture does
      // not run backwards across the last slice. This is the side surface alone, without caps.
      float t = float(TwoPi / slices) * j;
      float c = std::cos(t), s = std::sin(t);
      float x = radius * c, y = radius * s;
      float u = float(j) / slices;
      glNormal3f(c, s, 0.0f);
      glTexCoord2f(u, float(i) / stacks);
      glVertex3f(x, y, ztop);
      glNormal3f(c, s, 0.0f);
      glTexCoord2f(u, float(i + 1) / stacks);
      glVertex3f(x, y, zbottom);
    }
    glEnd();
  }
}

// The two int arguments are ignored; the angular step is fixed at about pi / 20. Unlike Ball, it
// emits neither normals nor texture coordinates, so whatever normal is current applies.
void drawSphere(double radius, int, int) {
  const float step = 0.1570796f;
  const float r = float(radius);
  for (float phi1 = 0.0f; phi1 < float(Pi); phi1 += step) {
    float phi2 = phi1 + step;
    glBegin(GL_TRIANGLE_STRIP);
    // The limit lies about a fifth of a step past 2 pi, so the 41st angle, which closes the ring,
    // is drawn even when the repeated float additions round upwards.
    for (float theta = 0.0f; theta < 6.314601233715483f; theta += step) {
      glVertex3f(r * std::cos(theta) * std::sin(phi1), r * std::sin(theta) * std::sin(phi1), r * std::cos(phi1));
      glVertex3f(r * std::cos(theta) * std::sin(phi2), r * std::sin(theta) * std::sin(phi2), r * std::cos(phi2));
    }
    glEnd();
  }
}
