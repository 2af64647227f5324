#pragma once
// TArray3D: nx x ny x nz single-precision voxels, real or complex, under every 3D
// image and the volume displays; it carries the 3D Fourier transform.
//
// Layout: voxel (x, y, z) is element x + nx (y + ny z), x fastest; a z-section is one
// contiguous run of nx ny elements. A complex element is two floats, real part first.
// The buffer holds voxelCount floats (twice that when complex), comes from
// TArray::NewBuffer and goes back through TArray::DeleteBuffer. Counts are 64-bit:
// a volume may hold more than 2^31 voxels.
//
// Storage modes: in mode 0 logical and buffer positions coincide; in mode 1 the
// buffer holds the order a transform produces (frequency zero at element 0) and the
// logical position (x, y, z) is buffer ((x - nx/2) mod nx, ...). Only the two voxel
// readers (GetVoxelAmplitude, GetVoxelIntensity) map logical positions; every other
// operation takes and reports buffer positions. The transforms set the mode without
// moving data.
//
// Failures: the constructors throw "Out of Memory" (const char*) when the buffer cannot
// be had, and a text naming the fault for negative sizes. Operations that change the
// element kind allocate the new buffer first, so a failed allocation (std::bad_alloc)
// leaves the array whole. Size mismatches in the operators go to PutMessage and leave
// the array unchanged.
//
// GUI thread only, like the images that own the arrays.

#include <cstdint>

#include "core/TObject.h"
#include "numeric/Cmplx.h"
#include "numeric/TArray.h"

// A box of voxels: first index inclusive, end index exclusive along x, y and z.
struct Volume {
  int32_t left = 0;
  int32_t top = 0;
  int32_t front = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t back = 0;
};

// Extremes of a real array.
struct VolumeExtrema {
  double min = 0.0;
  double max = 0.0;
};

// Extremes of a complex array (the volume displays read these fields directly).
struct ComplexVolumeExtrema {
  double modulusMin = 0.0;
  double modulusMax = 0.0;
  double realMin = 0.0;
  double realMax = 0.0;
  double imaginaryMin = 0.0;
  double imaginaryMax = 0.0;
  float phaseMin = 0.0f;  // radians
  float phaseMax = 0.0f;
};

class TArray3D : public TObject {
 public:
  float* data = nullptr;
  int64_t voxelCount = 0;
  int32_t nx = 0;
  int32_t ny = 0;
  int32_t nz = 0;
  bool isComplex = false;
  StorageMode storageMode = kRealSpaceStorage;

  // ---- construction ----
  // Complex when type is 2. values: voxelCount floats (twice that when complex) to
  // copy; zero-filled when null.
  TArray3D(int nx, int ny, int nz, ArrayDataType type = kRealArray, const float* values = nullptr);
  // The buffer left as it comes, for a reader that writes every float of it.
  struct Unfilled {};
  TArray3D(int nx, int ny, int nz, ArrayDataType type, Unfilled);
  explicit TArray3D(const TArray3D* other);
  TArray3D(const TArray3D& other);
  // Complex array of realPart's sizes and storage mode: element i is (float i of
  // realPart, float i of imaginaryPart). imaginaryPart must hold at least as many floats.
  TArray3D(const TArray3D* realPart, const TArray3D* imaginaryPart);
  ~TArray3D() override;

  // Floats in the buffer.
  int64_t FloatCount() const { return isComplex ? 2 * voxelCount : voxelCount; }

  // ---- access ----
  // Section z as a new 2D array owned by the caller (null for z outside 0..nz-1),
  // with this array's kind and storage mode.
  TArray* GetArray(int z) const;
  // New sizes (when nx is not 0 and they differ) and a copy of the values; the kind
  // and storage mode stay. Null values clear the voxels. Negative sizes are refused
  // with a message.
  void SetData(const float* values, int nx, int ny, int nz);
  // Writes value bilinearly over up to four voxels of section trunc(z) at the
  // fractional buffer position (x, y); positions outside the array are ignored. The
  // float form is for real arrays, the Cmplx form for complex ones.
  void SetVoxel(float x, float y, float z, float value);
  void SetVoxel(float x, float y, float z, const Cmplx& value);
  // Trilinear samples at a fractional logical position (through the storage mode):
  // the value (modulus when complex) and the squared value (intensity). Positions
  // outside the array read the nearest edge voxel; an empty array gives 0.
  float GetVoxelAmplitude(float x, float y, float z) const;
  float GetVoxelIntensity(float x, float y, float z) const;

  // ---- element kind ----
  void MakeComplex();     // (v, 0)
  void MakeReal();        // real parts, new buffer
  void ConvertToFloat();  // real parts moved to the front of the same buffer

  // ---- storage order ----
  void ConvertToReciprocalSpaceStorage();
  void ConvertToRealSpaceStorage();
  // Shifts x by half the size and reflects y and z about their centres (mode 1;
  // mode 0 undoes it), whatever the mode was before. Complex voxels move whole.
  void ConvertStorage(StorageMode mode);

  // ---- tiling ----
  // Element (x, y, z) of the result is old (x mod nx, y mod ny, z mod nz). Nothing
  // happens for a factor of 0 or less, or for 1, 1, 1.
  void Repeat(int rx, int ry, int rz);

  // ---- transforms (in place; the forward one is not scaled) ----
  // ny 1: one line of nx elements; nz 1: a 2D transform; otherwise 3D. A real array
  // becomes complex. Storage mode 1 after the forward, 0 after the inverse transform.
  void FFT();
  void FFTW();
  void IFFT(bool keepComplex, bool normalise);
  void IFFTW(bool keepComplex, bool normalise);

  // ---- statistics ----
  void Extrema(VolumeExtrema& result) const;  // over the first voxelCount floats
  void ComplexExtrema(ComplexVolumeExtrema& result) const;
  // The smallest (largest) value, modulus when complex; the buffer position of its
  // first occurrence goes through the pointers that are not null ((0, 0, 0) when no
  // voxel beats the start value).
  float Min(int* x, int* y, int* z) const;
  float Max(int* x, int* y, int* z) const;
  float Mean() const;  // of the values, moduli when complex
  double VectorLength() const;

  // ---- functions of one voxel (complex arrays in complex arithmetic) ----
  void sqrt();
  void sq();
  void pow(float p);
  void pow2();
  void pow10();
  void exp();
  void log();
  void log10();
  void log2();
  void sin();
  void cos();
  void tan();
  void asin();
  void acos();
  void atan();
  void sinh();
  void cosh();
  void tanh();
  void asinh();
  void acosh();
  void atanh();
  void abs();  // complex: both parts separately, still complex
  // Values (moduli) above c become c; complex voxels keep their phase.
  void ceiling(float c);
  // Values (moduli) below f become f; complex voxels keep their phase, a zero voxel
  // becomes (f, 0).
  void floor(float f);

  // ---- reductions to a real array (the bool is not used) ----
  void Modulus(bool = false);        // |z|; real: |v|
  void Intensity(bool = false);      // |z|^2; real: v^2
  void Phase(bool = false);          // atan2(im, re), 0 for the zero voxel; real: 0
  void RealPart(bool = false);       // re; real: unchanged
  void ImaginaryPart(bool = false);  // im; real: 0
  void atan2();                      // atan2f(re, im); real: atan2f(v, 0)

  // ---- operators ----
  TArray3D& operator=(float v);
  TArray3D& operator+=(float v);
  TArray3D& operator-=(float v);
  TArray3D& operator*=(float v);
  TArray3D& operator/=(float v);  // by 0: unchanged
  TArray3D& operator=(const Cmplx& c);
  TArray3D& operator+=(const Cmplx& c);
  TArray3D& operator-=(const Cmplx& c);
  TArray3D& operator*=(const Cmplx& c);
  TArray3D& operator/=(const Cmplx& c);
  // Every section becomes the 2D array (equal nx, ny; any nz); takes its kind and
  // storage mode.
  TArray3D& operator=(const TArray& source);
  // Equal voxel counts combine element by element (the sizes themselves are not
  // compared); the assignment takes other's values, kind and storage mode and keeps
  // nx, ny, nz.
  TArray3D& operator=(const TArray3D& other);
  TArray3D& operator+=(const TArray3D& other);
  TArray3D& operator-=(const TArray3D& other);
  TArray3D& operator*=(const TArray3D& other);
  TArray3D& operator/=(const TArray3D& other);

 private:
  void Allocate(int64_t nFloats, bool zero);
  // Replaces the buffer (freeing the old one).
  void Adopt(float* buffer, bool complex);
  template <class F>
  void ReduceToReal(F f);
  template <class F>
  void ForEachComplex(F f);
  bool SameCount(const TArray3D& other, const char* message) const;
};

// Stores the six values, in that order.
void SetVolume(Volume* volume, int left, int top, int front, int right, int bottom, int back);
