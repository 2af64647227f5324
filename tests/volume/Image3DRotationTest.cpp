// Turning a whole volume about its axes: the image takes the turned voxels with their
// new sizes, calibrated sizes and scales, and shows section 0; the section's context
// menu asks for the angle and turns the volume it belongs to.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <functional>
#include <memory>
#include <vector>

#include "../common/TestSupport.h"
#include "volume/TImage3D.h"

namespace {

constexpr int kNx = 64, kNy = 64, kNz = 32;

// Voxel (x, y, z) holds a value that names it.
float Tag(int x, int y, int z) { return float(x + 100 * y + 10000 * z); }

std::unique_ptr<TImage3D> Tagged() {
  std::vector<float> v(size_t(kNx) * kNy * kNz);
  for (int z = 0; z < kNz; ++z)
    for (int y = 0; y < kNy; ++y)
      for (int x = 0; x < kNx; ++x) v[x + kNx * (y + kNy * z)] = Tag(x, y, z);
  auto vol = std::make_unique<TImage3D>(kNx, kNy, kNz, v.data(), kFloatData, 90.0f, false);
  // Voxels of 0.5 x 0.25 x 2 nm.
  vol->scaleX = 0.5f, vol->scaleY = 0.25f, vol->scaleZ = 2.0f;
  vol->sizeX = 32.0f, vol->sizeY = 16.0f, vol->sizeZ = 64.0f;
  vol->SetCurrentPosition(7);
  return vol;
}

float At(const TImage3D& v, int x, int y, int z) { return v.array->data[x + v.nx * (y + v.ny * z)]; }

struct QuarterTurn {
  const char* axis;
  std::function<void(TImage3D&)> turn;
  int nx, ny, nz;
  float sizeX, sizeY, sizeZ;
  // The old voxel that the new voxel (x, y, z) holds, traced by hand from the axis
  // matrix about the centres (n - 1) / 2: about x, +y goes to -z; about y, +z goes
  // to -x; about z, +x goes to -y.
  std::function<float(int, int, int)> source;
};

const std::vector<QuarterTurn>& QuarterTurns() {
  static const std::vector<QuarterTurn> turns = {
      {"x", [](TImage3D& v) { v.RotateAboutX(90); }, 64, 32, 64, 32, 64, 16,
       [](int x, int y, int z) { return Tag(x, 63 - z, y); }},
      {"y", [](TImage3D& v) { v.RotateAboutY(90); }, 32, 64, 64, 64, 16, 32,
       [](int x, int y, int z) { return Tag(z, y, 31 - x); }},
      {"z", [](TImage3D& v) { v.RotateAboutZ(90); }, 64, 64, 32, 16, 32, 64,
       [](int x, int y, int z) { return Tag(63 - y, x, z); }},
  };
  return turns;
}

}  // namespace

TEST(Image3DRotation, QuarterTurnsAboutEachAxis) {
  for (const QuarterTurn& t : QuarterTurns()) {
    SCOPED_TRACE(t.axis);
    auto vol = Tagged();
    t.turn(*vol);
    ASSERT_NE(vol->array, nullptr);
    EXPECT_EQ(vol->nx, t.nx);
    EXPECT_EQ(vol->ny, t.ny);
    EXPECT_EQ(vol->nz, t.nz);
    EXPECT_EQ(vol->array->nx, t.nx);
    EXPECT_EQ(vol->array->ny, t.ny);
    EXPECT_EQ(vol->array->nz, t.nz);
    // The calibrated box turns with the voxels (cos 90 in single precision is not
    // exactly 0), and the scales follow the new sizes.
    EXPECT_NEAR(vol->sizeX, t.sizeX, 1e-4);
    EXPECT_NEAR(vol->sizeY, t.sizeY, 1e-4);
    EXPECT_NEAR(vol->sizeZ, t.sizeZ, 1e-4);
    EXPECT_FLOAT_EQ(vol->scaleX, vol->sizeX / t.nx);
    EXPECT_FLOAT_EQ(vol->scaleY, vol->sizeY / t.ny);
    EXPECT_FLOAT_EQ(vol->scaleZ, vol->sizeZ / t.nz);
    EXPECT_EQ(vol->currentSection, 0);
    // A voxel traced by hand, then every voxel.
    if (t.axis[0] == 'z') EXPECT_EQ(At(*vol, 10, 20, 5), Tag(43, 10, 5));
    if (t.axis[0] == 'x') EXPECT_EQ(At(*vol, 10, 20, 5), Tag(10, 58, 20));
    if (t.axis[0] == 'y') EXPECT_EQ(At(*vol, 10, 20, 5), Tag(5, 20, 21));
    int wrong = 0;
    for (int z = 0; z < t.nz; ++z)
      for (int y = 0; y < t.ny; ++y)
        for (int x = 0; x < t.nx; ++x) wrong += At(*vol, x, y, z) != t.source(x, y, z);
    EXPECT_EQ(wrong, 0);
    // The section shown is the new array's first one.
    TSectionImage* section = vol->SectionImage();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->pixelArray->data, vol->array->data);
    EXPECT_EQ(section->pixelArray->width, t.nx);
    EXPECT_EQ(section->pixelArray->height, t.ny);
  }
}

TEST(Image3DRotation, FourQuarterTurnsGiveTheVolumeBack) {
  auto vol = Tagged();
  const std::vector<float> before(vol->array->data, vol->array->data + vol->array->FloatCount());
  for (int i = 0; i < 4; ++i) vol->RotateAboutY(90);
  EXPECT_EQ(vol->nx, kNx);
  EXPECT_EQ(vol->nz, kNz);
  EXPECT_EQ(std::vector<float>(vol->array->data, vol->array->data + vol->array->FloatCount()), before);
}

TEST(Image3DRotation, ContextMenuAsksForTheAngle) {
  auto vol = Tagged();
  ScriptedMessages().clear();
  std::unique_ptr<QMenu> menu(vol->SectionImage()->MakeContextMenu());
  QAction* aboutZ = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Rotate Volume About Z Axis...")) aboutZ = a;
  ASSERT_NE(aboutZ, nullptr);
  // Cancelled: nothing turns.
  vol->sectionImage->ActOnContextMenu(aboutZ);
  EXPECT_EQ(vol->currentSection, 7);
  EXPECT_EQ(At(*vol, 10, 20, 5), Tag(10, 20, 5));
  // 90 degrees: the same volume as the direct call.
  ScriptedMessages().floatAnswers.push_back(90.0);
  vol->sectionImage->ActOnContextMenu(aboutZ);
  EXPECT_EQ(At(*vol, 10, 20, 5), Tag(43, 10, 5));
  EXPECT_EQ(vol->currentSection, 0);
  ASSERT_NE(vol->sectionImage, nullptr);
  EXPECT_EQ(vol->sectionImage->volume, vol.get());
}

TEST(Image3DRotation, FortyFiveDegreesGrowsTheSectionAndKeepsTheCentre) {
  std::vector<float> v(125, 0.0f);
  v[2 + 5 * (2 + 5 * 2)] = 7.0f;
  TImage3D vol(5, 5, 5, v.data(), kFloatData, 90.0f, false);
  vol.RotateAboutX(45);
  EXPECT_EQ(vol.nx, 5);
  EXPECT_EQ(vol.ny, 7);
  EXPECT_EQ(vol.nz, 7);
  EXPECT_FLOAT_EQ(At(vol, 2, 3, 3), 7.0f);
}
