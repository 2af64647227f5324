// 3D images and MRC files, python3 mrcfile as the independent reader and writer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "../common/TestSupport.h"
#include "VolumeTestSupport.h"
#include "image/ImageFiles.h"
#include "volume/TImage3D.h"

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// end the test itself.
#define REQUIRE_MRCFILE() \
  if (!PythonHasMrcfile()) GTEST_SKIP() << "python3 with mrcfile is not installed"

namespace {

// 5 sections of 6 x 4, voxel size (1.5, 2.0, 2.5) A; the values as floats beside it.
void WriteFiveSections(const QString& path, int mode) {
  bool ok = false;
  // QString's arg replaces the marker %1 wherever it occurs, so one call sets both the file name
  // and the name of the float dump beside it.
  const QString out = RunPython(QStringLiteral(R"(
import mrcfile, numpy as np
rng = np.random.default_rng(5)
if %2 == 4:
    d = (rng.standard_normal((5, 4, 6)) + 1j * rng.standard_normal((5, 4, 6))).astype(np.complex64)
else:
    d = rng.standard_normal((5, 4, 6)).astype(np.float32)
with mrcfile.new('%1', overwrite=True) as m:
    m.set_data(d)
    m.voxel_size = (1.5, 2.0, 2.5)
(d.view(np.float32) if np.iscomplexobj(d) else d).astype('<f4').tofile('%1.f32')
)")
                                    .arg(path)
                                    .arg(mode),
                                &ok);
  // This ASSERT leaves the helper alone; the calling test goes on and then fails at its own checks
  // on the file.
  ASSERT_TRUE(ok) << out.toStdString();
}

}  // namespace

TEST(Image3DMrc, FiveSectionsOpenAsAVolumeInAngstrom) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  // Mode 2 stores 32-bit floats and mode 4 complex pairs of them.
  for (int mode : {2, 4}) {
    const QString path = dir.filePath(QStringLiteral("five%1.mrc").arg(mode));
    WriteFiveSections(path, mode);
    std::unique_ptr<TImage3D> vol(new TImage3D(path));
    ASSERT_NE(vol->array, nullptr);
    EXPECT_EQ(vol->nx, 6);
    EXPECT_EQ(vol->ny, 4);
    EXPECT_EQ(vol->nz, 5);
    EXPECT_EQ(vol->unitKind, kImageAngstrom);
    ASSERT_NE(vol->sectionImage, nullptr);
    EXPECT_STREQ(vol->sectionImage->unitString, "A");
    EXPECT_FLOAT_EQ(vol->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(vol->scaleY, 2.0f);
    EXPECT_FLOAT_EQ(vol->scaleZ, 2.5f);
    EXPECT_EQ(vol->name, QStringLiteral("five%1.mrc").arg(mode));
    EXPECT_EQ(vol->isComplex, mode == 4);
    // A complex file is taken to be a transform, so the volume and its section are both marked as
    // reciprocal space.
    EXPECT_EQ(vol->isRealSpace, mode != 4);
    EXPECT_EQ(vol->sectionImage->realSpace, mode != 4);
    const std::vector<float> expect = ReadFloats(path + ".f32");
    // 6 * 4 * 5 voxels give 120 floats in mode 2 and 240 in mode 4. The sizes must match before
    // the loop indexes both buffers.
    ASSERT_EQ(expect.size(), size_t(vol->array->FloatCount()));
    for (size_t i = 0; i < expect.size(); ++i) ASSERT_EQ(vol->array->data[i], expect[i]) << i;
  }
}

TEST(Image3DMrc, TheReaderOpensSeveralSectionsAsAVolume) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  const QString path = dir.filePath("five.mrc");
  WriteFiveSections(path, 2);
  ASSERT_NE(GetMRCVolumeOpener(), nullptr);
  // The opener returns one section, and the volume behind it is reached through volumeOwner.
  // Cleanup goes through that owner as well, so the section is not deleted here.
  TImage* section = GetMRCVolumeOpener()(path);
  ASSERT_NE(section, nullptr);
  TImageVolumeOwner* owner = section->volumeOwner;
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->ImageKind(), FourCC("sect"));
  EXPECT_EQ(owner->Depth(), 5);
  EXPECT_FLOAT_EQ(owner->ZStep(), 2.5f);
  owner->DeleteAll();
  // Not an MRC file: no section.
  QFile junk(dir.filePath("junk.mrc"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // 1000 bytes are fewer than the 1024 of an MRC header, so no valid header can be read.
  junk.write(QByteArray(1000, 'x'));
  // Closing flushes the buffered bytes, so that the opener sees the whole file.
  junk.close();
  EXPECT_EQ(GetMRCVolumeOpener()(junk.fileName()), nullptr);
}

TEST(Image3DMrc, AStacksVolumeKeepsTheUnit) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  const QString path = dir.filePath("five.mrc");
  WriteFiveSections(path, 2);
  StackPtr stack(new TImageStack(path));
  ASSERT_EQ(stack->Count(), 5);
  // The volume is built from a borrowed pointer; the stack remains owned by its StackPtr.
  std::unique_ptr<TImage3D> vol(new TImage3D(stack.get()));
  EXPECT_EQ(vol->unitKind, kImageAngstrom);
  EXPECT_STREQ(vol->unitString, "A");
  EXPECT_STREQ(vol->sectionImage->unitString, "A");
  EXPECT_FLOAT_EQ(vol->scaleX, 1.5f);
  EXPECT_FLOAT_EQ(vol->scaleY, 2.0f);
  EXPECT_EQ(vol->nz, 5);
  const std::vector<float> expect = ReadFloats(path + ".f32");
  for (size_t i = 0; i < expect.size(); ++i) ASSERT_EQ(vol->array->data[i], expect[i]) << i;
}

TEST(Image3DMrc, AStackOfNanometreSlicesGivesScalesPerVoxel) {
  // 12 slices of 256 x 256 over 51.2 nm: 0.2 nm a voxel along x and y, 1 along z.
  StackPtr stack(new TImageStack);
  for (int i = 0; i < 12; ++i) {
    auto* slice = new TStackImage(stack.get(), 256, 256, kFloatData);
    // The first voxel of each slice carries the slice's index, which lets the last loop check the
    // order of the sections at offsets of 65536 voxels.
    slice->pixelArray->data[0] = float(i);
    slice->sizeX = slice->sizeY = 51.2f;
    slice->scaleX = slice->scaleY = 0.2f;
    slice->unitKind = kImageNanometre;
    ASSERT_TRUE(stack->AddImage(slice));
  }
  std::unique_ptr<TImage3D> vol(new TImage3D(stack.get()));
  EXPECT_FLOAT_EQ(vol->scaleX, 0.2f);
  EXPECT_FLOAT_EQ(vol->scaleY, 0.2f);
  EXPECT_FLOAT_EQ(vol->scaleZ, 1.0f);
  EXPECT_EQ(vol->unitKind, kImageNanometre);
  EXPECT_EQ(vol->nz, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(vol->array->data[int64_t(i) * 256 * 256], float(i));
}

TEST(Image3DMrc, SavedVolumesOpenInStrictMrcfile) {
  REQUIRE_MRCFILE();
  QTemporaryDir dir;
  struct Case {
    bool complex;
    int unitKind;
    float scale;
    float voxelSizeA;  // nm written as Angstrom
  };
  for (const Case c : {Case{false, kImageNanometre, 0.2f, 2.0f}, Case{true, kImageAngstrom, 1.5f, 1.5f}}) {
    const int nx = 7, ny = 5, nz = 3;
    // 105 voxels, hence 105 floats for the real case and 210 for the complex one.
    const std::vector<float> v = VolumeValues(size_t(nx * ny * nz * (c.complex ? 2 : 1)), 9u);
    std::unique_ptr<TImage3D> vol(
        new TImage3D(nx, ny, nz, v.data(), c.complex ? kComplexFloatData : kFloatData, 90.0f, false));
    vol->unitKind = c.unitKind;
    vol->scaleX = vol->scaleY = vol->scaleZ = c.scale;
    // The extents are kept in step with the scale, for example 7 * 0.2 = 1.4 nm along x.
    vol->sizeX = nx * c.scale, vol->sizeY = ny * c.scale, vol->sizeZ = nz * c.scale;
    const QString path = dir.filePath(c.complex ? "c.mrc" : "r.mrc");
    ASSERT_TRUE(vol->Save(path));
    bool ok = false;
    // With permissive=False mrcfile raises an error on an invalid header, so the script fails and
    // ok becomes false. The '%.4f' formats are left alone by arg, which replaces markers made of a
    // percent sign and a number.
    const QString out = RunPython(QStringLiteral(R"(
import mrcfile, numpy as np
with mrcfile.open('%1', permissive=False) as m:
    d = np.asarray(m.data)
    (d.astype(np.complex64).view(np.float32) if np.iscomplexobj(d) else d.astype(np.float32)).astype('<f4').tofile('%1.f32')
    print(d.shape, int(m.header.mode), '%.4f %.4f %.4f' % (float(m.voxel_size.x), float(m.voxel_size.y), float(m.voxel_size.z)))
)").arg(path),
                                  &ok);
    ASSERT_TRUE(ok) << out.toStdString();
    // One arg call fills all three markers, giving "2.0000 2.0000 2.0000" for 0.2 nm.
    const QString sizes = QStringLiteral("%1 %1 %1").arg(double(c.voxelSizeA), 0, 'f', 4);
    // numpy lists the slowest axis first, so 7 x 5 x 3 voxels print as (3, 5, 7).
    EXPECT_EQ(out, QStringLiteral("(3, 5, 7) %1 %2").arg(c.complex ? 4 : 2).arg(sizes));
    const std::vector<float> back = ReadFloats(path + ".f32");
    ASSERT_EQ(back.size(), v.size());
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(back[i], v[i]) << i;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(1024);
    // The header has its MAP tag at byte 208, followed by the machine stamp for little-endian
    // data. The explicit length 8 is needed because the literal contains zero bytes.
    EXPECT_EQ(head.mid(208, 8), QByteArray("MAP \x44\x44\x00\x00", 8));
  }
}

TEST(Image3DMrc, SaveNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("a.b"));
  std::unique_ptr<TImage3D> vol(new TImage3D(2, 2, 2, kRealArray, 90.0f));
  struct Case {
    const char* given;
    const char* written;
  };
  // Another extension is replaced, a missing one is added, and an existing one is kept whatever
  // its case. The dot in "a.b/v3" belongs to the directory and must not count as an extension.
  const Case cases[] = {{"vol.tif", "vol.mrc"}, {"v1", "v1.mrc"}, {"v2.MRC", "v2.MRC"}, {"a.b/v3", "a.b/v3.mrc"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(vol->Save(dir.filePath(c.given))) << c.given;
    EXPECT_TRUE(QFile::exists(dir.filePath(c.written))) << c.given;
    // The 1024-byte header and 8 voxels of 4 bytes make 1056 bytes.
    EXPECT_EQ(QFileInfo(dir.filePath(c.written)).size(), 1024 + 8 * 4) << c.given;
  }
  // Save does not create directories; a path that cannot be opened is reported by the return
  // value.
  EXPECT_FALSE(vol->Save(dir.filePath("missing/vol.mrc")));
}
