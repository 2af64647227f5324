/*
 * Does the arithmetic behind the volume display, from voxels to texels and from slider values to
 * colours. Texture sides come first, then FillTexturePlanes samples the array with whole steps
 * derived from them, and SliceTextureIndex uses the same step to find a slice again. LookupTable
 * and LUTCurve describe one line, once as 256 entries and once clipped to the unit square for
 * drawing, so a change to either formula needs the other. The functions keep no state between
 * calls; build progress is passed in by the caller.
 */
#include "volumedisplay/VolumeTextures.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "core/Numerics.h"
#include "volume/TArray3D.h"

int TextureSide(int n, TTextureLevel level) {
  if (n <= 0) return 0;
  static const int divisors[] = {16, 8, 4};
  // The division comes first, so a side is a multiple of 4: n = 100 gives 24, 48 and 100 for the
  // three levels. For n = 10 the low level gives 0, which the next line raises to 4.
  const int side = (n / divisors[level]) * 4;
  return std::max(side, std::min(4, n));
}

TTextureSize TextureLevelSize(int nx, int ny, int nz, TTextureLevel level) {
  return {TextureSide(nx, level), TextureSide(ny, level), TextureSide(nz, level)};
}

bool TextureFits(const TTextureSize& size, const TVolumeTextureLimits& limits) {
  if (size.width <= 0 || size.height <= 0 || size.depth <= 0) return false;
  if (size.width > limits.maxSide || size.height > limits.maxSide || size.depth > limits.maxSide) return false;
  return size.texels() <= limits.maxTexels;
}

// Mode 0 and unknown modes fall to the modulus. Widening to double before squaring keeps large
// floats from overflowing.
double ComplexDisplayValue(float re, float im, int mode) {
  switch (mode) {
    case 1: return std::atan2(im, re);
    case 2: return double(re) * re + double(im) * im;
    case 3: return re;
    case 4: return im;
    default: return std::sqrt(double(re) * re + double(im) * im);
  }
}

void ComplexModeRange(const ComplexVolumeExtrema& e, int mode, double& minimum, double& maximum) {
  switch (mode) {
    case 1: minimum = e.phaseMin, maximum = e.phaseMax; break;
    // Squaring the ends is enough because a modulus is never negative, so the order is kept.
    case 2: minimum = e.modulusMin * e.modulusMin, maximum = e.modulusMax * e.modulusMax; break;
    case 3: minimum = e.realMin, maximum = e.realMax; break;
    case 4: minimum = e.imaginaryMin, maximum = e.imaginaryMax; break;
    default: minimum = e.modulusMin, maximum = e.modulusMax; break;
  }
}

unsigned char TexelValue(double value, double black, double white) {
  if (white == black) return 0;
  // Black above white inverts the scale: with black 100 and white 0, value 25 gives -75 * 256 /
  // -100 = 192.
  const double t = (value - black) * 256.0 / (white - black);
  if (!(t > 0.0)) return 0;  // NaN too
  if (t >= 255.0) return 255;
  return static_cast<unsigned char>(t);
}

int FillTexturePlanes(const TArray3D& array, const TTextureSize& size, int firstPlane, int planeCount,
                      double black, double white, int complexMode, unsigned char* texels) {
  const int w = size.width, h = size.height, d = size.depth;
  const int z1 = std::min(firstPlane + planeCount, d);
  // Without data nothing is written, yet the answer still moves on past the requested planes, so a
  // caller looping until the depth does not stall.
  if (!array.data || w <= 0 || h <= 0 || firstPlane < 0) return std::max(firstPlane, z1);
  // With nx = 100 and w = 24 the step is 4 and the last sample is voxel 92; the voxels after the
  // last step are not sampled.
  const int sx = std::max(1, array.nx / w), sy = std::max(1, array.ny / h), sz = std::max(1, array.nz / d);
  const int64_t nx = array.nx, ny = array.ny;
  for (int z = firstPlane; z < z1; ++z)
    for (int y = 0; y < h; ++y) {
      unsigned char* row = texels + int64_t(w) * (y + int64_t(h) * z);
      // Offsets are 64-bit, since the product of three sides can exceed an int.
      const int64_t base = nx * (int64_t(y) * sy + ny * (int64_t(z) * sz));
      for (int x = 0; x < w; ++x) {
        const int64_t at = base + int64_t(x) * sx;
        // Complex voxels are stored as interleaved real and imaginary parts, hence the doubled
        // index.
        const double value = array.isComplex ? ComplexDisplayValue(array.data[2 * at], array.data[2 * at + 1], complexMode)
                                             : double(array.data[at]);
        row[x] = TexelValue(value, black, white);
      }
    }
  return z1;
}

TBuildStep NextBuildStep(bool mediumEnabled, int mediumDone, int mediumDepth, bool highEnabled, int highDone,
                         int highDepth) {
  // Medium is completed before high is begun. A level is enabled by a call of its own once all its
  // planes are filled: 48 of 48 done gives EnableMedium, 47 gives FillMedium.
  if (!mediumEnabled) return mediumDone != mediumDepth ? TBuildStep::FillMedium : TBuildStep::EnableMedium;
  if (!highEnabled) return highDone != highDepth ? TBuildStep::FillHigh : TBuildStep::EnableHigh;
  return TBuildStep::Nothing;
}

// ---- colour tables ----

namespace {
unsigned int Argb(int a, int r, int g, int b) {
  return (unsigned(a) << 24) | (unsigned(r) << 16) | (unsigned(g) << 8) | unsigned(b);
}
}  // namespace

QList<unsigned int> ColorTable(int number, int opaqueFirst, int opaqueLast) {
  QList<unsigned int> table;
  table.reserve(256);
  for (int i = 0; i < 256; ++i) {
    const int alpha = (i >= opaqueFirst && i <= opaqueLast) ? 255 : 0;
    int r = i, g = i, b = i;
    if (number == 2) {
      // Three ramps of 85 entries raise red, then green, then blue. Entry 127 has green 255 * 42 /
      // 84 = 127; entry 255 would have blue 258, hence the limit.
      if (i <= 84) r = 255 * i / 84, g = b = 0;
      else if (i <= 169) r = 255, g = 255 * (i - 85) / 84, b = 0;
      else r = g = 255, b = std::min(255, 255 * (i - 170) / 84);
    } else if (number == 3) {
      QColor c;
      c.setHsvF(float(i) / 255.0f, 1.0f, 1.0f, 1.0f);
      float rf, gf, bf, af;
      c.getRgbF(&rf, &gf, &bf, &af);
      r = int(rf * 255), g = int(gf * 255), b = int(bf * 255);
    }
    table.append(Argb(alpha, r, g, b));
  }
  return table;
}

QList<unsigned int> GreyColorTable() { return ColorTable(1); }
QList<unsigned int> BlackRedYellowWhiteColorTable() { return ColorTable(2); }
QList<unsigned int> HueColorTable() { return ColorTable(3); }

// ---- look-up table ----

TLookupTable IdentityLookupTable() {
  TLookupTable lut;
  for (int i = 0; i < 256; ++i) lut[i] = i;
  return lut;
}

TLookupTable LookupTable(double brightness, double contrast) {
  TLookupTable lut;
  const double B = brightness, C = contrast;
  for (int i = 0; i < 256; ++i) {
    if (C == 0.0) {
      lut[i] = 255;
      continue;
    }
    // Contrast 1 with brightness 0.5 gives v = i, the identity; contrast -1 with 0.5 gives 255 -
    // i.
    const double v = C > 0 ? i * C + ((C + 1) * B - C) * 255 : i * C + (1 - C) * B * 255;
    float f = static_cast<float>(v);
    // The argument order matters: a comparison with NaN is false, so max returns its first
    // argument, 0.
    f = std::min(255.0f, std::max(0.0f, f));
    lut[i] = inear(f);  // NaN brightness gives 0
  }
  return lut;
}

double ContrastFromSlider(int value, double previous) {
  const double c = value / (100.001 - value);
  return previous < 0 ? -c : c;
}

QList<unsigned int> ApplyLookupTable(const QList<unsigned int>& strip, const TLookupTable& lut,
                                     const QList<unsigned int>& alphaSource) {
  QList<unsigned int> out;
  out.reserve(256);
  for (int i = 0; i < 256; ++i) {
    const int at = lut[i];
    // An entry pointing outside the strip becomes black, and a missing alpha entry counts as
    // opaque.
    const unsigned int colour = (at >= 0 && at < strip.size()) ? strip[at] : 0u;
    const unsigned int alpha = i < alphaSource.size() ? (alphaSource[i] & 0xff000000u) : 0xff000000u;
    out.append(alpha | (colour & 0x00ffffffu));
  }
  return out;
}

// ---- look-up curve ----

TLUTCurve LUTCurve(float c, float b) {
  TLUTCurve curve;
  if (c > 0) {
    const double cd = c, bd = b;
    // Start is where the rising line meets y = 0, or x = 0 if that lies left of the square; the
    // end is treated likewise at y = 1 and x = 1. Contrast 1 and brightness 0.75 give (0, 0.5) to
    // (0.5, 1).
    float xs = float(1 - (1 / cd + 1) * bd), ys = 0;
    if (xs < 0) ys = float((1 + cd) * bd - cd), xs = 0;
    float xe = float((cd + 1) * (1 - bd) / cd), ye = 1;
    if (xe > 1) ye = float((cd + 1) * bd), xe = 1;
    curve.start = QPointF(xs, ys);
    curve.end = QPointF(xe, ye);
  } else if (c < 0) {
    // yA is the height at x = 0 and xA the place where the falling line passes y = 1. Contrast -1
    // and brightness 0.5 give the diagonal from (0, 1) to (1, 0).
    const float yA = (1 - c) * b, xA = (1 - yA) / c;
    curve.start = xA < 0 ? QPointF(0, yA) : QPointF(xA, 1);
    const float xB = (1 - 1 / c) * b;
    curve.end = xB > 1 ? QPointF(1, yA + c) : QPointF(xB, 0);
  } else {
    curve.start = QPointF(0, b);
    curve.end = QPointF(1, b);
  }
  return curve;
}

// ---- colour strips ----

int StripShift(int delta, int n, int length) {
  if (length <= 0 || n <= 0) return 0;
  // A drag of 10 pixels on a strip of 128 with 256 colours moves 20 bands.
  return inear(float(delta) * (float(n) / float(length)));
}

void RotateIndexMap(QList<int>& index, int shift, int n) {
  if (n <= 0) return;
  // The second modulo is for negative shifts, where % gives a negative remainder: index 2, shift
  // -5, n = 8 gives -3, then 5.
  for (int& i : index) i = int(((int64_t(i) + shift) % n + n) % n);
}

// ---- slices ----

int SliceTextureIndex(int v, int n, int side) {
  if (side <= 0) return 0;
  const int step = std::max(1, n / side);
  // With n = 100 and side = 24 the step is 4: v = 50 gives cell 12, while v = 99 would give 24 and
  // is held at 23.
  return std::max(0, std::min(v / step, side - 1));
}

QRect SliceLabelGeometry(int axis, int nx, int ny, int nz) {
  constexpr int kFrame = 160;
  auto ratio = [](int p, int q) { return q > 0 ? float(p) / float(q) : 1.0f; };
  // Height over width of the slice; an axis without voxels counts as square. The longer side fills
  // the frame: nx = 200 and ny = 100 on axis 2 give 160 x 80 at (0, 40).
  const float a = axis == 0 ? ratio(ny, nz) : axis == 1 ? ratio(nz, nx) : ratio(ny, nx);
  int w, h;
  if (a > 1) {
    w = int(kFrame / a), h = kFrame;
  } else {
    w = kFrame;
    h = a < 1 ? int(w * a) : kFrame;
  }
  return QRect(80 - w / 2, 80 - h / 2, w, h);
}

double AlphaMultiplier(int a) {
  // The divisor stays at 100 or more in this branch. Both branches give 1 where they meet, at 100
  // and 101; 50 gives about 0.17 and 200 gives 50.5.
  if (a <= 100) return float(a) / float(500 - 4 * a);
  return (a - 99) * 0.5;
}
