// The DM3 and SER readers: the real files against HyperSpy's reading of them,
// and built files for the layouts and faults the real ones do not show.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/TFile.h"
#include "image/TDM3File.h"
#include "image/TImage.h"
#include "image/TSerFile.h"
#include "image/TiffFile.h"
#include "tests/common/TestSupport.h"
#include "tests/image/Dm3SerFixtures.h"
#include "tests/image/SerRawImage.h"

namespace {

struct Reference {
  const char* file;
  int width, height, slices, unitKind;
  double scale, offsetX, mean, sum;
  std::vector<double> re, im;
};

const Reference kReferences[] = {
#include "tests/image/Dm3SerReference.inc"
};

QString RealFile(const char* name) { return TestDataDir("image") + "/real/" + name; }

// A stand-in for the stack layer: keeps the slices it is handed.
std::vector<TImage*> gStackSlices;
QString gStackName;
TImage* KeepStack(const QString& name, std::vector<TImage*>& slices) {
  gStackName = name;
  gStackSlices = slices;
  return slices.front();
}

class Owned {
 public:
  ~Owned() { clear(); }
  void clear() {
    for (TImage* i : images) delete i;
    images.clear();
  }
  void take(TImage* i) { if (i) images.push_back(i); }
  void take(std::vector<TImage*>& v) { for (TImage* i : v) take(i); v.clear(); }
  std::vector<TImage*> images;
};

class Dm3SerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gStackSlices.clear();
    SetImageSeriesStackHook(&KeepStack);
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    SetImageSeriesStackHook(nullptr);
    dropStack();
  }
  // The hook's slices: the first is also the result the test owns.
  static void dropStack() {
    for (size_t i = 1; i < gStackSlices.size(); ++i) delete gStackSlices[i];
    gStackSlices.clear();
  }
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  TImage* readDm3(const QString& path) {
    std::vector<TImage*> others;
    TImage* image = ImportGatanDM3File(path, &others);
    owned.take(image);
    owned.take(others);
    return image;
  }
  TImage* readSer(const QString& path) {
    std::vector<TImage*> others;
    TImage* image = ImportSERFile(path, &others);
    owned.take(image);
    owned.take(others);
    return image;
  }
  std::vector<QString> messages() { return ScriptedMessages().messages(); }

  QTemporaryDir dir;
  Owned owned;
};

double MeanOf(const TImage& image) {
  const int n = image.width * image.height;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += image.isComplex ? image.pixels[2 * i] : image.pixels[i];
  return sum / n;
}

}  // namespace

// ★ Every shared DM3 and SER file reads as HyperSpy reads it.
TEST_F(Dm3SerTest, RealFilesMatchHyperSpy) {
  for (const Reference& r : kReferences) {
    SCOPED_TRACE(r.file);
    ScriptedMessages().clear();
    dropStack();
    const QString path = RealFile(r.file);
    const bool isDm3 = QString(r.file).endsWith(".dm3");
    TImage* image = isDm3 ? readDm3(path) : readSer(path);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(messages().empty()) << messages().front().toStdString();
    EXPECT_EQ(image->width, r.width);
    EXPECT_EQ(image->height, r.height);
    EXPECT_EQ(r.slices > 1 ? int(gStackSlices.size()) : 1, r.slices);
    EXPECT_EQ(image->unitKind, r.unitKind);
    EXPECT_NEAR(image->scaleX, r.scale, 1e-5 * std::fabs(r.scale));
    if (r.height == 1) EXPECT_NEAR(image->offsetX, r.offsetX, 1e-4);
    EXPECT_EQ(image->fileType, 2);
    EXPECT_EQ(image->sourceFormat, 2);
    EXPECT_EQ(image->name, QFileInfo(path).completeBaseName());
    EXPECT_EQ(image->filePath, path);
    for (size_t i = 0; i < r.re.size(); ++i) {
      const float re = image->isComplex ? image->pixels[2 * i] : image->pixels[i];
      EXPECT_NEAR(re, r.re[i], 1e-4 * std::max(1.0, std::fabs(r.re[i]))) << "value " << i;
      if (image->isComplex) EXPECT_NEAR(image->pixels[2 * i + 1], r.im[i], 1e-5);
    }
    if (r.slices == 1) {
      EXPECT_NEAR(MeanOf(*image), r.mean, 1e-5 * std::max(1.0, std::fabs(r.mean)));
    } else {
      double sum = 0;
      for (TImage* s : gStackSlices) sum += MeanOf(*s) * s->width * s->height;
      EXPECT_NEAR(sum, r.sum, 1e-6 * std::max(1.0, std::fabs(r.sum)));
    }
  }
}

TEST_F(Dm3SerTest, Dm3StackSlicesHoldOneToEight) {
  TImage* first = readDm3(RealFile("dm3-3d-u8.dm3"));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(gStackSlices.size(), 2u);
  EXPECT_EQ(gStackName, "dm3-3d-u8.dm3");
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gStackSlices[size_t(s)]->pixels[i], float(4 * s + i + 1));
}

// Without a stack layer the slices come back as images of their own.
TEST_F(Dm3SerTest, SeriesWithoutStackLayerReturnsEverySlice) {
  SetImageSeriesStackHook(nullptr);
  std::vector<TImage*> others;
  TImage* first = ImportSERFile(RealFile("ser-v210-stack.ser"), &others);
  owned.take(first);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(others.size(), 4u);
  owned.take(others);
}

// The colour thumbnail a DM3 file keeps is no image of its own: only the data
// image comes back, whether the file lists its thumbnail or holds it first.
TEST_F(Dm3SerTest, Dm3LeavesTheThumbnailOut) {
  const QByteArray thumb = QByteArray(16, char(100));
  const QByteArray data = dm3::floats({1, 2, 3, 4});
  // Listed under Thumbnails (ImageIndex counts the ImageList from 0): here the second.
  auto listed = [](const std::vector<dm3::Image>& images, int index) {
    std::vector<QByteArray> list;
    for (const auto& im : images) list.push_back(dm3::groupTag("", {dm3::imageData(im)}));
    const QByteArray root = dm3::group({dm3::groupTag("ImageList", list),
                                        dm3::groupTag("Thumbnails", {dm3::groupTag("", {dm3::longTag("ImageIndex", index)})})});
    return dm3::be32(3) + dm3::be32(int32_t(root.size())) + dm3::be32(1) + root + QByteArray(8, 0);
  };
  const struct {
    const char* name;
    QByteArray bytes;
    float first;  // first value of the image that comes back
    int width;
  } cases[] = {
      {"first.dm3", dm3::file({{23, 3, {2, 2}, thumb}, {2, 6, {2, 2}, data, -1, 0.5f, 0, "nm"}}), 1, 2},
      {"listed-second.dm3", listed({{2, 6, {2, 2}, data, -1, 0.5f, 0, "nm"}, {23, 3, {2, 2}, thumb}}, 1), 1, 2},
      // A file that lists another image as its thumbnail keeps a colour first image.
      {"listed-none.dm3", listed({{23, 3, {2, 2}, thumb}, {2, 6, {4, 1}, dm3::floats({5, 6, 7, 8})}}, 5), 5, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TImage*> others;
    TImage* image = ImportGatanDM3File(write(c.name, c.bytes), &others);
    owned.take(image);
    const size_t count = others.size();
    owned.take(others);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->pixels[0], c.first);
    EXPECT_EQ(count, c.first == 5 ? 1u : 0u);
  }
  // Every shared file holds a thumbnail before its data: one image (or series) each.
  for (const char* name : {"dm3-2d-f32.dm3", "dm3-2d-c64.dm3", "dm3-2d-rgb.dm3", "dm3-2d-u16.dm3", "dm3-3d-u8.dm3",
                           "dm3-diffraction.dm3", "dm3-eels.dm3", "dm3-um-unit.dm3"}) {
    SCOPED_TRACE(name);
    dropStack();
    std::vector<TImage*> others;
    TImage* image = ImportGatanDM3File(RealFile(name), &others);
    owned.take(image);
    EXPECT_NE(image, nullptr);
    EXPECT_TRUE(others.empty());
    owned.take(others);
  }
}

// An empty units text is no unit: a spectrum after an image in nm is in pixels.
TEST_F(Dm3SerTest, Dm3EmptyUnitsMeanNoUnit) {
  const QByteArray bytes = dm3::file({{2, 6, {2, 2}, dm3::floats({1, 2, 3, 4}), -1, 0.5f, 0, "nm"},
                                      {2, 6, {4}, dm3::floats({1, 2, 3, 4}), -1, 1.0f, 0, ""}});
  std::vector<TImage*> others;
  TImage* spectrum = ImportGatanDM3File(write("empty-units.dm3", bytes), &others);
  owned.take(spectrum);
  ASSERT_NE(spectrum, nullptr);
  ASSERT_EQ(others.size(), 1u);
  owned.take(others);
  EXPECT_EQ(spectrum->height, 1);
  EXPECT_EQ(spectrum->unitKind, kImagePixels);
  EXPECT_STREQ(spectrum->unitString, "Pixels");
  EXPECT_EQ(owned.images.back()->unitKind, kImageNanometre);  // the image keeps its own
}

// Units as the calibration stores them: UTF-16 text, and the scale they imply.
TEST_F(Dm3SerTest, Dm3UnitsTable) {
  const struct {
    const char* units;
    int kind;
    float scale;
  } cases[] = {
      {"nm", kImageNanometre, 0.05f},
      {"\xC2\xB5m", kImageNanometre, 50.0f},
      {"\xC3\x85", kImageAngstrom, 0.05f},
      {"1/nm", kImageReciprocalNanometre, 0.05f},
      {"1/\xC3\x85", kImageReciprocalAngstrom, 0.05f},
      {"1/\xC2\xB5m", kImageReciprocalNanometre, 0.00005f},
      {"eV", kImageElectronVolt, 0.05f},
      {"keV", kImageElectronVolt, 50.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    const QByteArray bytes =
        dm3::file({{2, 6, {4, 2}, dm3::floats({1, 2, 3, 4, 5, 6, 7, 8}), -1, 0.05f, 0, QString::fromUtf8(c.units)}});
    TImage* image = readDm3(write("units.dm3", bytes));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->unitKind, c.kind);
    EXPECT_NEAR(image->scaleX, c.scale, 1e-6 * c.scale);
    EXPECT_NEAR(image->sizeX, 4 * c.scale, 1e-5 * c.scale);
  }
}

// An unlisted unit keeps the kind of the image before it.
TEST_F(Dm3SerTest, Dm3UnlistedUnitKeepsKindBefore) {
  const QByteArray bytes = dm3::file({{2, 6, {2, 2}, dm3::floats({1, 2, 3, 4}), -1, 1.0f, 0, "nm"},
                                      {2, 6, {2, 2}, dm3::floats({1, 2, 3, 4}), -1, 1.0f, 0, "furlong"}});
  TImage* image = readDm3(write("keep.dm3", bytes));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->unitKind, kImageNanometre);
}

// A one-row entry is a spectrum whose channel i lies at (i - origin) x scale.
TEST_F(Dm3SerTest, Dm3Spectrum) {
  const QByteArray bytes = dm3::file({{2, 6, {4}, dm3::floats({1, 2, 3, 4}), -1, 0.25f, 8.0f, "eV"}});
  TImage* image = readDm3(write("spectrum.dm3", bytes));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->height, 1);
  EXPECT_FLOAT_EQ(image->offsetX, -2.0f);
  EXPECT_STREQ(image->info->text, "Spectrum: spectrum.dm3");
  EXPECT_EQ(image->unitKind, kImageElectronVolt);
}

// Refusals say why, and nothing is read outside the file.
TEST_F(Dm3SerTest, Dm3RefusalsTable) {
  const QByteArray good = dm3::file({{2, 6, {2, 2}, dm3::floats({1, 2, 3, 4})}});
  QByteArray deep = dm3::be32(3) + dm3::be32(0) + dm3::be32(1);
  QByteArray nest = dm3::group({});
  for (int i = 0; i < 200; ++i) nest = dm3::group({dm3::groupTag("g", {}) });
  {
    // 200 nested groups, each opened by a group tag.
    QByteArray tree = dm3::group({});
    for (int i = 0; i < 200; ++i) tree = QByteArray("\0\0", 2) + dm3::be32(1) + QByteArray(1, char(20)) + dm3::label("g") + tree;
    deep += tree;
  }
  const struct {
    const char* name;
    QByteArray bytes;
    const char* message;  // a part of the one message expected
  } cases[] = {
      {"v4.dm3", dm3::file({{2, 6, {2, 2}, dm3::floats({1, 2, 3, 4})}}, 4), "version 4"},
      {"packed.dm3", dm3::file({{5, 6, {2, 2}, dm3::floats({1, 2, 3, 4})}}), "Unknown Image Format"},
      {"short.dm3", dm3::file({{2, 6, {4, 4}, dm3::floats({1, 2, 3, 4})}}), "fewer than"},
      {"deep3d.dm3", dm3::file({{2, 6, {2, 2, 100000}, dm3::floats({1, 2, 3, 4})}}), "fewer than"},
      {"huge.dm3", dm3::file({{2, 6, {40000, 1}, dm3::floats({1, 2, 3, 4})}}), "at most 32767"},
      {"cut.dm3", good.left(good.size() / 2), "No image"},
      {"empty.dm3", QByteArray(), "No image"},
      {"text.dm3", QByteArray("not a DigitalMicrograph file at all"), "No image"},
      {"nested.dm3", deep, "No image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    EXPECT_EQ(readDm3(write(c.name, c.bytes)), nullptr);
    const auto m = messages();
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(m.front().contains(c.message)) << m.front().toStdString();
  }
}

TEST_F(Dm3SerTest, Dm3MissingFileSaysUnableToOpen) {
  EXPECT_EQ(readDm3(dir.filePath("none.dm3")), nullptr);
  ASSERT_FALSE(ScriptedMessages().captured.empty());
  EXPECT_EQ(ScriptedMessages().captured.front().kind, TUserMessageKind::Information);
}

// The scanner takes files the tag walk cannot, e.g. with a broken tree.
TEST_F(Dm3SerTest, ScannerReadsWhenTreeIsBroken) {
  QByteArray bytes = dm3::file({{2, 6, {2, 2}, dm3::floats({1, 2, 3, 4}), -1, 0.5f, 0, "nm"},
                                {2, 6, {2, 2}, dm3::floats({5, 6, 7, 8}), -1, 0.5f, 0, "nm"}});
  bytes[3] = 9;  // not version 3
  TImage* image = readDm3(write("broken.dm3", bytes));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->pixels[0], 1.0f);
  EXPECT_EQ(image->unitKind, kImageNanometre);
  EXPECT_FLOAT_EQ(image->scaleX, 0.5f);
}

TEST(Dm3Helpers, FindStringInStream) {
  const char text[] = "abcabdab";
  const char* end = text + 8;
  EXPECT_EQ(TDM3File::FindStringInStream(text, "abd", end), text + 3);
  EXPECT_EQ(TDM3File::FindStringInStream(text, "ab", end), text);
  EXPECT_EQ(TDM3File::FindStringInStream(text + 1, "ab", end), text + 3);
  // A match must start before end minus its length.
  EXPECT_EQ(TDM3File::FindStringInStream(text + 4, "ab", end), nullptr);
  EXPECT_EQ(TDM3File::FindStringInStream(text, "xyz", end), nullptr);
  EXPECT_EQ(TDM3File::encodedTypeSize(7), 8);
  EXPECT_EQ(TDM3File::encodedTypeSize(1), -1);
  EXPECT_EQ(TDM3File::encodedTypeSize(15), -1);
  char name[32] = "unchanged";
  TDM3File::getprecisionstr(4, name);
  EXPECT_STREQ(name, "unchanged");
  TDM3File::getprecisionstr(13, name);
  EXPECT_STREQ(name, "complex16");
}

// ---- SER ----

// Layouts: byte orders, 32- and 64-bit offsets, position tags, both in one table.
TEST_F(Dm3SerTest, SerLayoutsTable) {
  for (bool big : {false, true})
    for (int16_t version : {int16_t(0x0210), int16_t(0x0220)})
      for (int32_t tags : {0x4152, 0x4142}) {
        SCOPED_TRACE(testing::Message() << big << " " << version << " " << tags);
        ScriptedMessages().clear();
        ser::File f;
        f.bigEndian = big, f.version = version, f.tagType = tags;
        f.elements.push_back({{1, 2, 3, 4, 5, 6}, 3, 2, 5e-10});
        TImage* image = readSer(write("layout.ser", ser::build(f)));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        // The file's rows run bottom-up: its second row is the picture's first.
        EXPECT_EQ(image->pixels[0], 4.0f);
        EXPECT_EQ(image->pixels[5], 3.0f);
        EXPECT_FLOAT_EQ(image->scaleX, 0.5f);
        EXPECT_FLOAT_EQ(image->sizeX, 1.5f);
        EXPECT_STREQ(image->unitString, "nm");
        EXPECT_TRUE(ScriptedMessages().log.contains("Total elements read: 1 in layout"));
      }
}

// Diffraction series store their deltas in 1/m.
TEST_F(Dm3SerTest, SerReciprocalDelta) {
  ser::File f;
  f.elements.push_back({{1, 2, 3, 4}, 2, 2, 2.5e8});
  TImage* image = readSer(write("diff.ser", ser::build(f)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->unitKind, kImageReciprocalNanometre);
  EXPECT_FLOAT_EQ(image->scaleX, 0.25f);
  EXPECT_STREQ(image->unitString, "1/nm");
}

TEST_F(Dm3SerTest, SerSpectraSeriesAndExtraOffsets) {
  ser::File f;
  f.dataType = 0x4120;
  f.total = 5;  // offsets for five, two valid
  f.elements.push_back({{1, 2, 3}, 3, 0, 0.5, 10.0, 4});
  f.elements.push_back({{4, 5, 6}, 3, 0, 0.5, 20.0, 0});
  TImage* image = readSer(write("spectra.ser", ser::build(f)));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(gStackSlices.size(), 2u);
  EXPECT_FLOAT_EQ(gStackSlices[0]->offsetX, 8.0f);
  EXPECT_FLOAT_EQ(gStackSlices[1]->offsetX, 20.0f);
  EXPECT_EQ(gStackSlices[1]->pixels[2], 6.0f);
  EXPECT_STREQ(image->valueUnitString, "Counts");
}

TEST_F(Dm3SerTest, SerUnknownTagTypeStillReturnsImage) {
  ser::File f;
  f.tagType = 0x1234;
  f.elements.push_back({{1, 2, 3, 4}});
  EXPECT_NE(readSer(write("tags.ser", ser::build(f))), nullptr);
  EXPECT_TRUE(ScriptedMessages().log.contains(QString::asprintf("Unknown time tag type %d in tags\n", 0x1234)));
}

TEST_F(Dm3SerTest, SerRefusalsTable) {
  ser::File valid;
  valid.valid = 3, valid.total = 1;
  valid.elements.push_back({{1, 2, 3, 4}});
  ser::File huge;
  huge.elements.push_back({{1, 2, 3, 4}, 1 << 20, 1 << 20});
  ser::File kind;
  kind.dataType = 0x4444;
  kind.elements.push_back({{1, 2, 3, 4}});
  ser::File none;
  const QByteArray good = ser::build([] { ser::File f; f.elements.push_back({{1, 2, 3, 4}}); return f; }());
  QByteArray farOffset = good;
  // The data offset of the one element (just after the dimension record) far outside.
  const int at = 2 + 2 + 2 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8 + 4 + 4 + 6 + 4;
  qToLittleEndian<int32_t>(0x7fffff00, farOffset.data() + at);
  QByteArray manyTotal = good;
  qToLittleEndian<int32_t>(0x40000000, manyTotal.data() + 14);
  qToLittleEndian<int32_t>(1, manyTotal.data() + 18);
  const struct {
    const char* name;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"valid.ser", ser::build(valid), "3 valid elements of 1"},
      {"huge.ser", ser::build(huge), "each side"},
      {"kind.ser", ser::build(kind), "neither spectra nor images"},
      {"none.ser", ser::build(none), "No image"},
      {"cut.ser", good.left(good.size() - 9), "ends inside the data"},
      {"far.ser", farOffset, "outside the file"},
      {"total.ser", manyTotal, "ends before their offsets"},
      {"tiny.ser", QByteArray("I"), "too short"},
      {"header.ser", good.left(20), "ends inside its SER header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    EXPECT_EQ(readSer(write(c.name, c.bytes)), nullptr);
    const auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m.front().contains(c.message)) << m.front().toStdString();
  }
}

// SER stores the bottom row first. The image, and a TIFF saved from it, show
// the picture as acquired: the quadrant means of the file's data read bottom-up.
TEST_F(Dm3SerTest, SerImagesAreUprightInTheImageAndInASavedTiff) {
  for (const char* name : {"ser-v210-f32.ser", "ser-v220-i32.ser", "ser-v210-stack.ser"}) {
    SCOPED_TRACE(name);
    dropStack();
    const serraw::Element raw = serraw::Read(RealFile(name));
    ASSERT_TRUE(raw.ok);
    const auto expected = serraw::Quadrants(raw.width, raw.height, [&](int x, int y) { return raw.upright(x, y); });
    const auto stored = serraw::Quadrants(raw.width, raw.height, [&](int x, int y) {
      return raw.stored[size_t(y) * size_t(raw.width) + size_t(x)];
    });
    ASSERT_NE(expected, stored) << "the file must tell the two orders apart";
    TImage* image = readSer(RealFile(name));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, raw.width);
    ASSERT_EQ(image->height, raw.height);
    auto pixel = [](const TImage* i) {
      return [i](int x, int y) { return double(i->pixels[size_t(y) * size_t(i->width) + size_t(x)]); };
    };
    const auto shown = serraw::Quadrants(image->width, image->height, pixel(image));
    QString tiff = dir.filePath("upright.tif");
    ASSERT_TRUE(image->DoSaveAs(tiff, 5, false));
    TImage* back = nullptr;
    ASSERT_TRUE(CreateImageFromTiffFile(tiff, &back));
    owned.take(back);
    const auto saved = serraw::Quadrants(back->width, back->height, pixel(back));
    for (size_t q = 0; q < 4; ++q) {
      EXPECT_NEAR(shown[q], expected[q], 1e-6 * std::fabs(expected[q]) + 1e-9) << "quadrant " << q;
      EXPECT_NEAR(saved[q], expected[q], 1e-6 * std::fabs(expected[q]) + 1e-9) << "quadrant " << q;
    }
  }
}

// 10,000 elements whose offsets all point at one data block: each would make a
// full image (gigabytes from a 400 kB file). The file cannot hold that much data.
TEST_F(Dm3SerTest, SerElementsSharingOneBlockAreRefusedAtOnce) {
  ser::File f;
  f.elements.push_back({std::vector<float>(316 * 316, 1.0f), 316, 316});
  QByteArray bytes = ser::build(f);
  // Rebuild the offset arrays for 10,000 elements, all at that one element.
  const int n = 10000;
  const int arrays = 2 + 2 + 2 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8 + 4 + 4 + 6 + 4;
  const int32_t data = qFromLittleEndian<int32_t>(bytes.constData() + arrays);
  const int32_t tag = qFromLittleEndian<int32_t>(bytes.constData() + arrays + 4);
  const QByteArray body = bytes.mid(data);
  QByteArray hostile = bytes.left(arrays);
  qToLittleEndian<int32_t>(n, hostile.data() + 14);
  qToLittleEndian<int32_t>(n, hostile.data() + 18);
  const int32_t shift = 8 * n - 8;  // the arrays grow by that much
  for (int i = 0; i < n; ++i) hostile += dm3::le<int32_t>(data + shift);
  for (int i = 0; i < n; ++i) hostile += dm3::le<int32_t>(tag + shift);
  hostile += body;
  ASSERT_LT(hostile.size(), 500000);
  const WorkClock clock;
  EXPECT_EQ(readSer(write("shared.ser", hostile)), nullptr);
  EXPECT_LT(clock.Seconds(), 2.0);
  EXPECT_TRUE(gStackSlices.empty());
  const auto m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m.front().contains("claim more data")) << m.front().toStdString();
}

// Calibrations that are no finite number fall back to pixels, said once.
TEST_F(Dm3SerTest, SerCalibrationsThatAreNotFiniteBecomePixels) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double delta : {nan, inf, -inf, 1e300}) {
    SCOPED_TRACE(delta);
    for (bool spectra : {false, true}) {
      dropStack();
      ScriptedMessages().clear();
      ser::File f;
      if (spectra) f.dataType = 0x4120;
      f.elements.push_back({{1, 2, 3, 4}, 4, spectra ? 0 : 1, delta});
      f.elements.push_back({{5, 6, 7, 8}, 4, spectra ? 0 : 1, delta});
      TImage* image = readSer(write("nan.ser", ser::build(f)));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->unitKind, kImagePixels);
      EXPECT_STREQ(image->unitString, "Pixels");
      EXPECT_EQ(image->scaleX, 1.0f);
      EXPECT_EQ(image->sizeX, 4.0f);
      EXPECT_EQ(image->offsetX, 0.0f);
      const auto m = messages();
      ASSERT_EQ(m.size(), 1u);
      EXPECT_TRUE(m.front().contains("not a finite number")) << m.front().toStdString();
    }
  }
}

TEST_F(Dm3SerTest, SerMissingFileSaysBoth) {
  EXPECT_EQ(readSer(dir.filePath("none.ser")), nullptr);
  const auto m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1], "Failed to open the file");
}

// Bit flips, truncations and boundary values over the real files: no crash, no
// read outside the file (the sanitizers watch), and a message whenever no image results.
TEST_F(Dm3SerTest, MutatedFilesNeverCrash) {
  const char* names[] = {"dm3-2d-f32.dm3", "dm3-3d-u8.dm3", "dm3-eels.dm3", "ser-v210-stack.ser", "ser-v220-i32.ser",
                         "ser-v210-spectrum.ser"};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const char* name : names) {
    QFile f(RealFile(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    const bool isDm3 = QString(name).endsWith(".dm3");
    for (int round = 0; round < 60; ++round) {
      QByteArray bytes = original;
      switch (round % 3) {
        case 0:
          for (int k = 0; k < 8; ++k) bytes[int(next() % bytes.size())] ^= char(1 << (next() % 8));
          break;
        case 1: bytes.truncate(int(next() % bytes.size())); break;
        default: {
          const int at = int(next() % (bytes.size() - 4));
          const int32_t v[] = {0, -1, 0x7fffffff, int32_t(0x80000000), 0x10000};
          qToBigEndian<int32_t>(v[next() % 5], bytes.data() + at);
        }
      }
      ScriptedMessages().clear();
      dropStack();
      const QString path = write(isDm3 ? "m.dm3" : "m.ser", bytes);
      TImage* image = isDm3 ? readDm3(path) : readSer(path);
      if (!image) EXPECT_FALSE(messages().empty()) << name << " round " << round;
      dropStack();
      owned.clear();
    }
  }
}

// The fuzz seeds of data/synthetic (make_dm3_ser_seeds.py) read as they were written.
TEST_F(Dm3SerTest, SyntheticSeedsTable) {
  const struct {
    const char* file;
    int width, height, slices, kind;
    float scale, offsetX, last;  // last: the last value of the first slice (real part)
  } cases[] = {
      {"dm3-struct-cal.dm3", 3, 2, 1, kImageNanometre, 0.05f, 0, 5},
      {"dm3-float-stack.dm3", 2, 2, 3, kImageAngstrom, 0.2f, 0, 3},
      {"dm3-kev-spectrum.dm3", 8, 1, 1, kImageElectronVolt, 10.0f, -40.0f, 7},
      {"dm3-complex.dm3", 2, 2, 1, kImageReciprocalNanometre, 0.1f, 0, 6},
      {"ser-be-v220-images.ser", 3, 2, 2, kImageNanometre, 0.5f, 0, 2},  // rows bottom-up in the file
      {"ser-v210-spectra.ser", 4, 1, 2, kImageElectronVolt, 0.5f, -5.0f, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dropStack();
    ScriptedMessages().clear();
    const QString path = TestDataDir("image") + "/synthetic/" + c.file;
    TImage* image = QString(c.file).endsWith(".dm3") ? readDm3(path) : readSer(path);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(c.slices > 1 ? int(gStackSlices.size()) : 1, c.slices);
    EXPECT_EQ(image->unitKind, c.kind);
    EXPECT_NEAR(image->scaleX, c.scale, 1e-6 * c.scale);
    EXPECT_NEAR(image->offsetX, c.offsetX, 1e-5);
    const int n = c.width * c.height - 1;
    EXPECT_EQ(image->isComplex ? image->pixels[2 * n] : image->pixels[n], c.last);
  }
}

// The hostile and damaged seeds of data/synthetic (make_dm3_ser_seeds.py): each
// refused or mended as its reader's tests above say.
TEST_F(Dm3SerTest, HostileSeedsTable) {
  const struct {
    const char* file;
    int width;        // 0: refused
    int kind;
    const char* message;  // part of the one message expected, or null
  } cases[] = {
      {"ser-shared-block.ser", 0, 0, "claim more data"},
      {"ser-nan-delta.ser", 3, kImagePixels, "not a finite number"},
      {"ser-inf-spectrum.ser", 4, kImagePixels, "not a finite number"},
      {"dm3-thumbnail-listed.dm3", 2, kImageNanometre, nullptr},
      {"dm3-empty-units-spectrum.dm3", 4, kImagePixels, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dropStack();
    ScriptedMessages().clear();
    const QString path = TestDataDir("image") + "/synthetic/" + c.file;
    const bool isDm3 = QString(c.file).endsWith(".dm3");
    std::vector<TImage*> others;
    TImage* image = isDm3 ? ImportGatanDM3File(path, &others) : ImportSERFile(path, &others);
    owned.take(image);
    const size_t extra = others.size();
    owned.take(others);
    const auto m = messages();
    if (c.message) {
      ASSERT_EQ(m.size(), 1u);
      EXPECT_TRUE(m.front().contains(c.message)) << m.front().toStdString();
    } else {
      EXPECT_TRUE(m.empty());
    }
    if (!c.width) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->unitKind, c.kind);
    EXPECT_EQ(extra, QString(c.file).contains("empty-units") ? 1u : 0u);
  }
}

// Pixels of a file that carries the Mac tag are in the other byte order.
TEST_F(Dm3SerTest, Dm3MacFilesSwapPixels) {
  QByteArray pixels;
  for (int v : {1, 2, 3, 4}) pixels += dm3::be32(v);  // int32 in the other order
  QByteArray bytes = dm3::file({{7, 3, {2, 2}, pixels}});
  bytes.insert(bytes.size() - 8, QByteArray("Mac%%%%"));  // after the tree, where the walk does not look
  TImage* image = readDm3(write("mac.dm3", bytes));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixels[3], 4.0f);
}

// The on-demand-file form: no spectra, the path as the images' name; an
// unreadable file is told and thrown.
TEST_F(Dm3SerTest, Dm3FromOnDemandFile) {
  {
    TFile file(RealFile("dm3-2d-f32.dm3"));
    TDM3File reader(&file);
    TImage* image = reader.TakeResult(nullptr);
    owned.take(image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->filePath, RealFile("dm3-2d-f32.dm3"));
    EXPECT_EQ(image->pixels[3], 4.0f);
  }
  {
    TFile file(RealFile("dm3-eels.dm3"));
    TDM3File reader(&file);
    std::vector<TImage*> others;
    TImage* image = reader.TakeResult(&others);
    owned.take(image);
    owned.take(others);
    // No spectra in this form, and the thumbnail is no image.
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(others.empty());
  }
  TFile missing(dir.filePath("none.dm3"));
  EXPECT_THROW(TDM3File reader(&missing), const char*);
  ASSERT_FALSE(messages().empty());
  EXPECT_TRUE(messages().back().startsWith("Unable to open"));
}
