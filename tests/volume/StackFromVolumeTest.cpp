// Stacks made from a volume's sections and from part of another stack, and
// one section of a volume as an image of its own.
#include <gtest/gtest.h>

#include <memory>

#include "../common/TestSupport.h"
#include "VolumeTestSupport.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"

namespace {

// A volume whose voxel (x, y, z) holds 100 z + 10 y + x (imaginary part: its
// negative when complex).
std::unique_ptr<TImage3D> PatternVolume(int nx, int ny, int nz, bool complex) {
  auto v = std::make_unique<TImage3D>(nx, ny, nz, complex ? kComplexArray : kRealArray, 90.0f);
  float* d = v->array->data;
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const int64_t i = (int64_t(z) * ny + y) * nx + x;
        const float value = float(100 * z + 10 * y + x);
        if (complex) {
          d[2 * i] = value;
          d[2 * i + 1] = -value;
        } else {
          d[i] = value;
        }
      }
  return v;
}

float Re(const TImage* image, int x, int y, bool complex) {
  const size_t i = size_t(y) * size_t(image->width) + size_t(x);
  return image->pixelArray->data[complex ? 2 * i : i];
}

TEST(StackFromVolume, GetImageCopiesOneSectionWithTheVolumesState) {
  struct Case {
    bool complex, realSpace;
  };
  for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(c.complex ? (c.realSpace ? "complex" : "complex, reciprocal space") : "real");
    auto volume = PatternVolume(4, 3, 5, c.complex);
    volume->isRealSpace = c.realSpace;
    std::unique_ptr<TImage> section(volume->GetImage(2));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->width, 4);
    EXPECT_EQ(section->height, 3);
    EXPECT_EQ(section->axisAngle, 90.0f);
    EXPECT_EQ(bool(section->pixelArray->complex), c.complex);
    EXPECT_EQ(section->realSpace, c.realSpace);
    EXPECT_EQ(section->pixelArray->storageMode, c.realSpace ? kRealSpaceStorage : kReciprocalSpaceStorage);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Re(section.get(), x, y, c.complex), float(200 + 10 * y + x));
    if (c.complex) EXPECT_EQ(section->pixelArray->data[1], -200.0f);
    // A copy: the volume keeps its voxels when the image changes.
    section->pixelArray->data[0] = 7.0f;
    EXPECT_EQ(volume->array->data[2 * 4 * 3 * (c.complex ? 2 : 1)], 200.0f);
  }
  auto volume = PatternVolume(2, 2, 2, false);
  for (int z : {-1, 2, 1000}) EXPECT_EQ(volume->GetImage(z), nullptr) << z;
}

TEST(StackFromVolume, OneSlicePerSectionInOrderWithTheZStep) {
  auto volume = PatternVolume(3, 2, 4, false);
  volume->scaleZ = 2.5f;
  StackPtr stack(new TImageStack(volume.get()));
  ASSERT_EQ(stack->Count(), 4);
  EXPECT_EQ(stack->sliceStep, 2.5f);
  for (int z = 0; z < 4; ++z) {
    TStackImage* s = stack->Slice(z);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stack, stack.get());
    EXPECT_EQ(s->GetObjectType(), TStackImage::kKind);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(Re(s, 2, 1, false), float(100 * z + 12));
  }
  // And back: the stack makes the same volume again.
  TImage3D again(stack.get());
  ASSERT_NE(again.array, nullptr);
  EXPECT_EQ(again.nz, 4);
  EXPECT_EQ(Floats(*again.array), Floats(*volume->array));
  // A volume without voxels gives an empty stack.
  TImage3D none(QStringLiteral("/nonexistent/none.mrc"));
  ScriptedMessages().clear();
  StackPtr empty(new TImageStack(&none));
  EXPECT_EQ(empty->Count(), 0);
}

// The box's right, bottom and back are inclusive for a stack; slices past the
// source's last are not there to take.
TEST(StackFromVolume, ASubVolumeOfAStackCopiesTheSlicesAndRectangleOfTheBox) {
  StackPtr source = PatternStack(3, 6, 5);
  source->currentPosition = 1;
  struct Case {
    const char* name;
    Volume box;
    bool whole;
    int slices, width, height, firstSlice, left, top;
  };
  const Case cases[] = {
      {"no box: every slice whole", Volume{}, true, 3, 6, 5, 0, 0, 0},
      {"inner box", Volume{1, 2, 0, 3, 4, 1}, false, 2, 3, 3, 0, 1, 2},
      {"front 2, back 4 of 3 slices: one", Volume{0, 0, 2, 5, 4, 4}, false, 1, 6, 5, 2, 0, 0},
      {"a single pixel", Volume{5, 4, 1, 5, 4, 1}, false, 1, 1, 1, 1, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackPtr part(new TImageStack(source.get(), c.whole ? nullptr : &c.box));
    ASSERT_EQ(part->Count(), c.slices);
    EXPECT_EQ(part->currentPosition, 1);
    for (int i = 0; i < c.slices; ++i) {
      TStackImage* s = part->Slice(i);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->stack, part.get());
      EXPECT_EQ(s->width, c.width);
      EXPECT_EQ(s->height, c.height);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          EXPECT_EQ(Re(s, x, y, false), float(100 * (c.firstSlice + i) + 10 * (c.top + y) + c.left + x));
    }
  }
  // A box reaching outside the slices: an empty stack and a message.
  for (const Volume box : {Volume{0, 0, 0, 6, 4, 2}, Volume{-1, 0, 0, 2, 2, 1}, Volume{0, 0, 3, 1, 1, 3},
                           Volume{2, 0, 0, 1, 1, 1}}) {
    ScriptedMessages().clear();
    StackPtr outside(new TImageStack(source.get(), &box));
    EXPECT_EQ(outside->Count(), 0);
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  }
}

}  // namespace
