#pragma once
// Turning a volume about one of its axes: the axis matrices and the rotation of a 3D
// array into a new one whose turned axes grow to the bounding box of the turned
// volume. The 3D image swaps the new array in with its sizes and calibration.

#include "core/TMatrix.h"
#include "core/TObject.h"
#include "volume/TArray3D.h"

// Rotation matrices of an angle in degrees (only the upper-left 3x3 block is set;
// everything else, (3, 3) included, is 0). With c = cos, s = sin:
//   x: rows (1 0 0), (0 c s), (0 -s c)    y: (c 0 -s), (0 1 0), (s 0 c)
//   z: (c s 0), (-s c 0), (0 0 1)
// A positive angle carries +y towards -z (x), +z towards -x (y), +x towards -y (z).
// 0, 90, +-180, 270 and -90 degrees take exact values; x and y are evaluated in
// single precision, z in double.
void RotateXAxisMatrix(float angle, TMatrix& m);
void RotateYAxisMatrix(float angle, TMatrix& m);
void RotateZAxisMatrix(float angle, TMatrix& m);

// A new array (owned by the caller) holding `source` turned by `angle` degrees about
// `axis` (x, y or z). The two turned axes take the size of the bounding box of the
// turned section, n_a' = round(|s| n_b + |c| n_a) and n_b' = round(|s| n_a + |c| n_b),
// for any angle; the third keeps its size. Content point p (from the centre
// (n - 1)/2) goes to M p. An array in reciprocal-space storage has its frequencies
// carried forward to the nearest voxel and keeps that storage mode; any other is
// resampled trilinearly in real space (points off the old volume read 0).
// calibratedSize (x, y, z) becomes the turned box's: e_a' = e_a |c| + e_b |s|,
// e_b' = e_a |s| + e_b |c|. Throws "Out of Memory" (nothing changed) when the new
// array cannot be had.
TArray3D* RotatedArray(const TArray3D& source, TypeRotAxis axis, float angle, float calibratedSize[3]);
