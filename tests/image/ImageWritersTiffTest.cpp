// The TIFF kinds of the image writers: 8-bit through the shown grey mapping,
// 16-bit of the modulus square, float and complex float, the raw Save's 8-bit
// kind on a copy, DoFile's row order, and Save() on a file read as TIFF.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "image/ImageWriters.h"
#include "image/TImage.h"
#include "image/TiffFile.h"
#include "tests/common/TestSupport.h"

namespace {

// Pixel i, counted row by row, holds i * step, so a value read back tells which position it came
// from.
std::unique_ptr<TImage> Ramp(int w, int h, float step) {
  auto image = std::make_unique<TImage>(w, h);
  for (int i = 0; i < w * h; ++i) image->pixels[i] = float(i) * step;
  image->pixelArray->MarkStatisticsChanged();
  return image;
}

// The pixel bytes of a single-image file the writer made: they close the file.
QByteArray PixelBytes(const QString& path, qint64 count) {
  // count must be the exact size of the pixel data in bytes: 1 per pixel for the 8-bit kind, 2 for
  // the 16-bit kind. A larger count would take in bytes of the header or tables.
  const QByteArray all = FileBytes(path);
  return all.right(int(count));
}

// Returns null when the reader refuses the file. Otherwise the caller owns the image the reader
// made, and the unique_ptr deletes it.
std::unique_ptr<TImage> ReadTiff(const QString& path) {
  TImage* image = nullptr;
  if (!CreateImageFromTiffFile(path, &image)) return nullptr;
  return std::unique_ptr<TImage>(image);
}

QString Python(const QString& script) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("/usr/bin/python3", {"-c", script});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(ImageWritersTiff, FloatAndComplexReadBackExactly) {
  QTemporaryDir dir;
  auto real = Ramp(5, 3, 0.25f);
  // Index 7 is row 1, column 2 in rows of 5, the element a[1,2] that tifffile is asked for below.
  // A negative fraction shows that nothing is clamped or rounded.
  real->pixels[7] = -12.5f;
  QString path = dir.filePath("f.tif");
  ASSERT_TRUE(real->DoSaveAs(path, 5, false));
  EXPECT_EQ(QFileInfo(path).size(), qint64(TiffFileLength(kTiffFloat, 5, 3)));
  auto back = ReadTiff(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::memcmp(back->pixels, real->pixels, 15 * 4), 0);

  auto complex = std::make_unique<TImage>(2, 2, nullptr, 90.0f, kComplexFloatData);
  // Four complex pixels take eight floats, here -3 to 4, with real and imaginary parts in turn.
  for (int i = 0; i < 8; ++i) complex->pixels[i] = float(i) - 3.0f;
  QString cpath = dir.filePath("c.tif");
  ASSERT_TRUE(complex->DoSaveAs(cpath, 5, false));
  auto cback = ReadTiff(cpath);
  ASSERT_TRUE(cback);
  ASSERT_TRUE(cback->isComplex);
  EXPECT_EQ(std::memcmp(cback->pixels, complex->pixels, 32), 0);

  // The skip leaves the test, so the checks that need only the project's own reader come first.
  QProcess probe;
  probe.start("/usr/bin/python3", {"-c", "import tifffile"});
  if (!probe.waitForFinished(30000) || probe.exitCode() != 0) GTEST_SKIP() << "no tifffile";
  EXPECT_EQ(Python(QString("import tifffile\na=tifffile.imread('%1')\nprint(a.dtype, a.shape, float(a[1,2]))").arg(path))
                .toStdString(),
            "float32 (3, 5) -12.5");
}

TEST(ImageWritersTiff, EightBitFollowsTheShownLimitsAndSixteenBitTheModulusSquare) {
  QTemporaryDir dir;
  auto image = Ramp(5, 1, 25.0f);  // 0 25 50 75 100
  // The limits map 25 to 0 and 75 to 255, and values outside them are clamped. The middle value 50
  // gives (50 - 25) / 50 * 255 = 127.5, cut to 127 or 7f, so the bytes are 00 00 7f ff ff.
  image->SetBlackAndWhiteLimits(25.0f, 75.0f);
  QString path = dir.filePath("g.tif");
  ASSERT_TRUE(image->DoSaveAs(path, 3, false));
  EXPECT_EQ(QFileInfo(path).size(), qint64(TiffFileLength(kTiffPalette8, 5, 1)));
  EXPECT_EQ(PixelBytes(path, 5), QByteArray::fromHex("00007fffff"));
  EXPECT_EQ(image->pixels[2], 50.0f);  // the image keeps its values

  auto complex = std::make_unique<TImage>(2, 1, nullptr, 90.0f, kComplexFloatData);
  const float values[] = {3, 4, 0, 1};  // |z|^2 = 25 and 1
  std::memcpy(complex->pixels, values, sizeof values);
  complex->pixelArray->MarkStatisticsChanged();
  // The phase display must not affect the 16-bit kind. By phase the second pixel (about 1.57)
  // would be brighter than the first (about 0.93); by modulus square, 25 beats 1.
  complex->complexDisplayMode = kShowPhase;
  QString p16 = dir.filePath("s.tif");
  ASSERT_TRUE(complex->DoSaveAs(p16, 4, false));
  EXPECT_EQ(QFileInfo(p16).size(), qint64(TiffFileLength(kTiffGrey16, 2, 1)));
  const QByteArray px = PixelBytes(p16, 4);
  uint16_t got[2];
  std::memcpy(got, px.constData(), 4);
  EXPECT_EQ(got[0], 65535);  // 25 is the maximum
  // The range from minimum to maximum is stretched over 16 bits, so the smaller square, 1, becomes
  // 0 and not 65535 / 25.
  EXPECT_EQ(got[1], 0);
  EXPECT_TRUE(complex->isComplex);

  // With convert, the image takes the grey levels and stays real.
  auto shown = Ramp(3, 1, 1.0f);  // 0 1 2
  QString cpath = dir.filePath("conv.tif");
  // The third argument is the convert flag: the pixels 0, 1, 2 are replaced by their grey levels,
  // so the last one turns from 2 into 255.
  ASSERT_TRUE(shown->DoSaveAs(cpath, 3, true));
  EXPECT_EQ(shown->pixels[2], 255.0f);
  EXPECT_EQ(shown->name, "conv");
}

TEST(ImageWritersTiff, RawSaveEightBitWorksOnACopy) {
  QTemporaryDir dir;
  auto image = Ramp(4, 1, 1.0f);  // squares 0 1 4 9
  QString path = dir.filePath("r.tif");
  // Here the kind 3 file shows the squares and not the plain values: pixel 1 gives 255 / 9 = 28.3,
  // cut to 28, where a linear scale would give 85. The checks on pixels[3] and isComplex show that
  // the image itself is left alone.
  ASSERT_TRUE(image->Save(path, kUInt8Data, false, 3));
  EXPECT_EQ(image->pixels[3], 3.0f);
  EXPECT_FALSE(image->isComplex);
  const QByteArray px = PixelBytes(path, 4);
  EXPECT_EQ(uint8_t(px[0]), 0);
  EXPECT_EQ(uint8_t(px[1]), 28);   // 1 / 9 of 255
  EXPECT_EQ(uint8_t(px[3]), 255);
}

TEST(ImageWritersTiff, DoFileWritesFloatRowsTopDown) {
  QTemporaryDir dir;
  auto image = Ramp(2, 3, 1.0f);
  QString path = dir.filePath("d.tif");
  ASSERT_TRUE(image->DoFile(path, 5));
  auto back = ReadTiff(path);
  ASSERT_TRUE(back);
  // Rows must come back in memory order. Written bottom row first, the file would start with 4, 5
  // instead of 0, 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back->pixels[i], float(i));
}

TEST(ImageWritersTiff, SaveKeepsAFileReadAsTiffATiff) {
  QTemporaryDir dir;
  auto image = Ramp(3, 2, 2.0f);
  QString path = dir.filePath("t.tif");
  ASSERT_TRUE(image->DoSaveAs(path, 4, false));
  auto read = ReadTiff(path);
  ASSERT_TRUE(read);
  // The test sets the path itself, so that Save() has the TIFF as its target.
  read->SetFilePath(path);
  ASSERT_EQ(read->sourceFormat, 1);
  read->pixels[0] = 1234.5f;
  read->pixelArray->MarkStatisticsChanged();
  ASSERT_TRUE(read->Save());
  auto again = ReadTiff(path);
  ASSERT_TRUE(again);
  // The file was first saved with 16-bit integers, which cannot hold 1234.5. Reading the fraction
  // back shows that Save() writes a TIFF with float pixels, not the depth it found.
  EXPECT_EQ(again->pixels[0], 1234.5f);
}

namespace {

// The resolution tags of a written file's first directory (host order, as written):
// XResolution and YResolution as numbers, ResolutionUnit.
struct Resolution {
  // A tag that is absent leaves its field at zero, which fails the checks on resolution and unit.
  double x = 0, y = 0;
  int unit = 0;
};
QString RealImage(const char* name) { return TestDataDir("image") + "/real/" + name; }

// Works only for files whose first directory follows the 8-byte header directly, in host byte
// order. It does not check offsets against the file length.
Resolution ResolutionTags(const QString& path) {
  const QByteArray b = FileBytes(path);
  Resolution r;
  auto u16 = [&](int at) { uint16_t v = 0; std::memcpy(&v, b.constData() + at, 2); return v; };
  auto u32 = [&](int at) { uint32_t v = 0; std::memcpy(&v, b.constData() + at, 4); return v; };
  // A directory starts with a 2-byte entry count, followed by entries of 12 bytes: tag, type,
  // count, and at offset 8 the value or the place where it is stored.
  const int n = u16(8);
  for (int i = 0; i < n; ++i) {
    const int at = 10 + 12 * i;
    const int tag = u16(at);
    if (tag == 282 || tag == 283) {
      // A resolution is a fraction that doesn't fit in the entry, so the entry holds the offset of
      // two 32-bit numbers, numerator and denominator. The unit (tag 296) is a short and sits in
      // the entry itself.
      const uint32_t to = u32(at + 8);
      (tag == 282 ? r.x : r.y) = double(u32(int(to))) / double(u32(int(to) + 4));
    }
    if (tag == 296) r.unit = u16(at + 8);
  }
  return r;
}

}  // namespace

// A saved TIFF carries the pixel size as pixels per centimetre, and reopens
// calibrated (in nm); images without a length calibration keep 72 dpi and
// reopen in pixels, as do other programs' files in inches.
TEST(ImageWritersTiff, PixelSizeIsWrittenAndReadBack) {
  QTemporaryDir dir;
  // A centimetre is 1e7 nm, so 0.05 nm is 2e8 pixels per centimetre. The extremes test the
  // fraction: 0.003 nm needs about 3.3e9, close to the 32-bit limit of 4.29e9, and 3e7 nm gives
  // only a third of a pixel per centimetre. Angstrom sizes come back in nm, a tenth of the number.
  const struct {
    const char* what;
    int unitKind;
    float scaleX, scaleY;
    int expectedKind;
    double nmX, nmY;  // the pixel size expected back
  } cases[] = {
      {"nm", kImageNanometre, 0.05f, 0.05f, kImageNanometre, 0.05, 0.05},
      {"nm, unequal axes", kImageNanometre, 2.5f, 0.125f, kImageNanometre, 2.5, 0.125},
      {"micrometre pixels", kImageNanometre, 168.674693f, 168.674693f, kImageNanometre, 168.674693, 168.674693},
      {"Angstrom", kImageAngstrom, 0.8f, 0.8f, kImageNanometre, 0.08, 0.08},
      {"tiny", kImageNanometre, 0.003f, 0.003f, kImageNanometre, 0.003, 0.003},
      {"a centimetre and more", kImageNanometre, 3e7f, 3e7f, kImageNanometre, 3e7, 3e7},
      {"pixels", kImagePixels, 1.0f, 1.0f, kImagePixels, 1, 1},
      {"reciprocal", kImageReciprocalNanometre, 0.17f, 0.17f, kImagePixels, 1, 1},
  };
  for (const auto& c : cases)
    for (int kind : {3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << c.what << ", kind " << kind);
      auto image = Ramp(6, 4, 1.5f);
      image->unitKind = c.unitKind;
      // The unit text is stored apart from unitKind and has to be brought in line after the kind
      // is changed.
      image->UpdateCalibrationUnitString();
      image->scaleX = c.scaleX, image->scaleY = c.scaleY;
      image->sizeX = 6 * c.scaleX, image->sizeY = 4 * c.scaleY;
      QString path = dir.filePath("cal.tif");
      ASSERT_TRUE(image->DoSaveAs(path, kind, false));
      const Resolution tags = ResolutionTags(path);
      if (c.expectedKind == kImagePixels) {
        // In TIFF, resolution unit 2 is the inch and 3 the centimetre.
        EXPECT_EQ(tags.unit, 2);
        EXPECT_EQ(tags.x, 72.0);
      } else {
        EXPECT_EQ(tags.unit, 3);
        // The tolerance is relative, since the expected numbers run from about 0.33 to 3.3e9 and
        // pass through floats.
        EXPECT_NEAR(tags.x, 1e7 / c.nmX, 1e-6 * tags.x);
        EXPECT_NEAR(tags.y, 1e7 / c.nmY, 1e-6 * tags.y);
      }
      auto back = ReadTiff(path);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->unitKind, c.expectedKind);
      EXPECT_NEAR(back->scaleX, c.nmX, 1e-6 * c.nmX);
      EXPECT_NEAR(back->scaleY, c.nmY, 1e-6 * c.nmY);
      EXPECT_NEAR(back->sizeX, 6 * c.nmX, 1e-5 * c.nmX);
      EXPECT_STREQ(back->unitString, c.expectedKind == kImageNanometre ? "nm" : "Pixels");
    }
  // Print resolutions in inches (150 and 64 dpi) are no pixel size of the specimen.
  for (const char* name : {"tif-rgb.tif", "tif-u16-strips.tif", "tif-dm-i32.tif"}) {
    SCOPED_TRACE(name);
    // These sample files do carry a resolution, so a reader that ignored the unit would give them
    // a false calibration.
    auto real = ReadTiff(RealImage(name));
    ASSERT_TRUE(real);
    EXPECT_EQ(real->unitKind, kImagePixels);
  }
}

// Saving through Save() (a file read as TIFF) keeps the calibration it was read with.
TEST(ImageWritersTiff, ResavedTiffKeepsItsPixelSize) {
  QTemporaryDir dir;
  auto image = Ramp(4, 4, 1.0f);
  image->unitKind = kImageNanometre;
  image->UpdateCalibrationUnitString();
  // 0.25 nm is 4e7 pixels per centimetre, a whole number, and it has to survive two rounds of
  // writing and reading.
  image->scaleX = image->scaleY = 0.25f;
  QString path = dir.filePath("keep.tif");
  ASSERT_TRUE(image->DoSaveAs(path, 5, false));
  auto back = ReadTiff(path);
  ASSERT_TRUE(back);
  back->SetFilePath(path);
  back->pixels[0] = 9.0f;
  ASSERT_TRUE(back->Save());
  auto again = ReadTiff(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels[0], 9.0f);
  EXPECT_EQ(again->unitKind, kImageNanometre);
  EXPECT_FLOAT_EQ(again->scaleX, 0.25f);
}

// BigTIFF (version 43) is named as what it is.
TEST(ImageWritersTiff, BigTiffIsSaidToBeUnread) {
  QTemporaryDir dir;
  QByteArray big("II", 2);
  const uint16_t version = 43, offsetSize = 8, zero = 0;
  // The BigTIFF header is 16 bytes long: byte order mark, version, offset size, a zero and the
  // 8-byte offset of the first directory, which therefore starts at 16. The numbers are appended
  // in host order, which matches the II mark on a little-endian machine.
  const uint64_t first = 16;
  big.append(reinterpret_cast<const char*>(&version), 2).append(reinterpret_cast<const char*>(&offsetSize), 2);
  big.append(reinterpret_cast<const char*>(&zero), 2).append(reinterpret_cast<const char*>(&first), 8);
  big.append(QByteArray(64, '\0'));
  const QString path = dir.filePath("big.tif");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(big);
  f.close();
  // Messages from earlier reads would add to the count below, so the list is emptied just before
  // the call.
  ScriptedMessages().clear();
  EXPECT_FALSE(ReadTiff(path));
  const auto m = ScriptedMessages().messages();
  // This has to be an ASSERT: front() on an empty list is undefined, so the test must stop here if
  // no message came.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m.front().contains("BigTIFF")) << m.front().toStdString();
}

// Files of another writer (tifffile): a float TIFF in pixels per centimetre reads
// calibrated, a BigTIFF is named.
TEST(ImageWritersTiff, OtherWritersResolutionAndBigTiff) {
  const QString tiff = TestDataDir("image") + "/tiff/";
  auto calibrated = ReadTiff(tiff + "float-cm-resolution.tif");
  ASSERT_TRUE(calibrated);
  EXPECT_EQ(calibrated->unitKind, kImageNanometre);
  // The two axes differ, 0.05 and 0.025 nm (2e8 and 4e8 pixels per centimetre), so a reader that
  // mixed up X and Y or used one value for both would fail.
  EXPECT_FLOAT_EQ(calibrated->scaleX, 0.05f);
  EXPECT_FLOAT_EQ(calibrated->scaleY, 0.025f);
  EXPECT_EQ(calibrated->pixels[11], 11.0f);
  ScriptedMessages().clear();
  EXPECT_FALSE(ReadTiff(tiff + "bigtiff-le.tif"));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("BigTIFF"));
}
