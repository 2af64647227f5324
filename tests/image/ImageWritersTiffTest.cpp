// The TIFF kinds of the image writers: 8-bit through the shown grey mapping,
// 16-bit of the modulus square, float and complex float, the raw Save's 8-bit
// kind on a copy, DoFile's row order, and Save() on a file read as TIFF.
#include <gtest/gtest.h>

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

std::unique_ptr<TImage> Ramp(int w, int h, float step) {
  auto image = std::make_unique<TImage>(w, h);
  for (int i = 0; i < w * h; ++i) image->pixels[i] = float(i) * step;
  image->pixelArray->MarkStatisticsChanged();
  return image;
}

// The pixel bytes of a single-image file the writer made: they close the file.
QByteArray PixelBytes(const QString& path, qint64 count) {
  const QByteArray all = FileBytes(path);
  return all.right(int(count));
}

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
  real->pixels[7] = -12.5f;
  QString path = dir.filePath("f.tif");
  ASSERT_TRUE(real->DoSaveAs(path, 5, false));
  EXPECT_EQ(QFileInfo(path).size(), qint64(TiffFileLength(kTiffFloat, 5, 3)));
  auto back = ReadTiff(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::memcmp(back->pixels, real->pixels, 15 * 4), 0);

  auto complex = std::make_unique<TImage>(2, 2, nullptr, 90.0f, kComplexFloatData);
  for (int i = 0; i < 8; ++i) complex->pixels[i] = float(i) - 3.0f;
  QString cpath = dir.filePath("c.tif");
  ASSERT_TRUE(complex->DoSaveAs(cpath, 5, false));
  auto cback = ReadTiff(cpath);
  ASSERT_TRUE(cback);
  ASSERT_TRUE(cback->isComplex);
  EXPECT_EQ(std::memcmp(cback->pixels, complex->pixels, 32), 0);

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
  complex->complexDisplayMode = kShowPhase;
  QString p16 = dir.filePath("s.tif");
  ASSERT_TRUE(complex->DoSaveAs(p16, 4, false));
  EXPECT_EQ(QFileInfo(p16).size(), qint64(TiffFileLength(kTiffGrey16, 2, 1)));
  const QByteArray px = PixelBytes(p16, 4);
  uint16_t got[2];
  std::memcpy(got, px.constData(), 4);
  EXPECT_EQ(got[0], 65535);  // 25 is the maximum
  EXPECT_EQ(got[1], 0);
  EXPECT_TRUE(complex->isComplex);

  // With convert, the image takes the grey levels and stays real.
  auto shown = Ramp(3, 1, 1.0f);  // 0 1 2
  QString cpath = dir.filePath("conv.tif");
  ASSERT_TRUE(shown->DoSaveAs(cpath, 3, true));
  EXPECT_EQ(shown->pixels[2], 255.0f);
  EXPECT_EQ(shown->name, "conv");
}

TEST(ImageWritersTiff, RawSaveEightBitWorksOnACopy) {
  QTemporaryDir dir;
  auto image = Ramp(4, 1, 1.0f);  // squares 0 1 4 9
  QString path = dir.filePath("r.tif");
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
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back->pixels[i], float(i));
}

TEST(ImageWritersTiff, SaveKeepsAFileReadAsTiffATiff) {
  QTemporaryDir dir;
  auto image = Ramp(3, 2, 2.0f);
  QString path = dir.filePath("t.tif");
  ASSERT_TRUE(image->DoSaveAs(path, 4, false));
  auto read = ReadTiff(path);
  ASSERT_TRUE(read);
  read->SetFilePath(path);
  ASSERT_EQ(read->sourceFormat, 1);
  read->pixels[0] = 1234.5f;
  read->pixelArray->MarkStatisticsChanged();
  ASSERT_TRUE(read->Save());
  auto again = ReadTiff(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels[0], 1234.5f);
}
