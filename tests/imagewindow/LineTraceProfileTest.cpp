// The line trace's profile: width-averaged samples along the line, compared with
// scikit-image's profile_line (a table written by data/line_trace_profiles.py),
// with the image's pixels read directly, and with the complex display modes.
#include <gtest/gtest.h>

#include <QFile>
#include <QMouseEvent>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "core/FourCC.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "tests/common/TestSupport.h"

namespace {

// The generator's test image: pixel (x, y) = ((37 x + 101 y) mod 97) + y / 4.
std::unique_ptr<TImage> PatternImage(int w, int h) {
  // The remainder makes neighbouring pixels differ irregularly, so a sample taken one row or
  // column off shows up. Pixel (1, 1) is 138 mod 97 + 0.25 = 41.25.
  auto image = std::make_unique<TImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->SetPixel(x, y, float((37 * x + 101 * y) % 97) + float(y) / 4.0f);
  return image;
}

// Deletes a trace and the graph window its profile opened.
struct TraceCloser {
  // The window pointer has to be fetched while the trace still exists. It may be null, for a trace
  // without a profile.
  void operator()(TLineTrace* trace) const {
    TGraphWindow* graph = trace->graphWindow;
    delete trace;
    delete graph;
  }
};
using TracePtr = std::unique_ptr<TLineTrace, TraceCloser>;

// A trace drawn from (x1, y1) to (x2, y2) on an image outside any window
// (object and window coordinates are then the same), finished as the image
// window finishes it on release.
TracePtr Trace(TImage* image, double x1, double y1, double x2, double y2, float width = 1.0f,
                                  bool finish = true) {
  // The start is cut to whole pixels for the constructor, then both ends are set exactly. Ends and
  // width must be in place before finishCreate, which samples with them. Its result is dropped
  // here; a caller can look at complete instead.
  QPoint start{int(x1), int(y1)};
  TracePtr trace(new TLineTrace(start, image, nullptr, true));
  trace->startPoint = FPoint(x1, y1);
  trace->endPoint = FPoint(x2, y2);
  trace->lineWidth = width;
  if (finish) trace->finishCreate();
  return trace;
}

// Skips the first n floats, which are the positions along the line, and copies the n values behind
// them. It needs a finished trace.
std::vector<float> Values(TLineTrace& t) {
  const int n = t.NumberOfSamples();
  return std::vector<float>(t.traceData->data + n, t.traceData->data + 2 * n);
}

// One line of the table: the two ends in pixels, the strip width and the expected samples in
// order.
struct TableCase {
  int x1, y1, x2, y2, width;
  std::vector<double> profile;
};

// Fills w and h from the "# image" line and returns the cases. If the file cannot be opened the
// list is empty and w and h keep the caller's values.
std::vector<TableCase> ReadTable(int& w, int& h) {
  std::vector<TableCase> cases;
  QFile f(TestDataDir("imagewindow") + "/line_trace_profiles.txt");
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return cases;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // This f is the list of fields and hides the file of the same name, which the stream goes on
    // reading.
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    // This line also starts with '#', so it must be recognised before comments are skipped. Its
    // fields are "#", "image", width and height.
    if (line.startsWith("# image")) {
      w = f[2].toInt();
      h = f[3].toInt();
      continue;
    }
    if (line.startsWith('#') || f.size() < 6) continue;
    TableCase c{f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt(), {}};
    const int n = f[5].toInt();
    // Field 5 is the number of samples and the samples follow from field 6. A line cut short gives
    // fewer of them, which the size check in the test then reports.
    for (int i = 0; i < n && 6 + i < f.size(); ++i) c.profile.push_back(f[6 + i].toDouble());
    cases.push_back(c);
  }
  return cases;
}

}  // namespace

// From 0 to 10 the length is 10, so columns 0 to 9 are sampled and pixel 10 is not. The array has
// two rows: positions, then values.
TEST(LineTraceProfile, HorizontalWidthOneIsTheRowWithoutItsEndPixel) {
  auto image = PatternImage(32, 16);
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  ASSERT_TRUE(trace->complete);
  ASSERT_EQ(trace->NumberOfSamples(), 10);
  EXPECT_EQ(trace->traceData->height, 2);
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(trace->traceData->data[x], float(x)) << x;  // positions along the line
    EXPECT_EQ(trace->traceData->data[10 + x], image->Pixel(x, 5)) << x;
  }
  // Row 5 starts at element 5 * 32 of the pixels. The extremes must be those of the ten sampled
  // pixels, not of the whole row.
  std::vector<float> row(image->pixels + 5 * 32, image->pixels + 5 * 32 + 10);
  EXPECT_EQ(trace->minValue, *std::min_element(row.begin(), row.end()));
  EXPECT_EQ(trace->maxValue, *std::max_element(row.begin(), row.end()));
}

TEST(LineTraceProfile, EqualsScikitImageProfileLine) {
  int w = 0, h = 0;
  const std::vector<TableCase> cases = ReadTable(w, h);
  // Stops before an image of size 0 x 0 is made, and keeps an empty table from passing with no
  // comparison.
  ASSERT_GE(cases.size(), 20u) << "line_trace_profiles.txt missing or short";
  auto image = PatternImage(w, h);
  for (const TableCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") width "
                                    << c.width);
    auto trace = Trace(image.get(), c.x1, c.y1, c.x2, c.y2, float(c.width));
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(size_t(trace->NumberOfSamples()), c.profile.size());
    const std::vector<float> v = Values(*trace);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.profile[i], 1e-4) << "sample " << i;
    // Stored, and sampled, from the left end.
    EXPECT_LE(trace->startPoint.x, trace->endPoint.x);
  }
}

// An even width covers the same strip as the next odd one: 2 acts as 3 and 4 as 5. Rows or columns
// outside the image are left out of both the sum and the divisor, so width 3 on row 0 is the mean
// of rows 0 and 1, not a third of their sum.
TEST(LineTraceProfile, StripsAveragePixelsOnTheImageOnly) {
  auto image = PatternImage(32, 16);
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    float width;
    // The rows (horizontal) or columns (vertical) averaged at each sample.
    std::vector<int> across;
    bool vertical;
  };
  const Case cases[] = {
      {"width 3 at row 5", 0, 5, 10, 5, 3, {4, 5, 6}, false},
      {"width 2 samples three rows", 0, 5, 10, 5, 2, {4, 5, 6}, false},
      {"width 5", 2, 7, 20, 7, 5, {5, 6, 7, 8, 9}, false},
      {"width 4 like 5", 2, 7, 20, 7, 4, {5, 6, 7, 8, 9}, false},
      {"row 0 loses its outside row", 0, 0, 10, 0, 3, {0, 1}, false},
      {"last row", 0, 15, 10, 15, 3, {14, 15}, false},
      {"vertical averages columns", 6, 1, 6, 12, 3, {5, 6, 7}, true},
      {"column 0", 0, 1, 0, 12, 3, {0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto trace = Trace(image.get(), c.x1, c.y1, c.x2, c.y2, c.width);
    // The sample count is the rounded length: (2, 7) to (20, 7) gives 18.
    const int n = int(std::lround(std::hypot(c.x2 - c.x1, c.y2 - c.y1)));
    ASSERT_EQ(trace->NumberOfSamples(), n);
    const std::vector<float> v = Values(*trace);
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      // A vertical line keeps column a and steps down from y1; a horizontal one keeps row a and
      // steps right from x1.
      for (int a : c.across) sum += c.vertical ? image->Pixel(a, int(c.y1) + i) : image->Pixel(int(c.x1) + i, a);
      EXPECT_NEAR(v[i], sum / c.across.size(), 1e-5) << i;
    }
  }
}

// A line drawn leftward has its ends swapped, so both directions give the same profile rather than
// mirrored ones.
TEST(LineTraceProfile, RightToLeftIsStoredAndSampledLeftToRight) {
  auto image = PatternImage(32, 16);
  auto forward = Trace(image.get(), 0, 5, 10, 5, 3);
  auto backward = Trace(image.get(), 10, 5, 0, 5, 3);
  EXPECT_EQ(backward->startPoint.x, 0);
  EXPECT_EQ(backward->endPoint.x, 10);
  EXPECT_EQ(Values(*backward), Values(*forward));
  // The first sample is the left end's pixel, not the drawn start's.
  EXPECT_NEAR(Values(*backward).front(), (image->Pixel(0, 4) + image->Pixel(0, 5) + image->Pixel(0, 6)) / 3, 1e-5);
}

TEST(LineTraceProfile, ComplexDisplayModesPickWhatIsSampled) {
  const int w = 8, h = 6;
  // Real and imaginary parts alternate, so pixel (x, y) starts at element 2 (y w + x). The real
  // part is never zero and changes sign along the row, which takes the phase through both halves
  // of its range.
  std::vector<float> z(2 * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      z[2 * (y * w + x)] = float(x) - 3.5f;
      z[2 * (y * w + x) + 1] = float(y) * 0.75f - 1.0f;
    }
  TImage complexImage(w, h, z.data(), 90.0f, kComplexFloatData);
  ASSERT_TRUE(complexImage.pixelArray->complex);
  auto real = PatternImage(w, h);
  auto expectMode = [&](TImage& image, int mode, auto value) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << (image.pixelArray->complex ? " complex" : " real"));
    // The mode is set before the trace is made, because finishing the trace samples the image at
    // once.
    image.complexDisplayMode = mode;
    auto trace = Trace(&image, 0, 2, 7, 2);
    ASSERT_EQ(trace->NumberOfSamples(), 7);
    const std::vector<float> v = Values(*trace);
    for (int x = 0; x < 7; ++x) EXPECT_NEAR(v[x], value(x, 2), 1e-5) << x;
  };
  // Expected values come straight from the source numbers. At (0, 2) the element is -3.5 + 0.5i,
  // so the squared modulus is 12.25 + 0.25 = 12.5.
  auto at = [&](int x, int y) { return std::complex<float>(z[2 * (y * w + x)], z[2 * (y * w + x) + 1]); };
  expectMode(complexImage, kShowModulus, [&](int x, int y) { return std::abs(at(x, y)); });
  expectMode(complexImage, kShowPhase, [&](int x, int y) { return std::arg(at(x, y)); });
  expectMode(complexImage, kShowModulusSquare, [&](int x, int y) { return std::norm(at(x, y)); });
  expectMode(complexImage, kShowRealPart, [&](int x, int y) { return at(x, y).real(); });
  expectMode(complexImage, kShowImaginaryPart, [&](int x, int y) { return at(x, y).imag(); });
  // A real image counts as having imaginary part 0. The pattern is never negative, so its modulus
  // is the pixel itself and its phase is 0.
  expectMode(*real, kShowModulus, [&](int x, int y) { return real->Pixel(x, y); });
  expectMode(*real, kShowPhase, [](int, int) { return 0.0f; });
  expectMode(*real, kShowModulusSquare, [&](int x, int y) { return real->Pixel(x, y) * real->Pixel(x, y); });
  expectMode(*real, kShowRealPart, [&](int x, int y) { return real->Pixel(x, y); });
  expectMode(*real, kShowImaginaryPart, [](int, int) { return 0.0f; });
}

TEST(LineTraceProfile, FourierSpaceImagesAreReadFromTheirCentre) {
  // A Fourier-space image shows the zero frequency in the middle: shown pixel
  // (x, y) is the element of the array rotated by half its size (fftshift).
  const int w = 8, h = 6;
  for (bool complex : {false, true}) {
    SCOPED_TRACE(complex ? "complex" : "real");
    auto image = PatternImage(w, h);
    if (complex) {
      image->pixelArray->MakeComplex();
      image->SyncFromArray();
    }
    image->realSpace = false;
    std::vector<float> shown(w * h);
    for (int y = 0; y < h; ++y) {
      std::vector<float> row(w);
      // The array row shown at y: with h = 6, shown row 0 is array row 3 and shown row 3 is array
      // row 0.
      const int from = (y + h - h / 2) % h;
      for (int x = 0; x < w; ++x) row[x] = float((37 * x + 101 * from) % 97) + float(from) / 4.0f;
      // Moves the last w / 2 columns to the front, so with w = 8 array column 0 lands at shown
      // column 4.
      std::rotate(row.begin(), row.end() - w / 2, row.end());
      std::copy(row.begin(), row.end(), shown.begin() + y * w);
    }
    // The pattern is not negative and its imaginary part is 0, so both modes must give the same
    // numbers, for the real and the complex image alike.
    for (int mode : {kShowModulus, kShowRealPart}) {
      image->complexDisplayMode = mode;
      // Width 3 around row 1 takes shown rows 0 to 2, which are array rows 3 to 5.
      auto trace = Trace(image.get(), 0, 1, 7, 1, 3);
      const std::vector<float> v = Values(*trace);
      ASSERT_EQ(v.size(), 7u);
      for (int x = 0; x < 7; ++x) {
        const double mean = (shown[0 * w + x] + shown[1 * w + x] + shown[2 * w + x]) / 3.0;
        EXPECT_NEAR(v[x], mean, 1e-5) << "mode " << mode << " x " << x;
      }
    }
  }
}

TEST(LineTraceProfile, EndsOutsideTheImageAreClampedAndACollapsedLineKeepsTheLastProfile) {
  auto image = PatternImage(32, 16);
  // The ends clamp to columns 0 and 31, the outermost pixels. That leaves a length of 31, and the
  // last sample is column 30.
  auto trace = Trace(image.get(), -5, 5, 40, 5);
  EXPECT_EQ(trace->startPoint.x, 0);
  EXPECT_EQ(trace->endPoint.x, 31);
  ASSERT_EQ(trace->NumberOfSamples(), 31);
  EXPECT_EQ(Values(*trace).back(), image->Pixel(30, 5));

  auto steep = Trace(image.get(), 4, -20, 4, 100);
  EXPECT_EQ(steep->startPoint.y, 0);
  EXPECT_EQ(steep->endPoint.y, 15);
  EXPECT_EQ(steep->NumberOfSamples(), 15);

  // Both ends beyond the right edge: they clamp onto one pixel.
  const std::vector<float> before = Values(*trace);
  // Both ends become column 31, a line of length 0 with nothing to sample, so SetTraceData leaves
  // the earlier array in place.
  trace->startPoint = FPoint(50, 5);
  trace->endPoint = FPoint(60, 5);
  trace->SetTraceData();
  EXPECT_EQ(Values(*trace), before);
}

TEST(LineTraceProfile, OnlyLinesLongerThanFourPixelsAreAccepted) {
  auto image = PatternImage(32, 16);
  struct Case {
    double x2, y2;
    bool accepted;
  };
  // The offsets start from (10, 5). The limit is on the straight length and must be exceeded: 4 is
  // refused, (3, 2) is 3.61 and refused, (3, 3) is 4.24 and accepted. The sign of the offset does
  // not matter.
  for (Case c : {Case{4, 0, false}, Case{0, 4, false}, Case{3, 2, false}, Case{4.1, 0, true}, Case{3, 3, true},
                 Case{-5, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.x2 << "," << c.y2);
    auto trace = Trace(image.get(), 10, 5, 10 + c.x2, 5 + c.y2, 1, false);
    EXPECT_EQ(trace->finishCreate(), c.accepted);
    EXPECT_EQ(trace->complete, c.accepted);
    // A refused trace is left selected too; only complete and the samples tell the two apart.
    EXPECT_TRUE(trace->IsSelected());
    EXPECT_EQ(trace->traceData != nullptr, c.accepted);
  }
  // Until it is accepted, dragging computes nothing.
  auto open = Trace(image.get(), 0, 5, 10, 5, 1, false);
  open->SetTraceData();
  EXPECT_EQ(open->traceData, nullptr);
}

TEST(LineTraceProfile, StatisticsOfTheProfile) {
  TImage image(16, 4);
  // The line from 0 to 10 on row 1 samples exactly these ten values.
  const float values[10] = {3, 1, 4, 1, 5, 9, 2, 6, 9, 3};
  for (int x = 0; x < 10; ++x) image.SetPixel(x, 1, values[x]);
  auto trace = Trace(&image, 0, 1, 10, 1);
  float index = -1;
  // The index comes back through the argument. The value 1 stands at 1 and 3, and 9 at 5 and 8;
  // the earlier place is reported.
  EXPECT_EQ(trace->Min(index), 1.0f);
  EXPECT_EQ(index, 1.0f);  // the first of the ties
  EXPECT_EQ(trace->Max(index), 9.0f);
  EXPECT_EQ(index, 5.0f);
  EXPECT_FLOAT_EQ(trace->Mean(), 4.3f);
  // Population standard deviation: sqrt(sum (v - 4.3)^2 / 10) = sqrt(7.81).
  EXPECT_NEAR(trace->Stdv(), std::sqrt(7.81), 1e-5);

  // Without a profile Min and Max return the infinities a search would start from and do not write
  // the index, which the preset 42 shows. Mean and deviation are NaN, so callers must expect that.
  auto empty = Trace(&image, 0, 1, 10, 1, 1, false);
  index = 42;
  EXPECT_EQ(empty->Min(index), INFINITY);
  EXPECT_EQ(empty->Max(index), -INFINITY);
  EXPECT_EQ(index, 42);
  EXPECT_TRUE(std::isnan(empty->Mean()));
  EXPECT_TRUE(std::isnan(empty->Stdv()));
}
