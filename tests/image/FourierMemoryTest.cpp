// Out of memory in the transforms and the two-image operations: a message, no
// result, and the images as they were. Pixel buffers come from the aligned array
// allocation, which this program replaces so that a test can make large requests fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "image/TImage.h"
#include "image/TwoImageOperations.h"
#include "tests/common/TestSupport.h"

namespace {
// Aligned array requests of at least this many bytes fail; 0: none fail.
std::atomic<std::size_t> gFailFrom{0};

void* Allocate(std::size_t bytes, std::align_val_t align) {
  const std::size_t a = static_cast<std::size_t>(align);
  const std::size_t limit = gFailFrom.load();
  if (limit && bytes >= limit) return nullptr;
  return std::aligned_alloc(a, (bytes + a - 1) / a * a + a);
}

struct FailLargeBuffers {
  explicit FailLargeBuffers(std::size_t bytes) { gFailFrom = bytes; }
  ~FailLargeBuffers() { gFailFrom = 0; }
};
}  // namespace

void* operator new[](std::size_t bytes, std::align_val_t align) {
  if (void* p = Allocate(bytes, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Allocate(bytes, align);
}
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
std::unique_ptr<TImage> Ramp(int w, int h) {
  std::vector<float> v(size_t(w) * size_t(h));
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(i % 97);
  return std::make_unique<TImage>(w, h, v.data());
}

bool SameImage(const TImage& image, const std::vector<float>& pixels, int w, int h) {
  return image.width == w && image.height == h && image.realSpace && !image.pixelArray->complex &&
         image.pixels == image.pixelArray->data &&
         std::vector<float>(image.pixels, image.pixels + size_t(w) * h) == pixels;
}
}  // namespace

TEST(ImageOutOfMemory, OperationsReportAndLeaveTheImagesAlone) {
  const int w = 128, h = 96;
  auto a = Ramp(w, h), b = Ramp(w, h), psf = Ramp(9, 9);
  const std::vector<float> pa(a->pixels, a->pixels + w * h), pb(b->pixels, b->pixels + w * h);
  const std::vector<float> pp(psf->pixels, psf->pixels + 81);
  a->unitKind = kImageNanometre;
  a->scaleX = a->scaleY = 0.5f;

  struct Case {
    const char* what;
    std::function<bool()> run;  // true when there is no result
  };
  const Case cases[] = {
      {"PS", [&] { a->PS(); return true; }},
      {"PowerSpectrum", [&] { return !std::unique_ptr<TImage>(a->PowerSpectrum()); }},
      {"FourierTransform", [&] { return !std::unique_ptr<TImage>(a->FourierTransform()); }},
      {"ForwardTransform", [&] { return !a->ForwardTransform(); }},
      {"Correlate", [&] { return !std::unique_ptr<TImage>(Correlate(a.get(), b.get())); }},
      {"CrossCorrelationImage", [&] { return !std::unique_ptr<TImage>(CrossCorrelationImage(a.get(), b.get())); }},
      {"Convolve", [&] { return !std::unique_ptr<TImage>(Convolve(a.get(), psf.get(), true)); }},
      {"DeConvolve", [&] { return !std::unique_ptr<TImage>(DeConvolve(a.get(), psf.get(), true)); }},
      {"angleOfRotation", [&] { return angleOfRotation(a.get(), b.get()) == 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessages().clear();
    bool empty = false;
    {
      // Any buffer of a whole image's floats fails.
      FailLargeBuffers fail(sizeof(float) * size_t(w) * h);
      empty = c.run();
    }
    EXPECT_TRUE(empty);
    ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
    EXPECT_TRUE(ScriptedMessages().messages()[0].startsWith("Memory Failure: Failed to allocate "));
    EXPECT_TRUE(SameImage(*a, pa, w, h));
    EXPECT_TRUE(SameImage(*b, pb, w, h));
    EXPECT_TRUE(SameImage(*psf, pp, 9, 9));
    EXPECT_EQ(a->unitKind, kImageNanometre);
    EXPECT_EQ(a->scaleX, 0.5f);
  }
  // With memory the same calls succeed.
  std::unique_ptr<TImage> t(a->FourierTransform());
  EXPECT_TRUE(t);
}
