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
// Buffers of 4 MiB and more are large arrays (core/LargeArrays.h): mappings advised
// to the kernel as huge-page memory, so a fresh large array faults in a few 2 MiB
// pages rather than thousands of 4 KiB ones, and freed ones kept for reuse.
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
#include <vector>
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
  // The buffer belongs to someone else (a volume's section): never freed or
  // replaced here, so operations that would change the size or the kind are
  // refused with a message and leave the values as they are.
  bool borrowed = false;

  // ---- buffers ----
  // nFloats floats, 64-byte aligned, not initialised; throws std::bad_alloc. From
  // 4 MiB up a buffer starts on a huge page, and one given back is kept (up to the
  // retention of SetLargeArrayRetention) for the next request of about its size: a
  // repeated transform or read then writes into pages that are already there.
  static float* NewBuffer(std::size_t nFloats);
  static void DeleteBuffer(float* buffer);
  // Frees the buffers kept for reuse (all large arrays kept); gives the bytes freed.
  static std::size_t ReleaseKeptBuffers();
  // Floats in the buffer: count, or 2 * count when complex.
  long FloatCount() const { return complex ? 2L * count : static_cast<long>(count); }
  // Writes the not-computed marker into the four cached statistics.
  void MarkStatisticsChanged();
  // True, after a message, when the buffer is borrowed.
  bool RefuseBorrowed() const;
  // Puts fresh (freshFloats floats, taken over) in place of the buffer. A borrowed
  // buffer gets the values copied in when the float count is unchanged; otherwise
  // fresh is freed, the change refused, and false returned.
  bool TakeBuffer(float* fresh, long freshFloats);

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

  // ---- spectra, windows, rectangle copies, polar sums, bad pixels (TArraySpectra.cpp) ----
  // Replaces the array by the real |F|^2 of its forward transform with the zero
  // frequency at (width/2, height/2): a whole cyclic shift of half the size, nothing
  // left out; storage mode 0. Throws std::bad_alloc (array unchanged) out of memory.
  void CentredPowerSpectrum();
  // Subtracts the mean, weights (x, y) by sin(x pi/(w-1)) sin(y pi/(h-1)), adds the
  // mean back (a complex array about its complex mean).
  void SineWindow();
  // Copies rect of source (same kind, inside source) to (left, top) here, times factor
  // unless it is 1. False, nothing copied, when the kinds differ or a part falls outside.
  bool CopyRect(const TArray& source, const TRect& rect, int left, int top, float factor);
  // Sums of the values (moduli when complex) over angle rows and radius columns:
  // width/2 columns by `angles` rows; origin at (width/2, height/2), or at (0, 0) with
  // wrap-around in storage mode 1. halfPlane: offsets x >= 0 over pi, else 2 pi.
  TArray PolarSums(int angles, bool halfPlane) const;
  // Replaces every value (real part) above threshold or below 0 by the mean of the
  // nearest valid values along its row and column (at least two when there are);
  // with no valid value left in the row or column, by fallback. Returns the count.
  int RemoveDefects(float threshold, float fallback);
  // ---- image filters (numeric/TArrayImageFilters.cpp) ----
  // Periodic kernel filter in place from a copy, not normalised; a complex array is
  // filtered in its real parts and keeps its imaginary parts.
  void FilterRealParts(const TKernel& kernel);
  // Every element becomes sqrt(Gx^2 + Gy^2) of the 3 x 3 Sobel kernels, periodic; a
  // complex array is read in its real parts and gets zero imaginary parts.
  void SobelMagnitude();
  // Every element becomes (2 v + neighbours) / (n + 2) over its n neighbours of the
  // 3 x 3 window that lie inside the array (a new buffer; parts of a complex element
  // separately).
  void WeightedSmooth();
  void Invert();   // 0 - v for every float
  void Negate();   // sign flipped for every float (-0 for 0)
  void Inverse();  // 1/v; complex 1/z
  // Real arrays only (complex ones are left alone): half away from zero, toward zero,
  // and n! of the rounded value (0 for n <= 0, exact then rounded to float, infinity
  // past the largest float).
  void RoundElements();
  void TruncateElements();
  void FactorialElements();
  // Spherical Bessel function of the first (second) kind, order 0..3, of the radius
  // from element (width/2, height/2) scaled by (x1 - x0)/width plus x0, written to
  // every element (real parts). False and nothing changed for other orders.
  bool SphericalBesselPattern(bool secondKind, int order, float x0, float x1);
  // Multiplies by a separable window: 0 sin(x pi/(w-1)) sin(y pi/(h-1)) (an axis of
  // one element untapered), 1 von Hann (1 - cos 2 pi x/w)(1 - cos 2 pi y/h)/4.
  // False for other types.
  bool MultiplyWindow(int type);
  // Positions for masks: offsets from element (0, 0), wrapped, in reciprocal-space
  // storage; from (width/2, height/2) otherwise. Radius r keeps 1 up to `radius`,
  // falls as cos^2 to 0 across `edge`, 0 beyond.
  void CircularMask(float radius, float edge);
  // Keeps (invert: blocks) the ring r1 <= r <= r2 with cos^2 bands `edge` wide on both
  // sides; the band beyond r2 ends at width - 1 when it would reach the width.
  void AnnularMask(int r1, int r2, int edge, bool invert);
  // Weights of frequency filters on an array with the zero frequency at (0, 0): the
  // element at (x, y) has the signed frequency (x or x - width, y or y - height) times
  // (sx, sy), squared length t. p1, p2: low/high pass R and band width (0: hard edge);
  // band pass R1, R2; Gaussian s. False (nothing changed) under 2 x 2.
  enum FrequencyFilterKind {
    kAnnularLowPass,
    kAnnularHighPass,
    kAnnularBandPass,
    kGaussianLowPass,
    kGaussianHighPass
  };
  bool FrequencyFilter(FrequencyFilterKind kind, double p1, double p2, double sx, double sy);
  // The same filter of a real array in real space, through the half spectrum of its
  // real-to-complex transform and back: forward transform, weights, normalised inverse
  // in one, the array staying real. With keepOrigin the zero frequency is kept. False
  // (nothing changed) for complex arrays, under 2 x 2 or when the size cannot be planned.
  bool FrequencyFilterReal(FrequencyFilterKind kind, double p1, double p2, double sx, double sy,
                           bool keepOrigin);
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

// ---- correlation (TArraySpectra.cpp) ----
// IFFT(conj(FFT a / |a|) FFT b / |b|), real parts, normalised by the element count:
// a real array with the zero lag at (0, 0), 1 there for b = a. |a| is the vector length.
TArray NormalisedCorrelation(const TArray& a, const TArray& b);
// The same correlation written into result (real, of a's size) in the order that
// ConvertStorage(kReciprocalSpaceStorage) gives it: zero lag at (width/2, height/2),
// rows reversed; result's storage mode 1. Real inputs take half-spectrum transforms.
void CentredNormalisedCorrelation(const TArray& a, const TArray& b, TArray& result);
// For each shift s of the rows: sum over rows j and columns firstColumn..endColumn-1
// of a(j, k) b((s + j) mod rows, k). Real arrays of equal height.
std::vector<double> CyclicRowCorrelation(const TArray& a, const TArray& b, int firstColumn, int endColumn);
// ---- image filters (numeric/TArrayImageFilters.cpp) ----
// A copy of source (caches not computed) filtered as FilterRealParts does.
TArray FilteredRealParts(const TArray& source, const TKernel& kernel);
// n! exactly, rounded once to float: 0 for n <= 0, infinity past the largest float.
float FactorialOf(int n);
// Spherical Bessel functions of order 0..3 (NaN for other orders).
double SphericalBesselJ(int order, double x);
double SphericalBesselY(int order, double x);

#include "numeric/TKernel.h"

// Extremes, mean and population deviation of the values (moduli of a complex
// array) in two passes: each deviation is rounded to single precision and
// squared there, sums are double. With no buffer: 0, 0, 1e30, -1e30; with no
// elements the mean and deviation are NaN.
void ValueStatistics(const TArray& a, float& minimum, float& maximum, double& mean, double& deviation);
// ---- display limits (the grey-level mapping of images) ----
// One pass over the array (complex elements by modulus). The centre cross is row
// height/2 and column width/2; the centre element is where they meet. Extremes of
// an empty set keep their start values (min 1e25, max -1e25); means of an empty
// set are 0.
struct TDisplayScan {
  float min = 1e25f, max = -1e25f;             // over all elements
  float maxOffCentre = -1e25f;                 // over all but the centre element
  float crossMin = 1e25f, crossMax = -1e25f;   // over the centre cross
  double meanAboveNoise = 0.0;                 // mean of the elements above 0.01
  double crossMeanAboveNoise = 0.0;            // the same over the centre cross
};
// With extremesAndCrossOnly only min, max, crossMin and crossMax are filled.
TDisplayScan ScanDisplayLimits(const TArray& a, bool extremesAndCrossOnly = false);

// Smallest, largest and sum (in double) of the first n floats of the buffer (n is
// limited to the floats it holds).
struct TFloatRange {
  float min = 1e30f, max = -1e30f;
  double sum = 0.0;
  long n = 0;
};
TFloatRange ScanLeadingFloats(const TArray& a, long n);
