#include "numeric/QuickSpectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "numeric/FFTPlans.h"

namespace {

constexpr long kTwoThreadValues = 1L << 18;
// Columns per block: 16 columns of 4096 elements fill half a megabyte, which stays
// in the cache between the copy out, the transform and the copy back.
constexpr int kBlock = 16;
// The block's rows lie a little more than a column apart, so that the copy into
// them does not send every element to the same cache set.
constexpr int kBlockPad = 4;

// Runs f(0) here and f(1) on a second thread (or after, without one).
template <class F>
void OnBoth(bool two, F f) {
  if (!two) {
    f(0);
    return;
  }
  std::thread second;
  try {
    second = std::thread([&] { f(1); });
  } catch (const std::system_error&) {
    f(0);
    f(1);
    return;
  }
  f(0);
  second.join();
}

// One thread's share: rows [row0, row1) of the row transforms and of the symmetric
// fill, columns [col0, col1) of the half.
struct Share {
  int row0 = 0, row1 = 0, col0 = 0, col1 = 0;
  fftwf_plan rows = nullptr, block = nullptr, rest = nullptr;
  fftwf_complex* buffer = nullptr;
};

// The estimated plans and column buffers of one call, given back at its end.
class Shares {
 public:
  Shares(const float* in, int width, int height, fftwf_complex* out, bool two) : w_(width), h_(height) {
    const int first = width / 2 + 1;
    count_ = two ? 2 : 1;
    for (int s = 0; s < count_; ++s) {
      Share& p = share_[s];
      p.row0 = s == 0 ? 0 : height / 2;
      p.row1 = s + 1 == count_ ? height : height / 2;
      p.col0 = s == 0 ? 0 : first / 2;
      p.col1 = s + 1 == count_ ? first : first / 2;
      if (height > 1) p.buffer = fftwf_alloc_complex(static_cast<std::size_t>(kBlock) * (height + kBlockPad));
    }
    const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
    ok_ = true;
    for (int s = 0; s < count_ && ok_; ++s) {
      Share& p = share_[s];
      const int n = p.row1 - p.row0;
      if (n > 0) {
        p.rows = fftwf_plan_many_dft_r2c(1, &w_, n, const_cast<float*>(in) + static_cast<long>(p.row0) * width, nullptr,
                                         1, width, out + static_cast<long>(p.row0) * width, nullptr, 1, width,
                                         FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        ok_ = p.rows != nullptr;
      }
      if (height < 2 || !ok_) continue;
      ok_ = p.buffer != nullptr && (p.block = ColumnPlan(kBlock, p.buffer)) != nullptr;
      const int rest = (p.col1 - p.col0) % kBlock;
      if (ok_ && rest) ok_ = (p.rest = ColumnPlan(rest, p.buffer)) != nullptr;
    }
  }
  ~Shares() {
    {
      const std::unique_lock<std::mutex> lock = LockFFTWPlanner();
      for (Share& p : share_)
        for (fftwf_plan plan : {p.rows, p.block, p.rest})
          if (plan) fftwf_destroy_plan(plan);
    }
    for (Share& p : share_) fftwf_free(p.buffer);
  }
  Shares(const Shares&) = delete;
  Shares& operator=(const Shares&) = delete;
  bool ok() const { return ok_; }
  int count() const { return count_; }
  const Share& operator[](int s) const { return share_[s]; }

 private:
  // `columns` contiguous transforms of length height, kBlockPad apart beyond it.
  fftwf_plan ColumnPlan(int columns, fftwf_complex* buffer) {
    const int distance = h_ + kBlockPad;
    return fftwf_plan_many_dft(1, &h_, columns, buffer, nullptr, 1, distance, buffer, nullptr, 1, distance,
                               FFTW_FORWARD, FFTW_ESTIMATE);
  }
  int w_, h_;
  int count_ = 1;
  bool ok_ = false;
  Share share_[2];
};

// Columns [col0, col1) of the half, in place in `out`, a block at a time.
void TransformColumns(const Share& p, fftwf_complex* out, int width, int height) {
  const long distance = height + kBlockPad;
  fftwf_complex* b = p.buffer;
  for (int u0 = p.col0; u0 < p.col1; u0 += kBlock) {
    const int n = std::min(kBlock, p.col1 - u0);
    for (int v = 0; v < height; ++v) {
      const fftwf_complex* s = out + static_cast<long>(v) * width + u0;
      for (int j = 0; j < n; ++j) b[j * distance + v][0] = s[j][0], b[j * distance + v][1] = s[j][1];
    }
    fftwf_execute_dft(n == kBlock ? p.block : p.rest, b, b);
    for (int v = 0; v < height; ++v) {
      fftwf_complex* t = out + static_cast<long>(v) * width + u0;
      for (int j = 0; j < n; ++j) t[j][0] = b[j * distance + v][0], t[j][1] = b[j * distance + v][1];
    }
  }
}

// Columns width/2 + 1 .. width - 1 of rows [row0, row1): X(u, v) = conj(X(width - u, -v)),
// read from the half, which this does not write.
void FillOtherHalf(fftwf_complex* out, int width, int height, int row0, int row1) {
  const int first = width / 2 + 1;
  for (int v = row0; v < row1; ++v) {
    fftwf_complex* row = out + static_cast<long>(v) * width;
    const fftwf_complex* mirror = out + static_cast<long>((height - v) % height) * width;
    for (int u = first; u < width; ++u) {
      row[u][0] = mirror[width - u][0];
      row[u][1] = -mirror[width - u][1];
    }
  }
}

}  // namespace

bool QuickRealToFullSpectrum(const float* in, int width, int height, float* out, bool twoThreads) {
  if (!in || !out || width < 1 || height < 1) return false;
  auto* c = reinterpret_cast<fftwf_complex*>(out);
  const bool two = twoThreads && static_cast<long>(width) * height >= kTwoThreadValues && height >= 2;
  const Shares shares(in, width, height, c, two);
  if (!shares.ok()) return false;
  OnBoth(two, [&](int s) {
    if (shares[s].rows) fftwf_execute_dft_r2c(shares[s].rows, const_cast<float*>(in) + static_cast<long>(shares[s].row0) * width,
                                              c + static_cast<long>(shares[s].row0) * width);
  });
  if (height > 1) OnBoth(two, [&](int s) { TransformColumns(shares[s], c, width, height); });
  OnBoth(two, [&](int s) { FillOtherHalf(c, width, height, shares[s].row0, shares[s].row1); });
  return true;
}
