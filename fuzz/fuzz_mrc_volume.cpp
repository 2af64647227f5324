// The MRC reader of 3D images: the input is a whole file of several sections.
// Seeds are the MRC fixtures; what reads is resampled and written out again.
#include "fuzz/FuzzSupport.h"
#include "volume/TImage3D.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("volume.mrc"), data, size);
  try {
    TImage3D volume(path);
    if (volume.array && int64_t(volume.nx) * volume.ny * volume.nz <= 4096) {
      // Coarser sampling never grows the volume past its largest axis cubed.
      volume.AdjustSampling(false);
      volume.SetCurrentPosition(volume.nz - 1);
      QString out = FuzzFolder() + QStringLiteral("/out.mrc");
      volume.Save(out);
    }
  } catch (const char*) {
    // "Out of Memory" for sizes the machine cannot hold
  }
  return 0;
}
