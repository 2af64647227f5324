#pragma once
// Boxes by their corners.
//
// Box corner numbering (TCuboid, FVolume, and what TVolume::Inset assumes):
// corners 0..3 form the face at minimum z, 4..7 the face at maximum z; within a face
// the order is (min x, min y), (max x, min y), (max x, max y), (min x, max y), so
// corner k + 4 lies above corner k.
//
//   face  corners      side        edge corners  edge corners  edge corners
//   0     0 1 2 3      min z       0    0 1      4    4 5      8    0 4
//   1     4 5 6 7      max z       1    1 2      5    5 6      9    1 5
//   2     0 3 4 7      min x       2    2 3      6    6 7      10   2 6
//   3     0 1 4 5      min y       3    3 0      7    7 4      11   3 7
//   4     1 2 5 6      max x
//   5     2 3 6 7      max y

#include <QList>

#include "core/Geometry.h"

struct Line;

// A polymorphic volume given by a list of corners (owned, deep-copied).
class TVolume {
 public:
  explicit TVolume(int n = 0);
  TVolume(const TVolume& other);
  explicit TVolume(const TVolume* other);
  virtual ~TVolume();
  // Corner i = other's corner i for every i below other's count; the target must
  // have at least as many corners.
  virtual TVolume& operator=(const TVolume& other);

  // Least or greatest coordinate over the corners (1e10 / -1e10 with none).
  virtual float xmin() const;
  virtual float xmax() const;
  virtual float ymin() const;
  virtual float ymax() const;
  virtual float zmin() const;
  virtual float zmax() const;
  virtual float width() const;
  virtual float height() const;
  virtual float depth() const;
  virtual float top() const { return ymin(); }
  virtual float left() const { return xmin(); }
  virtual float bottom() const { return ymax(); }
  virtual float right() const { return xmax(); }
  // Moves every corner of a box toward its inside (see the numbering above).
  virtual void Inset(float dx, float dy, float dz);
  virtual void Offset(float dx, float dy, float dz);
  virtual void Offset(FPoint3D d);
  virtual void OffsetBy(float dx, float dy, float dz) { Offset(dx, dy, dz); }
  virtual void OffsetBy(FPoint3D& d) { Offset(FPoint3D(d)); }
  virtual FPoint3D corner(int i) const;  // (0, 0, 0) outside the list
  virtual FPoint3D faceCenter(int i) const { return FPoint3D(); }
  virtual FPoint3D edgeCenter(int i) const { return FPoint3D(); }
  virtual FPoint3D center() const;  // mean of the corners; (0, 0, 0) with none
  virtual bool PointInVolume(FPoint3D& p) const { return false; }
  virtual void setCorner(int i, FPoint3D p);
  virtual void shiftCorner(int i, FPoint3D d);
  virtual int countCorners() const { return static_cast<int>(corners.size()); }

  QList<FPoint3D> corners;

 private:
  float extent(int axis, bool wantMax) const;
};

// The eight-corner box of the 3D selections.
class TCuboid : public TVolume {
 public:
  TCuboid() : TVolume(8) {}
  TCuboid(const TCuboid& other) : TVolume(other) {}
  explicit TCuboid(const TCuboid* other) : TVolume(other) {}
  ~TCuboid() override = default;
  TCuboid& operator=(const TCuboid& other) {
    TVolume::operator=(other);
    return *this;
  }

  FPoint3D faceCenter(int i) const override;
  FPoint3D edgeCenter(int i) const override;
  // Inside when, for every face on the point's side of the centre, the point's
  // projection on the face direction does not exceed the face's distance.
  bool PointInVolume(FPoint3D& p) const override;
};

// Eight corners in single precision: x[8], y[8], z[8]; corner k = (x[k], y[k], z[k]).
struct FVolume {
  float x[8] = {};
  float y[8] = {};
  float z[8] = {};

  float xmin() const;
  float xmax() const;
  float ymin() const;
  float ymax() const;
  float zmin() const;
  float zmax() const;
  float width() const;
  float height() const;
  float depth() const;
  float top() const { return ymin(); }
  float left() const { return xmin(); }
  float bottom() const { return ymax(); }
  float right() const { return xmax(); }
  FPoint3D corner(int k) const { return FPoint3D(x[k], y[k], z[k]); }
  FPoint3D faceCenter(int i) const;
  FPoint3D edgeCenter(int i) const;
  // Axis-aligned bounds test, edges included.
  bool PointInVolume(FPoint3D& p) const;
};

// The line through p parallel to B meets line A in X; the distance from A's end to
// X, positive when X lies beyond A's end, negative otherwise (x and y only).
float dist2D_alongLineA_BparallelToA(FPoint3D p, Line& A, Line& B);
