// The raw-image reader: a file of any bytes read as a w x h image of a pixel
// type after a header, with or without byte swapping. The first six input bytes
// choose width, height (1..64 each), type (0..12, out-of-range types included),
// header offset (-2..253) and swapping; the rest is the file.
#include "fuzz/FuzzSupport.h"
#include "image/TImage.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int w = 1 + data[0] % 64, h = 1 + data[1] % 64;
  const int type = data[2] % 13;
  const int offset = int(data[3]) - 2;
  const bool swap = data[4] & 1;
  const bool columnMajor = data[5] & 1;
  const QString path = FuzzWriteFile(QStringLiteral("image.raw"), data + 6, size - 6);
  try {
    TImage image(path, w, h, type, offset, swap);
    if (image.pixelArray) {
      image.SetMeanAndStandardDeviation();
      image.CreateQImage(true, true);
      // The converted pixels read again in column order.
      QByteArray again(reinterpret_cast<const char*>(data + 6), int(size - 6));
      if (type >= 1 && type <= 11 && again.size() >= w * h * 16) image.SetData(again.data(), type, columnMajor);
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
