// Reading image files: the dispatcher, the raw, EBN and MRC readers, ReadLine,
// and a large file's pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/common/TestSupport.h"
#include "core/LargeArrays.h"
#include "core/Parts.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"
#include "image/TiffFile.h"
#include "image/TMRCFileHeader.h"

namespace {

QString MrcData(const char* name) { return TestDataDir("image") + "/mrc/" + name; }

// The ASSERT macros return from this helper only, not from the calling test, so a failed write is
// reported and the test still runs on. Opening with WriteOnly truncates, so a loop may write one
// path again and again without leftovers of a longer file.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Copies v in the host's byte order to offset at, growing the array when the value would reach
// past its end; with at equal to b.size() it appends. data() detaches an implicitly shared
// QByteArray, so patching a copy of a fixture leaves the original bytes alone.
template <typename T>
void Put(QByteArray& b, int at, T v) {
  if (b.size() < at + int(sizeof v)) b.resize(at + int(sizeof v));
  std::memcpy(b.data() + at, &v, sizeof v);
}

// An EBN file: width, height, offset, then the 16-bit pixels i * 3.
QByteArray Ebn(int32_t w, int32_t h, int32_t offset, int pixels) {
  QByteArray b(14, '\0');
  Put(b, 2, w);
  Put(b, 6, h);
  Put(b, 10, offset);
  // An offset beyond 14 leaves a gap between header and pixels. A smaller or negative one must not
  // shrink the array, so the pixels then follow the header directly and only the stored offset is
  // wrong.
  if (offset > 14) b.resize(offset);
  for (int i = 0; i < pixels; ++i) Put(b, b.size(), uint16_t(i * 3));
  return b;
}

// The values of the MRC fixtures (tests/image/make_mrc_files.py).
double FixtureValue(int mode, int i) {
  // The values run from -100 to 150 and jump from pixel to pixel, so a shifted or swapped read
  // shows. For i = 13, 481 % 251 = 230 gives 130: mode 0 clamps it to 127 to fit a signed byte,
  // mode 2 makes it 195, mode 6 makes it 330. The 200 added in mode 6 keeps its unsigned values
  // above zero.
  double v = (i * 37) % 251 - 100;
  if (mode == 0) v = std::clamp(v, -128.0, 127.0);
  if (mode == 6) v += 200;
  if (mode == 2) v *= 1.5;
  return v;
}

// The destructor also runs when a failed ASSERT leaves the test early, so no hook reaches a later
// test. It sets each hook to null rather than to an earlier value; tests that expect "not
// available" messages depend on that.
struct Hooks {  // hooks the tests set, restored afterwards
  ~Hooks() {
    SetRawImportDialogRunner(nullptr);
    SetMRCOpenChooser(nullptr);
    SetMRCStackOpener(nullptr);
    SetMRCVolumeOpener(nullptr);
    SetHDF5Inspector(nullptr);
  }
};

// RawAccept plays the user who fills in the dialog: the test puts the answers here, and gRawShown
// keeps what the importer offered before they were applied.
RawImageFileRecord gRawAnswer;
RawImageFileRecord gRawShown;
int gRawCalls = 0;
bool RawAccept(RawImageFileRecord* r) {
  ++gRawCalls;
  // Must come before the assignments below, or the record shown would already hold the answers.
  gRawShown = *r;
  // Only these five fields are answered. Name, file length and angle stay as the importer set
  // them.
  r->width = gRawAnswer.width;
  r->height = gRawAnswer.height;
  r->headerOffset = gRawAnswer.headerOffset;
  r->pixelType = gRawAnswer.pixelType;
  r->swapBytes = gRawAnswer.swapBytes;
  return true;
}
bool RawCancel(RawImageFileRecord*) {
  ++gRawCalls;
  return false;
}

// Searches all messages collected so far, so a test that provokes several must clear them between
// steps.
bool MessageContains(const QString& part) {
  for (const QString& m : ScriptedMessages().messages())
    if (m.contains(part)) return true;
  return false;
}

}  // namespace

// ---- dispatcher ----

TEST(ImageDispatch, SuffixPicksTheReaderAndTheFolderIsRemembered) {
  Hooks hooks;
  QTemporaryDir dir;
  const QByteArray ebn = Ebn(2, 2, 14, 4);
  QByteArray mrc = FileBytes(MrcData("mode2-le.mrc"));
  QString inspected;
  // The inspector lambda captures nothing and reaches the local string through this static
  // pointer, which is set anew on each run of the test.
  static QString* seen;
  seen = &inspected;
  SetHDF5Inspector([](const QString& p) { *seen = p; });
  // Without a runner the .data case would produce the "needs a part" message; a cancelled dialog
  // is silent, which is what that case expects.
  SetRawImportDialogRunner(&RawCancel);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool image;
    const char* message;  // part of the message, or null for none
  };
  const Case cases[] = {
      {"a.ebn", ebn, true, nullptr},
      {"a.EBN", ebn, true, nullptr},
      {"a.MRC", mrc, true, nullptr},
      {"a.mrcs", mrc, true, nullptr},
      {"a.data", "xx", false, nullptr},  // raw: the dialog, cancelled
      {"a.bin", "xx", false, "knows no image file ending in \"bin\""},
      {"a.png", "xx", false, "knows no image file"},
      {"a.dm4", "xx", false, "DM4 file"},
      {"a.emi", "xx", false, ".ser file beside it"},
      {"a.h5", "xx", false, nullptr},
      {"a.emd", "xx", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    const QString path = dir.filePath(c.name);
    WriteBytes(path, c.bytes);
    // Cleared for each case, so the check below proves that this very read set the folder, even
    // when it returned no image.
    gTheScriptFilePath.clear();
    std::unique_ptr<TImage> image(ReadImageFromFile(path));
    EXPECT_EQ(image != nullptr, c.image);
    if (c.message)
      EXPECT_TRUE(MessageContains(c.message));
    else
      EXPECT_TRUE(ScriptedMessages().messages().empty());
    EXPECT_EQ(gTheScriptFilePath, QDir(dir.path()).absolutePath());
    EXPECT_EQ(QSettings().value("images/opendirectory").toString(), QDir(dir.path()).absolutePath());
  }
  // Each call overwrites the string, so what remains after the loop is the path of the last HDF5
  // case.
  EXPECT_EQ(inspected, dir.filePath("a.emd"));
}

// A large image's pixels are fresh memory: its pages are cleared on every core
// before the reader fills them, and the pixels are the file's.
TEST(ImageDispatch, ALargeImagesFreshPixelsAreClearedOnEveryCore) {
  if (UsableCores() < 2) GTEST_SKIP() << "one core: nothing to touch in parts";
  QTemporaryDir dir;
  const QString path = dir.filePath("large.tif");
  constexpr int kSide = 2048;  // 16 MiB of float pixels
  std::vector<uint16_t> v(size_t(kSide) * kSide);
  // Takes bits 16 to 31 of the product, which scatters neighbouring values: index 1 gives 40503
  // and index 2 gives 15470. A block of pixels that is cleared too late or put in the wrong place
  // would therefore differ from the file.
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint16_t(i * 2654435761u >> 16);
  FILE* f = CreateTiffFile(path);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(WriteTiffDirectory(f, kTiffGrey16, kSide, kSide));
  EXPECT_TRUE(WriteTiffStrip(f, v.data(), long(v.size() * sizeof(uint16_t))));
  ASSERT_TRUE(CloseTiffFile(f));
  ReleaseRetainedLargeArrays();  // no kept block can take the pixels
  // The counter keeps running through the whole process, so only its growth during this read
  // counts.
  const long touched = LargeArraysTouchedInPartsCount();
  std::unique_ptr<TImage> image(ReadImageFromFile(path));
  ASSERT_NE(image, nullptr);
  EXPECT_GE(LargeArraysTouchedInPartsCount() - touched, 1);
  // Has to be an ASSERT, because the loop below indexes the pixels by the length of v.
  ASSERT_EQ(image->pixelArray->FloatCount(), long(v.size()));
  // Counting the differences gives one failure line instead of up to four million. The exact
  // comparison is right, since a float holds every 16-bit integer exactly.
  size_t wrong = 0;
  for (size_t i = 0; i < v.size(); ++i) wrong += image->pixelArray->data[i] != float(v[i]);
  EXPECT_EQ(wrong, 0u);
}

// Installs no inspector and relies on the earlier tests having taken theirs away.
TEST(ImageDispatch, HdfWithoutItsInspectorSaysItIsNotAvailable) {
  QTemporaryDir dir;
  WriteBytes(dir.filePath("x.h5"), "x");
  EXPECT_EQ(ReadImageFromFile(dir.filePath("x.h5")), nullptr);
  EXPECT_TRUE(MessageContains("needs a part of the program that this version does not have yet"));
}

TEST(ImageDispatch, DialogCancelledUnopenableAndBin) {
  QTemporaryDir dir;
  // The bool overload asks for the file name, which comes from fileAnswers. With no answer queued
  // the dialog counts as cancelled, and cancelling must not produce a message.
  EXPECT_EQ(ReadImageFromFile(true), nullptr);  // no answer: cancelled
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  ScriptedMessages().fileAnswers.push_back(dir.filePath("missing.mrc"));
  EXPECT_EQ(ReadImageFromFile(true), nullptr);
  ASSERT_EQ(ScriptedMessages().captured.back().kind, TUserMessageKind::Information);

  // A folder of its own, so that the remembered one cannot be left over from the attempt with
  // missing.mrc.
  QDir(dir.path()).mkdir("sub");
  const QString bin = dir.filePath("sub/x.bin");
  WriteBytes(bin, "abc");
  ScriptedMessages().fileAnswers.push_back(bin);
  EXPECT_EQ(ImportImage(), nullptr);
  EXPECT_EQ(QSettings().value("images/opendirectory").toString(), QDir(dir.filePath("sub")).absolutePath());
}

TEST(ImageDispatch, UnopenableRawFileSaysSoInsteadOfThrowing) {
  QTemporaryDir dir;
  // The importer itself throws a C string when the file cannot be opened. The dispatcher has to
  // catch it and turn it into a message and a null result, as the next lines check.
  EXPECT_THROW(ImportRawFile(dir.filePath("none.raw")), const char*);
  EXPECT_EQ(ReadImageFromFile(dir.filePath("none.raw")), nullptr);
  ASSERT_FALSE(ScriptedMessages().captured.empty());
}

// ---- raw ----

TEST(RawImport, WithoutItsDialogItIsNotAvailable) {
  QTemporaryDir dir;
  // The file exists and can be opened, so the message can only come from the missing dialog.
  WriteBytes(dir.filePath("a.raw"), QByteArray(8, '\1'));
  EXPECT_EQ(ImportRawFile(dir.filePath("a.raw")), nullptr);
  EXPECT_TRUE(MessageContains("Importing raw images needs a part"));
}

TEST(RawImport, AnswersAreUsedStoredAndChecked) {
  Hooks hooks;
  QTemporaryDir dir;
  QByteArray bytes("HEAD");
  // 300 is stored as 0x01 0x2C; read without swapping on a little-endian host it would be 0x2C01,
  // that is 11265. The swap is thus visible in the pixels.
  for (uint16_t v : {1, 2, 300, 65535, 7, 8}) {  // big-endian 16-bit values
    bytes.append(char(v >> 8));
    bytes.append(char(v & 0xFF));
  }
  const QString path = dir.filePath("pic.raw");
  WriteBytes(path, bytes);
  SetRawImportDialogRunner(&RawAccept);
  gRawAnswer = RawImageFileRecord();
  gRawAnswer.width = 3;
  gRawAnswer.height = 2;
  gRawAnswer.headerOffset = 4;
  gRawAnswer.pixelType = kUInt16Data;
  gRawAnswer.swapBytes = true;
  // RawAccept leaves the angle alone, so this global must pass through the record offered to the
  // dialog and on into the image's axisAngle.
  gImportImageAngle = 75.0f;
  std::unique_ptr<TImage> image(ImportRawFile(path));
  ASSERT_TRUE(image);
  // Four header bytes and six 16-bit values make 16.
  EXPECT_EQ(gRawShown.fileLength, 16);
  EXPECT_EQ(gRawShown.name, "pic");
  EXPECT_EQ(gRawShown.bytesPerPixel, 2);
  EXPECT_FLOAT_EQ(gRawShown.angle, 75.0f);
  EXPECT_EQ(image->Width(), 3);
  EXPECT_EQ(image->Height(), 2);
  EXPECT_FLOAT_EQ(image->axisAngle, 75.0f);
  const float expect[] = {1, 2, 300, 65535, 7, 8};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(image->pixels[i], expect[i]);
  EXPECT_EQ(image->name, "pic");
  EXPECT_TRUE(image->hasFile);
  // Accepted answers are also written to process-wide globals.
  EXPECT_EQ(gImportImageWidth, 3);
  EXPECT_EQ(gImportImageOffset, 4);
  EXPECT_TRUE(gImportImageSwapBytes);
  gImportImageAngle = 90.0f;

  // Answers the file cannot fill, or sizes out of range: a message, no image.
  struct Bad {
    int w, h, offset;
    ImageDataType type;
  };
  // The file has 16 bytes. Six 16-bit pixels from offset 5 would end at 17, eight from offset 4 at
  // 20, and two complex doubles from offset 4 at 36. The other cases have a negative offset, a
  // width out of range or a type the importer refuses.
  for (const Bad& b : {Bad{3, 2, 5, kUInt16Data}, Bad{4, 2, 4, kUInt16Data}, Bad{3, 2, -1, kUInt16Data},
                       Bad{40000, 1, 0, kUInt8Data}, Bad{0, 2, 0, kUInt8Data}, Bad{2, 2, 0, 12},
                       Bad{2, 1, 4, kComplexDoubleData}}) {
    ScriptedMessages().clear();
    gRawAnswer.width = b.w;
    gRawAnswer.height = b.h;
    gRawAnswer.headerOffset = b.offset;
    gRawAnswer.pixelType = b.type;
    EXPECT_EQ(ImportRawFile(path), nullptr) << b.w << " " << b.offset;
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  }
  gRawCalls = 0;
  SetRawImportDialogRunner(&RawCancel);
  EXPECT_EQ(ImportRawFile(path), nullptr);
  EXPECT_EQ(gRawCalls, 1);
  // The successful import changed these globals, so they are reset here to keep its 3 by 2 answers
  // out of later tests.
  gImportImageWidth = 1024, gImportImageHeight = 1024, gImportImageOffset = 0;
  gImportImageSwapBytes = false, gImportImageDataType = kUInt16Data;
}

// ---- EBN ----

TEST(EbnImport, ReadsAndRefusesWithTheRightMessage) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* message;  // null: reads
  };
  // The three texts separate three failures. kShort: the pixels would not fit even in the whole
  // file, or the sizes make no sense. kOffset: the data offset lies outside the file. kPast: there
  // are enough bytes in total, but not behind the offset.
  const char* kShort = "File does not contain sufficient data. Is this really a .ebn file?";
  const char* kOffset = "Specified Data offset is past the end of the file. Is this really a .ebn file?";
  const char* kPast = "Requested to read past the end of the file. Is this really a .ebn file?";
  QByteArray exact = Ebn(3, 2, 14, 6);
  // 25 bytes remain of 26. The 12 pixel bytes alone would fit, but 14 + 12 = 26 passes the end, so
  // this must give kPast and not kShort.
  QByteArray oneShort = exact.left(exact.size() - 1);
  QByteArray overflow = Ebn(65536, 32768, 14, 4);  // 2wh wraps to 0 in 32 bits
  const Case cases[] = {
      {"exact", exact, nullptr},
      {"offset 20", Ebn(3, 2, 20, 6), nullptr},
      {"one byte short", oneShort, kPast},
      {"too little data", Ebn(30, 30, 14, 6), kShort},
      {"offset past the end", Ebn(2, 2, 4000, 4).left(40), kOffset},
      {"32-bit overflow", overflow, kShort},
      {"negative width", Ebn(-2, 2, 14, 4), kShort},
      {"both sides the least 32-bit value", Ebn(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 14, 4), kShort},  // 2wh overflows 64 bits
      {"header only", QByteArray(10, '\0'), kShort},
      {"empty", QByteArray(), kShort},
      {"negative offset", Ebn(2, 2, -8, 4), kOffset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessages().clear();
    const QString path = dir.filePath("x.ebn");
    WriteBytes(path, c.bytes);
    std::unique_ptr<TImage> image(ImportEBNFile(path));
    // Both readable cases hold the same 3 by 2 pixels and differ only in the offset, so they share
    // these checks.
    if (!c.message) {
      ASSERT_TRUE(image);
      EXPECT_TRUE(ScriptedMessages().messages().empty());
      EXPECT_EQ(image->Width(), 3);
      EXPECT_EQ(image->Height(), 2);
      for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(image->pixels[i], float(i * 3));
      EXPECT_EQ(image->sourceFormat, 3);
      EXPECT_EQ(image->fileType, 2);
      EXPECT_EQ(image->name, "x");
      // (0 + 3 + 6 + 9 + 12 + 15) / 6 = 7.5, so the import has already computed the statistics.
      EXPECT_NEAR(image->mean, 7.5, 1e-9);
    } else {
      EXPECT_FALSE(image);
      ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
      EXPECT_EQ(ScriptedMessages().messages()[0], c.message);
    }
  }
  ScriptedMessages().clear();
  EXPECT_EQ(ImportEBNFile(dir.filePath("missing.ebn")), nullptr);
  EXPECT_EQ(ScriptedMessages().captured.back().kind, TUserMessageKind::Information);
}

// ---- MRC ----

TEST(MrcImport, FilesWrittenByMrcfileReadEqualInBothByteOrders) {
  for (int mode : {0, 1, 2, 4, 6}) {
    for (const char* order : {"le", "be"}) {
      const QString name = QStringLiteral("mode%1-%2.mrc").arg(mode).arg(order);
      SCOPED_TRACE(name.toStdString());
      std::unique_ptr<TImage> image(ImportMRCFile(MrcData(name.toLatin1().constData())));
      ASSERT_TRUE(image);
      EXPECT_TRUE(ScriptedMessages().messages().empty());
      EXPECT_EQ(image->Width(), 5);
      EXPECT_EQ(image->Height(), 3);
      EXPECT_EQ(image->isComplex, mode == 4);
      for (int i = 0; i < 15; ++i) {
        // Complex pixels are stored in pairs, the real part at 2i and the imaginary part at 2i +
        // 1; the fixtures use i / 4 as the imaginary part.
        if (mode == 4) {
          EXPECT_FLOAT_EQ(image->pixels[2 * i], float(FixtureValue(mode, i)));
          EXPECT_FLOAT_EQ(image->pixels[2 * i + 1], i / 4.0f);
        } else {
          EXPECT_FLOAT_EQ(image->pixels[i], float(FixtureValue(mode, i))) << i;
        }
      }
      // voxel size 2 x 3 Angstrom
      EXPECT_FLOAT_EQ(image->sizeX, 10.0f);
      // The size is the pixel count times the voxel size: 5 times 2 across and 3 times 3 down.
      EXPECT_FLOAT_EQ(image->sizeY, 9.0f);
      EXPECT_FLOAT_EQ(image->scaleX, 2.0f);
      EXPECT_FLOAT_EQ(image->scaleY, 3.0f);
      EXPECT_EQ(image->unitKind, kImageAngstrom);
      EXPECT_STREQ(image->unitString, "A");
      EXPECT_EQ(image->fileType, 7);
      EXPECT_EQ(image->sourceFormat, 0);
      EXPECT_EQ(image->name, name.section('.', 0, 0));
    }
  }
}

TEST(MrcImport, HeaderSwapFlagFollowsTheStamp) {
  TMRCFileHeader le, be;
  ASSERT_TRUE(le.Read(MrcData("mode2-le.mrc")));
  ASSERT_TRUE(be.Read(MrcData("mode2-be.mrc")));
  // Swap is relative to the host, so these two expectations hold on a little-endian machine.
  EXPECT_FALSE(le.swap);
  EXPECT_TRUE(be.swap);
  for (TMRCFileHeader* h : {&le, &be}) {
    EXPECT_EQ(h->nx(), 5);
    EXPECT_EQ(h->ny(), 3);
    EXPECT_EQ(h->nz(), 1);
    EXPECT_EQ(h->mode(), 2);
    // The map word at byte 208 is text and must stay as it is while the numeric words around it
    // are swapped.
    EXPECT_EQ(std::memcmp(h->header + 208, "MAP ", 4), 0);
  }
  EXPECT_EQ(numberOfImagesInMRCFile(MrcData("stack.mrc")), 2);
  QTemporaryDir dir;
  // An MRC header takes 1024 bytes. Read reports a shorter file by its result alone; the message
  // is left to ImportMRCFile, as the "header only" case below shows.
  WriteBytes(dir.filePath("short.mrc"), QByteArray(1000, '\0'));
  TMRCFileHeader h;
  EXPECT_FALSE(h.Read(dir.filePath("short.mrc")));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  EXPECT_EQ(numberOfImagesInMRCFile(dir.filePath("none.mrc")), 0);
}

TEST(MrcImport, EarlierFilesWithTheWrongStampStillReadRight) {
  // Files of earlier versions carried 0x11 on little-endian hosts.
  QByteArray bytes = FileBytes(MrcData("mode2-le.mrc"));
  // Bytes 212 and 213 are the machine stamp, and 0x11 0x11 declares big-endian data. The numbers
  // in this file are still little-endian, so the reader cannot go by the stamp alone. If it did,
  // pixel 1 would not come out as (37 - 100) * 1.5 = -94.5.
  bytes[212] = 0x11;
  bytes[213] = 0x11;
  QTemporaryDir dir;
  WriteBytes(dir.filePath("old.mrc"), bytes);
  std::unique_ptr<TImage> image(ImportMRCFile(dir.filePath("old.mrc")));
  ASSERT_TRUE(image);
  EXPECT_FLOAT_EQ(image->pixels[1], float(FixtureValue(2, 1)));
}

TEST(MrcImport, ExtendedHeaderMovesTheData) {
  std::unique_ptr<TImage> image(ImportMRCFile(MrcData("extended.mrc")));
  ASSERT_TRUE(image);
  // The pixels start after the 1024-byte header plus the extended one. A reader that ignored the
  // latter would take its bytes for the first pixels.
  for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(image->pixels[i], float(FixtureValue(1, i)));
}

TEST(MrcImport, DamagedOrUnreadableHeadersAreRefusedWithAMessage) {
  const QByteArray good = FileBytes(MrcData("mode2-le.mrc"));
  struct Case {
    const char* what;
    int word;  // 1-based; 0: truncate the file to `value` bytes
    int32_t value;
    const char* message;
  };
  // Words 1 to 4 are width, height, sections and mode; word 24 is the length of the extended
  // header. The 15 floats need 60 bytes behind byte 1024, so a cut at 1070 leaves 46. 0x7FFFFFFF
  // would overflow a 32-bit sum with the header size, and -2000 would put the data before the
  // start of the file.
  const Case cases[] = {
      {"mode 5", 4, 5, "mode 5"},
      {"mode 12", 4, 12, "mode 12"},
      {"no sections", 3, 0, "holds no image"},
      {"negative width", 1, -5, "holds no image"},
      {"too wide", 1, 40000, "too large"},
      {"data cut", 0, 1070, "shorter than its MRC header says"},
      {"huge extended header", 24, 0x7FFFFFFF, "shorter than its MRC header says"},
      {"negative extended header", 24, -2000, "shorter than its MRC header says"},
      {"huge sizes", 2, 30000, "shorter than its MRC header says"},
      {"header only", 0, 1000, "too short for an MRC file"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessages().clear();
    QByteArray bytes = good;
    if (c.word)
      Put(bytes, 4 * (c.word - 1), c.value);
    else
      bytes.truncate(c.value);
    WriteBytes(dir.filePath("bad.mrc"), bytes);
    EXPECT_EQ(ImportMRCFile(dir.filePath("bad.mrc")), nullptr);
    // Exactly one message: a refused file must not be reported a second time further up.
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_TRUE(ScriptedMessages().messages()[0].contains(c.message)) << ScriptedMessages().messages()[0].toStdString();
  }
}

namespace {
int gOpened = 0;
bool gChooseStack = true;
// Points to an image on the test's stack and owns nothing. The hook lambdas capture nothing, so
// they reach it and the two values above as globals.
TImage* gSlice = nullptr;
}  // namespace

TEST(MrcImport, SeveralSectionsGoToTheStackOrTheVolume) {
  Hooks hooks;
  const QString path = MrcData("stack.mrc");
  EXPECT_EQ(ImportMRCFile(path), nullptr);  // nothing installed
  EXPECT_TRUE(MessageContains("several sections needs a part"));

  TImage slice(4, 3);
  gSlice = &slice;
  SetMRCStackOpener([](const QString&) -> TImage* {
    ++gOpened;
    return gSlice;
  });
  SetMRCVolumeOpener([](const QString&) -> TImage* { throw std::runtime_error("no volume"); });
  SetMRCOpenChooser([](bool* asStack) {
    *asStack = gChooseStack;
    return true;
  });
  gOpened = 0;
  gChooseStack = true;
  // The importer returns the very pointer the opener gave it, here a stack object, so this result
  // must not go into a unique_ptr.
  EXPECT_EQ(ImportMRCFile(path), &slice);
  EXPECT_EQ(gOpened, 1);
  // The importer marks the opener's image itself; a source format of 4 tells a slice of a stack
  // from a single-section file, which has 0.
  EXPECT_EQ(slice.fileType, 7);
  EXPECT_EQ(slice.sourceFormat, 4);
  gChooseStack = false;  // the volume throws: no image
  // The opener's exception must not leave ImportMRCFile; it ends as a null result.
  EXPECT_EQ(ImportMRCFile(path), nullptr);
  SetMRCOpenChooser([](bool*) { return false; });  // cancelled
  EXPECT_EQ(ImportMRCFile(path), nullptr);
  // Still 1, so neither the volume choice nor the cancelled one reached the stack opener.
  EXPECT_EQ(gOpened, 1);
}

TEST(MrcData, ModesConvertAndSwap) {
  // Mode 0 is signed: 0x80 is -128 and 0xFF is -1.
  const unsigned char m0[] = {0x80, 0xFF, 0x7F};
  float out[4];
  ASSERT_TRUE(ConvertMRCData(m0, 0, 3, out));
  EXPECT_EQ(out[0], -128.0f);
  EXPECT_EQ(out[1], -1.0f);
  EXPECT_EQ(out[2], 127.0f);
  unsigned char m1[] = {0xFF, 0xFF, 0x01, 0x02};
  ASSERT_TRUE(ConvertMRCData(m1, 1, 2, out));
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], float(0x0201));
  // Swaps in place, so the second value changes from 0x0201 to 0x0102 while 0xFFFF looks the same.
  // Mode 6 then reads those bytes as unsigned, giving 65535 where mode 1 gave -1.
  SwapMRCData(m1, 1, 2);
  ASSERT_TRUE(ConvertMRCData(m1, 6, 2, out));
  EXPECT_EQ(out[0], 65535.0f);
  EXPECT_EQ(out[1], float(0x0102));
  unsigned char m3[] = {0x00, 0x01, 0xFF, 0xFE};  // big-endian 1, -2
  // In mode 3 one value is a pair of 16-bit integers, so a count of 1 covers four bytes and fills
  // two floats. Each half is swapped by itself.
  SwapMRCData(m3, 3, 1);
  ASSERT_TRUE(ConvertMRCData(m3, 3, 1, out));
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -2.0f);
  EXPECT_FALSE(ConvertMRCData(m3, 7, 1, out));
}

// ---- ReadLine ----

TEST(ReadLine, LinesBlanksEndsAndLongLines) {
  struct Case {
    const char* text;
    int max;
    std::vector<std::string> lines;
  };
  // The maximum includes the closing null, so 4 leaves room for three characters. The character
  // that no longer fits is consumed: "abcdefg" gives "abc" and "efg", and with a maximum of 1 each
  // call uses up one character and returns an empty line. Blank lines and leading blanks are
  // skipped, blanks inside a line are kept.
  const Case cases[] = {
      {"\n\n  abc\r\ndef", 80, {"abc", "def"}},
      {"", 80, {}},
      {" \r\n ", 80, {}},
      {"abcdefg\nxy", 4, {"abc", "efg", "xy"}},
      {"abc", 1, {"", "", ""}},
      {"one two\n", 80, {"one two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // ReadLine moves a char pointer through the text, so it gets a writable copy instead of the
    // literal.
    std::string text(c.text);
    char* cursor = text.data();
    char line[80];
    // The limit of ten lines in the loop below ends the test even if the cursor stopped advancing.
    std::vector<std::string> got;
    while (ReadLine(line, c.max, &cursor) && got.size() < 10) got.push_back(line);
    EXPECT_EQ(got, c.lines);
    // Once the text is used up, a further call must go on returning false.
    EXPECT_FALSE(ReadLine(line, c.max, &cursor));
  }
}

// ---- the shared microscope files through the dispatcher ----

namespace {
QString RealImage(const char* name) { return TestDataDir("image") + "/real/" + name; }
}  // namespace

TEST(ImageDispatch, MicroscopeFilesReachTheirReaders) {
  QTemporaryDir dir;
  // Suffix in capitals: the TIFF reader all the same.
  const QString upper = dir.filePath("strips.TIF");
  ASSERT_TRUE(QFile::copy(RealImage("tif-u16-strips.tif"), upper));
  std::unique_ptr<TImage> tif(ReadImageFromFile(upper));
  ASSERT_TRUE(tif);
  EXPECT_EQ(tif->sourceFormat, 1);
  EXPECT_EQ(tif->filePath, upper);
  EXPECT_EQ(tif->name, "strips");

  ScriptedMessages().clear();
  EXPECT_EQ(ReadImageFromFile(RealImage("tif-jpeg.tif")), nullptr);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);

  std::unique_ptr<TImage> dm3(ReadImageFromFile(RealImage("dm3-2d-f32.dm3")));
  ASSERT_TRUE(dm3);
  ASSERT_EQ(dm3->Width(), 2);
  // The first argument of Pixel is the column: the file's values 1, 2, 3, 4 run along the rows.
  EXPECT_EQ(dm3->Pixel(0, 0), 1.0f);
  EXPECT_EQ(dm3->Pixel(1, 0), 2.0f);
  EXPECT_EQ(dm3->Pixel(0, 1), 3.0f);
  EXPECT_EQ(dm3->Pixel(1, 1), 4.0f);
  EXPECT_FALSE(dm3->Save()) << "a DM3 file is never overwritten with raw floats";

  std::vector<TImage*> others;
  std::unique_ptr<TImage> ser(ReadImageFromFile(RealImage("ser-v210-stack.ser"), &others));
  ASSERT_TRUE(ser);
  // The first image is the return value and the other four go into the list. The caller owns them,
  // hence the delete below; an EXPECT rather than an ASSERT in that loop lets every one be
  // released.
  EXPECT_EQ(others.size(), 4u);
  for (TImage* other : others) {
    EXPECT_EQ(other->Width(), 16);
    delete other;
  }
  // Without a place for the others they are released, not leaked.
  std::unique_ptr<TImage> alone(ReadImageFromFile(RealImage("ser-v210-stack.ser")));
  EXPECT_TRUE(alone);
}

// A cell that is no finite number cannot calibrate: the image is in pixels, said once.
TEST(MrcImport, CellsThatAreNotFiniteGivePixels) {
  const QByteArray good = FileBytes(MrcData("mode2-le.mrc"));
  QTemporaryDir dir;
  for (float cell : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // Words 11 and 12, at bytes 40 and 44, hold the cell lengths in x and y. One bad length is
    // enough to put both axes in pixels, even though the other is still valid.
    for (int word : {11, 12}) {
      SCOPED_TRACE(testing::Message() << cell << " in word " << word);
      ScriptedMessages().clear();
      QByteArray bytes = good;
      Put(bytes, 4 * (word - 1), cell);
      WriteBytes(dir.filePath("nan.mrc"), bytes);
      std::unique_ptr<TImage> image(ImportMRCFile(dir.filePath("nan.mrc")));
      ASSERT_TRUE(image);
      EXPECT_EQ(image->unitKind, kImagePixels);
      EXPECT_STREQ(image->unitString, "Pixels");
      EXPECT_EQ(image->scaleX, 1.0f);
      EXPECT_EQ(image->scaleY, 1.0f);
      // With a scale of 1 the size equals the number of pixels.
      EXPECT_EQ(image->sizeX, float(image->width));
      ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
      EXPECT_TRUE(ScriptedMessages().messages()[0].contains("not a finite number"));
    }
  }
  // The seed of the fuzz harness (data/make_hostile_seeds.py) reads the same way.
  std::unique_ptr<TImage> seed(ImportMRCFile(MrcData("nan-cell.mrc")));
  ASSERT_TRUE(seed);
  EXPECT_EQ(seed->unitKind, kImagePixels);
}
