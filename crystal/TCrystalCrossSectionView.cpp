// The crystal's own cross-section view: the atoms of a slab W wide, H high and
// one repeat of the zone axis deep, seen down the zone axis, take the place of
// the screen atoms of the block of cells.
//
// Slab frame: x across the view from 0 to W, y from -H/2 to H/2 along the
// shortest g-vector of the zone, z along the zone axis from 0 to D.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/TCrystal.h"

namespace {

// Works on its own copy. The fourth component is cleared so that it adds nothing to later matrix
// products.
TVector Unit(TVector v) {
  NormalizeVector(v);
  v.t = 0;
  return v;
}

}  // namespace

// The length of u*a + v*b + w*c: [110] of a 4 Angstrom cubic cell gives 5.66. Indices are not
// reduced, so [002] gives twice the depth of [001].
float ZoneRepeatDistance(const TCrystal& c, const TVector& z) {
  const float ca = static_cast<float>(std::cos(c.alpha)), cb = static_cast<float>(std::cos(c.beta)),
              cg = static_cast<float>(std::cos(c.gamma));
  const double u = z.x, v = z.y, w = z.z;
  const float sum = static_cast<float>(u * u * c.a * c.a + v * v * c.b * c.b + w * w * c.c * c.c +
                                       2 * v * w * c.b * c.c * ca + 2 * u * w * c.a * c.c * cb +
                                       2 * u * v * c.a * c.b * cg);
  return sum > 0 ? std::sqrt(sum) : 0.0f;
}

// Fills range with the lowest cell indices in 0 to 2 and the highest in 3 to 5. The mapping is
// linear, so the extremes of each fractional coordinate fall on the slab's corners. A span from
// -0.3 to 2.4 becomes trunc(-1.3) = -1 to trunc(3.4) = 3.
void SlabCellRange(const TMatrix& M, float W, float H, float D, float range[6]) {
  const float corners[8][3] = {{0, -H / 2, 0}, {0, -H / 2, D}, {W, -H / 2, 0}, {W, -H / 2, D},
                               {W, H / 2, 0},  {W, H / 2, D},  {0, H / 2, 0},  {0, H / 2, D}};
  float low[3] = {1000, 1000, 1000}, high[3] = {-1000, -1000, -1000};
  for (const auto& p : corners) {
    for (int k = 0; k < 3; ++k) {
      // Fractional coordinate k: column k of M (row k of its transpose).
      float f = 0;
      for (int j = 0; j < 3; ++j) f += static_cast<float>(M(j, k)) * p[j];
      low[k] = std::min(low[k], f);
      high[k] = std::max(high[k], f);
    }
  }
  for (int k = 0; k < 3; ++k) {
    range[k] = std::trunc(low[k] - 1);
    range[k + 3] = std::trunc(high[k] + 1);
  }
}

// Combines two steps in one matrix: the inverse metric tensor takes indices to lattice components,
// and the transpose of tMatrix takes those to Cartesian coordinates.
void TCrystal::RecipToCartVector(TVector& h, TVector& out) {
  TMatrix inverse;
  InvertMatrix(metricTensor, inverse);
  TMatrix m = inverse * tMatrix;
  m.Transpose();
  out = m * h;
}

void TCrystal::SetXtalToXSection(TVector& zone, TVector& g, TMatrix& M, TVector& X, TVector& Y) {
  TVector gc;
  TVector h(g.x, g.y, g.z, 0);
  RecipToCartVector(h, gc);
  const TVector gHat = Unit(gc);
  TMatrix tt = tMatrix;
  tt.Transpose();
  const TVector zHat = Unit(tt * TVector(zone.x, zone.y, zone.z, 0));
  // The order of both cross products matters: X = g x z and Y = z x X make X, Y, z right-handed,
  // with Y along g when g is normal to the zone axis.
  X = Unit(gHat * zHat);
  Y = zHat * X;
  Y.t = 0;
  TMatrix R0;
  const TVector rows[3] = {X, Y, zHat};
  for (int r = 0; r < 3; ++r) {
    R0(r, 0) = rows[r].x;
    R0(r, 1) = rows[r].y;
    R0(r, 2) = rows[r].z;
  }
  TMatrix tInverse;
  InvertMatrix(tMatrix, tInverse);
  // The rows of R0 are the slab axes in Cartesian coordinates. The transpose of M takes slab
  // coordinates to fractional ones, which is why SlabCellRange reads M by columns.
  M = R0 * tInverse;
  for (int i = 0; i < 3; ++i) M(i, 3) = M(3, i) = 0;
  M(3, 3) = 1;
}

// The width and height must already be in viewExtent; only the depth is set here, before the range
// that depends on it.
void TCrystal::SetFieldOfViewAxes(TVector& zone, TMatrix& M) {
  const float D = ZoneRepeatDistance(*this, zone);
  viewExtent[2] = D;
  SlabCellRange(M, viewExtent[0], viewExtent[1], D, crossSectionCellRange);
}

// Reserves room for the basis in each cell of the range, an upper bound since most cells reach
// past the slab. Both ends count, so -1 to 3 is 5 cells. The old atoms are dropped before the size
// checks, so an early return leaves an empty view.
void TCrystal::CreateCrossSectionViewAtoms() {
  const float* r = crossSectionCellRange;
  const float na = r[3] - r[0] + 1, nbc = r[4] - r[1] + 1, ncc = r[5] - r[2] + 1;
  // Counted in double, so that a huge range is caught by the INT32_MAX test instead of overflowing
  // an int.
  const double cells = std::trunc(double(nbc * na * ncc));
  const double capacity = cells * std::max(0, numAtoms);
  screenAtoms.reset();
  screenAtomSlots = 0;
  screenAtomCount = 0;
  screenbonds::ForgetNumbers(this);
  inquiredAtom = nullptr;
  if (!(capacity > 0)) return;
  if (capacity > double(INT32_MAX)) {
    PutMessage("The cross-section is too large to show.");
    return;
  }
  screenAtoms = std::make_unique<SAtom[]>(static_cast<size_t>(capacity));
  screenAtomSlots = static_cast<int>(capacity);
}

// The order is fixed: the slab axes give M, M gives the cell range, and the range gives the array
// size, all before the atoms are placed. The zone is a copy, so clearing its t does not reach the
// caller.
void TCrystal::CreateXtalXSection(TVector zone, float width, float height) {
  const float W = width, H = height;
  viewExtent[0] = W;
  viewExtent[1] = H;
  zone.t = 0;
  // Without a g-vector the zero vector's frame keeps no atom.
  TVector g(0, 0, 0, 0);
  FindShortestGVector(zone, g);
  TMatrix M;
  TVector X, Y;
  SetXtalToXSection(zone, g, M, X, Y);
  const double LX = LengthOfRealVector(X), LY = LengthOfRealVector(Y);
  SetFieldOfViewAxes(zone, M);
  const float D = viewExtent[2];
  CreateCrossSectionViewAtoms();

  const float start = static_cast<float>(W / 2 - LX / 2);
  const float lx = static_cast<float>(LX);
  // Drops whole multiples of lx: start = 10 and lx = 4 leave 2. A zero lx would divide by zero, so
  // it gives no shift.
  const float tx = lx > 0 ? start - lx * std::trunc(start / lx) : 0.0f;
  crossSectionOffset[0] = tx;
  crossSectionOffset[1] = -LY / 2;
  crossSectionOffset[2] = ZoneRepeatDistance(*this, zone) / 2.0;

  // The view: the slab fitted to the display.
  const int cx = displayWidth / 2, cy = displayHeight / 2;
  const float extent = std::max(W, H);
  // The longer slab side is fitted to both display sides: 40 by 20 on 800 by 600 with a fraction
  // of 0.8 gives min(16, 12) = 12 before magnification. An empty slab keeps the previous scale.
  if (extent > 0) {
    const float sx = static_cast<float>(windowFraction * displayWidth / extent);
    const float sy = static_cast<float>(windowFraction * displayHeight / extent);
    scale = static_cast<float>(std::min(sx, sy) * magnification);
  }
  slabScreenRect = SlabScreenRect(cx, cy, scale, W, H);
  viewOrigin = TVector(cx, cy, 0, 0);
  disRotMatrix = TMatrix();

  // F = (M^-1)^T takes fractional coordinates into the slab.
  TMatrix F;
  InvertMatrix(M, F);
  F.Transpose();
  float f32[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) f32[r][c] = static_cast<float>(F(r, c));
  const float t[3] = {static_cast<float>(crossSectionOffset[0]), static_cast<float>(crossSectionOffset[1]),
                      static_cast<float>(crossSectionOffset[2])};
  const float* range = crossSectionCellRange;
  int count = 0;
  for (float i = range[0]; range[3] >= i; i += 1) {
    for (float j = range[1]; range[4] >= j; j += 1) {
      for (float k = range[2]; range[5] >= k; k += 1) {
        for (int n = 0; n < numAtoms && viewAtoms; ++n) {
          const TAtom& cellAtom = viewAtoms[n];
          const float f[3] = {static_cast<float>(cellAtom.x + i), static_cast<float>(cellAtom.y + j),
                              static_cast<float>(cellAtom.z + k)};
          float s[3];
          for (int r = 0; r < 3; ++r) s[r] = f32[r][0] * f[0] + f32[r][1] * f[1] + f32[r][2] * f[2] + t[r];
          checkBoundary(&s[0], W);
          checkBoundary(&s[1], H / 2);
          checkBoundary(&s[2], D);
          // Both faces are included, and the test follows checkBoundary, which gets each
          // coordinate by pointer.
          if (!(s[0] >= 0 && s[0] <= W && s[1] >= -H / 2 && s[1] <= H / 2 && s[2] >= 0 && s[2] <= D)) continue;
          if (count >= screenAtomSlots) continue;
          SAtom& atom = screenAtoms[count++];
          // The index of the basis atom, shared by its copies in all cells.
          atom.viewIndex = n;
          atom.atom = cellAtom;
          // The inner atom is centred on the slab, while viewX, viewY and viewZ keep slab
          // coordinates; y needs no shift because it already runs from -H/2 to H/2.
          atom.atom.x = s[0] - W / 2;
          atom.atom.y = s[1];
          atom.atom.z = s[2] - D / 2;
          atom.atom.drawingState = kDrawNormal;
          atom.crystal = this;
          atom.viewX = s[0];
          atom.viewY = s[1];
          atom.viewZ = s[2];
          atom.drawingState = kDrawNormal;
        }
      }
    }
  }
  // The array is usually longer than this, so loops must stop at screenAtomCount, not at
  // screenAtomSlots.
  screenAtomCount = count;
  abcToXYZMatrix = TMatrix();

  SortScreenAtoms();
  if (layerList) CreateLayers(0);
  displayMode = 1;

  SetScreenPositions();
}
