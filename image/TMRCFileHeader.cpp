#include "image/TMRCFileHeader.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "core/ByteCursor.h"
#include "core/UserMessages.h"
#include "image/TImage.h"

namespace {

constexpr int kWords = 56;
constexpr int kMapWord = 53;    // "MAP ": text, never swapped
constexpr int kStampWord = 54;  // byte-order stamp: bytes, never swapped

void Reverse4(unsigned char* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

// The stamp's verdict: 1 big-endian, 0 little-endian, -1 no stamp this
// program knows. 0x44 ('D') marks little-endian data, 0x11 big-endian; some
// writers leave the second byte 0x41.
int StampSaysBigEndian(const unsigned char* h) {
  if (h[212] == 0x44) return 0;
  if (h[212] == 0x11) return 1;
  return -1;
}

// A header word that makes sense read in one byte order: a mode this format
// has and sizes that are not negative.
bool Plausible(const unsigned char* h, bool bigEndian) {
  ByteCursor c(h, TMRCFileHeader::kSize, bigEndian);
  const int32_t nx = c.read<int32_t>(), ny = c.read<int32_t>(), nz = c.read<int32_t>(), mode = c.read<int32_t>();
  return nx >= 0 && ny >= 0 && nz >= 0 && nx < (1 << 24) && ny < (1 << 24) && nz < (1 << 24) && mode >= 0 &&
         mode <= 101;
}

// Read in one byte order, the header describes data that the file holds: sizes
// above 0, a mode that is read, the extended header and the data inside it.
bool FitsFile(const unsigned char* h, bool bigEndian, int64_t fileLength) {
  if (fileLength < 0) return false;
  ByteCursor c(h, TMRCFileHeader::kSize, bigEndian);
  const int64_t nx = c.read<int32_t>(), ny = c.read<int32_t>(), nz = c.read<int32_t>();
  const int32_t mode = c.read<int32_t>();
  ByteCursor e(h + 92, 4, bigEndian);
  const int64_t extended = e.read<int32_t>();
  const int bytes = TMRCFileHeader::ModeBytes(mode);
  if (nx <= 0 || ny <= 0 || nz <= 0 || bytes == 0 || extended < 0) return false;
  const int64_t start = TMRCFileHeader::kSize + extended;
  if (start > fileLength) return false;
  // nx * ny * nz * bytes <= room, by division: the product of two orders' words may overflow.
  int64_t room = (fileLength - start) / bytes;
  if (nx > room) return false;
  room /= nx;
  if (ny > room) return false;
  return nz <= room / ny;
}

}  // namespace

void TMRCFileHeader::HostStamp(unsigned char stamp[4]) {
  const unsigned char mark = ByteCursor::hostBigEndian() ? 0x11 : 0x44;
  stamp[0] = stamp[1] = mark;
  stamp[2] = stamp[3] = 0;
}

TMRCFileHeader::TMRCFileHeader() {
  std::memset(header, 0, sizeof header);
  for (int w = 14; w <= 16; ++w) SetFloat(w, 90.0f);
  SetInt(17, 1);
  SetInt(18, 2);
  SetInt(19, 3);
  SetInt(23, 1);
  SetInt(28, kVersion);
  std::memcpy(header + 208, "MAP ", 4);
  HostStamp(header + 212);
}

TMRCFileHeader::TMRCFileHeader(TImage* image) : TMRCFileHeader() {
  if (!image || !image->pixelArray) return;
  TArray& a = *image->pixelArray;
  SetInt(1, a.width);
  SetInt(2, a.height);
  SetInt(3, 1);
  SetInt(4, a.complex ? 4 : 2);
  SetInt(8, a.width);
  SetInt(9, a.height);
  SetInt(10, 1);
  // The file holds Angstrom.
  const float toAngstrom = image->unitKind == kImageNanometre ? 10.0f : 1.0f;
  SetFloat(11, image->sizeX * toAngstrom);
  SetFloat(12, image->sizeY * toAngstrom);
  SetFloat(13, 1.0f);
  const double mean = a.Mean(), stdv = a.Stdv();
  SetFloat(20, a.Min(nullptr));
  SetFloat(21, a.Max(nullptr));
  SetFloat(22, float(mean));
  SetFloat(55, float(stdv));
  image->mean = mean;
  image->standardDeviation = stdv;
}

int32_t TMRCFileHeader::Int(int word) const {
  int32_t v;
  std::memcpy(&v, header + 4 * (word - 1), 4);
  return v;
}

float TMRCFileHeader::Float(int word) const {
  float v;
  std::memcpy(&v, header + 4 * (word - 1), 4);
  return v;
}

void TMRCFileHeader::SetInt(int word, int32_t value) { std::memcpy(header + 4 * (word - 1), &value, 4); }
void TMRCFileHeader::SetFloat(int word, float value) { std::memcpy(header + 4 * (word - 1), &value, 4); }

QByteArray TMRCFileHeader::Label(int i) const {
  if (i < 0 || i > 9) return QByteArray();
  const char* p = reinterpret_cast<const char*>(header + 224 + 80 * i);
  return QByteArray(p, int(strnlen(p, 80)));
}

void TMRCFileHeader::SetLabel(int i, const char* text) {
  if (i < 0 || i > 9) return;
  char* p = reinterpret_cast<char*>(header + 224 + 80 * i);
  std::memset(p, 0, 80);
  std::strncpy(p, text, 79);
}

bool TMRCFileHeader::Read(const QString& path) {
  FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!f) {
    PutMessage(QStringLiteral("Unable to open %1").arg(path));
    return false;
  }
  unsigned char bytes[kSize];
  const size_t n = std::fread(bytes, 1, kSize, f);
  std::fclose(f);
  return ReadBytes(bytes, n, QFileInfo(path).size());
}

bool TMRCFileHeader::ReadBytes(const unsigned char* bytes, size_t size, int64_t fileLength) {
  if (!bytes || size < size_t(kSize)) return false;
  std::memcpy(header, bytes, kSize);
  Normalise(fileLength);
  return true;
}

void TMRCFileHeader::Normalise(int64_t fileLength) {
  const bool host = ByteCursor::hostBigEndian();
  int stamp = StampSaysBigEndian(header);
  // No stamp, or one the words contradict (files of earlier versions carried
  // 0x11 on little-endian hosts): trust the order in which the sizes and the
  // mode fit the file, else the one in which they at least make sense.
  const bool hostOk = Plausible(header, host), otherOk = Plausible(header, !host);
  const bool hostFits = FitsFile(header, host, fileLength), otherFits = FitsFile(header, !host, fileLength);
  bool fileBig;
  if (stamp >= 0 && FitsFile(header, stamp == 1, fileLength))
    fileBig = stamp == 1;
  else if (hostFits != otherFits)
    fileBig = hostFits ? host : !host;
  else if (stamp >= 0 && Plausible(header, stamp == 1))
    fileBig = stamp == 1;
  else if (hostOk || !otherOk)
    fileBig = host;
  else
    fileBig = !host;
  swap = fileBig != host;
  if (!swap) return;
  for (int w = 1; w <= kWords; ++w)
    if (w != kMapWord && w != kStampWord) Reverse4(header + 4 * (w - 1));
}

int TMRCFileHeader::ModeBytes(int32_t mode) {
  switch (mode) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 4;
    case 4: return 8;
    case 6: return 2;
    default: return 0;
  }
}

void SwapMRCData(unsigned char* data, int32_t mode, size_t count) {
  size_t unit = 0, n = 0;
  switch (mode) {
    case 1: case 6: unit = 2; n = count; break;
    case 2: unit = 4; n = count; break;
    case 3: unit = 2; n = 2 * count; break;
    case 4: unit = 4; n = 2 * count; break;
    default: return;
  }
  for (size_t i = 0; i < n; ++i, data += unit)
    for (size_t k = 0; k < unit / 2; ++k) std::swap(data[k], data[unit - 1 - k]);
}

bool ConvertMRCData(const unsigned char* source, int32_t mode, size_t count, float* target) {
  switch (mode) {
    case 0:
      for (size_t i = 0; i < count; ++i) target[i] = float(int8_t(source[i]));
      return true;
    case 1:
    case 3: {
      const size_t n = mode == 3 ? 2 * count : count;
      for (size_t i = 0; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, source + 2 * i, 2);
        target[i] = float(v);
      }
      return true;
    }
    case 6:
      for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, source + 2 * i, 2);
        target[i] = float(v);
      }
      return true;
    case 2:
      std::memcpy(target, source, 4 * count);
      return true;
    case 4:
      std::memcpy(target, source, 8 * count);
      return true;
    default:
      return false;
  }
}
