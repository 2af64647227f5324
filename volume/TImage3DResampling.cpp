// Resampling, geometry and value operations of a 3D image in place, and the
// assembly of a volume from 2D planes (InitializeFill / Fill / EndFill).
//
// The long ones build their new array aside with progress and cancel; the
// volume changes only once the new array is complete, so a cancel or a failed
// allocation leaves it as it was.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/Numerics.h"
#include "core/TMatrix.h"
#include "core/UserMessages.h"
#include "volume/TImage3D.h"
#include "volume/VolumeProgress.h"
#include "volume/VolumeRotation.h"

namespace {

constexpr const char* kNoSpaceText = "Unable to allocate space for the new Image3D";

// A new zero array, or null after the message when it cannot be had.
std::unique_ptr<TArray3D> NewArray(int x, int y, int z, bool complex) {
  // The first factor is widened before multiplying, so the product is formed in 64 bits and does
  // not overflow an int for large volumes.
  const int64_t floats = int64_t(x) * y * z * (complex ? 2 : 1);
  if (!EnoughMemoryFor(floats * int64_t(sizeof(float)), QStringLiteral("Resampling the 3D image"))) return nullptr;
  try {
    // The constructor zeroes the voxels when given no data, and callers rely on that. A thrown
    // text and a failed allocation both end in the message below.
    return std::make_unique<TArray3D>(x, y, z, complex ? kComplexArray : kRealArray, nullptr);
  } catch (const char*) {
  } catch (const std::bad_alloc&) {
  }
  PutMessage(kNoSpaceText);
  return nullptr;
}

// Brings an index of either sign into 0 to n - 1. In C++ the remainder takes the sign of the
// dividend: -1 % 5 is -1, which becomes 4. n must be above 0.
inline int Wrap(int64_t i, int n) {
  int64_t r = i % n;
  return int(r < 0 ? r + n : r);
}

// The voxels of a calibrated length at the spacing s; false after a message
// when that gives none or more than an axis can hold.
bool AxisVoxels(float size, float s, int* voxels) {
  // The test is written as a negated range so that a quotient that is not a number fails it as
  // well.
  const double d = double(size) / double(s);
  if (!(d >= 0.5 && d <= 65535.0)) {
    PutMessage("Resampling would leave the 3D image without voxels or with too many along an axis.");
    return false;
  }
  *voxels = inear(d);
  return true;
}

// Signed frequency of buffer index i on an axis of n.
inline int Frequency(int i, int n) { return i > n / 2 ? i - n : i; }

}  // namespace

// ---------------------------------------------------------------- Fourier resampling

bool TImage3D::AdjustSampling(float spacing) {
  if (!array) return false;
  // The negated comparison also refuses a spacing that is not a number.
  if (!(spacing > 0.0f) || !std::isfinite(spacing)) {
    PutMessage("The voxel spacing must be a number above 0.");
    return false;
  }
  // A size of 20 at a spacing of 0.5 asks for 40 voxels. The lower limits sit inside a negation so
  // that a size that is not a number is refused too.
  const double dx = double(sizeX) / spacing, dy = double(sizeY) / spacing, dz = double(sizeZ) / spacing;
  if (!(dx >= 0.5 && dy >= 0.5 && dz >= 0.5) || dx > 65535.0 || dy > 65535.0 || dz > 65535.0) {
    PutMessage("This voxel spacing gives a 3D image of no voxels or of too many.");
    return false;
  }
  const int mx = inear(dx), my = inear(dy), mz = inear(dz);
  // The spectrum is made of a copy: the volume (and the section a window may
  // paint while the progress runs) stays whole until the new array is done.
  std::unique_ptr<TArray3D> spectrum = NewArray(nx, ny, nz, true);
  if (!spectrum) return false;
  // The new spectrum starts at zero. On a finer grid, the frequencies the old volume does not have
  // simply stay zero, which is the padding.
  std::unique_ptr<TArray3D> fresh = NewArray(mx, my, mz, true);
  if (!fresh) return false;
  if (array->isComplex) {
    std::memcpy(spectrum->data, array->data, size_t(array->FloatCount()) * sizeof(float));
  } else {
    // A real volume supplies the real parts only; the imaginary parts are already zero from
    // NewArray.
    for (int64_t i = 0; i < array->voxelCount; ++i) spectrum->data[2 * i] = array->data[i];
  }
  // The steps are 1 for the forward transform, z + 2 after section z, and nz + 2 once the new
  // volume is in place.
  TVolumeProgress progress(QStringLiteral("Resampling %1").arg(name), int64_t(nz) + 2);
  spectrum->FFTW();
  // Both arrays are held by smart pointers, so a cancel here or in the loop frees them and leaves
  // the volume alone.
  if (!progress.Step(1)) return false;
  // The zero frequency is the sum of the voxels and so grows with their number. Scaling by new
  // count over old count keeps the mean: going from 64 to 128 voxels on each axis gives f = 8.
  const float f = (float(mz) / float(nz)) * ((float(my) / float(ny)) * (float(mx) / float(nx)));
  const float* old = spectrum->data;
  float* to = fresh->data;
  for (int z = 0; z < nz; ++z) {
    const int kz = Frequency(z, nz);
    // Keeps the frequencies the new axis can hold: for mz = 8 these are -3 to 4. Others are
    // cropped when the grid gets coarser.
    if (-(mz / 2) < kz && kz < mz / 2 + 1) {
      // Negative frequencies sit at the end of the axis: kz = -3 on a new axis of 16 goes to index
      // 13.
      const int64_t tz = kz < 0 ? kz + mz : kz;
      for (int y = 0; y < ny; ++y) {
        const int ky = Frequency(y, ny);
        if (!(-(my / 2) < ky && ky < my / 2 + 1)) continue;
        const int64_t ty = ky < 0 ? ky + my : ky;
        for (int x = 0; x < nx; ++x) {
          const int kx = Frequency(x, nx);
          if (!(-(mx / 2) < kx && kx < mx / 2 + 1)) continue;
          const int64_t tx = kx < 0 ? kx + mx : kx;
          // x runs fastest, then y, then z; the factor 2 steps over pairs of real and imaginary
          // parts.
          const int64_t from = 2 * (x + int64_t(nx) * (y + int64_t(ny) * z));
          const int64_t into = 2 * (tx + int64_t(mx) * (ty + int64_t(my) * tz));
          to[into] = old[from] * f;
          to[into + 1] = old[from + 1] * f;
        }
      }
    }
    if (!progress.Step(z + 2)) return false;
  }
  // The forward spectrum is no longer needed and its memory is freed before the inverse transform.
  // From here on the old voxels are given up, so no cancel is taken any more.
  spectrum.reset();
  DropSectionImage();
  delete array;
  array = nullptr;
  fresh->IFFTW(isComplex, true);
  fresh->storageMode = kRealSpaceStorage;
  array = fresh.release();
  SetSizes(mx, my, mz);
  // The voxel counts were rounded, so count times spacing only comes near the calibrated size:
  // 10.2 at 0.5 gives 20 voxels, which span 10.0.
  scaleX = scaleY = scaleZ = spacing;
  if (fillWeights) {  // a fill cannot go on over other sizes
    delete fillWeights;
    fillWeights = nullptr;
  }
  RebuildSectionImage(angle);
  progress.Step(int64_t(nz) + 2);
  return true;
}

// ---------------------------------------------------------------- linear resampling

bool TImage3D::ResampleLinear(int newX, int newY, int newZ, float oldScaleX, float oldScaleY, float oldScaleZ, float s,
                              bool depthToo) {
  // A header may carry a scale that is not a number: the sample positions would be too.
  for (const float scale : {oldScaleX, oldScaleY, oldScaleZ, s}) {
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
      PutMessage("The 3D image has a scale of 0 or less: it cannot be resampled.");
      return false;
    }
  }
  // The old sizes are kept in locals, since SetSizes at the end replaces the members.
  const int ox = nx, oy = ny, oz = nz;
  const bool complex = array->isComplex;
  const int per = complex ? 2 : 1;
  TVolumeProgress progress(QStringLiteral("Resampling %1").arg(name), int64_t(oz) + (depthToo ? newZ : 0));
  std::unique_ptr<TArray3D> plane;  // null: the in-plane sizes stay
  // The in-plane pass and the depth pass are separate, and each is skipped when its sizes stay as
  // they are.
  if (newX != ox || newY != oy) {
    plane = NewArray(newX, newY, oz, complex);
    if (!plane) return false;
    plane->storageMode = array->storageMode;
    // The same columns and rows are read in every section.
    std::vector<int> x0(newX), x1(newX), y0(newY), y1(newY);
    std::vector<float> fu(newX), fv(newY);
    for (int k = 0; k < newX; ++k) {
      // The position of new column k in old voxels: with s = 0.5 and an old scale of 1, k = 3
      // gives u = 1.5, halfway between columns 1 and 2.
      const float u = float(k) * s / oldScaleX;
      const int iu = int(u);
      fu[k] = u - float(iu);
      x0[k] = Wrap(iu, ox);
      // The volume counts as periodic: on an axis of 4, the position 3.5 lies between columns 3
      // and 0.
      x1[k] = (x0[k] + 1) % ox;
    }
    for (int j = 0; j < newY; ++j) {
      const float v = float(j) * s / oldScaleY;
      const int iv = int(v);
      fv[j] = v - float(iv);
      y0[j] = Wrap(iv, oy);
      y1[j] = (y0[j] + 1) % oy;
    }
    for (int z = 0; z < oz; ++z) {
      const float* V = array->data + int64_t(z) * ox * oy * per;
      float* out = plane->data + int64_t(z) * newX * newY * per;
      for (int j = 0; j < newY; ++j) {
        // The two old rows that enclose the new one; r1 is the first row of the section when r0 is
        // the last.
        const float* r0 = V + int64_t(y0[j]) * ox * per;
        const float* r1 = V + int64_t(y1[j]) * ox * per;
        for (int k = 0; k < newX; ++k)
          for (int c = 0; c < per; ++c) {
            // Interpolates along x in both rows, then between the rows. With 0 and 2 in the first
            // row, 4 and 6 in the second, fu = 0.5 and fv = 0.25: a = 1, b = 5 and the result is
            // 2. Real and imaginary parts are treated separately.
            const float a = (1 - fu[k]) * r0[x0[k] * per + c] + fu[k] * r0[x1[k] * per + c];
            const float b = (1 - fu[k]) * r1[x0[k] * per + c] + fu[k] * r1[x1[k] * per + c];
            out[(int64_t(j) * newX + k) * per + c] = (1 - fv[j]) * a + fv[j] * b;
          }
      }
      if (!progress.Step(z + 1)) return false;
    }
  }
  std::unique_ptr<TArray3D> deep;  // null: the depth stays
  if (depthToo && newZ != oz) {
    // Reads the result of the in-plane pass, or the volume itself when that pass was skipped.
    // Either way its sections are newX by newY.
    const TArray3D* W = plane ? plane.get() : array;
    deep = NewArray(newX, newY, newZ, complex);
    if (!deep) return false;
    deep->storageMode = array->storageMode;
    const int64_t section = int64_t(newX) * newY * per;
    for (int i = 0; i < newZ; ++i) {
      const float w = float(i) * s / oldScaleZ;
      const int iw = int(w);
      const float fw = w - float(iw);
      // The last section is followed by the first, as with columns and rows.
      const int z0 = Wrap(iw, oz), z1 = (z0 + 1) % oz;
      const float* a = W->data + z0 * section;
      const float* b = W->data + z1 * section;
      float* out = deep->data + i * section;
      if (complex) {
        // fw is the share of the next section: at w = 2.25, section 3 counts a quarter and section
        // 2 three quarters.
        for (int64_t e = 0; e < section; ++e) out[e] = fw * b[e] + (1 - fw) * a[e];
      } else {
        for (int64_t e = 0; e < section; ++e) out[e] = float(double(fw) * b[e] + (1.0 - fw) * a[e]);
      }
      // The depth steps are counted on from the oz steps set aside for the in-plane pass.
      if (!progress.Step(int64_t(oz) + i + 1)) return false;
    }
  }
  // When neither pass ran, the array and the section image stay. Otherwise the last pass made
  // holds the result, and an intermediate plane frees itself.
  if (deep || plane) {
    DropSectionImage();
    delete array;
    array = deep ? deep.release() : plane.release();
  }
  SetSizes(newX, newY, depthToo ? newZ : oz);
  // Only the total count is compared here. Weights of another shape with the same count stay, but
  // FillReady compares each axis and turns them away.
  if (fillWeights && fillWeights->voxelCount != array->voxelCount) {
    delete fillWeights;
    fillWeights = nullptr;
  }
  return true;
}

void TImage3D::AdjustSampling(bool finer) {
  if (!array) return;
  // Scales that agree with x to within 0.1 percent count as equal and the volume is left alone.
  if (std::fabs(double((scaleX - scaleY) / scaleX)) < 0.001 && std::fabs(double((scaleX - scaleZ) / scaleX)) < 0.001)
    return;
  float s = scaleX;
  if (finer) {
    // fmin and fmax pass over an operand that is not a number. Such a scale can get through the
    // test of s below and is stopped by the check in ResampleLinear.
    s = std::fmin(s, std::fmin(scaleY, scaleZ));
  } else {
    s = std::fmax(s, std::fmax(scaleY, scaleZ));
  }
  if (!(s > 0.0f) || !std::isfinite(s)) {
    PutMessage("The 3D image has a scale of 0 or less: it cannot be resampled.");
    return;
  }
  int mx = 0, my = 0, mz = 0;
  if (!AxisVoxels(sizeX, s, &mx) || !AxisVoxels(sizeY, s, &my) || !AxisVoxels(sizeZ, s, &mz)) return;
  // The old scales are needed to place the samples, so the members are set only after this has
  // succeeded.
  if (!ResampleLinear(mx, my, mz, scaleX, scaleY, scaleZ, s, true)) return;
  scaleX = scaleY = scaleZ = s;
  RebuildSectionImage(90.0f);
}

void TImage3D::Adjust2DSampling(bool finer) {
  if (!array) return;
  if (std::fabs(double((scaleX - scaleY) / scaleX)) < 0.001) return;
  const float s = finer ? std::fmin(scaleX, scaleY) : std::fmax(scaleX, scaleY);
  if (!(s > 0.0f) || !std::isfinite(s)) {
    PutMessage("The 3D image has a scale of 0 or less: it cannot be resampled.");
    return;
  }
  int mx = 0, my = 0;
  if (!AxisVoxels(sizeX, s, &mx) || !AxisVoxels(sizeY, s, &my)) return;
  // The depth is passed unchanged and depthToo is false, so sections are neither mixed nor added,
  // and scaleZ keeps its value.
  if (!ResampleLinear(mx, my, nz, scaleX, scaleY, scaleZ, s, false)) return;
  scaleX = scaleY = s;
  RebuildSectionImage(angle);
}

// ---------------------------------------------------------------- geometry

void TImage3D::AdjustAngle() {
  // Already orthogonal to within 0.005 degrees: nothing to shear. This also makes a second call do
  // nothing.
  if (!array || std::fabs(double(angle) - 90.0) < 0.005) return;
  double theta = double(angle);
  DegreeToRad(&theta);
  scaleX = sizeX / float(nx);
  scaleY = sizeY / float(ny);
  // The shift in x, in voxels, from one row to the next. At 60 degrees with equal scales h is
  // -0.5, so row 2 is read one voxel further left, wrapping at the edge.
  const float h = -float(std::cos(theta)) * scaleY / scaleX;
  const int per = array->isComplex ? 2 : 1;
  std::vector<float> row(size_t(nx) * per);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y) {
      float* r = array->data + (int64_t(z) * ny + y) * nx * per;
      // The row is written in place while its old values are still needed as neighbours, so it is
      // read from a copy.
      std::memcpy(row.data(), r, row.size() * sizeof(float));
      for (int x = 0; x < nx; ++x) {
        const float p = float(x) + float(y) * h;
        // floor rather than a cast to int, because positions can be negative: -0.5 must give index
        // -1 and fraction 0.5.
        const double i0 = std::floor(double(p));
        const float f = float(double(p) - i0);
        const int a = Wrap(int64_t(i0), nx), b = Wrap(int64_t(i0) + 1, nx);
        for (int c = 0; c < per; ++c) r[x * per + c] = (1 - f) * row[a * per + c] + f * row[b * per + c];
      }
    }
  angle = 90.0f;
  // The rows now stand upright, so the height counts instead of the slanted side: a size of 10 at
  // 60 degrees becomes 8.66. scaleY has to follow from the new size.
  sizeY = float(std::sin(theta)) * sizeY;
  scaleY = sizeY / float(ny);
  RebuildSectionImage(90.0f);
}

void TImage3D::Repeat(int rx, int ry, int rz) {
  if (!array || (rx == 1 && ry == 1 && rz == 1)) return;
  if (rx < 1 || ry < 1 || rz < 1) {
    PutMessage("A 3D image repeats at least once along each axis.");
    return;
  }
  const int64_t floats = array->FloatCount() * rx * ry * rz;
  // Each axis is limited to 65535 voxels. The products are formed in 64 bits, and a refusal comes
  // before anything is changed.
  if (int64_t(nx) * rx > 65535 || int64_t(ny) * ry > 65535 || int64_t(nz) * rz > 65535 ||
      !EnoughMemoryFor(floats * int64_t(sizeof(float)), QStringLiteral("Repeating the 3D image")))
    return;
  // Repeating replaces the memory the section image looks at, so it has to go first. The failure
  // path below therefore makes a new one.
  DropSectionImage();
  try {
    array->Repeat(rx, ry, rz);
  } catch (...) {
    PutMessage(kNoSpaceText);
    RebuildSectionImage(90.0f);
    return;
  }
  SetSizes(nx * rx, ny * ry, nz * rz);
  // The calibrated sizes grow with the factors while the scales stay: three copies of a size of 10
  // span 30.
  sizeX *= float(rx);
  sizeY *= float(ry);
  sizeZ *= float(rz);
  delete fillWeights;
  fillWeights = nullptr;
  RebuildSectionImage(90.0f);
}

// Swaps row y with row ny - 1 - y in every section. With ny = 5, rows 0 and 4 and rows 1 and 3
// change places and row 2 stays.
void TImage3D::FlipVertical() {
  if (!array) return;
  const int per = array->isComplex ? 2 : 1;
  const size_t rowFloats = size_t(nx) * per;
  std::vector<float> row(rowFloats);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny / 2; ++y) {
      float* a = array->data + (int64_t(z) * ny + y) * int64_t(rowFloats);
      float* b = array->data + (int64_t(z) * ny + (ny - 1 - y)) * int64_t(rowFloats);
      std::memcpy(row.data(), a, rowFloats * sizeof(float));
      std::memcpy(a, b, rowFloats * sizeof(float));
      std::memcpy(b, row.data(), rowFloats * sizeof(float));
    }
  // Mirroring turns the angle between the axes into its supplement: 60 becomes 120 and 90 stays
  // 90.
  angle = 180.0f - angle;
  // The voxel memory stays the same, so the section image is kept and only told of the new angle
  // and values.
  if (sectionImage) {
    sectionImage->axisAngle = angle;
    sectionImage->pixelArray->MarkStatisticsChanged();
  }
}

// ---------------------------------------------------------------- values

void TImage3D::Negate() {
  if (!array) return;
  float* d = array->data;
  // Counts floats, not voxels, so both parts of a complex voxel change sign.
  const int64_t n = array->FloatCount();
  for (int64_t i = 0; i < n; ++i) d[i] = -d[i];
  ResetData();
}

// Goes through an integer to the nearest whole number, unlike trunc, which stays in floating point
// and cuts towards zero: -1.7 becomes -1 there.
void TImage3D::round() {
  if (!array || array->isComplex) return;
  float* d = array->data;
  for (int64_t i = 0; i < array->voxelCount; ++i) d[i] = float(inear(d[i]));
  if (sectionImage) sectionImage->pixelArray->MarkStatisticsChanged();
}

void TImage3D::trunc() {
  if (!array || array->isComplex) return;
  float* d = array->data;
  for (int64_t i = 0; i < array->voxelCount; ++i) d[i] = std::trunc(d[i]);
  if (sectionImage) sectionImage->pixelArray->MarkStatisticsChanged();
}

// The global function must be called as ::factorial, since this member hides its name.
void TImage3D::factorial() {
  if (!array || array->isComplex) return;
  float* d = array->data;
  for (int64_t i = 0; i < array->voxelCount; ++i) {
    // The voxel is rounded first: 3.2 counts as 3 and gives 6.
    const int n = inear(d[i]);
    // 0 and below give 0 here; the product wraps in 32 bits.
    d[i] = n <= 0 ? 0.0f : float(int32_t(::factorial(n)));
  }
  if (sectionImage) sectionImage->pixelArray->MarkStatisticsChanged();
}

void TImage3D::CreateTestVolume() {
  // With 17 voxels the only centre allowed along an axis is 8. The limit also keeps the steps sx,
  // sy and sz above 0, which the remainders below need.
  if (!array || nx < 17 || ny < 17 || nz < 17) return;
  const int per = array->isComplex ? 2 : 1;
  // The grid differs per axis so that the directions can be told apart: for 64 voxels the steps
  // are 16 in x, 4 in y and 8 in z, which puts the x centres at 16, 32 and 48.
  const int sx = nx / 4, sy = ny / 16, sz = nz / 8;
  for (int cz = 8; cz <= nz - 9; ++cz) {
    if (cz % sz) continue;
    for (int cy = 8; cy <= ny - 9; ++cy) {
      if (cy % sy) continue;
      for (int cx = 8; cx <= nx - 9; ++cx) {
        if (cx % sx) continue;
        for (int z = cz - 4; z <= cz + 4; ++z)
          for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x) {
              // Balls have a radius of 4 voxels. Centres keep 8 voxels from either end, so the
              // indices stay inside. Voxels are set rather than added, so overlapping balls still
              // hold 1, and those outside the balls keep their value.
              const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
              if (d2 <= 16) array->data[(x + int64_t(nx) * (y + int64_t(ny) * z)) * per] = 1.0f;
            }
      }
    }
  }
  if (sectionImage) sectionImage->pixelArray->MarkStatisticsChanged();
}

// ---------------------------------------------------------------- fill from planes

void TImage3D::InitializeFill() {
  if (!array) return;
  // Starts a new fill even when one was under way. The voxels are not cleared: Fill adds to what
  // the array holds.
  delete fillWeights;
  fillWeights = nullptr;
  // One real weight per voxel, also for a complex volume. The weights start at 1 so that EndFill
  // never divides by 0 where no plane arrived.
  auto weights = std::make_unique<TArray3D>(nx, ny, nz, kRealArray, nullptr);
  weights->storageMode = array->storageMode;
  *weights = 1.0f;
  fillWeights = weights.release();
}

// Compares the axes one by one, because a volume of another shape can have the same number of
// voxels.
bool TImage3D::FillReady(const char* what) const {
  if (array && fillWeights && fillWeights->nx == nx && fillWeights->ny == ny && fillWeights->nz == nz) return true;
  PutMessage(QStringLiteral("%1 needs InitializeFill first.").arg(QLatin1String(what)));
  return false;
}

// Adds the image as a tilted plane through the centre of the volume and counts in fillWeights how
// often each voxel was hit. The division by those counts waits until EndFill.
void TImage3D::Fill(TImage* image, float tiltAngle, float axisAngle) {
  if (!FillReady("Filling the 3D image")) return;
  if (!image || !image->pixelArray) return;
  TArray* pixels = image->pixelArray;
  const int w = pixels->width, h = pixels->height;

  TMatrix a, b, c, d, e;
  RotateZAxisMatrix(-axisAngle, a);
  RotateYAxisMatrix(-90.0f, b);
  RotateZAxisMatrix(-tiltAngle, c);
  RotateYAxisMatrix(90.0f, d);
  RotateZAxisMatrix(axisAngle, e);
  // The two 90 degree turns about y make the tilt about z a turn about x, and the outer pair sets
  // the direction of that axis in the plane. With a tilt of 0 the turns cancel and T is the
  // identity.
  TMatrix T = a * b * c * d * e;
  TMatrix G;
  // The transpose of a rotation is its inverse. Only the first two columns of G are used below, as
  // points of the plane have no third coordinate.
  TransposeMatrix(T, G);

  if (image->realSpace != isRealSpace) {
    // Only flags change here: voxels already in the array are neither transformed nor reordered.
    isRealSpace = image->realSpace;
    array->storageMode = isRealSpace ? kRealSpaceStorage : kReciprocalSpaceStorage;
    if (sectionImage) sectionImage->realSpace = isRealSpace;
  }
  if (pixels->complex && !array->isComplex) {
    array->MakeComplex();
    isComplex = true;
    if (sectionImage) RebuildSectionImage(angle);  // the buffer was replaced
  }
  const bool complex = array->isComplex;
  const int hx = nx / 2, hy = ny / 2, hz = nz / 2, hw = w / 2, hh = h / 2;
  // Taken only now, because making the array complex above replaces its buffer.
  float* voxels = array->data;
  float* weights = fillWeights->data;

  if (complex && pixels->complex && !(isRealSpace && image->realSpace)) {
    for (int j = 0; j < h; ++j) {
      // Turns a buffer index into a signed frequency: with h = 8, row 5 stands for -3.
      const int ky = j > hh ? j - h : j;
      for (int i = 0; i < w; ++i) {
        const int kx = i > hw ? i - w : i;
        const float px = float(G(0, 0) * kx + G(0, 1) * ky);
        const float py = float(G(1, 0) * kx + G(1, 1) * ky);
        const float pz = float(G(2, 0) * kx + G(2, 1) * ky);
        const int ix = inear(px), iy = inear(py), iz = inear(pz);
        // In reciprocal space a value is added only when it falls within 0.01 of a grid point on
        // all three axes. The others are left out, not interpolated.
        if (std::fabs(px - float(ix)) > 0.01f || std::fabs(py - float(iy)) > 0.01f || std::fabs(pz - float(iz)) > 0.01f)
          continue;
        // The same range as the signed frequencies of an even axis: for nx = 8, from -3 to 4.
        if (!(-hx < ix && ix <= hx && -hy < iy && iy <= hy && -hz < iz && iz <= hz)) continue;
        const int64_t bx = ix < 0 ? ix + nx : ix, by = iy < 0 ? iy + ny : iy, bz = iz < 0 ? iz + nz : iz;
        if (bx >= nx || by >= ny || bz >= nz) continue;  // an axis of 1
        const int64_t at = bx + nx * (by + ny * bz);
        const float* v = pixels->GetRealHK(kx, ky);
        voxels[2 * at] += v[0];
        voxels[2 * at + 1] += v[1];
        weights[at] += 1.0f;
      }
    }
  } else if (isRealSpace) {
    // A real image into a complex volume goes in with zero imaginary parts.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // Real-space positions are measured from the middle of the image and moved to the middle
        // of the volume. y runs the other way: with no tilt, row hh + 1 lands on row hy - 1.
        const double u = i - hw, v = j - hh;
        const float x = float(G(0, 0) * u + G(0, 1) * v + hx);
        const float y = float(hy - (G(1, 0) * u + G(1, 1) * v));
        const float z = float(G(2, 0) * u + G(2, 1) * v + hz);
        // Each pixel goes to its nearest voxel. Several can land on the same one, which the
        // weights account for; those outside the volume are skipped.
        const int ix = inear(x), iy = inear(y), iz = inear(z);
        if (ix < 0 || ix >= nx || iy < 0 || iy >= ny || iz < 0 || iz >= nz) continue;
        const int64_t at = ix + int64_t(nx) * (iy + int64_t(ny) * iz);
        const int64_t from = i + int64_t(w) * j;
        if (complex) {
          voxels[2 * at] += pixels->complex ? pixels->data[2 * from] : pixels->data[from];
          voxels[2 * at + 1] += pixels->complex ? pixels->data[2 * from + 1] : 0.0f;
        } else {
          voxels[at] += pixels->data[from];
        }
        weights[at] += 1.0f;
      }
  }
  // A real image in reciprocal space has no frequencies to insert.
  if (sectionImage) sectionImage->pixelArray->MarkStatisticsChanged();
}

// Turns the sums into means and ends the fill. The weights are deleted, so a second call is
// refused until InitializeFill.
void TImage3D::EndFill() {
  if (!FillReady("Ending the fill of the 3D image")) return;
  float* weights = fillWeights->data;
  // Takes off the starting 1 where planes arrived. A voxel that began at 0 and got three values
  // with the sum 12 has weight 4, which becomes 3, and ends as 4. An untouched voxel keeps weight
  // 1 and its value.
  for (int64_t i = 0; i < fillWeights->voxelCount; ++i)
    if (weights[i] > 1.0f) weights[i] -= 1.0f;
  *array /= *fillWeights;
  delete fillWeights;
  fillWeights = nullptr;
  if (sectionImage) sectionImage->pixelArray->MarkStatisticsChanged();
}
