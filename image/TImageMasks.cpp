// TImage: windows, circular and annular masks, and the Fourier-space filters.
#include <algorithm>
#include <cstring>

#include "image/ImageFilters.h"
#include "image/TImage.h"

namespace {
void Stale(TImage& image) {
  image.pixelArray->MarkStatisticsChanged();
  image.pixels = image.pixelArray->data;
  image.isComplex = image.pixelArray->complex;
}

// Takes a real-space image to Fourier space for a filter and back, with the flags a
// transform of the image sets. The two calibration moves of a transform cancel, so
// the calibration is left as it is; the filter is handed the reciprocal scale.
class FourierBracket {
 public:
  explicit FourierBracket(TImage& image) : image_(image) {
    TArray& a = *image.pixelArray;
    if (!image.realSpace) {
      sx_ = image.scaleX;
      sy_ = image.scaleY;
      return;
    }
    sx_ = 1.0 / (double(image.scaleX) * a.width);
    sy_ = 1.0 / (double(image.scaleY) * a.height);
    transformed_ = true;
    wasComplex_ = a.complex;
    image.realSourceTransform = !a.complex;
    image.complexDisplayMode = kShowModulusSquare;
    a.FFT();
    image.axisAngle = 180.0f - image.axisAngle;
    image.realSpace = false;
    image.logDisplay = true;
    Reset();
  }
  double sx() const { return sx_; }
  double sy() const { return sy_; }
  void Close() {
    if (!transformed_) {
      Stale(image_);
      return;
    }
    image_.pixelArray->IFFT(wasComplex_, true);
    image_.axisAngle = 180.0f - image_.axisAngle;
    image_.logDisplay = false;
    image_.realSpace = true;
    image_.complexDisplayMode = kShowModulus;
    Reset();
  }

 private:
  void Reset() {
    Stale(image_);
    image_.contrast = 1.0f;
    image_.brightness = 0.5f;
    image_.userLimits = false;
  }
  TImage& image_;
  double sx_ = 1.0, sy_ = 1.0;
  bool transformed_ = false;
  bool wasComplex_ = false;
};

// The element at (0, 0), both parts when complex.
struct Origin {
  float v[2] = {0.0f, 0.0f};
  void Save(const TArray& a) { std::memcpy(v, a.data, sizeof(float) * (a.complex ? 2 : 1)); }
  void Restore(TArray& a) const { std::memcpy(a.data, v, sizeof(float) * (a.complex ? 2 : 1)); }
};

bool Filterable(const TImage& image) {
  const TArray* a = image.pixelArray;
  return a && a->data && a->width >= 2 && a->height >= 2;
}

void FilterInFourierSpace(TImage& image, TArray::FrequencyFilterKind kind, double p1, double p2, bool bandInPixels,
                          bool keepOrigin) {
  if (!Filterable(image)) return;
  TArray& pixels = *image.pixelArray;
  if (image.realSpace && !pixels.complex) {
    // Real pixels in real space: the spectrum is Hermitian and every filter weighs
    // f and -f alike, so the half spectrum of a real transform does the same work at
    // half the cost; the flags end as after a transform there and back.
    const double sx = 1.0 / (double(image.scaleX) * pixels.width);
    const double sy = 1.0 / (double(image.scaleY) * pixels.height);
    const double band = bandInPixels ? 4.0 * p2 * sx : p2;
    if (pixels.FrequencyFilterReal(kind, p1, band, sx, sy, keepOrigin)) {
      image.realSourceTransform = true;
      image.axisAngle = 180.0f - (180.0f - image.axisAngle);
      image.modified = true;
      image.logDisplay = false;
      image.realSpace = true;
      image.complexDisplayMode = kShowModulus;
      image.contrast = 1.0f;
      image.brightness = 0.5f;
      image.userLimits = false;
      Stale(image);
      return;
    }
  }
  FourierBracket bracket(image);
  TArray& a = *image.pixelArray;
  Origin origin;
  origin.Save(a);
  // An annular band of e pixels is 4 e wide in units of the x frequency step.
  const double band = bandInPixels ? 4.0 * p2 * bracket.sx() : p2;
  a.FrequencyFilter(kind, p1, band, bracket.sx(), bracket.sy());
  if (keepOrigin) origin.Restore(a);
  image.modified = true;
  bracket.Close();
}
}  // namespace

void TImage::Mask(int type, short radius, short edge) {
  if (!pixelArray || !pixelArray->data || pixelArray->count <= 0) return;
  TArray& a = *pixelArray;
  if (type == kCircularEdgeMask) {
    a.CircularMask(radius, edge);
  } else if (type == kSineWindowMask || type == kHannWindowMask) {
    // The window tapers the deviations from the mean, so the border meets the mean.
    if (a.complex) {
      const Cmplx m = a.CMean(nullptr);
      a -= m;
      a.MultiplyWindow(type);
      a += m;
    } else {
      const double m = a.Mean(nullptr);
      mean = m;
      a -= static_cast<float>(m);
      a.MultiplyWindow(type);
      a += static_cast<float>(m);
    }
  } else {
    return;
  }
  modified = true;
  Stale(*this);
}

void TImage::ApplyAnnularMask(short r1, short r2, short edge, bool invert, bool keepOrigin) {
  if (!pixelArray || !pixelArray->data || pixelArray->count <= 0) return;
  Origin origin;
  origin.Save(*pixelArray);
  pixelArray->AnnularMask(r1, r2, edge, invert);
  if (keepOrigin) origin.Restore(*pixelArray);
  modified = true;
  Stale(*this);
}

void TImage::AnnularLowPassFilter(float radius, short edge) {
  FilterInFourierSpace(*this, TArray::kAnnularLowPass, radius, edge, true, false);
}

void TImage::AnnularHighPassFilter(float radius, short edge, bool keepOrigin) {
  FilterInFourierSpace(*this, TArray::kAnnularHighPass, radius, edge, true, keepOrigin);
}

void TImage::AnnularLowHighPassFilter(float inner, float outer, bool keepOrigin) {
  FilterInFourierSpace(*this, TArray::kAnnularBandPass, inner, outer, false, keepOrigin);
}

void TImage::GaussianLowPassFilter(float s) {
  FilterInFourierSpace(*this, TArray::kGaussianLowPass, s, 0.0, false, false);
}

void TImage::GaussianHighPassFilter(float s, bool keepOrigin) {
  FilterInFourierSpace(*this, TArray::kGaussianHighPass, s, 0.0, false, keepOrigin);
}
