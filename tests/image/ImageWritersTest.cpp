// Writing images: the file kinds of DoSaveAs, Save, SaveAsMRCFile, the raw
// Save, Export and DoFile, and how failures leave the old file and name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/common/TestSupport.h"
#include "image/ImageFiles.h"
#include "image/ImageWriters.h"
#include "image/TImage.h"
#include "image/TMRCFileHeader.h"

namespace {

// Copies the values row by row; pixels the list doesn't reach stay zero, so an empty list gives a
// blank image. The list must not hold more than w * h values. Pixels are written directly, so the
// array has to be told that its statistics are out of date.
std::unique_ptr<TImage> Real(int w, int h, std::initializer_list<float> v) {
  auto image = std::make_unique<TImage>(w, h);
  int i = 0;
  for (float x : v) image->pixels[i++] = x;
  image->pixelArray->MarkStatisticsChanged();
  return image;
}

// The list holds real and imaginary parts in turn, so it takes up to 2 * w * h floats: Complex(1,
// 1, {1, 2}) is the single pixel 1 + 2i.
std::unique_ptr<TImage> Complex(int w, int h, std::initializer_list<float> v) {
  auto image = std::make_unique<TImage>(w, h, nullptr, 90.0f, kComplexFloatData);
  int i = 0;
  for (float x : v) image->pixels[i++] = x;
  image->pixelArray->MarkStatisticsChanged();
  return image;
}

// Reads the bytes from offset from on as values of T in host byte order. The copy through memcpy
// needs no alignment, and leftover bytes that don't fill a T are dropped. from must not lie past
// the end of b.
template <typename T>
std::vector<T> Values(const QByteArray& b, int from = 0) {
  std::vector<T> out((b.size() - from) / sizeof(T));
  std::memcpy(out.data(), b.constData() + from, out.size() * sizeof(T));
  return out;
}

// Runs python3 with mrcfile on a script; skipped when there is none.
bool PythonHasMrcfile() {
  // A failed import ends python with a non-zero exit code, and a missing interpreter makes
  // waitForFinished return false, so both count as having no mrcfile.
  QProcess p;
  p.start("/usr/bin/python3", {"-c", "import mrcfile"});
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Standard error is merged into the output, so a Python traceback ends up in the compared text and
// shows in the failure message. Trimming removes the newline that print adds.
QString Python(const QString& script) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("/usr/bin/python3", {"-c", script});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(ImageWriters, TextLinesRealAndComplex) {
  QTemporaryDir dir;
  auto image = Real(2, 2, {0, 1, 2, 3});
  QString path = dir.filePath("a.txt");
  ASSERT_TRUE(image->DoSaveAs(path, 1, false));
  // Each number has a tab in front of it and each row ends with a newline.
  EXPECT_EQ(FileBytes(path), QByteArray("\t0.000000\t1.000000\n\t2.000000\t3.000000\n"));
  EXPECT_EQ(image->name, "a");
  EXPECT_TRUE(image->hasFile);
  EXPECT_FALSE(image->modified);

  auto c = Complex(1, 1, {1, 2});
  QString cpath = dir.filePath("c.txt");
  ASSERT_TRUE(c->DoSaveAs(cpath, 1, false));
  EXPECT_EQ(FileBytes(cpath), QByteArray("(\t1.000000\t2.000000)\n"));
  // Save() takes its kind from fileType and its target from the earlier DoSaveAs. Its complex text
  // differs from that of DoSaveAs: no brackets, and a tab after each number instead of before it.
  c->fileType = 1;
  ASSERT_TRUE(c->Save());
  EXPECT_EQ(FileBytes(cpath), QByteArray("1.000000\t2.000000\t\n"));
  {
    // German has a decimal comma, so a writer that followed the locale would give 2,500000 here.
    LocaleScope german("de_DE.UTF-8");  // numbers stay in the C form
    auto f = Real(1, 1, {2.5f});
    QString p = dir.filePath("f.txt");
    ASSERT_TRUE(f->DoSaveAs(p, 1, false));
    EXPECT_EQ(FileBytes(p), QByteArray("\t2.500000\n"));
  }
}

TEST(ImageWriters, RawFloatRaw16AndMrcSizesAndValues) {
  QTemporaryDir dir;
  auto real = Real(3, 2, {0, 1, 2, 3, -1, NAN});
  auto complex = Complex(3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  struct Case {
    TImage* image;
    int kind;
    qint64 size;
  };
  // The images have 6 pixels. Kind 2 takes 4 bytes per real and 8 per complex pixel (24 and 48),
  // kind 6 takes 2 bytes for either, as a complex pixel becomes one number, and kind 7 puts a
  // 1024-byte header before the floats.
  const Case cases[] = {{real.get(), 2, 24},   {complex.get(), 2, 48},   {real.get(), 6, 12},
                        {complex.get(), 6, 12}, {real.get(), 7, 1024 + 24}, {complex.get(), 7, 1024 + 48}};
  int n = 0;
  for (const Case& c : cases) {
    // The files are numbered in the order of the cases, so f0 below is the real image as kind 2
    // and f2 the same image as kind 6.
    QString path = dir.filePath(QString("f%1").arg(n++));
    ASSERT_TRUE(c.image->DoSaveAs(path, c.kind, false));
    EXPECT_EQ(QFileInfo(path).size(), c.size) << c.kind;
  }
  auto floats = Values<float>(FileBytes(dir.filePath("f0")));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(floats[size_t(i)], real->pixels[i]);
  // NaN is unequal even to itself, so the loop above stops before the last pixel and isnan checks
  // it.
  EXPECT_TRUE(std::isnan(floats[5]));
  // 6000 at the maximum 3; negative and NaN values become 0
  EXPECT_EQ(Values<uint16_t>(FileBytes(dir.filePath("f2"))), (std::vector<uint16_t>{0, 2000, 4000, 6000, 0, 0}));
}

TEST(ImageWriters, CentredTransformIsWrittenWithItsOriginFirst) {
  QTemporaryDir dir;
  auto image = Real(4, 2, {0, 1, 2, 3, 4, 5, 6, 7});
  // This only relabels the array; the eight values stay where they are. The writer must then
  // reorder them for the file.
  image->pixelArray->storageMode = kReciprocalSpaceStorage;
  QString path = dir.filePath("t.dat");
  ASSERT_TRUE(image->DoSaveAs(path, 2, false));
  // The expected order comes from converting a copy, so the image still has its centred storage
  // when the checks at the end look at it. They fail if the writer reorders the image's own pixels
  // and leaves them so.
  TArray expect(*image->pixelArray);
  expect.ConvertToRealSpaceStorage();
  auto floats = Values<float>(FileBytes(path));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(floats[size_t(i)], expect.data[i]);
  EXPECT_EQ(image->pixelArray->storageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(image->pixels[1], 1.0f);
}

TEST(ImageWriters, WrittenMrcFollowsMrc2014AndReadsBack) {
  QTemporaryDir dir;
  auto image = Real(512, 3, {});
  // The values run from -3 (0 - 3) to 13 (16 - 3), which are the minimum and maximum expected in
  // the header.
  for (int i = 0; i < 512 * 3; ++i) image->pixels[i] = float(i % 17) - 3.0f;
  image->pixelArray->MarkStatisticsChanged();
  image->scaleX = 0.2f;
  // The sizes agree with the scale: 512 * 0.2 = 102.4 and 3 * 0.2 = 0.6.
  image->sizeX = 102.4f;
  image->sizeY = 0.6f;
  image->unitKind = kImageNanometre;
  QString path = dir.filePath("w.mrc");
  ASSERT_TRUE(image->DoSaveAs(path, 7, false));
  const QByteArray bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 1024 + 512 * 3 * 4);
  TMRCFileHeader h;
  ASSERT_TRUE(h.Read(path));
  EXPECT_FALSE(h.swap);
  // In MRC2014 these bytes are the machine stamp, and 0x44 0x44 marks little-endian data. It
  // agrees with h.swap being false on a little-endian host.
  EXPECT_EQ(uint8_t(bytes[212]), 0x44);
  EXPECT_EQ(uint8_t(bytes[213]), 0x44);
  EXPECT_EQ(bytes[214], 0);
  EXPECT_EQ(bytes.mid(208, 4), QByteArray("MAP "));
  // Int and Float take the word number of the MRC2014 standard, counted from 1: word 28 is the
  // format version, word 10 the sampling along Z, words 20 and 21 the minimum and maximum.
  EXPECT_EQ(h.Int(28), 20140);
  EXPECT_EQ(h.nz(), 1);
  EXPECT_EQ(h.Int(10), 1);
  EXPECT_FLOAT_EQ(h.cellX(), 1024.0f);  // nm written as Angstrom
  EXPECT_FLOAT_EQ(h.cellZ(), 1.0f);
  EXPECT_FLOAT_EQ(h.Float(20), -3.0f);
  EXPECT_FLOAT_EQ(h.Float(21), 13.0f);
  EXPECT_EQ(h.labelCount(), 0);
  // The same sizeX now counts as Angstrom and goes out unscaled, 102.4 instead of 1024. The save
  // also replaces the first file, and the checks below read this second one.
  image->unitKind = kImageAngstrom;
  ASSERT_TRUE(image->DoSaveAs(path, 7, false));
  ASSERT_TRUE(h.Read(path));
  EXPECT_FLOAT_EQ(h.cellX(), 102.4f);

  // The caller owns the imported image, so it goes straight into a unique_ptr.
  std::unique_ptr<TImage> back(ImportMRCFile(path));
  ASSERT_TRUE(back);
  // Comparing bytes asks for exact floats; a detour through text or another number type could lose
  // the last bits.
  EXPECT_EQ(std::memcmp(back->pixels, image->pixels, 512 * 3 * 4), 0);

  auto c = Complex(2, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  QString cpath = dir.filePath("c.mrc");
  ASSERT_TRUE(c->DoSaveAs(cpath, 7, false));
  std::unique_ptr<TImage> cback(ImportMRCFile(cpath));
  ASSERT_TRUE(cback);
  ASSERT_TRUE(cback->isComplex);
  EXPECT_EQ(std::memcmp(cback->pixels, c->pixels, 32), 0);

  // GTEST_SKIP leaves the test here, so checks that need no Python have to stand above this line.
  if (!PythonHasMrcfile()) GTEST_SKIP() << "no mrcfile to validate with";
  EXPECT_EQ(Python(QString("import mrcfile,sys\nprint(mrcfile.validate('%1', print_file=sys.stdout))").arg(path))
                .toStdString(),
            "Checking if " + path.toStdString() + " is a valid MRC2014 file...\nFile appears to be valid.\nTrue");
  // The reshape gives rows of 512 whether mrcfile returns a flat image or a stack of one. Pixel
  // [2,511] is index 1535, and 1535 % 17 = 5, so it holds 2.0; [0,1] holds -2.0. Both are whole
  // numbers, so one decimal matches what Python prints.
  EXPECT_EQ(Python(QString("import mrcfile\nd=mrcfile.open('%1').data.reshape(-1,512)\nprint(d.shape, float(d[2,511]), "
                           "float(d[0,1]))")
                       .arg(path))
                .toStdString(),
            QString("(3, 512) %1 %2")
                .arg(double(image->pixels[2 * 512 + 511]), 0, 'f', 1)
                .arg(double(image->pixels[1]), 0, 'f', 1)
                .toStdString());
}

TEST(ImageWriters, SaveAsMrcFileSuffixAndStorage) {
  QTemporaryDir dir;
  auto image = Real(2, 1, {5, 6});
  QString upper = dir.filePath("A.MRC");
  // The path is passed by reference and may come back changed. An upper-case suffix counts as
  // present, so A.MRC does not become A.MRC.mrc, while the bare name b below returns as b.mrc.
  ASSERT_TRUE(image->SaveAsMRCFile(upper));
  EXPECT_EQ(upper, dir.filePath("A.MRC"));
  EXPECT_TRUE(QFileInfo::exists(upper));
  QString bare = dir.filePath("b");
  ASSERT_TRUE(image->SaveAsMRCFile(bare));
  EXPECT_EQ(bare, dir.filePath("b.mrc"));
  EXPECT_EQ(QFileInfo(bare).size(), 1024 + 8);
}

TEST(ImageWriters, UnknownKindsFailAndCreateNothing) {
  QTemporaryDir dir;
  auto image = Real(1, 1, {1});
  // The kinds used in these tests run from 1 to 7, so 0 and 8 lie just outside at either end.
  for (int kind : {0, 8, -1}) {
    QString path = dir.filePath(QString("k%1").arg(kind));
    EXPECT_FALSE(image->DoSaveAs(path, kind, false));
    EXPECT_FALSE(QFileInfo::exists(path));
    QString p2 = path;
    EXPECT_FALSE(image->Save(p2, kFloatData, false, kind));
    EXPECT_FALSE(image->DoFile(p2, kind));
  }
  // A refused save must not mark the image as stored: it still counts as modified and has no file.
  EXPECT_TRUE(image->modified);
  EXPECT_FALSE(image->hasFile);
}

TEST(ImageWriters, FailedWritesReturnFalseKeepTheOldFileAndName) {
  QTemporaryDir dir;
  // 64 * 64 floats are 16384 bytes, well above the 1000-byte limit set further down.
  auto image = Real(64, 64, {});
  image->SetName(QStringLiteral("before"));
  // A missing folder.
  QString missing = dir.filePath("no/such/x.dat");
  EXPECT_FALSE(image->DoSaveAs(missing, 2, false));
  EXPECT_EQ(image->name, "before");
  EXPECT_FALSE(image->hasFile);
  // A full device.
  if (QFileInfo::exists("/dev/full")) {
    // Linux lets /dev/full be opened but fails writes to it for lack of space. Buffered output may
    // meet that error only when it is flushed, so the writer has to check the end of the write
    // too.
    for (int kind : {1, 2, 6, 7}) {
      QString full = "/dev/full";
      EXPECT_FALSE(image->DoSaveAs(full, kind, false)) << kind;
    }
    QString full = "/dev/full";
    EXPECT_FALSE(image->Export(full, kUInt16Data, false));
    EXPECT_FALSE(image->Save(full, kFloatData, false, 2));
    EXPECT_EQ(image->name, "before");
    // The device must still be a device: a writer that renames a finished temporary over its
    // target could put a plain file in its place.
    EXPECT_TRUE(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
  }
  // A disk that fills during the write: the old file stays, no temporary is left.
  const QString old = dir.filePath("old.dat");
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("precious");
  }
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. When the signal
  // is ignored, the write fails with an error that the writer can report.
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again without special rights.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  QString target = old;
  // The result is kept and checked later, because the limit and the signal handler apply to the
  // whole process and must be restored first.
  const bool ok = image->DoSaveAs(target, 2, false);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, handler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(FileBytes(old), QByteArray("precious"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.dat"});
  EXPECT_EQ(image->name, "before");
  // A read-only folder (root writes anyway).
  if (geteuid() != 0) {
    QDir(dir.path()).mkdir("ro");
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
    QString ro = dir.filePath("ro/x.dat");
    EXPECT_FALSE(image->DoSaveAs(ro, 2, false));
    // The write permission comes back so that the temporary folder can be removed with its
    // contents.
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // SaveAs reports what DoSaveAs did.
  image->filePath = missing;
  image->fileType = 2;
  EXPECT_FALSE(image->SaveAs());
}

TEST(ImageWriters, SaveReplacesOnlyFilesOfItsOwnKind) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src.dm3");
  {
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DM3 bytes");
  }
  auto image = Real(2, 2, {1, 2, 3, 4});
  for (int format : {2, 3}) {  // DM3 or SER, EBN
    image->SetFilePath(src);
    // Kind 2 is one that can be written, so the refusal comes from sourceFormat and not from the
    // file type.
    image->fileType = 2;
    image->sourceFormat = format;
    EXPECT_FALSE(image->Save());
    EXPECT_EQ(FileBytes(src), QByteArray("DM3 bytes"));
  }
  // One-section MRC: written again as MRC.
  QString mrc = dir.filePath("m.mrc");
  ASSERT_TRUE(image->DoSaveAs(mrc, 7, false));
  std::unique_ptr<TImage> read(ImportMRCFile(mrc));
  ASSERT_TRUE(read);
  read->pixels[0] = 42.0f;
  read->pixelArray->MarkStatisticsChanged();
  // No path is set here, so Save() relies on the one the import left in the image.
  ASSERT_TRUE(read->Save());
  std::unique_ptr<TImage> again(ImportMRCFile(mrc));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels[0], 42.0f);
  EXPECT_EQ(QFileInfo(mrc).size(), 1024 + 16);
  // After a Save As the image's own file is ours.
  QString dat = dir.filePath("x.dat");
  // With source format 2, Save() refused above. It succeeds below only because DoSaveAs has made
  // the new file the image's own.
  image->sourceFormat = 2;
  ASSERT_TRUE(image->DoSaveAs(dat, 2, false));
  image->fileType = 2;
  EXPECT_TRUE(image->Save());
}

TEST(ImageWriters, RawSaveTypesSwapAndClamp) {
  QTemporaryDir dir;
  auto image = Real(5, 1, {1.9f, -3.7f, 70000.0f, NAN, 258.0f});
  QString path = dir.filePath("r.raw");
  ASSERT_TRUE(image->Save(path, kUInt16Data, true, 2));
  const QByteArray b = FileBytes(path);
  ASSERT_EQ(b.size(), 10);
  // high byte first: 1, 0, 65535, 0, 258
  EXPECT_EQ(b, QByteArray::fromHex("00010000ffff00000102"));
  ASSERT_TRUE(image->Save(path, kInt8Data, false, 2));
  // Signed bytes keep -3.7 as -3, since cutting goes towards zero, while 70000 and 258 both stop
  // at 127.
  EXPECT_EQ(Values<int8_t>(FileBytes(path)), (std::vector<int8_t>{1, -3, 127, 0, 127}));
  ASSERT_TRUE(image->Save(path, kInt32Data, false, 2));
  EXPECT_EQ(Values<int32_t>(FileBytes(path)), (std::vector<int32_t>{1, -3, 70000, 0, 258}));
  ASSERT_TRUE(image->Save(path, kDoubleData, false, 2));
  // The pixel is a float, so the file holds 1.9f widened to double, which is not the same number
  // as 1.9.
  EXPECT_EQ(Values<double>(FileBytes(path))[0], double(1.9f));
  auto c = Complex(2, 1, {1, 2, 3, 4});
  ASSERT_TRUE(c->Save(path, kComplexFloatData, false, 2));
  EXPECT_EQ(Values<float>(FileBytes(path)), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_FALSE(image->Save(path, 12, false, 2));
}

TEST(ImageWriters, ExportScalesIntoTheTypeRange) {
  QTemporaryDir dir;
  QString path = dir.filePath("e.raw");
  struct Case {
    std::vector<float> values;
    ImageDataType type;
    std::vector<int64_t> expect;
  };
  // Where a case is scaled, the range is stretched or shrunk to the full scale and the fraction
  // cut: 0.5 * 255 = 127.5 gives 127, and 50000 * 65535 / 100000 = 32767.5 gives 32767. Unscaled
  // values are only cut and clamped, so 50.7 gives 50.
  const std::vector<Case> cases = {
      {{0, 50.7f, 100}, kUInt8Data, {0, 50, 100}},            // range 100: unscaled
      {{0, 0.5f, 1}, kUInt8Data, {0, 127, 255}},              // range below 63.75
      {{0, 500, 1000}, kUInt8Data, {0, 127, 255}},            // range above 255
      {{0, 50000, 100000}, kInt32Data, {0, 32767, 65535}},    // int32 full scale 65535
      {{-5, 0, 100}, kUInt8Data, {0, 0, 100}},                // unscaled negatives clamp to 0
      {{60, 100, 150}, kInt8Data, {60, 100, 127}},            // and values past the top to the top
      {{0, 10000, 20000}, kInt16Data, {0, 10000, 20000}},
  };
  for (const Case& c : cases) {
    auto image = std::make_unique<TImage>(int(c.values.size()), 1);
    for (size_t i = 0; i < c.values.size(); ++i) image->pixels[i] = c.values[i];
    image->pixelArray->MarkStatisticsChanged();
    ASSERT_TRUE(image->Export(path, c.type, false));
    const QByteArray b = FileBytes(path);
    // Widening to int64_t lets one type of expected list serve all cases and makes gtest print
    // bytes as numbers, not characters.
    std::vector<int64_t> got;
    if (c.type == kUInt8Data)
      for (auto v : Values<uint8_t>(b)) got.push_back(v);
    else if (c.type == kInt8Data)
      for (auto v : Values<int8_t>(b)) got.push_back(v);
    else if (c.type == kInt16Data)
      for (auto v : Values<int16_t>(b)) got.push_back(v);
    else
      for (auto v : Values<int32_t>(b)) got.push_back(v);
    EXPECT_EQ(got, c.expect) << c.type << " " << c.values[1];
  }
  auto image = Real(2, 1, {1.5f, 2.5f});
  ASSERT_TRUE(image->Export(path, kDoubleData, true));
  const QByteArray b = FileBytes(path);
  ASSERT_EQ(b.size(), 16);
  // The file was written with swapped bytes, so the first value is reversed before it is read. It
  // is still 1.5: doubles are not scaled, although the range is only 1.
  QByteArray first = b.left(8);
  std::reverse(first.begin(), first.end());
  EXPECT_EQ(Values<double>(first)[0], 1.5);
  EXPECT_FALSE(image->Export(path, 0, false));
}

TEST(ImageWriters, DoFileComplexQuantitiesLeaveTheImageAlone) {
  QTemporaryDir dir;
  auto c = Complex(2, 1, {3, 4, 0, -2});
  QString path = dir.filePath("d.dat");
  // The options are global, so they are saved here and put back after the loop; other tests would
  // otherwise run with the last case's settings.
  const TPrintFileOptionRec saved = gPrintFileOptionRec;
  struct Case {
    int option, degrees;
    std::vector<float> expect;
  };
  // The pixels are 3 + 4i and 0 - 2i. Option 1 gives the modulus squared (25, 4), option 0 the
  // modulus (5, 2), option 2 the phase in radians or degrees, and option 3 both parts unchanged.
  const std::vector<Case> cases = {
      {1, 0, {25, 4}},
      {0, 0, {5, 2}},
      {2, 0, {float(std::atan2(4.0, 3.0)), float(-M_PI / 2)}},
      {2, 1, {float(std::atan2(4.0, 3.0) * 180 / M_PI), -90.0f}},
      {3, 0, {3, 4, 0, -2}},
  };
  for (const Case& k : cases) {
    gPrintFileOptionRec.complexOutput = k.option;
    gPrintFileOptionRec.phaseInDegrees = k.degrees;
    ASSERT_TRUE(c->DoFile(path, 2));
    const auto got = Values<float>(FileBytes(path));
    ASSERT_EQ(got.size(), k.expect.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], k.expect[i], 1e-5) << k.option;
  }
  gPrintFileOptionRec = saved;
  EXPECT_TRUE(c->isComplex);
  EXPECT_EQ(c->pixels[0], 3.0f);
  // Unlike DoSaveAs, DoFile does not make the written file the image's own.
  EXPECT_FALSE(c->hasFile);
  EXPECT_FALSE(c->DoFile(path, 4));

  auto r = Real(2, 2, {1, 2, 3, -1});
  ASSERT_TRUE(r->DoFile(path, 1));
  EXPECT_EQ(FileBytes(path), QByteArray("\t1.000000\t2.000000\n\t3.000000\t-1.000000\n"));
  ASSERT_TRUE(r->DoFile(path, 6));
  // DoFile puts the maximum 3 at 15000, so 1 becomes 5000; DoSaveAs uses 6000 for the same kind.
  // The negative pixel becomes 0.
  EXPECT_EQ(Values<uint16_t>(FileBytes(path)), (std::vector<uint16_t>{5000, 10000, 15000, 0}));
  ASSERT_TRUE(r->DoFile(path, 7));
  TMRCFileHeader h;
  ASSERT_TRUE(h.Read(path));
  EXPECT_EQ(h.mode(), 2);
  EXPECT_EQ(QFileInfo(path).size(), 1024 + 16);
}
