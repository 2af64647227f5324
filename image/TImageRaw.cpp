// Raw data into images: byte swapping and the raw-file constructor.
#include <QFile>
#include <new>
#include <stdexcept>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "image/ImageRaw.h"
#include "image/TImage.h"
#include "image/TPalette.h"

// Builds an image from a file of raw pixel values. The constructor checks the sides, reads the
// whole file and sets up geometry and a grey palette. It then uses RawValueBytes to check that the
// header and pixels fit in the buffer before it allocates the array. Bytes are swapped in a copy,
// which SetData turns into pixels. RawValueBytes counts both parts of a complex pixel and gives 0
// for a type that cannot be read.
int RawValueBytes(ImageDataType type) {
  switch (type) {
    case kInt8Data:
    case kUInt8Data: return 1;
    case kInt16Data:
    case kUInt16Data: return 2;
    case kInt32Data:
    case kUInt32Data:
    case kFloatData:
    case kRGBPixelData: return 4;
    case kDoubleData:
    case kComplexFloatData: return 8;
    case kComplexDoubleData: return 16;
    default: return 0;
  }
}

// Here count is in pixels, not values. The two parts of a complex pixel are swapped separately so
// that they keep their order: 3 complex float pixels are 6 values of 4 bytes. Single-byte types
// reach the default and stay as they are.
void SwapBytes(char* data, int count, ImageDataType type) {
  if (!data || count <= 0) return;
  short size = 0;
  long values = count;
  switch (type) {
    case kInt16Data:
    case kUInt16Data: size = 2; break;
    case kInt32Data:
    case kUInt32Data:
    case kFloatData:
    case kRGBPixelData: size = 4; break;
    case kDoubleData: size = 8; break;
    case kComplexFloatData: size = 4, values = 2L * count; break;
    case kComplexDoubleData: size = 8, values = 2L * count; break;
    default: return;
  }
  for (long i = 0; i < values; ++i) ByteSwap(data + i * size, size);
}

TImage::TImage(const QString& path, int w, int h, ImageDataType type, int offset, bool swap) {
  objectType = FourCC("imag");
  SetInfo("Image");
  modified = false;
  // Tested on the int arguments, before they are narrowed to int16_t below. A side of 0 passes.
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide) {
    PutMessage(QString::asprintf("An image of %d x %d pixels cannot be made: each side must lie between 0 and %d.",
                                 w, h, kMaxSide));
    throw std::invalid_argument("image size out of range");
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), file.errorString());
    return;  // no pixels: the caller discards the image
  }
  const QByteArray buffer = file.readAll();
  file.close();

  width = static_cast<int16_t>(w);
  height = static_cast<int16_t>(h);
  axisAngle = 90.0f;
  sizeX = float(w);
  sizeY = float(h);
  bounds = TRect(0, 0, w, h);
  displayMode = h == 1 ? kDisplayRealRowGraph : kDisplayImageWindow;
  RGBColorF grey[TPalette::kSize];
  FillGreyRamp(grey);
  SetPalette(grey, TPalette::kSize);
  paletteKind = 1;

  // A file too short for the header and the pixels gives no image rather than
  // a read past the end of the buffer.
  if (RawValueBytes(type) == 0) {
    PutMessage(QString::asprintf("Pixels of type %d cannot be read.", int(type)));
    return;
  }
  // Summed in long long because the product can outgrow an int: 20000 x 20000 pixels of 16 bytes
  // need 6.4e9. Bytes left over after the pixels are accepted and ignored.
  const long long need = (long long)(offset) + (long long)(w) * h * RawValueBytes(type);
  if (offset < 0 || need > buffer.size()) {
    PutMessage(QString::asprintf("The file %s is too short for a %d x %d image of this type after %d header bytes.",
                                 QFile::encodeName(path).constData(), w, h, offset));
    return;
  }
  try {
    pixelArray = new TArray(w, h, kRealArray, nullptr);
  } catch (const std::bad_alloc&) {
    PutMessage("Out of Memory");
    return;
  }
  pixels = pixelArray->data;
  minValue = maxValue = 0.0f;
  QByteArray values = buffer.mid(offset);  // a private copy: swapped in place
  if (swap) SwapBytes(values.data(), w * h, type);
  SetData(values.data(), type, false);
  // Set again because isComplex counts only once SetData has run; a complex row uses the mode 3
  // above the real one.
  displayMode = h == 1 ? kDisplayRealRowGraph + 3 * int(isComplex) : kDisplayImageWindow;
  SetFilePath(path);
  SetName(path);
}
