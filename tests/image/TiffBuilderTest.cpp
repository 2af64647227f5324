// The generic TIFF directory builder (byte for byte the writer's own layout), the
// mapping of samples onto bytes, and the reading of a first page into an 8-bit
// buffer of the caller's.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ByteCursor.h"
#include "image/TiffFile.h"
#include "tests/common/TestSupport.h"

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so callers that
// compare two results also need a check on the size.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <typename T>
std::vector<unsigned char> Raw(const std::vector<T>& values) {
  // Sized in bytes, not elements: three uint16_t values give six bytes, in host order.
  std::vector<unsigned char> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

}  // namespace

TEST(TiffBuilder, BuildsTheGrey8LayoutByteForByte) {
  QTemporaryDir dir;
  const long w = 4, h = 2;
  const unsigned char pixels[8] = {10, 20, 30, 110, 60, 60, 10, 110};
  // The reference file: the writer's ready-made grey layout. The second half of the test has to
  // arrive at the same bytes through the generic directory functions.
  FILE* f = CreateTiffFile(dir.filePath("fixed.tif"));
  ASSERT_TRUE(f);
  ASSERT_TRUE(WriteTiffDirectory(f, kTiffGrey8, w, h));
  ASSERT_TRUE(WriteTiffStrip(f, pixels, 8));
  ASSERT_TRUE(CloseTiffFile(f));

  f = CreateTiffFile(dir.filePath("built.tif"));
  ASSERT_TRUE(f);
  ASSERT_TRUE(WriteTiffHeader(f));
  // The capacity is fixed here at 12 entries. The directory belongs to the caller, which is why it
  // goes straight into a unique_ptr.
  std::unique_ptr<IFD> ifd(CreateTiffIFD(12));
  ASSERT_TRUE(ifd);
  // Rows are tag, type, count, value. The offsets follow from the layout: 8 header bytes, 2 for
  // the entry count, 12 * 12 for the entries and 4 for the next link make 158, where the two
  // 8-byte resolutions start; the pixels follow at 158 + 16 = 174.
  const long entries[12][4] = {{254, 4, 1, 0},   {256, 4, 1, w},   {257, 4, 1, h},     {258, 3, 1, 8},
                               {259, 3, 1, 1},   {262, 3, 1, 1},   {273, 4, 1, 174},   {278, 4, 1, h},
                               {279, 4, 1, w * h}, {282, 5, 1, 158}, {283, 5, 1, 166}, {296, 3, 1, 2}};
  for (const auto& e : entries) EXPECT_TRUE(AddTiffTag(ifd.get(), short(e[0]), short(e[1]), e[2], e[3]));
  EXPECT_FALSE(AddTiffTag(ifd.get(), 339, 3, 1, 1));  // full
  EXPECT_EQ(ifd->count, 12);
  ASSERT_TRUE(WriteTiffIFD(f, ifd.get()));
  // Two fractions, 72 / 1 each, for tags 282 and 283. They have to be written right after the
  // directory and before the pixels, or the offsets 158, 166 and 174 would point at the wrong
  // bytes.
  const uint32_t rationals[4] = {72, 1, 72, 1};
  ASSERT_TRUE(WriteTiffStrip(f, rationals, sizeof rationals));
  ASSERT_TRUE(WriteTiffStrip(f, pixels, 8));
  ASSERT_TRUE(CloseTiffFile(f));

  const QByteArray built = ReadAll(dir.filePath("built.tif"));
  // 174 + 8 pixel bytes. This also keeps the next comparison from passing on two empty arrays.
  EXPECT_EQ(built.size(), 182);
  EXPECT_EQ(built, ReadAll(dir.filePath("fixed.tif")));

  // Read back into bytes: 10..110 spread over 0..255.
  ScriptedMessages().clear();
  unsigned char buffer[8] = {};
  ASSERT_TRUE(ReadTiffFile(dir.filePath("built.tif"), buffer, sizeof buffer));
  // (value - 10) * 255 / 100, cut to a whole number: 20 gives 25.5 and so 25, 60 gives 127.5 and
  // so 127.
  const unsigned char expected[8] = {0, 25, 51, 255, 127, 127, 0, 255};
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 8), std::vector<unsigned char>(expected, expected + 8));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(TiffBuilder, DirectorySizesOutsideTheRangeAreRefused) {
  EXPECT_EQ(CreateTiffIFD(-1), nullptr);
  EXPECT_EQ(CreateTiffIFD(4096), nullptr);
  EXPECT_FALSE(AddTiffTag(nullptr, 256, 4, 1, 1));
  EXPECT_FALSE(WriteTiffIFD(nullptr, nullptr));
  // Zero entries is a valid size, but such a directory has no room, so adding the first tag fails.
  std::unique_ptr<IFD> empty(CreateTiffIFD(0));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(AddTiffTag(empty.get(), 256, 4, 1, 1));
}

TEST(TiffLut, SamplesOfEveryKindOntoBytes) {
  struct Case {
    const char* what;
    std::vector<unsigned char> data;
    long w, h;
    short format, bits, samples;
    bool blackIsZero;
    std::vector<unsigned char> expected;  // the first w h samples' bytes
  };
  // The range from smallest to largest sample is spread over 0..255 and truncated; int16 0 between
  // -100 and 100 gives 127.5, so 127. With blackIsZero false the byte is subtracted from 255: 25
  // becomes 230. When all samples are equal the range is zero and the byte is 0, or 255 when
  // inverted.
  const std::vector<Case> cases = {
      {"uint8", {10, 20, 30, 110}, 4, 1, 1, 8, 1, true, {0, 25, 51, 255}},
      {"uint8 white is zero", {10, 20, 30, 110}, 4, 1, 1, 8, 1, false, {255, 230, 204, 0}},
      {"undefined as unsigned", {10, 20, 30, 110}, 2, 2, 4, 8, 1, true, {0, 25, 51, 255}},
      {"uint16", Raw<uint16_t>({0, 1000, 65535}), 3, 1, 1, 16, 1, true, {0, 3, 255}},
      {"int16", Raw<int16_t>({-100, 0, 100}), 3, 1, 2, 16, 1, true, {0, 127, 255}},
      {"int8", Raw<int8_t>({-128, 127}), 2, 1, 2, 8, 1, true, {0, 255}},
      {"uint32", Raw<uint32_t>({4000000000u, 0u}), 2, 1, 1, 32, 1, true, {255, 0}},
      {"float", Raw<float>({-1.0f, 0.0f, 0.5f, 1.0f}), 2, 2, 3, 32, 1, true, {0, 127, 191, 255}},
      {"complex: real parts", Raw<float>({-2.0f, 9.0f, 2.0f, -9.0f}), 2, 1, 3, 32, 2, true, {0, 255}},
      {"all equal", {5, 5, 5}, 3, 1, 1, 8, 1, true, {0, 0, 0}},
      {"all equal, inverted", {5, 5, 5}, 3, 1, 1, 8, 1, false, {255, 255, 255}},
      {"unknown format untouched", {5, 6, 7}, 3, 1, 5, 8, 1, true, {5, 6, 7}},
      {"unknown width untouched", Raw<uint16_t>({1, 2}), 1, 1, 1, 12, 1, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mapping works in place and overwrites the samples, so it gets a copy of the const case.
    std::vector<unsigned char> data = c.data;
    MapDataToLut(data.data(), c.w, c.h, c.format, c.bits, c.samples, c.blackIsZero);
    // Wider samples leave more bytes than results: three uint16 values take six bytes, of which
    // the first three are the output.
    EXPECT_EQ(std::vector<unsigned char>(data.begin(), data.begin() + long(c.expected.size())), c.expected);
  }
}

TEST(TiffLut, BigEndianSixteenBitFileIsSwappedBeforeMapping) {
  QTemporaryDir dir;
  // "MM", one directory at 8 with six entries, the pixels at 86: 1, 2 and 768.
  QByteArray file("MM\0*\0\0\0\x08", 8);
  auto u16 = [&](uint16_t v) { file.append(char(v >> 8)).append(char(v & 0xFF)); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v >> 16)), u16(uint16_t(v)); };
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    u16(tag), u16(type), u32(1);
    // A SHORT sits in the first two bytes of the four-byte value field, so in a big-endian file
    // the padding comes after it.
    if (type == 3) u16(uint16_t(value)), u16(0);
    else u32(value);
  };
  u16(6);
  entry(256, 4, 3);
  entry(257, 4, 1);
  entry(258, 3, 16);
  entry(262, 3, 1);
  entry(273, 4, 86);
  entry(279, 4, 6);
  u32(0);
  ASSERT_EQ(file.size(), 86);
  // Swapped correctly, 1 and 2 out of 1..768 both map to 0 and 768 to 255. Read in the wrong order
  // they would be 256, 512 and 3, and the last byte would come out as 0.
  u16(1), u16(2), u16(768);
  QFile out(dir.filePath("mm.tif"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(file);
  out.close();

  ScriptedMessages().clear();
  // The buffer has to hold the raw strip, 3 samples of 2 bytes, although only the first 3 bytes
  // carry the result.
  unsigned char buffer[6] = {};
  ASSERT_TRUE(ReadTiffFile(dir.filePath("mm.tif"), buffer, sizeof buffer));
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(buffer[2], 255);

  // A buffer too small for the strips is not written past: a message and false.
  unsigned char small[4] = {9, 9, 9, 9};
  EXPECT_FALSE(ReadTiffFile(dir.filePath("mm.tif"), small, sizeof small));
  EXPECT_EQ(small[0], 9);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "The Tiff image needs 6 bytes where 4 are given");
}

TEST(TiffLut, UnreadableFilesSayWhy) {
  QTemporaryDir dir;
  unsigned char buffer[16];
  // The three files fail at successive steps: an unknown byte order mark, a directory offset of 0,
  // and a directory at 8 with one of the two bytes of its entry count.
  struct Case {
    QByteArray bytes;
    QString message;
  } cases[] = {
      {QByteArray("XX\0*\0\0\0\x08", 8), "Error Reading Tiff Header"},
      {QByteArray("II*\0\0\0\0\0", 8), "Error Reading Tiff Directory"},
      {QByteArray("II*\0\x08\0\0\0\x01", 9), "Error Reading Tiff Directory"},
  };
  for (const Case& c : cases) {
    QFile out(dir.filePath("bad.tif"));
    // The name is reused for files of different lengths, so the old content has to be cut off.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.bytes);
    out.close();
    ScriptedMessages().clear();
    EXPECT_FALSE(ReadTiffFile(dir.filePath("bad.tif"), buffer, sizeof buffer));
    EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{c.message});
  }
  ScriptedMessages().clear();
  const QString missing = dir.filePath("none.tif");
  EXPECT_FALSE(ReadTiffFile(missing, buffer, sizeof buffer));
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Unable to open the file " + missing + " !"});
}
