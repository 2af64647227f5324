// The MRC reader of volumes: the input is a whole file, read at once into the
// volume's buffer and widened there. Seeds are the MRC fixtures; mutations plant
// sizes, modes, byte-order stamps and extended-header lengths that do not fit.
#include "fuzz/FuzzSupport.h"
#include "volume/TImage3D.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("volume.mrc"), data, size);
  try {
    auto* volume = new TImage3D(path);
    if (volume->array) volume->Save(FuzzFolder() + QStringLiteral("/out.mrc"));
    delete volume;
  } catch (const char*) {
    // "Out of Memory" for sizes that pass the file check but not the allocator.
  }
  return 0;
}
