// Geometric operations on an image in place: turns, flips, rotation, resampling,
// Fourier interpolation, shears, padding, tiling, cyclic shifts, cut-outs and
// masking by a selection. The element loops are the array's; here the image keeps
// its size fields, calibration and display rectangle in step.
#include <cmath>
#include <memory>
#include <new>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "image/TImage.h"

namespace {

// Guards the operations below before they dereference pixelArray; an array without a buffer or
// with no elements counts as no pixels.
bool HasPixels(const TImage& image) {
  return image.pixelArray && image.pixelArray->data && image.pixelArray->count > 0;
}

// Images keep 16-bit sides: a result size outside 1..kMaxSide is refused.
bool SizeFits(long w, long h, const char* operation) {
  if (w >= 1 && h >= 1 && w <= TImage::kMaxSide && h <= TImage::kMaxSide) return true;
  PutMessage(QString::asprintf("%s would make an image of %ld x %ld pixels; sides run from 1 to %d.", operation, w, h,
                               TImage::kMaxSide));
  return false;
}

void OutOfMemory(const char* operation) {
  PutMessage(QString::asprintf("Not enough memory for '%s'.", operation));
}

// Takes width and height from the array after it was replaced.
void AdoptSize(TImage& image, bool markChanged) {
  // The casts to 16 bits below do not check anything, so a caller that enlarges the image must
  // have passed the new sides through SizeFits first.
  TArray& a = *image.pixelArray;
  image.pixels = a.data;
  image.isComplex = a.complex;
  // Compares with the old width and height, so it has to come before the two assignments below. A
  // square image after a quarter turn keeps its sides and does not set sizeChanged.
  if (markChanged && (image.width != a.width || image.height != a.height)) image.sizeChanged = true;
  image.width = static_cast<int16_t>(a.width);
  image.height = static_cast<int16_t>(a.height);
}

// Quarter turns and transposition: sizes swap, calibration stays.
void QuarterTurn(TImage& image, bool (TArray::*turn)(), const char* operation) {
  if (!HasPixels(image)) return;
  // A false return means the turn found no memory; the size fields and bounds are then left as
  // they were.
  if (!(image.pixelArray->*turn)()) {
    OutOfMemory(operation);
    return;
  }
  AdoptSize(image, true);
  image.bounds = TRect(0, 0, image.width, image.height);
}

}  // namespace

void TImage::RotateRight() { QuarterTurn(*this, &TArray::RotateRight, "TImage::RotateRight"); }
void TImage::RotateLeft() { QuarterTurn(*this, &TArray::RotateLeft, "TImage::RotateLeft"); }
void TImage::Transpose() { QuarterTurn(*this, &TArray::Transpose, "TImage::Transpose"); }

void TImage::FlipVertical() {
  if (HasPixels(*this)) {
    pixelArray->FlipVertical();
    pixelArray->MarkStatisticsChanged();
  }
  // Mirroring one axis turns the angle between the axes into its supplement: 120 becomes 60, and
  // 90 stays 90. This happens even without pixels, and a second flip restores the old angle.
  axisAngle = 180.0f - axisAngle;
}

void TImage::FlipHorizontal() {
  if (HasPixels(*this)) pixelArray->FlipHorizontal();
  axisAngle = 180.0f - axisAngle;
}

void TImage::RotateClockWise(float degrees) {
  if (!HasPixels(*this) || !std::isfinite(degrees)) return;
  // Quarter and half turns are matched exactly and move whole pixels, which avoids interpolation.
  // The half turn is two flips, whose changes to axisAngle cancel out.
  if (degrees == 90.0f) return RotateRight();
  if (degrees == -90.0f) return RotateLeft();
  if (degrees == 180.0f || degrees == -180.0f) {
    FlipVertical();
    FlipHorizontal();
    return;
  }
  // asin(1) is a quarter turn in radians, so this converts degrees to radians; 45 gives about
  // 0.785.
  const float t = degrees * static_cast<float>(std::asin(1.0)) / 90.0f;
  const float s = std::sin(t), c = std::cos(t);
  const int w = pixelArray->width, h = pixelArray->height;
  // The result is the bounding box of the turned image. For 100 x 50 pixels at 30 degrees it
  // measures 86.6 + 25 = 111.6 by 50 + 43.3 = 93.3 before inear makes the sides whole.
  const int W = inear(std::fabs(c * static_cast<float>(w)) + std::fabs(s * static_cast<float>(h)));
  const int H = inear(std::fabs(s * static_cast<float>(w)) + std::fabs(c * static_cast<float>(h)));
  if (!SizeFits(W, H, "The rotation")) return;
  bool done;
  float low = 0.0f, high = 0.0f;
  // Complex data in reciprocal space must turn about its zero frequency. Everything else is
  // interpolated bilinearly, which is also the path that receives low and high.
  if (pixelArray->complex && !realSpace)
    done = pixelArray->RotateAboutZeroFrequency(c, s, W, H);
  else
    done = pixelArray->RotateBilinear(c, s, W, H, &low, &high);
  if (!done) {
    PutMessage("Memory allocation error in 'TImage::Rotate'");
    return;
  }
  if (!pixelArray->complex) {
    minValue = low;
    maxValue = high;
    mean = (static_cast<double>(low) + high) / 2.0;
  }
  AdoptSize(*this, true);
  scaleX = sizeX / static_cast<float>(W);
  scaleY = sizeY / static_cast<float>(H);
  bounds = TRect(0, 0, W, H);
}

void TImage::ReSize(int w2, int h2) {
  if (!HasPixels(*this)) return;
  const int w = pixelArray->width, h = pixelArray->height;
  if (w2 == w && h2 == h) return;
  if (!SizeFits(w2, h2, "The new size")) return;
  if (!pixelArray->ReSize(w2, h2)) {
    OutOfMemory("TImage::ReSize");
    return;
  }
  pixelArray->MarkStatisticsChanged();
  // Scale times side stays constant: 100 pixels of scale 2 resized to 200 get scale 1, an extent
  // of 200 both times. An image calibrated in plain pixels keeps its scale.
  if (unitKind != kImagePixels) {
    scaleX *= static_cast<float>(w) / static_cast<float>(w2);
    scaleY *= static_cast<float>(h) / static_cast<float>(h2);
  }
  AdoptSize(*this, false);
  bounds = DisplayRectangle();
  // Set directly, since equal sizes returned early and AdoptSize was told not to mark the change.
  sizeChanged = true;
}

void TImage::Scale(float percentX, float percentY) {
  if (!HasPixels(*this)) return;
  // The percentages apply to each axis separately: 50 and 200 turn 100 x 100 pixels into 50 x 200.
  // ReSize checks the limits.
  ReSize(inear(static_cast<float>(pixelArray->width) * percentX / 100.0f),
         inear(static_cast<float>(pixelArray->height) * percentY / 100.0f));
}

void TImage::AdjustZoom(float z) {
  if (z == 1.0f || !HasPixels(*this)) return;
  const int w2 = inear(static_cast<float>(pixelArray->width) * z), h2 = inear(static_cast<float>(pixelArray->height) * z);
  if (!SizeFits(w2, h2, "The zoom")) return;
  ReSize(w2, h2);
  // Derives the scale from the unchanged extent, which also covers plain pixel units, where ReSize
  // leaves the scale alone. If ReSize ran out of memory, width and height still hold the old sides
  // here.
  scaleX = sizeX / static_cast<float>(width);
  scaleY = sizeY / static_cast<float>(height);
}

void TImage::Oversample(int n) {
  if (!HasPixels(*this) || n == 1) return;
  const int w = pixelArray->width, h = pixelArray->height;
  const bool row = h == 1;
  const long W = static_cast<long>(n) * w, H = row ? 1 : static_cast<long>(n) * h;
  if (!SizeFits(W, H, "The oversampling")) return;
  // The factor is the ratio of new to old element count: 64 x 64 with n = 2 becomes 128 x 128 and
  // gives 4, while a single row grows only in width and gives n. An n below 1 has already been
  // refused by SizeFits.
  const float factor = row ? static_cast<float>(n) : static_cast<float>(n) * static_cast<float>(n);
  if (!pixelArray->FourierResample(static_cast<int>(W), static_cast<int>(H), factor, pixelArray->complex)) {
    OutOfMemory("TImage::Oversample");
    return;
  }
  if (!row) {
    scaleX /= static_cast<float>(n);
    scaleY /= static_cast<float>(n);
  }
  AdoptSize(*this, false);
  bounds = DisplayRectangle();
  sizeChanged = true;
}

bool TImage::AdjustSampling(float s) {
  if (!HasPixels(*this)) return false;
  const int w = pixelArray->width, h = pixelArray->height;
  const bool row = h < 2;
  // The extent divided by the wanted scale gives the new side: an extent of 100 at s = 0.5 needs
  // 200 pixels. A single row stays one pixel high.
  const int a = inear(sizeX / s), b = row ? 1 : inear(sizeY / s);
  if (!SizeFits(a, b, "The new sampling")) return false;
  const float factor = (static_cast<float>(b) / static_cast<float>(h)) * (static_cast<float>(a) / static_cast<float>(w));
  if (!pixelArray->FourierResample(a, b, factor, pixelArray->complex)) {
    PutMessage("Unable to allocate space for the new image");
    return false;
  }
  scaleX = s;
  if (!row) scaleY = s;
  AdoptSize(*this, false);
  bounds = DisplayRectangle();
  sizeChanged = true;
  return true;
}

bool TImage::AdjustSampling() {
  if (!HasPixels(*this)) return false;
  const float sx = scaleX, sy = scaleY;
  // Written as negated comparisons so that a NaN scale is refused along with zero and negative
  // ones.
  if (!(sx > 0.0f) || !(sy > 0.0f)) {
    PutMessage("The image has no valid pixel scale to resample to.");
    return false;
  }
  // Scales within 0.1 percent of each other count as equal, and the image is left untouched.
  if (std::fabs((sx - sy) / sx) < 0.001f) return true;
  bool done;
  // The finer axis is resampled to the coarser scale. With sx = 2, sy = 1 and sizeY = 100, the 100
  // rows become 50 and scaleY becomes 2. The scale is written only on success, so it cannot
  // disagree with the pixels.
  if (sx > sy) {
    const int n = inear(sizeY / sx);
    if (!SizeFits(pixelArray->width, n, "The new sampling")) return false;
    done = pixelArray->ResampleAxis(true, n, static_cast<double>(sx) / static_cast<double>(sy));
    if (done) scaleY = sx;
  } else {
    const int n = inear(sizeX / sy);
    if (!SizeFits(n, pixelArray->height, "The new sampling")) return false;
    done = pixelArray->ResampleAxis(false, n, static_cast<double>(sy) / static_cast<double>(sx));
    if (done) scaleX = sy;
  }
  if (!done) {
    OutOfMemory("TImage::AdjustSampling");
    return false;
  }
  AdoptSize(*this, false);
  bounds = DisplayRectangle();
  return true;
}

bool TImage::AdjustAngle() {
  if (std::fabs(axisAngle - 90.0f) < 0.005f || !HasPixels(*this)) return true;
  const float sx = sizeX / static_cast<float>(width), sy = sizeY / static_cast<float>(height);
  const double gamma = static_cast<double>(axisAngle) * Pi / 180.0;
  // The shear in pixels per row that makes the axes orthogonal: 120 degrees with equal scales
  // gives 0.5. Values within 1e-5 of that are snapped to exactly 0.5 below.
  double a = -std::cos(gamma) * sy / sx;
  if (std::fabs(a - 0.5) < 1e-5) a = 0.5;
  // A zero sizeX makes the quotient infinite or NaN. The test stands before the first write, so a
  // refusal leaves scales, angle and pixels alone.
  if (!std::isfinite(a)) {
    PutMessage("The image needs sizes above 0 to make its axes orthogonal.");
    return false;
  }
  scaleX = sx;
  scaleY = sy;
  pixelArray->ShearRows(a);
  axisAngle = 90.0f;
  // The perpendicular height replaces the slanted length: 100 at 120 degrees becomes 86.6. gamma
  // was taken before axisAngle was overwritten, so it still holds the old angle.
  sizeY = static_cast<float>(sizeY * std::sin(gamma));
  scaleY = sizeY / static_cast<float>(height);
  bounds = TRect(0, 0, width, height);
  // The shorter sizeY has made the two scales differ, so the pixels are made square again. If this
  // step fails, the shear and the new angle remain.
  return AdjustSampling();
}

void TImage::MakeOblique() {
  if (!(axisAngle > 90.0f) || !HasPixels(*this)) return;
  // The diagonal, the sum of both cell edges, becomes the new second axis. For equal edges at 120
  // degrees it points along (1 - 0.5, 0.866), which is 60 degrees.
  const double gamma = static_cast<double>(axisAngle) * Pi / 180.0;
  const double S = std::sin(gamma), C = std::cos(gamma);
  const float oldSizeY = sizeY;
  // atan2 keeps the diagonal's angle right when the cell leans past the x axis.
  double g2 = std::atan2(sizeY * S, sizeY * C + sizeX);
  double degreesNew = g2 * 180.0 / Pi;
  double s2 = std::sin(g2), c2 = std::cos(g2);
  if (std::fabs(degreesNew - 60.0) < 0.01) {
    degreesNew = 60.0;
    s2 = S;
    c2 = -C;
  } else {
    if (s2 == 0.0) return;
    // Keeps the perpendicular height, S times the old length, under the new angle. Edges of 150
    // and 100 at 120 degrees have a diagonal at about 40.9 degrees, and sizeY becomes about 132.3.
    sizeY = static_cast<float>(S * sizeY / s2);
  }
  const double d = (c2 * S / s2 - C) * ((static_cast<double>(sizeY) / height) / (static_cast<double>(sizeX) / width));
  if (!std::isfinite(d) || !std::isfinite(sizeY)) {
    // sizeY may already have been overwritten above, so the saved value goes back before the
    // request is refused.
    sizeY = oldSizeY;
    PutMessage("The image needs sizes above 0 to make its axes oblique.");
    return;
  }
  axisAngle = static_cast<float>(degreesNew);
  pixelArray->ShearRows(d);
}

void TImage::Repeat(int nx, int ny) {
  if (!HasPixels(*this) || (nx == 1 && ny == 1)) return;
  if (!SizeFits(static_cast<long>(nx) * pixelArray->width, static_cast<long>(ny) * pixelArray->height, "The tiling"))
    return;
  try {
    // Failure arrives as an exception here, so the extents below grow only after the tiling
    // succeeded. The scales stay, because more cells of the same pixel size are added.
    pixelArray->Repeat(nx, ny);
  } catch (const std::bad_alloc&) {
    OutOfMemory("TImage::Repeat");
    return;
  }
  pixelArray->MarkStatisticsChanged();
  sizeX *= static_cast<float>(nx);
  sizeY *= static_cast<float>(ny);
  AdoptSize(*this, false);
  bounds = DisplayRectangle();
}

void TImage::AdjustNumberOfUnits(short nx, short ny) { Repeat(nx, ny); }

void TImage::PadToPowersOf2() {
  if (!HasPixels(*this)) return;
  const int w = pixelArray->width, h = pixelArray->height;
  if (w == h && IsPower2(w)) return;
  const double l = std::log2(static_cast<double>(std::max(w, h)));
  int b = static_cast<int>(std::trunc(l));
  // Rounds the exponent up unless the side is a power of two already: 300 gives 8.23, hence 9 and
  // N = 512. The tolerance absorbs rounding in log2, yet 16385 with 14.00009 still goes up.
  if (l - b > 1e-5) ++b;
  const long N = 1L << b;
  if (!SizeFits(N, N, "Padding to a power of two")) return;
  const StorageMode mode = pixelArray->storageMode;
  // A real image is padded with its mean, so the border continues at the average level; complex
  // data gets zeros.
  const float fill = pixelArray->complex ? 0.0f : static_cast<float>(pixelArray->RealMean());
  if (!pixelArray->Pad(static_cast<int>(N), static_cast<int>(N), (static_cast<int>(N) - w) / 2,
                       (static_cast<int>(N) - h) / 2, mode == kReciprocalSpaceStorage, mode == kRealSpaceStorage, fill,
                       0.0f)) {
    OutOfMemory("TImage::PadToPowersOf2");
    return;
  }
  AdoptSize(*this, false);
  bounds = TRect(0, 0, width, height);
}

void TImage::PadWithConstant(int w2, int h2, PaddingOption option, float re, float im) {
  if (!HasPixels(*this)) return;
  const int w = pixelArray->width, h = pixelArray->height;
  if (!SizeFits(w2, h2, "The padding")) return;
  if (w2 < w || h2 < h) {
    PutMessage(QString::asprintf("Cannot pad a %d x %d image to the smaller size %d x %d.", w, h, w2, h2));
    return;
  }
  const int dx = w2 - w, dy = h2 - h;
  int left = 0, top = 0;
  switch (option) {
    // Integer halves put an odd extra column or row after the old pixels: widening 100 to 131
    // gives left = 15 and leaves 16 on the other side. The default option keeps both offsets at 0.
    case kPadCentred: left = dx / 2; top = dy / 2; break;
    case kPadTopRight: left = dx; break;
    case kPadBottomLeft: top = dy; break;
    case kPadBottomRight: left = dx; top = dy; break;
    default: break;
  }
  const StorageMode mode = pixelArray->storageMode;
  // Padding by frequency applies only to centred reciprocal data; the other positions treat the
  // elements as a plain block.
  const bool byFrequency = mode == kReciprocalSpaceStorage && option == kPadCentred;
  if (!pixelArray->Pad(w2, h2, left, top, byFrequency, mode == kRealSpaceStorage, re, im)) {
    OutOfMemory("TImage::PadWithConstant");
    return;
  }
  AdoptSize(*this, false);
  bounds = TRect(0, 0, w2, h2);
  if (isDisplayed) Update(true);
}

void TImage::ShiftOrigin(float dx, float dy) {
  if (!HasPixels(*this) || !std::isfinite(dx) || !std::isfinite(dy)) return;
  // A shift by whole turns changes nothing: reduce first, so that the single range
  // correction of the shift always lands inside the image.
  const float w = static_cast<float>(pixelArray->width), h = static_cast<float>(pixelArray->height);
  // fmod keeps the sign of its first argument, so a negative rest is lifted by one side
  // afterwards. At width 100, 250 becomes 50 and -30 becomes 70.
  dx = std::fmod(dx, w);
  dy = std::fmod(dy, h);
  if (dx < 0) dx += w;
  if (dy < 0) dy += h;
  if (dx >= w) dx = 0.0f;  // -tiny + w rounds to w
  if (dy >= h) dy = 0.0f;
  pixelArray->ShiftOrigin(dx, dy);
  pixelArray->MarkStatisticsChanged();
}

TImage* TImage::Extract(float x, float y, short w2, short h2) {
  if (!HasPixels(*this) || w2 < 1 || h2 < 1) return nullptr;
  const float x0 = x - static_cast<float>(w2) * 0.5f, y0 = y - static_cast<float>(h2) * 0.5f;
  const float w = static_cast<float>(pixelArray->width), h = static_cast<float>(pixelArray->height);
  // The cut-out must lie wholly between the first and last pixel positions: for a width of 256 and
  // w2 = 64, x may run from 32 to 223. The negated form also refuses NaN.
  if (!(x0 >= 0.0f) || !(y0 >= 0.0f) || !(x + static_cast<float>(w2) * 0.5f <= w - 1.0f) ||
      !(y + static_cast<float>(h2) * 0.5f <= h - 1.0f))
    return nullptr;
  auto part = std::make_unique<TImage>(w2, h2, nullptr, 90.0f, pixelArray->complex ? kComplexFloatData : kFloatData);
  if (!pixelArray->ExtractBilinear(x0, y0, *part->pixelArray)) return nullptr;
  // The caller owns the returned image; on the failure path above, the unique_ptr frees it.
  return part.release();
}

namespace {
void ZeroBySelection(TImage& image, TImageSelection* selection, bool outside) {
  if (!HasPixels(image) || !selection) return;
  const FRect r = selection->SelectionRect();
  const double left = std::trunc(r.left), top = std::trunc(r.top);
  image.pixelArray->ZeroPixels(!image.realSpace, [&](int x, int y) {
    QPointF p(left + x, top + y);
    // One comparison serves both callers: with outside true it yields true for points not inside
    // the selection, with outside false for those inside.
    return selection->IsInside(p, false) != outside;
  });
}
}  // namespace

void TImage::ZeroOutsideSelection(TImageSelection* selection) { ZeroBySelection(*this, selection, true); }
void TImage::ZeroInsideSelection(TImageSelection* selection) { ZeroBySelection(*this, selection, false); }

void TImage::SetAmplitude(TImage& amplitude) {
  if (!HasPixels(*this) || !HasPixels(amplitude)) return;
  if (!pixelArray->SetModulus(*amplitude.pixelArray))
    PutMessage("The amplitude image must be a real image of the same size as this complex image.");
}

void TImage::Fill(TImage* profile, float degrees) {
  if (!profile || !HasPixels(*this) || !HasPixels(*profile)) return;
  float c, s;
  // The two axis directions get exact values, because the cosine of a rounded 90 degrees is not
  // quite zero.
  if (degrees == 90.0f) {
    c = 0.0f;
    s = 1.0f;
  } else if (degrees == 0.0f) {
    c = 1.0f;
    s = 0.0f;
  } else {
    float t = degrees;
    DegreeToRad(&t);
    c = std::cos(t);
    s = std::sin(t);
  }
  if (profile->realSpace != realSpace) {
    // Only the flag and the storage mode follow the profile; no transform is run on the elements.
    realSpace = profile->realSpace;
    pixelArray->storageMode = realSpace ? kRealSpaceStorage : kReciprocalSpaceStorage;
  }
  if (profile->pixelArray->complex && !pixelArray->complex) {
    pixelArray->MakeComplex();
    pixels = pixelArray->data;
    isComplex = true;
    pixelArray->MarkStatisticsChanged();
    contrast = 1.0f;
    brightness = 0.5f;
    userLimits = false;
    if (isDisplayed) Update(true);
  }
  TArray& a = *pixelArray;
  const TArray& p = *profile->pixelArray;
  if (p.height != 1 || a.height <= 1) return;
  const int n = p.width, w = a.width, h = a.height;
  // Elements are added in two cases: both arrays complex in reciprocal space, or both real. Other
  // combinations add nothing.
  if (a.complex && p.complex && !realSpace) {
    for (int k = 0; k < n; ++k) {
      // The upper part of the row holds negative frequencies: for n = 8, k = 0 to 4 stay and 5 to
      // 7 become -3 to -1.
      const int q = k > n / 2 ? k - n : k;
      const int u = inear(c * static_cast<float>(q)), v = inear(s * static_cast<float>(q));
      if (u <= -w / 2 || u > w / 2 || v <= -h / 2 || v > h / 2) continue;
      float* e = a.GetRealHK(u, v);
      // Adds to the existing value instead of replacing it, so neighbouring k that land on the
      // same element at an oblique angle both contribute.
      e[0] += p.data[2 * k];
      e[1] += p.data[2 * k + 1];
    }
  } else if (!a.complex && !p.complex) {
    for (int k = 0; k < n; ++k) {
      const float q = static_cast<float>(k - n / 2);
      // The middle of the profile falls on the middle of the image: at 90 degrees in a 64 x 64
      // image, q = 5 lands on (32, 37). Points beyond the edges are skipped.
      const int x = inear(static_cast<float>(w / 2) + c * q), y = inear(static_cast<float>(h / 2) + s * q);
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      a.data[static_cast<long>(y) * w + x] += p.data[k];
    }
  }
  a.MarkStatisticsChanged();
}
