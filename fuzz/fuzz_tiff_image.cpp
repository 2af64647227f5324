// The TIFF reader on any bytes as a file, seeded with the TIFF fixtures. A page
// that reads is written back as a float TIFF and read again, which must give
// the same pixels.
#include "fuzz/FuzzSupport.h"
#include "image/TImage.h"
#include "image/TiffFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("image.tif"), data, size);
  // The first page into a bounded 8-bit buffer: never written past its end.
  std::vector<unsigned char> page(64 * 1024);
  ReadTiffFile(path, page.data(), page.size());
  TImage* read = nullptr;
  if (!CreateImageFromTiffFile(path, &read)) return 0;
  std::unique_ptr<TImage> image(read);
  const QString again = FuzzFolder() + QStringLiteral("/again.tif");
  const TiffImageType type = image->isComplex ? kTiffComplex : kTiffFloat;
  FILE* out = CreateTiffFile(again);
  if (!out) return 0;
  const long bytes = long(image->width) * image->height * (image->isComplex ? 8 : 4);
  bool ok = WriteTiffDirectory(out, type, image->width, image->height);
  ok = WriteTiffStrip(out, image->pixelArray->data, bytes) && ok;
  ok = CloseTiffFile(out) && ok;
  if (!ok) return 0;
  TImage* back = nullptr;
  if (!CreateImageFromTiffFile(again, &back)) std::abort();
  std::unique_ptr<TImage> second(back);
  if (second->width != image->width || second->height != image->height ||
      std::memcmp(second->pixelArray->data, image->pixelArray->data, size_t(bytes)) != 0)
    std::abort();
  return 0;
}
