/*
 * Reads parts of an HDF5 dataset in the file's element order and turns them into floats with x
 * varying fastest. A block goes through ReadHDFBlock and then ReorderHDFBlock, a single plane
 * through ReadHDFPlane and then ConvertHDFPlane. The two steps of a pair share a raw buffer that
 * the caller allocates, and they must be given matching sizes and element types. Block reads are
 * split into slabs along the first dimension, and HDF5ReadIsSafe is asked before each read.
 */
#include "hdf5/HDFVolumeBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hdf5/HDF5Support.h"
#include "volume/VolumeProgress.h"

size_t THDFBlock::Planes() const {
  size_t p = 1;
  for (size_t i = 2; i < count.size(); ++i) p *= size_t(count[i]);
  return p;
}

THDFBlockResult ReadHDFBlock(hid_t dataset, hid_t memType, size_t memSize, const THDFBlock& block, char* raw,
                             TVolumeProgress* progress, QString* why) {
  const hsize_t W = block.count[0];
  const size_t row = size_t(block.count[1]) * block.Planes();  // elements per index of the first dimension
  THid fileSpace(H5Dget_space(dataset));
  if (!fileSpace.valid()) return THDFBlockResult::Failed;
  // Slabs of about 16 MB, whole chunks along the first dimension so that no
  // chunk is read twice.
  hsize_t rows = std::max<hsize_t>(1, hsize_t((size_t(16) << 20) / std::max<size_t>(1, row * memSize)));
  THid plist(HDF5CreationProperties(dataset));
  if (plist.valid() && H5Pget_layout(plist) == H5D_CHUNKED) {
    std::vector<hsize_t> chunk(block.count.size(), 1);
    // Rounds the slab down to whole chunks, or up to one chunk if a chunk is larger. A row of
    // 51200 two-byte elements gives 163 rows in 16 MB; with chunks of 32 rows that becomes 160.
    // The slabs line up with the chunks when the block starts on a chunk boundary, as it does at
    // index 0.
    if (H5Pget_chunk(plist, int(chunk.size()), chunk.data()) >= 0 && chunk[0] > 0)
      rows = std::max<hsize_t>(chunk[0], rows / chunk[0] * chunk[0]);
  }
  // Drops errors left by the layout queries, so that a later report shows only the read's own.
  H5Eclear2(H5E_DEFAULT);
  std::vector<hsize_t> start = block.start, count = block.count;
  for (hsize_t x0 = 0; x0 < W; x0 += rows) {
    const hsize_t k = std::min(rows, W - x0);
    start[0] = block.start[0] + x0;
    count[0] = k;
    // Memory is one flat run of k * row elements; HDF5 pairs it with the file selection by element
    // count and order, so the slabs follow each other in raw without gaps.
    hsize_t memDims[1] = {hsize_t(k * row)};
    THid memSpace(H5Screate_simple(1, memDims, nullptr));
    if (!HDF5ReadIsSafe(dataset, start.data(), count.data(), why)) return THDFBlockResult::Failed;
    if (H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) < 0 ||
        H5Dread(dataset, memType, memSpace, fileSpace, H5P_DEFAULT, raw + size_t(x0) * row * memSize) < 0)
      return THDFBlockResult::Failed;
    // A cancel takes effect between slabs; raw then holds only the slabs read so far.
    if (progress && !progress->Step(int64_t(x0 + k))) return THDFBlockResult::Cancelled;
  }
  return THDFBlockResult::Done;
}

namespace {

template <class T>
void Reorder(const T* src, const THDFBlock& block, float* out, size_t stride) {
  // Element (x, y) of plane m lies at x * H * P + y * P + offset[m] in the source.
  const size_t W = size_t(block.count[0]), H = size_t(block.count[1]), P = block.Planes();
  // Where plane m lies among the trailing elements of one (x, y): the file
  // varies the last dimension fastest, the planes the third.
  std::vector<size_t> offset(P, 0);
  for (size_t m = 0; m < P; ++m) {
    size_t rest = m, t = 0;
    std::vector<size_t> k(block.count.size(), 0);
    for (size_t i = 2; i < block.count.size(); ++i) {
      // Index of plane m in each further dimension, the third varying fastest. With counts 3 and
      // 4, m = 5 gives the indices 2 and 1, and the offset formed below is 2 * 4 + 1 = 9.
      k[i] = rest % size_t(block.count[i]);
      rest /= size_t(block.count[i]);
    }
    for (size_t i = 2; i < block.count.size(); ++i) t = t * size_t(block.count[i]) + k[i];
    offset[m] = t;
  }
  // Sixteen x at a time: sixteen sequential read streams, one written line per (y, m).
  constexpr size_t kTile = 16;
  const size_t xStride = H * P;
  for (size_t x0 = 0; x0 < W; x0 += kTile) {
    const size_t x1 = std::min(W, x0 + kTile);
    for (size_t y = 0; y < H; ++y) {
      const T* base = src + x0 * xStride + y * P;
      for (size_t m = 0; m < P; ++m) {
        const T* s = base + offset[m];
        float* d = out + ((m * H + y) * W + x0) * stride;
        // Reading jumps a whole row of the first dimension per step while writing is contiguous
        // when stride is 1, which is why x is tiled.
        for (size_t x = x0; x < x1; ++x, s += xStride, d += stride) *d = float(*s);
      }
    }
  }
}

}  // namespace

// The element type must be the one the block was read with, since it decides how raw is
// interpreted; a type not listed leaves out untouched.
void ReorderHDFBlock(const char* raw, ImageDataType type, const THDFBlock& block, float* out, size_t stride) {
  switch (type) {
    case kInt8Data: Reorder(reinterpret_cast<const int8_t*>(raw), block, out, stride); break;
    case kUInt8Data: Reorder(reinterpret_cast<const uint8_t*>(raw), block, out, stride); break;
    case kInt16Data: Reorder(reinterpret_cast<const int16_t*>(raw), block, out, stride); break;
    case kUInt16Data: Reorder(reinterpret_cast<const uint16_t*>(raw), block, out, stride); break;
    case kInt32Data: Reorder(reinterpret_cast<const int32_t*>(raw), block, out, stride); break;
    case kUInt32Data: Reorder(reinterpret_cast<const uint32_t*>(raw), block, out, stride); break;
    case kFloatData: Reorder(reinterpret_cast<const float*>(raw), block, out, stride); break;
    case kDoubleData: Reorder(reinterpret_cast<const double*>(raw), block, out, stride); break;
    default: break;
  }
}

namespace {

// N is a compile-time size, so each copy can become a plain load and store instead of a library
// call.
template <size_t N>
void Pick(const char* slab, size_t elements, size_t step, size_t first, char* out) {
  const char* s = slab + first * N;
  for (size_t i = 0; i < elements; ++i, s += step * N, out += N) std::memcpy(out, s, N);
}

}  // namespace

bool ReadHDFPlane(hid_t dataset, hid_t memType, size_t memSize, const std::vector<hsize_t>& dims,
                  const std::vector<hsize_t>& start, char* out, QString* why, int xDim, int yDim) {
  const size_t rank = dims.size();
  THid fileSpace(H5Dget_space(dataset));
  if (!fileSpace.valid()) return false;
  // A scalar has no dimensions to select, so its one element is read whole.
  if (rank == 0) {
    if (!HDF5ReadIsSafe(dataset, nullptr, nullptr, why)) return false;
    return H5Dread(dataset, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out) >= 0;
  }
  const size_t W = size_t(dims[size_t(xDim)]), H = yDim >= 0 && size_t(yDim) < rank ? size_t(dims[size_t(yDim)]) : 1;
  size_t trailing = 1, first = 0;
  const bool plain = xDim == 0 && (yDim == 1 || rank == 1);
  for (size_t i = 2; i < rank && plain; ++i) {
    trailing *= size_t(dims[i]);
    // Position of the plane among the trailing elements: extents 3 and 4 with start 2 and 1 give 2
    // * 4 + 1 = 9 out of 12.
    first = first * size_t(dims[i]) + size_t(start[i]);
  }
  std::vector<hsize_t> s(rank, 0), c(rank, 1);
  // With one trailing element the plane is already contiguous, and with more than 64 whole slabs
  // would fetch far more than is wanted. Other axes do not fit the picking below, which assumes x
  // and y come first.
  if (!plain || trailing == 1 || trailing > 64) {
    s = start;
    s[size_t(xDim)] = 0, c[size_t(xDim)] = dims[size_t(xDim)];
    if (yDim >= 0 && size_t(yDim) < rank) s[size_t(yDim)] = 0, c[size_t(yDim)] = dims[size_t(yDim)];
    hsize_t n[1] = {hsize_t(W * H)};
    THid memSpace(H5Screate_simple(1, n, nullptr));
    if (!HDF5ReadIsSafe(dataset, s.data(), c.data(), why)) return false;
    return H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, s.data(), nullptr, c.data(), nullptr) >= 0 &&
           H5Dread(dataset, memType, memSpace, fileSpace, H5P_DEFAULT, out) >= 0;
  }
  const size_t row = H * trailing;  // elements of one index of the first dimension
  // At least one row, however large. For 2048 x 2048 x 4 floats a row is 32768 bytes, so a slab
  // holds 256 rows.
  const size_t rows = std::max<size_t>(1, (size_t(8) << 20) / std::max<size_t>(1, row * memSize));
  std::vector<char> slab(std::min(rows, W) * row * memSize);
  // The slab takes all but the first dimension whole; the wanted plane enters only through first.
  for (size_t i = 1; i < rank; ++i) c[i] = dims[i];
  for (size_t x0 = 0; x0 < W; x0 += rows) {
    const size_t k = std::min(rows, W - x0);
    s[0] = x0;
    c[0] = k;
    hsize_t n[1] = {hsize_t(k * row)};
    THid memSpace(H5Screate_simple(1, n, nullptr));
    if (!HDF5ReadIsSafe(dataset, s.data(), c.data(), why)) return false;
    if (H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, s.data(), nullptr, c.data(), nullptr) < 0 ||
        H5Dread(dataset, memType, memSpace, fileSpace, H5P_DEFAULT, slab.data()) < 0)
      return false;
    char* o = out + x0 * H * memSize;
    switch (memSize) {
      case 1: Pick<1>(slab.data(), k * H, trailing, first, o); break;
      case 2: Pick<2>(slab.data(), k * H, trailing, first, o); break;
      case 4: Pick<4>(slab.data(), k * H, trailing, first, o); break;
      case 8: Pick<8>(slab.data(), k * H, trailing, first, o); break;
      default: return false;
    }
  }
  return true;
}

namespace {

template <class T>
void ConvertPlane(const T* src, size_t W, size_t H, bool columnMajor, float* out, size_t stride) {
  // columnMajor means that y varies fastest in the source: with H = 3, pixel (2, 1) is read from
  // element 2 * 3 + 1 = 7.
  for (size_t y = 0; y < H; ++y)
    for (size_t x = 0; x < W; ++x) out[(y * W + x) * stride] = float(src[columnMajor ? x * H + y : y * W + x]);
}

}  // namespace

void ConvertHDFPlane(const char* raw, ImageDataType type, size_t W, size_t H, bool columnMajor, float* out,
                     size_t stride) {
  switch (type) {
    case kInt8Data: ConvertPlane(reinterpret_cast<const int8_t*>(raw), W, H, columnMajor, out, stride); break;
    case kUInt8Data: ConvertPlane(reinterpret_cast<const uint8_t*>(raw), W, H, columnMajor, out, stride); break;
    case kInt16Data: ConvertPlane(reinterpret_cast<const int16_t*>(raw), W, H, columnMajor, out, stride); break;
    case kUInt16Data: ConvertPlane(reinterpret_cast<const uint16_t*>(raw), W, H, columnMajor, out, stride); break;
    case kInt32Data: ConvertPlane(reinterpret_cast<const int32_t*>(raw), W, H, columnMajor, out, stride); break;
    case kUInt32Data: ConvertPlane(reinterpret_cast<const uint32_t*>(raw), W, H, columnMajor, out, stride); break;
    case kFloatData: ConvertPlane(reinterpret_cast<const float*>(raw), W, H, columnMajor, out, stride); break;
    case kDoubleData: ConvertPlane(reinterpret_cast<const double*>(raw), W, H, columnMajor, out, stride); break;
    default: break;
  }
}
