#pragma once
// The scalar fields the iso-surface views polygonise, GL-free: a volume's
// voxels as percent of its value range over the iso level, and the shell
// volume of a crystal's displayed atoms.

#include <cstdint>
#include <vector>

#include "volumedisplay/TMarchingGrid.h"

class TArray3D;
class TImage3D;
struct VolumeExtrema;

// The complex quantity a volume view shows.
enum TIsoComplexMode : int { kIsoModulus = 0, kIsoPhase = 1, kIsoIntensity = 2, kIsoReal = 3, kIsoImaginary = 4 };

// A volume sampled on the unit cube by nearest voxel (truncated, clamped):
// the voxel's percent of [minValue, maxValue] over the iso percent, so 1 is
// the surface. Real voxels take a whole percent; complex ones the quantity of
// `mode`, unrounded (the crystal view's real-part field rounds it: set
// `roundComplex`). A range of zero width, an iso level of 0 or less and a
// voxel with no finite percent give NaN (outside): an empty surface.
struct TVolumeField {
  const float* data = nullptr;  // not owned; two floats per voxel when complex
  int nx = 0, ny = 0, nz = 0;
  bool complex = false;
  int mode = kIsoModulus;
  bool roundComplex = false;
  double minValue = 0, maxValue = 0;
  int isoPercent = 50;

  float operator()(float x, float y, float z) const;
  // The value the iso percent stands for.
  double isoValue() const { return (maxValue - minValue) * isoPercent / 100.0 + minValue; }
  static TVolumeField of(const TImage3D& volume);
  // The volume's voxels alone (none without a volume); range and level unset.
  static TVolumeField voxelsOf(const TImage3D* volume);
};

// The value range of a complex volume shown in `mode`; other modes keep `range`.
void ComplexModeRange(const TArray3D& array, int mode, double& minValue, double& maxValue);

// Cells per axis of a volume's iso-surface grid: the largest voxel count over
// the sampling step, truncated; 0 for a step below 1.
int IsoGridCells(int nx, int ny, int nz, int samplingStep);

// The grid of a field on the unit cube with `cells` cells per axis (edge 1/cells),
// sampled, with normals by central differences of the field; false when
// cancelled. Both meshes are made (cubes and tetrahedra) so either can be shown.
bool PolygoniseUnitCube(const TFieldSampler& field, int cells, float target, TIsoMesh& cubes, TIsoMesh& tetrahedra,
                        const TMeshProgress& progress);

// ---- shell volume of displayed atoms

struct TShellAtom {
  float x, y, z;  // viewing frame, Angstrom
  float radius;
};

struct TShellVolume {
  int nx = 0, ny = 0, nz = 0;
  float min[3] = {0, 0, 0};  // the point of voxel (0, 0, 0)
  float max[3] = {0, 0, 0};
  std::vector<float> voxels;  // x fastest; 0 or the radius of the first atom whose shell holds the voxel
};

// The grid spacing of shell volumes, Angstrom.
inline constexpr float kShellStep = 0.25f;
// The most voxels a shell volume may hold.
inline constexpr int64_t kMaxShellVoxels = int64_t(1) << 28;

// Marks the voxels (spacing 0.25 A, box of the atoms' spheres grown by 1 A)
// whose point lies in r <= |p - c| < sqrt(r^2 + r/2) of some atom, with that
// atom's radius, the first in the given order winning. No atoms: an empty
// volume. Fails (false, `why` set) when the box is too large; false without
// a reason when cancelled.
bool MakeShellVolume(const std::vector<TShellAtom>& atoms, TShellVolume& volume, const char** why = nullptr,
                     const TMeshProgress& progress = {});
