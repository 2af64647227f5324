#pragma once
// What the crystal window's surface commands compute before the volume
// libraries show it.

#include <QString>
#include <vector>

class TCrystal;

// A float volume (x fastest, then y, then z).
struct TCrystalVolume {
  int width = 0, height = 0, depth = 0;
  std::vector<float> voxels;
  QString name;
  float& at(int x, int y, int z) { return voxels[(static_cast<size_t>(z) * height + y) * width + x]; }
};

// Gaussian blobs on the surface atoms of `crystal` (which the surface detection
// works on; give a copy): a float volume of two voxels per Angstrom, the
// displayed extent padded by 10 A on each side, named "Crystal Volume".
TCrystalVolume CrystalSurfaceVolume(TCrystal& crystal);
