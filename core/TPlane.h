#pragma once
// TPlane: a flat convex polygon in 3D (kind "plan"): owned corner copies, the
// plane's normal, a point on it, its constant term -(normal . point), a colour and
// an opacity. The face record of every polyhedral object and the crystal plane.
// It draws nothing itself; its owners draw it.

#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "core/TListArray.h"
#include "core/TObject.h"
#include "core/TVector.h"

struct Plane;

class TPlane : public TObject {
 public:
  TListArray<FPoint3D> vertices;  // corners, in drawing order once sorted
  RGBColorF color;                // 0..65535; red by default
  bool visible = false;           // front-facing flag written by the polyhedron drawings
  bool hasNormal = false;
  TVector normal;
  FPoint3D point;
  float opacity = 1.0f;
  double constant = 0;

  TPlane();
  explicit TPlane(const Plane& p);
  explicit TPlane(const Plane* p);
  // A deep copy of the corners, colour, opacity, normal, point, constant and flags
  // on a fresh object part.
  explicit TPlane(const TPlane* other);
  TPlane(const TPlane& other);
  TPlane& operator=(const TPlane&) = delete;
  ~TPlane() override;

  void Draw(QPainter&) override {}
  void Draw(QWidget*) override {}

  // Appends a copy of p as a new corner.
  void AddCorner(const FPoint3D& p) { vertices.Add(new FPoint3D(p)); }
  // The same under the name the plane-building callers use (cursor back on the first).
  void AddVertex(const FPoint3D& p) { AddCorner(p); }
  // Mean of the corners; needs at least one.
  FPoint3D center();
  // Orders the corners counter-clockwise about n (right-hand rule), starting with
  // the first, and sets normal (unit, pointing from the origin to the plane), point
  // (the foot of the perpendicular from the origin) and constant.
  void sort(TVector& n);
  // Orders the corners about their centroid and the stored normal; sets point and
  // constant, keeps the normal.
  void sort();
  // Normal and point from the plane through the first three corners (constant kept).
  void calculateNormal();
  void setNormal(const Plane& p);
  void setDistanceFromOrigin(float x);

 private:
  void copyFrom(const TPlane& other);
  void orderAround(const TVector& n);
};

double distance(const FPoint3D& p, const TPlane& pl);
double distance(const FPoint3D& p, const TPlane* pl);
