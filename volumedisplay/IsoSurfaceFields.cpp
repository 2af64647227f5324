/*
 * Supplies the values that surfaces are cut from and runs the cutting. A volume field turns a
 * point of the unit cube into a voxel, then into a percent of the value range divided by the iso
 * percent; the unit-cube routine samples a field into a grid and makes both meshes from it. The
 * shell routine works apart from this and fills a voxel box around atoms. Both long routines take
 * a progress callback and return false when cancelled.
 */
#include "volumedisplay/IsoSurfaceFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Numerics.h"
#include "core/SpatialGrid.h"
#include "volume/TArray3D.h"
#include "volume/TImage3D.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

int VoxelIndex(int n, float t) {
  const float f = float(n) * t;
  if (!(f > 0.0f)) return 0;  // also NaN
  // Clamping before the conversion keeps a huge or infinite f out of int. With n = 10, t = 0.37
  // gives voxel 3 and t = 1 gives 9, not 10.
  if (f >= float(n - 1)) return n - 1;
  return int(f);
}

}  // namespace

float TVolumeField::operator()(float x, float y, float z) const {
  if (!data || nx <= 0 || ny <= 0 || nz <= 0 || isoPercent <= 0) return kNaN;
  const double width = maxValue - minValue;
  if (!(width != 0.0) || !std::isfinite(width)) return kNaN;
  // Widening to 64 bits comes before the products, so a large volume does not overflow int.
  const int64_t at = (int64_t(VoxelIndex(nz, z)) * ny + VoxelIndex(ny, y)) * nx + VoxelIndex(nx, x);
  float percent;
  if (!complex) {
    const double p = (double(data[at]) - minValue) * 100.0 / width;
    if (!std::isfinite(p)) return kNaN;
    percent = float(inear(p));
  } else {
    const float re = data[2 * at], im = data[2 * at + 1];
    float v = 0;
    switch (mode) {
      case kIsoModulus: v = std::sqrt(re * re + im * im); break;
      case kIsoPhase: v = std::atan2(im, re); break;
      case kIsoIntensity: v = re * re + im * im; break;
      case kIsoReal: v = re; break;
      case kIsoImaginary: v = im; break;
      default: v = 0;
    }
    const double p = (double(v) - minValue) * 100.0 / width;
    if (!std::isfinite(p)) return kNaN;
    percent = roundComplex ? float(inear(p)) : float(p);
  }
  // A value of 120 in the range 0 to 200 is 60 percent; at an iso percent of 50 it returns 1.2,
  // while 100 returns exactly 1.
  return percent / float(isoPercent);
}

TVolumeField TVolumeField::voxelsOf(const TImage3D* volume) {
  TVolumeField field;
  if (!volume || !volume->array) return field;
  field.data = volume->array->data;
  field.nx = volume->nx;
  field.ny = volume->ny;
  field.nz = volume->nz;
  field.complex = volume->array->isComplex;
  return field;
}

TVolumeField TVolumeField::of(const TImage3D& volume) {
  TVolumeField field = voxelsOf(&volume);
  if (!volume.array) return field;
  if (field.complex) {
    ComplexVolumeExtrema e;
    volume.array->ComplexExtrema(e);
    // The modulus range fits the field's default mode; a caller that changes the mode needs the
    // matching range from ComplexModeRange too.
    field.minValue = e.modulusMin;
    field.maxValue = e.modulusMax;
  } else {
    VolumeExtrema e;
    volume.array->Extrema(e);
    field.minValue = e.min;
    field.maxValue = e.max;
  }
  return field;
}

void ComplexModeRange(const TArray3D& array, int mode, double& minValue, double& maxValue) {
  if (!array.isComplex) return;
  ComplexVolumeExtrema e;
  array.ComplexExtrema(e);
  switch (mode) {
    case kIsoModulus: minValue = e.modulusMin; maxValue = e.modulusMax; break;
    case kIsoPhase: minValue = e.phaseMin; maxValue = e.phaseMax; break;
    case kIsoIntensity: minValue = e.modulusMin * e.modulusMin; maxValue = e.modulusMax * e.modulusMax; break;
    case kIsoReal: minValue = e.realMin; maxValue = e.realMax; break;
    case kIsoImaginary: minValue = e.imaginaryMin; maxValue = e.imaginaryMax; break;
    default: break;
  }
}

int IsoGridCells(int nx, int ny, int nz, int samplingStep) {
  if (samplingStep < 1) return 0;
  const int largest = std::max(nx, std::max(ny, nz));
  // Sides 100, 80 and 60 with step 3 give 33 cells. A step larger than the longest side gives 0,
  // for which PolygoniseUnitCube returns true with empty meshes.
  return int(float(largest) / float(samplingStep));
}

bool PolygoniseUnitCube(const TFieldSampler& field, int cells, float target, TIsoMesh& cubes, TIsoMesh& tetrahedra,
                        const TMeshProgress& progress) {
  cubes.clear();
  tetrahedra.clear();
  if (cells <= 0) return true;
  TMarchingGrid grid(cells, cells, cells, float(1.0 / cells));
  // Sampling, cubes and tetrahedra take about a third of the work each.
  const auto part = [&](int offset) -> TMeshProgress {
    // An empty callback must stay empty, as a wrapper around it would test as set and then fail
    // when called.
    if (!progress) return {};
    return [&progress, offset](int done, int total) { return progress(offset + 100 * done / std::max(1, total), 300); };
  };
  if (!grid.sample(field, part(0))) return false;
  grid.setNormalField(field);
  return grid.polygonise(TMarchingGrid::kCubes, target, cubes, part(100)) &&
         grid.polygonise(TMarchingGrid::kTetrahedra, target, tetrahedra, part(200));
}

bool MakeShellVolume(const std::vector<TShellAtom>& atoms, TShellVolume& volume, const char** why,
                     const TMeshProgress& progress) {
  // Clearing first leaves an empty volume on every false return. A cancel does not touch `why`, so
  // a caller must preset it to tell a cancel from a failure.
  volume = TShellVolume();
  if (atoms.empty()) return true;
  float lo[3] = {10000, 10000, 10000}, hi[3] = {-10000, -10000, -10000};
  float outer = 0;
  for (const TShellAtom& a : atoms) {
    const float p[3] = {a.x, a.y, a.z};
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], p[c] - a.radius);
      hi[c] = std::max(hi[c], p[c] + a.radius);
    }
    // The shell's outer radius: 0.5 is twice kShellStep and has to match the test in the voxel
    // loop. A radius of 2 gives sqrt(5), about 2.236.
    if (a.radius > 0) outer = std::max(outer, std::sqrt(a.radius * a.radius + 0.5f * a.radius));
  }
  int n[3];
  double count = 1;
  for (int c = 0; c < 3; ++c) {
    lo[c] -= 1;
    hi[c] += 1;
    const float cells = (hi[c] - lo[c]) / kShellStep;
    if (!std::isfinite(cells) || cells < 0) {
      if (why) *why = "The displayed atoms have no finite positions and sizes.";
      return false;
    }
    count *= cells;
    // Truncated, and the far face is not sampled: one atom of radius 1 at the origin has a box
    // from -2 to 2 and 16 voxels per axis, the last at 1.75.
    n[c] = int(cells);
  }
  if (count > double(kMaxShellVoxels)) {
    if (why) *why = "The displayed atoms span too large a box for a surface volume at 0.25 A.";
    return false;
  }
  volume.nx = n[0];
  volume.ny = n[1];
  volume.nz = n[2];
  std::copy(lo, lo + 3, volume.min);
  std::copy(hi, hi + 3, volume.max);
  volume.voxels.assign(size_t(n[0]) * n[1] * n[2], 0.0f);

  std::vector<double> centres;
  centres.reserve(atoms.size() * 3);
  for (const TShellAtom& a : atoms) centres.insert(centres.end(), {double(a.x), double(a.y), double(a.z)});
  TSpatialGrid near;
  // The floor keeps the search distance positive when no atom has a positive radius.
  const double reach = std::max(double(outer), 1e-3);
  near.Build(centres.data(), int(atoms.size()), reach);

  for (int k = 0; k < n[2]; ++k) {
    const float pz = lo[2] + kShellStep * float(k);
    for (int j = 0; j < n[1]; ++j) {
      const float py = lo[1] + kShellStep * float(j);
      float* row = &volume.voxels[(size_t(k) * n[1] + j) * n[0]];
      for (int i = 0; i < n[0]; ++i) {
        const float px = lo[0] + kShellStep * float(i);
        int first = -1;
        near.ForEachNear(px, py, pz, reach, [&](int a) {
          // The visiting order does not matter: a lower index replaces a higher one, so the first
          // matching atom of the list wins.
          if (first >= 0 && a > first) return;
          const TShellAtom& atom = atoms[size_t(a)];
          const float dx = px - atom.x, dy = py - atom.y, dz = pz - atom.z;
          const float d2 = dx * dx + dy * dy + dz * dz - atom.radius * atom.radius;
          // For radius 2 this accepts squared distances from 4 up to but not including 5, a layer
          // about one step thick. A radius of 0 marks nothing.
          if (d2 >= 0 && d2 < 2 * atom.radius * kShellStep) first = a;
        });
        if (first >= 0) row[i] = atoms[size_t(first)].radius;
      }
    }
    if (progress && !progress(k + 1, n[2])) {
      volume = TShellVolume();
      return false;
    }
  }
  return true;
}
