// The TIFF reader: every directory of a file checked against the file's bytes,
// then the chosen page converted to float (or complex float) pixels.
#include <QFile>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/ByteCursor.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "image/TiffFile.h"

namespace {

// One directory as read, starting from the TIFF defaults every time.
struct TiffRecord {
  uint64_t width = 0, height = 0;
  int bitsPerSample = 1;      // TIFF's default
  bool mixedBits = false;     // samples of different sizes (5-6-5 and the like)
  int samplesPerPixel = 1;
  bool samplesGiven = false;  // SamplesPerPixel present
  int bitsCount = 0;          // values in BitsPerSample
  int compression = 1;
  int photometric = -1;       // none given
  int sampleFormat = 1;
  int planar = 1;
  bool tiled = false;
  std::vector<uint64_t> stripOffsets, stripByteCounts;
  std::vector<uint16_t> colorMap;  // 3 n values: reds, greens, blues
  double xResolution = 0.0, yResolution = 0.0;  // pixels per resolution unit
  int resolutionUnit = 2;                       // TIFF's default: inch
};

const char* kHeaderError = "Error Reading Tiff Header";
constexpr qint64 kMapFrom = 8 << 20;
const char* kDirectoryError = "Error Reading Tiff Directory";

size_t TypeSize(int type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// Unsigned integer values of one entry (BYTE, SHORT, LONG and their signed
// kinds, IFD), at most `limit` of them; false when the type is not an integer
// type, the count exceeds the limit or the values lie outside the file.
// `budget` bounds the values read from the whole file: directories that all
// point at one long list must not make the walk quadratic.
bool EntryValues(ByteCursor& file, uint16_t type, uint32_t count, size_t fieldPos, size_t limit,
                 std::vector<uint64_t>& out, uint64_t& budget) {
  const size_t size = TypeSize(type);
  if (size == 0 || type == 2 || type == 5 || type == 10 || type == 11 || type == 12 || type == 7) return false;
  if (count > limit || count > budget) return false;
  budget -= count;
  uint64_t at = fieldPos;
  const size_t back = file.position();
  if (uint64_t(count) * size > 4) {
    file.seek(fieldPos);
    at = file.read<uint32_t>();
  }
  if (!file.fits(at, count, size)) {
    file.seek(back);
    return false;
  }
  file.seek(at);
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    switch (type) {
      case 1: case 6: out[i] = file.read<uint8_t>(); break;
      case 3: case 8: out[i] = file.read<uint16_t>(); break;
      default: out[i] = file.read<uint32_t>(); break;
    }
  }
  file.seek(back);
  return true;
}

// Reads the directory at `offset`; `next` receives the following one's offset.
bool ReadDirectory(ByteCursor& file, uint64_t offset, TiffRecord& r, uint64_t& next, uint64_t& budget,
                   QString& error) {
  error = kDirectoryError;
  if (!file.fits(offset, 2)) return false;
  file.seek(offset);
  const uint16_t n = file.read<uint16_t>();
  if (n == 0 || n > budget || !file.fits(offset + 2, n, 12) || !file.fits(offset + 2 + 12ull * n, 4)) return false;
  budget -= n;
  next = 0;
  file.seek(offset + 2 + 12ull * n);
  next = file.read<uint32_t>();

  // Any single directory has at most one value per pixel row in its strip lists;
  // the file's own length bounds them further.
  const size_t listLimit = file.size() / 4 + 2;
  std::vector<uint64_t> v;
  for (uint16_t i = 0; i < n; ++i) {
    const size_t at = size_t(offset + 2 + 12ull * i);
    file.seek(at);
    const uint16_t tag = file.read<uint16_t>();
    const uint16_t type = file.read<uint16_t>();
    const uint32_t count = file.read<uint32_t>();
    const size_t field = at + 8;
    auto one = [&](uint64_t& value) {
      if (!EntryValues(file, type, count, field, listLimit, v, budget) || v.empty()) return false;
      value = v[0];
      return true;
    };
    uint64_t value = 0;
    switch (tag) {
      case 256: if (!one(r.width)) return false; break;
      case 257: if (!one(r.height)) return false; break;
      case 258:
        if (!EntryValues(file, type, count, field, 64, v, budget) || v.empty()) return false;
        r.bitsPerSample = int(std::min<uint64_t>(v[0], 1024));
        r.bitsCount = int(v.size());
        r.mixedBits = std::any_of(v.begin(), v.end(), [&](uint64_t b) { return b != v[0]; });
        break;
      case 259: if (!one(value)) return false; r.compression = int(std::min<uint64_t>(value, 65535)); break;
      case 262: if (!one(value)) return false; r.photometric = int(std::min<uint64_t>(value, 65535)); break;
      case 273: if (!EntryValues(file, type, count, field, listLimit, r.stripOffsets, budget)) return false; break;
      case 277:
        if (!one(value)) return false;
        r.samplesPerPixel = int(std::min<uint64_t>(value, 65535));
        r.samplesGiven = true;
        break;
      case 279: if (!EntryValues(file, type, count, field, listLimit, r.stripByteCounts, budget)) return false; break;
      case 282: case 283: {
        // One RATIONAL; a damaged one leaves the image uncalibrated.
        double& res = tag == 282 ? r.xResolution : r.yResolution;
        const size_t back = file.position();
        file.seek(field);
        const uint32_t at = file.read<uint32_t>();
        if (type == 5 && count == 1 && file.fits(at, 2, 4)) {
          file.seek(at);
          const uint32_t num = file.read<uint32_t>(), den = file.read<uint32_t>();
          res = den ? double(num) / double(den) : 0.0;
        }
        file.seek(back);
        break;
      }
      case 296: if (one(value)) r.resolutionUnit = int(std::min<uint64_t>(value, 65535)); break;
      case 284: if (!one(value)) return false; r.planar = int(std::min<uint64_t>(value, 65535)); break;
      case 320: {
        if (type != 3 || count % 3 != 0 || count == 0 || count > 3 * 65536) return false;
        if (!EntryValues(file, type, count, field, count, v, budget)) return false;
        r.colorMap.assign(v.begin(), v.end());
        break;
      }
      case 322: case 323: case 324: case 325: r.tiled = true; break;
      case 339:
        if (!EntryValues(file, type, count, field, 64, v, budget) || v.empty()) return false;
        r.sampleFormat = int(std::min<uint64_t>(v[0], 65535));
        break;
      default: break;
    }
  }
  if (!r.samplesGiven && r.bitsCount > 1) r.samplesPerPixel = r.bitsCount;
  if (r.photometric < 0) r.photometric = 1;
  return true;
}

int BytesPerSample(const TiffRecord& r) { return r.bitsPerSample / 8; }

// Whether the directory can be read; otherwise `error` says why.
bool CheckRecord(const ByteCursor& file, const TiffRecord& r, QString& error) {
  switch (r.photometric) {
    case 4: error = "Quarvel does not support Transparency Mask Tiff Files"; return false;
    case 5: error = "Quarvel does not support CMYK Tiff Files"; return false;
    case 6: error = "Quarvel does not support YCbCr Tiff Files"; return false;
    case 8: error = "Quarvel does not support CIELab Tiff Files"; return false;
    default: break;
  }
  if (r.compression != 1) {
    error = "Quarvel does not support compressed Tiff Files";
    return false;
  }
  if (r.tiled && r.stripOffsets.empty()) {
    error = "Quarvel does not support tiled Tiff Files";
    return false;
  }
  if (r.width < 1 || r.height < 1 || r.width > uint64_t(TImage::kMaxSide) || r.height > uint64_t(TImage::kMaxSide)) {
    error = QString::asprintf("The Tiff image's size %llu x %llu is outside 1..%d pixels", (unsigned long long)r.width,
                              (unsigned long long)r.height, TImage::kMaxSide);
    return false;
  }
  if (r.samplesPerPixel < 1 || r.samplesPerPixel > 64) {
    error = QString::asprintf("Quarvel does not support Tiff Files with %d samples per pixel", r.samplesPerPixel);
    return false;
  }
  if (r.samplesPerPixel > 1 && r.planar == 2) {
    error = "Quarvel does not support Tiff Files with separate colour planes";
    return false;
  }
  const int bits = r.bitsPerSample;
  const int fmt = r.sampleFormat;
  bool sizeOk;
  if (r.mixedBits) {
    sizeOk = false;
  } else if (r.photometric == 2) {
    sizeOk = (bits == 8 || bits == 16) && (fmt == 1 || fmt == 4) && r.samplesPerPixel >= 3;
  } else if (fmt == 3) {
    sizeOk = (bits == 32 || bits == 64) && r.samplesPerPixel <= 2;
  } else if (fmt == 6) {
    // Complex samples, or (real, imaginary) pairs of float samples.
    sizeOk = (r.samplesPerPixel == 1 && (bits == 64 || bits == 128)) ||
             (r.samplesPerPixel == 2 && (bits == 32 || bits == 64));
  } else if (fmt == 1 || fmt == 2 || fmt == 4) {
    sizeOk = bits == 8 || bits == 16 || bits == 32;
  } else {
    sizeOk = false;
  }
  if (!sizeOk) {
    error = QString::asprintf(
        "Quarvel does not support Tiff Files with %d-bit samples of format %d (%d per pixel, photometric %d)", bits,
        fmt, r.samplesPerPixel, r.photometric);
    return false;
  }
  if (r.stripOffsets.empty() || r.stripOffsets.size() != r.stripByteCounts.size()) {
    error = "The Tiff file's strip offsets and byte counts do not match";
    return false;
  }
  uint64_t total = 0;
  for (size_t i = 0; i < r.stripOffsets.size(); ++i) {
    if (!file.fits(r.stripOffsets[i], r.stripByteCounts[i])) {
      error = "The Tiff file's image data reaches beyond the end of the file";
      return false;
    }
    total += r.stripByteCounts[i];
  }
  const uint64_t needed = r.width * r.height * uint64_t(r.samplesPerPixel) * uint64_t(BytesPerSample(r));
  // Strips may overlap; the image still cannot hold more than the file does.
  total = std::min<uint64_t>(total, file.size());
  if (total < needed) {
    error = QString::asprintf("The Tiff file holds %llu bytes of image data where %llu are needed",
                              (unsigned long long)total, (unsigned long long)needed);
    return false;
  }
  return true;
}

bool IsComplex(const TiffRecord& r) {
  if (r.photometric == 2) return false;
  return (r.samplesPerPixel == 2 && (r.sampleFormat == 3 || r.sampleFormat == 6)) ||
         (r.samplesPerPixel == 1 && r.sampleFormat == 6);
}

template <typename T>
inline T Load(const unsigned char* p, bool swap) {
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, p, sizeof(T));
  if (swap) std::reverse(raw, raw + sizeof(T));
  T v;
  std::memcpy(&v, raw, sizeof(T));
  return v;
}

// Pixel values from the strips' bytes (taken as one stream). The image has
// been made with the right size and kind.
template <typename T>
void MapSamples(const unsigned char* src, size_t pixelCount, size_t stride, bool swap, float* out, bool invert,
                double invertFrom) {
  if (sizeof(T) <= 4 && stride == sizeof(T) && !swap) {
    // Packed values in this machine's order, the usual case: loops without
    // branches, which run in vector steps. The same floats: up to 16 bits every
    // value and its inversion is exact in float, and a 32-bit one is rounded once
    // either way.
    if (!invert) {
      for (size_t i = 0; i < pixelCount; ++i) {
        T v;
        std::memcpy(&v, src + i * sizeof(T), sizeof(T));
        out[i] = static_cast<float>(v);
      }
      return;
    }
    if (sizeof(T) <= 2) {
      const float from = static_cast<float>(invertFrom);
      for (size_t i = 0; i < pixelCount; ++i) {
        T v;
        std::memcpy(&v, src + i * sizeof(T), sizeof(T));
        out[i] = from - static_cast<float>(v);
      }
      return;
    }
  }
  for (size_t i = 0; i < pixelCount; ++i, src += stride) {
    const double v = double(Load<T>(src, swap));
    out[i] = float(invert ? invertFrom - v : v);
  }
}

void MapDataToFloat(const TiffRecord& r, const unsigned char* src, bool swap, TImage& image) {
  const size_t n = size_t(r.width * r.height);
  const int b = BytesPerSample(r);
  const size_t stride = size_t(b) * size_t(r.samplesPerPixel);
  float* out = image.pixelArray->data;
  if (r.photometric == 2) {
    for (size_t i = 0; i < n; ++i, src += stride) {
      double red, green, blue;
      if (b == 1) {
        red = src[0], green = src[1], blue = src[2];
      } else {
        red = Load<uint16_t>(src, swap), green = Load<uint16_t>(src + 2, swap), blue = Load<uint16_t>(src + 4, swap);
      }
      out[i] = float(0.3 * red + 0.59 * green + 0.11 * blue);
    }
    return;
  }
  if (r.sampleFormat == 3 || r.sampleFormat == 6) {
    // Here every pixel is one float or one (real, imaginary) pair, packed.
    const size_t values = IsComplex(r) ? 2 * n : n;
    const int part = r.samplesPerPixel == 1 && r.sampleFormat == 6 ? b / 2 : b;
    if (part == 4) {
      if (!swap) {
        std::memcpy(out, src, values * 4);
      } else {
        for (size_t i = 0; i < values; ++i) out[i] = Load<float>(src + 4 * i, swap);
      }
    } else {
      for (size_t i = 0; i < values; ++i) out[i] = float(Load<double>(src + 8 * i, swap));
    }
    return;
  }
  // Integers: the first sample of each pixel; white-is-zero inverts the
  // unsigned 8- and 16-bit kinds.
  const bool invert = r.photometric == 0;
  const bool isSigned = r.sampleFormat == 2;
  switch (b) {
    case 1:
      if (isSigned) MapSamples<int8_t>(src, n, stride, false, out, false, 0);
      else MapSamples<uint8_t>(src, n, stride, false, out, invert, 255.0);
      break;
    case 2:
      if (isSigned) MapSamples<int16_t>(src, n, stride, swap, out, false, 0);
      else MapSamples<uint16_t>(src, n, stride, swap, out, invert, 65535.0);
      break;
    default:
      if (isSigned) MapSamples<int32_t>(src, n, stride, swap, out, false, 0);
      else MapSamples<uint32_t>(src, n, stride, swap, out, false, 0);
      break;
  }
}

// The file's directories, in order, each checked. Notices (the RGB conversion)
// are collected for the caller to show once everything is known to be sound.
bool ReadDirectories(ByteCursor& file, uint64_t first, std::vector<TiffRecord>& pages, int& rgbPages,
                     QString& error) {
  std::set<uint64_t> seen;
  uint64_t offset = first;
  // Entries and values read, over all directories: a sound file has fewer than
  // it has bytes, however its directories overlap.
  uint64_t budget = file.size() + 4096;
  rgbPages = 0;
  while (offset != 0) {
    if (!seen.insert(offset).second) {
      error = "The Tiff file's directories form a loop";
      return false;
    }
    TiffRecord r;
    uint64_t next = 0;
    if (!ReadDirectory(file, offset, r, next, budget, error)) return false;
    if (!CheckRecord(file, r, error)) return false;
    if (r.photometric == 2) ++rgbPages;
    pages.push_back(std::move(r));
    offset = next;
  }
  return true;
}

bool ShowFailure(const QString& error) {
  PutMessage(error);
  return false;
}

// Reads n bytes at offset of a file straight into the destination.
bool ReadAt(int fd, void* into, uint64_t n, uint64_t offset) {
  auto* p = static_cast<char*>(into);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, size_t(std::min<uint64_t>(n, 1u << 30)), off_t(offset));
    if (got <= 0) return false;
    p += got, n -= uint64_t(got), offset += uint64_t(got);
  }
  return true;
}

// Floats in the host's order, one strip run: the file's bytes are the pixels.
bool IsPlainFloat(const TiffRecord& r, bool swap) {
  if (swap || r.photometric == 2) return false;
  if (r.sampleFormat == 3) return r.bitsPerSample == 32;
  return r.sampleFormat == 6 && (r.samplesPerPixel == 1 ? r.bitsPerSample == 64 : r.bitsPerSample == 32);
}

// fd >= 0: the open file the bytes come from, read directly where that saves a copy.
bool MakePage(ByteCursor& file, const TiffRecord& r, bool swap, int fd, TImage** result) {
  TImage* page = nullptr;
  try {
    page = new TImage(int(r.width), int(r.height), nullptr, 90.0f, IsComplex(r) ? kComplexFloatData : kFloatData);
  } catch (const std::bad_alloc&) {
    return ShowFailure("Out of Memory");
  } catch (const std::exception&) {
    return ShowFailure(kDirectoryError);
  }
  page->sourceFormat = 1;

  // Strips lying one after another in the file are read where they are;
  // scattered ones are gathered first.
  const uint64_t needed = r.width * r.height * uint64_t(r.samplesPerPixel) * uint64_t(BytesPerSample(r));
  bool contiguous = true;
  uint64_t reach = r.stripByteCounts[0];
  for (size_t i = 1; i < r.stripOffsets.size() && reach < needed; ++i) {
    if (r.stripOffsets[i] != r.stripOffsets[0] + reach) {
      contiguous = false;
      break;
    }
    reach += r.stripByteCounts[i];
  }
  std::vector<unsigned char> gathered;
  const unsigned char* src = file.data() + r.stripOffsets[0];
  if (!contiguous) {
    try {
      gathered.resize(size_t(needed));
    } catch (const std::bad_alloc&) {
      delete page;
      return ShowFailure("Out of Memory");
    }
    uint64_t filled = 0;
    for (size_t i = 0; i < r.stripOffsets.size() && filled < needed; ++i) {
      const uint64_t take = std::min(r.stripByteCounts[i], needed - filled);
      std::memcpy(gathered.data() + filled, file.data() + r.stripOffsets[i], size_t(take));
      filled += take;
    }
    src = gathered.data();
  }
  if (contiguous && fd >= 0 && IsPlainFloat(r, swap)) {
    if (!ReadAt(fd, page->pixelArray->data, needed, r.stripOffsets[0])) {
      delete page;
      return ShowFailure(kDirectoryError);
    }
  } else {
    MapDataToFloat(r, src, swap, *page);
  }
  page->pixels = page->pixelArray->data;

  // A pixel size in centimetres (as this program writes it) calibrates the
  // image; inches are a printer's resolution, not the specimen's.
  if (r.resolutionUnit == 3 && r.xResolution > 0.0 && r.yResolution > 0.0) {
    const float sx = float(1e7 / r.xResolution), sy = float(1e7 / r.yResolution);
    const float wx = sx * float(r.width), wy = sy * float(r.height);
    if (std::isfinite(sx) && std::isfinite(sy) && sx > 0.0f && sy > 0.0f && std::isfinite(wx) && std::isfinite(wy)) {
      page->scaleX = sx, page->scaleY = sy;
      page->sizeX = wx, page->sizeY = wy;
      page->unitKind = kImageNanometre;
      page->UpdateCalibrationUnitString();
    }
  }

  // The colour map, all of it, in the file's order.
  if (r.photometric == 3 && !r.colorMap.empty()) {
    const size_t n = std::min<size_t>(r.colorMap.size() / 3, 256);
    const size_t plane = r.colorMap.size() / 3;
    std::vector<RGBColorF> colours(n);
    for (size_t i = 0; i < n; ++i) {
      colours[i].red = r.colorMap[i];
      colours[i].green = r.colorMap[plane + i];
      colours[i].blue = r.colorMap[2 * plane + i];
    }
    page->SetPalette(colours.data(), short(n));
    page->SetIndexedPalette(colours.data(), short(n));
  }
  *result = page;
  return true;
}

}  // namespace

namespace {
bool ReadTiff(const unsigned char* data, size_t size, const QString& path, int page, TImage** image, int* pageCount,
              int fd) {
  if (pageCount) *pageCount = 0;
  if (!image) return false;
  if (!data || size < 8) return ShowFailure(kHeaderError);
  const bool big = data[0] == 'M' && data[1] == 'M';
  if (!big && !(data[0] == 'I' && data[1] == 'I')) return ShowFailure(kHeaderError);
  ByteCursor file(data, size, big);
  file.seek(2);
  const uint16_t version = file.read<uint16_t>();
  const uint32_t first = file.read<uint32_t>();
  if (version == 43) return ShowFailure("BigTIFF files cannot be read; save the image as a standard TIFF file.");
  if (version != 42) return ShowFailure(kHeaderError);
  if (first == 0) return ShowFailure("The Tiff file holds no image");

  std::vector<TiffRecord> pages;
  int rgbPages = 0;
  QString error;
  if (!ReadDirectories(file, first, pages, rgbPages, error)) return ShowFailure(error);
  for (int i = 0; i < rgbPages; ++i) PutMessage("RGB Tiff File will be converted to Grayscale");

  const int n = int(pages.size());
  if (pageCount) *pageCount = n;
  int chosen = page;
  if (chosen == 0) {
    chosen = 1;
    if (n >= 2) {
      const QByteArray prompt = QString::asprintf("Display image on which page of %d", n).toUtf8();
      PromptInteger(prompt.constData(), &chosen);
    }
  }
  if (chosen < 1 || chosen > n) return false;

  const bool swap = big != ByteCursor::hostBigEndian();
  TImage* result = nullptr;
  if (!MakePage(file, pages[size_t(chosen - 1)], swap, fd, &result)) return false;
  if (n == 1) {
    const QByteArray info = QString::asprintf("Image: %s\nWidth=%d\nHeight=%d", path.toUtf8().constData(),
                                              int(result->width), int(result->height)).toUtf8();
    result->SetInfo(info.constData());
  }
  *image = result;
  return true;
}

}  // namespace

bool CreateImageFromTiffBytes(const unsigned char* data, size_t size, const QString& path, int page, TImage** image,
                              int* pageCount) {
  return ReadTiff(data, size, path, page, image, pageCount, -1);
}

bool CreateImageFromTiffFile(const QString& path, TImage** image) {
  const QByteArray message = QString::asprintf("Unable to open the file %s !", path.toUtf8().constData()).toUtf8();
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return ShowFailure(QString::fromUtf8(message));
  const qint64 size = file.size();
  if (size < 8) return ShowFailure(kHeaderError);
  // A large file is mapped (its pixels then copied once, or read straight into
  // the image); a small one is cheaper to read whole than to map.
  if (size > kMapFrom) {
    if (uchar* mapped = file.map(0, size)) {
      const bool ok = ReadTiff(mapped, size_t(size), path, 0, image, nullptr, file.handle());
      file.unmap(mapped);
      return ok;
    }
  }
  QByteArray bytes;
  try {
    bytes = file.readAll();
  } catch (const std::bad_alloc&) {
    return ShowFailure("Out of Memory");
  }
  if (bytes.size() != size) return ShowFailure(QString::fromUtf8(message));
  return ReadTiff(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), path, 0, image,
                  nullptr, -1);
}

bool ReadTiffFile(const QString& path, unsigned char* buffer, size_t capacity) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
    return ShowFailure(QString::asprintf("Unable to open the file %s !", path.toUtf8().constData()));
  QByteArray bytes;
  try {
    bytes = file.readAll();
  } catch (const std::bad_alloc&) {
    return ShowFailure("Out of Memory");
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const size_t size = size_t(bytes.size());
  if (size < 8) return ShowFailure(kHeaderError);
  const bool big = data[0] == 'M' && data[1] == 'M';
  if (!big && !(data[0] == 'I' && data[1] == 'I')) return ShowFailure(kHeaderError);
  ByteCursor cursor(data, size, big);
  cursor.seek(2);
  const uint16_t version = cursor.read<uint16_t>();
  const uint32_t first = cursor.read<uint32_t>();
  if (version != 42) return ShowFailure(kHeaderError);
  if (first == 0) return ShowFailure(kDirectoryError);

  TiffRecord r;
  uint64_t next = 0, budget = size + 4096;
  QString error;
  if (!ReadDirectory(cursor, first, r, next, budget, error) || !CheckRecord(cursor, r, error))
    return ShowFailure(error);
  const uint64_t needed = r.width * r.height * uint64_t(r.samplesPerPixel) * uint64_t(BytesPerSample(r));
  if (!buffer || needed > capacity)
    return ShowFailure(QString::asprintf("The Tiff image needs %llu bytes where %llu are given",
                                         (unsigned long long)needed, (unsigned long long)capacity));
  uint64_t filled = 0;
  for (size_t i = 0; i < r.stripOffsets.size() && filled < needed; ++i) {
    const uint64_t take = std::min(r.stripByteCounts[i], needed - filled);
    std::memcpy(buffer + filled, data + r.stripOffsets[i], size_t(take));
    filled += take;
  }
  // Samples in the host's order before they are compared.
  if (big != ByteCursor::hostBigEndian()) {
    const int b = BytesPerSample(r);
    const bool floats = r.sampleFormat == 3 || r.sampleFormat == 6;
    const int part = r.sampleFormat == 6 && r.samplesPerPixel == 1 ? b / 2 : b;
    if (r.photometric != 2 && (part == 2 || part == 4 || part == 8) && (floats || part <= 4)) {
      for (uint64_t at = 0; at + uint64_t(part) <= needed; at += uint64_t(part))
        std::reverse(buffer + at, buffer + at + part);
    } else if (r.photometric == 2 && b == 2) {
      for (uint64_t at = 0; at + 2 <= needed; at += 2) std::swap(buffer[at], buffer[at + 1]);
    }
  }
  if (r.photometric == 0 || r.photometric == 1)
    MapDataToLut(buffer, long(r.width), long(r.height), short(r.sampleFormat), short(r.bitsPerSample),
                 short(r.samplesPerPixel), r.photometric != 0);
  return true;
}
