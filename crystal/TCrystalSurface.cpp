// TCrystal: the atoms of one closed unit cell in Cartesian Angstrom about the
// cell centre, from which the surface displays build a crystal potential.

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/FarFaceCopies.h"
#include "crystal/TCrystal.h"

namespace {
constexpr float kZero = 1e-6f;  // fractional coordinates this near 0 sit on a near face
constexpr double kSoftening = 0.0001;
}  // namespace

void TCrystal::startSurfaceDetection() {
  endSurfaceDetection();
  const int entries = viewAtoms ? numAtoms : 0;
  // The list is sized from what it will hold (each atom and its far-face
  // copies), not from the screen atoms, which may show less than a closed cell.
  std::vector<TAtom> list;
  list.reserve(static_cast<size_t>(entries));
  double largest = 0;
  for (int i = 0; i < entries; ++i) {
    const TAtom& entry = viewAtoms[i];
    float f[3] = {static_cast<float>(entry.x), static_cast<float>(entry.y), static_cast<float>(entry.z)};
    for (float& v : f)
      if (std::fabs(v) < kZero) v = 0;
    largest = std::max(largest, entry.radius);
    auto add = [&](float x, float y, float z) {
      TAtom copy(entry);
      copy.x = x;
      copy.y = y;
      copy.z = z;
      list.push_back(copy);
    };
    const float x = f[0], y = f[1], z = f[2];
    add(x, y, z);
    ForEachFarFaceCopy(x, y, z, 1, 1, 1, [&](double fx, double fy, double fz) {
      add(static_cast<float>(fx), static_cast<float>(fy), static_cast<float>(fz));
    });
  }
  surfaceRadius = 2.0f * static_cast<float>(largest);
  surfaceAtomCount = static_cast<int>(list.size());
  surfaceAtomCapacity = surfaceAtomCount;
  surfaceAtoms = std::make_unique<TAtom[]>(std::max<size_t>(list.size(), 1));
  for (int k = 0; k < surfaceAtomCount; ++k) {
    TAtom& atom = surfaceAtoms[k];
    atom = list[k];
    TVector p(atom.x - 0.5, atom.y - 0.5, atom.z - 0.5, 0);
    ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
    atom.x = p.x;
    atom.y = p.y;
    atom.z = p.z;
  }
}

void TCrystal::endSurfaceDetection() {
  surfaceAtoms.reset();
  surfaceAtomCount = 0;
  surfaceAtomCapacity = 0;
}

void TCrystal::getMaxUnitCellXYZValues(float& x, float& y, float& z) {
  TVector p(1, 1, 1, 0);
  ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
  x = static_cast<float>(p.x);
  y = static_cast<float>(p.y);
  z = static_cast<float>(p.z);
}

double TCrystal::atomicValueAtPosition(float x, float y, float z) {
  if (!surfaceAtoms || surfaceAtomCount == 0) return 0;
  const double t = surfaceRadius;
  // Outside the cell's box about its centre, widened by the radius, nothing reaches.
  float mx, my, mz;
  getMaxUnitCellXYZValues(mx, my, mz);
  const double reach[3] = {std::fabs(mx) / 2 + t, std::fabs(my) / 2 + t, std::fabs(mz) / 2 + t};
  if (std::fabs(x) > reach[0] || std::fabs(y) > reach[1] || std::fabs(z) > reach[2]) return 0;
  double sum = 0;
  for (int k = 0; k < surfaceAtomCount; ++k) {
    const TAtom& atom = surfaceAtoms[k];
    const double dx = x - atom.x, dy = y - atom.y, dz = z - atom.z;
    if (std::fabs(dx) > t || std::fabs(dy) > t || std::fabs(dz) > t) continue;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < t * t) sum += 1.0 / (d2 + kSoftening);
  }
  return sum * (t * t + kSoftening);
}
