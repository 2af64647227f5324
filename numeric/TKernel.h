#pragma once
// TKernel: a small table of float weights that filters an array in real space. Every
// element becomes the weighted sum of its neighbourhood, which wraps around the
// array's edges; weight K[k][l] meets the element (k - rows/2) rows and (l - columns/2)
// columns away (no mirroring, no normalisation).

class TArray;

class TKernel {
 public:
  short rows = 0;            // vertical extent
  short columns = 0;         // horizontal extent
  float** kernel = nullptr;  // rows pointers to columns weights each

  // Note the order: columns (width) first. Every weight is 0.
  TKernel(short columns, short rows);
  // Deep copy.
  explicit TKernel(const TKernel* source);
  ~TKernel();
  // Row k of the weights: K[k][l].
  float* operator[](int k) const { return kernel[k]; }
  TKernel(const TKernel&) = delete;
  TKernel& operator=(const TKernel&) = delete;
};

// Filters a new array (same size, kind and storage mode; caches not computed). For a
// complex array the sums are formed from the real parts and stored as real parts,
// imaginary parts 0.
TArray operator*(const TKernel& kernel, const TArray& array);
TArray operator*(const TArray& array, const TKernel& kernel);
