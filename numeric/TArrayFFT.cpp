// TArray: element addressing, storage orders and Fourier transforms.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"
#include "numeric/VectorLib.h"
#include "numeric/VectorRoutines.h"

namespace {
inline int Mod(int v, int n) {
  int r = v % n;
  return r < 0 ? r + n : r;
}

// log2 of a power of two of at least 2 found by doubling; -1 otherwise.
int ExactLog2(long n) {
  if (n < 2) return -1;
  int e = 0;
  long p = 1;
  while (p < n) {
    p *= 2;
    ++e;
  }
  return p == n ? e : -1;
}

bool VectorPathSize(int w, int h) { return w >= 2 && h >= 2 && IsPower2(w) && IsPower2(h); }
}  // namespace

// ---- addressing -------------------------------------------------------------------------

float* TArray::GetDataHK(int h, int k) {
  if (h < 0) h += width;
  if (k < 0) k += height;
  return data + static_cast<long>(k) * width + h;
}

float* TArray::GetRealHK(int h, int k) {
  if (h < 0) h += width;
  if (k < 0) k += height;
  const long i = static_cast<long>(k) * width + h;
  return data + (complex ? 2 * i : i);
}

float* TArray::GetImagHK(int h, int k) {
  if (h < 0) h += width;
  if (k < 0) k += height;
  return data + 2 * (static_cast<long>(k) * width + h) + 1;
}

// ---- storage orders ---------------------------------------------------------------------

void TArray::ConvertToReciprocalSpaceStorage() {
  if (storageMode == kReciprocalSpaceStorage) return;
  storageMode = kReciprocalSpaceStorage;
  if (count <= 0 || !data) return;
  const int per = complex ? 2 : 1;
  std::vector<float> old(data, data + FloatCount());
  const int W = width, H = height;
  for (int k = 0; k < H; ++k) {
    const int nk = Mod(k - H / 2, H);
    for (int h = 0; h < W; ++h) {
      const int nh = Mod(h - W / 2, W);
      for (int p = 0; p < per; ++p)
        data[(static_cast<long>(nk) * W + nh) * per + p] = old[(static_cast<long>(k) * W + h) * per + p];
    }
  }
}

// Row 0 and column 0 stay zero: the layout centres the zero frequency at (W/2, H/2)
// and keeps the frequencies from -(W/2 - 1) to +W/2 (for even W), so the single
// frequency that has no partner on the other side is left out.
void TArray::ConvertToRealSpaceStorage() {
  if (storageMode == kRealSpaceStorage) return;
  storageMode = kRealSpaceStorage;
  if (count <= 0 || !data) return;
  const int per = complex ? 2 : 1;
  std::vector<float> old(data, data + FloatCount());
  vDSP_vclr(data, 1, static_cast<vDSP_Length>(FloatCount()));
  const int W = width, H = height;
  for (int k = 1; k <= 2 * (H / 2) && k < H; ++k) {
    const int sk = Mod(k - H / 2, H);
    for (int h = 1; h <= 2 * (W / 2) && h < W; ++h) {
      const int sh = Mod(h - W / 2, W);
      for (int p = 0; p < per; ++p)
        data[(static_cast<long>(k) * W + h) * per + p] = old[(static_cast<long>(sk) * W + sh) * per + p];
    }
  }
}

void TArray::ConvertStorage(StorageMode mode) {
  storageMode = mode;
  if (mode != 0 && mode != 1) return;
  if (count <= 0 || !data) return;
  const int W = width, H = height;
  std::vector<float> old(data, data + count);  // treated as real, one float each
  for (int k = 0; k < H; ++k) {
    const int mk = Mod(H / 2 - k, H);
    for (int h = 0; h < W; ++h) {
      const int mh = Mod(h - W / 2, W);
      if (mode == 1)
        data[static_cast<long>(k) * W + h] = old[static_cast<long>(mk) * W + mh];
      else
        data[static_cast<long>(mk) * W + mh] = old[static_cast<long>(k) * W + h];
    }
  }
}

// ---- transforms -----------------------------------------------------------------------

// The vector-library transform with the scaling done once: an inverse transform is
// multiplied by 1/N when normalise is set and left as the plain sum otherwise.
void TArray::VectorTransform(int direction, bool normalise) {
  const int lw = ExactLog2(width), lh = ExactLog2(height);
  FFTSetup setup = vDSP_create_fftsetup(static_cast<vDSP_Length>(lw > lh ? lw : lh), kFFTRadix2);
  // The interleaved buffer seen as split complex with element stride 2: no copies.
  DSPSplitComplex view{data, data + 1};
  vDSP_fft2d_zip(setup, &view, 2, 0, static_cast<vDSP_Length>(lw), static_cast<vDSP_Length>(lh), direction);
  vDSP_destroy_fftsetup(setup);
  if (direction == kFFTDirection_Inverse && normalise) {
    const float scale = 1.0f / static_cast<float>(static_cast<long>(width) * height);
    vDSP_vsmul(data, 1, &scale, data, 1, static_cast<vDSP_Length>(2L * count));
  }
}

void TArray::ExecuteFFTW(fftwf_plan plan, int sign) {
  fftwf_complex* c = reinterpret_cast<fftwf_complex*>(data);
  if (plan) {
    fftwf_execute_dft(plan, c, c);
    return;
  }
  fftwf_plan own = AcquireComplexPlan(width, height, sign, c);
  if (!own) return;
  fftwf_execute_dft(own, c, c);
  ReleasePlan(own);
}

// A real array goes through a real-to-complex transform straight into its new
// complex buffer, and the other half of the spectrum is filled from the conjugate
// symmetry: the same transform as making it complex first, at half the work and
// without the intermediate buffer. False (nothing changed) when FFTW cannot plan the
// size.
bool TArray::RealForwardTransform() {
  if (complex || count <= 0 || !data || borrowed) return false;
  float* out = NewBuffer(2 * static_cast<std::size_t>(count));
  // The compact half beside the result makes the spread one pass; without the
  // memory for it the half goes into the end of the result.
  float* half = nullptr;
  try {
    half = NewBuffer(2 * static_cast<std::size_t>(width / 2 + 1) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
  }
  const bool done = RealToFullSpectrum(data, width, height, out, half);  // may overwrite data, which goes next
  DeleteBuffer(half);
  if (!done) {
    DeleteBuffer(out);
    return false;
  }
  DeleteBuffer(data);
  data = out;
  complex = true;
  return true;
}

void TArray::FFT() {
  if (!complex && RefuseBorrowed()) return;
  if (RealForwardTransform()) {
    storageMode = kReciprocalSpaceStorage;
    return;
  }
  if (VectorPathSize(width, height)) {
    MakeComplex();
    VectorTransform(kFFTDirection_Forward, false);
    storageMode = kReciprocalSpaceStorage;
    return;
  }
  FFTW();
}

void TArray::FFTW() {
  if (!complex && RefuseBorrowed()) return;
  if (!RealForwardTransform()) {
    MakeComplex();
    if (count > 0) ExecuteFFTW(nullptr, FFTW_FORWARD);
  }
  storageMode = kReciprocalSpaceStorage;
}

void TArray::IFFT(bool keepComplex, bool normalise) {
  if ((!complex || !keepComplex) && RefuseBorrowed()) return;
  if (VectorPathSize(width, height)) {
    MakeComplex();
    VectorTransform(kFFTDirection_Inverse, normalise);
    if (!keepComplex) MakeReal();
    storageMode = kRealSpaceStorage;
    return;
  }
  IFFTW(keepComplex, normalise);
}

void TArray::IFFTW(bool keepComplex, bool normalise) { IFFTW(nullptr, keepComplex, normalise); }

void TArray::FFT(fftwf_plan plan) {
  if (VectorPathSize(width, height)) {
    FFT();
    return;
  }
  FFTW(plan);
}

void TArray::FFTW(fftwf_plan plan) {
  MakeComplex();
  if (count > 0) ExecuteFFTW(plan, FFTW_FORWARD);
  storageMode = kReciprocalSpaceStorage;
}

void TArray::IFFT(fftwf_plan plan, bool keepComplex, bool normalise) {
  if (VectorPathSize(width, height)) {
    IFFT(keepComplex, normalise);
    return;
  }
  IFFTW(plan, keepComplex, normalise);
}

void TArray::IFFTW(fftwf_plan plan, bool keepComplex, bool normalise) {
  MakeComplex();
  if (count > 0) ExecuteFFTW(plan, FFTW_BACKWARD);
  if (!keepComplex) MakeReal();
  if (normalise && count > 0) {
    const float scale = static_cast<float>(1.0 / (static_cast<double>(width) * height));
    vDSP_vsmul(data, 1, &scale, data, 1, static_cast<vDSP_Length>(FloatCount()));
  }
  storageMode = kRealSpaceStorage;
}

// ---- free transforms --------------------------------------------------------------------

int FFT2DComplex(float* data, long width, long height, long direction) {
  if (!data || reinterpret_cast<std::uintptr_t>(data) % 16 != 0) return -50;
  const int lw = ExactLog2(width), lh = ExactLog2(height);
  if (lw < 0 || lh < 0) return -50;
  if (direction != kFFTDirection_Forward && direction != kFFTDirection_Inverse) return -50;
  const long n = width * height;
  FFTSetup setup = vDSP_create_fftsetup(static_cast<vDSP_Length>(lw > lh ? lw : lh), kFFTRadix2);
  if (!setup) return -50;
  DSPSplitComplex view{data, data + 1};
  vDSP_fft2d_zip(setup, &view, 2, 0, static_cast<vDSP_Length>(lw), static_cast<vDSP_Length>(lh),
                 static_cast<FFTDirection>(direction));
  vDSP_destroy_fftsetup(setup);
  if (direction == kFFTDirection_Inverse) {
    const float scale = 1.0f / static_cast<float>(n);
    vDSP_vsmul(data, 1, &scale, data, 1, static_cast<vDSP_Length>(2 * n));
  }
  return 0;
}

namespace {
void RawFFTW(float* data, int width, int height, int sign) {
  if (!data || width < 1 || height < 1) return;
  fftwf_complex* c = reinterpret_cast<fftwf_complex*>(data);
  // Width 1: a 1-D transform of the column.
  fftwf_plan plan = width == 1 ? AcquireComplexPlan(height, 1, sign, c) : AcquireComplexPlan(width, height, sign, c);
  if (!plan) return;
  fftwf_execute_dft(plan, c, c);
  ReleasePlan(plan);
}
}  // namespace

void FFTW(float* data, int width, int height) { RawFFTW(data, width, height, FFTW_FORWARD); }
void IFFTW(float* data, int width, int height) { RawFFTW(data, width, height, FFTW_BACKWARD); }
void FFTW(float*, fftwf_plan plan) {
  if (plan) fftwf_execute(plan);
}
void IFFTW(float*, fftwf_plan plan) {
  if (plan) fftwf_execute(plan);
}

// ---- self-contained radix-2 transform ----------------------------------------------------

namespace {
// Float index of complex element i of a strided sequence.
inline long ElementOffset(long i, int step) { return step == 1 ? 2 * i : 2L * step * i; }

void FillTwiddles(float* table, int n, int direction) {
  const float pi = static_cast<float>(Pi);
  const float step = static_cast<float>(-direction * 2.0f * pi / static_cast<float>(n));
  float angle = 0.0f;
  for (int k = 0; k < n / 2; ++k) {
    table[2 * k] = std::cos(angle);
    table[2 * k + 1] = std::sin(angle);
    angle += step;
  }
}

void BitReverse(int log2n, float* data, int step, bool binrevAddressing) {
  const long n = 1L << log2n;
  auto at = [&](long i) {
    if (binrevAddressing) return (step == 1 || step == 2) ? 2 * i : 2L * step * i;
    return ElementOffset(i, step);
  };
  long j = n / 2;
  const long limit = n - 1 - (1L << ((log2n + 1) / 2));
  for (long i = 1; i <= limit; ++i) {
    if (i < j) {
      float* a = data + at(i);
      float* b = data + at(j);
      std::swap(a[0], b[0]);
      std::swap(a[1], b[1]);
    }
    long m = n / 2;
    while (m >= 1 && m <= j) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
}

void Butterflies(int log2n, int step, float* data, const float* twiddles) {
  const long n = 1L << log2n;
  for (long g = 2; g <= n; g *= 2) {
    const long half = g / 2, stride = n / g;
    for (long k = 0; k < half; ++k) {
      const float wr = twiddles[2 * k * stride], wi = twiddles[2 * k * stride + 1];
      for (long t = k; t < n; t += g) {
        float* x = data + ElementOffset(t, step);
        float* y = data + ElementOffset(t + half, step);
        const float tr = wr * y[0] - wi * y[1];
        const float ti = wr * y[1] + wi * y[0];
        y[0] = x[0] - tr;
        y[1] = x[1] - ti;
        x[0] += tr;
        x[1] += ti;
      }
    }
  }
}
}  // namespace

void fft1d(int log2n, int step, float* data, float* twiddles) { Butterflies(log2n, step, data, twiddles); }

// A step of 2 addresses consecutive elements here (as a step of 1 does).
void binrev(int log2n, int step, float* data) { BitReverse(log2n, data, step, true); }

void fft2d(float* data, int width, int height, int direction) {
  if (!data || width < 1 || height < 1) return;
  const int lw = inear(std::log2(static_cast<float>(width)));
  const int lh = inear(std::log2(static_cast<float>(height)));
  const int nmax = width > height ? width : height;
  float* table = new (std::nothrow) float[nmax > 1 ? nmax : 2];
  if (!table) {
    PutMessage("Out of Memory");
    return;
  }
  FillTwiddles(table, width, direction);
  for (int k = 0; k < height; ++k) {
    float* row = data + 2L * k * width;
    BitReverse(lw, row, 1, false);
    Butterflies(lw, 1, row, table);
  }
  if (height > 1) {
    if (height != width) FillTwiddles(table, height, direction);
    for (int h = 0; h < width; ++h) {
      float* column = data + 2L * h;
      BitReverse(lh, column, width, false);
      Butterflies(lh, width, column, table);
    }
  }
  delete[] table;
}
