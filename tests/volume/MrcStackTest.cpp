// MRC stacks against an independent reader and writer (python3 mrcfile):
// modes, byte orders, extended headers, the header fields, the file checks
// and the STEM labels.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "../common/TestSupport.h"
#include "crystal/TMicroscope.h"
#include "image/ImageFiles.h"
#include "image/TMRCFileHeader.h"
#include "volume/MRCStackHeader.h"
#include "volume/TImage3D.h"
#include "volume/Volumes.h"
#include "VolumeTestSupport.h"
#include "volume/VolumeProgress.h"

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be used in the body of a test
// itself, before any work that needs Python; in a helper it would leave only the helper. The
// closing semicolon comes from the caller.
#define REQUIRE_MRCFILE() \
  if (!PythonHasMrcfile()) GTEST_SKIP() << "python3 with mrcfile is not installed"

// Writes an MRC file of 3 sections of 7 x 5 with mrcfile and the values it
// reads back as little-endian floats beside it (path + ".f32"). Prints mode,
// machine stamp and cell x, y, z.
QString WriteOracleFile(const QString& path, int mode, char order, int extended, int sections = 3) {
  // The seed depends on the mode alone, so every run writes the same data. The first values of
  // modes 0 and 1 are set by hand to make sure that negative numbers occur. The extended header
  // length is given in bytes and filled with 32-bit integers: 160 bytes are 40 integers. Complex
  // values go to the .f32 file as pairs of real and imaginary part, the layout the tests compare
  // with.
  const QString script = QStringLiteral(R"(
import mrcfile, numpy as np
path, mode, order, ext, nz = %1, %2, '%3', %4, %5
rng = np.random.default_rng(11 + mode)
shape = (nz, 5, 7)
if mode == 0:
    d = rng.integers(-128, 128, shape).astype(np.int8); d.flat[0] = -128; d.flat[1] = -1
elif mode == 1:
    d = rng.integers(-32768, 32768, shape).astype(np.int16); d.flat[0] = -1
elif mode == 2:
    d = rng.standard_normal(shape).astype(np.float32)
else:
    d = (rng.standard_normal(shape) + 1j * rng.standard_normal(shape)).astype(np.complex64)
with mrcfile.new(path, overwrite=True) as m:
    if order == '>':
        # a big-endian header first: the data then keeps its order and the stamp says so
        m.set_data(np.zeros((1, 1, 1), np.float32))
        m._header = m.header.newbyteorder()
        d = d.astype(d.dtype.newbyteorder('>'))
    m.set_data(d)
    if ext:
        m.set_extended_header(np.arange(ext // 4, dtype=np.int32))
    m.voxel_size = (1.5, 2.25, 3.0)
with mrcfile.open(path, permissive=False) as m:
    v = np.asarray(m.data)
    out = v.astype(np.complex64).view(np.float32) if np.iscomplexobj(v) else v.astype(np.float32)
    out.astype('<f4').tofile(path + '.f32')
    print(int(m.header.mode), bytes(m.header.machst).hex(), float(m.header.cella.x), float(m.header.cella.y), float(m.header.cella.z), int(m.header.nsymbt))
)")
                             .arg("'" + path + "'")
                             .arg(mode)
                             .arg(QLatin1Char(order))
                             .arg(extended)
                             .arg(sections);
  // ASSERT_TRUE cannot be used here, as it needs a function returning void. A failed script is
  // therefore only recorded and its output still returned; the callers stop on it by asserting
  // that the output splits into six fields.
  bool ok = false;
  const QString out = RunPython(script, &ok);
  EXPECT_TRUE(ok) << out.toStdString();
  return out;
}

std::vector<float> StackFloats(TImageStack& stack) {
  std::vector<float> out;
  for (int z = 0; z < stack.Count(); ++z) {
    const TArray& a = *stack.Slice(z)->pixelArray;
    out.insert(out.end(), a.data, a.data + a.FloatCount());
  }
  return out;
}

QByteArray Bytes(const QString& path) { return FileBytes(path); }

// ASSERT_TRUE leaves only this helper when the file cannot be opened; the calling test goes on.
// The bytes are flushed and the file closed when f goes out of scope, so the file can be read as
// soon as this returns.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Words count from 1, as in the MRC header's own numbering: word 4, the mode, starts at byte 12.
// The copy avoids an unaligned read. It does not swap, so the result is little-endian only on a
// little-endian machine.
int32_t WordLE(const QByteArray& b, int word) {
  int32_t v;
  std::memcpy(&v, b.constData() + 4 * (word - 1), 4);
  return v;
}

// Same word numbering as WordLE, for the header fields held as floats: word 13, the cell length in
// z, starts at byte 48.
float FloatLE(const QByteArray& b, int word) {
  float v;
  std::memcpy(&v, b.constData() + 4 * (word - 1), 4);
  return v;
}

}  // namespace

// Each file is written by mrcfile and read by the TImageStack constructor, then compared with the
// values mrcfile itself reads back. Exact equality is right here, since 8-bit and 16-bit integers
// fit a float without rounding.
TEST(MrcStack, FilesOfTheOracleReadWithEqualValuesAndCell) {
  REQUIRE_MRCFILE();
  struct Case {
    int mode;
    char order;
    int extended;
    const char* stamp;  // what mrcfile writes for that order
  };
  // The first eight cases pair each of the four modes with both byte orders. The last three add an
  // extended header, which moves the start of the data: with 160 bytes it begins at 1184 instead
  // of 1024.
  const Case cases[] = {
      {0, '<', 0, "44440000"},   {1, '<', 0, "44440000"},   {2, '<', 0, "44440000"}, {4, '<', 0, "44440000"},
      {0, '>', 0, "11110000"},   {1, '>', 0, "11110000"},   {2, '>', 0, "11110000"}, {4, '>', 0, "11110000"},
      {2, '<', 512, "44440000"}, {1, '>', 160, "11110000"}, {4, '>', 512, "11110000"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    // Mode, order and extended length all go into the name, so no case overwrites the file or the
    // .f32 values of another.
    const QString path = dir.filePath(QStringLiteral("m%1%2%3.mrc").arg(c.mode).arg(c.order == '<' ? "le" : "be").arg(c.extended));
    // The six fields are mode, stamp, cell x, y, z and extended header length, so info[2] and
    // info[3] below are the cell lengths in x and y.
    const QStringList info = WriteOracleFile(path, c.mode, c.order, c.extended).split(' ');
    ASSERT_EQ(info.size(), 6);
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(info[1], c.stamp);
    EXPECT_EQ(info[5].toInt(), c.extended);
    ScriptedMessages().clear();
    TImageStack stack(path);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    ASSERT_EQ(stack.Count(), 3);
    const std::vector<float> expected = ReadFloats(path + ".f32");
    const std::vector<float> got = StackFloats(stack);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "value " << i;
    // These two bytes are 0x80 and 0xFF. Read as unsigned they would give 128 and 255, so this
    // pins mode 0 to signed bytes apart from what the oracle says.
    if (c.mode == 0) {
      EXPECT_EQ(got[0], -128.0f);
      EXPECT_EQ(got[1], -1.0f);
    }
    // The middle slice is checked, so the cell has to reach slices other than the first. The size
    // is the whole cell and the scale one pixel of it: 7 columns at 1.5 give 10.5, and 5 rows at
    // 2.25 give 11.25.
    TStackImage* s = stack.Slice(1);
    EXPECT_EQ(s->isComplex, c.mode == 4);
    EXPECT_FLOAT_EQ(s->sizeX, info[2].toFloat());
    EXPECT_FLOAT_EQ(s->sizeY, info[3].toFloat());
    EXPECT_FLOAT_EQ(s->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(s->scaleY, 2.25f);
    EXPECT_STREQ(s->unitString, "A");
    EXPECT_EQ(s->volumeOwner, &stack);
  }
}

// The volume reader reads the whole data block at once into the volume's buffer and
// widens the narrower modes there: enough sections that the widening runs over
// several blocks.
TEST(MrcStack, FilesOfTheOracleReadAsVolumesWithEqualValues) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  for (int mode : {0, 1, 2, 4})
    for (char order : {'<', '>'}) {
      const QString path = dir.filePath(QStringLiteral("v%1%2.mrc").arg(mode).arg(order == '<' ? "le" : "be"));
      SCOPED_TRACE(path.toStdString());
      // Only mode 1 gets an extended header, so the volume reader is also shown to skip one. 300
      // sections of 7 x 5 make 10,500 values, or 21,000 floats when complex.
      const QStringList info = WriteOracleFile(path, mode, order, mode == 1 ? 160 : 0, 300).split(' ');
      ASSERT_EQ(info.size(), 6);
      ScriptedMessages().clear();
      TImage3D volume(path);
      EXPECT_TRUE(ScriptedMessages().messages().empty());
      ASSERT_NE(volume.array, nullptr);
      EXPECT_EQ(volume.array->nx, 7);
      EXPECT_EQ(volume.array->ny, 5);
      EXPECT_EQ(volume.array->nz, 300);
      EXPECT_EQ(volume.array->isComplex, mode == 4);
      const std::vector<float> expected = ReadFloats(path + ".f32");
      const std::vector<float> got = Floats(*volume.array);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "value " << i;
    }
}

TEST(MrcStack, SingleSectionFilesOfTheOracleOpenAsOneImage) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  for (char order : {'<', '>'}) {
    const QString path = dir.filePath(order == '<' ? "one-le.mrc" : "one-be.mrc");
    const QStringList info = WriteOracleFile(path, 2, order, 0, 1).split(' ');
    ASSERT_EQ(info.size(), 6);
    // A file of one section comes back as a plain image that the caller owns. The null volumeOwner
    // checked below means no stack holds it, which is why the unique_ptr may delete it directly.
    std::unique_ptr<TImage> image(ImportMRCFile(path));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->volumeOwner, nullptr);
    const std::vector<float> expected = ReadFloats(path + ".f32");
    ASSERT_EQ(size_t(image->pixelArray->FloatCount()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(image->pixelArray->data[i], expected[i]);
    EXPECT_FLOAT_EQ(image->sizeX, info[2].toFloat());
  }
}

// The opposite direction: our writer, checked first byte by byte in the header and then by mrcfile
// with permissive off, which raises an error on a file that breaks the format instead of warning.
TEST(MrcStack, OurFilesOpenInTheOraclesStrictModeWithEqualDataAndVoxelSize) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  struct Case {
    const char* name;
    bool complex;
    int unit;
    float scale;
    float voxel;  // Angstrom per pixel in the file
  };
  // The file holds Angstrom, so nanometre scales grow tenfold (0.5 nm becomes 5.0) while Angstrom
  // scales stay as they are.
  const Case cases[] = {{"real-nm", false, kImageNanometre, 0.5f, 5.0f},
                        {"complex-nm", true, kImageNanometre, 0.25f, 2.5f},
                        {"real-A", false, kImageAngstrom, 1.5f, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four sections, 6 columns wide and 3 rows high. The pixel at z, y, x holds 100z + 10y + x, so
    // the last one holds 325; a complex stack has the same number negated as its imaginary part.
    // The script below rebuilds this pattern.
    StackPtr stack = PatternStack(4, 6, 3, c.complex);
    for (int z = 0; z < stack->Count(); ++z) {
      TStackImage* s = stack->Slice(z);
      s->unitKind = c.unit;
      s->scaleX = s->scaleY = c.scale;
      s->sizeX = c.scale * 6;
      s->sizeY = c.scale * 3;
    }
    // Save changes the path it is given: "real-nm" comes back as "real-nm.mrc". The variable must
    // not be const, and the reads below rely on the changed name.
    QString path = dir.filePath(c.name);
    ASSERT_TRUE(stack->Save(path));
    EXPECT_EQ(path, dir.filePath(QString(c.name) + ".mrc"));
    const QByteArray b = Bytes(path);
    // The data follows the 1024-byte header directly, with no extended header: 72 pixels make 1312
    // bytes in all as real floats and 1600 as complex ones.
    ASSERT_EQ(b.size(), 1024 + 4 * 6 * 3 * (c.complex ? 8 : 4));
    EXPECT_EQ(b.mid(208, 4), QByteArray("MAP "));
    // The length is passed because the stamp ends in zero bytes, at which a plain C string would
    // stop.
    EXPECT_EQ(b.mid(212, 4), QByteArray("\x44\x44\x00\x00", 4));
    EXPECT_EQ(WordLE(b, 28), 20140);
    EXPECT_EQ(WordLE(b, 4), c.complex ? 4 : 2);
    EXPECT_EQ(WordLE(b, 10), 4);
    EXPECT_FLOAT_EQ(FloatLE(b, 13), 1.0f);
    const QString script = QStringLiteral(R"(
import mrcfile, numpy as np
with mrcfile.open('%1', permissive=False) as m:
    d = np.asarray(m.data)
    z, y, x = np.indices(d.shape)
    v = (100 * z + 10 * y + x).astype(np.float32)
    want = v - 1j * v if np.iscomplexobj(d) else v
    print(d.shape, bool(np.array_equal(d, want)), round(float(m.voxel_size.x), 4), round(float(m.voxel_size.y), 4), m.data.dtype.byteorder in '<=')
)")
                               .arg(path);
    bool ok = false;
    const QString out = RunPython(script, &ok);
    ASSERT_TRUE(ok) << out.toStdString();
    // One decimal matches how Python prints these rounded floats, such as 5.0 or 2.5. A voxel size
    // needing more digits would need another format here.
    const QString voxel = QString::number(double(c.voxel), 'f', 1);
    EXPECT_EQ(out, QStringLiteral("(4, 3, 6) True %1 %1 True").arg(voxel));
  }
}

// A single image is written through SaveAsMRCFile and not through a stack's Save, so its header
// and unit conversion are checked on their own: 0.2 nm per pixel must come out as 2.0 Angstrom.
TEST(MrcStack, OurSingleImageOpensInTheOraclesStrictMode) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  TImage image(8, 4, nullptr, 90.0f, kFloatData);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) image.pixelArray->data[y * 8 + x] = float(10 * y + x);
  image.pixelArray->MarkStatisticsChanged();
  image.unitKind = kImageNanometre;
  image.scaleX = image.scaleY = 0.2f;
  image.sizeX = 1.6f;
  image.sizeY = 0.8f;
  QString path = dir.filePath("single.mrc");
  ASSERT_TRUE(image.SaveAsMRCFile(path));
  const QByteArray b = Bytes(path);
  EXPECT_EQ(b.mid(208, 8), QByteArray("MAP \x44\x44\x00\x00", 8));
  bool ok = false;
  // The reshape keeps the row length at 8, so a second section in the file would show as a shape
  // of (8, 8) and fail the comparison below.
  const QString out = RunPython(QStringLiteral(R"(
import mrcfile, numpy as np
with mrcfile.open('%1', permissive=False) as m:
    y, x = np.indices((4, 8))
    d = np.asarray(m.data).reshape(-1, 8)  # one section, whatever the dimensionality
    print(d.shape, bool(np.array_equal(d, (10 * y + x).astype(np.float32))), round(float(m.voxel_size.x), 4))
)")
                                    .arg(path),
                                &ok);
  ASSERT_TRUE(ok) << out.toStdString();
  EXPECT_EQ(out, "(4, 8) True 2.0");
}

TEST(MrcStack, CellLengthsAreWrittenInAngstrom) {
  // 512 pixels at 0.2 per pixel: 1024 A when the unit is nm, 102.4 when it is A.
  struct Case {
    int unit;
    float cell;
  };
  // Stacks and single images build their headers by different routes, so both are checked against
  // the same length. Pixels have no length to convert, and their number is written as it stands.
  for (const Case& c : {Case{kImageNanometre, 1024.0f}, Case{kImageAngstrom, 102.4f}, Case{kImagePixels, 102.4f}}) {
    StackPtr stack = PatternStack(2, 512, 2);
    TStackImage* first = stack->Slice(0);
    // Only the first slice gets a unit and a scale: the cell of the whole stack is taken from it.
    first->unitKind = c.unit;
    first->scaleX = 0.2f;
    first->sizeX = 512 * 0.2f;
    TMRCFileHeader header;
    ASSERT_TRUE(MakeMRCStackHeader(stack.get(), header));
    EXPECT_FLOAT_EQ(header.cellX(), c.cell) << c.unit;
    TImage image(512, 2, nullptr, 90.0f, kFloatData);
    image.unitKind = c.unit;
    image.sizeX = 512 * 0.2f;
    EXPECT_FLOAT_EQ(TMRCFileHeader(&image).cellX(), c.cell) << c.unit;
  }
  // An empty stack has no slice to describe, so no header can be made, and Save returns false
  // without leaving a file behind.
  TMRCFileHeader none;
  TImageStack empty;
  EXPECT_FALSE(MakeMRCStackHeader(&empty, none));
  QTemporaryDir dir;
  QString path = dir.filePath("empty.mrc");
  EXPECT_FALSE(empty.Save(path));
  EXPECT_FALSE(QFile::exists(path));
}

TEST(MrcStack, AStampOf0x11OverLittleEndianDataReadsUnswapped) {
  QTemporaryDir dir;
  StackPtr stack = PatternStack(3, 5, 4);
  QString path = dir.filePath("old.mrc");
  ASSERT_TRUE(stack->Save(path));
  QByteArray b = Bytes(path);
  // Only the two stamp bytes change; header and data stay little-endian. The big-endian oracle
  // files carry the same stamp over data that does need swapping, so the reader cannot decide the
  // byte order by the stamp alone.
  b[212] = 0x11;
  b[213] = 0x11;
  const QString patched = dir.filePath("old11.mrc");
  WriteBytes(patched, b);
  TImageStack back(patched);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Slice(2)->pixelArray->data[4 * 5 - 1], 234.0f);  // z 2, y 3, x 4
  EXPECT_EQ(back.Slice(0)->pixelArray->data[1], 1.0f);
}

TEST(MrcStack, FilesThatMisfitTheirHeaderGiveAMessageAndNoStack) {
  QTemporaryDir dir;
  StackPtr stack = PatternStack(3, 5, 4);
  QString good = dir.filePath("good.mrc");
  ASSERT_TRUE(stack->Save(good));
  const QByteArray b = Bytes(good);
  // Returns a changed copy. QByteArray shares its data until it is written to, and the non-const
  // data() call separates the copy first, so b stays good for the next case.
  auto withWord = [&b](int word, int32_t value) {
    QByteArray c = b;
    std::memcpy(c.data() + 4 * (word - 1), &value, 4);
    return c;
  };
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;
  };
  // The good file is 1024 + 3 x 4 x 5 x 4 = 1264 bytes long. A fourth section would need 1344, so
  // even one section too many is refused. Cutting off a single float, to 1260, must be noticed
  // too.
  const Case cases[] = {
      {"short", b.left(1000), "too short"},
      {"sections-past-end", withWord(3, 4), "shorter than its MRC header says"},
      {"rows-past-end", withWord(2, 3000), "shorter than its MRC header says"},
      {"extended-past-end", withWord(24, 100000), "shorter than its MRC header says"},
      {"truncated-data", b.left(b.size() - 4), "shorter than its MRC header says"},
      {"mode-7", withWord(4, 7), "mode 7"},
      {"zero-columns", withWord(1, 0), "holds no image"},
      {"negative-sections", withWord(3, -3), "holds no image"},
  };
  InstallVolumes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString(c.name) + ".mrc");
    WriteBytes(path, c.bytes);
    ScriptedMessages().clear();
    // A constructor has no return value to report failure with, so a file that cannot be read
    // shows as a stack of no slices plus one message naming the file and the reason.
    TImageStack bad(path);
    EXPECT_EQ(bad.Count(), 0);
    std::vector<QString> said = ScriptedMessages().messages();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains(c.says)) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QString(c.name) + ".mrc")) << said[0].toStdString();
    // The same file then goes through the general image reader. It too must give null and a single
    // message, so the failure may not be reported again on the way up.
    ScriptedMessages().clear();
    EXPECT_EQ(ReadImageFromFile(path), nullptr);
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  }
  ScriptedMessages().clear();
  TImageStack missing(dir.filePath("none.mrc"));
  EXPECT_EQ(missing.Count(), 0);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].startsWith("Unable to open"));
}

TEST(MrcStack, ModesReadByTheTable) {
  // Hand-made little-endian files: mode 0 0x80 -> -128, mode 1 0xFFFF -> -1,
  // mode 3 pairs of 16-bit integers, an extended header of 512 moving the data.
  QTemporaryDir dir;
  struct Case {
    int mode;
    int extended;
    QByteArray data;  // one section of 2 x 1
    std::vector<float> values;
  };
  // The lengths are spelled out because several of the strings contain zero bytes. The bytes FF FF
  // tell modes 1 and 6 apart: -1 when signed, 65535 when unsigned. 02 01 is 0x0102, or 258, in
  // both. In mode 3 two pixels give four floats, real and imaginary part in turn.
  const Case cases[] = {
      {0, 0, QByteArray("\x80\x7f", 2), {-128.0f, 127.0f}},
      {1, 0, QByteArray("\xff\xff\x02\x01", 4), {-1.0f, 258.0f}},
      {3, 0, QByteArray("\x01\x00\xfe\xff\x03\x00\x04\x00", 8), {1.0f, -2.0f, 3.0f, 4.0f}},
      {2, 512, QByteArray("\x00\x00\x80\x3f\x00\x00\x00\xc0", 8), {1.0f, -2.0f}},
      {6, 0, QByteArray("\xff\xff\x02\x01", 4), {65535.0f, 258.0f}},
  };
  for (const Case& c : cases) {
    // The words set are columns, rows, sections, mode and extended header length, counted from 1
    // as in WordLE.
    TMRCFileHeader h;
    h.SetInt(1, 2);
    h.SetInt(2, 1);
    h.SetInt(3, 2);
    h.SetInt(4, c.mode);
    h.SetInt(24, c.extended);
    QByteArray file(reinterpret_cast<const char*>(h.header), 1024);
    // The filler is not zero, so a reader that took the data from byte 1024 instead of 1536 would
    // get visibly wrong values.
    file += QByteArray(c.extended, '\x55');
    // Two equal sections. The checks read the second one, so a wrong section length in bytes for a
    // mode would show up as shifted values.
    file += c.data + c.data;
    const QString path = dir.filePath(QStringLiteral("mode%1.mrc").arg(c.mode));
    WriteBytes(path, file);
    TImageStack stack(path);
    ASSERT_EQ(stack.Count(), 2) << c.mode;
    const TArray& a = *stack.Slice(1)->pixelArray;
    ASSERT_EQ(size_t(a.FloatCount()), c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(a.data[i], c.values[i]) << c.mode << " " << i;
    EXPECT_EQ(bool(a.complex), c.mode == 3);
    // The same file as a volume: both sections alike.
    TImage3D volume(path);
    ASSERT_NE(volume.array, nullptr) << c.mode;
    ASSERT_EQ(size_t(volume.array->FloatCount()), 2 * c.values.size());
    for (size_t i = 0; i < 2 * c.values.size(); ++i)
      EXPECT_EQ(volume.array->data[i], c.values[i % c.values.size()]) << c.mode << " " << i;
  }
}

TEST(MrcStack, STEMLabelsGiveTheAngleStepAndTheWavelength) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  // Reading a stack with a wavelength label changes this global, so its value is kept here and put
  // back at the end for the tests that follow.
  const float before = gMicroscope.wavelength;
  struct Case {
    int labels;
    bool stem;
  };
  // The script writes all three label texts each time and varies only the label count. The reader
  // must therefore go by the count: two labels make a STEM stack, and the wavelength is taken only
  // when the third counts as well.
  for (const Case& c : {Case{3, true}, Case{2, true}, Case{1, false}, Case{0, false}}) {
    SCOPED_TRACE(c.labels);
    // Set afresh for each case, because the first case leaves 0.025079 behind and the later ones
    // could not show that the value was left alone.
    gMicroscope.wavelength = 0.0197f;
    const QString path = dir.filePath(QStringLiteral("stem%1.mrc").arg(c.labels));
    bool ok = false;
    const QString out = RunPython(QStringLiteral(R"(
import mrcfile, numpy as np
with mrcfile.new('%1', overwrite=True) as m:
    m.set_data(np.zeros((11, 4, 6), dtype=np.float32))
    m.header.cella.z = 50.0
    m.header.label[0] = b'Halcyne LLC'
    m.header.label[1] = b'STEM Images as a function of scattering angle'
    m.header.label[2] = b'Wavelength: 0.025079'
    m.header.nlabl = %2
)")
                                      .arg(path)
                                      .arg(c.labels),
                                  &ok);
    ASSERT_TRUE(ok) << out.toStdString();
    TImageStack stack(path);
    ASSERT_EQ(stack.Count(), 11);
    EXPECT_EQ(stack.stackKind, c.stem ? 8 : 0);
    // The 11 sections span 10 steps, so a cell of 50 in z gives 5 per step. Without the STEM
    // labels the step stays 1, although the file holds the same cell.
    EXPECT_FLOAT_EQ(stack.sliceStep, c.stem ? 5.0f : 1.0f);
    EXPECT_FLOAT_EQ(stack.ZStep(), c.stem ? 5.0f : 1.0f);
    EXPECT_FLOAT_EQ(gMicroscope.wavelength, c.labels >= 3 ? 0.025079f : 0.0197f);
  }
  gMicroscope.wavelength = before;
}

TEST(MrcStack, AStemStackIsWrittenWithItsThreeLabels) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  const float before = gMicroscope.wavelength;
  // One digit more than the label keeps: it is written with six decimals, so 0.0250793 must appear
  // as 0.025079.
  gMicroscope.wavelength = 0.0250793f;
  StackPtr stack = PatternStack(3, 4, 2);
  stack->stackKind = 8;
  QString path = dir.filePath("stem.mrc");
  ASSERT_TRUE(stack->Save(path));
  bool ok = false;
  // The raw string passes the backslash on to Python, which strips the zero bytes that pad a
  // label.
  const QString out = RunPython(QStringLiteral(R"(
import mrcfile
with mrcfile.open('%1', permissive=False) as m:
    print(int(m.header.nlabl), '|'.join(l.decode().rstrip('\x00') for l in m.header.label[:3]))
)")
                                    .arg(path),
                                &ok);
  ASSERT_TRUE(ok) << out.toStdString();
  EXPECT_EQ(out, "3 Halcyne LLC|STEM Images as a function of scattering angle|Wavelength: 0.025079");
  gMicroscope.wavelength = before;
}

TEST(MrcStack, ProgressCanCancelAReadAndAWrite) {
  QTemporaryDir dir;
  StackPtr stack = PatternStack(6, 8, 8);
  QString path = dir.filePath("six.mrc");
  ASSERT_TRUE(stack->Save(path));
  // Static, so that the handler can count without capturing anything. It is set to 0 separately
  // because a static keeps its value when the test is repeated in one process.
  static int steps;
  steps = 0;
  // Returning false cancels. The handler is called once per section, so stopping at 3 of 6 leaves
  // the count at 3. The good file was saved before the handler was set, or that save would have
  // been cancelled too.
  SetVolumeProgressHandler([](const QString&, int64_t done, int64_t total) {
    ++steps;
    return !(done == 3 && total == 6);
  });
  TImageStack cancelled(path);
  EXPECT_EQ(cancelled.Count(), 0);
  EXPECT_EQ(steps, 3);
  const QByteArray before = Bytes(path);
  StackPtr other = PatternStack(6, 8, 8);
  // One changed pixel makes the new stack differ from the file at its very first value, so even a
  // partly overwritten file would fail the comparison below.
  other->Slice(0)->pixelArray->data[0] = 99.0f;
  EXPECT_FALSE(other->Save(path));
  EXPECT_EQ(Bytes(path), before);  // the old file stays whole
  // The handler is global and would cancel any later read or write of six sections. The last check
  // holds that cancelling is the user's choice and not an error: it gives no message.
  SetVolumeProgressHandler(nullptr);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}
