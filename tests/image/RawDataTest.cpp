// Raw pixel data into images: byte swapping, value conversion, column order
// and the raw-file constructor.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "image/ImageRaw.h"
#include "image/TImage.h"
#include "tests/common/TestSupport.h"

namespace {
// Each byte holds its own index, so after a swap the value at a place tells where it came from.
// The largest request here is 28 bytes, below the 256 where values would start to repeat.
std::vector<unsigned char> Bytes(int n) {
  std::vector<unsigned char> b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[size_t(i)] = static_cast<unsigned char>(i);
  return b;
}

// Raw bytes of the values 1..n as the given type, in host order.
std::vector<unsigned char> Values(ImageDataType type, int n) {
  std::vector<unsigned char> out;
  auto put = [&out](const void* p, size_t size) {
    const auto* b = static_cast<const unsigned char*>(p);
    // The object's bytes are appended untouched, so the buffer is in whatever order the host uses,
    // matching a source that needs no swapping.
    out.insert(out.end(), b, b + size);
  };
  for (int i = 1; i <= n; ++i) {
    switch (type) {
      case kInt8Data: { int8_t v = int8_t(i); put(&v, 1); break; }
      case kUInt8Data: { uint8_t v = uint8_t(i); put(&v, 1); break; }
      case kInt16Data: { int16_t v = int16_t(i); put(&v, 2); break; }
      case kUInt16Data: { uint16_t v = uint16_t(i); put(&v, 2); break; }
      case kInt32Data: { int32_t v = i; put(&v, 4); break; }
      case kUInt32Data: { uint32_t v = uint32_t(i); put(&v, 4); break; }
      case kFloatData: { float v = float(i); put(&v, 4); break; }
      case kDoubleData: { double v = i; put(&v, 8); break; }
      // The imaginary part is the negated real part, so a test can tell the two apart and notice
      // when they are exchanged.
      case kComplexFloatData: { float v[2] = {float(i), -float(i)}; put(v, 8); break; }
      case kComplexDoubleData: { double v[2] = {double(i), -double(i)}; put(v, 16); break; }
      default: break;
    }
  }
  return out;
}
}  // namespace

TEST(RawData, SwapBytesReversesEachValueOrPartInPlace) {
  // group is the length of the unit that gets reversed, bytes the total touched. For complex types
  // the unit is one part, so 3 complex floats are 24 bytes in units of 4.
  struct Case { ImageDataType type; int count; int group; int bytes; };
  const Case cases[] = {
      {kInt16Data, 3, 2, 6},          {kUInt16Data, 2, 2, 4},     {kInt32Data, 2, 4, 8},
      {kFloatData, 2, 4, 8},          {kRGBPixelData, 1, 4, 4},   {kDoubleData, 2, 8, 16},
      {kComplexFloatData, 3, 4, 24},  // six 4-byte parts
      {kComplexDoubleData, 1, 8, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<unsigned char> data = Bytes(c.bytes + 4);  // 4 bytes past the end stay
    SwapBytes(reinterpret_cast<char*>(data.data()), c.count, c.type);
    for (int i = 0; i < c.bytes; ++i) {
      const int group = i / c.group, within = i % c.group;
      // Mirrors the place inside its unit: with units of 4, byte 5 is in unit 1 at place 1, so it
      // must now hold 1 * 4 + (4 - 1 - 1) = 6.
      EXPECT_EQ(data[size_t(i)], group * c.group + (c.group - 1 - within)) << i;
    }
    for (int i = c.bytes; i < c.bytes + 4; ++i) EXPECT_EQ(data[size_t(i)], i);
  }
  // Cases where nothing may move: one-byte types, counts of zero or less, and the type numbers 12
  // and 0.
  for (auto [type, count] : {std::pair{kInt8Data, 4}, {kUInt8Data, 4}, {kFloatData, 0}, {kFloatData, -2}, {12, 2}, {0, 2}}) {
    std::vector<unsigned char> data = Bytes(16);
    SwapBytes(reinterpret_cast<char*>(data.data()), count, type);
    EXPECT_EQ(data, Bytes(16)) << type << " " << count;
  }
}

TEST(RawData, ValuesConvertByTheirType) {
  struct Case { ImageDataType type; std::vector<unsigned char> bytes; float value; };
  auto of = [](auto v) {
    std::vector<unsigned char> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
  };
  const Case cases[] = {
      {kInt8Data, {0xFF}, -1.0f},
      {kUInt8Data, {0xFF}, 255.0f},
      {kInt16Data, of(int16_t(-32768)), -32768.0f},
      {kUInt16Data, of(uint16_t(65535)), 65535.0f},
      {kInt32Data, of(int32_t(-7)), -7.0f},
      {kUInt32Data, of(uint32_t(4294967295u)), 4294967296.0f},
      {kDoubleData, of(1e300), std::numeric_limits<float>::infinity()},
      {kDoubleData, of(0.1), 0.1f},
      {kRGBPixelData, {0, 255, 0, 0}, float(0.3 * 255)},    // 76.5
      {kRGBPixelData, {0, 0, 255, 0}, float(0.59 * 255)},   // 150.45
      {kRGBPixelData, {0, 0, 0, 255}, float(0.11 * 255)},   // 28.05
      {kRGBPixelData, {255, 0, 0, 0}, 0.0f},                // the first byte is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TImage image(1, 1);
    // SetData takes a mutable pointer and c is const, so the case's bytes are copied first.
    std::vector<unsigned char> bytes = c.bytes;
    image.SetData(bytes.data(), c.type, false);
    // Exact comparison works because the expected values are already rounded to float: 4294967295
    // has no float of its own and becomes 4294967296, and 1e300 becomes infinity.
    EXPECT_EQ(image.pixels[0], c.value);
    EXPECT_EQ(image.maxValue, c.value);  // statistics are fresh
  }
  // 0.3 has no exact binary form, so this pins down that the product still rounds to 76.5 as a
  // float.
  EXPECT_EQ(float(0.3 * 255), 76.5f);
}

TEST(RawData, ColumnOrderSourcesFillColumnByColumn) {
  // Source 1..6 for a 2-wide, 3-high image: rows (1, 4), (2, 5), (3, 6).
  for (ImageDataType type = kInt8Data; type <= kComplexDoubleData; ++type) {
    SCOPED_TRACE(type);
    std::vector<unsigned char> raw = Values(type, 6);
    TImage image(2, 3);
    image.SetData(raw.data(), type, true);
    // Relies on the numeric order of the type constants: within the loop's range the complex types
    // come last, starting with kComplexFloatData.
    const bool complex = type >= kComplexFloatData;
    EXPECT_EQ(image.isComplex, complex);
    const float rows[3][2] = {{1, 4}, {2, 5}, {3, 6}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) {
        // The column is passed first. For a complex image the pointer leads to two floats, real
        // then imaginary. Source value 4 is index 3; with 3 rows that is column 3 / 3 = 1 and row
        // 3 % 3 = 0.
        const float* v = image.pixelArray->GetRealHK(c, r);
        EXPECT_EQ(v[0], rows[r][c]);
        if (complex) EXPECT_EQ(v[1], -rows[r][c]);
      }
    // Row order of the same source: value n is pixel n.
    image.SetData(raw.data(), type, false);
    EXPECT_EQ(image.pixelArray->GetRealHK(1, 0)[0], 2.0f);
    // With a width of 2, pixel (0, 2) is index 2 * 2 + 0 = 4, hence the fifth value.
    EXPECT_EQ(image.pixelArray->GetRealHK(0, 2)[0], 5.0f);
  }
}

TEST(RawData, SetDataSwitchesBetweenRealAndComplexWithFreshStatistics) {
  const float pair[] = {3, 4, 6, 8};
  TImage image(2, 1);
  image.SetData(const_cast<float*>(pair), kComplexFloatData, false);
  EXPECT_TRUE(image.isComplex);
  EXPECT_TRUE(image.pixelArray->complex);
  // The statistics of a complex image are taken over the moduli: 3 + 4i gives 5 and 6 + 8i gives
  // 10, so the maximum is 10 and the mean 7.5.
  EXPECT_EQ(image.maxValue, 10.0f);
  EXPECT_DOUBLE_EQ(image.mean, 7.5);
  const float real[] = {-1, 2};
  image.SetData(const_cast<float*>(real), kFloatData, false);
  EXPECT_FALSE(image.isComplex);
  EXPECT_FALSE(image.pixelArray->complex);
  EXPECT_EQ(image.minValue, -1.0f);
  EXPECT_DOUBLE_EQ(image.mean, 0.5);
  // After the switch the image's direct pointer must refer to the current array's data, not to the
  // complex data it held before.
  EXPECT_EQ(image.pixels, image.pixelArray->data);
}

TEST(RawData, RawFileIsReadAfterItsHeaderAndSwappedWhenAsked) {
  QTemporaryDir dir;
  const QString path = dir.filePath("frame.raw");
  // 16 header bytes, then 3 x 2 big-endian unsigned 16-bit values 1000, 2000, ...
  QByteArray content(16, '\x7f');
  for (int i = 1; i <= 6; ++i) {
    const int v = 1000 * i;
    // High byte first whatever the host: 1000 = 0x03E8 is stored as 03 E8.
    content.append(char(v >> 8)).append(char(v & 0xFF));
  }
  {
    // The inner scope ends before the image is loaded, so QFile has flushed and closed the file by
    // then.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  TImage image(path, 3, 2, kUInt16Data, 16, true);
  ASSERT_NE(image.pixelArray, nullptr);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Pixel(0, 0), 1000.0f);
  // Column 2 of row 1 is index 1 * 3 + 2 = 5, the last of the six values, so the whole data block
  // has been read from the right start.
  EXPECT_EQ(image.Pixel(2, 1), 6000.0f);
  EXPECT_DOUBLE_EQ(image.mean, 3500.0);
  EXPECT_EQ(image.name, path);  // the full path, after SetFilePath's base name
  EXPECT_EQ(image.filePath, path);
  EXPECT_TRUE(image.hasFile);
  EXPECT_FALSE(image.modified);
  EXPECT_EQ(image.axisAngle, 90.0f);
  EXPECT_EQ(image.bounds, TRect(0, 0, 3, 2));
  EXPECT_EQ(image.paletteKind, 1);
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  // Without swapping the same bytes read as little-endian values.
  TImage unswapped(path, 3, 2, kUInt16Data, 16, false);
  EXPECT_EQ(unswapped.Pixel(0, 0), float(0xE803));  // 1000 = 0x03E8
}

TEST(RawData, UnreadableOrShortFilesGiveAnImageWithoutPixels) {
  TImage missing(QStringLiteral("/nonexistent-folder/none.raw"), 4, 4, kFloatData, 0, false);
  EXPECT_EQ(missing.pixelArray, nullptr);
  ASSERT_EQ(ScriptedMessages().captured.size(), 1u);
  EXPECT_EQ(ScriptedMessages().captured[0].kind, TUserMessageKind::Information);
  EXPECT_FALSE(ScriptedMessages().captured[0].text.isEmpty());  // the system's reason

  QTemporaryDir dir;
  const QString path = dir.filePath("short.raw");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(40, '\0'));
  }
  struct Case { int w, h, type, offset; };
  // The file has 40 bytes. 4 x 4 floats need 64; 3 x 3 need 36, which after 8 skipped bytes end at
  // 44; a negative offset and the type number 99 are refused too.
  for (Case c : {Case{4, 4, kFloatData, 0}, Case{3, 3, kFloatData, 8}, Case{2, 2, kFloatData, -4},
                 Case{2, 2, 99, 0}}) {
    // Cleared in each round so that the count below covers one constructor call.
    ScriptedMessages().clear();
    TImage image(path, c.w, c.h, c.type, c.offset, false);
    EXPECT_EQ(image.pixelArray, nullptr) << c.w << " " << c.offset;
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  }
  TImage fits(path, 3, 3, kFloatData, 4, false);  // exactly 4 + 36 bytes
  EXPECT_NE(fits.pixelArray, nullptr);
}
