// The image-file readers that take no dialog: the input is a whole file read
// under the suffix FUZZ_SUFFIX (".mrc", ".ebn"). Seeds are the readers' test
// fixtures; libFuzzer's mutations flip bits, cut the file and plant boundary
// values in its sizes and offsets.
#include "fuzz/FuzzSupport.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("image" FUZZ_SUFFIX), data, size);
  std::unique_ptr<TImage> image(ReadImageFromFile(path));
  if (image && image->pixelArray) {
    image->CreateQImage(true, true);
    // What was read writes out again.
    QString out = FuzzFolder() + QStringLiteral("/out" FUZZ_SUFFIX);
    image->DoSaveAs(out, 7, false);
  }
  return 0;
}
