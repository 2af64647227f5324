// The generic TIFF directory builder and the mapping of samples onto bytes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/ByteCursor.h"
#include "image/TiffFile.h"

namespace {

bool Write(FILE* file, const void* data, size_t n) { return file && std::fwrite(data, 1, n, file) == n; }

template <typename T>
void Append(std::vector<unsigned char>& out, T value) {
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

template <typename T>
T At(const unsigned char* data, size_t k) {
  T v;
  std::memcpy(&v, data + k * sizeof(T), sizeof(T));
  return v;
}

// Value k of n (each `stride` elements of T apart) onto byte k, between min and max.
template <typename T>
void ToBytes(unsigned char* data, size_t n, size_t stride, bool invert) {
  if (n == 0) return;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (size_t k = 0; k < n; ++k) {
    const double v = double(At<T>(data, k * stride));
    if (v != v) continue;  // NaN takes no part in the range
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  const double span = hi - lo;
  const bool spread = span > 0.0 && std::isfinite(span);
  // Byte k lies at or before the first byte of value k: writing forward is safe.
  for (size_t k = 0; k < n; ++k) {
    const double v = double(At<T>(data, k * stride));
    double b = v == v && spread ? (v - lo) * 255.0 / span : 0.0;
    b = std::clamp(b, 0.0, 255.0);
    unsigned char byte = static_cast<unsigned char>(b);
    if (invert) byte ^= 0xFF;
    data[k] = byte;
  }
}

}  // namespace

bool WriteTiffHeader(FILE* file) {
  std::vector<unsigned char> out;
  Append<uint16_t>(out, ByteCursor::hostBigEndian() ? 0x4D4D : 0x4949);
  Append<uint16_t>(out, 42);
  Append<uint32_t>(out, 8);
  return Write(file, out.data(), out.size());
}

IFD* CreateTiffIFD(short n) {
  if (n < 0 || n > 4095) return nullptr;
  auto* ifd = new IFD;
  ifd->room = n;
  ifd->entries.reserve(size_t(n));
  return ifd;
}

bool AddTiffTag(IFD* ifd, short tag, short type, long count, long value) {
  if (!ifd || ifd->count >= ifd->room) return false;
  DIRENTRY e;
  e.tag = tag;
  e.type = type;
  e.count = int32_t(count);
  e.value = uint32_t(value);
  // A lone SHORT goes in the first two bytes of the field: the high half on a
  // big-endian host.
  if (type == 3 && count == 1 && ByteCursor::hostBigEndian()) e.value = uint32_t(uint16_t(value)) << 16;
  ifd->entries.push_back(e);
  ++ifd->count;
  return true;
}

bool WriteTiffIFD(FILE* file, const IFD* ifd) {
  if (!file || !ifd) return false;
  std::vector<unsigned char> out;
  Append<uint16_t>(out, uint16_t(ifd->count));
  for (const DIRENTRY& e : ifd->entries) {
    Append<uint16_t>(out, uint16_t(e.tag));
    Append<uint16_t>(out, uint16_t(e.type));
    Append<uint32_t>(out, uint32_t(e.count));
    Append<uint32_t>(out, e.value);
  }
  Append<uint32_t>(out, 0);
  return Write(file, out.data(), out.size());
}

void MapDataToLut(unsigned char* data, long width, long height, short sampleFormat, short bitsPerSample,
                  short samplesPerPixel, bool blackIsZero) {
  if (!data || width < 1 || height < 1 || samplesPerPixel < 1) return;
  const size_t pixels = size_t(width) * size_t(height);
  const size_t n = pixels * size_t(samplesPerPixel);
  const bool invert = !blackIsZero;
  switch (sampleFormat) {
    case 3:
      if (samplesPerPixel == 2) ToBytes<float>(data, pixels, 2, false);
      else ToBytes<float>(data, n, 1, false);
      break;
    case 2:
      if (bitsPerSample == 8) ToBytes<int8_t>(data, n, 1, invert);
      else if (bitsPerSample == 16) ToBytes<int16_t>(data, n, 1, invert);
      else if (bitsPerSample == 32) ToBytes<int32_t>(data, n, 1, invert);
      break;
    case 1:
    case 4:
      if (bitsPerSample == 8) ToBytes<uint8_t>(data, n, 1, invert);
      else if (bitsPerSample == 16) ToBytes<uint16_t>(data, n, 1, invert);
      else if (bitsPerSample == 32) ToBytes<uint32_t>(data, n, 1, invert);
      break;
    default:
      break;
  }
}
