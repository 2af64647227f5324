// The graph window: curves and ranges taken from its image, the colour walk,
// window geometry and tags, the plot rectangles and mappings, appended graphs,
// and the images it must not free.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "core/Colors.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"
#include "tests/common/TestSupport.h"

namespace {

// Windows are deleted at the end of each test, whatever happens in it.
struct WindowDeleter {
  void operator()(TGraphWindow* w) const { delete w; }
};
using GraphPtr = std::unique_ptr<TGraphWindow, WindowDeleter>;

// The new image belongs to the caller. Tests either pass it to a window, which then takes it over,
// or hold it in a unique_ptr when it is just an argument of AddGraph. Column j lies at x = origin
// + j * scale, so scale 0.5 and origin 10 put column 1023 at 521.5.
TImage* RowImage(const std::vector<float>& values, float scale = 1.0f, float origin = 0.0f) {
  auto* image = new TImage(int(values.size()), 1, values.data(), 90.0f, kFloatData);
  image->scaleX = scale;
  image->offsetX = origin;
  return image;
}

// The callback takes the column first and the row second. It is a plain function pointer, so a
// lambda passed here must not capture anything. The display type set below makes each row a curve
// of its own.
TImage* RowsImage(int w, int h, float (*value)(int j, int i)) {
  std::vector<float> v(size_t(w) * size_t(h));
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) v[size_t(i) * size_t(w) + size_t(j)] = value(j, i);
  auto* image = new TImage(w, h, v.data(), 90.0f, kFloatData);
  image->SetDisplayType(kDisplayRealRowGraph);
  return image;
}

// Hue as a fraction of the colour circle, from 0 up to 1. Qt gives -1 for a grey, which has no
// hue, so the colours compared through this must be saturated.
double HueOf(const RGBColorF& c) {
  QColor q;
  ConvertRGBColorToQColor(&c, &q);
  return q.hsvHueF();
}

// Distance between two hues on the colour circle.
double HueDistance(double a, double b) {
  // Both hues must lie in 0 to 1. For 0.95 and 0.05 the plain difference is 0.9, but the way round
  // through red is 0.1, and the shorter way is returned.
  double d = std::fabs(a - b);
  return std::min(d, 1.0 - d);
}

// graphData holds the x rows of the curves first and then their y rows, each row graphData->width
// floats long. With 2 curves of 200 points, point 99 of curve 1 has its x at 1 * 200 + 99 = 299
// and its y at (2 + 1) * 200 + 99 = 699.
float X(const TGraphWindow& w, int curve, int j) { return w.graphData->data[size_t(curve) * w.graphData->width + j]; }
float Y(const TGraphWindow& w, int curve, int j) {
  return w.graphData->data[size_t(w.numGraphs + curve) * w.graphData->width + j];
}

// A stack that owns its slices and counts how often it is told to delete itself. It must be made
// with new, since DeleteAll ends in delete this, and the counter must outlive it, so the tests
// keep the counter in a local declared before the window.
class FakeOwner : public TImageVolumeOwner {
 public:
  std::vector<TImage*> slices;
  int* deleted;
  explicit FakeOwner(int* counter) : deleted(counter) {}
  ~FakeOwner() override {
    for (TImage* s : slices) delete s;
  }
  unsigned ImageKind() const override { return 0x73746B49; }
  int Depth() const override { return int(slices.size()); }
  float ZStep() const override { return 1.0f; }
  int CurrentPosition() const override { return 0; }
  void ShowPosition(int) override {}
  void DeleteAll() override {
    ++*deleted;
    // The slices let go of their window before they are freed, because the call may come from that
    // very window while it is closing.
    for (TImage* s : slices) s->window = nullptr;
    // This runs the destructor, which frees the slices. No member may be touched afterwards, so
    // the count above has to come first.
    delete this;
  }
};

}  // namespace

TEST(GraphWindow, OneRowImageGivesOneFilledCurveOverItsCalibratedRange) {
  std::vector<float> v(1024);
  // The angle runs to about 10.2 radians, more than a full period, so the values span roughly -2
  // to 4.
  for (int j = 0; j < 1024; ++j) v[size_t(j)] = float(std::sin(j * 0.01) * 3.0 + 1.0);
  const float lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
  GraphPtr w(new TGraphWindow(RowImage(v, 0.5f, 10.0f), nullptr));
  ASSERT_EQ(w->numGraphs, 1);
  EXPECT_EQ(w->graphProperties[0].drawMode, 0);
  EXPECT_FLOAT_EQ(w->dataXMin, 10.0f);
  EXPECT_FLOAT_EQ(w->dataXMax, 10.0f + 1023 * 0.5f);
  EXPECT_FLOAT_EQ(w->displayXMin, 10.0f);
  EXPECT_FLOAT_EQ(w->displayXMax, 521.5f);
  EXPECT_FLOAT_EQ(w->dataYMin, lo);
  EXPECT_FLOAT_EQ(w->dataYMax, hi);
  // The y range shown gets a margin of a twentieth of the data's span at each end, here about 0.3.
  // The x range gets none, so its display and data limits agree.
  const double g = (double(hi) - double(lo)) / 20.0;
  EXPECT_NEAR(w->displayYMax, hi + g, 1e-5);
  EXPECT_NEAR(w->displayYMin, lo - g, 1e-5);
  EXPECT_EQ(w->width(), 1024);
  EXPECT_EQ(w->height(), 400);
  for (int j : {0, 1, 511, 1023}) {
    EXPECT_FLOAT_EQ(X(*w, 0, j), 10.0f + 0.5f * j);
    EXPECT_FLOAT_EQ(Y(*w, 0, j), v[size_t(j)]);
  }
}

// 200 points give the minimum width of 600, while the 1024 points of the test above give a window
// 1024 pixels wide. The height is 400 in both.
TEST(GraphWindow, NarrowGraphsAreSixHundredPixelsWide) {
  GraphPtr w(new TGraphWindow(RowImage(std::vector<float>(200, 1.0f)), nullptr));
  EXPECT_EQ(w->width(), 600);
  EXPECT_EQ(w->height(), 400);
}

TEST(GraphWindow, ConstantCurvesGetAWidenedRange) {
  struct Case {
    float value, min, max;
  };
  // Equal ends: 0 gives +-0.05; otherwise max + 5 % |max| and min - 5 % of the new |max|.
  const Case cases[] = {{0.0f, -0.05f, 0.05f}, {2.0f, 2.0f - 0.05f * 2.1f, 2.1f}, {-2.0f, -2.0f - 0.05f * 1.9f, -1.9f}};
  // The order of widening shows in the numbers: the maximum moves first and the minimum then uses
  // the moved one. For -2 the maximum becomes -2 + 0.1 = -1.9, and the minimum -2 - 0.05 * 1.9 =
  // -2.095, not -2.1.
  for (const Case& c : cases) {
    GraphPtr w(new TGraphWindow(RowImage(std::vector<float>(50, c.value)), nullptr));
    EXPECT_NEAR(w->displayYMin, c.min, 1e-6) << c.value;
    EXPECT_NEAR(w->displayYMax, c.max, 1e-6) << c.value;
  }
  // The same case as 2 in the table, but against written-out numbers, so that a slip in the
  // table's own formulas would show: 2 - 0.105 = 1.895.
  GraphPtr two(new TGraphWindow(RowImage(std::vector<float>(50, 2.0f)), nullptr));
  EXPECT_NEAR(two->displayYMin, 1.895, 1e-6);
  EXPECT_NEAR(two->displayYMax, 2.1, 1e-6);
}

TEST(GraphWindow, RowsOfAnImageGetEvenlySpreadHuesFromTheDefaultBlue) {
  GraphPtr w(new TGraphWindow(RowsImage(64, 4, [](int j, int i) { return float(i * 100 + j); }), nullptr));
  ASSERT_EQ(w->numGraphs, 4);
  EXPECT_EQ(w->graphColors[0], (RGBColorF{0.0f, 0.0f, 35980.0f}));
  const double first = 240.0 / 360.0;  // pure blue
  for (int i = 0; i < 4; ++i) {
    // Four curves step by a quarter of the circle: 240, 330, 60 and 150 degrees. The third passes
    // the end, 0.667 + 0.5 = 1.167, and fmod brings it back to 0.167. The tolerance of 0.003,
    // about one degree, leaves room for rounding in the colour conversion.
    EXPECT_LT(HueDistance(HueOf(w->graphColors[size_t(i)]), std::fmod(first + 0.25 * i, 1.0)), 0.003) << i;
    EXPECT_EQ(w->graphProperties[size_t(i)].drawMode, 1) << i;
    EXPECT_EQ(w->graphProperties[size_t(i)].lineColor, w->graphColors[size_t(i)]);
    EXPECT_FLOAT_EQ(Y(*w, i, 5), float(i * 100 + 5));
  }
  // Value and saturation stay those of the default colour.
  QColor a, b;
  ConvertRGBColorToQColor(&w->graphColors[0], &a);
  ConvertRGBColorToQColor(&w->graphColors[2], &b);
  EXPECT_NEAR(a.valueF(), b.valueF(), 0.002);
  EXPECT_NEAR(a.saturationF(), b.saturationF(), 0.002);
}

TEST(GraphWindow, PlotRectanglesAndMappingsOfA600By400Window) {
  GraphPtr w(new TGraphWindow(RowImage({0.0f, 1.0f, 4.0f, 9.0f}), nullptr));
  w->resize(600, 400);
  const TRect d = w->DrawingRect(), m = w->MappingRect();
  // The mapping rectangle lies one pixel outside the drawing rectangle on each side. Its right
  // minus left is 481 and its bottom minus top 321, and these are the spans the coordinate
  // mappings divide by.
  EXPECT_EQ(d, TRect(60, 40, 539, 359));
  EXPECT_EQ(m, TRect(59, 39, 540, 360));
  double gx = 0, gy = 0;
  // The top left corner maps to the smallest x but the largest y, since rows count downward and
  // graph values upward.
  w->GetGraphXYFromWindowPosition(59, 39, gx, gy);
  EXPECT_DOUBLE_EQ(gx, w->displayXMin);
  EXPECT_DOUBLE_EQ(gy, w->displayYMax);
  double wx = 0, wy = 0;
  w->GetWindowPositionFromGraphXY(w->displayXMax, w->displayYMin, wx, wy);
  EXPECT_EQ(wx, 540);
  EXPECT_EQ(wy, 360);
  // Zoom 2 and a pan of (10, -4) enter both directions alike.
  w->magnification = 2.0;
  // The pan is in window pixels and is not scaled by the zoom. Column 300 therefore gives (300 -
  // 59 - 10) / (481 * 2) = 0.240 of the x range, and since that range is 0 to 3 here, x is about
  // 0.72.
  w->panX = 10;
  w->panY = -4;
  w->GetGraphXYFromWindowPosition(300.0, 200.0, gx, gy);
  const double xs = double(w->displayXMax) - w->displayXMin, ys = double(w->displayYMax) - w->displayYMin;
  EXPECT_NEAR(gx, w->displayXMin + (300.0 - 59 - 10) / (481.0 * 2) * xs, 1e-9);
  EXPECT_NEAR(gy, w->displayYMax - (200.0 - 39 + 4) / (321.0 * 2) * ys, 1e-9);
  w->GetWindowPositionFromGraphXY(gx, gy, wx, wy);
  EXPECT_EQ(wx, 300);
  EXPECT_EQ(wy, 200);
}

TEST(GraphWindow, DataPointUnderAColumnSnapsToTheChosenCurve) {
  GraphPtr w(new TGraphWindow(RowImage({0.0f, 1.0f, 4.0f, 9.0f, 16.0f}), nullptr));
  w->resize(600, 400);
  double wx = 0, wy = 0, gx = 0, gy = 0;
  w->GetWindowPositionFromGraphXY(2.3, 0.0, wx, wy);
  // Row 123 by itself would map to a y of about 12.2. The result is instead the data point nearest
  // in x: 2.3 snaps to point 2, whose value is 4.
  w->GetGraphXYDataFromWindowPosition(wx, 123.0, gx, gy);
  EXPECT_DOUBLE_EQ(gx, 2.0);
  EXPECT_DOUBLE_EQ(gy, 4.0);
  // Left of the first point: x as mapped, y 0.
  w->displayXMin = -10.0f;
  // The shown range is now -10 to 4, so column 70 maps to x = -10 + 11 / 481 * 14, about -9.7,
  // well before the first point at 0.
  w->GetGraphXYDataFromWindowPosition(70.0, 100.0, gx, gy);
  EXPECT_LT(gx, 0.0);
  EXPECT_EQ(gy, 0.0);
}

TEST(GraphWindow, ZoomClicksAndWheelNotchesScaleTheRangeAboutThePoint) {
  struct Case {
    double f;
  };
  // Each factor gets a fresh window, so the zooms do not build up. A factor above 1 narrows the
  // range and one below 1 widens it.
  for (double f : {1.1, 2.0, 1.0 / 1.1, 0.5, std::sqrt(1.2)}) {
    GraphPtr w(new TGraphWindow(RowImage({0.0f, 1.0f, 4.0f, 9.0f, 16.0f}), nullptr));
    w->resize(600, 400);
    double gx = 0, gy = 0;
    w->GetGraphXYFromWindowPosition(200, 100, gx, gy);
    const double xs = double(w->displayXMax) - w->displayXMin, ys = double(w->displayYMax) - w->displayYMin;
    // Pixel column 200 lies at x = 141 / 481 * 4, about 1.17. With factor 2 the span drops from 4
    // to 2, and the left end must move to about 0.59 to keep that x under the pixel.
    w->ZoomAboutPoint(200, 100, f);
    EXPECT_NEAR(double(w->displayXMax) - w->displayXMin, xs / f, 1e-5 * xs);
    EXPECT_NEAR(double(w->displayYMax) - w->displayYMin, ys / f, 1e-5 * ys);
    double hx = 0, hy = 0;
    w->GetGraphXYFromWindowPosition(200, 100, hx, hy);
    EXPECT_NEAR(hx, gx, 1e-4);  // the point stays under the pointer
    EXPECT_NEAR(hy, gy, 1e-4);
  }
}

TEST(GraphWindow, FourierTransformedRowIsCentredOnZeroFrequency) {
  std::vector<float> v(256);
  for (int j = 0; j < 256; ++j) v[size_t(j)] = float(std::cos(2 * M_PI * 8 * j / 256.0));
  TImage* source = RowImage(v, 0.5f);
  TImage* transformed = source->FourierTransform();
  delete source;
  ASSERT_NE(transformed, nullptr);
  ASSERT_FALSE(transformed->realSpace);
  const float s = transformed->scaleX;
  // 256 samples 0.5 apart give a frequency step of 1 / 128. Column j stands for frequency (j -
  // 128) steps, so the axis runs from -1 to 127 / 128 and column 128 is zero frequency.
  EXPECT_NEAR(s, 1.0f / (0.5f * 256), 1e-7);
  GraphPtr w(new TGraphWindow(transformed, nullptr));
  EXPECT_NEAR(w->dataXMin, -128 * s, 1e-6);
  EXPECT_NEAR(w->dataXMax, 127 * s, 1e-6);
  // The cosine's two peaks sit at +-8 frequency steps: |F| = N/2 there.
  std::vector<double> mod(256);
  for (int j = 0; j < 256; ++j) {
    std::complex<double> f = 0;
    // The transform is summed directly from its definition, with the frequency already shifted by
    // 128, so the check does not lean on FourierTransform or on its column order.
    for (int t = 0; t < 256; ++t) f += double(v[size_t(t)]) * std::polar(1.0, -2 * M_PI * (j - 128) * t / 256.0);
    mod[size_t(j)] = std::abs(f);
  }
  // The chosen columns take in both peaks, 120 and 136, the centre 128 and the two ends, where a
  // wrong shift of the halves would show.
  for (int j : {0, 100, 120, 128, 136, 200, 255}) EXPECT_NEAR(Y(*w, 0, j), mod[size_t(j)], 1e-3) << j;
  EXPECT_NEAR(Y(*w, 0, 128 + 8), 128.0, 1e-3);
}

TEST(GraphWindow, ComplexRowsInMode4PlotImaginaryAgainstRealFilled) {
  const float pairs[] = {1, 10, 2, 20, 3, 30, -1, -5};
  auto* image = new TImage(2, 2, pairs, 90.0f, kComplexFloatData);
  image->SetDisplayType(kDisplayRealRowGraph);
  GraphPtr w(new TGraphWindow(image, nullptr));
  ASSERT_EQ(w->numGraphs, 2);
  EXPECT_EQ(w->graphProperties[0].drawMode, 0);
  EXPECT_EQ(w->graphProperties[1].drawMode, 0);
  // Row 1 holds the pairs (3, 30) and (-1, -5), so its second point has x = -1 and y = -5. The
  // data ranges below cover both rows together.
  EXPECT_FLOAT_EQ(X(*w, 1, 1), -1.0f);
  EXPECT_FLOAT_EQ(Y(*w, 1, 1), -5.0f);
  EXPECT_FLOAT_EQ(w->dataXMin, -1.0f);
  EXPECT_FLOAT_EQ(w->dataXMax, 3.0f);
  EXPECT_FLOAT_EQ(w->dataYMin, -5.0f);
  EXPECT_FLOAT_EQ(w->dataYMax, 30.0f);
}

TEST(GraphWindow, PairsOfRowsPlotAsXAndY) {
  const float rows[] = {0, 1, 2, 10, 11, 12, 5, 6, 7, -1, -2, -3};
  auto* image = new TImage(3, 4, rows, 90.0f, kFloatData);
  image->SetDisplayType(kDisplayGraph);
  GraphPtr w(new TGraphWindow(image, nullptr));
  // Rows 0 and 1 form the first curve and rows 2 and 3 the second, x row before y row. Four rows
  // therefore make two curves, and point 2 of the second is (7, -3).
  ASSERT_EQ(w->numGraphs, 2);
  EXPECT_EQ(w->graphProperties[1].drawMode, 4);
  EXPECT_FLOAT_EQ(X(*w, 1, 2), 7.0f);
  EXPECT_FLOAT_EQ(Y(*w, 1, 2), -3.0f);
  EXPECT_FLOAT_EQ(w->dataXMin, 0.0f);
  EXPECT_FLOAT_EQ(w->dataXMax, 7.0f);
}

TEST(GraphWindow, OneRowInPairModePlotsItsValues) {
  // One row has no partner row: it is plotted against its calibrated x.
  TImage* image = RowImage({3.0f, 1.0f, 2.0f}, 2.0f, 1.0f);
  image->SetDisplayType(kDisplayGraph);
  GraphPtr w(new TGraphWindow(image, nullptr));
  ASSERT_EQ(w->numGraphs, 1);
  EXPECT_FLOAT_EQ(X(*w, 0, 2), 5.0f);
  EXPECT_FLOAT_EQ(Y(*w, 0, 2), 2.0f);
  // An update must treat the single row as the constructor did, so the ranges still end at the
  // value 3 and at x = 1 + 2 * 2 = 5.
  w->DoUpdate(true);
  EXPECT_FLOAT_EQ(w->dataYMax, 3.0f);
  EXPECT_FLOAT_EQ(w->dataXMax, 5.0f);
}

TEST(GraphWindow, TagsAreFreedOnCloseAndOutOfRangeTagsBecome499) {
  int first = -1;
  {
    GraphPtr a(new TGraphWindow(RowImage({1, 2}), nullptr));
    // The tag is a letter followed by the number, so the number is read from the second character.
    // The inner block closes this window, which frees its number for the next one.
    first = std::atoi(a->windowTag + 1);
    EXPECT_EQ(a->windowTitle(), QString("A%1 : Untitled").arg(first));
  }
  GraphPtr b(new TGraphWindow(RowImage({1, 2}), nullptr));
  EXPECT_EQ(std::atoi(b->windowTag + 1), first);
  // Messages are recorded across tests, so the list is emptied first and the count below is of
  // this test's messages alone.
  ScriptedMessages().clear();
  TImage* tagged = RowImage({1, 2});
  tagged->windowTag = 600;
  tagged->name = "spectrum";
  GraphPtr c(new TGraphWindow(tagged, nullptr));
  EXPECT_STREQ(c->windowTag, "A499");
  EXPECT_EQ(tagged->windowTag, 499);
  EXPECT_EQ(c->windowTitle(), QString("A499 : spectrum"));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], QString("Please use a window tag in the range 0-499"));
}

TEST(GraphWindow, AddedGraphOfFewerPointsIsZeroPastItsEnd) {
  std::vector<float> a(200), b(100);
  for (int j = 0; j < 200; ++j) a[size_t(j)] = float(j);
  for (int j = 0; j < 100; ++j) b[size_t(j)] = float(1000 + j);
  GraphPtr w(new TGraphWindow(RowImage(a), nullptr));
  // AddGraph does not take over its argument, so the test keeps it and frees it.
  std::unique_ptr<TImage> other(RowImage(b));
  TImage* made = w->AddGraph(other.get());
  ASSERT_EQ(made, w->image);
  ASSERT_EQ(w->numGraphs, 2);
  ASSERT_EQ(w->graphData->width, 200);
  EXPECT_EQ(w->graphLengths[0], 200);
  EXPECT_EQ(w->graphLengths[1], 100);
  EXPECT_FLOAT_EQ(Y(*w, 0, 150), 150.0f);
  EXPECT_FLOAT_EQ(Y(*w, 1, 99), 1099.0f);
  // The shorter curve is filled with zeros up to the common width of 200, and its x values still
  // run on to 199. graphLengths is what tells its 100 real points from the filling.
  for (int j = 100; j < 200; ++j) ASSERT_EQ(Y(*w, 1, j), 0.0f) << j;
  EXPECT_FLOAT_EQ(X(*w, 1, 199), 199.0f);
  EXPECT_EQ(made->width, 200);
  EXPECT_EQ(made->height, 2);
  EXPECT_FLOAT_EQ(made->Pixel(99, 1), 1099.0f);
  EXPECT_FLOAT_EQ(w->dataYMax, 1099.0f);
}

TEST(GraphWindow, AddedGraphOfMorePointsWidensEveryRow) {
  GraphPtr w(new TGraphWindow(RowImage(std::vector<float>(200, 1.0f)), nullptr));
  std::unique_ptr<TImage> other(RowImage(std::vector<float>(300, 2.0f)));
  w->AddGraph(other.get());
  EXPECT_EQ(w->graphData->width, 300);
  // The older curve keeps its length of 200 although its row is now 300 wide, so points 200 to 299
  // are known to be filling.
  EXPECT_EQ(w->graphLengths[0], 200);
  EXPECT_EQ(w->graphLengths[1], 300);
  EXPECT_FLOAT_EQ(Y(*w, 0, 199), 1.0f);
  EXPECT_FLOAT_EQ(Y(*w, 0, 250), 0.0f);
}

TEST(GraphWindow, TwoRowsAddedToOneCurveContinueTheHueWalk) {
  GraphPtr w(new TGraphWindow(RowImage(std::vector<float>(20, 1.0f)), nullptr));
  // A mode other than the 0 a one-row window starts with, so the check below shows that added
  // curves take over the first curve's mode.
  w->graphProperties[0].drawMode = 3;
  std::unique_ptr<TImage> other(RowsImage(20, 2, [](int j, int i) { return float(i + j); }));
  w->AddGraph(other.get());
  ASSERT_EQ(w->numGraphs, 3);
  const double h0 = HueOf(w->graphColors[0]);
  EXPECT_LT(HueDistance(HueOf(w->graphColors[1]), std::fmod(h0 + 1.0 / 3, 1.0)), 0.003);
  EXPECT_LT(HueDistance(HueOf(w->graphColors[2]), std::fmod(h0 + 2.0 / 3, 1.0)), 0.003);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->graphProperties[size_t(i)].drawMode, 3) << i;
  EXPECT_FLOAT_EQ(Y(*w, 2, 7), 8.0f);
}

TEST(GraphWindow, PastedGraphOfTheOtherElementKindIsReadByItsOwnKind) {
  // A real graph into a complex (mode 4) window: the real row has half the
  // floats a complex row has, and must not be read as pairs.
  const float pairs[] = {1, 10, 2, 20, 3, 30};
  auto* complexImage = new TImage(3, 1, pairs, 90.0f, kComplexFloatData);
  complexImage->SetDisplayType(kDisplayComplexRowGraph);
  GraphPtr w(new TGraphWindow(complexImage, nullptr));
  std::unique_ptr<TImage> real(RowImage({4.0f, 5.0f, 6.0f}));
  w->AddGraph(real.get());
  EXPECT_FLOAT_EQ(Y(*w, 1, 2), 6.0f);
  ASSERT_TRUE(w->image->pixelArray->complex);
  // The image stays complex, two floats per pixel. Pixel 2 of row 1 is element 3 + 2 = 5, so its
  // real part is float 10 and its imaginary part, zero for a real source, is float 11.
  EXPECT_FLOAT_EQ(w->image->pixelArray->data[2 * (3 + 2)], 6.0f);
  EXPECT_FLOAT_EQ(w->image->pixelArray->data[2 * (3 + 2) + 1], 0.0f);

  // A complex graph into a real window (mode 4): read as the pairs it holds,
  // imaginary against real part; into a window of another mode: the moduli.
  const float c[] = {3, 4, 6, 8, 0, 1};
  std::unique_ptr<TImage> complexOther(new TImage(3, 1, c, 90.0f, kComplexFloatData));
  GraphPtr r(new TGraphWindow(RowImage({1.0f, 2.0f, 3.0f}), nullptr));
  r->AddGraph(complexOther.get());
  EXPECT_FLOAT_EQ(X(*r, 1, 1), 6.0f);
  EXPECT_FLOAT_EQ(Y(*r, 1, 1), 8.0f);
  // The real image has room for one float per pixel and gets the real part, 6, not the modulus 10,
  // although the curve itself shows the pair (6, 8).
  EXPECT_FLOAT_EQ(r->image->Pixel(1, 1), 6.0f);
  TImage* rows = RowsImage(3, 2, [](int j, int i) { return float(i + j); });
  rows->SetDisplayType(kDisplayImageWindow);
  GraphPtr m(new TGraphWindow(rows, nullptr));
  m->AddGraph(complexOther.get());
  // The moduli of 3+4i, 6+8i and i are 5, 10 and 1. They are plotted against the column number, as
  // curve 2 after the two rows already there.
  EXPECT_FLOAT_EQ(Y(*m, 2, 0), 5.0f);
  EXPECT_FLOAT_EQ(Y(*m, 2, 1), 10.0f);
  EXPECT_FLOAT_EQ(Y(*m, 2, 2), 1.0f);
  EXPECT_FLOAT_EQ(X(*m, 2, 2), 2.0f);
}

TEST(GraphWindow, ClosingAStackSlicesWindowDeletesTheStackOnce) {
  int deleted = 0;
  auto* owner = new FakeOwner(&deleted);
  TImage* slice = RowImage({1.0f, 2.0f, 3.0f});
  slice->volumeOwner = owner;
  owner->slices.push_back(slice);
  {
    // The test has no delete for the stack or its slice. Closing the window must lead to
    // DeleteAll, which frees both.
    GraphPtr w(new TGraphWindow(slice, nullptr));
    EXPECT_EQ(slice->window, w.get());
  }
  EXPECT_EQ(deleted, 1);  // and the slice freed by its stack, not twice (ASan)
}

TEST(GraphWindow, AddGraphKeepsAStackSliceForItsStack) {
  int deleted = 0;
  auto* owner = new FakeOwner(&deleted);
  TImage* slice = RowImage({1.0f, 2.0f, 3.0f});
  slice->volumeOwner = owner;
  owner->slices.push_back(slice);
  {
    GraphPtr w(new TGraphWindow(slice, nullptr));
    std::unique_ptr<TImage> other(RowImage({7.0f, 8.0f}));
    w->AddGraph(other.get());
    // The window now shows a newly made image with both curves. The slice lives on in its stack
    // and no longer points to the window.
    EXPECT_NE(w->image, slice);
    EXPECT_EQ(deleted, 0);
    EXPECT_FLOAT_EQ(slice->Pixel(2, 0), 3.0f);  // still alive
    EXPECT_EQ(slice->window, nullptr);
  }
  // Closing still deletes the stack, even though the image shown by then is not one of its slices,
  // so the window has to keep hold of the stack when AddGraph changes its image.
  EXPECT_EQ(deleted, 1);
}

TEST(GraphWindow, HandStretchOntoTheFrameEdgeIsIgnored) {
  GraphPtr w(new TGraphWindow(RowImage({0.0f, 1.0f, 4.0f}), nullptr));
  w->resize(600, 400);
  const float xMax = w->displayXMax, yMax = w->displayYMax;
  const TRect m = w->MappingRect();
  // The mode is set directly instead of by a mouse press: 2 stretches the x axis and 3 the y axis.
  // The drag is the step from lastMousePoint to currentMousePoint, so both must be set before the
  // move is handled.
  w->handMode = 2;
  w->lastMousePoint = QPoint(m.right - 5, m.bottom);
  w->currentMousePoint = QPoint(m.right, m.bottom);
  w->DoMouseMovedHandTool(nullptr);
  // An exact comparison, because an ignored drag must leave the limit untouched.
  EXPECT_EQ(w->displayXMax, xMax);
  w->handMode = 3;
  w->lastMousePoint = QPoint(m.left, m.top + 5);
  w->currentMousePoint = QPoint(m.left, m.top);
  w->DoMouseMovedHandTool(nullptr);
  EXPECT_EQ(w->displayYMax, yMax);
  // Off the edge the stretch works: dragging the x axis 10 pixels right
  // brings the graph x under the pointer 10 pixels nearer the right end.
  w->handMode = 2;
  w->lastMousePoint = QPoint(300, m.bottom);
  w->currentMousePoint = QPoint(310, m.bottom);
  w->DoMouseMovedHandTool(nullptr);
  EXPECT_TRUE(std::isfinite(w->displayXMax));
  EXPECT_LT(w->displayXMax, xMax);
}

TEST(GraphWindow, HandToolPicksPanOrStretchByWhereThePressLies) {
  GraphPtr w(new TGraphWindow(RowImage({0.0f, 1.0f, 4.0f}), nullptr));
  w->resize(600, 400);
  const TRect m = w->MappingRect();
  struct Case {
    QPoint p;
    int mode;
  };
  // Inside the frame the hand pans, on the top or bottom edge it stretches x, and on the left or
  // right edge y. A corner lies on two edges at once and picks neither, as does a point outside
  // the frame.
  const Case cases[] = {{{m.left + 20, m.top + 20}, 1}, {{300, m.bottom}, 2},  {{300, m.top}, 2},
                        {{m.left, 200}, 3},             {{m.right, 200}, 3},   {{m.left, m.bottom}, 0},
                        {{5, 5}, 0}};
  for (const Case& c : cases) {
    // One window serves for all the presses, and the cases with result 0 come after others, so a
    // press that picks nothing must also clear the mode left by the last one.
    w->currentMousePoint = c.p;
    w->DoMouseDownHandTool(nullptr);
    EXPECT_EQ(w->handMode, c.mode) << c.p.x() << "," << c.p.y();
  }
}

TEST(GraphWindow, StyleDialogOpenKeepsTheWindowOnTheFirstClose) {
  GraphPtr w(new TGraphWindow(RowImage({0.0f, 1.0f}), nullptr));
  w->optionsWindow = new TGraphOptionsWindow(w.get());
  // The first attempt closes the dialog, clears the pointer and refuses. The second finds no
  // dialog and agrees. Agreeing must not delete the window, since w still does that at the end of
  // the test.
  EXPECT_FALSE(w->AttemptClose());
  EXPECT_EQ(w->optionsWindow, nullptr);
  EXPECT_TRUE(w->AttemptClose());
}

TEST(GraphWindow, ArraysOfEqualHeightPairRowByRow) {
  TArray x(4, 3, kRealArray, nullptr), y(4, 3, kRealArray, nullptr);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      x.data[i * 4 + j] = float(j * (i + 1));
      y.data[i * 4 + j] = float(10 * i + j);
    }
  // Row i of x goes with row i of y. Curve 2 at point 3 has x = 3 * 3 = 9 and y = 20 + 3 = 23. The
  // arrays are locals of the test, so the window must not free them.
  GraphPtr w(new TGraphWindow("pairs", &x, &y, "nm", "counts", nullptr));
  ASSERT_EQ(w->numGraphs, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->graphProperties[size_t(i)].drawMode, 1);
  EXPECT_FLOAT_EQ(X(*w, 2, 3), 9.0f);
  EXPECT_FLOAT_EQ(Y(*w, 2, 3), 23.0f);
  EXPECT_FLOAT_EQ(w->dataXMax, 9.0f);
  EXPECT_FLOAT_EQ(w->displayXMax, 9.0f);
  EXPECT_STREQ(w->xAxisTitle, "nm");
  EXPECT_EQ(w->image->displayMode, kDisplayRealRowGraph);
  EXPECT_TRUE(w->windowTitle().endsWith(" : pairs"));
  // The image asks for no particular number, which -1 stands for, although the window itself
  // carries a tag.
  EXPECT_EQ(w->image->windowTag, -1);
}

TEST(GraphWindow, ArraysOfUnmatchedHeightsAreReportedAndReadSafely) {
  TArray x(4, 2, kRealArray, nullptr), y(4, 3, kRealArray, nullptr);
  for (int j = 0; j < 8; ++j) x.data[j] = float(j);
  ScriptedMessages().clear();
  GraphPtr w(new TGraphWindow("odd", &x, &y, nullptr, nullptr, nullptr));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], QString("Unexpected situation in creation of graphwindow"));
  // The window still opens with one curve for each row of y, even though x has just two rows for
  // the three.
  EXPECT_EQ(w->numGraphs, 3);
}

TEST(GraphWindow, OneRealArrayPlotsAgainstPixelNumbers) {
  TArray a(256, 1, kRealArray, nullptr);
  for (int j = 0; j < 256; ++j) a.data[j] = float(j % 7);
  // The title given here does not reach the window, which ends up as Untitled.
  GraphPtr w(new TGraphWindow("ignored", &a, nullptr));
  EXPECT_EQ(w->numGraphs, 1);
  EXPECT_FLOAT_EQ(w->displayXMin, 0.0f);
  EXPECT_FLOAT_EQ(w->displayXMax, 255.0f);
  EXPECT_FLOAT_EQ(Y(*w, 0, 13), 6.0f);
  EXPECT_EQ(w->image->displayMode, kDisplayRealRowGraph);
  EXPECT_TRUE(w->windowTitle().endsWith(" : Untitled"));
}

TEST(GraphWindow, ShowingAGraphModeImageOpensAGraphWindowThatOwnsIt) {
  TImage* image = RowImage({1.0f, 4.0f, 9.0f});
  image->name = "profile";
  ShowImageInGraphWindow(image);
  // ShowImageInGraphWindow returns nothing, so the window is found through the image. The cast
  // gives null when there is no window or one of another kind, and the test stops before using it.
  auto* w = dynamic_cast<TGraphWindow*>(image->window);
  ASSERT_NE(w, nullptr);
  GraphPtr owned(w);
  EXPECT_EQ(w->image, image);
  EXPECT_TRUE(w->windowTitle().endsWith(" : profile"));
}

TEST(GraphWindow, ACopyHasTheCurvesAndItsOwnImage) {
  TImage* image = RowsImage(30, 2, [](int j, int i) { return float(j * (i + 1)); });
  image->name = "rows";
  GraphPtr w(new TGraphWindow(image, nullptr));
  // The colour is changed after the curves were built, so the copy can have it only by taking the
  // window's current colours, not by walking the hues again.
  w->graphColors[1] = RGBColorF{65535, 0, 0};
  GraphPtr copy(new TGraphWindow(w.get()));
  ASSERT_EQ(copy->numGraphs, 2);
  ASSERT_NE(copy->image, w->image);
  EXPECT_EQ(copy->image->window, copy.get());
  EXPECT_EQ(copy->graphColors[1], (RGBColorF{65535, 0, 0}));
  EXPECT_FLOAT_EQ(Y(*copy, 1, 29), 58.0f);
  // The copy starts with its display range equal to the data range, in y as well, without the
  // margin a window opened from an image gets.
  EXPECT_EQ(copy->displayXMin, copy->dataXMin);
  EXPECT_EQ(copy->displayYMax, copy->dataYMax);
  const QString original = w->windowTitle();
  // The copy is named after the whole title, tag included. A window titled "A1 : rows" gives the
  // name "Copy of A1 : rows", which the copy's own tag then precedes in its title.
  EXPECT_EQ(copy->image->name, "Copy of " + original);
  EXPECT_EQ(copy->windowTitle(), QString::fromLatin1(copy->windowTag) + " : Copy of " + original);
  EXPECT_STRNE(copy->windowTag, w->windowTag);
}

TEST(GraphWindow, NewOriginAndColoursRedrawTheCurves) {
  GraphPtr w(new TGraphWindow(RowImage({1.0f, 2.0f, 3.0f, 4.0f}, 0.5f, 0.0f), nullptr));
  w->SetOffsetAndCalibrationX(100.0f, 99.0f);  // the calibration argument is not used
  // The spacing of 0.5 stays, so point 3 lies at 100 + 3 * 0.5 = 101.5. A spacing of 99 would put
  // it at 397.
  EXPECT_FLOAT_EQ(X(*w, 0, 3), 101.5f);
  EXPECT_FLOAT_EQ(w->dataXMin, 100.0f);
  EXPECT_FLOAT_EQ(w->displayXMax, 101.5f);
  TArray colours(3, 1, kRealArray, nullptr);
  colours.data[0] = 1.0f;
  colours.data[1] = 0.5f;
  colours.data[2] = 0.0f;
  w->SetGraphColors(&colours);
  // Components from 0 to 1 are scaled to 65535 and rounded: 0.5 gives 32767.5, which becomes
  // 32768.
  EXPECT_EQ(w->graphColors[0], (RGBColorF{65535.0f, 32768.0f, 0.0f}));
}

TEST(GraphWindow, SetWindowTagRetitlesAndMovesTheNumber) {
  TImage* image = RowImage({1.0f, 2.0f});
  image->name = "named";
  GraphPtr w(new TGraphWindow(image, nullptr));
  w->SetWindowTag(321);
  EXPECT_STREQ(w->windowTag, "A321");
  EXPECT_EQ(image->windowTag, 321);
  EXPECT_EQ(w->windowTitle(), QString("A321 : named"));
  // The number the window had is free again: a new window may take it.
  w->SetWindowTag(-1);
  EXPECT_EQ(image->windowTag, -1);
  const int number = std::atoi(w->windowTag + 1);
  GraphPtr other(new TGraphWindow(RowImage({1.0f}), nullptr));
  other->SetWindowTag(321);
  EXPECT_STREQ(other->windowTag, "A321");
  EXPECT_NE(number, 321);
}

TEST(GraphWindow, AStackShowsItsNextSliceInTheSameWindow) {
  int deleted = 0;
  auto* owner = new FakeOwner(&deleted);
  for (float base : {0.0f, 100.0f}) {
    TImage* slice = RowImage({base + 1, base + 2, base + 3});
    slice->volumeOwner = owner;
    owner->slices.push_back(slice);
  }
  {
    GraphPtr w(new TGraphWindow(owner->slices[0], nullptr));
    // The slice is pointed at the window before the window is told to show it. The first slice is
    // not freed by the change, as it belongs to the stack.
    owner->slices[1]->window = w.get();
    w->SetWindowImage(owner->slices[1]);
    EXPECT_EQ(w->image, owner->slices[1]);
    EXPECT_FLOAT_EQ(Y(*w, 0, 2), 103.0f);
    EXPECT_FLOAT_EQ(owner->slices[0]->Pixel(0, 0), 1.0f);  // the stack's still
    EXPECT_EQ(deleted, 0);
  }
  // Showing two slices in turn still ends in one deletion of the stack, when the window closes.
  EXPECT_EQ(deleted, 1);
}
