/*
 * Turns a 3D array about one axis into a newly allocated one. RotatedArray builds the axis matrix
 * and its inverse and sizes the result to the bounding box of the turned section. Reciprocal-space
 * data is then pushed forward through the matrix, voxel by voxel, while real-space data is pulled
 * back through the inverse, so that each new voxel gets a value. The public matrix functions share
 * the same cosine, sine and fill helpers, so their matrices agree with the rotation.
 */
#include "volume/VolumeRotation.h"

#include <cmath>
#include <memory>

#include "core/Numerics.h"

namespace {

// Cosine and sine at the angles that must come out exact.
bool ExactAngle(float angle, double& c, double& s) {
  // The computed cosine of 90 degrees is a tiny number instead of 0, enough to move a sample just
  // below index 0, where Resample reads 0, and so blank an edge. The comparison is exact and lists
  // only these angles; 360 or -270 take the computed path.
  if (angle == 0.0f) {
    c = 1.0, s = 0.0;
  } else if (angle == 90.0f) {
    c = 0.0, s = 1.0;
  } else if (angle == 180.0f || angle == -180.0f) {
    c = -1.0, s = 0.0;
  } else if (angle == 270.0f || angle == -90.0f) {
    c = 0.0, s = -1.0;
  } else {
    return false;
  }
  return true;
}

void SinglePrecisionCosSin(float angle, double& c, double& s) {
  if (ExactAngle(angle, c, s)) return;
  float radians = angle;
  DegreeToRad(&radians);
  // The argument is a float, so std::cos takes its float overload and the result is widened only
  // afterwards.
  c = std::cos(radians);
  s = std::sin(radians);
}

void DoublePrecisionCosSin(float angle, double& c, double& s) {
  if (ExactAngle(angle, c, s)) return;
  double radians = angle;
  DegreeToRad(&radians);
  c = std::cos(radians);
  s = std::sin(radians);
}

void CosSin(TypeRotAxis axis, float angle, double& c, double& s) {
  if (axis == kRotZAxis)
    DoublePrecisionCosSin(angle, c, s);
  else
    SinglePrecisionCosSin(angle, c, s);
}

void FillMatrix(TypeRotAxis axis, double c, double s, TMatrix& m) {
  // Cleared first, since the cases below write only the entries that can differ from 0.
  m = 0.0;
  switch (axis) {
    case kRotXAxis:
      m(0, 0) = 1.0, m(1, 1) = c, m(1, 2) = s, m(2, 1) = -s, m(2, 2) = c;
      break;
    case kRotYAxis:
      m(0, 0) = c, m(0, 2) = -s, m(1, 1) = 1.0, m(2, 0) = s, m(2, 2) = c;
      break;
    default:
      m(0, 0) = c, m(0, 1) = s, m(1, 0) = -s, m(1, 1) = c, m(2, 2) = 1.0;
      break;
  }
}

// Indices of the two turned axes (a, b) of a rotation.
void TurnedAxes(TypeRotAxis axis, int& a, int& b) {
  if (axis == kRotXAxis)
    a = 1, b = 2;
  else if (axis == kRotYAxis)
    a = 0, b = 2;
  else
    a = 0, b = 1;
}

// Frequencies carried forward to the nearest voxel (reciprocal-space storage).
void MapFrequencies(const TArray3D& from, TArray3D& to, const TMatrix& m) {
  const int es = from.isComplex ? 2 : 1;
  const int n[3] = {from.nx, from.ny, from.nz};
  const int t[3] = {to.nx, to.ny, to.nz};
  // Turns a storage index into a signed frequency. For size 8 the limit is 3.5, so 0 to 3 stay and
  // 4 to 7 become -4 to -1; for size 5 it is 2, so 3 and 4 become -2 and -1.
  auto frequency = [](int i, int size) { return static_cast<float>(i) > (size - 1) / 2.0f ? i - size : i; };
  const float* src = from.data;
  for (int z = 0; z < n[2]; ++z) {
    const double fz = frequency(z, n[2]);
    for (int y = 0; y < n[1]; ++y) {
      const double fy = frequency(y, n[1]);
      for (int x = 0; x < n[0]; ++x, src += es) {
        const double fx = frequency(x, n[0]);
        int g[3];
        bool inside = true;
        for (int r = 0; r < 3 && inside; ++r) {
          g[r] = inear(m(r, 0) * fx + m(r, 1) * fy + m(r, 2) * fz);
          // Negative frequencies wrap to the upper end of the new axis, and what is still out of
          // range is dropped: with 8 voxels -3 goes to 5, while -9 gives -1 and is skipped.
          if (g[r] < 0) g[r] += t[r];
          inside = g[r] >= 0 && g[r] < t[r];
        }
        if (!inside) continue;
        float* dst = to.data + es * (g[0] + static_cast<int64_t>(t[0]) * (g[1] + static_cast<int64_t>(t[1]) * g[2]));
        // Overwrites instead of adding: where two source voxels round to one target, the later in
        // storage order stays. A target that nothing reaches keeps the value the new array began
        // with.
        dst[0] = src[0];
        if (es == 2) dst[1] = src[1];
      }
    }
  }
}

// Trilinear resampling in real space: new voxel (x', y', z') reads the old array at
// Minv (x' - c') + c. Samples past the last column or row count as 0; past the last
// plane the last plane's value stands alone.
template <int ES>
void Resample(const TArray3D& from, TArray3D& to, const TMatrix& inverse) {
  const int nx = from.nx, ny = from.ny, nz = from.nz;
  const int64_t row = static_cast<int64_t>(nx) * ES, plane = row * ny;
  // Centres lie at (n - 1) / 2, between voxels for even sizes: 4 columns give 1.5. Old and new
  // centre are kept apart because the sizes may differ, and the one maps onto the other.
  const float ocx = static_cast<float>((nx - 1) / 2.0), ocy = static_cast<float>((ny - 1) / 2.0),
              ocz = static_cast<float>((nz - 1) / 2.0);
  const float ncx = static_cast<float>((to.nx - 1) / 2.0), ncy = static_cast<float>((to.ny - 1) / 2.0),
              ncz = static_cast<float>((to.nz - 1) / 2.0);
  const double c0x = inverse(0, 0), c0y = inverse(1, 0), c0z = inverse(2, 0);
  const float* src = from.data;
  float* out = to.data;
  for (int z = 0; z < to.nz; ++z) {
    const float dz = z - ncz;
    for (int y = 0; y < to.ny; ++y) {
      const float dy = y - ncy;
      // The source position is affine in x': the row start plus x' times column 0.
      const float dx0 = -ncx;
      const double bx = inverse(0, 0) * dx0 + inverse(0, 1) * dy + inverse(0, 2) * dz;
      const double by = inverse(1, 0) * dx0 + inverse(1, 1) * dy + inverse(1, 2) * dz;
      const double bz = inverse(2, 0) * dx0 + inverse(2, 1) * dy + inverse(2, 2) * dz;
      for (int x = 0; x < to.nx; ++x, out += ES) {
        // Computed from the row start for each x instead of summed up step by step, so rounding
        // errors do not grow along the row.
        const float sx = static_cast<float>(bx + c0x * x + ocx);
        const float sy = static_cast<float>(by + c0y * x + ocy);
        const float sz = static_cast<float>(bz + c0z * x + ocz);
        // The two ends differ: -0.3 has floor -1 and reads 0, while 0.3 past the last column still
        // passes and gives 0.7 of that column's value. A NaN makes the range comparisons false, so
        // it needs the self-comparison to be caught before the conversion to int.
        const float flx = std::floor(sx), fly = std::floor(sy), flz = std::floor(sz);
        // Compared as floats, so positions far outside never reach an int.
        if (flx < 0.0f || fly < 0.0f || flz < 0.0f || flx > nx - 1 || fly > ny - 1 || flz > nz - 1 ||
            !(sx == sx && sy == sy && sz == sz)) {
          for (int k = 0; k < ES; ++k) out[k] = 0.0f;
          continue;
        }
        const int ix = static_cast<int>(flx), iy = static_cast<int>(fly), iz = static_cast<int>(flz);
        const float fx = sx - ix, fy = sy - iy, fz = sz - iz;
        // Tells whether the next neighbour exists on each axis; with nx = 4, ix = 3 has none on
        // the right. The flags guard the reads themselves, since one step past a row's end lands
        // in the next row or beyond the array.
        const bool right = ix <= nx - 2, below = iy <= ny - 2, deeper = iz <= nz - 2;
        const float* p0 = src + iz * plane + iy * row + static_cast<int64_t>(ix) * ES;
        for (int k = 0; k < ES; ++k) {
          auto interpolate = [&](const float* p) {
            const float s00 = p[k], s10 = right ? p[ES + k] : 0.0f;
            const float s01 = below ? p[row + k] : 0.0f, s11 = right && below ? p[row + ES + k] : 0.0f;
            const float upper = (1.0f - fx) * s00 + fx * s10, lower = (1.0f - fx) * s01 + fx * s11;
            return (1.0f - fy) * upper + fy * lower;
          };
          const float v0 = interpolate(p0);
          out[k] = deeper ? (1.0f - fz) * v0 + fz * interpolate(p0 + plane) : v0;
        }
      }
    }
  }
}

}  // namespace

void RotateXAxisMatrix(float angle, TMatrix& m) {
  double c, s;
  SinglePrecisionCosSin(angle, c, s);
  FillMatrix(kRotXAxis, c, s, m);
}

void RotateYAxisMatrix(float angle, TMatrix& m) {
  double c, s;
  SinglePrecisionCosSin(angle, c, s);
  FillMatrix(kRotYAxis, c, s, m);
}

void RotateZAxisMatrix(float angle, TMatrix& m) {
  double c, s;
  DoublePrecisionCosSin(angle, c, s);
  FillMatrix(kRotZAxis, c, s, m);
}

TArray3D* RotatedArray(const TArray3D& source, TypeRotAxis axis, float angle, float calibratedSize[3]) {
  // Any other value becomes z here, because CosSin would give it single precision while FillMatrix
  // and TurnedAxes treat it as z.
  if (axis != kRotXAxis && axis != kRotYAxis) axis = kRotZAxis;
  double c, s;
  CosSin(axis, angle, c, s);
  TMatrix m, inverse;
  FillMatrix(axis, c, s, m);
  InvertMatrix(m, inverse);

  // The bounding box of the turned section for every angle: signed values would
  // shrink it past 90 degrees and give zero or negative sizes past 180.
  const float cs = static_cast<float>(std::fabs(c)), sn = static_cast<float>(std::fabs(s));
  int a, b;
  TurnedAxes(axis, a, b);
  int size[3] = {source.nx, source.ny, source.nz};
  const int na = size[a], nb = size[b];
  // A 100 by 50 section turned by 30 degrees becomes 112 by 93 (25 + 86.6 and 50 + 43.3), and by
  // 90 degrees 50 by 100. Both old sizes are saved beforehand, as the first assignment overwrites
  // one that the second needs.
  size[a] = inear(sn * nb + cs * na);
  size[b] = inear(sn * na + cs * nb);

  std::unique_ptr<TArray3D> turned(new TArray3D(size[0], size[1], size[2], source.isComplex ? kComplexArray : kRealArray));
  if (source.storageMode == kReciprocalSpaceStorage) {
    MapFrequencies(source, *turned, m);
    turned->storageMode = kReciprocalSpaceStorage;
  } else if (source.isComplex) {
    Resample<2>(source, *turned, inverse);
  } else {
    Resample<1>(source, *turned, inverse);
  }

  // Touched only after the new array is filled, so an exception before this point leaves the
  // caller's calibration as it was.
  const float ea = calibratedSize[a], eb = calibratedSize[b];
  calibratedSize[a] = ea * cs + eb * sn;
  calibratedSize[b] = ea * sn + eb * cs;
  return turned.release();
}
