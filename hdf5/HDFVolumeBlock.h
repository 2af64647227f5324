#pragma once
// Reading a block of a dataset (the first two dimensions whole, a range or one
// index in each further one) and turning it into x-fastest float voxels.
//
// The block is read in slabs along the first dimension, each one hyperslab
// into its own place of one buffer, so the dataset is scanned once whatever
// the number of planes; then the voxels are reordered so that voxel (x, y, m)
// holds dataset element [x][y][...] of plane m, the third dimension varying
// fastest through the planes.

#include <hdf5.h>

#include <QString>
#include <cstddef>
#include <vector>

#include "numeric/TArray.h"

class TVolumeProgress;

struct THDFBlock {
  std::vector<hsize_t> start;
  std::vector<hsize_t> count;  // count[0] = W and count[1] = H
  // Product of the counts beyond the first two.
  size_t Planes() const;
};

enum class THDFBlockResult { Done, Failed, Cancelled };

// Reads the block with the native memory type into `raw` (W x H x planes
// elements of memSize bytes, in the file's order). Progress counts rows of
// the first dimension; null for none. Each slab is checked before it is read
// (HDF5ReadIsSafe); a refusal gives its reason in `why`.
THDFBlockResult ReadHDFBlock(hid_t dataset, hid_t memType, size_t memSize, const THDFBlock& block, char* raw,
                             TVolumeProgress* progress, QString* why = nullptr);

// Converts the raw block to floats in x-fastest order: voxel (x, y, m) goes to
// out[((m * H + y) * W + x) * stride].
void ReorderHDFBlock(const char* raw, ImageDataType type, const THDFBlock& block, float* out, size_t stride);

// Reads one plane (dimensions xDim and yDim whole, `start` fixing the others)
// into `out`, W x H elements of memSize bytes in the file's order (the later of
// the two dimensions varying fastest). For the plain axes (0, 1), when few
// elements lie between two of the plane's (a product of the further extents up
// to 64), whole slabs are read and the plane picked out of them, which is much
// faster than the library's element-wise selection; else the library selects.
// Every part is checked before it is read (HDF5ReadIsSafe): a refusal gives
// its reason in `why`. False when the check, the selection or the read failed.
bool ReadHDFPlane(hid_t dataset, hid_t memType, size_t memSize, const std::vector<hsize_t>& dims,
                  const std::vector<hsize_t>& start, char* out, QString* why = nullptr, int xDim = 0, int yDim = 1);

// Converts one raw plane (W x H elements as the file gave them: x-major when
// columnMajor, else y-major) to floats: pixel (x, y) goes to out[(y * W + x) * stride].
void ConvertHDFPlane(const char* raw, ImageDataType type, size_t W, size_t H, bool columnMajor, float* out,
                     size_t stride);
