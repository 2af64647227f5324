// What the 3D surface window tests share: waiting for a GL view, and the crystal
// potential a crystal window hands to its surface window.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>

#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalWindowCommands.h"
#include "volume/TImage3D.h"
#include "tests/common/GLViewWait.h"

// The crystal window's potential, as its "Srfc" command hands it over.
inline TImage3D* Potential(TCrystal* crystal) {
  TCrystalVolume blobs = CrystalSurfaceVolume(*crystal);
  auto* volume = new TImage3D(blobs.width, blobs.height, blobs.depth, blobs.voxels.data(), kFloatData, 90.0f, false);
  volume->name = blobs.name;
  return volume;
}
