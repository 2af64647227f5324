// The display picture of an image: which quantity is shown, the log scale, the
// black and white limits, the contrast/brightness lookup table, the oblique
// layout, and the grey-level export of the pixel values.
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "numeric/FloatScan.h"

namespace {

constexpr float kAutoLogRange = 1e6f;

bool DefaultTransfer(const TImage& im) { return im.contrast == 1.0f && im.brightness == 0.5f; }

// The transfer function f(e) of contrast c and brightness b.
double Transfer(double c, double b, double e) { return c >= 0.0 ? c * (e - 1.0) + (c + 1.0) * b : c * e + (1.0 - c) * b; }

// The range [lo, hi] of normalised values over which the transfer stays in 0..1.
struct Window {
  double lo = 0.0, hi = 1.0;
};

Window TransferWindow(float contrast, float brightness) {
  const double c = contrast, b = brightness;
  Window w;
  if (c >= 0.0) {
    const double t = (c + 1.0) * b;
    w.lo = t - c < 0.0 ? 1.0 - t / c : 0.0;
    const double hi = c == 0.0 ? 1.0 : (1.0 - b * (c + 1.0)) / c + 1.0;
    w.hi = hi > 1.0 ? 1.0 : hi;
  } else {
    w.lo = (1.0 - c) * b > 1.0 ? ((c - 1.0) * b + 1.0) / c : 0.0;
    const double hi = (c - 1.0) * b / c;
    w.hi = hi > 1.0 ? 1.0 : hi;
  }
  return w;
}

// Clamps without assuming lo <= hi (odd brightness values invert the window).
double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Display picture size: the sheared rectangle for an oblique real-space image,
// the array size otherwise.
TRect DisplaySize(const TImage& im) {
  return im.realSpace ? im.DisplayRectangle() : TRect(0, 0, im.width, im.height);
}

// Turns a complex display array into the real quantity the image shows. A mode
// outside 1..5 shows the modulus, so the picture always comes from real values.
void ConvertComplex(TArray& a, ComplexDisplayMode mode) {
  switch (mode) {
    case kShowPhase: a.Phase(false); break;
    case kShowModulusSquare: a.Intensity(false); break;
    case kShowRealPart: a.RealPart(false); break;
    case kShowImaginaryPart: a.ImaginaryPart(false); break;
    default: a.Modulus(false); break;
  }
  a.MarkStatisticsChanged();
}

// The lookup-table entry of a level 0..1 (NaN and below 0 give 0): branch-free,
// so a row of levels becomes a row of entries in vector steps.
inline int LutIndex(float d) {
  float x = 255.0f * d;
  x = x > 0.0f ? x : 0.0f;
  x = x < 255.0f ? x : 255.0f;
  return static_cast<int>(x + 0.5f);
}

// Arrays from this many elements up share their work with a second thread: the
// thread costs tens of microseconds, a pass over such an array milliseconds. Only
// for a user waiting on the GUI thread: the slices of a stack, redrawn on the
// thread pool, spread over the cores already.
constexpr long kTwoThreadElements = 1L << 18;

bool WorthTwoThreads(long elements) { return elements >= kTwoThreadElements && IsGuiThread(); }

// Work started on a thread of its own when it is worth one, else done at once;
// Join() (or leaving the scope) waits for it. `work` must not throw.
class SideWork {
 public:
  template <class F>
  SideWork(bool worth, F work) {
    if (worth) {
      try {
        thread_ = std::thread(work);
        return;
      } catch (const std::system_error&) {
      }
    }
    work();
  }
  ~SideWork() { Join(); }
  SideWork(const SideWork&) = delete;
  SideWork& operator=(const SideWork&) = delete;
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// The buffers of one thread of MapRows: a row of table entries and the entries
// counted in four interleaved tallies (one running count per level makes each
// pixel wait for the increment of the one before).
struct MapBuffers {
  explicit MapBuffers(int W) : entry(size_t(std::max(W, 0))), tallies(4 * 256, 0) {}
  std::vector<uchar> entry;
  std::vector<uint32_t> tallies;
};

// Rows y0 .. y1 - 1 of MapRows.
template <class LevelOf>
void MapRowRange(const TImage& im, const TArray& a, int W, int y0, int y1, const uchar* table, const int* column,
                 uchar* bits, qsizetype stride, MapBuffers& buffers, LevelOf levelOf) {
  const bool centred = !im.realSpace;
  uchar* entry = buffers.entry.data();
  uint32_t* tally = buffers.tallies.data();
  auto entries = [&](uchar* e, const float* v, int n) {
    for (int x = 0; x < n; ++x) e[x] = static_cast<uchar>(LutIndex(levelOf(v[x])));
  };
  for (int y = y0; y < y1; ++y) {
    int k = y;
    if (centred) k = ((y - im.height / 2) % a.height + a.height) % a.height;
    const bool inside = k < a.height;
    const float* line = inside ? const_cast<TArray&>(a).GetDataHK(0, k) : nullptr;
    if (line && !centred && W <= a.width) {
      // A whole row in storage order: no gather, so the loop runs in vector steps.
      entries(entry, line, W);
    } else if (line && centred && W == a.width && im.width == a.width) {
      // Centred on element 0: the row is its second half, then its first.
      const int shift = W - (W / 2) % W;
      entries(entry, line + shift % W, W - shift % W);
      entries(entry + (W - shift % W), line, shift % W);
    } else {
      for (int x = 0; x < W; ++x) {
        const int h = column[x];
        const float v = line && h < a.width ? line[h] : std::nanf("");
        entry[x] = static_cast<uchar>(LutIndex(levelOf(v)));
      }
    }
    uchar* out = bits + y * stride;
    int x = 0;
    for (; x + 4 <= W; x += 4) {
      const uchar e0 = entry[x], e1 = entry[x + 1], e2 = entry[x + 2], e3 = entry[x + 3];
      out[x] = table[e0], out[x + 1] = table[e1], out[x + 2] = table[e2], out[x + 3] = table[e3];
      ++tally[e0], ++tally[256 + e1], ++tally[512 + e2], ++tally[768 + e3];
    }
    for (; x < W; ++x) {
      out[x] = table[entry[x]];
      ++tally[entry[x]];
    }
  }
}

// Visits every display pixel in rows, handing `levelOf` the value the pixel shows
// and putting the level it answers (0..1) through the lookup table into the
// display picture. A real-space array is read in storage order, a Fourier-space
// one centred on its element (0, 0). A large picture is made in two halves at once.
template <class LevelOf>
void MapRows(TImage& im, const TArray& a, int W, int H, LevelOf levelOf) {
  std::fill(std::begin(im.displayHistogram), std::end(im.displayHistogram), 0);
  // The table as bytes in a local array (stores into the picture cannot change it).
  uchar table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uchar>(im.lookupTable[i] & 0xFF);
  std::vector<int> column(size_t(std::max(W, 0)));
  const bool centred = !im.realSpace;
  for (int x = 0; x < W; ++x) column[size_t(x)] = centred ? ((x - im.width / 2) % a.width + a.width) % a.width : x;
  // The picture's memory is taken here, once: scanLine() would detach it from
  // both threads.
  uchar* bits = im.displayImage->bits();
  const qsizetype stride = im.displayImage->bytesPerLine();
  const bool two = WorthTwoThreads(long(W) * long(H)) && H >= 2;
  MapBuffers first(W), second(two ? W : 0);
  const int middle = two ? H / 2 : H;
  {
    SideWork lower(two, [&] { MapRowRange(im, a, W, middle, H, table, column.data(), bits, stride, second, levelOf); });
    MapRowRange(im, a, W, 0, middle, table, column.data(), bits, stride, first, levelOf);
  }
  for (int i = 0; i < 256; ++i) {
    uint32_t n = 0;
    for (const MapBuffers* b : {&first, &second})
      n += b->tallies[i] + b->tallies[256 + i] + b->tallies[512 + i] + b->tallies[768 + i];
    im.displayHistogram[table[i] >> 3] += int32_t(n);
  }
}

// Resamples a real-space display array into the sheared layout of its axis angle.
TArray* Oblique(const TImage& im, const TArray& src, int W, int H, float black, float white) {
  auto* out = new TArray(W, H, kRealArray, nullptr);
  *out = im.maxValue;
  double a = im.axisAngle;
  DegreeToRad(&a);
  const double s = std::sin(a), k = std::cos(a);
  const double xOff = im.axisAngle > 90.0f ? -double(src.height) * k : 0.0;
  const int w = src.width, h = src.height;
  auto at = [&](int x, int y) {
    const long i = long(y) * w + x;
    return src.complex ? src.data[2 * i] : src.data[i];
  };
  if (!(s > 0.0)) return out;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const double y = r / s, x = c - r * k / s - xOff;
      if (!(y > -2.0 && y < h + 2.0 && x > -2.0 && x < w + 2.0)) continue;
      const int y0 = int(y), x0 = int(x), y1 = y0 + 1, x1 = x0 + 1;
      if (y1 < 0 || y1 > h || x1 < 0 || x1 > w) continue;
      const float m = im.maxValue;
      const float p00 = x0 < 0 || y0 < 0 ? m : at(x0, y0);
      const float p10 = y0 < 0 || x1 == w ? m : at(x1, y0);
      const float p01 = y1 == h || x0 < 0 ? m : at(x0, y1);
      const float p11 = y1 == h || x1 == w ? m : at(x1, y1);
      const double fx = x - x0, fy = y - y0;
      const double v = ((1 - fx) * p00 + fx * p10) * (1 - fy) + ((1 - fx) * p01 + fx * p11) * fy;
      out->data[long(r) * W + c] = float(Clamp(v, black, white));
    }
  return out;
}

// The same for a Fourier-space display array: the size stays, offsets from the
// centre are sheared.
TArray* ObliqueFourier(const TImage& im, TArray& src, float black, float white) {
  const int w = src.width, h = src.height;
  auto* out = new TArray(w, h, kRealArray, nullptr);
  *out = im.blackLimit;
  double a = im.axisAngle;
  DegreeToRad(&a);
  const double s = std::sin(a), k = std::cos(a);
  if (!(std::fabs(s) > 1e-9)) return out;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const int X = col - w / 2, Y = row - h / 2;
      const double x = X / s, y = Y - X * (double(h) / w) * k / s;
      if (!(std::fabs(x) < w + 2.0 && std::fabs(y) < h + 2.0)) continue;
      const int x0 = x >= 0 ? int(x) : int(x - 1), y0 = y >= 0 ? int(y) : int(y - 1);
      if (x0 <= -w / 2 || x0 + 1 > w / 2 || y0 <= -h / 2 || y0 + 1 > h / 2) continue;
      const float p00 = *src.GetDataHK(x0, y0), p10 = *src.GetDataHK(x0 + 1, y0);
      const float p01 = *src.GetDataHK(x0, y0 + 1), p11 = *src.GetDataHK(x0 + 1, y0 + 1);
      const double fx = x - x0, fy = y - y0;
      const double v = ((1 - fx) * p00 + fx * p10) * (1 - fy) + ((1 - fx) * p01 + fx * p11) * fy;
      *out->GetDataHK(X, Y) = float(Clamp(v, black, white));
    }
  return out;
}

void LoadPalette(TImage& im) {
  if (!im.displayImage || !im.palette || !im.palette->list) return;
  const QList<unsigned int>& list = *im.palette->list;
  if (im.displayImage->colorCount() > 0) {
    for (int i = 0; i < im.displayImage->colorCount() && i < list.size(); ++i) im.displayImage->setColor(i, list[i]);
  } else {
    im.displayImage->setColorTable(list);
  }
}

// The display array of the rebuild: null (after the message) when a copy fails.
TArray* MakeDisplayArray(TImage& im) {
  TArray& pix = *im.pixelArray;
  const bool fourier = !im.realSpace;
  if (!fourier && !im.logDisplay && !pix.complex) {
    im.ownsDisplayArray = false;
    return &pix;
  }
  TArray* d = nullptr;
  try {
    d = new TArray(pix);
  } catch (const std::bad_alloc&) {
    d = nullptr;
  }
  if (!d || !d->data) {
    delete d;
    PutMessage("Memory Allocation Error");
    return nullptr;
  }
  im.ownsDisplayArray = true;
  d->MarkStatisticsChanged();
  if (d->complex) ConvertComplex(*d, im.complexDisplayMode);
  if (im.logDisplay) {
    const float m = d->Min(nullptr);
    if (fourier) {
      if (m < 0.0f) *d -= m;
      *d += 1.0f;
    } else if (m < 0.0f) {
      *d += 1.0f - m;
    } else if (m == 0.0f) {
      *d += 1.0f;
    }
    d->log();
    d->MarkStatisticsChanged();
  }
  return d;
}

// A Fourier-space image in log scale showing its modulus square: the picture of
// Image > Fourier Transform, made by LogPowerArray.
bool ShowsLogPower(const TImage& im) {
  const TArray* pix = im.pixelArray;
  return !im.realSpace && im.logDisplay && im.complexDisplayMode == kShowModulusSquare && pix && pix->complex &&
         pix->data && pix->count > 0 && pix->width > 0 && pix->height > 0;
}

inline float Power(const float* z) { return z[0] * z[0] + z[1] * z[1]; }  // as TArray::Intensity

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The display limits of one row (ScanDisplayLimits' terms): the centre element,
// when the row holds it, is left out of maxOffCentre.
struct RowLimits {
  float min = 1e25f, max = -1e25f, maxOffCentre = -1e25f;
  double sum = 0.0;  // of the elements above 0.01
  long above = 0;
};

constexpr float kAboveNoise = 0.01f;

void ScanRow(const float* v, int n, RowLimits& r) {
  int h = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    __m128 lo = _mm_set1_ps(r.min), hi = _mm_set1_ps(r.max);
    __m128d s0 = _mm_setzero_pd(), s1 = s0;
    const __m128 noise = _mm_set1_ps(kAboveNoise);
    for (; h + 4 <= n; h += 4) {
      const __m128 x = _mm_loadu_ps(v + h);
      lo = _mm_min_ps(x, lo);  // NaN is passed over, as by the comparisons below
      hi = _mm_max_ps(x, hi);
      const __m128 big = _mm_cmpgt_ps(x, noise);
      const __m128 kept = _mm_and_ps(big, x);
      s0 = _mm_add_pd(s0, _mm_cvtps_pd(kept));
      s1 = _mm_add_pd(s1, _mm_cvtps_pd(_mm_movehl_ps(kept, kept)));
      static const uchar kSetBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
      r.above += kSetBits[_mm_movemask_ps(big)];
    }
    FoldLimitLanes(lo, hi, r.min, r.max);
    r.sum += SumOfLanes(_mm_add_pd(s0, s1));
  }
#endif
  for (; h < n; ++h) {
    const float x = v[h];
    if (x < r.min) r.min = x;
    if (x > r.max) r.max = x;
    if (x > kAboveNoise) r.sum += x, ++r.above;
  }
}

// What MakeDisplayArray makes for ShowsLogPower (a copy, Intensity, + 1 and log:
// log(re^2 + im^2 + 1), as the power is never below 0) and the limits
// ScanDisplayLimits finds on it, without the intermediate arrays. The logarithm
// is the costly part: an element whose power has the same bits as that of its
// partner (-u, -v), done before it, takes that logarithm instead, which is the
// same value. The transform of real pixels is symmetric so, and half of its
// elements are copied. A large array is made by two threads, each with the rows
// of its partners. The mean above noise is summed row by row (in double, so it
// differs from one running sum only in its last bits). Throws std::bad_alloc.
TArray* LogPowerArray(const TArray& pix, TDisplayScan& s) {
  const int W = pix.width, H = pix.height;
  std::unique_ptr<TArray> d(new TArray(TArray::Unfilled(W, H, kRealArray)));
  d->storageMode = pix.storageMode;
  const int cx = W / 2, cy = H / 2;
  std::vector<RowLimits> limits(static_cast<std::size_t>(H));
  float* const out = d->data;
  auto makeRow = [&](int k) {
    const float* z = pix.data + 2L * k * W;
    float* row = out + long(k) * W;
    const int mk = (H - k) % H;
    if (mk < k) {
      const float* zm = pix.data + 2L * mk * W;
      const float* rowm = out + long(mk) * W;
      row[0] = Bits(Power(zm)) == Bits(Power(z)) ? rowm[0] : std::log(Power(z) + 1.0f);
      for (int u = 1; u < W; ++u) {
        const float p = Power(z + 2 * u);
        row[u] = Bits(Power(zm + 2 * (W - u))) == Bits(p) ? rowm[W - u] : std::log(p + 1.0f);
      }
    } else {
      // Its own partner row (rows 0 and H/2) or one still to come.
      for (int u = 0; u < W; ++u) {
        const float p = Power(z + 2 * u);
        const int mu = u == 0 ? 0 : W - u;
        row[u] = mk == k && mu < u && Bits(Power(z + 2 * mu)) == Bits(p) ? row[mu] : std::log(p + 1.0f);
      }
    }
    RowLimits& r = limits[static_cast<std::size_t>(k)];
    if (k != cy) {
      ScanRow(row, W, r);
      r.maxOffCentre = r.max;
    } else {
      ScanRow(row, cx, r);
      ScanRow(row + cx + 1, W - cx - 1, r);
      r.maxOffCentre = r.max;
      ScanRow(row + cx, 1, r);
    }
  };
  // Rows 0 .. H/2 are made from the pixels; row k > H/2 after its partner H - k.
  auto makeRows = [&](int from, int to) {
    for (int k = from; k < to; ++k) makeRow(k);
    for (int k = std::max(from, 1); k < to; ++k)
      if (H - k > H / 2) makeRow(H - k);
  };
  const int primary = H / 2 + 1;
  const bool two = WorthTwoThreads(pix.count) && primary >= 2;
  const int split = two ? primary / 2 : primary;
  {
    SideWork second(two, [&] { makeRows(split, primary); });
    makeRows(0, split);
  }
  double sum = 0.0;
  long above = 0;
  for (const RowLimits& r : limits) {
    if (r.min < s.min) s.min = r.min;
    if (r.max > s.max) s.max = r.max;
    if (r.maxOffCentre > s.maxOffCentre) s.maxOffCentre = r.maxOffCentre;
    sum += r.sum, above += r.above;
  }
  s.meanAboveNoise = above ? sum / double(above) : 0.0;
  // The centre cross in storage order, as ScanDisplayLimits visits it.
  double crossSum = 0.0;
  long crossAbove = 0;
  auto cross = [&](float v) {
    if (v < s.crossMin) s.crossMin = v;
    if (v > s.crossMax) s.crossMax = v;
    if (v > kAboveNoise) crossSum += v, ++crossAbove;
  };
  for (int k = 0; k < H; ++k) {
    const float* row = out + long(k) * W;
    if (k != cy) {
      cross(row[cx]);
    } else {
      for (int h = 0; h < W; ++h) cross(row[h]);
    }
  }
  s.crossMeanAboveNoise = crossAbove ? crossSum / double(crossAbove) : 0.0;
  return d.release();
}

// `extremes`, when given, are those of a ScanFloats over all of `a` just made.
// `scanned`, when given, is the scan of `a` already made.
void ScanLimits(TImage& im, const TArray& a, const TFloatRange* extremes = nullptr, const TDisplayScan* scanned = nullptr) {
  const bool spectrum = !im.realSpace || im.logDisplay;
  const TDisplayScan s = scanned ? *scanned
                         : !spectrum && extremes ? ScanCrossLimits(a, *extremes)
                                                 : ScanDisplayLimits(a, !spectrum);
  if (spectrum) {
    const double mean = s.meanAboveNoise;
    im.displayMin = float(s.crossMeanAboveNoise);
    im.displayMax = im.displayHigh = s.maxOffCentre;
    im.displayLow = float(mean + 0.2 * (double(s.maxOffCentre) - mean));
    im.minValue = s.min;
    im.maxValue = s.maxOffCentre;
  } else {
    im.displayMin = s.crossMin;
    im.displayMax = s.crossMax;
    im.displayLow = s.min;
    im.displayHigh = s.max;
    im.minValue = im.displayLow;
    im.maxValue = im.displayHigh;
  }
}

// Rewrites the display picture from the display array with the stored limits
// and the current table (UpdateLUT and ApplyLUT).
void RemapWithStoredLimits(TImage& im) {
  if (!im.displayImage || im.displayImage->isNull()) return;
  // A display array that is not the image's own copy is the pixel array itself.
  const TArray* a = im.ownsDisplayArray ? im.displayArray : im.pixelArray;
  if (!a || !a->data || a->complex) return;
  const float black = im.blackLimit, range = im.whiteLimit - im.blackLimit;
  MapRows(im, *a, im.displayImage->width(), im.displayImage->height(), [&](float v) { return (v - black) / range; });
  if (im.window) im.window->update();
}

}  // namespace

void TImage::GenerateLUT() {
  const float c = std::isnan(contrast) ? 0.0f : contrast, b = brightness;
  for (int i = 0; i < 256; ++i) {
    float v = 255.0f;
    if (c > 0.0f) v = ((c + 1.0f) * b - c) * 255.0f + float(i) * c;
    else if (c < 0.0f) v = float(i) * c + (1.0f - c) * (255.0f * b);
    lookupTable[i] = inear(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 255.0f));
  }
}

void TImage::CreateQImage(bool recompute, bool autoLog) {
  // The extremes of the pixels as the statistics just found them, so that the
  // display limits need not scan the pixels again.
  TFloatRange extremes;
  bool extremesKnown = false;
  // The log power spectrum is made beside the statistics of the pixels, which it
  // neither reads nor changes (and which leave its log scale as it is).
  const bool logPower = ShowsLogPower(*this);
  auto statistics = [&] {
    SetMeanAndStandardDeviation();
    extremesKnown = pixelArray && !pixelArray->complex;
    extremes.min = minValue, extremes.max = maxValue;
  };
  auto afterStatistics = [&] {
    if (autoLog && double(maxValue) - double(minValue) > kAutoLogRange) logDisplay = true;
    if (pixelArray) pixelArray->MarkStatisticsChanged();
  };
  if (recompute && !logPower) {
    statistics();
    afterStatistics();
  }
  if (ownsDisplayArray) delete displayArray;
  displayArray = nullptr;
  ownsDisplayArray = false;
  delete displayImage;
  displayImage = nullptr;
  // Nothing to show without pixels (an empty image): no picture, no message, as
  // this runs from paint events.
  if (!pixelArray || !pixelArray->data || pixelArray->count <= 0) return;

  TDisplayScan scan;
  TArray* shown = nullptr;
  if (logPower) {
    SideWork side(recompute && WorthTwoThreads(pixelArray->count), [&] {
      if (recompute) statistics();
    });
    try {
      shown = LogPowerArray(*pixelArray, scan);
    } catch (const std::bad_alloc&) {
      shown = nullptr;
    }
    side.Join();
    if (recompute) afterStatistics();
    if (!shown) {
      PutMessage("Memory Allocation Error");
      return;
    }
    ownsDisplayArray = true;
  } else {
    shown = MakeDisplayArray(*this);
  }
  if (!shown) return;
  displayArray = shown;

  if (!realSpace || logDisplay || recompute)
    ScanLimits(*this, *displayArray, extremesKnown && displayArray == pixelArray ? &extremes : nullptr,
               logPower ? &scan : nullptr);

  float black, white;
  if (userLimits) {
    black = blackLimit, white = whiteLimit;
  } else if (autoLimitsMode == 1) {
    black = displayLow, white = displayHigh;
  } else {
    black = displayMin, white = displayMax;
    if (autoLimitsMode == 0 && white - black < 0.0001f && displayHigh - displayLow > 0.001f) {
      black = displayLow, white = displayHigh;
      autoLimitsMode = 1;
    }
  }
  blackLimit = black, whiteLimit = white;
  float range = white - black;
  if (range < 1e-5f) {
    black = blackLimit = displayLow;
    white = whiteLimit = displayHigh;
    autoLimitsMode = 1;
    range = displayHigh - displayLow;
  }

  const TRect size = DisplaySize(*this);
  const int W = std::max(size.right - size.left, 0), H = std::max(size.bottom - size.top, 0);
  displayImage = new QImage(W, H, QImage::Format_Indexed8);
  if (W > 0 && H > 0 && displayImage->isNull()) {
    delete displayImage;
    displayImage = nullptr;
    PutMessage("Memory Allocation Error");
    return;
  }
  GenerateLUT();
  std::fill(std::begin(displayHistogram), std::end(displayHistogram), 0);

  if (realSpace && range == 0.0f) {
    const uchar b = static_cast<uchar>(lookupTable[0] & 0xFF);
    for (int y = 0; y < H; ++y) std::fill_n(displayImage->scanLine(y), W, b);
    displayHistogram[b >> 3] = W * H;
  } else if (W > 0 && H > 0) {
    const Window win = TransferWindow(contrast, brightness);
    if (axisAngle != 90.0f) {
      TArray* old = displayArray;
      TArray* sheared = realSpace ? Oblique(*this, *old, W, H, black, white) : ObliqueFourier(*this, *old, black, white);
      if (ownsDisplayArray) delete old;
      displayArray = sheared;
      ownsDisplayArray = true;
    }
    const bool plain = DefaultTransfer(*this);
    if (userLimits) {
      const float b0 = blackLimit, r = whiteLimit - blackLimit;
      MapRows(*this, *displayArray, W, H, [&](float v) {
        const float d = (v - b0) / r;
        return d == d ? d : 1.0f;  // NaN shows white here
      });
    } else if (plain) {
      MapRows(*this, *displayArray, W, H, [&](float v) { return (v - black) / range; });
    } else {
      MapRows(*this, *displayArray, W, H, [&](float v) {
        const float d = (v - black) / range;
        return float(d == d ? Clamp(d, win.lo, win.hi) : win.lo);
      });
    }
  }
  LoadPalette(*this);
}

void TImage::UpdateLUT(float c, float b, float black, float white) {
  // A first picture chooses limits of its own: build it before storing the given ones.
  if (!displayImage) CreateQImage(true, false);
  contrast = c, brightness = b;
  blackLimit = black, whiteLimit = white;
  GenerateLUT();
  RemapWithStoredLimits(*this);
}

void TImage::ApplyLUT() {
  if (!displayImage) CreateQImage(true, false);
  RemapWithStoredLimits(*this);
}

void TImage::SetBlackAndWhiteLimits(float black, float white) {
  blackLimit = black, whiteLimit = white;
  userLimits = true;
}

void TImage::SetContrastAndBrightness(float c, float b) {
  contrast = c, brightness = b;
  if (!displayImage || displayImage->isNull() || !pixelArray || !pixelArray->data) return;
  pixels = pixelArray->data;
  const Window win = TransferWindow(c, b);
  const bool plain = DefaultTransfer(*this);
  const double range = double(maxValue) - double(minValue);
  const int W = displayImage->width(), H = displayImage->height();
  const long available = pixelArray->FloatCount();
  double a = axisAngle <= 90.0f ? axisAngle : 180.0f - axisAngle;
  DegreeToRad(&a);
  for (int r = 0; r < height; ++r) {
    int line = r, start = 0;
    if (axisAngle != 90.0f) {
      const int v = axisAngle < 90.0f ? r : height - 1 - r;
      line = int(v * std::sin(a) + 0.5);
      start = int(v * std::cos(a) + 0.5);
    }
    if (line < 0 || line >= H) continue;
    uchar* out = displayImage->scanLine(line);
    for (int x = 0; x < width; ++x) {
      const long i = long(r) * width + x;
      if (start + x < 0 || start + x >= W || i >= available) continue;
      // A constant image has no range: it shows as its lowest value.
      double e = range != 0.0 ? (double(pixels[i]) - minValue) / range : 0.0;
      if (std::isnan(e)) e = 0.0;
      double g = e;
      if (!plain) g = e < win.lo ? 0.0 : (e > win.hi ? 1.0 : Transfer(c, b, e));
      out[start + x] = static_cast<uchar>(std::clamp(std::trunc(127.0 - 127.0 * g), 0.0, 255.0));
    }
  }
  blackLimit = minValue, whiteLimit = maxValue;
}

void TImage::SetGrayScaleContrast(int levels) {
  if (!pixelArray || !pixelArray->data) return;
  const long n = long(width) * long(height);
  const TFloatRange s = ScanLeadingFloats(*pixelArray, n);
  if (s.n <= 0) return;
  minValue = s.min, maxValue = s.max;
  mean = s.sum / double(s.n);
  if (logDisplay) minValue = float(mean);
  if (!userLimits) blackLimit = minValue, whiteLimit = maxValue;
  const Window win = TransferWindow(contrast, brightness);
  pixels = pixelArray->data;
  float* v = pixels;
  const double L = levels, c = contrast, b = brightness;
  if (userLimits) {
    const double b0 = blackLimit, r = double(whiteLimit) - double(blackLimit);
    for (long i = 0; i < s.n; ++i) {
      const double d = (v[i] - b0) / r;
      v[i] = float((std::isnan(d) ? 0.0 : std::clamp(d, 0.0, 1.0)) * L);
    }
  } else {
    const double lo = minValue, range = double(maxValue) - double(minValue);
    if (!(range > 0.0) || !std::isfinite(range)) {
      // No spread to map: every value shows as the black end does on screen.
      const float flat = float(std::clamp(Transfer(c, b, 0.0), 0.0, 1.0) * L);
      std::fill_n(v, s.n, flat);
    } else if (DefaultTransfer(*this)) {
      for (long i = 0; i < s.n; ++i) v[i] = v[i] < minValue ? 0.0f : float((v[i] - lo) * L / range);
    } else {
      // The same transfer as the lookup table, so an export matches the screen.
      for (long i = 0; i < s.n; ++i) {
        const double e = Clamp((v[i] - lo) / range, win.lo, win.hi);
        v[i] = float(std::clamp(Transfer(c, b, e), 0.0, 1.0) * L);
      }
    }
    blackLimit = minValue, whiteLimit = maxValue;
  }
  pixelArray->MarkStatisticsChanged();
}
