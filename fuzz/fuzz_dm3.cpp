// The DM3 readers: the tag walk with the scanner after it, and the scanner alone,
// over a file of any bytes. Every image they hand back is the caller's.
#include "fuzz/FuzzSupport.h"
#include "image/TDM3File.h"
#include "image/TImage.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("image.dm3"), data, size);
  std::vector<TImage*> others;
  delete ImportGatanDM3File(path, &others);
  for (TImage* image : others) delete image;
  delete ImportGatanFile(path);
  return 0;
}
