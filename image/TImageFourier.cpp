// TImage: forward and inverse transforms with their bookkeeping, power spectra and
// bad-pixel removal. The arithmetic is the pixel array's; here are the flags and the
// calibration that travel with it.
#include <cstring>
#include <memory>
#include <new>

#include "core/MemAssert.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "numeric/QuickSpectrum.h"

namespace {
// Out of memory: the message for a buffer of the transformed size (complex floats).
void ReportNoMemory(const TImage& image) {
  MemAssert(false, 2L * long(image.width) * long(image.height));
}

void MarkStale(TImage& image) {
  if (image.pixelArray) image.pixelArray->MarkStatisticsChanged();
}

// From this many pixels a real image transformed for a user waiting on the GUI
// thread goes through QuickRealToFullSpectrum: on both cores it is as quick as the
// array's own transform on measured plans or quicker, and three or four times
// quicker than that on the estimated whole plan of a first transform (while the
// measured one is being made), so the user never waits for planning. Elsewhere (the slices of a stack,
// transformed on the thread pool, which spreads them over the cores already) the
// array's own transform on one core is the quicker.
constexpr long kQuickSpectrumPixels = 1L << 18;

// Estimated plans are only as quick as measured ones for lengths of small factors;
// other lengths keep the array's transform, whose measured plan is made in the
// background for the next time.
bool SmallFactorsOnly(int n) {
  for (int p : {2, 3, 5, 7})
    while (n > 1 && n % p == 0) n /= p;
  return n == 1;
}

// The forward transform of a large real array through the quick road: false,
// nothing changed, when it does not take the array. Throws std::bad_alloc.
bool QuickForward(TArray& a) {
  if (a.complex || !a.data || a.count < kQuickSpectrumPixels || !IsGuiThread()) return false;
  if (!SmallFactorsOnly(a.width) || !SmallFactorsOnly(a.height)) return false;
  float* out = TArray::NewBuffer(2 * static_cast<std::size_t>(a.count));
  if (!QuickRealToFullSpectrum(a.data, a.width, a.height, out)) {
    TArray::DeleteBuffer(out);
    return false;
  }
  if (!a.TakeBuffer(out, 2 * a.count)) return false;
  a.complex = true;
  a.storageMode = kReciprocalSpaceStorage;
  return true;
}
}  // namespace

void TImage::UpdateTransformedCalibration() {
  struct Partner {
    int32_t kind;
    const char* unit;
  };
  static const Partner partners[] = {{kImageReciprocalPixels, "1/Pixels"}, {kImageReciprocalAngstrom, "1/A"},
                                     {kImageReciprocalNanometre, "1/nm"},  {kImagePixels, "Pixels"},
                                     {kImageAngstrom, "A"},                {kImageNanometre, "nm"}};
  if (unitKind >= kImagePixels && unitKind <= kImageReciprocalNanometre) {
    const Partner& p = partners[unitKind];
    unitKind = p.kind;
    scaleX = 1.0f / (scaleX * float(width));
    scaleY = 1.0f / (scaleY * float(height));
    std::strncpy(unitString, p.unit, sizeof unitString - 1);
    std::strncpy(valueUnitString, p.unit, sizeof valueUnitString - 1);
  }
  sizeX = scaleX * float(width);
  sizeY = scaleY * float(height);
}

bool TImage::ForwardTransform() {
  // Borrowed pixels (a 3D image's section) are transformed through their volume.
  if (!pixelArray || pixelArray->RefuseBorrowed()) return false;
  const bool fromRealPixels = realSpace && !pixelArray->complex;
  try {
    if (!QuickForward(*pixelArray)) pixelArray->FFT();
  } catch (const std::bad_alloc&) {
    ReportNoMemory(*this);
    return false;
  }
  realSourceTransform = fromRealPixels;
  complexDisplayMode = kShowModulusSquare;
  axisAngle = 180.0f - axisAngle;
  realSpace = false;
  isComplex = pixelArray->complex;
  logDisplay = true;
  MarkStale(*this);
  contrast = 1.0f;
  brightness = 0.5f;
  userLimits = false;
  UpdateTransformedCalibration();
  pixels = pixelArray->data;
  return true;
}

bool TImage::InverseTransform(bool keepComplex, ComplexDisplayMode mode) {
  if (!pixelArray || pixelArray->RefuseBorrowed()) return false;
  try {
    pixelArray->IFFT(keepComplex, true);
  } catch (const std::bad_alloc&) {
    ReportNoMemory(*this);
    return false;
  }
  axisAngle = 180.0f - axisAngle;
  isComplex = pixelArray->complex;
  logDisplay = false;
  UpdateTransformedCalibration();
  MarkStale(*this);
  contrast = 1.0f;
  brightness = 0.5f;
  realSpace = true;
  userLimits = false;
  complexDisplayMode = mode;
  pixels = pixelArray->data;
  return true;
}

TImage* TImage::FourierTransform() {
  try {
    TImage* copy = new TImage(this, nullptr);
    if (copy->ForwardTransform()) return copy;
    delete copy;
  } catch (const std::bad_alloc&) {
    ReportNoMemory(*this);
  }
  return nullptr;
}

TImage* TImage::InverseFourierTransform() {
  try {
    TImage* copy = new TImage(this, nullptr);
    if (copy->InverseTransform(!realSourceTransform, kShowModulusSquare)) return copy;
    delete copy;
  } catch (const std::bad_alloc&) {
    ReportNoMemory(*this);
  }
  return nullptr;
}

void TImage::PS() {
  if (!pixelArray) return;
  try {
    pixelArray->CentredPowerSpectrum();
  } catch (const std::bad_alloc&) {
    ReportNoMemory(*this);
    return;
  }
  realSpace = true;
  logDisplay = true;
  isComplex = false;
  UpdateTransformedCalibration();
  pixels = pixelArray->data;
}

TImage* TImage::PowerSpectrum() {
  try {
    std::unique_ptr<TImage> copy(new TImage(this, nullptr));
    copy->pixelArray->CentredPowerSpectrum();
    copy->isComplex = false;
    copy->logDisplay = true;
    copy->UpdateTransformedCalibration();
    copy->pixels = copy->pixelArray->data;
    return copy.release();
  } catch (const std::bad_alloc&) {
    ReportNoMemory(*this);
  }
  return nullptr;
}

void TImage::RemoveCCDDefects(float k) {
  if (!pixelArray || !pixelArray->data) return;
  mean = pixelArray->Mean();
  standardDeviation = pixelArray->Stdv();
  const float threshold = float(double(k) * standardDeviation + mean);
  // A pixel with no valid value left on its row and column takes the image mean.
  pixelArray->RemoveDefects(threshold, float(mean));
  pixels = pixelArray->data;
}
