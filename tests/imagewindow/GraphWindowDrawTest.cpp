// The graph window's painting: long curves drawn thinned give the pixels of the
// plain drawing; degenerate ranges and empty windows paint without harm.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <random>

#include "image/TImage.h"
#include "imagewindow/GraphCurveReduction.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"

namespace {

struct WindowDeleter {
  void operator()(TGraphWindow* w) const { delete w; }
};
using GraphPtr = std::unique_ptr<TGraphWindow, WindowDeleter>;

// A window of `curves` noisy curves of `points` points each, w x h pixels.
enum XOrder { kRising, kFalling, kZigzag };

GraphPtr NoisyGraph(int curves, int points, int w, int h, int drawMode, XOrder order = kRising) {
  GraphPtr g(new TGraphWindow(static_cast<TCommander*>(nullptr)));
  g->resize(w, h);
  g->numGraphs = curves;
  g->graphData = new TArray(points, 2 * curves, kRealArray, nullptr);
  g->graphProperties.assign(size_t(curves), GraphWindowProperties());
  g->graphColors.assign(size_t(curves), RGBColorF{0, 0, 35980});
  g->graphLengths.assign(size_t(curves), points);
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int c = 0; c < curves; ++c) {
    g->graphProperties[size_t(c)].drawMode = drawMode;
    g->graphColors[size_t(c)] = RGBColorF{float(c * 16000), 0, float(65535 - c * 16000)};
    float walk = 0;
    for (int j = 0; j < points; ++j) {
      walk += noise(random) * 0.05f;
      const int k = order == kFalling  ? points - 1 - j
                    : order == kZigzag ? (j % 2000 < 1000 ? j : j - (j % 1000) * 2)
                                       : j;
      g->graphData->data[size_t(c) * points + j] = float(k) * 0.001f;
      g->graphData->data[size_t(curves + c) * points + j] =
          float(c) * 3.0f + std::sin(j * 0.00002f * (c + 1)) * 5.0f + walk * 0.1f + noise(random) * 0.5f;
    }
  }
  g->dataXMin = 0;
  g->dataXMax = float(points - 1) * 0.001f;
  g->dataYMin = -8;
  g->dataYMax = 18;
  g->WidenDisplayRange(true, false);
  return g;
}

QImage Paint(TGraphWindow& g) {
  QImage picture(g.width(), g.height(), QImage::Format_RGB32);
  picture.fill(Qt::gray);
  QPainter painter(&picture);
  g.Draw(painter);
  return picture;
}

// Pixels of a whose colour no pixel within one pixel of the same place in b has.
int UnmatchedPixels(const QImage& a, const QImage& b) {
  int unmatched = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb c = a.pixel(x, y);
      if (b.pixel(x, y) == c) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < b.width() && v < b.height() && b.pixel(u, v) == c;
        }
      if (!found) ++unmatched;
    }
  return unmatched;
}

}  // namespace

TEST(GraphWindowDraw, ThinnedLongCurvesGiveThePixelsOfThePlainDrawing) {
  struct Case {
    double magnification, panX, panY;
  };
  // Whole view, zoomed into the middle (points off the plot are clamped to its
  // edges), and panned.
  const Case cases[] = {{1.0, 0, 0}, {7.0, -2500, -900}, {1.0, 140, -60}};
  for (XOrder order : {kRising, kFalling, kZigzag}) {
    GraphPtr g = NoisyGraph(4, 200000, 1024, 768, kDrawLine, order);
    for (const Case& c : cases) {
      g->magnification = c.magnification;
      g->panX = c.panX;
      g->panY = c.panY;
      TGraphWindow::thinLongCurves = false;
      const QImage plain = Paint(*g);
      TGraphWindow::thinLongCurves = true;
      const QImage thinned = Paint(*g);
      EXPECT_EQ(UnmatchedPixels(thinned, plain), 0) << c.magnification << " order " << order;
      EXPECT_EQ(UnmatchedPixels(plain, thinned), 0) << c.magnification << " order " << order;
      // The curves did draw: each colour is on the picture.
      int curvePixels = 0;
      for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
          curvePixels += qRed(plain.pixel(x, y)) > 100 && qBlue(plain.pixel(x, y)) > 100;
      EXPECT_GT(curvePixels, 100);
    }
  }
  TGraphWindow::thinLongCurves = true;
}

TEST(GraphWindowDraw, ReductionKeepsEachColumnsExtremesInOrder) {
  // Pixel columns of 10 world units; within a column the run becomes first,
  // lowest and highest (in index order) and last.
  const float x[] = {0, 1, 2, 3, 4, 10, 11, 12, 25};
  const float y[] = {5, 9, 1, 7, 6, 3, 3, 3, 8};
  GraphWindowProperties style;
  style.drawMode = kDrawLine;
  GraphCurveReducer reducer;
  const auto column = [](float v) { return long(v / 10); };
  const auto row = [](float v) { return long(-v); };          // rows grow downward
  ASSERT_FALSE(reducer.Reduce(x, y, 9, style, column, row));  // short curves stay whole
  std::vector<float> lx, ly;
  for (int k = 0; k < 1000; ++k)
    for (int i = 0; i < 9; ++i) {
      lx.push_back(x[i] + 30.0f * float(k));
      ly.push_back(y[i]);
    }
  ASSERT_TRUE(reducer.Reduce(lx.data(), ly.data(), long(lx.size()), style, column, row));
  // First period: column 0 -> 5, 9 (highest value, lowest row), 1, 6; column 1 -> 3, 3
  // (a flat run keeps its first and last); column 2 -> 8.
  const float want[] = {5, 9, 1, 6, 3, 3, 8};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(reducer.Y()[i], want[i]) << i;
  EXPECT_EQ(reducer.X()[3], 4.0f);
  EXPECT_EQ(reducer.Count(), 7 * 1000);
  style.labelInterval = 3;  // labelled points are all drawn
  EXPECT_FALSE(reducer.Reduce(lx.data(), ly.data(), long(lx.size()), style, column, row));
}

TEST(GraphWindowDraw, DegenerateRangesAndEmptyWindowsPaint) {
  GraphPtr empty(new TGraphWindow(static_cast<TCommander*>(nullptr)));
  empty->resize(300, 200);
  const QImage blank = Paint(*empty);
  EXPECT_EQ(blank.pixel(5, 5), qRgb(255, 255, 255));
  // A one-point curve: equal x ends and equal y ends.
  const float one = 3.0f;
  GraphPtr single(new TGraphWindow(new TImage(1, 1, &one, 90.0f, kFloatData), nullptr));
  single->resize(300, 200);
  EXPECT_LT(single->displayXMin, single->displayXMax);
  EXPECT_LT(single->displayYMin, single->displayYMax);
  Paint(*single);
  // Ranges collapsed by hand still paint.
  single->displayXMax = single->displayXMin;
  single->displayYMax = single->displayYMin;
  Paint(*single);
  SUCCEED();
}
