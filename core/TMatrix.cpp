/*
 * Implements the arithmetic of a 4x4 row-major matrix. The compound operators change the matrix in
 * place, and the binary sum and difference apply them to a copy of the left operand. Products,
 * transpose and inverse build their result in a local matrix and hand it over only at the end, so
 * an input can also be the destination.
 */
#include "core/TMatrix.h"

#include <QString>
#include <utility>

#include "core/UserMessages.h"

TMatrix& TMatrix::operator=(double d) {
  // The diagonal entries sit at 4 * r + r = 5 * r, that is 0, 5, 10 and 15, which are the indices
  // divisible by 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? d : 0.0;
  return *this;
}

TMatrix& TMatrix::operator*=(double s) { for (double& e : m) e *= s; return *this; }
TMatrix& TMatrix::operator+=(double s) { for (double& e : m) e += s; return *this; }
TMatrix& TMatrix::operator-=(double s) { for (double& e : m) e -= s; return *this; }
TMatrix& TMatrix::operator+=(const TMatrix& o) { for (int i = 0; i < 16; ++i) m[i] += o.m[i]; return *this; }
TMatrix& TMatrix::operator-=(const TMatrix& o) { for (int i = 0; i < 16; ++i) m[i] -= o.m[i]; return *this; }

bool TMatrix::operator==(const TMatrix& o) const {
  // A matrix holding a NaN is unequal even to itself, while 0.0 and -0.0 count as equal.
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

void TMatrix::Transpose() {
  // Starting at r + 1 visits each off-diagonal pair once; a full column range would swap every
  // pair back again.
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m[4 * r + c], m[4 * c + r]);
}

// "  %.2f" per entry, always with a decimal point whatever the C locale says.
void TMatrix::Print() const {
  QString s = QStringLiteral("\n------------\n");
  for (int r = 0; r < 4; ++r) {
    if (r > 0) s += QLatin1Char('\n');
    for (int c = 0; c < 4; ++c) s += QStringLiteral("  ") + QString::number(m[4 * r + c], 'f', 2);
  }
  s += QLatin1Char('\n');
  Report(s);
}

TMatrix operator+(const TMatrix& a, const TMatrix& b) { TMatrix r(a); r += b; return r; }
TMatrix operator-(const TMatrix& a, const TMatrix& b) { TMatrix r(a); r -= b; return r; }

TMatrix operator*(const TMatrix& a, const TMatrix& b) {
  TMatrix r(0.0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
      r.m[4 * i + j] = s;
    }
  return r;
}

TVector operator*(const TMatrix& a, const TVector& v) {
  const double in[4] = {v.x, v.y, v.z, v.t};
  double out[4];
  for (int i = 0; i < 4; ++i)
    out[i] = a.m[4 * i] * in[0] + a.m[4 * i + 1] * in[1] + a.m[4 * i + 2] * in[2] + a.m[4 * i + 3] * in[3];
  return TVector(out[0], out[1], out[2], out[3]);
}

void TransposeMatrix(const TMatrix& a, TMatrix& b) {
  TMatrix t(a);
  t.Transpose();
  b = t;
}

void InvertMatrix(const TMatrix& a, TMatrix& b) {
  auto e = [&a](int r, int c) { return a.m[4 * r + c]; };
  // c00, c01 and c02 are the cofactors of row 0; they give the determinant and then, divided by
  // it, column 0 of the inverse. For a diagonal block 2, 4, 5: c00 = 20, det = 40 and r.m[0] =
  // 0.5.
  double c00 = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
  double c01 = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
  double c02 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
  double det = e(0, 0) * c00 + e(0, 1) * c01 + e(0, 2) * c02;
  TMatrix r(0.0);
  r.m[0] = c00 / det;
  r.m[1] = (e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2)) / det;
  r.m[2] = (e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)) / det;
  r.m[4] = c01 / det;
  r.m[5] = (e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0)) / det;
  r.m[6] = (e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2)) / det;
  r.m[8] = c02 / det;
  r.m[9] = (e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1)) / det;
  r.m[10] = (e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)) / det;
  r.m[15] = 1.0;
  b = r;  // a and b may be the same matrix
}
