// TImage: arithmetic with a second image, kernel filters, element-wise functions and
// the Bessel patterns. The loops over elements live in the pixel array.
#include <cmath>

#include "image/ImageFilters.h"
#include "image/TImage.h"

namespace {
void Refresh(TImage& image) {
  if (image.isDisplayed) image.Update(true);
}

// Call this after an array operation and before Refresh: the array may hold a new buffer or have
// turned complex, and the image's own copies of the pointer and flag would go stale. The array
// must exist.
void Changed(TImage& image) {
  image.pixelArray->MarkStatisticsChanged();
  image.pixels = image.pixelArray->data;
  image.isComplex = image.pixelArray->complex;
}

// The four compound operators pass their array operation as op and share the preparation here. A
// missing array leaves a unchanged; sizes are not compared at this level.
template <class Op>
TImage& Combine(TImage& a, const TImage& other, Op op) {
  if (!a.pixelArray || !other.pixelArray) return a;
  // The other image is brought into the same space as this one, as the operators
  // always have; its flag follows its storage.
  TImage& b = const_cast<TImage&>(other);
  if (a.realSpace != b.realSpace) {
    // Exactly one of the two is in real space at this point, and that one is converted. With a
    // reciprocal and b real, b itself changes storage and flag although the caller passed it as
    // const.
    TImage& real = a.realSpace ? a : b;
    real.pixelArray->ConvertToReciprocalSpaceStorage();
    if (&real == &b) b.realSpace = false;
    a.realSpace = false;
    a.pixelArray->storageMode = kReciprocalSpaceStorage;
  }
  if (b.pixelArray->complex) {
    a.realSourceTransform = false;
    if (!a.pixelArray->complex) {
      a.pixelArray->MakeComplex();
      // Runs before Refresh so that pixels and isComplex already describe the complex storage when
      // a displayed image is updated.
      Changed(a);
      a.contrast = 1.0f;
      a.brightness = 0.5f;
      a.userLimits = false;
      Refresh(a);
    }
  }
  op(*a.pixelArray, *b.pixelArray);
  a.modified = true;
  Changed(a);
  return a;
}

float KernelSum(const TKernel& kernel) {
  float s = 0.0f;
  for (int k = 0; k < kernel.rows; ++k)
    for (int l = 0; l < kernel.columns; ++l) s += kernel.kernel[k][l];
  return s;
}

void FillKernel(TKernel& kernel, const float* weights) {
  for (int k = 0; k < kernel.rows; ++k)
    for (int l = 0; l < kernel.columns; ++l) kernel.kernel[k][l] = weights[k * kernel.columns + l];
}
}  // namespace

TImage& TImage::operator+=(const TImage& o) {
  return Combine(*this, o, [](TArray& a, const TArray& b) { a += b; });
}
TImage& TImage::operator-=(const TImage& o) {
  return Combine(*this, o, [](TArray& a, const TArray& b) { a -= b; });
}
TImage& TImage::operator*=(const TImage& o) {
  return Combine(*this, o, [](TArray& a, const TArray& b) { a *= b; });
}
TImage& TImage::operator/=(const TImage& o) {
  return Combine(*this, o, [](TArray& a, const TArray& b) { a /= b; });
}

// ---- kernels ----

TImage& TImage::operator*=(const TKernel& kernel) {
  if (!pixelArray) return *this;
  const float s = KernelSum(kernel);
  pixelArray->FilterRealParts(kernel);
  // Normalises by the weight sum only when it is positive. The Laplacian weights sum to 8 - 8 = 0,
  // so their result is left undivided.
  if (s > 0.0f) *pixelArray /= s;
  modified = true;
  Changed(*this);
  return *this;
}

TImage::TImage(const TImage& source, const TKernel& kernel) : TImage(&source, nullptr) {
  if (!source.pixelArray || !source.pixelArray->data) return;
  *pixelArray = FilteredRealParts(*source.pixelArray, kernel);
  const float s = KernelSum(kernel);
  if (s > 0.0f) *pixelArray /= s;
  Changed(*this);
}

TImage operator*(const TKernel& kernel, TImage& image) { return TImage(image, kernel); }
TImage operator*(TImage& image, const TKernel& kernel) { return TImage(image, kernel); }

void TImage::Sharpen() {
  // A single row has no neighbours above or below, so it gets a three-weight kernel. Both sets sum
  // to 1 (3 - 2 and 9 - 8), so the division in operator*= changes nothing.
  if (height == 1) {
    TKernel row(3, 1);
    const float w[] = {-1, 3, -1};
    FillKernel(row, w);
    *this *= row;
    return;
  }
  TKernel k(3, 3);
  const float w[] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
  FillKernel(k, w);
  *this *= k;
}

void TImage::Laplacian() {
  TKernel k(3, 3);
  const float w[] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  FillKernel(k, w);
  *this *= k;
}

void TImage::Sobel() {
  if (!pixelArray) return;
  pixelArray->SobelMagnitude();
  modified = true;
  Changed(*this);
}

void TImage::Smooth() {
  if (!pixelArray) return;
  pixelArray->WeightedSmooth();
  Changed(*this);
}

// ---- element-wise ----

void TImage::Invert() {
  if (!pixelArray) return;
  pixelArray->Invert();
  Changed(*this);
}

void TImage::Negate() {
  if (!pixelArray) return;
  pixelArray->Negate();
  Changed(*this);
  Refresh(*this);
}

void TImage::Inverse() {
  if (!pixelArray) return;
  pixelArray->Inverse();
  Changed(*this);
  Refresh(*this);
}

void TImage::round() {
  if (!pixelArray) return;
  pixelArray->RoundElements();
  Changed(*this);
  Refresh(*this);
}

void TImage::trunc() {
  if (!pixelArray) return;
  pixelArray->TruncateElements();
  Changed(*this);
  Refresh(*this);
}

void TImage::factorial() {
  if (!pixelArray) return;
  // Elements are made whole before the factorial is taken. round() does its own Changed and
  // Refresh, so a displayed image is updated twice.
  round();
  pixelArray->FactorialElements();
  Changed(*this);
  Refresh(*this);
}

void TImage::BesselJ(int order, float x0, float x1) {
  // A false return from the array ends the call before any bookkeeping or redraw.
  if (!pixelArray || !pixelArray->SphericalBesselPattern(false, order, x0, x1)) return;
  Changed(*this);
  Refresh(*this);
}

void TImage::BesselY(int order, float x0, float x1) {
  if (!pixelArray || !pixelArray->SphericalBesselPattern(true, order, x0, x1)) return;
  Changed(*this);
  Refresh(*this);
}
