// Operations on two images. Every check runs before anything is copied or changed,
// so a refused call leaves both images as they were; the caller's psf is never
// resized (its padded form is a copy).
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/MemAssert.h"
#include "core/Painter.h"
#include "core/UserMessages.h"
#include "image/TwoImageOperations.h"

namespace {
const char* const kSameSize = "Images need to have the same dimensions";
const char* const kReal = "Images need to be real";
const char* const kPsfTooLarge = "Image 2 (PSF) cannot be greater than image 1";

bool Usable(const TImage* image) { return image && image->pixelArray && image->pixelArray->data; }

bool SameSize(const TImage* a, const TImage* b) { return a->width == b->width && a->height == b->height; }

void ReportNoMemory(long floats) { MemAssert(false, floats); }

// The image around a result array (axis angle 90).
TImage* ImageOf(const TArray& array) { return new TImage(&array, 90.0f); }

// The normalised correlation as a new image, zero lag in the middle.
TImage* CorrelationImage(const TArray& x, const TArray& y) {
  std::unique_ptr<TImage> r(new TImage(x.width, x.height, nullptr, 90.0f, kFloatData));
  CentredNormalisedCorrelation(x, y, *r->pixelArray);
  r->pixels = r->pixelArray->data;
  return r.release();
}

// The psf as an array of the image's size: centred in zeros when smaller, its middle
// moved to (0, 0) when centred. Null after the message when it cannot be used.
std::unique_ptr<TArray> PsfArray(TImage* image, TImage* psf, bool centred) {
  if (!Usable(image) || !Usable(psf)) return nullptr;
  if (!image->realSpace || !psf->realSpace) {
    PutMessage(kReal);
    return nullptr;
  }
  const int w = image->width, h = image->height;
  if (psf->width > w || psf->height > h) {
    PutMessage(kPsfTooLarge);
    return nullptr;
  }
  const TArray& source = *psf->pixelArray;
  std::unique_ptr<TArray> p;
  if (psf->width == w && psf->height == h) {
    p.reset(new TArray(source));
  } else {
    p.reset(new TArray(w, h, source.complex ? kComplexArray : kRealArray, nullptr));
    const TRect whole(0, 0, psf->width, psf->height);
    // Centred, the psf's middle element must land on (w/2, h/2), which the shift
    // below takes to (0, 0); halving the margin misses it by one for an odd psf in
    // an even image.
    const int left = centred ? w / 2 - psf->width / 2 : (w - psf->width) / 2;
    const int top = centred ? h / 2 - psf->height / 2 : (h - psf->height) / 2;
    p->CopyRect(source, whole, left, top, 1.0f);
  }
  if (centred) p->ShiftOrigin(float(w / 2), float(h / 2));
  return p;
}

// Both checks of the correlations and the dot product; true when they pass.
bool SameSizeAndReal(TImage* a, TImage* b) {
  if (!SameSize(a, b)) {
    PutMessage(kSameSize);
    return false;
  }
  if (!a->realSpace || !b->realSpace) {
    PutMessage(kReal);
    return false;
  }
  return true;
}

TImage* ElementWise(TImage* a, TImage* b, bool smaller) {
  if (!Usable(a) || !Usable(b) || !SameSize(a, b)) return nullptr;
  // Complex buffers hold pairs; comparing their leading floats would mix parts.
  if (a->pixelArray->complex || b->pixelArray->complex) {
    PutMessage(kReal);
    return nullptr;
  }
  try {
    auto* result = new TImage(a, nullptr);
    if (smaller)
      result->pixelArray->Min(b->pixelArray);
    else
      result->pixelArray->Max(b->pixelArray);
    result->pixelArray->MarkStatisticsChanged();
    return result;
  } catch (const std::bad_alloc&) {
    ReportNoMemory(long(a->width) * a->height);
  }
  return nullptr;
}
}  // namespace

void CopyImage(TImage* src, TImage* dst, TRect* srcRect, TRect* dstRect) {
  if (!Usable(src) || !Usable(dst) || dstRect) return;
  try {
    if (!srcRect) {
      *dst->pixelArray = *src->pixelArray;
    } else {
      TRect bounds(0, 0, src->width, src->height);
      if (!RectInRect(srcRect, &bounds)) return;
      const TArray part(*src->pixelArray, srcRect);
      *dst->pixelArray = part;
    }
  } catch (const std::bad_alloc&) {
    ReportNoMemory(src->pixelArray->FloatCount());
    return;
  }
  dst->pixelArray->MarkStatisticsChanged();
  dst->pixels = dst->pixelArray->data;
  dst->isComplex = dst->pixelArray->complex;
}

void CopyImageToImage(TImage* src, TRect* srcRect, TImage* dst, TRect* dstRect, float factor) {
  if (!Usable(src) || !Usable(dst) || !srcRect || !dstRect) return;
  TRect srcBounds(0, 0, src->width, src->height), dstBounds(0, 0, dst->width, dst->height);
  if (RectInRect(srcRect, &srcBounds) && RectInRect(dstRect, &dstBounds) &&
      int16_t(srcRect->right - srcRect->left) == int16_t(dstRect->right - dstRect->left) &&
      int16_t(srcRect->bottom - srcRect->top) == int16_t(dstRect->bottom - dstRect->top))
    dst->pixelArray->CopyRect(*src->pixelArray, *srcRect, dstRect->left, dstRect->top, factor);
  dst->pixelArray->MarkStatisticsChanged();
}

double DotProduct(TImage* a, TImage* b, bool subtractMean) {
  if (!Usable(a) || !Usable(b) || !SameSizeAndReal(a, b)) return 0.0;
  if (!subtractMean) return DotProduct(a->pixelArray, b->pixelArray);
  try {
    TArray x(*a->pixelArray), y(*b->pixelArray);
    x -= float(x.Mean());
    y -= float(y.Mean());
    return DotProduct(&x, &y);
  } catch (const std::bad_alloc&) {
    ReportNoMemory(a->pixelArray->FloatCount());
  }
  return 0.0;
}

TImage* CrossCorrelationImage(TImage* a, TImage* b) {
  if (!Usable(a) || !Usable(b)) return nullptr;
  if (!SameSize(a, b)) {
    PutMessage(kSameSize);
    return nullptr;
  }
  try {
    std::unique_ptr<TImage> A(new TImage(a, nullptr)), B(new TImage(b, nullptr));
    if (!A->ForwardTransform() || !B->ForwardTransform()) return nullptr;
    std::unique_ptr<TImage> C(new TImage(a->width, a->height, nullptr, 90.0f, kComplexFloatData));
    A->pixelArray->ComplexConjugate();
    *A->pixelArray *= *B->pixelArray;
    std::swap(C->pixelArray, A->pixelArray);
    C->pixels = C->pixelArray->data;
    A.reset();
    B.reset();
    if (!C->InverseTransform(false, kShowModulus)) return nullptr;
    return C.release();
  } catch (const std::bad_alloc&) {
    ReportNoMemory(2L * a->width * a->height);
  }
  return nullptr;
}

TImage* CrossCorrelate(TImage* a, TImage* b, TRect* ra, TRect* rb) {
  if (!Usable(a) || !Usable(b)) return nullptr;
  TRect wholeA(0, 0, a->width, a->height), wholeB(0, 0, b->width, b->height);
  TRect partA = ra ? *ra : wholeA, partB = rb ? *rb : wholeB;
  if (partA.right - partA.left != partB.right - partB.left || partA.bottom - partA.top != partB.bottom - partB.top) {
    PutMessage(kSameSize);
    return nullptr;
  }
  if (!a->realSpace || !b->realSpace) {
    PutMessage(kReal);
    return nullptr;
  }
  // A part reaching outside its image has no pixels to correlate.
  if (!RectInRect(&partA, &wholeA) || !RectInRect(&partB, &wholeB) || partA.right <= partA.left ||
      partA.bottom <= partA.top) {
    PutMessage("The regions must lie inside their images");
    return nullptr;
  }
  try {
    const TArray x(*a->pixelArray, &partA), y(*b->pixelArray, &partB);
    return CorrelationImage(x, y);
  } catch (const std::bad_alloc&) {
    ReportNoMemory(2L * (partA.right - partA.left) * (partA.bottom - partA.top));
  }
  return nullptr;
}

TImage* Correlate(TImage* a, TImage* b) {
  if (!Usable(a) || !Usable(b) || !SameSizeAndReal(a, b)) return nullptr;
  try {
    return CorrelationImage(*a->pixelArray, *b->pixelArray);
  } catch (const std::bad_alloc&) {
    ReportNoMemory(2L * a->width * a->height);
  }
  return nullptr;
}

namespace {
// Convolution and its regularised inverse share the psf handling and transforms;
// only the spectral factor differs.
TImage* ApplyPsf(TImage* image, TImage* psf, bool centred, bool inverse) {
  try {
    std::unique_ptr<TArray> p = PsfArray(image, psf, centred);
    if (!p) return nullptr;
    TArray x(*image->pixelArray);
    x.FFT();
    p->FFT();
    if (inverse) {
      p->ComplexConjugate();
      // 0.01 keeps the frequencies where the psf is weak from blowing up.
      TArray d(*p);
      d.Intensity(false);
      d += 0.01f;
      x *= *p;
      x /= d;
    } else {
      x *= *p;
    }
    p.reset();
    x.IFFT(false, true);
    return ImageOf(x);
  } catch (const std::bad_alloc&) {
    ReportNoMemory(2L * image->width * image->height);
  }
  return nullptr;
}
}  // namespace

TImage* Convolve(TImage* image, TImage* psf, bool centred) { return ApplyPsf(image, psf, centred, false); }
TImage* DeConvolve(TImage* image, TImage* psf, bool centred) { return ApplyPsf(image, psf, centred, true); }

TImage* Min(TImage* a, TImage* b) { return ElementWise(a, b, true); }
TImage* Max(TImage* a, TImage* b) { return ElementWise(a, b, false); }

TImage* polar(TImage* image, int angles, bool halfPlane) {
  if (!Usable(image) || angles < 1 || image->width < 2) return nullptr;
  try {
    return ImageOf(image->pixelArray->PolarSums(angles, halfPlane));
  } catch (const std::bad_alloc&) {
    ReportNoMemory(long(image->width / 2) * angles);
  }
  return nullptr;
}

namespace {
constexpr int kAngleBins = 1024;

// The windowed Fourier modulus of a copy of the image, summed into polar bins.
TArray PolarModulus(TImage* image) {
  TImage copy(image, nullptr);
  copy.pixelArray->SineWindow();
  if (!copy.ForwardTransform()) throw std::bad_alloc();
  copy.pixelArray->Modulus(false);
  copy.isComplex = false;
  copy.realSourceTransform = true;
  copy.pixelArray->MarkStatisticsChanged();
  copy.pixels = copy.pixelArray->data;
  return copy.pixelArray->PolarSums(kAngleBins, true);
}
}  // namespace

float angleOfRotation(TImage* a, TImage* b) {
  if (!Usable(a) || !Usable(b)) return 0.0f;
  // Both polar images must have the radius band that is compared.
  if (!SameSize(a, b)) {
    PutMessage(kSameSize);
    return 0.0f;
  }
  try {
    TArray pa = PolarModulus(a), pb = PolarModulus(b);
    const int w = pa.width;
    const double meanA = pa.Mean(), meanB = pb.Mean();
    const double norm = meanB * double(pb.count) * meanA * double(pa.count);
    // Nothing in the band (an empty image): no rotation can be told.
    if (!(norm > 0.0)) return 0.0f;
    const std::vector<double> sums = CyclicRowCorrelation(pa, pb, w / 8, w / 4);
    int best = -1;
    double top = 0.0;
    for (int s = 0; s < int(sums.size()); ++s) {
      const double v = sums[size_t(s)] / norm;
      if (v > top) top = v, best = s;
    }
    if (best < 0) return 0.0f;
    const float angle = float(best) * 180.0f / float(kAngleBins);
    return angle <= 90.0f ? angle : 180.0f - angle;
  } catch (const std::bad_alloc&) {
    ReportNoMemory(2L * a->width * a->height);
  }
  return 0.0f;
}
