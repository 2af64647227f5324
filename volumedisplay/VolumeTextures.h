#pragma once
// The GL-free arithmetic of the volume display: texture sizes of the three
// detail levels, texel filling, the colour tables, the look-up table, the
// look-up curve, the rotation of a colour strip and the slice-picture geometry.
// The renderer and its widgets only wire these to Qt.

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRect>
#include <array>
#include <cstdint>

class TArray3D;
struct ComplexVolumeExtrema;

enum TTextureLevel { kLowDetail = 0, kMediumDetail = 1, kHighDetail = 2 };

struct TTextureSize {
  int width = 0;
  int height = 0;
  int depth = 0;
  int64_t texels() const { return int64_t(width) * height * depth; }
  bool operator==(const TTextureSize& o) const { return width == o.width && height == o.height && depth == o.depth; }
};

// What one texture may take: the GL side limit and a memory bound in texels.
struct TVolumeTextureLimits {
  int maxSide = 2048;
  int64_t maxTexels = int64_t(1) << 27;  // 128 MB per level; the item keeps copies
};

// One side of a level: (n / 16) 4 for Low, (n / 8) 4 for Medium, (n / 4) 4 for
// High, but never below min(4, n): a thin volume would otherwise get a side of 0
// and a sampling step that divides by it.
int TextureSide(int n, TTextureLevel level);
TTextureSize TextureLevelSize(int nx, int ny, int nz, TTextureLevel level);
bool TextureFits(const TTextureSize& size, const TVolumeTextureLimits& limits);

// Complex display modes: 0 modulus, 1 phase, 2 squared modulus, 3 real, 4 imaginary.
double ComplexDisplayValue(float re, float im, int mode);
void ComplexModeRange(const ComplexVolumeExtrema& e, int mode, double& minimum, double& maximum);

// The data value of a level given in percent of the range.
inline double LevelValue(double minimum, double maximum, double percent) {
  return minimum + (maximum - minimum) * percent / 100.0;
}

// trunc((value - black) 256 / (white - black)) limited to 0..255; 0 when white
// equals black or the value is NaN (a cast of either is undefined).
unsigned char TexelValue(double value, double black, double white);

// Fills planes firstPlane .. min(firstPlane + planeCount, depth) - 1 of a texture
// of the given size by nearest sampling with integer steps (nx / width, ...,
// at least 1); complex voxels go through the display mode. Returns the plane
// after the last one filled.
int FillTexturePlanes(const TArray3D& array, const TTextureSize& size, int firstPlane, int planeCount,
                      double black, double white, int complexMode, unsigned char* texels);

// One call of the step-by-step build: what the timer event does.
enum class TBuildStep { FillMedium, EnableMedium, FillHigh, EnableHigh, Nothing };
TBuildStep NextBuildStep(bool mediumEnabled, int mediumDone, int mediumDepth, bool highEnabled, int highDone,
                         int highDepth);

// ---- colour tables (0xAARRGGBB) ----
QList<unsigned int> GreyColorTable();
QList<unsigned int> BlackRedYellowWhiteColorTable();
QList<unsigned int> HueColorTable();
// Table 1, 2 or 3 with alpha 255 inside opaqueFirst..opaqueLast and 0 outside.
QList<unsigned int> ColorTable(int number, int opaqueFirst = 0, int opaqueLast = 255);

// ---- look-up table ----
using TLookupTable = std::array<int, 256>;
TLookupTable IdentityLookupTable();
TLookupTable LookupTable(double brightness, double contrast);
// Contrast of a slider value 0..100: v / (100.001 - v), negative when the
// previous contrast was (an inversion outlives slider moves).
double ContrastFromSlider(int value, double previous);
// Entry i: red, green, blue of strip[lut[i]] with the alpha of alphaSource[i].
QList<unsigned int> ApplyLookupTable(const QList<unsigned int>& strip, const TLookupTable& lut,
                                     const QList<unsigned int>& alphaSource);

// ---- look-up curve of the LUT display, in the unit square ----
struct TLUTCurve {
  QPointF start;
  QPointF end;
};
TLUTCurve LUTCurve(float contrast, float brightness);

// ---- colour strips ----
// Bands a drag of delta pixels along a strip of `length` pixels moves n colours.
int StripShift(int delta, int n, int length);
// index[i] = (index[i] + shift) mod n, into 0..n-1.
void RotateIndexMap(QList<int>& index, int shift, int n);

// ---- slices ----
// Texture cell of slider value v along an axis of n voxels shown by `side` cells.
int SliceTextureIndex(int v, int n, int side);
// Geometry of a slice picture inside its 160 x 160 frame; axis 0 X, 1 Y, 2 Z.
QRect SliceLabelGeometry(int axis, int nx, int ny, int nz);
// a / (500 - 4a) up to 100, (a - 99) / 2 from 101.
double AlphaMultiplier(int a);
