// Pixel values read in the coordinates the image is shown in, disc averages, the
// histogram image, the centre of mass and the removal of the mean.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "image/TImage.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A disc wider than any image side only adds points off the image.
constexpr int kMaxRadius = 2 * TImage::kMaxSide;

bool HasPixels(const TImage& image) {
  return image.pixelArray && image.pixelArray->data && image.pixelArray->count > 0;
}

// Index of the array element shown at pixel (x, y), or -1 off the image. Centred:
// a Fourier-space image, whose zero frequency (element (0, 0)) is shown in the middle.
long ElementAt(const TArray& a, long x, long y, bool centred) {
  if (x < 0 || y < 0 || x >= a.width || y >= a.height) return -1;
  if (centred) {
    x -= a.width / 2;
    y -= a.height / 2;
    if (x < 0) x += a.width;
    if (y < 0) y += a.height;
  }
  return y * a.width + x;
}

// Offsets dx of row dy of the disc of radius r: -m..m; false when the row is empty.
bool DiscRow(long dy, long r, long& m) {
  const float r2 = static_cast<float>(r * r);
  const long rest = r * r - dy * dy;
  if (rest < 0) return false;
  m = static_cast<long>(std::sqrt(static_cast<double>(rest)));
  while (m + 1 <= r && static_cast<float>((m + 1) * (m + 1) + dy * dy) <= r2) ++m;
  while (m >= 0 && static_cast<float>(m * m + dy * dy) > r2) --m;
  return m >= 0;
}

// Mean of value(x', y') over the disc pixels that lie on the image; 0 when none does.
template <class Value>
float DiscMean(const TImage& image, int x, int y, int r, Value value) {
  if (r < 0 || r > kMaxRadius) return kNaN;
  if (!HasPixels(image)) return 0.0f;
  const long w = image.pixelArray->width, h = image.pixelArray->height;
  const long R = r, X = x, Y = y;
  double sum = 0.0;
  long n = 0;
  for (long dy = std::max(-R, -Y); dy <= std::min(R, h - 1 - Y); ++dy) {
    long m;
    if (!DiscRow(dy, R, m)) continue;
    for (long dx = std::max(-m, -X); dx <= std::min(m, w - 1 - X); ++dx, ++n) sum += value(X + dx, Y + dy);
  }
  return n ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

// Mean of sample(px, py) over the disc around a fractional point; samples off the
// image count as 0 without being visited.
template <class Sample>
float FloatDiscMean(const TImage& image, float x, float y, int r, Sample sample) {
  if (r < 0 || r > kMaxRadius || !std::isfinite(x) || !std::isfinite(y)) return kNaN;
  if (!HasPixels(image)) return 0.0f;
  const double w = image.pixelArray->width, h = image.pixelArray->height;
  const long R = r;
  double sum = 0.0;
  long n = 0;
  for (long dy = -R; dy <= R; ++dy) {
    long m;
    if (!DiscRow(dy, R, m)) continue;
    n += 2 * m + 1;
    const float py = y + static_cast<float>(dy);
    if (py < -1.0f || py > static_cast<float>(h)) continue;
    // Only the points within a pixel of the image can read anything.
    const long lo = std::max(-m, static_cast<long>(std::floor(-1.0 - x))),
               hi = std::min(m, static_cast<long>(std::ceil(w - x)));
    for (long dx = lo; dx <= hi; ++dx) sum += sample(x + static_cast<float>(dx), py);
  }
  return n ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

// Fourier-space images read the nearest pixel; off the image it is 0.
float NearestPart(const TImage& image, float x, float y, int part) {
  const TArray& a = *image.pixelArray;
  const long i = ElementAt(a, inear(x), inear(y), true);
  if (i < 0) return 0.0f;
  if (part == 1) return a.complex ? a.data[2 * i + 1] : 0.0f;
  return a.data[a.complex ? 2 * i : i];
}

// The fraction f of n as a row or column bound: trunc(f n), kept in 0..n.
int FractionBound(double f, int n) {
  const double v = std::trunc(f * n);
  if (!(v > 0)) return 0;
  return v > n ? n : static_cast<int>(v);
}

}  // namespace

float TImage::GetPixelAmplitudeAt(int x, int y) {
  if (!HasPixels(*this)) return 0.0f;
  const TArray& a = *pixelArray;
  const bool centred = !realSpace && (a.complex || a.storageMode != kRealSpaceStorage);
  const long i = ElementAt(a, x, y, centred);
  if (i < 0) return 0.0f;
  if (!a.complex) return a.data[i];
  const float re = a.data[2 * i], im = a.data[2 * i + 1];
  return std::sqrt(re * re + im * im);
}

float TImage::GetPixelAmplitude(int x, int y, int r) {
  return DiscMean(*this, x, y, r, [this](long px, long py) {
    return GetPixelAmplitudeAt(static_cast<int>(px), static_cast<int>(py));
  });
}

float TImage::GetPixelReal(int x, int y, int r) {
  return DiscMean(*this, x, y, r, [this](long px, long py) {
    const TArray& a = *pixelArray;
    const long i = ElementAt(a, px, py, !realSpace);
    return a.data[a.complex ? 2 * i : i];
  });
}

float TImage::GetPixelImag(int x, int y, int r) {
  return DiscMean(*this, x, y, r, [this](long px, long py) {
    const TArray& a = *pixelArray;
    return a.complex ? a.data[2 * ElementAt(a, px, py, !realSpace) + 1] : 0.0f;
  });
}

float TImage::GetPixelPhase(int x, int y, int r) {
  return DiscMean(*this, x, y, r, [this](long px, long py) {
    const TArray& a = *pixelArray;
    if (!a.complex) return 0.0f;
    const long i = ElementAt(a, px, py, !realSpace);
    return std::atan2(a.data[2 * i + 1], a.data[2 * i]);
  });
}

float TImage::GetPixelReal(float x, float y, int r) {
  return FloatDiscMean(*this, x, y, r, [this](float px, float py) {
    return realSpace ? pixelArray->GetComplexPixelReal(px, py) : NearestPart(*this, px, py, 0);
  });
}

float TImage::GetPixelImag(float x, float y, int r) {
  return FloatDiscMean(*this, x, y, r, [this](float px, float py) {
    return realSpace ? pixelArray->GetComplexPixelImag(px, py) : NearestPart(*this, px, py, 1);
  });
}

TImage* TImage::Histogram(int n, float lo, float hi) {
  if (!HasPixels(*this)) {
    PutMessage("The image has no pixels to count.");
    return nullptr;
  }
  if (n < 1 || n > kMaxSide - 1) {
    PutMessage(QString::asprintf("A histogram has 1 to %d bins, not %d.", kMaxSide - 1, n));
    return nullptr;
  }
  if (lo == -1.0f && hi == -1.0f) {
    lo = pixelArray->Min(nullptr);
    hi = pixelArray->Max(nullptr);
  }
  auto* histogram = new TImage(n + 1, 1, nullptr, 90.0f, kFloatData);
  pixelArray->Histogram(lo, hi, n, histogram->pixels);
  histogram->pixelArray->MarkStatisticsChanged();
  return histogram;
}

bool TImage::CenterOfMass(float& cx, float& cy) {
  double x = 0.0, y = 0.0;
  if (HasPixels(*this) && pixelArray->CenterOfMass(x, y)) {
    cx = static_cast<float>(x);
    cy = static_cast<float>(y);
    return true;
  }
  // No weight to balance: the middle of the image.
  const int w = pixelArray ? pixelArray->width : width, h = pixelArray ? pixelArray->height : height;
  cx = w > 0 ? static_cast<float>(w - 1) / 2.0f : 0.0f;
  cy = h > 0 ? static_cast<float>(h - 1) / 2.0f : 0.0f;
  return false;
}

void TImage::ZeroMean(FRect* region) {
  if (!HasPixels(*this)) return;
  TArray& a = *pixelArray;
  pixels = a.data;
  if (region) {
    if (!std::isfinite(region->top) || !std::isfinite(region->left) || !std::isfinite(region->bottom) ||
        !std::isfinite(region->right))
      return;
    const TRect r(FractionBound(region->left, a.width), FractionBound(region->top, a.height),
                  FractionBound(region->right, a.width), FractionBound(region->bottom, a.height));
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (a.complex) {
      const Cmplx m = a.CMean(region);
      mean = std::hypot(m.re, m.im);
      a.AddInRect(r, -static_cast<double>(m.re), -static_cast<double>(m.im));
    } else {
      const double m = a.Mean(region);
      mean = m;
      a.AddInRect(r, -m, 0.0);
    }
    return;
  }
  if (meanIsZero) return;
  const TRect whole(0, 0, a.width, a.height);
  if (a.complex) {
    const Cmplx m = a.CMean(nullptr);
    a.AddInRect(whole, -static_cast<double>(m.re), -static_cast<double>(m.im));
  } else {
    a.AddInRect(whole, -a.RealMean(), 0.0);
  }
  mean = 0.0;
  meanIsZero = true;
}
