// Rendering a lattice's pattern into a float image.
#include "diffraction/PatternImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Numerics.h"
#include "image/TImage.h"
#include "diffraction/PatternDraw.h"
#include "diffraction/PatternDrawMath.h"

namespace {

// Builds a pattern image by adding strengths pixel by pixel. CreateImage moves the lattice centre
// to the image middle, fetches the matrix and zone axis, and chooses the renderers by pattern
// type; each renderer walks the reflection table, filters it and writes through a shared Canvas.
// The order of passes matters: Kikuchi lines take their brightness from the centre pixel and HOLZ
// lines scale what is already there, so spots or discs come first. The spot and disc passes also
// store pixel position, radius and intensity in the table entries.
constexpr int kSize = kPatternImageSize;
constexpr int kMiddle = kSize / 2;

// Holds the image by reference, so the image must outlive it. L turns 1/A into pixels, and y is
// subtracted from cy because pattern y points up while rows count down.
struct Canvas {
  TImage& image;
  int cx, cy;
  double L;

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < kSize && y < kSize; }
  void Add(int x, int y, float v) {
    if (Inside(x, y)) image.SetPixel(x, y, image.Pixel(x, y) + v);
  }
  // Adds v to every pixel within radius R of (px, py).
  void AddDisc(int px, int py, int R, float v) {
    // The loops are cut to the image before the distance test, so a disc partly outside costs
    // nothing extra. R = 0 still marks one pixel, and R = 1 marks five.
    for (int y = std::max(py - R, 0); y <= std::min(py + R, kSize - 1); ++y)
      for (int x = std::max(px - R, 0); x <= std::min(px + R, kSize - 1); ++x)
        if ((x - px) * (x - px) + (y - py) * (y - py) <= R * R) Add(x, y, v);
  }
  // One anti-aliased sample: the four pixels around it nearer than 1 get v (1 - d).
  void AddSample(double sx, double sy, float v) {
    const int m = int(sx), j = int(sy);
    // The sample needs a neighbour to the right and below, hence the limit of kSize - 2. The signs
    // are tested on the doubles because int(-0.5) is 0.
    if (sx < 0 || sy < 0 || m > kSize - 2 || j > kSize - 2) return;
    for (int dy = 0; dy <= 1; ++dy)
      for (int dx = 0; dx <= 1; ++dx) {
        const double d = std::hypot(sx - (m + dx), sy - (j + dy));
        // A sample at (10.5, 10) gives half of v to each of two pixels; the two in the next row
        // are farther than 1 and get nothing.
        if (d < 1.0) Add(m + dx, j + dy, float(v * (1.0 - d)));
      }
  }
  // Steps along the line X x + Y y = c inside the circle of the radius, one pixel
  // at a time, handing each pixel to `touch`.
  template <class Touch>
  void StepLine(double X, double Y, double c, double radius, Touch touch) {
    Segment2D chord;
    if (!LineChordInCircle(X, Y, c, radius, 0.0001, 0.0, chord)) return;
    // Uses the same 0.0001 that LineChordInCircle got as flatEps, so the walk runs along y exactly
    // when the chord is vertical, and the division by Y below is not reached then.
    const bool alongY = !(std::fabs(Y) > 0.0001);
    const double from = alongY ? chord.start.y : chord.start.x, to = alongY ? chord.end.y : chord.end.x;
    // The cap bounds the loop when the camera length is very large.
    const double steps = std::min((to - from) * L, 1e6);
    for (long i = 0; i <= long(steps); ++i) {
      const double t = from + i / L;
      const double x = alongY ? chord.start.x : t;
      const double y = alongY ? t : (c - X * t) / Y;
      const int px = int(cx + L * x), py = int(cy - L * y);
      if (Inside(px, py)) touch(px, py);
    }
  }
};

void RenderRings(TRecipLattice& lat, const TMatrix&, Canvas& cv) {
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  std::vector<int> done;
  ForEachReflectionDescending(lat, [&](TReflection& r) {
    if (!(r.g2 > 0 && r.g2 < gmax2 && r.vg > lat.mMinStructureFactor)) return;
    const int radius = inear(std::min(double(r.g) * cv.L, 1e5));
    // Reflections that round to the same pixel radius share one ring, whose strength comes from
    // the first one the walk reaches.
    if (std::find(done.begin(), done.end(), radius) != done.end()) return;
    done.push_back(radius);
    // Stronger rings are thicker: half the largest potential gives 0.5 x 6 + 1 = 4 layers, the
    // full one 7, each layer half a pixel further in.
    const int layers = lat.mMaxStructureFactor > 0 ? inear(r.vg * 6.0 / lat.mMaxStructureFactor + 1.0) : 1;
    // Rings carry their potential, which is also the strength a ring painting uses.
    const float value = r.vg;
    std::vector<std::pair<double, double>> ranges;
    if (lat.mDrawPartialRings && lat.mDrawArcs)
      ranges = {{-75, 75}, {105, 255}};
    else if (lat.mDrawPartialRings)
      ranges = {lat.mDrawRightSideCircles ? std::make_pair(-90.0, 90.0) : std::make_pair(90.0, 270.0)};
    else
      ranges = {{0, 360}};
    for (int i = 0; i < layers; ++i) {
      const double R = radius - 0.5 * i;
      for (const auto& range : ranges)
        for (int step = 0; range.first + 0.25 * step < range.second; ++step) {
          const double a = (range.first + 0.25 * step) * Pi / 180.0;
          cv.AddSample(cv.cx + R * std::cos(a), cv.cy - R * std::sin(a), value);
        }
    }
  });
}

void RenderKikuchiLines(TRecipLattice& lat, const TMatrix& m, const TVector& zone, Canvas& cv) {
  // Read once before any line is added, so all lines get the same strength even where they cross
  // the centre.
  const float value = 0.1f * cv.image.Pixel(kMiddle, kMiddle);
  const double gmax = lat.mMaxGVector;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    if (r.h == 0 && r.k == 0 && r.l == 0) return;
    if (!(std::fabs(ZoneSum(r, zone)) <= 0.01 || lat.mIncludeHOLZLines)) return;
    const TVector v = PatternPoint(m, r);
    const double s = lat.mWavelength * (v.x * v.x + v.y * v.y) / 2.0 - v.z;
    if (!(r.g2 < gmax * gmax && std::fabs(s) < lat.mMaxExcitationError && r.vg > lat.mMinStructureFactor)) return;
    // The line is v.x X + v.y Y = c. For v = (1, 0, 0) and g2 = 1, c is -0.5, a vertical line at
    // half the length of g on the side opposite the reflection.
    cv.StepLine(v.x, v.y, v.z / lat.mWavelength - r.g2 / 2.0, gmax, [&](int x, int y) { cv.Add(x, y, value); });
  });
}

void RenderHolzLines(TRecipLattice& lat, const TMatrix& m, const TVector& zone, Canvas& cv) {
  const double rho = lat.mDiskRadiusReciprocal;
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    if (r.h == 0 && r.k == 0 && r.l == 0) return;
    const double n = std::fabs(ZoneSum(r, zone));
    if (!(std::fabs(n - 1) <= 0.1 || std::fabs(n - 2) <= 0.1) || !(r.g2 < gmax2)) return;
    const TVector v = PatternPoint(m, r);
    const double q = std::hypot(v.x, v.y);
    const double e = lat.mWavelength * q * q / 2.0 - v.z;
    const double w = q * rho * lat.mWavelength;
    // The test amounts to |e| < w, that is |e| / (wavelength x q) < rho: the line passes close
    // enough to the centre to cut the central disc.
    const bool crossing = (e - w < 0 && e + w > 0) || (e - w > 0 && e + w < 0);
    if (!crossing || !(r.vg > lat.mMinStructureFactor)) return;
    // Stepping stops at rho, so the darkening stays inside the central disc. A pixel crossed by
    // two lines keeps 0.35 x 0.35 of its value.
    cv.StepLine(v.x, v.y, v.z / lat.mWavelength - r.g2 / 2.0, rho,
                [&](int x, int y) { cv.image.SetPixel(x, y, cv.image.Pixel(x, y) * 0.35f); });
  });
}

void RenderSpots(TRecipLattice& lat, const TMatrix& m, Canvas& cv) {
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    if (!(r.g2 < gmax2)) return;
    const TVector v = PatternPoint(m, r);
    const double s = lat.mWavelength * (v.x * v.x + v.y * v.y) / 2.0 - v.z;
    if (!(std::fabs(s) < lat.mMaxExcitationError && r.vg > lat.mMinStructureFactor)) return;
    const double radius = SpotRadius(r.vg, lat.mDiskRadius, lat.mMinStructureFactor, lat.mMaxStructureFactor,
                                     lat.magnification, lat.mLockDiskRadius);
    // Capped at the image side before rounding, so a huge radius still fits an int.
    const int ri = inear(std::min(radius, double(kSize)));
    if (ri <= 0) return;
    const double a = SpotAttenuation(s, lat.mMaxExcitationError);
    r.intensity = float(r.vg * a);
    r.x = PixelCoordinate(cv.cx + inear(std::clamp(cv.L * v.x, -1e6, 1e6)));
    r.y = PixelCoordinate(cv.cy - inear(std::clamp(cv.L * v.y, -1e6, 1e6)));
    // Attenuation shrinks the spot as well as dimming it: ri = 8 with a = 0.25 gives R = 2. If R
    // rounds to 0, AddDisc still adds the centre pixel.
    const int R = inear(ri * a);
    r.radius = float(R);
    cv.AddDisc(r.x, r.y, R, r.intensity);
  });
}

void RenderDiscs(TRecipLattice& lat, const TMatrix& m, const TVector& zone, Canvas& cv) {
  // One radius serves all discs, clamped first so that it fits 16 bits: 0.1 1/A at camera length
  // 300 gives 30 pixels.
  const int rd = int16_t(int(std::clamp(double(lat.mDiskRadiusReciprocal) * cv.L, -32768.0, 32767.0)));
  const double gmax2 = double(lat.mMaxGVector) * lat.mMaxGVector;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    // Only zero-layer reflections get a disc; the rest are marked undrawn, which makes the picking
    // code pass over them.
    if (std::fabs(ZoneSum(r, zone)) >= 0.1) {
      r.drawn = false;
      return;
    }
    if (!(r.g2 < gmax2)) return;
    const TVector v = PatternPoint(m, r);
    const double s = DiscExcitationError(lat.mWavelength, std::hypot(v.x, v.y), lat.mDiskRadiusReciprocal, v.z);
    r.drawn = s < lat.mMaxExcitationError && r.vg > lat.mMinStructureFactor;
    if (!r.drawn) return;
    r.intensity = r.vg;
    r.x = PixelCoordinate(cv.cx + inear(std::clamp(cv.L * v.x, -1e6, 1e6)));
    r.y = PixelCoordinate(cv.cy - inear(std::clamp(cv.L * v.y, -1e6, 1e6)));
    r.radius = float(rd);
    if (rd >= 0) cv.AddDisc(r.x, r.y, std::min(rd, kSize), r.vg);
  });
}

}  // namespace

TImage* CreateImage(TRecipLattice& lat) {
  if (!lat.complete) return nullptr;
  // Builds the table on demand and checks again, since building can fail. The image is allocated
  // after this, so an early return has nothing to free.
  if (!lat.mReflections && (!lat.CreateReciprocalLattice() || !lat.mReflections || !lat.complete)) return nullptr;
  auto* image = new TImage(kSize, kSize, nullptr, 90.0f, kFloatData);
  const QPoint previousCentre = lat.mCenter;
  lat.mCenter = QPoint(kMiddle, kMiddle);
  lat.mCenterHandle = CenterHandleAround(lat.mCenter);
  Canvas cv{*image, kMiddle, kMiddle, lat.mCameraLength};
  const TMatrix m = PatternMatrix(lat, PatternMatrixUse::Image);
  TVector zone;
  lat.GetCurrentZoneAxis(zone);
  switch (lat.mPatternType) {
    case kRingPattern: RenderRings(lat, m, cv); break;
    case kSADPattern:
      RenderSpots(lat, m, cv);
      if (lat.mDrawKikuchiLines) RenderKikuchiLines(lat, m, zone, cv);
      break;
    case kKCBEDPattern:
      RenderDiscs(lat, m, zone, cv);
      if (lat.mDrawKikuchiLines) RenderKikuchiLines(lat, m, zone, cv);
      RenderHolzLines(lat, m, zone, cv);
      lat.mCenter = previousCentre;
      // The handle is rebuilt together with the centre so that the two stay in step.
      lat.mCenterHandle = CenterHandleAround(previousCentre);
      break;
    default: break;
  }
  return image;
}
