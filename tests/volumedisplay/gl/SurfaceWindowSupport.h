// What the 3D surface window tests share: waiting for a GL view, and the crystal
// potential a crystal window hands to its surface window.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>

#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalWindowCommands.h"
#include "volume/TImage3D.h"

// Waits up to 5 s for the view's GL context.
inline bool WaitValid(QOpenGLWidget* view) {
  QElapsedTimer clock;
  clock.start();
  while (!view->isValid() && clock.elapsed() < 5000) QApplication::processEvents();
  return view->isValid();
}

// The crystal window's potential, as its "Srfc" command hands it over.
inline TImage3D* Potential(TCrystal* crystal) {
  TCrystalVolume blobs = CrystalSurfaceVolume(*crystal);
  auto* volume = new TImage3D(blobs.width, blobs.height, blobs.depth, blobs.voxels.data(), kFloatData, 90.0f, false);
  volume->name = blobs.name;
  return volume;
}
