#pragma once
// TMatrix: 4x4 doubles, row-major (element [row][column] at 4 * row + column),
// identity by default. As an affine operator the upper-left 3x3 block is the
// linear part and column 3 the translation. The product with a TVector is the
// full 4x4 product over (x, y, z, t): the translation acts only when t is 1.
// Comparison is exact.

#include "core/TVector.h"

struct TMatrix {
  double m[16];

  TMatrix() : TMatrix(1.0) {}
  explicit TMatrix(double d) { *this = d; }
  TMatrix(const TMatrix& o) = default;
  explicit TMatrix(const TMatrix* o) : TMatrix(*o) {}
  TMatrix& operator=(const TMatrix& o) = default;
  // d on the four diagonal entries (including [3][3]), 0 elsewhere.
  TMatrix& operator=(double d);
  TMatrix& operator=(float d) { return *this = static_cast<double>(d); }

  double& operator()(int row, int col) { return m[4 * row + col]; }
  double operator()(int row, int col) const { return m[4 * row + col]; }

  // Applied to all 16 entries.
  TMatrix& operator*=(double s);
  TMatrix& operator*=(float s) { return *this *= static_cast<double>(s); }
  TMatrix& operator+=(double s);
  TMatrix& operator+=(float s) { return *this += static_cast<double>(s); }
  TMatrix& operator-=(double s);
  TMatrix& operator-=(float s) { return *this -= static_cast<double>(s); }
  TMatrix& operator+=(const TMatrix& o);
  TMatrix& operator-=(const TMatrix& o);

  bool operator==(const TMatrix& o) const;
  bool operator!=(const TMatrix& o) const { return !(*this == o); }

  void Transpose();
  // Writes to the log: "\n------------\n", then the rows, entries as "  %.2f".
  void Print() const;
};

TMatrix operator+(const TMatrix& a, const TMatrix& b);
TMatrix operator-(const TMatrix& a, const TMatrix& b);
// Full 4x4 product, a first.
TMatrix operator*(const TMatrix& a, const TMatrix& b);
// Full 4x4 product with (x, y, z, t) as a column.
TVector operator*(const TMatrix& a, const TVector& v);

void TransposeMatrix(const TMatrix& a, TMatrix& b);
// b = inverse of the 3x3 block of a; column 3 and row 3 set to 0 0 0 / 0 0 0 1.
// A singular block is not detected.
void InvertMatrix(const TMatrix& a, TMatrix& b);
