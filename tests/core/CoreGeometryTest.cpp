// Geometry records: conversions from the toolkit's rectangles and points,
// rounding half away from zero, and FPoint3D arithmetic with vectors.
#include <gtest/gtest.h>

#include "core/Geometry.h"
#include "core/TVector.h"

namespace {

// Converts between the program's rectangles and points and Qt's, then checks point comparison and
// arithmetic. Rectangles are compared corner by corner, since the sources differ in whether they
// hold corners or a size, and a mix-up would show in right and bottom. The point checks rest on a
// tolerant ==, which is tested before the sums that use it.
struct RectCase {
  const char* what;
  TRect got;
  int left, top, right, bottom;
};

TEST(CoreGeometry, TRectConversions) {
  FRect f;
  f.top = 2.5;
  f.left = -1.5;
  f.bottom = 7.49;
  f.right = 3.0;
  // Corners are rounded, not sizes. In the last row right is 1.25 + 3.25 = 4.5, giving 5, while
  // rounding left and width separately would give 1 + 3 = 4.
  const RectCase cases[] = {
      {"QRectF halves round away from zero", TRect(QRectF(0.5, -0.5, 1.0, 1.0)), 1, -1, 2, 1},
      {"QRect copied unchanged", TRect(QRect(QPoint(1, 2), QPoint(5, 8))), 1, 2, 5, 8},
      {"FRect by field name, not position", TRect(f), -2, 3, 3, 7},
      {"QRectF with fractional size", TRect(QRectF(1.25, 2.5, 3.25, 0.75)), 1, 3, 5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.left, c.left);
    EXPECT_EQ(c.got.top, c.top);
    EXPECT_EQ(c.got.right, c.right);
    EXPECT_EQ(c.got.bottom, c.bottom);
  }
  TRect assigned;
  assigned = QRect(QPoint(-3, 4), QPoint(10, 20));
  EXPECT_EQ(assigned, TRect(-3, 4, 10, 20));
  EXPECT_EQ(assigned.toQRect(), QRect(QPoint(-3, 4), QPoint(10, 20)));
}

TEST(CoreGeometry, FRectConversions) {
  // QRect's right and bottom are its inclusive corner, so 5 and 8 carry over with nothing added.
  FRect a(QRect(QPoint(1, 2), QPoint(5, 8)));
  EXPECT_EQ(a.top, 2);
  EXPECT_EQ(a.left, 1);
  EXPECT_EQ(a.bottom, 8);
  EXPECT_EQ(a.right, 5);
  // Here 3 and 4 are a size: right is 1 + 3 = 4 and bottom is 2 + 4 = 6.
  FRect b(QRectF(1, 2, 3, 4));
  EXPECT_EQ(b.top, 2);
  EXPECT_EQ(b.left, 1);
  EXPECT_EQ(b.bottom, 6);
  EXPECT_EQ(b.right, 4);
  FRect c;
  c = TRect(1, 2, 3, 4);
  EXPECT_EQ(c.left, 1);
  EXPECT_EQ(c.top, 2);
  EXPECT_EQ(c.right, 3);
  EXPECT_EQ(c.bottom, 4);
}

TEST(CoreGeometry, Points) {
  TPoint p;
  p = 3.5;
  EXPECT_EQ(p.x, 3.5);
  EXPECT_EQ(p.y, 3.5);
  p = QPoint(-2, 7);
  EXPECT_EQ(p.x, -2.0);
  EXPECT_EQ(p.y, 7.0);
  p = FPoint(0.25, 0.75);
  EXPECT_EQ(p.x, 0.25);
  EXPECT_EQ(p.y, 0.75);
  FPoint q(QPointF(1.5, -2.5));
  EXPECT_EQ(q.x, 1.5);
  EXPECT_EQ(q.y, -2.5);
}

TEST(CoreGeometry, Point3DToleranceAndArithmetic) {
  struct {
    FPoint3D other;
    bool equal;
  } cases[] = {
      {FPoint3D(1, 2, 3), true},         {FPoint3D(1.000005, 2, 3), true},
      {FPoint3D(1.00002, 2, 3), false},  {FPoint3D(1, 2 - 9e-6, 3 + 9e-6), true},
      {FPoint3D(1, 2, 3.0001), false},
  };
  const FPoint3D base(1, 2, 3);
  // The cases place the tolerance between 9e-6, still equal, and 2e-5, already different.
  for (const auto& c : cases) {
    EXPECT_EQ(base == c.other, c.equal) << c.other.x << " " << c.other.y << " " << c.other.z;
    EXPECT_EQ(base != c.other, !c.equal);
  }
  FPoint3D p(TVector(1, 2, 3, 9));  // fourth index dropped
  EXPECT_EQ(p, FPoint3D(1, 2, 3));
  // The fourth component, 100, must not leak into the three coordinates.
  p += TVector(1, 1, 1, 100);
  EXPECT_EQ(p, FPoint3D(2, 3, 4));
  p -= CVector(2, 3, 4);
  EXPECT_EQ(p, FPoint3D(0, 0, 0));
  EXPECT_EQ(FPoint3D(1, 1, 1) + CVector(1, 2, 3), FPoint3D(2, 3, 4));
  EXPECT_EQ(FPoint3D(1, 1, 1) - CVector(1, 2, 3), FPoint3D(0, -1, -2));
}

}  // namespace
