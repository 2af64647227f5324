// Vectors and 4x4 matrices: products checked against closed-form rotations,
// hexagonal index conversions against the textbook pairs, zone snapping.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "core/Numerics.h"
#include "core/TMatrix.h"
#include "core/TVector.h"
#include "tests/common/TestSupport.h"

namespace {

// Compares all four components, t included. The == operator of TVector ignores t, so it could not
// serve here.
void ExpectVec(const TVector& v, double x, double y, double z, double t, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
  EXPECT_NEAR(v.t, t, tol);
}

// Starts from the identity and fills in the upper left block, so the last row and column stay
// neutral. Applied to a column vector, a positive angle turns x towards y.
TMatrix RotationZ(double a) {
  TMatrix m;
  m(0, 0) = std::cos(a); m(0, 1) = -std::sin(a);
  m(1, 0) = std::sin(a); m(1, 1) = std::cos(a);
  return m;
}

// The same for the x axis: a positive angle turns y towards z.
TMatrix RotationX(double a) {
  TMatrix m;
  m(1, 1) = std::cos(a); m(1, 2) = -std::sin(a);
  m(2, 1) = std::sin(a); m(2, 2) = std::cos(a);
  return m;
}

TEST(CoreVector, ArithmeticUsesFourComponentsProductsThree) {
  TVector a(1, 2, 3, 4), b(-2, 0.5, 1, 8);
  ExpectVec(a * 2.0, 2, 4, 6, 8);
  ExpectVec(2 * a, 2, 4, 6, 8);
  ExpectVec(a * 2.0f, 2, 4, 6, 8);
  ExpectVec(a / 2.0, 0.5, 1, 1.5, 2);
  // A scalar is added to t as well, 4 + 1 = 5, so these operators are not limited to the spatial
  // part.
  ExpectVec(a + 1.0, 2, 3, 4, 5);
  ExpectVec(1.0 - a, 0, -1, -2, -3);
  ExpectVec(-a, -1, -2, -3, -4);
  ExpectVec(a + b, -1, 2.5, 4, 12);
  ExpectVec(a - b, 3, 1.5, 2, -4);
  // Cross product: right-handed, t = 0; x cross y = z.
  ExpectVec(TVector(1, 0, 0, 5) * TVector(0, 1, 0, 7), 0, 0, 1, 0);
  // The three terms come to 0.5, -7 and 4.5. Between two vectors * is the cross product; the dot
  // product is ^, which in C++ binds more weakly than + and ==, so it needs brackets inside larger
  // expressions.
  ExpectVec(a * b, 2 * 1 - 3 * 0.5, 3 * -2 - 1 * 1, 1 * 0.5 - 2 * -2, 0);
  EXPECT_DOUBLE_EQ(a ^ b, -2 + 1 + 3);  // t not used
  EXPECT_DOUBLE_EQ(TVector(3, 4, 12, 100).length(), 13.0);
  TVector c;
  c.t = 9;
  // Assigning a three-component CVector writes x, y and z and leaves the old t of 9 in place.
  c = CVector(1, 2, 3);
  ExpectVec(c, 1, 2, 3, 9);  // t kept
}

TEST(CoreVector, EqualityAndRelations) {
  EXPECT_TRUE(TVector(1, 0, 0, 5) == TVector(1, 0, 0, -5));
  // isEqual4 also accepts two vectors whose t differ, here 5 and -5.
  EXPECT_TRUE(isEqual4(TVector(1, 0, 0, 5), TVector(1, 0, 0, -5)));
  EXPECT_TRUE(isEqual3(TVector(1, 2, 3), TVector(1 + 1e-6, 2, 3)));
  // The tolerance lies between the differences tried here: 5e-6 still counts as equal and 2e-5
  // does not.
  EXPECT_FALSE(isEqual3(TVector(1, 2, 3), TVector(1 + 2e-5, 2, 3)));
  EXPECT_TRUE(TVector(1, 2, 3) == FPoint3D(1, 2, 3 + 5e-6));
  EXPECT_TRUE(isParallel(TVector(1, 1, 0), TVector(3, 3, 0)));
  // Opposite directions count as parallel too.
  EXPECT_TRUE(isParallel(TVector(1, 1, 0), TVector(-2, -2, 0)));
  EXPECT_FALSE(isParallel(TVector(1, 1, 0), TVector(1, 0.9, 0)));
  EXPECT_TRUE(isPerpendicular(TVector(1, 1, 0), TVector(1, -1, 5)));
  EXPECT_FALSE(isPerpendicular(TVector(1, 1, 0), TVector(1, 0, 0)));
  CVector u(1, 2, 2);
  NormalizeVector(u);
  EXPECT_NEAR(u.length(), 1.0, 1e-15);
  EXPECT_TRUE(u == CVector(1.0 / 3, 2.0 / 3, 2.0 / 3));
}

TEST(CoreVector, AngleIsClampedForParallelVectors) {
  struct {
    TVector a, b;
    double expected;
  } cases[] = {
      {TVector(1, 0, 0), TVector(0, 1, 0), PiHalf},
      {TVector(1, 1, 0), TVector(1, 0, 0), Pi / 4},
      {TVector(1, 1, 1), TVector(1, 0, 0), std::acos(1 / std::sqrt(3.0))},
      // These cosines round to just above 1 or below -1 in double.
      {TVector(0.1, 0.2, 0.3), TVector(0.1, 0.2, 0.3), 0.0},
      {TVector(0.1, 0.7, 0.3), TVector(0.3, 2.1, 0.9), 0.0},
      {TVector(0.1, 0.2, 0.3), TVector(-0.1, -0.2, -0.3), Pi},
  };
  for (const auto& c : cases) {
    double got = angle(c.a, c.b);
    // A cosine just above 1 would make acos return NaN, so the function has to limit it first. The
    // tolerance is a loose 1e-7 because acos is very steep there: an error of 1e-16 in the cosine
    // already moves the angle by about 1e-8.
    EXPECT_FALSE(std::isnan(got));
    EXPECT_NEAR(got, c.expected, 1e-7);
  }
}

TEST(CoreVector, HexagonalIndexConversions) {
  // Standard pairs of three- and four-index directions of hexagonal lattices.
  struct {
    TVector three, four;  // four: x = U, y = V, z = W, t = T
  } pairs[] = {
      {TVector(1, 0, 0), TVector(2, -1, 0, -1)},  // [100] = [2-1-10]
      {TVector(1, 1, 0), TVector(1, 1, 0, -2)},   // [110] = [11-20]
      {TVector(0, 0, 1), TVector(0, 0, 1, 0)},    // [001] = [0001]
      {TVector(1, 0, 1), TVector(2, -1, 3, -1)},  // [101] = [2-1-13]
      {TVector(2, 1, 0), TVector(1, 0, 0, -1)},   // [210] = [10-10]
  };
  for (const auto& p : pairs) {
    TVector four, three;
    // The pairs follow U = 2u - v, V = 2v - u, T = -(u + v), W = 3w with common factors taken out.
    // For [210] that gives 3, 0, -3, 0 and so [10-10]. The way back uses u = U - T and v = V - T,
    // and leaves t at 0.
    Convert3IndexNotationTo4(p.three, four);
    ExpectVec(four, p.four.x, p.four.y, p.four.z, p.four.t);
    Convert4IndexNotationTo3(p.four, three);
    ExpectVec(three, p.three.x, p.three.y, p.three.z, 0);
  }
}

TEST(CoreVector, IntegerDirectionAndZones) {
  TVector a(0.5, 1.0, 0, 0);
  a.SetIntegerDirection();
  ExpectVec(a, 1, 2, 0, 0);
  // 1 : 1.5 : 2.2 would need 10, 15, 22 to become whole, and the vector is left as it was.
  TVector b(1, 1.5, 2.2, 0);
  b.SetIntegerDirection();
  ExpectVec(b, 1, 1.5, 2.2, 0);
  TVector c(-0.995, 2.004, 0, 0);  // snapped to integers first
  c.SetIntegerDirection();
  ExpectVec(c, -1, 2, 0, 0);

  struct {
    TVector in;
    int maxIndex;
    double x, y, z;
  } zones[] = {
      {TVector(0.333333, 0.666667, 1.0), 20, 1, 2, 3},
      {TVector(0.001, 1, 1), 20, 0, 1, 1},
      {TVector(2, 4, 6), 20, 1, 2, 3},
      {TVector(-0.5, 0.5, 0), 20, -1, 1, 0},
      {TVector(0, 0, 7.5), 20, 0, 0, 1},
      {TVector(0.25, 0.5, 0.75, 9), 10, 1, 2, 3},
  };
  // The vector is changed in place, so each case works on a copy. Ratios become small whole
  // numbers, common factors go (2, 4, 6 gives 1, 2, 3), and a tiny component such as 0.001 becomes
  // 0.
  for (const auto& z : zones) {
    TVector v = z.in;
    SetNearestZone(v, z.maxIndex);
    EXPECT_NEAR(v.x, z.x, 1e-9);
    EXPECT_NEAR(v.y, z.y, 1e-9);
    EXPECT_NEAR(v.z, z.z, 1e-9);
    EXPECT_EQ(v.t, z.in.t);  // untouched
  }
  struct {
    TVector in;
    double x, y, z;
  } majors[] = {
      {TVector(0.2, 13.1, 25), 0, 1, 1},
      {TVector(1.4, -2.6, 0.05), 1, -3, 0},
      {TVector(-0.5, 0.5, 2.5), -1, 1, 3},
  };
  // Small components are rounded half away from zero, so -0.5 gives -1 and 2.5 gives 3. The large
  // pair 13.1 and 25 comes out as 1 and 1, not as 13 and 25.
  for (const auto& m : majors) {
    TVector v = m.in;
    SetNearestMajorZone(v);
    ExpectVec(v, m.x, m.y, m.z, 0);
  }
}

TEST(CoreMatrix, ConstructionAndScalars) {
  TMatrix id;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(id(r, c), r == c ? 1.0 : 0.0);
  TMatrix plus = id;
  // Adding a number changes all sixteen elements, whereas constructing a matrix from a number, as
  // below, fills just the diagonal.
  plus += 1.0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(plus(r, c), r == c ? 2.0 : 1.0);
  TMatrix three(3.0);
  EXPECT_EQ(three(3, 3), 3.0);
  EXPECT_EQ(three(0, 1), 0.0);
  TMatrix copy(&three);
  EXPECT_TRUE(copy == three);
  copy(2, 1) += 1e-15;
  EXPECT_TRUE(copy != three);  // exact comparison
}

TEST(CoreMatrix, ProductsMatchClosedFormRotations) {
  const double a = 0.3, b = 1.1;
  TMatrix ab = RotationZ(a) * RotationZ(b);
  TMatrix sum = RotationZ(a + b);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(ab.m[i], sum.m[i], 1e-14);
  // Order matters: Rz Rx applies Rx first.
  TVector v(0, 1, 0);
  TVector w = (RotationZ(PiHalf) * RotationX(PiHalf)) * v;  // y -> z, z stays z
  // The cosine of the rounded PiHalf is about 6e-17 and not 0, so even these simple quarter turns
  // need a tolerance.
  ExpectVec(w, 0, 0, 1, 0, 1e-15);
  TVector u = (RotationX(PiHalf) * RotationZ(PiHalf)) * v;  // y -> -x, then -x stays
  ExpectVec(u, -1, 0, 0, 0, 1e-15);
}

TEST(CoreMatrix, TranslationActsOnlyWithUnitFourthComponent) {
  TMatrix op = RotationZ(PiHalf);  // a fourfold axis with a translation (1/2, 0, 1/4)
  op(0, 3) = 0.5;
  op(2, 3) = 0.25;
  // The turn takes x to y and the last column then adds the translation, giving (0.5, 1, 0.25).
  // With t = 0, as for a direction, the translation drops out.
  ExpectVec(op * TVector(1, 0, 0, 1), 0.5, 1, 0.25, 1, 1e-15);
  ExpectVec(op * TVector(1, 0, 0, 0), 0, 1, 0, 0, 1e-15);
  TMatrix full(0.0);
  // The elements are stored row by row: the first row is 1 to 4 and sums to 10. Column storage
  // would give 28 instead.
  for (int i = 0; i < 16; ++i) full.m[i] = i + 1;
  // Full 4x4 product, the last row included.
  ExpectVec(full * TVector(1, 1, 1, 1), 10, 26, 42, 58);
}

TEST(CoreMatrix, InverseAndTranspose) {
  TMatrix m;
  // The determinant is 21, so the inverse exists, and the lack of symmetry would expose swapped
  // rows and columns.
  const double e[3][3] = {{2, 1, 0}, {0.5, 3, -1}, {1, 0, 4}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = e[r][c];
  m(0, 3) = 7;  // dropped by the inverse
  TMatrix inv;
  InvertMatrix(m, inv);
  TMatrix m3 = m;
  // The inverse covers just the 3x3 part, so the 7 must also be removed here or it would reappear
  // in the product.
  m3(0, 3) = 0;
  TMatrix prod = m3 * inv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod(r, c), r == c ? 1 : 0, 1e-14);
  EXPECT_EQ(inv(0, 3), 0.0);
  EXPECT_EQ(inv(3, 3), 1.0);

  TMatrix rot = RotationX(0.7) * RotationZ(-0.4);
  rot(1, 3) = 3;
  TMatrix rinv, rt;
  InvertMatrix(rot, rinv);
  TransposeMatrix(rot, rt);
  // For a pure rotation the inverse equals the transpose, which gives a check that does not depend
  // on the product.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rinv(r, c), rt(r, c), 1e-14);
  EXPECT_EQ(rinv(1, 3), 0.0);
  EXPECT_EQ(rt(3, 1), 3.0);  // the full transpose moves the translation
  TMatrix same = rot;
  // The in-place form must give exactly the same elements as TransposeMatrix.
  same.Transpose();
  EXPECT_TRUE(same == rt);
}

TEST(CoreMatrix, PrintWritesRowsToTheLog) {
  TMatrix m;
  // The double nearest to 1.005 is slightly smaller than it, so two decimals print -1.00 and not
  // -1.01.
  m(0, 3) = -1.005;
  m(2, 1) = 12.5;
  const char* expected =
      "\n------------\n"
      "  1.00  0.00  0.00  -1.00\n"
      "  0.00  1.00  0.00  0.00\n"
      "  0.00  12.50  1.00  0.00\n"
      "  0.00  0.00  0.00  1.00\n";
  m.Print();
  EXPECT_EQ(ScriptedMessages().log, expected);
  // The same text under a comma-decimal locale.
  std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale returns null when the system lacks the locale, and the rest of the test is then
  // skipped. The old name was copied into a string because a later setlocale call may overwrite
  // the returned text.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // Printed text is appended to the log, so the first output has to be cleared before the
  // comparison.
  ScriptedMessages().log.clear();
  m.Print();
  // The locale applies to the whole process and is put back before the check, so that later tests
  // format their numbers as before.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(ScriptedMessages().log, expected);
}

}  // namespace
