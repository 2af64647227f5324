// The TIFF engine: the writer's six layouts byte for byte (and as tifffile reads
// them), write failures, the reader on real files against tifffile's values, on
// hand-built files of every supported kind and every refusal, and under
// mutation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "core/ByteCursor.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "image/TiffFile.h"
#include "tests/common/TestSupport.h"

namespace {

QString RealFile(const char* name) { return TestDataDir("image") + "/real/" + name; }

// ---- a small independent TIFF builder for the reader's cases ----
struct Tag {
  // Values are kept as 32-bit numbers whatever the type; BuildTiff narrows them to the width of
  // the type when it writes them.
  uint16_t tag, type;
  std::vector<uint32_t> values;
};
struct Page {
  std::vector<Tag> tags;
  // Written directly before the page's long values and directory, so the first page's pixels start
  // at offset 8. The cases that give their own strip offsets count on that.
  QByteArray pixels;
  bool autoStrips = true;  // add one strip over the pixels
};

// Appends numbers in the file's byte order by shifting, so the result does not depend on the host.
class Bytes {
 public:
  explicit Bytes(bool big) : big_(big) {}
  QByteArray data;
  void u8(uint8_t v) { data.append(char(v)); }
  void u16(uint16_t v) {
    if (big_) { u8(uint8_t(v >> 8)); u8(uint8_t(v)); } else { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
  }
  void u32(uint32_t v) {
    if (big_) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); } else { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
  }
  void patch32(int at, uint32_t v) {
    // The four bytes are made in a second buffer with the same byte order, then replace four
    // existing ones, so the length and later offsets stay as they are.
    Bytes b(big_);
    b.u32(v);
    data.replace(at, 4, b.data);
  }
  bool big_;
};

// Types 1, 3 and 5 are BYTE, SHORT and RATIONAL; any other type counts as 4 bytes, which is right
// for LONG.
size_t TagTypeSize(uint16_t type) { return type == 1 ? 1 : type == 3 ? 2 : type == 5 ? 8 : 4; }

// Pages in order; `loopTo` >= 0 points the last page's next offset back at that page.
QByteArray BuildTiff(bool big, const std::vector<Page>& pages, int loopTo = -1) {
  // The file grows front to back: header, then for each page its pixels, the values too long for
  // their field, and the directory. A directory's place is known only once it is reached, so the
  // link to it is written as 0 and patched later.
  Bytes out(big);
  out.u8(big ? 'M' : 'I');
  out.u8(big ? 'M' : 'I');
  out.u16(42);
  out.u32(0);
  // Where the offset of the next directory belongs: first the header's field at 4, then the end of
  // the directory just written.
  int linkAt = 4;
  std::vector<int> ifdAt;
  for (const Page& p : pages) {
    const uint32_t pixelsAt = uint32_t(out.data.size());
    out.data.append(p.pixels);
    std::vector<Tag> tags = p.tags;
    if (p.autoStrips) {
      tags.push_back({273, 4, {pixelsAt}});
      tags.push_back({279, 4, {uint32_t(p.pixels.size())}});
    }
    // TIFF wants entries in ascending tag order, and the strip tags were added at the end. The
    // loops below rely on this order too, since fields[i] belongs to tags[i].
    std::sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.tag < b.tag; });
    // Values that do not fit the field go before the directory.
    std::vector<uint32_t> fields;
    for (const Tag& t : tags) {
      const size_t bytes = t.values.size() * TagTypeSize(t.type);
      // Four bytes or less are stored in the entry itself: two SHORTs fit, three do not and are
      // replaced by an offset.
      if (bytes <= 4) {
        Bytes f(big);
        for (uint32_t v : t.values) {
          if (t.type == 1) f.u8(uint8_t(v));
          else if (t.type == 3) f.u16(uint16_t(v));
          else f.u32(v);
        }
        while (f.data.size() < 4) f.u8(0);
        uint32_t raw;
        // The field is already in file order, so its bytes are carried over unchanged and later
        // appended raw. Passing them through u32 would swap them a second time in one of the two
        // byte orders.
        std::memcpy(&raw, f.data.constData(), 4);
        fields.push_back(raw);
        continue;
      }
      // TIFF offsets have to be even, so an odd length is padded first.
      if (out.data.size() % 2) out.u8(0);
      fields.push_back(uint32_t(out.data.size()));
      for (uint32_t v : t.values) {
        if (t.type == 1) out.u8(uint8_t(v));
        else if (t.type == 3) out.u16(uint16_t(v));
        else out.u32(v);
      }
    }
    if (out.data.size() % 2) out.u8(0);
    const int here = int(out.data.size());
    ifdAt.push_back(here);
    // Closes the link left open by the header or by the previous page.
    out.patch32(linkAt, uint32_t(here));
    out.u16(uint16_t(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
      out.u16(tags[i].tag);
      out.u16(tags[i].type);
      out.u32(uint32_t(tags[i].values.size()));
      const size_t bytes = tags[i].values.size() * TagTypeSize(tags[i].type);
      if (bytes <= 4) out.data.append(reinterpret_cast<const char*>(&fields[i]), 4);
      else out.u32(fields[i]);
    }
    // The four zero bytes that follow end the chain unless another page or loopTo overwrites them.
    linkAt = int(out.data.size());
    out.u32(0);
  }
  if (loopTo >= 0) out.patch32(linkAt, uint32_t(ifdAt[size_t(loopTo)]));
  return out.data;
}

// Pixel bytes of values in the file's order.
template <typename T>
QByteArray Samples(bool big, const std::vector<T>& values) {
  QByteArray out;
  for (T v : values) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    // The copy is in host order and needs reversing just when the file's order differs, so the
    // same call works on either kind of host.
    if (big != ByteCursor::hostBigEndian()) std::reverse(raw, raw + sizeof(T));
    out.append(reinterpret_cast<const char*>(raw), sizeof(T));
  }
  return out;
}

// The usual grey page: w x h, bits, format, samples, photometric.
Page GreyPage(int w, int h, int bits, int format, QByteArray pixels, int samples = 1, int photometric = 1) {
  Page p;
  // Width is a LONG, so a case can ask for 40000; height is a SHORT and has to stay below 65536.
  // BitsPerSample and SampleFormat get one value per sample. The order matters to callers: tags[3]
  // is Compression, which the LZW case changes.
  p.tags = {{256, 4, {uint32_t(w)}}, {257, 3, {uint32_t(h)}}, {258, 3, std::vector<uint32_t>(size_t(samples), bits)},
            {259, 3, {1}}, {262, 3, {uint32_t(photometric)}}, {277, 3, {uint32_t(samples)}},
            {278, 4, {uint32_t(h)}}, {339, 3, std::vector<uint32_t>(size_t(samples), format)}};
  p.pixels = pixels;
  return p;
}

// Owns the image through a raw pointer and deletes it at the end. A copy would delete it twice, so
// results are handed around in a unique_ptr.
struct ReadResult {
  bool ok = false;
  TImage* image = nullptr;
  std::vector<QString> messages;
  ~ReadResult() { delete image; }
};

std::unique_ptr<ReadResult> ReadBytes(const QByteArray& bytes, int page = 1) {
  // Messages collect in a shared object; clearing it first means the result holds those of this
  // one read.
  ScriptedMessages().clear();
  auto r = std::make_unique<ReadResult>();
  r->ok = CreateImageFromTiffBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
                                   QStringLiteral("mem.tif"), page, &r->image);
  r->messages = ScriptedMessages().messages();
  return r;
}

std::vector<float> Values(const TImage& image) {
  // A complex pixel takes two neighbouring floats, real then imaginary, so a 2 x 1 complex image
  // gives four values.
  const size_t n = size_t(image.width) * size_t(image.height) * (image.isComplex ? 2 : 1);
  return std::vector<float>(image.pixelArray->data, image.pixelArray->data + n);
}

// ---- writer ----

struct WrittenEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

QByteArray WriteLayout(const QString& path, TiffImageType type, int w, int h, const QByteArray& pixels,
                       const RGBColorF* colours = nullptr, long colourCount = 0) {
  FILE* f = CreateTiffFile(path);
  EXPECT_NE(f, nullptr);
  // EXPECT_NE records a failure but carries on, and the calls below need an open file.
  if (!f) return {};
  EXPECT_TRUE(WriteTiffDirectory(f, type, w, h));
  // The colour map lies between the directory and the pixels, so for the palette layout it has to
  // be written before the strip.
  if (type == kTiffPalette8) EXPECT_TRUE(WriteTiffPalette(f, colours, colourCount));
  EXPECT_TRUE(WriteTiffStrip(f, pixels.constData(), long(pixels.size())));
  EXPECT_TRUE(CloseTiffFile(f));
  // Read back after the close, when buffered output has reached the file.
  return FileBytes(path);
}

TEST(TiffWriter, EveryLayoutByteExact) {
  QTemporaryDir dir;
  const uint32_t w = 5, h = 3, n = w * h;
  // Layout, entries (tag, type, count, value) as written, pixel offset, resolution offset.
  struct Case {
    // samples is 0 for the layouts whose tag list has no 277, where it is never compared. xres
    // follows from the number of tags: 8 + 2 + 12 * 12 + 4 = 158 for twelve, 170 for thirteen, 182
    // for fourteen. The pixels come 16 bytes later; the palette layout adds 768 * 2 bytes of
    // colour map: 170 + 16 + 1536 = 1722.
    TiffImageType type;
    uint32_t bytesPerPixel, bits, photometric, samples;
    uint32_t xres, pixelsAt;
    std::vector<uint16_t> tags;
  };
  const std::vector<Case> cases = {
      {kTiffGrey8, 1, 8, 1, 0, 158, 174, {254, 256, 257, 258, 259, 262, 273, 278, 279, 282, 283, 296}},
      {kTiffGrey16, 2, 16, 1, 0, 158, 174, {254, 256, 257, 258, 259, 262, 273, 278, 279, 282, 283, 296}},
      {kTiffPalette8, 1, 8, 3, 0, 170, 1722, {254, 256, 257, 258, 259, 262, 273, 278, 279, 282, 283, 296, 320}},
      {kTiffRGB, 3, 8, 2, 3, 170, 186, {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296}},
      {kTiffFloat, 4, 32, 1, 1, 182, 198, {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296, 339}},
      {kTiffComplex, 8, 32, 1, 2, 182, 198, {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296, 339}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QByteArray pixels(int(c.bytesPerPixel * n), '\0');
    // Neighbouring bytes differ, so a strip that is shifted or reordered does not match.
    for (int i = 0; i < pixels.size(); ++i) pixels[i] = char(i * 7 + 1);
    const QByteArray file = WriteLayout(dir.filePath("l.tif"), c.type, int(w), int(h), pixels);
    ASSERT_EQ(uint64_t(file.size()), uint64_t(c.pixelsAt) + pixels.size());
    EXPECT_EQ(uint64_t(file.size()), TiffFileLength(c.type, w, h));
    // The writer uses the host's byte order, so the cursor is set to it, and the mark read next is
    // II or MM accordingly.
    ByteCursor cur(file.constData(), size_t(file.size()), ByteCursor::hostBigEndian());
    EXPECT_EQ(cur.read<uint16_t>(), ByteCursor::hostBigEndian() ? 0x4D4D : 0x4949);
    EXPECT_EQ(cur.read<uint16_t>(), 42);
    EXPECT_EQ(cur.read<uint32_t>(), 8u);
    ASSERT_EQ(cur.read<uint16_t>(), c.tags.size());
    for (uint16_t expectedTag : c.tags) {
      SCOPED_TRACE(expectedTag);
      const size_t at = cur.position();
      const uint16_t tag = cur.read<uint16_t>(), type = cur.read<uint16_t>();
      const uint32_t count = cur.read<uint32_t>();
      EXPECT_EQ(tag, expectedTag);
      // The expected entry of each tag for this layout.
      uint16_t etype = 3;
      // Most entries are one SHORT; the switch changes what differs. A tag it does not know would
      // be expected to be 0.
      uint32_t ecount = 1, evalue = 0;
      switch (tag) {
        case 254: etype = 4; evalue = 0; break;
        case 256: etype = 4; evalue = w; break;
        case 257: etype = 4; evalue = h; break;
        case 258: evalue = c.bits; break;
        case 259: evalue = 1; break;
        case 262: evalue = c.photometric; break;
        case 273: etype = 4; evalue = c.pixelsAt; break;
        case 277: evalue = c.samples; break;
        case 278: etype = 4; evalue = h; break;
        case 279: etype = 4; evalue = c.bytesPerPixel * n; break;
        case 282: etype = 5; evalue = c.xres; break;
        // The vertical resolution is the second fraction, 8 bytes after the first.
        case 283: etype = 5; evalue = c.xres + 8; break;
        case 296: evalue = 2; break;
        // 3 * 256 SHORTs, starting after the two resolutions: 170 + 16 = 186.
        case 320: ecount = 768; evalue = 186; break;
        case 339: evalue = 3; break;
      }
      EXPECT_EQ(type, etype);
      EXPECT_EQ(count, ecount);
      // A single SHORT fills half of the value field, so the two halves are read apart and the
      // second is checked as well. Other entries hold a LONG or an offset over the full four
      // bytes.
      if (type == 3 && count == 1) {
        EXPECT_EQ(cur.read<uint16_t>(), evalue);
        // Layout 6 repeats 32 in the second half of BitsPerSample's field.
        EXPECT_EQ(cur.read<uint16_t>(), (tag == 258 && c.type == kTiffComplex) ? 32u : 0u);
      } else {
        EXPECT_EQ(cur.read<uint32_t>(), evalue);
      }
      ASSERT_EQ(cur.position(), at + 12);
    }
    EXPECT_EQ(cur.read<uint32_t>(), 0u);  // the only directory
    // The resolutions begin right behind the link, with no gap, so the cursor is already in place
    // for the loop below.
    EXPECT_EQ(cur.position(), c.xres);
    for (uint32_t v : {72u, 1u, 72u, 1u}) EXPECT_EQ(cur.read<uint32_t>(), v);
    EXPECT_EQ(file.mid(int(c.pixelsAt)), pixels);
  }
}

TEST(TiffWriter, PaletteLayoutPlacesColourMapAndPixels) {
  QTemporaryDir dir;
  std::vector<RGBColorF> colours(10);
  // Red rises by 1000 per colour and green falls by 1, so each checked map entry identifies both
  // its channel and its index.
  for (int i = 0; i < 10; ++i) colours[size_t(i)] = {float(1000 * i), float(65535 - i), 70000.0f /* clamped */};
  const QByteArray pixels(100 * 50, '\x05');
  const QByteArray file = WriteLayout(dir.filePath("p.tif"), kTiffPalette8, 100, 50, pixels, colours.data(), 10);
  ASSERT_EQ(file.size(), 1722 + 5000);
  ByteCursor cur(file.constData(), size_t(file.size()), ByteCursor::hostBigEndian());
  // 10 bytes up to the first entry, eight entries of 12, then 8 more over the tag, type and count
  // of the ninth: offset 114.
  cur.seek(8 + 2 + 8 * 12 + 8);  // StripByteCounts' value (ninth entry)
  EXPECT_EQ(cur.read<uint32_t>(), 5000u);
  cur.seek(186);
  // The map holds 256 reds, then 256 greens, then 256 blues, so the green of colour 9 is at 256 +
  // 9.
  std::vector<uint16_t> map(768);
  for (auto& v : map) v = cur.read<uint16_t>();
  EXPECT_EQ(map[3], 3000);
  EXPECT_EQ(map[256 + 9], 65535 - 9);
  EXPECT_EQ(map[512 + 4], 65535);
  EXPECT_EQ(map[10], 0);  // black past the palette
  EXPECT_EQ(map[255], 0);
  EXPECT_EQ(file.mid(1722), pixels);
}

TEST(TiffWriter, RefusesWhatItCannotWriteAndReportsFailedWrites) {
  QTemporaryDir dir;
  FILE* f = CreateTiffFile(dir.filePath("r.tif"));
  ASSERT_NE(f, nullptr);
  // Layout numbers run from 1 to 6 and sides from 1 to 32767; these four calls step just outside
  // or well outside those ranges.
  EXPECT_FALSE(WriteTiffDirectory(f, 0, 4, 4));
  EXPECT_FALSE(WriteTiffDirectory(f, 7, 4, 4));
  EXPECT_FALSE(WriteTiffDirectory(f, kTiffFloat, 0, 4));
  EXPECT_FALSE(WriteTiffDirectory(f, kTiffFloat, 40000, 4));
  // 32767^2 complex pixels do not fit a 32-bit strip byte count.
  EXPECT_FALSE(WriteTiffDirectory(f, kTiffComplex, 32767, 32767));
  // The same size in 16-bit grey is accepted: 32767 * 32767 * 2 = 2147352578 bytes fit in 32 bits,
  // whereas 8 bytes per pixel would need 8589410312.
  EXPECT_TRUE(WriteTiffDirectory(f, kTiffGrey16, 32767, 32767));
  EXPECT_FALSE(WriteTiffStrip(f, nullptr, 4));
  EXPECT_FALSE(WriteTiffStrip(f, "abcd", -1));
  EXPECT_TRUE(CloseTiffFile(f));
  EXPECT_FALSE(CloseTiffFile(nullptr));
  EXPECT_FALSE(WriteTiffDirectory(nullptr, kTiffFloat, 4, 4));

  // No such folder, and a folder no one may create files in (root included).
  EXPECT_EQ(CreateTiffFile(dir.filePath("missing/x.tif")), nullptr);
  EXPECT_EQ(CreateTiffFile(QStringLiteral("/proc/quarvel-x.tif")), nullptr);
  EXPECT_EQ(CreateTiffFile(QString()), nullptr);

  // A full disc: the failure shows by the close at the latest.
  if (QFile::exists("/dev/full")) {
    // /dev/full opens normally, but data that reaches it is refused as if the disc had no space
    // left.
    FILE* full = CreateTiffFile(QStringLiteral("/dev/full"));
    ASSERT_NE(full, nullptr);
    std::vector<char> row(1 << 16, 1);
    bool ok = WriteTiffDirectory(full, kTiffFloat, 128, 128);
    // The call stands to the left of && so that it is made even after an earlier failure. The same
    // holds for the close below, which would otherwise be skipped and leave the file open.
    for (int i = 0; i < 4; ++i) ok = WriteTiffStrip(full, row.data(), long(row.size())) && ok;
    ok = CloseTiffFile(full) && ok;
    EXPECT_FALSE(ok);
  }
}

// tifffile, when the interpreter has it, reads each layout as written.
TEST(TiffWriter, TifffileReadsEveryLayout) {
  QTemporaryDir dir;
  const int w = 7, h = 4, n = w * h;
  std::vector<RGBColorF> colours(256);
  // 257 * i spreads 0..255 over 0..65535 exactly, and green runs the other way, so the two
  // channels cannot be confused.
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = {float(257 * i), float(65535 - 257 * i), float(100 * i)};
  for (TiffImageType type = 1; type <= 6; ++type) {
    // Bytes per pixel of each layout: 3 for RGB, 4 for a float, 8 for a complex pair, 2 for 16-bit
    // grey, 1 for the others.
    const int bpp = type == 2 ? 2 : type == 4 ? 3 : type == 5 ? 4 : type == 6 ? 8 : 1;
    QByteArray pixels(n * bpp, '\0');
    if (type == 5 || type == 6) {
      std::vector<float> v(size_t(n * bpp / 4));
      // Multiples of 0.25 this small are exact in float, so the sums on both sides agree without
      // rounding.
      for (size_t i = 0; i < v.size(); ++i) v[i] = 0.25f * float(i) - 3.0f;
      std::memcpy(pixels.data(), v.data(), size_t(pixels.size()));
    } else if (type == 2) {
      std::vector<uint16_t> v(static_cast<size_t>(n));
      for (size_t i = 0; i < v.size(); ++i) v[i] = uint16_t(1000 * i + 7);
      std::memcpy(pixels.data(), v.data(), size_t(pixels.size()));
    } else {
      for (int i = 0; i < pixels.size(); ++i) pixels[i] = char(i * 3);
    }
    WriteLayout(dir.filePath(QString("t%1.tif").arg(type)), type, w, h, pixels, colours.data(), 256);
  }
  // Prints one line of six fields per file: layout, shape, type without its byte order sign, sum,
  // photometric and the green of colour 3, or -1 without a map. Complex pixels are viewed as pairs
  // of floats so that their sum is a plain number; joining the shape with x keeps spaces out of a
  // field.
  const char* script =
      "import sys, numpy as np, tifffile\n"
      "for t in range(1, 7):\n"
      "    with tifffile.TiffFile(sys.argv[1] + '/t%d.tif' % t) as f:\n"
      "        p = f.pages[0]; a = p.asarray()\n"
      "        a = a.view(np.float32).reshape(a.shape + (2,)) if a.dtype == np.complex64 else a\n"
      "        cm = p.colormap\n"
      "        print(t, 'x'.join(map(str, a.shape)), a.dtype.str[1:], repr(float(np.asarray(a, np.float64).sum())),\n"
      "              int(p.photometric), -1 if cm is None else int(cm[1, 3]))\n";
  QProcess python;
  python.start("/usr/bin/python3", {"-c", script, dir.path()});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    const QByteArray err = python.readAllStandardError();
    // Only a missing module or an interpreter that does not start skips the test. Any other error,
    // such as a file the script cannot read, is a failure.
    if (err.contains("No module named") || python.error() == QProcess::FailedToStart)
      GTEST_SKIP() << "no tifffile: " << err.constData();
    FAIL() << err.constData();
  }
  const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 6);
  // Expected: shape, dtype, sum, photometric, green of colour 3.
  auto sumOf = [&](int type) {
    // Recomputed from the formulas that filled the pixels, not from the files, so an error in the
    // writer cannot cancel itself out.
    double s = 0;
    const int bpp = type == 2 ? 2 : type == 4 ? 3 : type == 5 ? 4 : type == 6 ? 8 : 1;
    if (type == 5 || type == 6) for (int i = 0; i < n * bpp / 4; ++i) s += 0.25 * i - 3.0;
    else if (type == 2) for (int i = 0; i < n; ++i) s += 1000 * i + 7;
    else for (int i = 0; i < n * bpp; ++i) s += uint8_t(i * 3);
    return s;
  };
  const QStringList shapes = {"4x7", "4x7", "4x7", "4x7x3", "4x7", "4x7x2"};
  const QStringList dtypes = {"u1", "u2", "u1", "u1", "f4", "f4"};
  const QStringList photometrics = {"1", "1", "3", "2", "1", "1"};
  for (int t = 1; t <= 6; ++t) {
    const QStringList f = lines[t - 1].split(' ');
    ASSERT_EQ(f.size(), 6) << lines[t - 1].toStdString();
    SCOPED_TRACE(lines[t - 1].toStdString());
    EXPECT_EQ(f[1], shapes[t - 1]);
    EXPECT_EQ(f[2], dtypes[t - 1]);
    EXPECT_DOUBLE_EQ(f[3].toDouble(), sumOf(t));
    EXPECT_EQ(f[4], photometrics[t - 1]);
    // Colour 3 has green 65535 - 3 * 257 = 64764, and the index [1, 3] in the script picks exactly
    // that one.
    EXPECT_EQ(f[5].toInt(), t == 3 ? 65535 - 3 * 257 : -1);
  }
}

// ---- reader: real files ----

struct RealCase {
  // One row of TiffReference.inc: the file, its size, the mean over its pixels and six single
  // pixels to compare.
  const char* file;
  int width, height;
  double mean;
  struct { int x, y; double value; } pixels[6];
};
const RealCase kRealCases[] = {
#include "TiffReference.inc"
};

TEST(TiffReader, RealFilesMatchTifffile) {
  for (const RealCase& c : kRealCases) {
    SCOPED_TRACE(c.file);
    ScriptedMessages().clear();
    TImage* image = nullptr;
    ASSERT_TRUE(CreateImageFromTiffFile(RealFile(c.file), &image));
    // Takes ownership at once, so the image is freed even when a later ASSERT leaves the test
    // early.
    std::unique_ptr<TImage> owner(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_FALSE(image->isComplex);
    EXPECT_EQ(image->sourceFormat, 1);
    double sum = 0;
    for (float v : Values(*image)) sum += v;
    // The tolerance is relative for large means but never below 1e-5: a mean of 1000 allows 0.01,
    // a mean of 0.2 still allows 0.00001.
    EXPECT_NEAR(sum / (double(c.width) * c.height), c.mean, 1e-5 * std::max(1.0, std::fabs(c.mean)));
    for (const auto& p : c.pixels) EXPECT_NEAR(image->Pixel(p.x, p.y), p.value, 1e-4 * std::max(1.0, std::fabs(p.value)));
    const bool rgb = std::string(c.file) == "tif-rgb.tif";
    EXPECT_EQ(ScriptedMessages().messages().size(), rgb ? 1u : 0u);
    if (rgb) EXPECT_EQ(ScriptedMessages().messages()[0], "RGB Tiff File will be converted to Grayscale");
    ASSERT_NE(image->info, nullptr);
    // The info text is checked whole, path included, because these images are loaded without a
    // page being chosen.
    EXPECT_EQ(QString(image->info->text),
              QString("Image: %1\nWidth=%2\nHeight=%3").arg(RealFile(c.file)).arg(c.width).arg(c.height));
  }
}

// Layouts the real files lack, written by tifffile (tests/image/data/tiff).
struct SampleCase {
  // One row of TiffSamples.inc: which page of which file, its size, and separate sums of the real
  // and imaginary values. A real page has no imaginary values to add up, so that sum stays 0.
  const char* file;
  int page, width, height;
  bool complex;
  double realSum, imaginarySum;
};
const SampleCase kSampleCases[] = {
#include "TiffSamples.inc"
};

TEST(TiffReader, TifffileSamplesOfEveryKind) {
  for (const SampleCase& c : kSampleCases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    const QByteArray bytes = FileBytes(TestDataDir("image") + "/tiff/" + c.file);
    ASSERT_FALSE(bytes.isEmpty());
    const auto r = ReadBytes(bytes, c.page);
    ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0].toStdString());
    EXPECT_EQ(r->image->width, c.width);
    EXPECT_EQ(r->image->height, c.height);
    EXPECT_EQ(r->image->isComplex, c.complex);
    double re = 0, im = 0;
    const std::vector<float> v = Values(*r->image);
    for (size_t i = 0; i < v.size(); ++i) {
      // Complex values alternate real, imaginary, so odd indexes are the imaginary parts.
      if (c.complex && i % 2) im += v[i];
      else re += v[i];
    }
    EXPECT_NEAR(re, c.realSum, 1e-6 * std::max(1.0, std::fabs(c.realSum)));
    EXPECT_NEAR(im, c.imaginarySum, 1e-6 * std::max(1.0, std::fabs(c.imaginarySum)));
  }
}

TEST(TiffReader, ColourMapIsInstalledWholeInFileOrder) {
  TImage* image = nullptr;
  ASSERT_TRUE(CreateImageFromTiffFile(RealFile("tif-palette.tif"), &image));
  std::unique_ptr<TImage> owner(image);
  ASSERT_NE(image->palette, nullptr);
  EXPECT_EQ(image->palette->count, 256);
  // Palette colours keep the 16-bit range of the file's map, 0 to 65535, and are not reduced to
  // bytes.
  const RGBColorF red{65535, 0, 0}, green{0, 65535, 0}, blue{0, 0, 65535}, black{0, 0, 0}, white{65535, 65535, 65535};
  EXPECT_EQ(image->palette->colours[9], red);
  EXPECT_EQ(image->palette->colours[18], green);
  EXPECT_EQ(image->palette->colours[27], blue);
  EXPECT_EQ(image->palette->colours[0], black);
  EXPECT_EQ(image->palette->colours[255], white);
}

TEST(TiffReader, CompressedFileIsRefusedWithOneMessage) {
  ScriptedMessages().clear();
  // The made-up address is never followed or deleted; it is there to show that a refusal does not
  // write to the caller's pointer.
  TImage* image = reinterpret_cast<TImage*>(0x1);  // stays as the caller set it
  EXPECT_FALSE(CreateImageFromTiffFile(RealFile("tif-jpeg.tif"), &image));
  EXPECT_EQ(image, reinterpret_cast<TImage*>(0x1));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Quarvel does not support compressed Tiff Files");
}

TEST(TiffReader, MissingFileAndEmptyFile) {
  QTemporaryDir dir;
  ScriptedMessages().clear();
  TImage* image = nullptr;
  const QString missing = dir.filePath("nothing.tif");
  EXPECT_FALSE(CreateImageFromTiffFile(missing, &image));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], QString("Unable to open the file %1 !").arg(missing));
  QFile empty(dir.filePath("empty.tif"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  ScriptedMessages().clear();
  // An empty file opens without trouble, so the failure comes one step later than for a missing
  // file, at the header, and has another message.
  EXPECT_FALSE(CreateImageFromTiffFile(empty.fileName(), &image));
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Error Reading Tiff Header"});
  EXPECT_EQ(image, nullptr);
}

// ---- reader: written by the writer ----

TEST(TiffReader, ReadsBackFloatAndComplexLayouts) {
  QTemporaryDir dir;
  const int w = 9, h = 6;
  // Sized for the complex layout, two floats per pixel; the float layout uses the first half.
  std::vector<float> v(size_t(2 * w * h));
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(0.37f * float(i)) * 1e3f;
  for (TiffImageType type : {kTiffFloat, kTiffComplex}) {
    const QString path = dir.filePath("f.tif");
    QByteArray pixels(reinterpret_cast<const char*>(v.data()), int(sizeof(float)) * w * h * (type == kTiffComplex ? 2 : 1));
    WriteLayout(path, type, w, h, pixels);
    TImage* image = nullptr;
    ASSERT_TRUE(CreateImageFromTiffFile(path, &image));
    std::unique_ptr<TImage> owner(image);
    EXPECT_EQ(image->isComplex, type == kTiffComplex);
    const std::vector<float> got = Values(*image);
    // Exact equality, since floats in host order need no conversion. The length of what was read
    // decides how much of v is compared.
    EXPECT_EQ(got, std::vector<float>(v.begin(), v.begin() + long(got.size())));
  }
}

// Files past the size where the reader maps them: host-order floats are read
// straight into the pixels, anything else converted from the mapping.
TEST(TiffReader, LargeFilesReadAsSmallOnes) {
  QTemporaryDir dir;
  const int w = 1600, h = 1500;
  std::vector<float> v(size_t(2) * w * h);
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(i % 10007) * 0.5f - float(i % 13);
  for (TiffImageType type : {kTiffFloat, kTiffComplex}) {
    SCOPED_TRACE(type);
    const QString path = dir.filePath("big.tif");
    // 9600000 bytes for the float layout and 19200000 for the complex one.
    const int bytes = int(sizeof(float)) * w * h * (type == kTiffComplex ? 2 : 1);
    // fromRawData does not copy, which spares a second buffer of this size; v has to stay alive
    // and unchanged during the call.
    WriteLayout(path, type, w, h, QByteArray::fromRawData(reinterpret_cast<const char*>(v.data()), bytes));
    TImage* image = nullptr;
    ASSERT_TRUE(CreateImageFromTiffFile(path, &image));
    std::unique_ptr<TImage> owner(image);
    ASSERT_EQ(image->isComplex, type == kTiffComplex);
    EXPECT_EQ(std::memcmp(image->pixelArray->data, v.data(), size_t(bytes)), 0);
  }
  // Big-endian 16-bit in many strips.
  std::vector<uint16_t> u(size_t(w) * h * 2);
  // The product is formed before the shift, so this takes bits 16 to 31 of it, and the values are
  // spread over the whole 16-bit range.
  for (size_t i = 0; i < u.size(); ++i) u[i] = uint16_t(i * 2654435761u >> 16);
  // Twice the height of the float images, 1600 x 3000, so that the 2-byte samples also add up to
  // 9600000 bytes.
  Page p = GreyPage(w, h * 2, 16, 1, Samples<uint16_t>(true, u));
  const QString path = dir.filePath("big16.tif");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuildTiff(true, {p}));
  }
  TImage* image = nullptr;
  ASSERT_TRUE(CreateImageFromTiffFile(path, &image));
  std::unique_ptr<TImage> owner(image);
  const std::vector<float> got = Values(*image);
  ASSERT_EQ(got.size(), u.size());
  size_t wrong = 0;
  // Counted instead of checked one by one: a systematic error in 4800000 pixels then gives a
  // single failure. 16-bit values are exact in float, so != is a fair comparison.
  for (size_t i = 0; i < u.size(); ++i) wrong += got[i] != float(u[i]);
  EXPECT_EQ(wrong, 0u);
}

// ---- reader: hand-built files ----

struct SyntheticCase {
  const char* name;
  // A function, so that the file is built inside the loop, under the trace that names the case.
  std::function<QByteArray()> build;
  std::vector<float> expected;  // empty: refused
  const char* message;          // expected message (refusals), or null
  bool complex = false;
};

TEST(TiffReader, HandBuiltFiles) {
  const std::vector<SyntheticCase> cases = {
      {"big-endian uint16", [] { return BuildTiff(true, {GreyPage(3, 1, 16, 1, Samples<uint16_t>(true, {1, 258, 65535}))}); },
       {1, 258, 65535}, nullptr},
      {"little-endian int16", [] { return BuildTiff(false, {GreyPage(2, 1, 16, 2, Samples<int16_t>(false, {-5, 300}))}); },
       {-5, 300}, nullptr},
      {"big-endian int32", [] { return BuildTiff(true, {GreyPage(2, 1, 32, 2, Samples<int32_t>(true, {-70000, 123456}))}); },
       {-70000, 123456}, nullptr},
      {"uint32", [] { return BuildTiff(false, {GreyPage(1, 1, 32, 1, Samples<uint32_t>(false, {3000000000u}))}); },
       {3000000000.0f}, nullptr},
      {"int8", [] { return BuildTiff(false, {GreyPage(2, 1, 8, 2, Samples<int8_t>(false, {-128, 127}))}); },
       {-128, 127}, nullptr},
      {"white is zero uint8", [] { return BuildTiff(false, {GreyPage(2, 1, 8, 1, Samples<uint8_t>(false, {0, 200}), 1, 0)}); },
       {255, 55}, nullptr},
      {"white is zero uint16", [] { return BuildTiff(true, {GreyPage(1, 1, 16, 1, Samples<uint16_t>(true, {5}), 1, 0)}); },
       {65530}, nullptr},
      {"white is zero uint16 little-endian", [] {
         // Inversion subtracts from the largest value of the sample's width, not from the largest
         // in the image: 65535 - 5 = 65530.
         return BuildTiff(false, {GreyPage(3, 1, 16, 1, Samples<uint16_t>(false, {5, 0, 65535}), 1, 0)}); },
       {65530, 65535, 0}, nullptr},
      {"uint32 past float precision, rounded to even", [] {
         // Above 16777216 floats are 2 apart. 16777217 lies midway between 16777216 and 16777218
         // and goes to the one with the even mantissa, 16777216; 16777219 goes up to 16777220 by
         // the same rule.
         return BuildTiff(false, {GreyPage(3, 1, 32, 1, Samples<uint32_t>(false, {16777217u, 16777219u, 4294967295u}))}); },
       {16777216.0f, 16777220.0f, 4294967296.0f}, nullptr},
      {"little-endian int32", [] { return BuildTiff(false, {GreyPage(2, 1, 32, 2, Samples<int32_t>(false, {-70000, -16777217}))}); },
       {-70000, -16777216.0f}, nullptr},
      {"float64 big-endian", [] { return BuildTiff(true, {GreyPage(2, 1, 64, 3, Samples<double>(true, {1.5, -2e10}))}); },
       {1.5f, -2e10f}, nullptr},
      {"two uint16 samples: the first", [] {
         // Two samples per pixel are a complex pair when they are floats; for integers the second
         // one, here 99, is skipped.
         return BuildTiff(false, {GreyPage(2, 1, 16, 1, Samples<uint16_t>(false, {10, 99, 20, 99}), 2)}); },
       {10, 20}, nullptr},
      {"complex float pairs big-endian", [] {
         // Both parts have to be swapped separately, four bytes at a time, and keep their order.
         return BuildTiff(true, {GreyPage(2, 1, 32, 3, Samples<float>(true, {1, -1, 2.5f, 4}), 2)}); },
       {1, -1, 2.5f, 4}, nullptr, true},
      {"RGB 16-bit honours its bits", [] {
         // The grey value stays on the 16-bit scale: 300 + 1180 + 330 = 1810, with no reduction to
         // 8 bits.
         Page p = GreyPage(1, 1, 16, 1, Samples<uint16_t>(false, {1000, 2000, 3000}), 3, 2);
         return BuildTiff(false, {p}); },
       {float(0.3 * 1000 + 0.59 * 2000 + 0.11 * 3000)}, nullptr},
      {"RGBA 8-bit ignores alpha", [] {
         // The fourth byte of each pixel takes no part in the sum but still counts for the step to
         // the next one: the pixels give 18.1 and 11.
         return BuildTiff(false, {GreyPage(2, 1, 8, 1, Samples<uint8_t>(false, {10, 20, 30, 255, 0, 0, 100, 7}), 4, 2)}); },
       {float(0.3 * 10 + 0.59 * 20 + 0.11 * 30), float(0.11 * 100)}, nullptr},
      {"RGB without SamplesPerPixel: counted from BitsPerSample", [] {
         Page p = GreyPage(1, 1, 8, 1, Samples<uint8_t>(false, {100, 0, 0}), 3, 2);
         // With tag 277 gone, the three values of BitsPerSample are the one place that still tells
         // the number of samples. 339 goes too, which leaves the sample format to its default.
         p.tags.erase(std::remove_if(p.tags.begin(), p.tags.end(), [](const Tag& t) { return t.tag == 277 || t.tag == 339; }), p.tags.end());
         return BuildTiff(false, {p}); },
       {30}, nullptr},
      {"scattered strips in reverse file order", [] {
         Page p = GreyPage(2, 2, 8, 1, QByteArray("\x03\x04\x01\x02", 4));
         p.autoStrips = false;
         // The pixel bytes start at 8 as 3, 4, 1, 2. The first strip is at 10 and holds 1, 2, the
         // second at 8 holds 3, 4; the image has to follow the list, not the order in the file.
         p.tags.push_back({273, 4, {10, 8}});
         p.tags.push_back({279, 4, {2, 2}});
         p.tags.push_back({278, 4, {1}});
         return BuildTiff(false, {p}); },
       {1, 2, 3, 4}, nullptr},
      {"two SHORT strip offsets inside the field", [] {
         Page p = GreyPage(2, 2, 8, 1, QByteArray("\x05\x06\x07\x08", 4));
         p.autoStrips = false;
         // Two SHORTs are exactly four bytes, so the list lies in the entry itself. Taking the
         // field for an offset would send the reader to a meaningless place.
         p.tags.push_back({273, 3, {8, 10}});
         p.tags.push_back({279, 3, {2, 2}});
         return BuildTiff(true, {p}); },
       {5, 6, 7, 8}, nullptr},
      {"no Compression, no Photometric tags: defaults", [] {
         Page p = GreyPage(2, 1, 8, 1, QByteArray("\x09\x0a", 2));
         // Without these tags the page counts as uncompressed and black-is-zero, so 9 and 10
         // arrive unchanged.
         p.tags.erase(std::remove_if(p.tags.begin(), p.tags.end(), [](const Tag& t) { return t.tag == 259 || t.tag == 262; }), p.tags.end());
         return BuildTiff(false, {p}); },
       {9, 10}, nullptr},
      // Refusals.
      {"LZW", [] { Page p = GreyPage(1, 1, 8, 1, QByteArray(1, 'a')); p.tags[3].values = {5}; return BuildTiff(false, {p}); },
       {}, "Quarvel does not support compressed Tiff Files"},
      {"CMYK", [] { return BuildTiff(false, {GreyPage(1, 1, 8, 1, QByteArray(4, 'a'), 4, 5)}); }, {},
       "Quarvel does not support CMYK Tiff Files"},
      {"YCbCr", [] { return BuildTiff(false, {GreyPage(1, 1, 8, 1, QByteArray(3, 'a'), 3, 6)}); }, {},
       "Quarvel does not support YCbCr Tiff Files"},
      {"CIELab", [] { return BuildTiff(false, {GreyPage(1, 1, 8, 1, QByteArray(3, 'a'), 3, 8)}); }, {},
       "Quarvel does not support CIELab Tiff Files"},
      {"transparency mask", [] { return BuildTiff(false, {GreyPage(1, 1, 8, 1, QByteArray(1, 'a'), 1, 4)}); }, {},
       "Quarvel does not support Transparency Mask Tiff Files"},
      {"1-bit", [] { return BuildTiff(false, {GreyPage(8, 1, 1, 1, QByteArray(1, 'a'))}); }, {},
       "Quarvel does not support Tiff Files with 1-bit samples of format 1 (1 per pixel, photometric 1)"},
      {"12-bit", [] { return BuildTiff(false, {GreyPage(2, 1, 12, 1, QByteArray(3, 'a'))}); }, {},
       "Quarvel does not support Tiff Files with 12-bit samples of format 1 (1 per pixel, photometric 1)"},
      {"separate planes", [] {
         // Tag 284 with the value 2 says that the colours are stored plane after plane instead of
         // pixel by pixel.
         Page p = GreyPage(1, 1, 8, 1, QByteArray(3, 'a'), 3, 2); p.tags.push_back({284, 3, {2}}); return BuildTiff(false, {p}); },
       {}, "Quarvel does not support Tiff Files with separate colour planes"},
      {"tiles", [] {
         Page p = GreyPage(1, 1, 8, 1, QByteArray(1, 'a')); p.autoStrips = false;
         // Tile tags take the place of the strip tags, which are left out by switching autoStrips
         // off.
         p.tags.push_back({322, 3, {16}}); p.tags.push_back({324, 4, {8}}); return BuildTiff(false, {p}); },
       {}, "Quarvel does not support tiled Tiff Files"},
      {"side over 32767", [] { return BuildTiff(false, {GreyPage(40000, 1, 8, 1, QByteArray(40000, 'a'))}); }, {},
       "The Tiff image's size 40000 x 1 is outside 1..32767 pixels"},
      {"zero width", [] { return BuildTiff(false, {GreyPage(0, 1, 8, 1, QByteArray(1, 'a'))}); }, {},
       "The Tiff image's size 0 x 1 is outside 1..32767 pixels"},
      {"30000 x 30000 floats in a few bytes", [] { return BuildTiff(false, {GreyPage(30000, 30000, 32, 3, QByteArray(16, 'a'))}); },
       {}, "The Tiff file holds 16 bytes of image data where 3600000000 are needed"},
      {"strip beyond the end", [] {
         Page p = GreyPage(2, 1, 8, 1, QByteArray(2, 'a')); p.autoStrips = false;
         // The offset is valid, but the byte count runs far past the end, so start and length have
         // to be checked together.
         p.tags.push_back({273, 4, {8}}); p.tags.push_back({279, 4, {0x7FFFFFF0}}); return BuildTiff(false, {p}); },
       {}, "The Tiff file's image data reaches beyond the end of the file"},
      {"offsets without byte counts", [] {
         Page p = GreyPage(2, 1, 8, 1, QByteArray(2, 'a')); p.autoStrips = false;
         p.tags.push_back({273, 4, {8}}); return BuildTiff(false, {p}); },
       {}, "The Tiff file's strip offsets and byte counts do not match"},
      {"directories in a loop", [] {
         // The last argument points the second page's link back at the first directory.
         return BuildTiff(false, {GreyPage(1, 1, 8, 1, QByteArray(1, 'a')), GreyPage(1, 1, 8, 1, QByteArray(1, 'b'))}, 0); },
       {}, "The Tiff file's directories form a loop"},
      {"directory past the end", [] {
         QByteArray b = BuildTiff(false, {GreyPage(1, 1, 8, 1, QByteArray(1, 'a'))});
         // In a little-endian file these are the two low bytes of the first directory's offset,
         // which becomes 0xFFF0 = 65520, far beyond this small file.
         b[4] = char(0xF0); b[5] = char(0xFF); return b; },
       {}, "Error Reading Tiff Directory"},
      {"entries past the end", [] {
         QByteArray b = BuildTiff(false, {GreyPage(1, 1, 8, 1, QByteArray(1, 'a'))});
         // The directory is the last thing in the file. Cutting 20 bytes removes the link, the
         // last entry and 4 bytes of the one before, while the entry count still promises them.
         return b.left(b.size() - 20); },
       {}, "Error Reading Tiff Directory"},
      {"no directory", [] { return QByteArray("II\x2a\0\0\0\0\0", 8); }, {}, "The Tiff file holds no image"},
      {"BigTIFF", [] { return QByteArray("II\x2b\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16); }, {}, "BigTIFF files cannot be read; save the image as a standard TIFF file."},
      {"not a TIFF", [] { return QByteArray("GIF89a\0\0\0\0", 10); }, {}, "Error Reading Tiff Header"},
      {"short header", [] { return QByteArray("II\x2a\0", 4); }, {}, "Error Reading Tiff Header"},
  };
  for (const SyntheticCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = ReadBytes(c.build());
    if (c.expected.empty()) {
      EXPECT_FALSE(r->ok);
      EXPECT_EQ(r->image, nullptr);
      // Comparing the whole list also shows that a refusal gives exactly one message.
      EXPECT_EQ(r->messages, std::vector<QString>{c.message});
      continue;
    }
    ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0].toStdString());
    EXPECT_EQ(r->image->isComplex, c.complex);
    // Exact comparison: the expected numbers are floats already rounded the way the reader has to
    // round them.
    EXPECT_EQ(Values(*r->image), c.expected);
  }
}

// Strips that all point at the same bytes claim more data than the file holds.
TEST(TiffReader, OverlappingStripsCannotOutgrowTheFile) {
  Page p = GreyPage(100, 100, 8, 1, QByteArray(100, 'a'));
  p.autoStrips = false;
  // All 100 strips start at offset 8 and claim the same 100 bytes. Each lies inside the file and
  // their sum is the 10000 needed, so checking strips singly or adding up their counts would let
  // this through. The amount held is limited to the file's own length, which the message then
  // gives.
  p.tags.push_back({273, 4, std::vector<uint32_t>(100, 8)});
  p.tags.push_back({279, 4, std::vector<uint32_t>(100, 100)});
  p.tags.push_back({278, 4, {1}});
  const QByteArray bytes = BuildTiff(false, {p});
  const auto r = ReadBytes(bytes);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->messages, std::vector<QString>{QString("The Tiff file holds %1 bytes of image data where 10000 are needed")
                                                  .arg(bytes.size())});
}

// Thousands of directories sharing one long strip list: the walk stays linear in
// the file's length and gives up with a message.
TEST(TiffReader, DirectoriesSharingOneLongListAreRefused) {
  // One row per strip gives two lists of 20000 LONGs, stored outside the directory.
  const int strips = 20000;
  Page p = GreyPage(1, strips, 8, 1, QByteArray(strips, 'a'));
  p.autoStrips = false;
  std::vector<uint32_t> offsets(strips), counts(strips, 1);
  for (int i = 0; i < strips; ++i) offsets[size_t(i)] = uint32_t(8 + i);
  p.tags.push_back({273, 4, offsets});
  p.tags.push_back({279, 4, counts});
  p.tags.push_back({278, 4, {1}});
  QByteArray bytes = BuildTiff(false, {p});
  ByteCursor cur(bytes.constData(), size_t(bytes.size()), false);
  cur.seek(4);
  const uint32_t ifd = cur.read<uint32_t>();
  cur.seek(ifd);
  // 2 bytes of entry count, 12 per entry and the 4-byte link. Reading the count relies on the seek
  // just before.
  const int ifdBytes = 2 + 12 * cur.read<uint16_t>() + 4;
  const QByteArray directory = bytes.mid(int(ifd), ifdBytes);
  int link = int(ifd) + ifdBytes - 4;
  // Each copy keeps the absolute offsets of the original, so 3001 directories refer to the same
  // two lists. Reading both lists anew for each one would mean some 120 million values from a file
  // of well under a megabyte.
  for (int k = 0; k < 3000; ++k) {
    // The link is copied in as raw bytes, so it is put into the file's little-endian order first.
    // Its target is the present end of the file, where the copy is about to go.
    const uint32_t here = qToLittleEndian(uint32_t(bytes.size()));
    std::memcpy(bytes.data() + link, &here, 4);
    bytes.append(directory);
    // The copy was taken while the link was still 0, so the newest directory ends the chain and
    // this is no loop: the refusal has to come from the repeated lists.
    link = bytes.size() - 4;
  }
  const auto r = ReadBytes(bytes);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->messages, std::vector<QString>{"Error Reading Tiff Directory"});
  // The same list once reads.
  const auto once = ReadBytes(BuildTiff(false, {p}));
  // Shows that the long list by itself is acceptable and that its repetition was the reason for
  // the refusal.
  EXPECT_TRUE(once->ok);
}

// A single pixel whose value tells which page was read.
Page Labelled(uint8_t value, int photometric = 1) { return GreyPage(1, 1, 8, 1, QByteArray(1, char(value)), 1, photometric); }

TEST(TiffReader, PageQuestion) {
  QTemporaryDir dir;
  const QString path = dir.filePath("three.tif");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuildTiff(false, {Labelled(11), Labelled(22), Labelled(33)}));
  }
  struct Answer {
    // When false, no answer is queued and the prompt goes unanswered; the first page is then
    // expected.
    bool answered;
    int page;
    float expected;  // < 0: no image
  };
  for (const Answer& a : {Answer{true, 2, 22}, Answer{true, 3, 33}, Answer{true, 0, -1}, Answer{true, 4, -1},
                          Answer{false, 0, 11}}) {
    SCOPED_TRACE(a.page);
    ScriptedMessages().clear();
    // Queued before the read, which takes it when it asks for the page.
    if (a.answered) ScriptedMessages().integerAnswers.push_back(a.page);
    TImage* image = nullptr;
    const bool ok = CreateImageFromTiffFile(path, &image);
    std::unique_ptr<TImage> owner(image);
    // The question is asked once, with the page count in it, whatever the answer turns out to be.
    EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptInteger),
              std::vector<QString>{"Display image on which page of 3"});
    // 0 and 4 lie outside pages 1 to 3, so the read fails and gives no image.
    EXPECT_EQ(ok, a.expected >= 0);
    if (a.expected < 0) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Pixel(0, 0), a.expected);
    // The chosen page of several keeps the default info text.
    EXPECT_TRUE(image->info == nullptr || !QString(image->info->text).contains(path));
  }
}

// Each directory starts from the defaults: a page without PhotometricInterpretation
// is black-is-zero whatever the page or file before it said.
TEST(TiffReader, NothingCarriesOverBetweenPagesOrFiles) {
  // Photometric 0 makes white zero, so the stored 200 reads as 255 - 200 = 55; a page without the
  // tag has to read as 200.
  Page inverted = Labelled(200, 0);
  Page plain = Labelled(200);
  plain.tags.erase(std::remove_if(plain.tags.begin(), plain.tags.end(), [](const Tag& t) { return t.tag == 262; }),
                   plain.tags.end());
  const QByteArray two = BuildTiff(false, {inverted, plain});
  // The temporary result lives until the end of the statement, so the image is still there when
  // Pixel is called. Both orders are covered: the inverted page first in the same file, then in a
  // file of its own.
  EXPECT_EQ(ReadBytes(two, 1)->image->Pixel(0, 0), 55);
  EXPECT_EQ(ReadBytes(two, 2)->image->Pixel(0, 0), 200);
  EXPECT_EQ(ReadBytes(BuildTiff(false, {inverted}))->image->Pixel(0, 0), 55);
  EXPECT_EQ(ReadBytes(BuildTiff(false, {plain}))->image->Pixel(0, 0), 200);
  // A palette file then a grey file: the grey one gets no colour map.
  Page palette = Labelled(3, 3);
  std::vector<uint32_t> map(768, 0);
  // Entry 3 of the first 256 is the red of colour 3; the others stay 0, so that colour is pure
  // red.
  map[3] = 65535;
  palette.tags.push_back({320, 3, map});
  const auto withMap = ReadBytes(BuildTiff(true, {palette}));
  ASSERT_TRUE(withMap->ok);
  EXPECT_EQ(withMap->image->palette->colours[3], (RGBColorF{65535, 0, 0}));
  const auto grey = ReadBytes(BuildTiff(false, {plain}));
  // The default palette is a grey ramp of 257 per step, so colour 3 is 771 in each channel. A map
  // left over from the file before would show red here.
  EXPECT_EQ(grey->image->palette->colours[3], (RGBColorF{3 * 257.0f, 3 * 257.0f, 3 * 257.0f}));
}

TEST(TiffReader, RgbNoticeOncePerRgbDirectory) {
  const Page rgb = GreyPage(1, 1, 8, 1, QByteArray(3, 'a'), 3, 2);
  // Page 1 is asked for, yet both RGB directories give a notice: it belongs to reading a
  // directory, not to the page that is shown.
  const auto r = ReadBytes(BuildTiff(false, {rgb, Labelled(1), rgb}), 1);
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(r->messages, std::vector<QString>(2, "RGB Tiff File will be converted to Grayscale"));
}

// Damaged files: bit flips, cut ends and boundary values anywhere, over the real
// files and hand-built ones. Each either reads into an image of a sane size or
// is refused with a message; the sanitizers watch the rest.
TEST(TiffReader, MutatedFilesReadOrAreRefusedWithAMessage) {
  std::vector<QByteArray> seeds;
  for (const char* f : {"tif-imagej-mm.tif", "tif-dm-i32.tif", "tif-rgb.tif", "tif-u16-strips.tif", "tif-jpeg.tif"})
    seeds.push_back(FileBytes(RealFile(f)));
  for (const char* f : {"pages-u16-be.tif", "complex64-le.tif", "rgb16-be.tif"})
    seeds.push_back(FileBytes(TestDataDir("image") + "/tiff/" + f));
  seeds.push_back(BuildTiff(true, {GreyPage(3, 2, 32, 3, Samples<float>(true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 2)}));
  seeds.push_back(BuildTiff(false, {Labelled(1), Labelled(2, 0), GreyPage(1, 1, 16, 1, QByteArray(6, 'a'), 3, 2)}));
  // A fixed seed makes the damage the same in each run, so a failure can be repeated.
  std::mt19937 random(1234);
  // Zero and its neighbours, and the limits of signed and unsigned 8, 16 and 32-bit numbers, where
  // size and offset arithmetic tends to overflow.
  const uint32_t boundary[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  int refused = 0, read = 0;
  for (const QByteArray& seed : seeds) {
    ASSERT_FALSE(seed.isEmpty());
    for (int round = 0; round < 400; ++round) {
      QByteArray b = seed;
      const int edits = 1 + int(random() % 4);
      // A cut can leave nothing at all. The next edit would then take a remainder by 0, so the
      // loop stops there.
      for (int e = 0; e < edits && !b.isEmpty(); ++e) {
        // Mostly near the header and directories, where the damage matters.
        const int span = (random() % 2) ? std::min<int>(b.size(), 512) : b.size();
        const int at = int(random() % uint32_t(span));
        switch (random() % 4) {
          case 0: b[at] = char(b[at] ^ (1 << (random() % 8))); break;
          case 1: b.truncate(at); break;
          case 2: {
            const uint32_t v = boundary[random() % (sizeof boundary / sizeof boundary[0])];
            // Written low byte first whatever the file's order, and cut short at the end of the
            // data.
            for (int k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = char(v >> (8 * k));
            break;
          }
          default: b[at] = char(random()); break;
        }
      }
      // The page is given, so the read does not depend on a scripted answer.
      const auto r = ReadBytes(b, 1);
      if (r->ok) {
        ++read;
        ASSERT_NE(r->image, nullptr);
        EXPECT_GE(r->image->width, 1);
        EXPECT_GE(r->image->height, 1);
        // No more pixels than the file could hold.
        EXPECT_LE(uint64_t(r->image->width) * uint64_t(r->image->height), uint64_t(b.size()));
      } else {
        ++refused;
        EXPECT_EQ(r->image, nullptr);
        EXPECT_EQ(r->messages.size(), 1u);
      }
    }
  }
  // Out of 10 seeds with 400 rounds each, both outcomes have to occur often. Otherwise the test
  // could pass with a reader that refuses everything, or with damage that never matters.
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
