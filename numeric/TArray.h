#pragma once
// TArray: the 2D array of single-precision floats, real or complex, under every image,
// stack slice, volume section, diffraction pattern and table.
//
// Layout: element (h, k) (column h, row k) is element number k * width + h. A complex
// element is two floats, real part first: float 2i and 2i + 1. The buffer holds
// count floats (2 * count when complex). All fields are public; owners read the
// buffer and the sizes directly.
//
// Buffer ownership: the buffer is 64-byte aligned (the transforms require at least
// 16) and belongs to the array. Code that replaces `data` must allocate the new
// buffer with TArray::NewBuffer and release the old one with TArray::DeleteBuffer.
// Buffers of 4 MiB and more are advised to the kernel as huge-page memory, so a
// fresh large array faults in a few 2 MiB pages rather than thousands of 4 KiB ones.
//
// Cached statistics: mean, min, max and stdv hold kNotComputed (-99999) until
// computed. Constructors set them; operations that change elements in place leave
// them alone: whoever changes an array in place calls MarkStatisticsChanged() (or
// writes the marker) before asking for a cached statistic again.
//
// Threads: an array keeps no shared state; different arrays may be used on different
// threads at once (transforms included: FFTW plans are made under one process-wide
// lock and cached, see numeric/FFTPlans.h). One array is used by one thread at a time.
//
// Messages (unequal sizes, out of memory) go through PutMessage of core/UserMessages.h,
// which never opens a modal box from a worker thread.

#include <fftw3.h>

#include <cstddef>
#include <functional>

#include "core/Geometry.h"
#include "numeric/Cmplx.h"

class TKernel;

// Element kind asked of a constructor: only 2 makes a complex array.
using ArrayDataType = int;
constexpr ArrayDataType kRealArray = 1;
constexpr ArrayDataType kComplexArray = 2;

// Raw pixel data handed to the raw-data constructor and to SetData (native byte order).
using ImageDataType = int;
constexpr ImageDataType kInt8Data = 1;
constexpr ImageDataType kUInt8Data = 2;
constexpr ImageDataType kInt16Data = 3;
constexpr ImageDataType kUInt16Data = 4;
constexpr ImageDataType kInt32Data = 5;
constexpr ImageDataType kUInt32Data = 6;
constexpr ImageDataType kFloatData = 7;
constexpr ImageDataType kDoubleData = 8;
constexpr ImageDataType kComplexFloatData = 9;    // gives a complex array
constexpr ImageDataType kComplexDoubleData = 10;  // gives a complex array
constexpr ImageDataType kRGBPixelData = 11;       // bytes (ignored, R, G, B) -> 0.3R + 0.59G + 0.11B

// Element order. 0: real-space storage (default; after an inverse transform; a
// transformed array converted to 0 has its zero frequency at (width/2, height/2)).
// 1: reciprocal-space storage (after a forward transform: frequency (u, v) at
// (u mod width, v mod height), zero frequency at (0, 0)).
using StorageMode = int;
constexpr StorageMode kRealSpaceStorage = 0;
constexpr StorageMode kReciprocalSpaceStorage = 1;

class TArray {
 public:
  static constexpr double kNotComputed = -99999.0;

  float* data = nullptr;
  double mean = kNotComputed;
  float min = static_cast<float>(kNotComputed);
  float max = static_cast<float>(kNotComputed);
  double stdv = kNotComputed;
  bool complex = false;
  int count = 0;
  int width = 0;
  int height = 0;
  StorageMode storageMode = kRealSpaceStorage;

  // ---- buffers ----
  // nFloats floats, 64-byte aligned, not initialised; throws std::bad_alloc.
  static float* NewBuffer(std::size_t nFloats);
  static void DeleteBuffer(float* buffer);
  // Floats in the buffer: count, or 2 * count when complex.
  long FloatCount() const { return complex ? 2L * count : static_cast<long>(count); }
  // Writes the not-computed marker into the four cached statistics.
  void MarkStatisticsChanged();

  // ---- construction ----
  // An empty array: no elements, no buffer.
  TArray() = default;
  // Zero-filled when source is null.
  TArray(int width, int height, ArrayDataType type, const float* source);
  TArray(int width, ArrayDataType type, const float* source);  // one row
  // Converts width * height raw elements (types 1 to 11) in row order.
  TArray(int width, int height, const void* source, ImageDataType type);
  // Null rect: a full copy (kind, caches, storage mode). Otherwise the rectangle
  // (which must lie inside source) as a new array, caches not computed, mode 0.
  TArray(const TArray& source, const TRect* rect = nullptr);
  TArray(const TArray* source, const TRect* rect);
  // Complex array of realPart's size and storage mode from two real arrays.
  TArray(const TArray& realPart, const TArray& imagPart);
  // Takes over the buffer of a temporary (returned arrays).
  TArray(TArray&& source) noexcept;
  // An array whose elements are not set (caches not computed, mode 0): for results
  // the caller overwrites whole, where clearing first would only cost time.
  static TArray Unfilled(int width, int height, ArrayDataType type);
  ~TArray();

  // ---- whole-array operations ----
  bool ReSize(int newWidth, int newHeight);
  void SetData(float* source, int newWidth, int newHeight);
  void SetData(void* source, ImageDataType type, bool columnMajor);
  // A float buffer with a type and a bool is raw data too (not a resize).
  void SetData(float* source, ImageDataType type, bool columnMajor) {
    SetData(static_cast<void*>(source), type, columnMajor);
  }
  void MakeComplex();
  void MakeReal();
  void ConvertToFloat();
  void ShiftOrigin(float dx, float dy);
  void Repeat(int nx, int ny);
  void FlipVertical();

  // ---- addressing, storage orders and transforms ----
  float* GetDataHK(int h, int k);
  float* GetRealHK(int h, int k);
  float* GetImagHK(int h, int k);
  void ConvertToReciprocalSpaceStorage();
  void ConvertToRealSpaceStorage();
  void ConvertStorage(StorageMode mode);
  void FFT();
  void FFTW();
  void IFFT(bool keepComplex, bool normalise);
  void IFFTW(bool keepComplex, bool normalise);
  void FFT(fftwf_plan plan);
  void FFTW(fftwf_plan plan);
  void IFFT(fftwf_plan plan, bool keepComplex, bool normalise);
  void IFFTW(fftwf_plan plan, bool keepComplex, bool normalise);

  // ---- statistics ----
  // rect: fractions of the size (top, bottom of the height; left, right of the width);
  // null for the whole array. Complex elements count by their modulus.
  float Min(FRect* rect);
  float Max(FRect* rect);
  float Min(std::nullptr_t) { return Min(static_cast<FRect*>(nullptr)); }
  float Max(std::nullptr_t) { return Max(static_cast<FRect*>(nullptr)); }
  double Mean(FRect* rect = nullptr);
  double Stdv(FRect* rect = nullptr);
  double RMS(FRect* rect = nullptr);
  double Sum();
  float Min(short* h, short* k);
  float Max(short* h, short* k);
  Cmplx CMin(FRect* rect = nullptr);
  Cmplx CMax(FRect* rect = nullptr);
  Cmplx CMean(FRect* rect = nullptr);
  Cmplx CStdv(FRect* rect = nullptr);
  Cmplx CRMS(FRect* rect = nullptr);
  Cmplx CSum();
  void Sort();
  // Median of the first count floats; NaN for an empty array; with skipZeros, 0 when
  // every value is 0.
  float Median(bool skipZeros);
  TArray& operator=(float value);

  // ---- element-wise functions ----
  void Modulus(bool);
  void Intensity(bool);
  void Phase(bool positive);
  void RealPart(bool);
  void ImaginaryPart(bool);
  void atan2();
  void ComplexConjugate();
  void MultiplyComplexConjugate();
  void exp();
  void log();
  void log10();
  void log2();
  void sqrt();
  void sq();
  void pow(float p);
  void pow2();
  void pow10();
  void abs();
  void cos();
  void sin();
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
  void ceiling(float c);
  void floor(float f);
  void clip(float low, float high);
  // Element-wise minimum / maximum against other, over the floats both hold.
  void Min(TArray* other);
  void Max(TArray* other);
  double VectorLength();

  // ---- assignment and compound operators ----
  TArray& operator=(const Cmplx& k);
  TArray& operator+=(const Cmplx& k);
  TArray& operator-=(const Cmplx& k);
  TArray& operator*=(const Cmplx& k);
  TArray& operator/=(const Cmplx& k);
  TArray& operator+=(float s);
  TArray& operator-=(float s);
  TArray& operator*=(float s);
  TArray& operator/=(float s);
  TArray& operator%=(float s);
  TArray& operator^=(float p);
  TArray& operator=(const TArray& b);
  TArray& operator+=(const TArray& b);
  TArray& operator-=(const TArray& b);
  TArray& operator*=(const TArray& b);
  TArray& operator/=(const TArray& b);
  TArray& operator%=(const TArray& b);
  TArray& operator^=(const TArray& b);
  // Periodic filter with a small kernel (numeric/TKernel.h).
  TArray& operator*=(const TKernel& kernel);
  TArray operator[](const TRect& r) const;

  // ---- polar resampling, azimuthal average, autocorrelation ----
  void polar();
  void log_polar();
  void rect();
  void log_rect();
  void AzimuthalAverage();
  void AutoCorrelation();

  // ---- sampling at fractional positions ----
  float GetComplexPixelReal(float x, float y);
  float GetComplexPixelImag(float x, float y);
  float GetPixelAmplitude(float x, float y);
  float GetPixelPhase(float x, float y);
  float GetPixelIntensity(float x, float y);

  // ---- geometry, histograms and masks (TArrayGeometry.cpp) ----
  // Quarter turns (clockwise, counter-clockwise) and the transposition: the array
  // becomes height x width. False, array unchanged, when no buffer can be had.
  bool RotateRight();
  bool RotateLeft();
  bool Transpose();
  // Each row reversed in place.
  void FlipHorizontal();
  // Bilinear rotation into a new zero newWidth x newHeight array: new (j, i) samples
  // old (cx + dx c + dy s, cy - dx s + dy c), dx, dy from the new centre, c, s the
  // cosine and sine of the clockwise angle; points off the old array read 0. low and
  // high, when given, get the extremes of the interpolated (not blanked) pixels.
  bool RotateBilinear(float c, float s, int newWidth, int newHeight, float* low = nullptr, float* high = nullptr);
  // The same about the zero frequency of an array in reciprocal-space order
  // (elements read and written with wrap-around).
  bool RotateAboutZeroFrequency(float c, float s, int newWidth, int newHeight);
  // A newWidth x newHeight array filled with (re, im), the storage mode kept. With
  // byFrequency each element keeps its signed frequency; otherwise the old array goes
  // to column left, row top (clipped) when place is set, nowhere when not.
  bool Pad(int newWidth, int newHeight, int left, int top, bool byFrequency, bool place, float re, float im);
  // Fourier resampling to newWidth x newHeight: the signed frequencies both sizes hold
  // are carried over, scaled by factor; the rest dropped or left zero. The result is
  // complex only with keepComplex.
  bool FourierResample(int newWidth, int newHeight, float factor, bool keepComplex);
  // Linear resampling along one axis with wrap-around: new row (or column) i mixes old
  // trunc(i step) and the next one.
  bool ResampleAxis(bool rows, int newCount, double step);
  // Row i shifted by i * perRow pixels, linear interpolation, wrap-around.
  void ShearRows(double perRow);
  // destination (its own size and kind) sampled bilinearly at (x0 + j, y0 + i);
  // false when the window does not fit inside this array.
  bool ExtractBilinear(float x0, float y0, TArray& destination) const;
  // entries[0..n]: counts of real parts v, lo <= v <= hi, in bins of (hi - lo) / (n - 1);
  // with one bin or an empty range every counted value goes to entry 0.
  void Histogram(float lo, float hi, int n, float* entries) const;
  // Real-part-weighted mean column and row; false (cx, cy untouched) when the
  // weights sum to 0 or the array is empty.
  bool CenterOfMass(double& cx, double& cy) const;
  // Mean of the real parts, summed in double; NaN for an empty array.
  double RealMean() const;
  // Adds (re, im) to each element of the rectangle (right, bottom exclusive, clipped)
  // in double precision; re alone for a real array.
  void AddInRect(const TRect& rect, double re, double im);
  // Zeroes each pixel for which zero(x, y) answers true; with centred, pixel (x, y)
  // is element (x - width/2, y - height/2) with wrap-around.
  void ZeroPixels(bool centred, const std::function<bool(int x, int y)>& zero);
  // Complex array: each element keeps its phase and takes amplitude's element as its
  // modulus. False when the kinds or element counts do not fit.
  bool SetModulus(const TArray& amplitude);

 private:
  void ConvertRaw(const void* source, ImageDataType type, bool columnMajor);
  void VectorTransform(int direction, bool normalise);
  bool RealForwardTransform();
  void ExecuteFFTW(fftwf_plan plan, int sign);
};

// False when *array is null; false (and *array deleted and nulled) when it holds no
// buffer; true otherwise.
bool AssertArray(TArray** array);

void SetSubArray(TArray& source, TRect& rect, TArray& destination);
bool ExtractSubArray(TArray& source, float x, float y, TArray& destination);

// ---- transforms on raw interleaved buffers ----
// 2D complex FFT through the vector library; direction +1 forward, -1 inverse scaled
// by 1/(width*height). Returns -50 (data untouched) unless data is 16-byte aligned and
// both sizes are powers of two of at least 2.
int FFT2DComplex(float* data, long width, long height, long direction);
// Unnormalised FFTW transforms of interleaved complex data (width 1: 1-D of height).
void FFTW(float* data, int width, int height);
void IFFTW(float* data, int width, int height);
// Execute the caller's plan on the arrays it was made for; data is not used.
void FFTW(float* data, fftwf_plan plan);
void IFFTW(float* data, fftwf_plan plan);
// Self-contained radix-2 transform, unnormalised; direction +1 forward.
void fft2d(float* data, int width, int height, int direction);
void fft1d(int log2n, int step, float* data, float* twiddles);
void binrev(int log2n, int step, float* data);

// ---- statistics ----
void sort(float* values, int n);

// ---- functions returning a new array ----
TArray MakeCosISin(TArray& a);
TArray log10(TArray& a);
TArray pow(TArray& a, float p);

// ---- free operators: the operands stay unchanged ----
TArray operator*(const TArray& a, const TArray& b);
TArray operator/(const TArray& a, const TArray& b);
TArray operator+(const TArray& a, const TArray& b);
TArray operator-(const TArray& a, const TArray& b);
TArray operator*(const TArray& a, float s);
TArray operator*(float s, const TArray& a);
TArray operator/(const TArray& a, float s);
TArray operator+(const TArray& a, float s);
TArray operator+(float s, const TArray& a);
TArray operator-(const TArray& a, float s);
TArray operator-(float s, const TArray& a);
TArray operator/(float s, const TArray& a);
TArray operator^(const TArray& a, float s);
TArray operator*(const TArray& a, const Cmplx& c);
TArray operator*(const Cmplx& c, const TArray& a);
TArray operator/(const TArray& a, const Cmplx& c);
TArray operator+(const TArray& a, const Cmplx& c);
TArray operator+(const Cmplx& c, const TArray& a);
TArray operator-(const TArray& a, const Cmplx& c);
TArray operator-(const Cmplx& c, const TArray& a);

TArray Modulus(const TArray& a);
TArray Intensity(const TArray& a);
TArray Phase(const TArray& a);
TArray log(const TArray& a);
TArray sqrt(const TArray& a);
TArray sq(const TArray& a);
TArray exp(const TArray& a);
TArray Real(const TArray& a);
TArray Imag(const TArray& a);
TArray sin(const TArray& a);
TArray cos(const TArray& a);
TArray tan(const TArray& a);
TArray asin(const TArray& a);
TArray acos(const TArray& a);
TArray atan(const TArray& a);
TArray sinh(const TArray& a);
TArray cosh(const TArray& a);
TArray tanh(const TArray& a);
TArray asinh(const TArray& a);
TArray acosh(const TArray& a);
TArray atanh(const TArray& a);

// Real arrays: sum of products in double; complex: |sum a * conj(b)|; mixed kinds: 0.
// Runs over the smaller of the two element counts.
double DotProduct(TArray* a, TArray* b);

#include "numeric/TKernel.h"
