#include "volume/MRCData.h"

#include <algorithm>
#include <cstring>

#include "image/TMRCFileHeader.h"

namespace {

bool ReadFully(QFile& file, unsigned char* into, int64_t bytes) {
  while (bytes > 0) {
    const qint64 got = file.read(reinterpret_cast<char*>(into), bytes);
    if (got <= 0) return false;
    into += got;
    bytes -= got;
  }
  return true;
}

// Byte reversal of 2- and 4-byte units, written so that the compiler can do it a
// vector at a time.
void Swap16(unsigned char* data, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    uint16_t v;
    std::memcpy(&v, data + 2 * i, 2);
    v = __builtin_bswap16(v);
    std::memcpy(data + 2 * i, &v, 2);
  }
}

void Swap32(unsigned char* data, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, data + 4 * i, 4);
    v = __builtin_bswap32(v);
    std::memcpy(data + 4 * i, &v, 4);
  }
}

}  // namespace

bool ReadMRCValues(QFile& file, const TMRCFileHeader& header, int64_t values, float* target) {
  const int32_t mode = header.mode();
  const int64_t valueBytes = TMRCFileHeader::ModeBytes(mode);
  if (valueBytes <= 0 || values < 0 || !target) return false;
  const int64_t floatsPerValue = TMRCFileHeader::ModeIsComplex(mode) ? 2 : 1;
  const int64_t fileBytes = values * valueBytes;
  // A value in the file is never wider than the floats it becomes.
  const int64_t offset = values * floatsPerValue * int64_t(sizeof(float)) - fileBytes;
  unsigned char* source = reinterpret_cast<unsigned char*>(target) + offset;
  if (!ReadFully(file, source, fileBytes)) return false;
  if (header.swap) {
    if (mode == 2 || mode == 4) Swap32(source, fileBytes / 4);
    if (mode == 1 || mode == 3 || mode == 6) Swap16(source, fileBytes / 2);
  }
  if (offset == 0) return true;  // float data: the bytes are the values
  // Front to back, a block at a time through a copy: the floats of a block cover
  // at most its own bytes and those before them, never those of a later block.
  constexpr int64_t kBlock = 4096;
  unsigned char block[kBlock * 4];
  for (int64_t i = 0; i < values; i += kBlock) {
    const int64_t n = std::min(kBlock, values - i);
    std::memcpy(block, source + i * valueBytes, size_t(n * valueBytes));
    if (!ConvertMRCData(block, mode, size_t(n), target + i * floatsPerValue)) return false;
  }
  return true;
}
