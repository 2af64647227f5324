// The crystal's surface volume opens as a 3D image: its sections step in an
// image window, which owns the volume.

#include <QWidget>
#include <cstring>
#include <memory>
#include <new>

#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalVolume.h"
#include "crystalwindow/CrystalWindowCommands.h"
#include "crystalwindow/TCrystalWindow.h"
#include "volume/TImage3D.h"

// Copies a block of voxels into a new float image and hands that image to the window its Display
// opens. toggleShowCrystalSurface feeds it the volume of a temporary crystal copy, and a null
// result means no window was opened.
QWidget* showVolume(const TCrystalVolume& volume) {
  // Each side is widened before multiplying: with a 64-bit size_t, 2048 x 2048 x 1024 gives
  // 4294967296 instead of overflowing int. A negative side counts as 0 and so ends as an empty
  // volume.
  const size_t voxels = size_t(volume.width > 0 ? volume.width : 0) * size_t(volume.height > 0 ? volume.height : 0) *
                        size_t(volume.depth > 0 ? volume.depth : 0);
  if (voxels == 0 || volume.voxels.size() != voxels) {
    PutMessage("The crystal gives an empty volume: there is nothing to show.");
    return nullptr;
  }
  std::unique_ptr<TImage3D> image;
  try {
    image = std::make_unique<TImage3D>(volume.width, volume.height, volume.depth, nullptr, kFloatData, 90.0f, false);
  } catch (const char* text) {
    PutMessage(text);
    return nullptr;
  } catch (const std::bad_alloc&) {
    PutMessage("Out of Memory");
    return nullptr;
  }
  std::memcpy(image->array->data, volume.voxels.data(), voxels * sizeof(float));
  image->name = volume.name;
  if (image->sectionImage) image->sectionImage->SetName(volume.name);
  QWidget* window = image->Display(nullptr);
  // Without a window the image still belongs to the unique_ptr, which frees it here.
  if (!window) return nullptr;
  image.release();  // the window's now
  return window;
}

void TCrystalWindow::toggleShowCrystalSurface() {
  if (!IsFront() || !crystal) return;
  TCrystal copy(crystal);
  showVolume(CrystalSurfaceVolume(copy));
}
