// The raw-import dialog: the size it proposes for a file, the fields that keep
// each other consistent, OK only for answers the file can hold, and the raw
// reader run through it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "image/ImageFiles.h"
#include "image/TImage.h"
#include "imagewindow/ImageDialogs.h"
#include "imagewindow/TImportRawImageDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/imagewindow/ImageDialogsTestSupport.h"

using namespace imagedialogtest;

namespace {

constexpr int kMiB = 1048576;

RawImageFileRecord Record(int32_t length, int32_t offset, ImageDataType type) {
  RawImageFileRecord r;
  r.name = QStringLiteral("frame");
  r.fileLength = length;
  r.headerOffset = offset;
  r.pixelType = type;
  r.bytesPerPixel = 0;  // the dialog takes it from the type
  r.angle = 90.0f;
  return r;
}

// The import's remembered values, put back after each case.
struct RememberedImport {
  ImageDataType type = gImportImageDataType;
  int32_t width = gImportImageWidth, height = gImportImageHeight, offset = gImportImageOffset;
  int32_t fileSize = gImportImageFileSize;
  float angle = gImportImageAngle;
  bool swap = gImportImageSwapBytes;
  ~RememberedImport() {
    gImportImageDataType = type;
    gImportImageWidth = width, gImportImageHeight = height, gImportImageOffset = offset;
    gImportImageFileSize = fileSize;
    gImportImageAngle = angle;
    gImportImageSwapBytes = swap;
  }
};

int Field(QDialog& d, const char* name) { return Text(d, name).toInt(); }

// Both sides as given, without the other following (as no typing reaches
// them); an edit of the angle then has OK checked again.
void SetSides(QDialog& d, const QString& width, const QString& height) {
  auto* w = Child<QLineEdit>(d, "imageWidth");
  auto* h = Child<QLineEdit>(d, "imageHeight");
  {
    const QSignalBlocker bw(w), bh(h);
    w->setText(width);
    h->setText(height);
  }
  const QString angle = Text(d, "imageAngle");
  Type(d, "imageAngle", angle + "0");
  Type(d, "imageAngle", angle);
}

}  // namespace

TEST(ImageDialogsRaw, FormCarriesTheNamedWidgetsAndTypes) {
  RawImageFileRecord r = Record(kMiB, 0, kFloatData);
  TImportRawImageDialog d(&r);
  EXPECT_EQ(d.objectName(), "TImportRawImageDialog");
  EXPECT_EQ(d.windowTitle(), "Import Raw Image");
  EXPECT_EQ(d.minimumSize(), QSize(514, 288));
  EXPECT_EQ(d.maximumSize(), QSize(514, 288));
  auto* type = Child<QComboBox>(d, "dataType");
  ASSERT_NE(type, nullptr);
  const QStringList items = {"Integer 1 Byte Signed",   "Integer 1 Byte Unsigned", "Integer 2 Bytes Signed",
                             "Integer 2 Bytes Unsigned", "Integer 4 Bytes Signed",  "Integer 4 Bytes Unsigned",
                             "Real 4 Bytes",            "Real 8 Bytes",            "Complex 4 Bytes",
                             "Complex 8 Bytes"};
  ASSERT_EQ(type->count(), items.size());
  for (int i = 0; i < items.size(); ++i) EXPECT_EQ(type->itemText(i), items[i]);
  EXPECT_EQ(type->currentIndex(), kFloatData - 1);
  EXPECT_EQ(Text(d, "fileName"), "frame");
  EXPECT_EQ(Text(d, "fileLength"), "1048576");
  EXPECT_EQ(Text(d, "byteOffset"), "0");
  EXPECT_EQ(Text(d, "imageAngle"), "90");
  EXPECT_EQ(Child<QLineEdit>(d, "imageWidth")->selectedText(), "512");
  ExpectFormFits(d);
}

// Bytes per pixel of types 1..10, as the file formats define them.
TEST(ImageDialogsRaw, BytesPerPixelOfEachType) {
  const int expected[] = {0, sizeof(int8_t), sizeof(uint8_t), sizeof(int16_t), sizeof(uint16_t), sizeof(int32_t),
                          sizeof(uint32_t), sizeof(float), sizeof(double), 2 * sizeof(float), 2 * sizeof(double), 0};
  for (int type = 0; type <= 11; ++type) EXPECT_EQ(RawBytesPerPixel(type), expected[type]) << type;
}

// The proposal is the most nearly square size: width = floor(sqrt(n)),
// height = floor(n / width), n = (length - offset) / bytes.
TEST(ImageDialogsRaw, ProposesTheMostNearlySquareSize) {
  struct Case {
    int32_t length, offset;
    ImageDataType type;
    int width, height;
  };
  const Case cases[] = {
      {kMiB, 0, kFloatData, 512, 512},         // 262144 pixels
      {kMiB, 0, kDoubleData, 362, 362},        // 131072: sqrt 362.04
      {kMiB, 1024, kUInt16Data, 723, 724},     // 523776: sqrt 723.72, 523776 / 723 = 724.4
      {kMiB, 0, kUInt8Data, 1024, 1024},
      {kMiB, 0, kComplexDoubleData, 256, 256},
      {1000, 0, kInt8Data, 31, 32},            // 31 x 32 = 992 <= 1000 < 31 x 33
      {7, 0, kUInt8Data, 2, 3},
  };
  for (const Case& c : cases) {
    RawImageFileRecord r = Record(c.length, c.offset, c.type);
    TImportRawImageDialog d(&r);
    EXPECT_EQ(Field(d, "imageWidth"), c.width) << c.length << " " << c.type;
    EXPECT_EQ(Field(d, "imageHeight"), c.height) << c.length << " " << c.type;
    const int64_t n = (int64_t(c.length) - c.offset) / RawBytesPerPixel(c.type);
    EXPECT_LE(int64_t(c.width) * c.height, n);
    EXPECT_GT(int64_t(c.width) * (c.height + 1), n);
    EXPECT_TRUE(OkEnabled(d));
  }
}

// Changing the type or the offset proposes again from the new pixel count.
TEST(ImageDialogsRaw, TypeAndOffsetChangesProposeAgain) {
  RawImageFileRecord r = Record(kMiB, 0, kFloatData);
  TImportRawImageDialog d(&r);
  auto* type = Child<QComboBox>(d, "dataType");
  type->setCurrentIndex(kDoubleData - 1);  // "Real 8 Bytes"
  EXPECT_EQ(Field(d, "imageWidth"), 362);
  EXPECT_EQ(Field(d, "imageHeight"), 362);
  type->setCurrentIndex(kUInt16Data - 1);  // 524288 pixels: sqrt 724.08, 524288 / 724 = 724.15
  EXPECT_EQ(Field(d, "imageWidth"), 724);
  EXPECT_EQ(Field(d, "imageHeight"), 724);
  Type(d, "byteOffset", "1024");
  EXPECT_EQ(Field(d, "imageWidth"), 723);
  EXPECT_EQ(Field(d, "imageHeight"), 724);
  Type(d, "byteOffset", "junk");  // unreadable: offset 0
  EXPECT_EQ(Field(d, "imageWidth"), 724);
  EXPECT_EQ(Field(d, "imageHeight"), 724);
  type->setCurrentIndex(kUInt8Data - 1);
  EXPECT_EQ(Field(d, "imageWidth"), 1024);
  EXPECT_EQ(Field(d, "imageHeight"), 1024);
}

// Typing one side proposes the other from the same pixel count; a side that
// is not a whole number from 1 up changes nothing.
TEST(ImageDialogsRaw, TypingOneSideProposesTheOther) {
  RawImageFileRecord r = Record(kMiB, 0, kFloatData);  // 262144 pixels
  TImportRawImageDialog d(&r);
  Type(d, "imageWidth", "1024");
  EXPECT_EQ(Text(d, "imageWidth"), "1024");
  EXPECT_EQ(Field(d, "imageHeight"), 256);
  Type(d, "imageHeight", "128");
  EXPECT_EQ(Field(d, "imageWidth"), 2048);
  EXPECT_EQ(Field(d, "imageHeight"), 128);
  for (const char* bad : {"0", "abc", "-5"}) {
    Type(d, "imageWidth", bad);
    EXPECT_EQ(Field(d, "imageHeight"), 128) << bad;
    EXPECT_FALSE(OkEnabled(d)) << bad;
  }
  // Sides that do not divide the count settle on a pair that fits it.
  Type(d, "imageWidth", "1000");  // 262144 / 1000 = 262; 262144 / 262 = 1000
  EXPECT_EQ(Field(d, "imageWidth"), 1000);
  EXPECT_EQ(Field(d, "imageHeight"), 262);
  EXPECT_TRUE(OkEnabled(d));
}

// OK is off while the answers ask for more bytes than the file has, or a side
// is below 1; no pixels at all (offset at or past the end, a file shorter than
// a pixel) divides by nothing.
TEST(ImageDialogsRaw, OkOnlyForAnswersTheFileHolds) {
  struct Case {
    int32_t length, offset;
    ImageDataType type;
    const char *width, *height, *typedOffset;
    bool ok;
  };
  const Case cases[] = {
      {kMiB, 0, kFloatData, "512", "512", nullptr, true},
      {kMiB, 0, kFloatData, "2000", "2000", nullptr, false},  // 16 000 000 bytes
      {kMiB, 0, kFloatData, "512", "513", nullptr, false},    // one row too many
      {kMiB, 0, kUInt16Data, "723", "724", "1024", true},     // 1 046 928 + 1024 bytes
      {kMiB, 0, kUInt16Data, "1024", "512", "1", false},      // exactly the file, plus one byte
      {kMiB, 0, kUInt16Data, "1", "1", "-2", false},
      {kMiB, 0, kFloatData, "65536", "65536", nullptr, false},  // the product needs 64 bits
      {kMiB, 0, kComplexDoubleData, "2147483647", "2147483647", nullptr, false},
  };
  for (const Case& c : cases) {
    RawImageFileRecord r = Record(c.length, c.offset, c.type);
    TImportRawImageDialog d(&r);
    if (c.typedOffset) Type(d, "byteOffset", c.typedOffset);
    SetSides(d, c.width, c.height);
    EXPECT_EQ(Text(d, "imageWidth"), c.width);
    EXPECT_EQ(Text(d, "imageHeight"), c.height);
    EXPECT_EQ(d.AnswersFitTheFile(), c.ok) << c.width << " x " << c.height;
    EXPECT_EQ(OkEnabled(d), c.ok) << c.width << " x " << c.height;
  }
  // No whole pixel: offset at or past the end, or a file shorter than one pixel.
  struct Empty {
    int32_t length, offset;
    ImageDataType type;
  };
  for (const Empty& e : {Empty{kMiB, kMiB, kFloatData}, Empty{kMiB, kMiB + 10, kFloatData}, Empty{3, 0, kFloatData},
                         Empty{0, 0, kUInt8Data}, Empty{100, -1000, 12}}) {
    RawImageFileRecord r = Record(e.length, e.offset, e.type);
    if (e.type == 12) r.bytesPerPixel = 0;
    gImportImageFileSize = -1;
    TImportRawImageDialog d(&r);
    EXPECT_FALSE(OkEnabled(d)) << e.length << " " << e.offset;
    Type(d, "imageWidth", "1");
    EXPECT_FALSE(OkEnabled(d)) << e.length << " " << e.offset;
    gImportImageFileSize = 0;
  }
}

// A file of the length the import remembers opens with the remembered size.
TEST(ImageDialogsRaw, RememberedLengthKeepsTheRememberedSize) {
  RememberedImport keep;
  gImportImageFileSize = kMiB;
  gImportImageWidth = 256;
  gImportImageHeight = 1024;
  gImportImageAngle = 60.0f;
  RawImageFileRecord r = Record(kMiB, 0, kFloatData);
  TImportRawImageDialog d(&r);
  EXPECT_EQ(Field(d, "imageWidth"), 256);
  EXPECT_EQ(Field(d, "imageHeight"), 1024);
  EXPECT_EQ(Text(d, "imageAngle"), "60");
  RawImageFileRecord other = Record(kMiB - 4, 0, kFloatData);
  TImportRawImageDialog d2(&other);
  EXPECT_EQ(Field(d2, "imageWidth"), 511);  // 262143 pixels
  EXPECT_EQ(Field(d2, "imageHeight"), 513);
}

TEST(ImageDialogsRaw, AcceptWritesTheAnswersOnlyThen) {
  RawImageFileRecord r = Record(kMiB, 0, kFloatData);
  r.angle = 75.0f;
  {
    TImportRawImageDialog d(&r);
    Child<QComboBox>(d, "dataType")->setCurrentIndex(kUInt16Data - 1);
    Type(d, "byteOffset", "1024");
    Child<QCheckBox>(d, "swapBytes")->setChecked(true);
    PressCancel(d);
    EXPECT_EQ(d.result(), QDialog::Rejected);
  }
  EXPECT_EQ(r.headerOffset, 0);
  EXPECT_EQ(r.pixelType, kFloatData);
  EXPECT_FALSE(r.swapBytes);
  TImportRawImageDialog d(&r);
  EXPECT_EQ(Text(d, "imageAngle"), "75");
  Child<QComboBox>(d, "dataType")->setCurrentIndex(kUInt16Data - 1);
  Type(d, "byteOffset", "1024");
  Type(d, "imageAngle", "120.5");
  Child<QCheckBox>(d, "swapBytes")->setChecked(true);
  PressOk(d);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(r.width, 723);
  EXPECT_EQ(r.height, 724);
  EXPECT_EQ(r.headerOffset, 1024);
  EXPECT_EQ(r.pixelType, kUInt16Data);
  EXPECT_FLOAT_EQ(r.angle, 120.5f);
  EXPECT_TRUE(r.swapBytes);
}

// The raw reader through the installed dialog: the proposal reads the values
// written; sizes the file cannot hold are refused by the dialog and the reader.
TEST(ImageDialogsRaw, RawReaderRunsTheDialog) {
  RememberedImport keep;
  ASSERT_TRUE(GetRawImportDialogRunner() != nullptr);
  QTemporaryDir dir;
  const QString path = dir.filePath("frame.raw");
  std::vector<float> values(kMiB / 4);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i % 1000) - 0.5f * float(i / 1000);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(values.data()), kMiB), kMiB);
  }
  gImportImageDataType = kFloatData;
  gImportImageOffset = 0;
  gImportImageSwapBytes = false;
  QString shownWidth;
  {
    ScriptedDialogs script([&](QDialog& d) {
      shownWidth = Text(d, "imageWidth");
      PressOk(d);
    });
    std::unique_ptr<TImage> image(ImportRawFile(path));
    ASSERT_TRUE(image);
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(shownWidth, "512");
    EXPECT_EQ(image->Width(), 512);
    EXPECT_EQ(image->Height(), 512);
    for (int y : {0, 1, 300, 511})
      for (int x : {0, 7, 511}) EXPECT_FLOAT_EQ(image->Pixel(x, y), values[size_t(y) * 512 + x]) << x << "," << y;
    EXPECT_EQ(gImportImageWidth, 512);
  }
  // 2000 x 2000 floats: OK does nothing, and accepting anyway is refused by the reader.
  ScriptedMessages().clear();
  bool okWasOn = true;
  {
    ScriptedDialogs script([&](QDialog& d) {
      SetSides(d, "2000", "2000");
      okWasOn = OkEnabled(d);
      PressOk(d);
    });
    EXPECT_EQ(ImportRawFile(path), nullptr);
    EXPECT_FALSE(okWasOn);
    EXPECT_TRUE(ScriptedMessages().messages().empty());  // cancelled: nothing to say
  }
  {
    ScriptedDialogs script([&](QDialog& d) {
      auto* w = Child<QLineEdit>(d, "imageWidth");
      auto* h = Child<QLineEdit>(d, "imageHeight");
      const QSignalBlocker bw(w), bh(h);
      w->setText("2000");
      h->setText("2000");
      d.accept();
    });
    EXPECT_EQ(ImportRawFile(path), nullptr);
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_TRUE(ScriptedMessages().messages()[0].contains("too few")) << ScriptedMessages().messages()[0].toStdString();
  }
}
