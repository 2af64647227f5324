/*
 * Builds weight tables and applies them to arrays by direct summation. Both product forms and the
 * in-place form go through Filter, which reads one buffer and writes another. The two must be
 * distinct, because later sums still need the unfiltered neighbours.
 */
#include "numeric/TKernel.h"

#include <vector>

#include "numeric/TArray.h"

TKernel::TKernel(short c, short r) : rows(r > 0 ? r : 0), columns(c > 0 ? c : 0) {
  // Negative sizes count as 0, and at least one slot is allocated even then, so the destructor
  // needs no special case.
  kernel = new float*[rows > 0 ? rows : 1];
  for (int k = 0; k < rows; ++k) kernel[k] = new float[columns > 0 ? columns : 1]();
}

TKernel::TKernel(const TKernel* source) : TKernel(source->columns, source->rows) {
  for (int k = 0; k < rows; ++k)
    for (int l = 0; l < columns; ++l) kernel[k][l] = source->kernel[k][l];
}

TKernel::~TKernel() {
  for (int k = 0; k < rows; ++k) delete[] kernel[k];
  delete[] kernel;
}

namespace {
// Brings an index into 0 to n - 1 although % keeps the sign: -1 with n = 8 gives 7. Kernels larger
// than the array wrap repeatedly.
inline int Wrap(int v, int n) {
  int r = v % n;
  return r < 0 ? r + n : r;
}

// out(i, j) = sum over k, l of K[k][l] * S((i + k - R/2) mod H, (j + l - C/2) mod W) on
// the real values (the real parts of a complex array), written with the given stride.
void Filter(const TKernel& kernel, const float* source, int per, int W, int H, float* out) {
  const int R = kernel.rows, C = kernel.columns;
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < R; ++k) {
        // Three rows reach from -1 to 1, four from -2 to 1.
        const long row = static_cast<long>(Wrap(i + k - R / 2, H)) * W;
        for (int l = 0; l < C; ++l) sum += kernel.kernel[k][l] * source[(row + Wrap(j + l - C / 2, W)) * per];
      }
      out[(static_cast<long>(i) * W + j) * per] = sum;
      if (per == 2) out[(static_cast<long>(i) * W + j) * 2 + 1] = 0.0f;
    }
}
}  // namespace

TArray& TArray::operator*=(const TKernel& kernel) {
  if (count <= 0 || !data || width <= 0 || height <= 0) return *this;
  const int per = complex ? 2 : 1;
  // The copy supplies the untouched values while data is overwritten.
  std::vector<float> copy(data, data + FloatCount());
  Filter(kernel, copy.data(), per, width, height, data);
  return *this;
}

TArray operator*(const TArray& array, const TKernel& kernel) {
  TArray result(array.width, array.height, array.complex ? kComplexArray : kRealArray, nullptr);
  result.storageMode = array.storageMode;
  if (array.count > 0 && array.data)
    Filter(kernel, array.data, array.complex ? 2 : 1, array.width, array.height, result.data);
  return result;
}

TArray operator*(const TKernel& kernel, const TArray& array) { return array * kernel; }
