// The image object: display rectangles, display modes, copies, statistics,
// naming and file identity, refresh, editing and refused inputs.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TObjectWindow.h"
#include "image/ImageScreen.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "tests/common/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro of its own, Clang answers through
// __has_feature. The Clang query sits in a nested #if because a compiler without __has_feature
// could not parse it in the #elif. The result decides whether the failed-allocation test at the
// end runs or skips.
#define IMAGE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMAGE_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

// A window of a given kind with a tag, as the image and graph windows are.
class TaggedWindow : public QWidget, public TObjectWindow, public TImageWindowLink {
 public:
  TaggedWindow(uint32_t kind, const char* tag) : kind_(kind), tag_(tag) {}
  uint32_t GetWindowKind() const override { return kind_; }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  QString WindowTagText() const override { return tag_; }
  void SetWindowImage(TImage* image) override { shown = image; }
  TImage* shown = nullptr;

 private:
  uint32_t kind_;
  QString tag_;
};

// The sheared rectangle worked out in double precision, independently of the image.
TRect Sheared(int w, int h, double angle) {
  // Angles above 90 are mirrored, so 120 shears like 60. acos(-1) supplies pi for the conversion
  // to radians.
  const double a = (angle <= 90 ? angle : 180 - angle) * std::acos(-1.0) / 180;
  // For 100 x 50 at 60 degrees: 50 * 0.5 + 100 = 125 wide, and 50 * 0.866 = 43.3, rounded to 43
  // high.
  return TRect(0, 0, int(std::lround(h * std::cos(a) + w)), int(std::lround(h * std::sin(a))));
}

// Element i holds i in row order, so pixel (x, y) has the value y * w + x and a misplaced pixel
// shows at once.
std::vector<float> Ramp(int w, int h) {
  std::vector<float> v(size_t(w) * size_t(h));
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(i);
  return v;
}

}  // namespace

TEST(ImageObject, DisplayRectangleIsShearedOnlyForAnglesAwayFrom90) {
  struct Case { float angle; TRect rect; };
  // The 60 and 120 degree rectangles are worked out by hand. The 45 and 30 degree ones come from
  // the helper, which is itself checked against a hand-worked value after the loop.
  const Case cases[] = {
      {90.0f, TRect(0, 0, 100, 50)},
      {90.005f, TRect(0, 0, 100, 50)},  // within 0.01: orthogonal
      {60.0f, TRect(0, 0, 125, 43)},
      {120.0f, TRect(0, 0, 125, 43)},
      {45.0f, Sheared(100, 50, 45)},
      {30.0f, Sheared(100, 50, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TImage image(100, 50, nullptr, c.angle);
    EXPECT_EQ(image.bounds, c.rect);
    EXPECT_EQ(image.DisplayRectangle(), c.rect);
  }
  EXPECT_EQ(Sheared(100, 50, 60), TRect(0, 0, 125, 43));
  // The window's query compares exactly; a Fourier-space image is never sheared.
  TImage fourier(100, 50, nullptr, 60.0f);
  // The flag is flipped on one and the same image, so the rectangle has to follow realSpace at the
  // time of the call rather than what the constructor worked out.
  fourier.realSpace = false;
  EXPECT_EQ(fourier.getImageRect(), TRect(0, 0, 100, 50));
  fourier.realSpace = true;
  EXPECT_EQ(fourier.getImageRect(), TRect(0, 0, 125, 43));
}

TEST(ImageObject, OneRowImagesAreGraphsAndCopiesByPointerKeepTheirMode) {
  // The last three fields are the modes expected of the image itself, of a copy made through a
  // pointer and of a copy made through a reference.
  struct Case { int w, h, type; int mode, pointerCopy, referenceCopy; };
  const Case cases[] = {
      {5, 1, kFloatData, kDisplayRealRowGraph, kDisplayRealRowGraph, kDisplayImageWindow},
      {5, 1, kComplexFloatData, kDisplayComplexRowGraph, kDisplayComplexRowGraph, kDisplayImageWindow},
      {5, 2, kFloatData, kDisplayImageWindow, kDisplayImageWindow, kDisplayImageWindow},
      {5, 2, kComplexDoubleData, kDisplayImageWindow, kDisplayImageWindow, kDisplayImageWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " type " << c.type);
    TImage image(c.w, c.h, nullptr, 90.0f, c.type);
    EXPECT_EQ(image.displayMode, c.mode);
    // The two copies differ only in whether the source is passed by address or by reference. A
    // null region takes the whole image, so a 5 x 1 source stays a row graph in the first and
    // becomes an image window in the second.
    EXPECT_EQ(TImage(&image, nullptr).displayMode, c.pointerCopy);
    EXPECT_EQ(TImage(image, nullptr).displayMode, c.referenceCopy);
    // Right and bottom are exclusive, so this cuts a 3 x 1 strip. One row makes a graph even when
    // the 5 x 2 source is shown as an image window.
    TRect row(1, 0, 4, 1);
    EXPECT_EQ(TImage(&image, &row).displayMode, image.isComplex ? kDisplayComplexRowGraph : kDisplayRealRowGraph);
  }
  TArray row(7, 1, kRealArray, nullptr);
  EXPECT_EQ(TImage(&row, 90.0f).displayMode, kDisplayRealRowGraph);
}

TEST(ImageObject, CopiesHaveTheGreyPaletteNoNameAndNoFile) {
  std::vector<float> data = Ramp(8, 6);
  TImage source(8, 6, data.data(), 60.0f);
  RGBColorF reds[256];
  // 257 spreads 0..255 over the full 16-bit range, since 255 * 257 = 65535. Only red is set, so
  // the blue component tells this palette from the grey one.
  for (int i = 0; i < 256; ++i) reds[i] = RGBColorF{float(i * 257), 0.0f, 0.0f};
  source.SetPalette(reds, 256);
  source.paletteKind = 5;
  source.SetFilePath("/data/images/scan.001.tif");
  source.unitKind = kImageNanometre;
  source.scaleX = 0.25f;
  // The tag and the two flags below get the opposite of what a fresh copy must have, so a copy
  // that merely took them over would fail.
  source.windowTag = 7;
  source.isDisplayed = true;
  source.modified = false;

  TRect part(2, 1, 6, 5);
  // All three ways of copying go through the same checks: whole by pointer, whole by reference,
  // and a region.
  TImage byPointer(&source, nullptr), byReference(source, nullptr), region(&source, &part);
  for (TImage* copy : {&byPointer, &byReference, &region}) {
    EXPECT_TRUE(copy->name.isEmpty());
    EXPECT_TRUE(copy->filePath.isEmpty());
    EXPECT_FALSE(copy->hasFile);
    EXPECT_EQ(copy->paletteKind, 1);
    ASSERT_NE(copy->palette, nullptr);
    for (int i : {0, 1, 128, 255}) {
      EXPECT_EQ(copy->palette->colours[i].red, float(i * 257));
      EXPECT_EQ(copy->palette->colours[i].blue, float(i * 257));
    }
    EXPECT_EQ(copy->windowTag, -1);
    EXPECT_FALSE(copy->isDisplayed);
    EXPECT_TRUE(copy->modified);
    EXPECT_EQ(copy->window, nullptr);
    // Calibration does travel with the pixels, unlike the name, file, palette, tag and window
    // checked above.
    EXPECT_EQ(copy->unitKind, kImageNanometre);
    EXPECT_EQ(copy->scaleX, 0.25f);
    EXPECT_EQ(copy->GetObjectType(), FourCC("imag"));
  }
  // A whole copy keeps the sheared axes, while a cut region always gets orthogonal ones here, even
  // from a 60 degree source.
  EXPECT_EQ(byPointer.axisAngle, 60.0f);
  EXPECT_EQ(region.axisAngle, 90.0f);
  // The source keeps its own palette and file.
  EXPECT_EQ(source.palette->colours[255].blue, 0.0f);
  EXPECT_TRUE(source.hasFile);
}

TEST(ImageObject, RegionCopyScalesTheExtentsByTheRegion) {
  TImage source(512, 512, nullptr, 75.0f);
  source.sizeX = 102.4f;
  source.sizeY = 51.2f;
  // The offset and the zero-mean flag are set so that their reset in the region can be seen. A
  // part of a zero-mean image need not have zero mean itself.
  source.offsetX = 3.0f;
  source.meanIsZero = true;
  TRect part(0, 0, 256, 128);
  TImage region(&source, &part);
  EXPECT_EQ(region.Width(), 256);
  EXPECT_EQ(region.Height(), 128);
  // The region has 256 of 512 columns and 128 of 512 rows, so the extents shrink by 2 and by 4, to
  // 51.2 and 12.8. The pixel size stays the same that way.
  EXPECT_FLOAT_EQ(region.sizeX, 102.4f / 2);
  EXPECT_FLOAT_EQ(region.sizeY, 51.2f / 4);
  EXPECT_EQ(region.axisAngle, 90.0f);
  EXPECT_EQ(region.bounds, TRect(0, 0, 256, 128));
  EXPECT_EQ(region.offsetX, 0.0f);
  EXPECT_FALSE(region.meanIsZero);
  EXPECT_EQ(region.displayMode, kDisplayImageWindow);
}

TEST(ImageObject, RegionOfAFourierSpaceImageIsCopiedAsTheWindowShowsIt) {
  // An 8 x 6 array in reciprocal-space order: element (h, k) holds 10 k + h.
  // The window shows pixel (x, y) at element (x - 4, y - 3), wrapped.
  for (bool complex : {false, true}) {
    SCOPED_TRACE(complex);
    TImage source(8, 6, nullptr, 90.0f, complex ? kComplexFloatData : kFloatData);
    TArray& a = *source.pixelArray;
    for (int k = 0; k < 6; ++k)
      for (int h = 0; h < 8; ++h) {
        float* v = a.GetRealHK(h, k);
        v[0] = float(10 * k + h);
        // The imaginary part is the negated real part, so swapped or dropped components are
        // noticed.
        if (complex) v[1] = -float(10 * k + h);
      }
    // Changing the mode moves no data. The values written above stay where they are and are only
    // read in another order from here on.
    a.storageMode = kReciprocalSpaceStorage;
    source.realSpace = false;

    // A 5 x 4 part that crosses the centre on both axes, so the copy has to wrap: its columns come
    // from h = 6, 7, 0, 1, 2 and its rows from k = 4, 5, 0, 1.
    TRect part(2, 1, 7, 5);
    TImage region(&source, &part);
    ASSERT_EQ(region.Width(), 5);
    ASSERT_EQ(region.Height(), 4);
    // The copy is already in display order, so its element (x, y) can be read below without any
    // wrapping.
    EXPECT_EQ(region.pixelArray->storageMode, kRealSpaceStorage);
    EXPECT_TRUE(region.realSpace);
    EXPECT_EQ(region.isComplex, complex);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // C++ keeps the sign of the dividend in %, hence the added period and second %. For x = 0,
        // -2 % 8 is -2 and becomes 6; for y = 0, -2 becomes 4, so the first pixel holds 46.
        const int h = ((x + 2 - 4) % 8 + 8) % 8, k = ((y + 1 - 3) % 6 + 6) % 6;
        const float* v = region.pixelArray->GetRealHK(x, y);
        EXPECT_EQ(v[0], float(10 * k + h)) << x << "," << y;
        if (complex) EXPECT_EQ(v[1], -float(10 * k + h));
      }
  }
}

TEST(ImageObject, StatisticsAreThoseOfTheModuliAndStoredInTheArray) {
  const float pairs[] = {3, 4, 0, 0, -6, 8, 0, -5};  // moduli 5, 0, 10, 5
  TImage image(2, 2, pairs, 90.0f, kComplexFloatData);
  EXPECT_EQ(image.minValue, 0.0f);
  EXPECT_EQ(image.maxValue, 10.0f);
  EXPECT_DOUBLE_EQ(image.mean, 5.0);
  EXPECT_DOUBLE_EQ(image.standardDeviation, std::sqrt(12.5));  // (0 + 25 + 25 + 0) / 4
  // The array gets the same figures as the image, so code that works on the array alone sees them
  // too.
  EXPECT_EQ(image.pixelArray->max, 10.0f);
  EXPECT_DOUBLE_EQ(image.pixelArray->mean, 5.0);

  // With no elements the extremes keep the start values of the search, minimum above maximum, and
  // the mean and deviation are NaN.
  TImage empty(0, 3);
  empty.SetMeanAndStandardDeviation();
  EXPECT_EQ(empty.minValue, 1e30f);
  EXPECT_EQ(empty.maxValue, -1e30f);
  EXPECT_TRUE(std::isnan(empty.mean));
  EXPECT_TRUE(std::isnan(empty.standardDeviation));

  // An image made from a name alone ends with the same extremes but with 0 for mean and deviation,
  // so the two pixel-less cases must be told apart.
  TImage noPixels(QString("x"));
  noPixels.SetMeanAndStandardDeviation();
  EXPECT_EQ(noPixels.mean, 0.0);
  EXPECT_EQ(noPixels.standardDeviation, 0.0);
  EXPECT_EQ(noPixels.minValue, 1e30f);
  EXPECT_EQ(noPixels.maxValue, -1e30f);
}

TEST(ImageObject, FilePathNamesTheImageByItsBaseName) {
  TImage image(2, 2);
  // Only the last suffix is dropped for the name: "scan.001.tif" gives "scan.001", not "scan".
  image.SetFilePath("/tmp/run/scan.001.tif");
  EXPECT_EQ(image.name, "scan.001");
  EXPECT_EQ(image.filePath, "/tmp/run/scan.001.tif");
  EXPECT_EQ(image.fileInfo.fileName(), "scan.001.tif");
  EXPECT_TRUE(image.hasFile);
}

TEST(ImageObject, NamingRetitlesOnlyImageAndGraphWindowsWithTheirTag) {
  struct Case { uint32_t kind; bool retitled; };
  for (Case c : {Case{FourCC("iwnd"), true}, Case{FourCC("igrf"), true}, Case{FourCC("iTbl"), false},
                 Case{FourCC("CryW"), false}}) {
    SCOPED_TRACE(c.kind);
    TaggedWindow window(c.kind, "A3");
    // A known title beforehand shows that windows of the other kinds are left untouched rather
    // than cleared.
    window.setWindowTitle("old");
    TImage image(2, 2);
    image.window = &window;
    image.SetName(QString("lattice"));
    EXPECT_EQ(image.name, "lattice");
    EXPECT_EQ(window.windowTitle(), c.retitled ? "A3 : lattice" : "old");
    image.SetName("tilt \xc2\xb0");  // UTF-8
    EXPECT_EQ(image.name, QString::fromUtf8("tilt \xc2\xb0"));
    if (c.retitled) EXPECT_EQ(window.windowTitle(), QString::fromUtf8("A3 : tilt \xc2\xb0"));
    // The cast selects the C string overload. Null counts as an empty name, and the title still
    // gets its tag and separator.
    image.SetName(static_cast<const char*>(nullptr));
    EXPECT_TRUE(image.name.isEmpty());
    if (c.retitled) EXPECT_EQ(window.windowTitle(), "A3 : ");
    // The image is destroyed before the window, which lives on the stack, so it is detached first
    // and its destructor finds no window to deal with.
    image.window = nullptr;
  }
}

TEST(ImageObject, InfoTextIsCutAt255Characters) {
  TImage image(12, 34);
  image.SetName(QString("grain"));
  // The caller's buffer takes at most 255 characters and the terminating null.
  char text[256];
  image.GetObjectInfoText(text);
  EXPECT_STREQ(text, "Image: \ngrain\nWidth=12\nHeight=34");
  image.SetName(QString(250, 'n'));
  // Filling the buffer wipes the earlier text and its terminator, so the length measured below
  // comes from this call alone.
  std::memset(text, 'x', sizeof text);
  image.GetObjectInfoText(text);
  EXPECT_EQ(std::strlen(text), 255u);
  // The heading "Image: " with its line break takes 8 characters, which leaves 247 of the 250
  // letters. The width and height lines are lost altogether.
  EXPECT_EQ(std::string(text), "Image: \n" + std::string(247, 'n'));
}

TEST(ImageObject, UpdateWaitsForTheFirstDrawingThenFollowsTheArray) {
  TImage image(10, 10, nullptr, 60.0f);
  // The array is resized behind the image's back. Until Update runs, the image still has its old
  // sides.
  image.pixelArray->ReSize(20, 8);
  image.Update(true);
  EXPECT_EQ(image.Width(), 10);  // not drawn yet: nothing changes
  EXPECT_FALSE(image.sizeChanged);
  image.isDisplayed = true;
  image.Update(true);
  EXPECT_EQ(image.Width(), 20);
  EXPECT_EQ(image.Height(), 8);
  EXPECT_TRUE(image.sizeChanged);
  EXPECT_EQ(image.bounds, Sheared(20, 8, 60));
  // The image keeps its own pointer to the array's buffer. A resize can move that buffer, so
  // Update has to fetch the pointer again.
  EXPECT_EQ(image.pixels, image.pixelArray->data);
}

TEST(ImageObject, AssignmentTakesThePixelsAndCalibrationButKeepsItsOwnIdentity) {
  std::vector<float> data = Ramp(4, 3);
  TImage source(4, 3, data.data(), 60.0f);
  source.scaleX = 0.5f;
  source.unitKind = kImageAngstrom;
  TImage same(4, 3);
  same.SetName(QString("kept"));
  // The offset is set only on the target and must survive, while scale, unit and axis angle are
  // taken from the source.
  same.offsetX = 7.0f;
  same = source;
  EXPECT_EQ(same.name, "kept");
  EXPECT_EQ(same.offsetX, 7.0f);
  EXPECT_EQ(same.scaleX, 0.5f);
  EXPECT_EQ(same.axisAngle, 60.0f);
  // In the 4 x 3 ramp, pixel (3, 2) is 2 * 4 + 3 = 11.
  EXPECT_EQ(same.Pixel(3, 2), 11.0f);
  // A target of another size takes the source's array too, so its sizes and
  // pixels agree (reading 6 x 5 from the old 2 x 2 would run off the end).
  std::vector<float> big = Ramp(6, 5);
  TImage larger(6, 5, big.data());
  TImage small(2, 2);
  small = larger;
  EXPECT_EQ(small.Width(), 6);
  ASSERT_EQ(small.pixelArray->count, 30);
  // The last pixel of the 6 x 5 ramp is 4 * 6 + 5 = 29. It can be read only if the array has grown
  // together with the sides.
  EXPECT_EQ(small.Pixel(5, 4), 29.0f);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(ImageObject, EditNeedsAWindowAndRepaintsItWhenAccepted) {
  // The lambda captures nothing, so what it counts and answers must be static.
  static int runs = 0;
  static bool answer = false;
  // Statics outlive the test body, so they are reset in case the test is repeated in one process.
  runs = 0;
  SetImageEditRunner([](TImage*) { ++runs; return answer; });
  TImage image(3, 3);
  // Without a window the runner is not reached at all. The user gets a message instead.
  image.Edit();
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("shown in a window"));

  TaggedWindow window(FourCC("iwnd"), "A0");
  image.window = &window;
  answer = true;
  image.Edit();
  EXPECT_EQ(runs, 1);
  image.window = nullptr;
  // The runner is global, so it is removed again lest later tests call this lambda.
  SetImageEditRunner(nullptr);
}

TEST(ImageObject, ANullArrayOrOversizedSidesAreRefusedWithAMessage) {
  // The casts pick the array constructors; a bare nullptr would not say which pointer is meant.
  EXPECT_THROW(TImage(static_cast<const TArray*>(nullptr), 90.0f), std::invalid_argument);
  EXPECT_THROW(TImage(nullptr, static_cast<const TArray*>(nullptr), 90.0f), std::invalid_argument);
  // 40000 is more than a signed 16-bit side can hold, which ends at 32767. One row is enough, so
  // the limit is on each side and not on the pixel count.
  TArray wide(40000, 1, kRealArray, nullptr);
  EXPECT_THROW(TImage(&wide, 90.0f), std::invalid_argument);
  EXPECT_THROW(TImage(wide, nullptr), std::invalid_argument);
  EXPECT_THROW(TImage(40000, 2), std::invalid_argument);
  const auto messages = ScriptedMessages().messages();
  // Each refused constructor leaves exactly one message, in call order: index 0 belongs to the
  // first null array and index 2 to the 40000 x 1 array.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_TRUE(messages[0].contains("pixel array"));
  EXPECT_TRUE(messages[2].contains("40000 x 1"));

  // An array grown past the 16-bit sides is not shown with cut sizes.
  ScriptedMessages().clear();
  TImage image(4, 4);
  // Update ignores an image that has not been drawn, so without this flag the refusal would never
  // be reached.
  image.isDisplayed = true;
  image.pixelArray->ReSize(33000, 1);
  image.Update(true);
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST(ImageObject, AFailedAllocationLeavesTheImageAsItWasWithAMessage) {
#ifdef IMAGE_TEST_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer ends the process on a failed allocation";
#else
  TImage image(2048, 2048);  // 16 MB of floats
  // A marker value that shows at the end whether the old pixels survived both failed calls.
  image.pixels[5] = 3.0f;
  std::vector<float> complexData(size_t(2) * 2048 * 2048, 1.0f);  // 32 MB, made before the limit
  TImage larger(4096, 2048);
  // Half of the larger image is 4096 x 1024 floats, 16 MB, which is still twice the room left
  // below.
  TRect half(0, 0, 4096, 1024);

  // Room for little more than what is mapped now: the next 32 MB buffer fails.
  QFile statm("/proc/self/statm");
  ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
  // The first field of statm is the total mapped size, counted in pages.
  const long pages = statm.readAll().split(' ').value(0).toLong();
  ASSERT_GT(pages, 0);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  // Only the soft limit is changed in the copy. The hard limit stays as it was, so the process may
  // raise the soft one again.
  rlimit tight = old;
  // The limit is in bytes: the pages mapped now plus 8 MB. That leaves room for small allocations
  // but not for a 16 or 32 MB buffer.
  tight.rlim_cur = rlim_t(pages) * rlim_t(getpagesize()) + (rlim_t(8) << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  image.SetData(complexData.data(), kComplexFloatData, false);
  image = larger;
  // The outcome is only noted here and checked after the limit is lifted, since a failing check
  // needs memory for its own message.
  bool regionThrew = false;
  try {
    TImage region(&larger, &half);
  } catch (const std::bad_alloc&) {
    regionThrew = true;
  }
  // The limit holds for the whole process, so it must be restored before anything else is checked
  // or run.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);

  EXPECT_TRUE(regionThrew);
  // A failed SetData must not leave the type half changed: image and array both still say real,
  // matching the old buffer.
  EXPECT_FALSE(image.isComplex);
  EXPECT_FALSE(image.pixelArray->complex);
  EXPECT_EQ(image.Width(), 2048);
  EXPECT_EQ(image.pixelArray->count, 2048 * 2048);
  EXPECT_EQ(image.pixels[5], 3.0f);
  // SetData and the assignment say so; the constructor throws and leaves the
  // message to its caller.
  const auto messages = ScriptedMessages().messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const QString& m : messages) EXPECT_EQ(m, "Out of Memory");
#endif
}
