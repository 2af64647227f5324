// The SER reader over a file of any bytes; every image it hands back is the caller's.
#include "fuzz/FuzzSupport.h"
#include "image/TImage.h"
#include "image/TSerFile.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("image.ser"), data, size);
  std::vector<TImage*> others;
  delete ImportSERFile(path, &others);
  for (TImage* image : others) delete image;
  return 0;
}
