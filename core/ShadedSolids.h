#pragma once
// Primitives that make bonds, atoms and connectors look three-dimensional.
// 2D: a bond is a band between two points filled with a linear gradient across its
// width (shadeCylinder); an atom is an ellipse filled with a radial gradient whose
// bright focus is pushed toward the light (shadeOval). Both leave the painter as
// they found it.
// OpenGL: a tube between two 3D points and a ball (GLU quadrics), an open textured
// cylinder and a strip sphere; they set only the current colour and leave the
// matrix stack as they found it. A null colour draws in pure red.

#include <QColor>

#include "core/Colors.h"
#include "core/Geometry.h"

class QPainter;

// Forms with two point records take the whole band thickness; forms with four
// coordinates take half of it. Only the two QColor forms with four coordinates keep
// the colour's alpha; all others draw opaque.
void shadeCylinder(QPainter& p, TPoint& a, TPoint& b, float width, const QColor& colour);
void shadeCylinder(QPainter& p, TPoint& a, TPoint& b, float width, const RGBColorF* colour);
void shadeCylinder(QPainter& p, FPoint& a, FPoint& b, float width, const RGBColorF* colour);
void shadeCylinder(QPainter& p, FPoint& a, FPoint& b, float width, const QColor& colour);
void shadeCylinder(QPainter& p, int x1, int y1, int x2, int y2, float halfWidth, const QColor& colour);
void shadeCylinder(QPainter& p, float x1, float y1, float x2, float y2, float halfWidth, const QColor& colour);
void shadeCylinder(QPainter& p, int x1, int y1, int x2, int y2, float halfWidth, const RGBColorF* colour);
// Red above 1 is clamped and written back into the caller's record.
void shadeCylinder(QPainter& p, float x1, float y1, float x2, float y2, float halfWidth, TRGBColor& colour);

// The light direction may be null (bright spot at the centre). The forms differ in
// how far the focus moves (factor k) and where the pure colour sits:
// (TRect&, QColor&) k 0.5 at 0.2; (TRect*, QColor&) and (QRect&, QColor&) k 0.5 at
// 0.3; all others k 1.0 at 0.3.
void shadeOval(QPainter& p, TRect& r, QColor& colour, FPoint3D* light);
void shadeOval(QPainter& p, TRect* r, QColor& colour, FPoint3D* light);
void shadeOval(QPainter& p, QRect& r, QColor& colour, FPoint3D* light);
void shadeOval(QPainter& p, QRect* r, QColor& colour, FPoint3D* light);
void shadeOval(QPainter& p, TRect& r, const RGBColorF* colour, FPoint3D* light);
void shadeOval(QPainter& p, TRect* r, const RGBColorF* colour, FPoint3D* light);
void shadeOval(QPainter& p, QRect& r, const RGBColorF* colour, FPoint3D* light);
void shadeOval(QPainter& p, QRect* r, const RGBColorF* colour, FPoint3D* light);

// OpenGL tube from one point to the other (16 slices, 16 stacks); zero length draws nothing.
void drawLine(FPoint3D& from, FPoint3D& to, float radius, const RGBColorF* colour);
void drawLine(FPoint3D& from, FPoint3D& to, float radius, const TRGBColor* colour);
// OpenGL ball (16 slices, 16 stacks).
void drawSphere(FPoint3D& centre, float radius, const RGBColorF* colour);
void drawSphere(FPoint3D& centre, float radius, const TRGBColor* colour);
// Open cylinder along z from z = height down to 0, with normals and texture coordinates.
void drawCylinder(float radius, float height, int stacks, int slices);
// Sphere of latitude triangle strips about the origin; the two ints are not used.
void drawSphere(double radius, int, int);
