// TArray3D: buffers, construction, access, storage orders, tiling, transforms and
// statistics. The element-wise mathematics is in TArray3DFunctions.cpp.
#include "volume/TArray3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/UserMessages.h"
#include "numeric/FFTPlans.h"
#include "numeric/VectorLib.h"
#include "numeric/VectorRoutines.h"
#include "volume/Array3DBuffer.h"

namespace {

// Keeps voxels in one contiguous float buffer whose meaning rests on shared state: the sizes,
// isComplex and storageMode. Changes of kind or size mostly build a second buffer from the old one
// and hand it to Adopt, which frees the old one; ConvertToFloat and the storage shifts write into
// the buffer already there. The transforms make real data complex and merely label the result as
// reciprocal order. The voxel readers then undo that order by index arithmetic, while the Convert
// methods move the data itself. Several loops trust isComplex without testing it, so the kind has
// to suit the routine that is called.
const char* const kOutOfMemory = "Out of Memory";
const char* const kNegativeSize = "A 3D array cannot have a negative size";

// Voxels of an nx x ny x nz array; throws for negative sizes and for counts whose
// complex buffer could not be addressed.
int64_t CheckedVoxelCount(int x, int y, int z) {
  if (x < 0 || y < 0 || z < 0) throw kNegativeSize;
  // Worked out in double because the integer product of three sizes can pass 64 bits. With 2^20
  // voxels along each axis the buffer would need 2^63 bytes, above the 2^62 limit, so it is
  // refused. What passes has at most 2^59 voxels, and the integer product below cannot overflow.
  const double floats = 2.0 * x * y * z;
  if (floats * sizeof(float) > 0x1p62) throw kOutOfMemory;
  return static_cast<int64_t>(x) * y * z;
}

// Non-negative remainder.
inline int Wrap(int v, int n) {
  // The % operator takes the sign of v, so -1 % 4 is -1 and becomes 3 here. n must be positive;
  // callers rule out empty arrays first.
  const int r = v % n;
  return r < 0 ? r + n : r;
}

// Copies a row of n elements of es floats rotated so that dst[(x - shift) mod n] =
// src[x] for 0 <= shift <= n.
inline void RotateRow(const float* src, float* dst, int n, int shift, int es) {
  // With n = 5 and shift = 2 the row 0 1 2 3 4 becomes 2 3 4 0 1: head covers the three elements
  // moved to the front. The ranges must not overlap because memcpy is used, so callers read from a
  // copy.
  const std::size_t head = static_cast<std::size_t>(n - shift) * es;
  std::memcpy(dst, src + static_cast<std::size_t>(shift) * es, head * sizeof(float));
  std::memcpy(dst + head, src, static_cast<std::size_t>(shift) * es * sizeof(float));
}

}  // namespace

// ---- buffers --------------------------------------------------------------------------

void TArray3D::Allocate(int64_t nFloats, bool zero) {
  // Overwrites data without freeing it, which is right only in a constructor, where data is still
  // null. Adopt is the way to replace an existing buffer.
  data = TArray::NewBuffer(static_cast<std::size_t>(nFloats));
  if (zero && nFloats > 0) std::memset(data, 0, static_cast<std::size_t>(nFloats) * sizeof(float));
}

// Frees the old buffer at once, so whatever is still needed from it must be read before this call.
// Sizes and voxelCount are not touched; a caller that changes them sets them itself.
void TArray3D::Adopt(float* buffer, bool complex) {
  TArray::DeleteBuffer(data);
  data = buffer;
  isComplex = complex;
}

// ---- construction -------------------------------------------------------------------

TArray3D::TArray3D(int x, int y, int z, ArrayDataType type, const float* values)
    : voxelCount(CheckedVoxelCount(x, y, z)), nx(x), ny(y), nz(z), isComplex(type == kComplexArray) {
  // The initialisers have already set voxelCount and isComplex, from which FloatCount takes the
  // buffer size. Turning bad_alloc into a text lets a caller catch one exception type for bad
  // sizes and for lack of memory.
  try {
    Allocate(FloatCount(), values == nullptr);
  } catch (const std::bad_alloc&) {
    throw kOutOfMemory;
  }
  if (values && FloatCount() > 0) std::memcpy(data, values, static_cast<std::size_t>(FloatCount()) * sizeof(float));
}

TArray3D::TArray3D(int x, int y, int z, ArrayDataType type, Unfilled)
    : voxelCount(CheckedVoxelCount(x, y, z)), nx(x), ny(y), nz(z), isComplex(type == kComplexArray) {
  try {
    Allocate(FloatCount(), false);
  } catch (const std::bad_alloc&) {
    throw kOutOfMemory;
  }
}

// The pointer is dereferenced straight away, so it must not be null.
TArray3D::TArray3D(const TArray3D* other) : TArray3D(*other) {}

TArray3D::TArray3D(const TArray3D& other)
    : TObject(),
      voxelCount(other.voxelCount),
      nx(other.nx),
      ny(other.ny),
      nz(other.nz),
      isComplex(other.isComplex),
      storageMode(other.storageMode) {
  try {
    Allocate(FloatCount(), false);
  } catch (const std::bad_alloc&) {
    throw kOutOfMemory;
  }
  // A deep copy: both arrays own separate buffers, which the destructor depends on, since each one
  // frees its own.
  if (FloatCount() > 0) std::memcpy(data, other.data, static_cast<std::size_t>(FloatCount()) * sizeof(float));
}

TArray3D::TArray3D(const TArray3D* realPart, const TArray3D* imaginaryPart)
    : voxelCount(realPart->voxelCount),
      nx(realPart->nx),
      ny(realPart->ny),
      nz(realPart->nz),
      isComplex(true),
      storageMode(realPart->storageMode) {
  // Reading past the second array's buffer is never right: refuse instead.
  if (imaginaryPart->FloatCount() < voxelCount) throw "The two parts of a complex 3D array differ in size";
  try {
    Allocate(FloatCount(), false);
  } catch (const std::bad_alloc&) {
    throw kOutOfMemory;
  }
  const float* re = realPart->data;
  const float* im = imaginaryPart->data;
  // Interleaves by float index, whatever the kind of the sources: parts 1 2 and 5 6 give 1 5 2 6.
  for (int64_t i = 0; i < voxelCount; ++i) {
    data[2 * i] = re[i];
    data[2 * i + 1] = im[i];
  }
}

TArray3D::~TArray3D() { TArray::DeleteBuffer(data); }

// ---- access ---------------------------------------------------------------------------

TArray* TArray3D::GetArray(int z) const {
  if (z < 0 || z >= nz) return nullptr;
  // Counted in floats: section 2 of a complex 4 x 3 array starts at 2 * 4 * 3 * 2 = 48. The
  // product is widened first, since it can exceed 32 bits.
  const int64_t offset = static_cast<int64_t>(z) * nx * ny * (isComplex ? 2 : 1);
  auto* section = new TArray(nx, ny, isComplex ? kComplexArray : kRealArray, data + offset);
  section->storageMode = storageMode;
  return section;
}

void TArray3D::SetData(const float* values, int x, int y, int z) {
  if (x < 0 || y < 0 || z < 0) {
    PutMessage(kNegativeSize);
    return;
  }
  // An x of 0 means keep the present sizes, and values must then hold FloatCount() floats of the
  // current array.
  if (x != 0 && (x != nx || y != ny || z != nz)) {
    const int64_t count = CheckedVoxelCount(x, y, z);
    // Allocated before any member changes, so an exception here or from the count check leaves the
    // old array usable.
    float* buffer = TArray::NewBuffer(static_cast<std::size_t>(isComplex ? 2 * count : count));
    Adopt(buffer, isComplex);
    nx = x;
    ny = y;
    nz = z;
    voxelCount = count;
  }
  const std::size_t bytes = static_cast<std::size_t>(FloatCount()) * sizeof(float);
  if (bytes == 0) return;
  // values must not point into this array's own buffer: a change of size has just freed it, and
  // without one memcpy would get overlapping ranges.
  if (values)
    std::memcpy(data, values, bytes);
  else
    std::memset(data, 0, bytes);
}

void TArray3D::SetVoxel(float x, float y, float z, float value) {
  // The negated tests also turn NaN positions away.
  if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f) || x > nx - 1 || y > ny - 1 || z > nz - 1) return;
  // Positions are not negative here, so the cast rounds down. Only x and y are spread; z = 2.7
  // simply writes to section 2.
  const int ix = static_cast<int>(x), iy = static_cast<int>(y), iz = static_cast<int>(z);
  const float fx = x - ix, fy = y - iy;
  float* p = data + ix + static_cast<int64_t>(nx) * (iy + static_cast<int64_t>(ny) * iz);
  // At the last column or row there is no neighbour. Without these tests p[1] would be the first
  // voxel of the next row, or lie past the end of the buffer.
  const bool right = ix < nx - 1, below = iy < ny - 1;
  // The four weights add up to 1. For fx = 0.25, fy = 0.5 and value 8 the voxels become 3, 1, 3
  // and 1. They replace what was stored there and are not added to it.
  p[0] = static_cast<float>((1.0 - fx) * (1.0 - fy) * value);
  if (right) p[1] = static_cast<float>(fx * (1.0 - fy) * value);
  if (below) p[nx] = static_cast<float>((1.0 - fx) * fy * value);
  if (right && below) p[nx + 1] = fx * fy * value;
}

void TArray3D::SetVoxel(float x, float y, float z, const Cmplx& value) {
  if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f) || x > nx - 1 || y > ny - 1 || z > nz - 1) return;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y), iz = static_cast<int>(z);
  const float fx = x - ix, fy = y - iy;
  float* p = data + 2 * (ix + static_cast<int64_t>(nx) * (iy + static_cast<int64_t>(ny) * iz));
  const bool right = ix < nx - 1, below = iy < ny - 1;
  // One weight scales both parts, so the phase of value is the same in each voxel that gets a
  // nonzero share. Offsets below are in floats: 2 per voxel, 2 nx per row.
  auto put = [&](float* q, double w) {
    q[0] = static_cast<float>(w * value.re);
    q[1] = static_cast<float>(w * value.im);
  };
  put(p, (1.0 - fx) * (1.0 - fy));
  if (right) put(p + 2, fx * (1.0 - fy));
  if (below) put(p + 2L * nx, (1.0 - fx) * fy);
  if (right && below) put(p + 2L * nx + 2, fx * fy);
}

namespace {

// Trilinear sample of sample(bx, by, bz) at a logical position, the two samples of an
// axis coinciding at its last voxel. Positions are clamped into the array.
template <class Sample>
float Trilinear(const TArray3D& a, float x, float y, float z, Sample sample) {
  // Without this an axis of size 0 would clamp to -1 and index before the buffer.
  if (a.voxelCount == 0) return 0.0f;
  // NaN fails the comparison and lands on 0, so the casts to int below get a number within range.
  auto clamp = [](float v, int n) { return v >= 0.0f ? std::min(v, static_cast<float>(n - 1)) : 0.0f; };
  x = clamp(x, a.nx);
  y = clamp(y, a.ny);
  z = clamp(z, a.nz);
  const int ix = static_cast<int>(x), iy = static_cast<int>(y), iz = static_cast<int>(z);
  const double fx = x - ix, fy = y - iy, fz = z - iz;
  // Keeps the second sample inside the array at the last voxel, where the clamp has made the
  // fraction 0 and its weight vanishes.
  const int jx = ix + 1 == a.nx ? ix : ix + 1;
  const int jy = iy + 1 == a.ny ? iy : iy + 1;
  const int jz = iz + 1 == a.nz ? iz : iz + 1;
  // Logical to buffer positions.
  int bx[2] = {ix, jx}, by[2] = {iy, jy}, bz[2] = {iz, jz};
  if (a.storageMode == kReciprocalSpaceStorage) {
    for (int k = 0; k < 2; ++k) {
      // Both neighbours are wrapped separately because adjacent logical voxels can lie at opposite
      // ends of the buffer: with nx = 4, logical 1 and 2 are buffer 3 and 0.
      bx[k] = Wrap(bx[k] - a.nx / 2, a.nx);
      by[k] = Wrap(by[k] - a.ny / 2, a.ny);
      bz[k] = Wrap(bz[k] - a.nz / 2, a.nz);
    }
  }
  double plane[2];
  for (int k = 0; k < 2; ++k) {
    // Interpolates along x on two rows, then between the rows along y, once for each of the two
    // sections; the last step blends the sections along z.
    const double r0 = (1.0 - fx) * sample(bx[0], by[0], bz[k]) + fx * sample(bx[1], by[0], bz[k]);
    const double r1 = (1.0 - fx) * sample(bx[0], by[1], bz[k]) + fx * sample(bx[1], by[1], bz[k]);
    plane[k] = (1.0 - fy) * r0 + fy * r1;
  }
  return static_cast<float>((1.0 - fz) * plane[0] + fz * plane[1]);
}

}  // namespace

float TArray3D::GetVoxelAmplitude(float x, float y, float z) const {
  // The modulus is taken at each voxel before interpolating, so opposite phases do not cancel:
  // halfway between 1 and -1 in a complex array the result is 1. Real values keep their sign, and
  // there the result is 0.
  return Trilinear(*this, x, y, z, [this](int bx, int by, int bz) -> double {
    const int64_t i = bx + static_cast<int64_t>(nx) * (by + static_cast<int64_t>(ny) * bz);
    if (!isComplex) return data[i];
    const float re = data[2 * i], im = data[2 * i + 1];
    return std::sqrt(re * re + im * im);
  });
}

float TArray3D::GetVoxelIntensity(float x, float y, float z) const {
  // Squares first and interpolates afterwards: halfway between real voxels 0 and 2 this gives 2,
  // whereas squaring the interpolated amplitude would give 1.
  return Trilinear(*this, x, y, z, [this](int bx, int by, int bz) -> double {
    const int64_t i = bx + static_cast<int64_t>(nx) * (by + static_cast<int64_t>(ny) * bz);
    if (!isComplex) return static_cast<double>(data[i]) * data[i];
    const float re = data[2 * i], im = data[2 * i + 1];
    return re * re + im * im;
  });
}

// ---- element kind ---------------------------------------------------------------------

void TArray3D::MakeComplex() {
  if (isComplex) return;
  float* buffer = TArray::NewBuffer(static_cast<std::size_t>(2 * voxelCount));
  for (int64_t i = 0; i < voxelCount; ++i) {
    buffer[2 * i] = data[i];
    buffer[2 * i + 1] = 0.0f;
  }
  // voxelCount stays as it is because it counts voxels, not floats; the flag alone makes
  // FloatCount double.
  Adopt(buffer, true);
}

void TArray3D::MakeReal() {
  if (!isComplex) return;
  float* buffer = TArray::NewBuffer(static_cast<std::size_t>(voxelCount));
  for (int64_t i = 0; i < voxelCount; ++i) buffer[i] = data[2 * i];
  Adopt(buffer, false);
}

void TArray3D::ConvertToFloat() {
  if (!isComplex) return;
  // Safe in place only in ascending order: element i is read from 2i, which is never behind the
  // write position, so no real part is overwritten before it is read. The buffer keeps its old
  // allocation, with the second half no longer counted by FloatCount.
  for (int64_t i = 0; i < voxelCount; ++i) data[i] = data[2 * i];
  isComplex = false;
}

// ---- storage order --------------------------------------------------------------------

namespace {

// Moves every voxel by half of each size: buffer (x, y, z) goes to
// ((x - hx) mod nx, (y - hy) mod ny, (z - hz) mod nz), or back when undoing.
void ShiftByHalves(TArray3D& a, bool undo) {
  // Also keeps Wrap from dividing by a size of 0.
  if (a.voxelCount == 0) return;
  // Rows land on places whose contents are still to be moved, so the source has to be a separate
  // copy.
  const Array3DBuffer copy(a.data, a.FloatCount());
  const int es = a.isComplex ? 2 : 1;
  const int nx = a.nx, ny = a.ny, nz = a.nz;
  const int hx = nx / 2, hy = ny / 2, hz = nz / 2;
  const int64_t row = static_cast<int64_t>(nx) * es;
  for (int z = 0; z < nz; ++z) {
    const int wz = Wrap(z - hz, nz);
    for (int y = 0; y < ny; ++y) {
      const int wy = Wrap(y - hy, ny);
      const int64_t plain = row * (static_cast<int64_t>(z) * ny + y);
      const int64_t moved = row * (static_cast<int64_t>(wz) * ny + wy);
      // Undoing rotates by the rest of the row, nx - hx, because hx twice is a full turn only for
      // even sizes. With nx = 5 the forward shift of 2 gives 2 3 4 0 1, and a shift of 3 restores
      // 0 1 2 3 4.
      if (undo)
        RotateRow(copy.data() + moved, a.data + plain, nx, nx - hx, es);
      else
        RotateRow(copy.data() + plain, a.data + moved, nx, hx, es);
    }
  }
}

}  // namespace

void TArray3D::ConvertToReciprocalSpaceStorage() {
  // Makes a repeated call harmless; a second shift would move the data away from the order the
  // mode stands for.
  if (storageMode == kReciprocalSpaceStorage) return;
  storageMode = kReciprocalSpaceStorage;
  ShiftByHalves(*this, false);
}

// After a forward transform, which has already set the reciprocal mode, this moves frequency zero
// from element 0 to the centre voxel (nx/2, ny/2, nz/2).
void TArray3D::ConvertToRealSpaceStorage() {
  if (storageMode == kRealSpaceStorage) return;
  storageMode = kRealSpaceStorage;
  ShiftByHalves(*this, true);
}

void TArray3D::ConvertStorage(StorageMode mode) {
  // The previous mode is not consulted, so calling this twice with the same mode moves the data
  // twice. For an empty array or another mode value only the label changes.
  storageMode = mode;
  if (voxelCount == 0 || (mode != kRealSpaceStorage && mode != kReciprocalSpaceStorage)) return;
  const Array3DBuffer copy(data, FloatCount());
  const int es = isComplex ? 2 : 1;
  const int hx = nx / 2, hy = ny / 2, hz = nz / 2;
  const int64_t row = static_cast<int64_t>(nx) * es;
  for (int z = 0; z < nz; ++z) {
    // The reflection is its own inverse, so both directions share it: with nz = 4 the sections 0 1
    // 2 3 map to 2 1 0 3. Only the shift along x needs a different amount for each direction.
    const int mz = Wrap(hz - z, nz);
    for (int y = 0; y < ny; ++y) {
      const int my = Wrap(hy - y, ny);
      const int64_t here = row * (static_cast<int64_t>(z) * ny + y);
      const int64_t there = row * (static_cast<int64_t>(mz) * ny + my);
      if (mode == kReciprocalSpaceStorage)
        // (x, y, z) receives ((x - hx) mod nx, (hy - y) mod ny, (hz - z) mod nz).
        RotateRow(copy.data() + there, data + here, nx, nx - hx, es);
      else
        // The copy's (x, y, z) goes to ((x - hx) mod nx, (hy - y) mod ny, (hz - z) mod nz).
        RotateRow(copy.data() + here, data + there, nx, hx, es);
    }
  }
}

// ---- tiling ---------------------------------------------------------------------------

void TArray3D::Repeat(int rx, int ry, int rz) {
  if (rx <= 0 || ry <= 0 || rz <= 0 || (rx == 1 && ry == 1 && rz == 1)) return;
  const int64_t wx = static_cast<int64_t>(nx) * rx, wy = static_cast<int64_t>(ny) * ry,
                wz = static_cast<int64_t>(nz) * rz;
  // Tested on the 64-bit products because the sizes are stored as 32-bit integers and the casts
  // below would otherwise cut them off.
  if (wx > INT32_MAX || wy > INT32_MAX || wz > INT32_MAX) {
    PutMessage("The repeated 3D array would be too large");
    return;
  }
  const int64_t count = CheckedVoxelCount(static_cast<int>(wx), static_cast<int>(wy), static_cast<int>(wz));
  const int es = isComplex ? 2 : 1;
  float* buffer = TArray::NewBuffer(static_cast<std::size_t>(count * es));
  const std::size_t oldRow = static_cast<std::size_t>(nx) * es;
  const std::size_t newRow = static_cast<std::size_t>(wx) * es;
  const std::size_t newSection = newRow * static_cast<std::size_t>(wy);
  if (count > 0) {
    for (int z = 0; z < nz; ++z) {
      float* section = buffer + newSection * z;
      for (int y = 0; y < ny; ++y) {
        const float* src = data + oldRow * (static_cast<std::size_t>(z) * ny + y);
        // Builds the result in three stages. A 2 x 2 x 1 array repeated 3, 2, 2 times first gets
        // rows of 6, then its 2 rows are copied to make 4, and finally the finished section is
        // copied once.
        for (int k = 0; k < rx; ++k) std::memcpy(section + newRow * y + oldRow * k, src, oldRow * sizeof(float));
      }
      // Copies from the new buffer, whose first ny rows of this section must be complete by now.
      for (int k = 1; k < ry; ++k)
        std::memcpy(section + newRow * ny * k, section, newRow * ny * sizeof(float));
    }
    const std::size_t block = newSection * static_cast<std::size_t>(nz);
    for (int k = 1; k < rz; ++k) std::memcpy(buffer + block * k, buffer, block * sizeof(float));
  }
  Adopt(buffer, isComplex);
  // The sizes change only after the copying, since the loops above step through the old array with
  // the old nx, ny and nz.
  nx = static_cast<int>(wx);
  ny = static_cast<int>(wy);
  nz = static_cast<int>(wz);
  voxelCount = count;
}

// ---- transforms -----------------------------------------------------------------------

void TArray3D::FFT() {
  FFTW();
  storageMode = kReciprocalSpaceStorage;
}

void TArray3D::FFTW() {
  if (!isComplex && voxelCount > 0 && ny > 1) {
    // A real volume (or section): the half transform straight into the new complex
    // buffer, the other half from symmetry, instead of a complex transform of zero
    // imaginary parts.
    Array3DBuffer out(2 * voxelCount);
    auto* c = reinterpret_cast<fftwf_complex*>(out.data());
    fftwf_plan plan = nz > 1 ? AcquireRealToComplexPlan3D(nx, ny, nz, data, c) : AcquireRealToComplexPlan(nx, ny, data, c);
    // When no plan can be had, control falls through to the complex transform below, with this
    // array still real and unchanged in size.
    if (plan) {
      fftwf_execute_dft_r2c(plan, data, c);
      ReleasePlan(plan);
      // The real-to-complex transform yields only the part that is not redundant. The rest is the
      // complex conjugate at the opposite frequency and must be filled in before the buffer is
      // adopted as a full complex array.
      if (nz > 1)
        FillHermitianHalf3D(out.data(), nx, ny, nz);
      else
        FillHermitianHalf(out.data(), nx, ny);
      // release() gives up the local ownership, so the buffer outlives this scope and belongs to
      // the array alone.
      Adopt(out.release(), true);
      storageMode = kReciprocalSpaceStorage;
      return;
    }
  }
  // Also reached by real arrays with ny = 1; it does nothing when the array is already complex.
  MakeComplex();
  if (voxelCount > 0) {
    auto* c = reinterpret_cast<fftwf_complex*>(data);
    fftwf_plan plan = AcquireComplexPlan3D(nx, ny, nz, FFTW_FORWARD, c);
    if (plan) {
      fftwf_execute_dft(plan, c, c);
      ReleasePlan(plan);
    } else {
      PutMessage("The 3D Fourier transform could not be planned");
    }
  }
  storageMode = kReciprocalSpaceStorage;
}

void TArray3D::IFFT(bool keepComplex, bool normalise) {
  IFFTW(keepComplex, normalise);
  storageMode = kRealSpaceStorage;
}

void TArray3D::IFFTW(bool keepComplex, bool normalise) {
  MakeComplex();
  if (voxelCount > 0) {
    auto* c = reinterpret_cast<fftwf_complex*>(data);
    fftwf_plan plan = AcquireComplexPlan3D(nx, ny, nz, FFTW_BACKWARD, c);
    if (plan) {
      fftwf_execute_dft(plan, c, c);
      ReleasePlan(plan);
    } else {
      PutMessage("The 3D Fourier transform could not be planned");
    }
  }
  // Dropping the imaginary parts before scaling leaves half as many floats to scale. The count
  // below relies on this order, as it reads isComplex afterwards.
  if (!keepComplex) MakeReal();
  if (normalise && voxelCount > 0) {
    // A single row (ny 1) is transformed alone: it is normalised by its own length and
    // the sections it leaves alone keep their values, so the round trip holds.
    const bool line = ny == 1;
    // FFTW does not scale either direction, so a forward and a backward pass multiply a 4 x 4 x 2
    // array by 32, and 1/32 restores it.
    const float s = static_cast<float>(1.0 / (line ? static_cast<double>(nx) : static_cast<double>(voxelCount)));
    const int64_t n = line ? (isComplex ? 2L * nx : nx) : FloatCount();
    if (s != 0.0f) vDSP_vsmul(data, 1, &s, data, 1, static_cast<vDSP_Length>(n));
  }
  storageMode = kRealSpaceStorage;
}

// ---- statistics -----------------------------------------------------------------------

void TArray3D::Extrema(VolumeExtrema& result) const {
  // An empty array returns these start values, so min is then greater than max. NaN fails both
  // comparisons and is passed over.
  float lo = 1e20f, hi = -1e20f;
  for (int64_t i = 0; i < voxelCount; ++i) {
    const float v = data[i];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  result.min = lo;
  result.max = hi;
}

// Needs a complex array: two floats are read per voxel without a test of the kind.
void TArray3D::ComplexExtrema(ComplexVolumeExtrema& result) const {
  double iMin = 1e20, iMax = -1e20, rMin = 1e20, rMax = -1e20, jMin = 1e20, jMax = -1e20, pMin = 1e20, pMax = -1e20;
  for (int64_t i = 0; i < voxelCount; ++i) {
    const float re = data[2 * i], im = data[2 * i + 1];
    const double intensity = re * re + im * im;
    const double phase = std::atan2(im, re);
    // Tracks the squared modulus and takes the root once at the end, which gives the same extremes
    // because the root preserves order: a voxel (3, 4) counts as 25 and is reported as 5.
    iMin = std::min(iMin, intensity);
    iMax = std::max(iMax, intensity);
    rMin = std::min<double>(rMin, re);
    rMax = std::max<double>(rMax, re);
    jMin = std::min<double>(jMin, im);
    jMax = std::max<double>(jMax, im);
    pMin = std::min(pMin, phase);
    pMax = std::max(pMax, phase);
  }
  result.modulusMin = std::sqrt(iMin);
  result.modulusMax = std::sqrt(iMax);
  result.realMin = rMin;
  result.realMax = rMax;
  result.imaginaryMin = jMin;
  result.imaginaryMax = jMax;
  result.phaseMin = static_cast<float>(pMin);
  result.phaseMax = static_cast<float>(pMax);
}

namespace {

// The first voxel in buffer order that `better` prefers over all before it.
template <class Better>
float Extreme(const TArray3D& a, float start, Better better, int* x, int* y, int* z) {
  float best = start;
  int64_t at = 0;
  for (int64_t i = 0; i < a.voxelCount; ++i) {
    // Complex voxels are compared by squared modulus, and the root is taken only for the result.
    // The comparisons passed in are strict, so among equal values the first one keeps its place.
    const float v = a.isComplex ? a.data[2 * i] * a.data[2 * i] + a.data[2 * i + 1] * a.data[2 * i + 1] : a.data[i];
    if (better(v, best)) {
      best = v;
      at = i;
    }
  }
  const int64_t section = static_cast<int64_t>(a.nx) * a.ny;
  // Splits the linear index again: with nx = 4 and ny = 3, index 17 gives x = 17 % 4 = 1, y = (17
  // % 12) / 4 = 1 and z = 17 / 12 = 1. The section test avoids dividing by 0 in an empty array.
  if (x) *x = section > 0 ? static_cast<int>(at % a.nx) : 0;
  if (y) *y = section > 0 ? static_cast<int>((at % section) / a.nx) : 0;
  if (z) *z = section > 0 ? static_cast<int>(at / section) : 0;
  return a.isComplex ? std::sqrt(best) : best;
}

}  // namespace

float TArray3D::Min(int* x, int* y, int* z) const {
  return Extreme(*this, 1e20f, [](float v, float best) { return v < best; }, x, y, z);
}

float TArray3D::Max(int* x, int* y, int* z) const {
  return Extreme(*this, -1e20f, [](float v, float best) { return v > best; }, x, y, z);
}

float TArray3D::Mean() const {
  // An empty array has no values to average: 0, as the mean of nothing is
  // taken everywhere else (a NaN would spread into every later sum).
  if (voxelCount <= 0 || !data) return 0.0f;
  // A float sum would stall: from 2^24 on, adding 1 no longer changes it, and a 256 x 256 x 256
  // array of ones reaches exactly that.
  double sum = 0.0;
  if (isComplex) {
    for (int64_t i = 0; i < voxelCount; ++i) {
      const float re = data[2 * i], im = data[2 * i + 1];
      // Averages the moduli, not the complex values: voxels (1, 0) and (-1, 0) have mean 1.
      sum += std::sqrt(re * re + im * im);
    }
  } else {
    for (int64_t i = 0; i < voxelCount; ++i) sum += data[i];
  }
  return static_cast<float>(sum / static_cast<double>(voxelCount));
}

// FloatCount covers both parts of a complex voxel, so a single voxel (3, 4) has length 5.
double TArray3D::VectorLength() const { return std::sqrt(static_cast<double>(AV_vsumsq(data, FloatCount()))); }

// The near corner comes first, then the far one. The ends are exclusive, so a whole array is 0, 0,
// 0, nx, ny, nz and right - left is the width. Nothing is checked or reordered, and volume must
// not be null.
void SetVolume(Volume* volume, int left, int top, int front, int right, int bottom, int back) {
  volume->left = left;
  volume->top = top;
  volume->front = front;
  volume->right = right;
  volume->bottom = bottom;
  volume->back = back;
}
