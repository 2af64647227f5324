// The TIFF writer: six fixed single-strip layouts in the host's byte order.
#include <QFile>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/ByteCursor.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "image/TiffFile.h"

namespace {

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;

// One 12-byte directory entry before it is serialised. The value field holds either the value
// itself or the file offset of data too long for four bytes, as for the rationals and the colour
// map.
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
  bool shortTwice;  // a SHORT written into both halves of the value field
};

// Entries in ascending tag order, as TIFF readers expect.
std::vector<Entry> LayoutEntries(TiffImageType type, uint32_t w, uint32_t h, uint32_t pixelOffset,
                                 uint32_t xres, uint32_t yres, uint32_t unit) {
  const bool palette = type == kTiffPalette8, rgb = type == kTiffRGB;
  const bool floating = type == kTiffFloat || type == kTiffComplex;
  // Bits of one sample, not of one pixel: complex has two 32-bit samples, hence 32 here but 8
  // bytes per pixel below.
  const uint32_t bits = type == kTiffGrey16 ? 16 : floating ? 32 : 8;
  const uint32_t photometric = palette ? 3 : rgb ? 2 : 1;
  const uint32_t bytesPerPixel = type == kTiffGrey16 ? 2 : rgb ? 3 : type == kTiffFloat ? 4 : type == kTiffComplex ? 8 : 1;
  std::vector<Entry> e = {
      {254, kLong, 1, 0, false},
      {256, kLong, 1, w, false},
      {257, kLong, 1, h, false},
      {258, kShort, 1, bits, type == kTiffComplex},
      {259, kShort, 1, 1, false},
      {262, kShort, 1, photometric, false},
      {273, kLong, 1, pixelOffset, false},
  };
  if (rgb || floating) e.push_back({277, kShort, 1, uint32_t(rgb ? 3 : type == kTiffComplex ? 2 : 1), false});
  // RowsPerStrip equals the height, so one offset and one byte count describe the whole image.
  e.push_back({278, kLong, 1, h, false});
  // This 32-bit product cannot wrap, because WriteTiffDirectory first rejects sizes for which
  // TiffFileLength returns 0.
  e.push_back({279, kLong, 1, bytesPerPixel * w * h, false});
  e.push_back({282, kRational, 1, xres, false});
  e.push_back({283, kRational, 1, yres, false});
  e.push_back({296, kShort, 1, unit, false});
  if (palette) e.push_back({320, kShort, 768, 0 /* set below */, false});
  if (floating) e.push_back({339, kShort, 1, 3, false});
  return e;
}

uint64_t PixelBytes(TiffImageType type, long w, long h) {
  const uint64_t n = uint64_t(w) * uint64_t(h);
  switch (type) {
    case kTiffGrey8: case kTiffPalette8: return n;
    case kTiffGrey16: return 2 * n;
    case kTiffRGB: return 3 * n;
    case kTiffFloat: return 4 * n;
    case kTiffComplex: return 8 * n;
    default: return 0;
  }
}

// Must agree with the number of entries LayoutEntries builds, since every offset is computed from
// it before the directory is written. The comparisons also depend on the order of the enum's
// values. A grey image has 12 entries, so DirectoryEnd gives 8 + 2 + 144 + 4 + 16 = 174.
size_t EntryCount(TiffImageType type) { return type <= kTiffGrey16 ? 12 : type <= kTiffRGB ? 13 : 14; }

// Header, directory and rationals end here; the colour map (layout 3) follows.
uint32_t DirectoryEnd(TiffImageType type) { return uint32_t(8 + 2 + 12 * EntryCount(type) + 4 + 16); }

// v as num / den, both 32-bit and as close as they allow; false when v is not
// a positive number they can hold.
bool ToRational(double v, uint32_t& num, uint32_t& den) {
  constexpr double kMax = 4294967295.0;
  if (!std::isfinite(v) || !(v > 0.0) || v > kMax) return false;
  // The largest denominator that keeps the numerator within 32 bits gives the finest fraction. For
  // 2.5 it is 1717986918, the numerator becomes 4294967295, and dividing both by their gcd
  // 858993459 leaves 5/2.
  const double d = v >= 1.0 ? std::floor(kMax / v) : kMax;
  const double n = std::round(v * d);
  // A value too small for any 32-bit denominator rounds to a zero numerator and is refused.
  if (n < 1.0 || n > kMax) return false;
  uint64_t a = uint64_t(n), b = uint64_t(d);
  const uint64_t g = std::gcd(a, b);
  num = uint32_t(a / g), den = uint32_t(b / g);
  return true;
}

// Callers name T explicitly because it sets the field's width: a bare 42 would be an int and take
// four bytes instead of two.
template <typename T>
void Put(std::vector<unsigned char>& out, T value) {
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));  // host order, as the header declares
  out.insert(out.end(), raw, raw + sizeof(T));
}

// Write errors stick to the stream; fclose reports the ones still buffered.
bool WriteAll(FILE* file, const void* data, size_t n) {
  if (!file) return false;
  return n == 0 || std::fwrite(data, 1, n, file) == n;
}

}  // namespace

// Total file size in bytes, or 0 for an unknown type, a side outside 1..32767, or a total that
// 32-bit offsets cannot address. At 32767 x 32767 a float image still fits, a complex one does
// not.
uint64_t TiffFileLength(TiffImageType type, long width, long height) {
  if (type < kTiffGrey8 || type > kTiffComplex || width < 1 || height < 1 || width > 32767 || height > 32767) return 0;
  const uint64_t start = DirectoryEnd(type) + (type == kTiffPalette8 ? 1536 : 0);
  const uint64_t total = start + PixelBytes(type, width, height);
  return total > 0xFFFFFFFFull ? 0 : total;
}

// Truncates an existing file. The caller owns the returned stream and ends it with CloseTiffFile;
// an empty path or a failed open gives null.
FILE* CreateTiffFile(const QString& path) {
  if (path.isEmpty()) return nullptr;
  return std::fopen(QFile::encodeName(path).constData(), "wb");
}

// Turns the size of a pixel into pixels per centimetre, with 1e7 nanometres to the centimetre: 2
// angstroms are 0.2 nm, which gives 5e7. With another unit or an unusable scale, the result keeps
// its defaults.
TiffResolution TiffResolutionOf(const TImage& image) {
  const double perNm = image.unitKind == kImageNanometre ? 1.0 : image.unitKind == kImageAngstrom ? 0.1 : 0.0;
  TiffResolution r;
  const double x = double(image.scaleX) * perNm, y = double(image.scaleY) * perNm;
  if (perNm > 0.0 && std::isfinite(x) && std::isfinite(y) && x > 0.0 && y > 0.0) r.xPerCm = 1e7 / x, r.yPerCm = 1e7 / y;
  return r;
}

// Comes first on a new file, because its offsets count from byte 0. For kTiffPalette8 the palette
// must follow directly, then the pixels; other types go straight to the pixels.
bool WriteTiffDirectory(FILE* file, TiffImageType type, long width, long height, const TiffResolution& resolution) {
  if (!file || TiffFileLength(type, width, height) == 0) return false;
  // Pixels per centimetre when calibrated, else the customary 72 per inch.
  uint32_t rational[4] = {72, 1, 72, 1}, unit = 2;
  uint32_t xn = 0, xd = 1, yn = 0, yd = 1;
  // Both axes must convert, otherwise both keep 72 per inch, since one unit entry covers the two.
  if (ToRational(resolution.xPerCm, xn, xd) && ToRational(resolution.yPerCm, yn, yd))
    rational[0] = xn, rational[1] = xd, rational[2] = yn, rational[3] = yd, unit = 3;
  // The two rationals fill the last 16 bytes before DirectoryEnd, 8 bytes each.
  const uint32_t xres = DirectoryEnd(type) - 16, yres = xres + 8;
  const uint32_t pixels = DirectoryEnd(type) + (type == kTiffPalette8 ? 1536 : 0);
  std::vector<Entry> entries = LayoutEntries(type, uint32_t(width), uint32_t(height), pixels, xres, yres, unit);
  for (Entry& e : entries)
    if (e.tag == 320) e.value = DirectoryEnd(type);

  std::vector<unsigned char> out;
  out.reserve(DirectoryEnd(type));
  Put<uint16_t>(out, ByteCursor::hostBigEndian() ? 0x4D4D : 0x4949);
  Put<uint16_t>(out, 42);
  Put<uint32_t>(out, 8);
  Put<uint16_t>(out, uint16_t(entries.size()));
  for (const Entry& e : entries) {
    Put<uint16_t>(out, e.tag);
    Put<uint16_t>(out, e.type);
    Put<uint32_t>(out, e.count);
    if (e.type == kShort && e.count == 1) {
      // A lone SHORT sits in the first two bytes of the field in either order.
      Put<uint16_t>(out, uint16_t(e.value));
      Put<uint16_t>(out, e.shortTwice ? uint16_t(e.value) : 0);
    } else {
      Put<uint32_t>(out, e.value);
    }
  }
  // A zero next-directory offset ends the chain, so the file has one page.
  Put<uint32_t>(out, 0);
  for (uint32_t v : rational) Put<uint32_t>(out, v);
  return WriteAll(file, out.data(), out.size());
}

// Writes all 768 values whatever the count, because the pixel offset already allows for 1536
// bytes. Missing colours stay black, and components are clamped to 0..65535 with fractions
// dropped.
bool WriteTiffPalette(FILE* file, const RGBColorF* colours, long count) {
  if (!file) return false;
  if (!colours) count = 0;
  auto component = [](float v) -> uint16_t {
    if (!(v > 0.0f)) return 0;  // NaN too
    return v >= 65535.0f ? 65535 : uint16_t(v);
  };
  std::vector<uint16_t> map(768, 0);
  for (long i = 0; i < 256 && i < count; ++i) {
    map[size_t(i)] = component(colours[i].red);
    map[size_t(256 + i)] = component(colours[i].green);
    map[size_t(512 + i)] = component(colours[i].blue);
  }
  return WriteAll(file, map.data(), map.size() * sizeof(uint16_t));
}

// A null palette still writes a full black map, keeping the pixels at their declared offset.
bool WriteTiffPalette(FILE* file, const TPalette* palette, long count) {
  if (!palette) return WriteTiffPalette(file, static_cast<const RGBColorF*>(nullptr), 0);
  if (count > palette->count) count = palette->count;
  return WriteTiffPalette(file, palette->colours, count);
}

// Appends bytes unchanged, so samples must already be in host order and the total must match the
// declared strip length.
bool WriteTiffStrip(FILE* file, const void* data, long n) {
  if (n < 0 || (n > 0 && !data)) return false;
  return WriteAll(file, data, size_t(n));
}

// Closes the stream even when the flush fails, so the pointer must not be used afterwards. An
// earlier failed write also makes the result false.
bool CloseTiffFile(FILE* file) {
  if (!file) return false;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const bool closed = std::fclose(file) == 0;
  return flushed && closed;
}
