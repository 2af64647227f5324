/*
 * Checks a volume or stack, opens a rendering window for it, and registers the combined maker for
 * the volume windows to call.
 */
#include "volumedisplay/VolumeRendering.h"

#include "volume/VolumeViews.h"

#include "core/UserMessages.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "volumedisplay/TImage3DVolumeDisplay.h"
#include "volumedisplay/TImage3DVolumeDisplayWindow.h"

namespace {
bool gInstalled = false;
}  // namespace

void InstallVolumeRendering() {
  SetVolumeRenderingMaker(&MakeVolumeRendering);
  gInstalled = true;
}

bool HasVolumeRendering() { return gInstalled; }

QWidget* ShowVolumeRendering(TImage3D* volume) {
  // An empty text means the volume can be rendered; otherwise the text itself is the message
  // shown.
  const QString refusal = TImage3DVolumeDisplay::RefusalFor(volume);
  if (!refusal.isEmpty()) {
    PutMessage(refusal);
    return nullptr;
  }
  return new TImage3DVolumeDisplayWindow(volume);
}

QWidget* ShowStackVolumeRendering(TImageStack* stack) {
  if (!stack || stack->Count() == 0) {
    PutMessage(QStringLiteral("The volume holds no voxels to render."));
    return nullptr;
  }
  return new TImage3DVolumeDisplayWindow(stack);
}

QWidget* MakeVolumeRendering(TImage3D* volume, TImageStack* stack) {
  // With both null the stack branch runs, so the user still gets its message and the caller null.
  return volume ? ShowVolumeRendering(volume) : ShowStackVolumeRendering(stack);
}
