#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/TWindow.h"
#include "core/Colors.h"
#include "core/Painter.h"
#include "image/TImage.h"
#include "imagewindow/GraphMarkers.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"
#include "tests/imagewindow/PlotRecorder.h"

using plottest::RecordingDevice;

namespace {

// A one-row spectrum of 256 samples y = j^2 / 100 at 0.5 nm per sample: x runs
// from 0 to 127.5 nm. The window is 600 x 400: its mapping rectangle M runs
// from (59, 39) to (540, 360).
std::unique_ptr<TGraphWindow> Spectrum() {
  std::vector<float> values(256);
  for (int j = 0; j < 256; ++j) values[size_t(j)] = float(j * j) / 100.0f;
  auto* image = new TImage(256, 1, values.data(), 90.0f, kFloatData);
  image->scaleX = image->scaleY = 0.5f;
  image->unitKind = 2;
  image->UpdateCalibrationUnitString();
  auto window = std::make_unique<TGraphWindow>(image, nullptr);
  window->resize(600, 400);
  return window;
}

QMouseEvent Move(double x, double y) {
  return QMouseEvent(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
}

QPoint WindowPoint(TGraphWindow& w, double gx, double gy) {
  double wx = 0, wy = 0;
  w.GetWindowPositionFromGraphXY(gx, gy, wx, wy);
  return QPoint(int(wx), int(wy));
}

}  // namespace

TEST(GraphRulerText, LengthInTheUnitOfTheSourceImage) {
  struct Case {
    int kind;
    bool integerX;
    double length;
    float scale;
    const char* text;
  } cases[] = {
      {2, false, 10.0, 0.5f, "10.000 nm (20.0 Px)"},
      {0, true, 12.0, 1.0f, "12 Px"},
      {0, false, 2.25, 1.0f, "2.2 Px"},  // printf rounds the binary 2.25 to even
      {1, false, 3.0, 0.25f, "3.00 A (12.0 Px)"},
      {3, false, 0.125, 0.0625f, "0.125 1/Px (2.0 Px)"},
      {4, false, 0.5, 0.01f, "0.500 1/A (50.0 Px)"},
      {5, false, 0.25, 0.005f, "0.2500 1/nm (50.0 Px)"},
      {6, false, 1.0, 1.0f, ""},
      {-1, false, 1.0, 1.0f, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GraphRulerLengthText(c.kind, c.integerX, c.length, c.scale), c.text) << c.kind;
}

TEST(GraphRuler, TenNanometresOnACalibratedSpectrum) {
  auto w = Spectrum();
  ASSERT_FLOAT_EQ(w->dataXMin, 0.0f);
  ASSERT_FLOAT_EQ(w->dataXMax, 127.5f);
  QPoint start = WindowPoint(*w, 20, 0);
  RGBColorF red = RGBred;
  TGraphRuler ruler(start, w.get(), &red);
  EXPECT_EQ(ruler.GetObjectType(), FourCC("RulR"));
  EXPECT_EQ(ruler.partCode, 11);
  EXPECT_EQ(ruler.unitKind, 2);
  EXPECT_FLOAT_EQ(ruler.scale, 0.5f);
  EXPECT_FALSE(ruler.integerX);  // 256 points over 127.5 units
  EXPECT_NEAR(ruler.x1, 20.0, 0.3);  // the graph point under the press, not snapped
  EXPECT_DOUBLE_EQ(ruler.x1, ruler.x2);
  EXPECT_NEAR(ruler.y, w->displayYMin + 0.9 * (w->displayYMax - w->displayYMin), 1e-3);

  // Ends 10 nm apart, each snapped to a sample through its window column.
  ruler.x1 = 20;
  ruler.x2 = 30;
  EXPECT_DOUBLE_EQ(ruler.Length(), 10.0);
  char info[256];
  ruler.GetObjectInfoText(info);
  EXPECT_STREQ(info, "Ruler:\nL=10.000 nm(20.0 Px)");

  RecordingDevice d(600, 400);
  QPainter p(&d);
  ruler.Draw(p);
  ASSERT_EQ(d.engine.texts.size(), 1u);
  EXPECT_EQ(d.engine.texts[0].text.toStdString(), "10.000 nm (20.0 Px)");
  const QPoint a = WindowPoint(*w, 20, ruler.y), b = WindowPoint(*w, 30, ruler.y);
  const int width = stringwidth(p, "10.000 nm (20.0 Px)");
  EXPECT_EQ(d.engine.texts[0].at, QPointF(int((a.x() + b.x()) / 2.0 - width / 2), a.y() - 6));
  // Two end lines over the view's height, the arrow and four arrow-head strokes, in red.
  ASSERT_EQ(d.engine.lines.size(), 7u);
  EXPECT_EQ(d.engine.lines[2].line, QLineF(a.x(), a.y(), b.x(), b.y()));
  EXPECT_EQ(d.engine.lines[3].line, QLineF(a.x(), a.y(), a.x() + 8, a.y() - 4));
  EXPECT_EQ(d.engine.lines[6].line, QLineF(b.x(), b.y(), b.x() - 8, b.y() + 4));
  for (const auto& l : d.engine.lines) EXPECT_EQ(l.pen.color(), QColor(Qt::red));
  EXPECT_TRUE(d.engine.rects.empty());  // not selected: no handles
  ruler.Select(true);
  d.engine.Clear();
  ruler.Draw(p);
  ASSERT_EQ(d.engine.rects.size(), 2u);
  EXPECT_EQ(d.engine.rects[0].brush.color(), QColor(Qt::green));
}

TEST(GraphRuler, EndsStayInTheDataRange) {
  auto w = Spectrum();
  QPoint start = WindowPoint(*w, 50, 0);
  TGraphRuler ruler(start, w.get(), &RGBred);
  // The second end follows the mouse, here far past the right end of the data.
  QMouseEvent far = Move(590, 100);
  EXPECT_TRUE(ruler.mouseMoveEvent(&far, 4));
  EXPECT_DOUBLE_EQ(ruler.x2, 127.5);
  EXPECT_TRUE(ruler.IsSelected());

  // The body, grabbed in the middle of the arrow, stops against the right end
  // with its length unchanged.
  ruler.x1 = 100;
  ruler.x2 = 120;
  QPoint middle = WindowPoint(*w, 110, ruler.y);
  ASSERT_TRUE(ruler.InObject(middle));
  EXPECT_EQ(ruler.partCode, 1);
  QMouseEvent right = Move(middle.x() + 200, middle.y());
  ruler.mouseMoveEvent(&right, 0);
  EXPECT_DOUBLE_EQ(ruler.x2, 127.5);
  EXPECT_DOUBLE_EQ(ruler.x1, 107.5);
  QMouseEvent left = Move(0, middle.y());
  ruler.mouseMoveEvent(&left, 0);
  EXPECT_DOUBLE_EQ(ruler.x1, 0.0);
  EXPECT_DOUBLE_EQ(ruler.x2, 20.0);

  // A handle grabbed moves that end only.
  QPoint firstEnd = WindowPoint(*w, 0, ruler.y);
  ASSERT_TRUE(ruler.InObject(firstEnd));
  EXPECT_EQ(ruler.partCode, 10);
  QMouseEvent toTen = Move(WindowPoint(*w, 10, 0).x(), 100);
  ruler.mouseMoveEvent(&toTen, 0);
  EXPECT_NEAR(ruler.x1, 10.0, 0.3);
  EXPECT_DOUBLE_EQ(ruler.x2, 20.0);

  // Nothing grabbed: the move is not taken.
  ruler.partCode = 0;
  EXPECT_FALSE(ruler.mouseMoveEvent(&toTen, 0));
}

TEST(GraphRuler, ArrowKeysMoveItSideways) {
  auto w = Spectrum();
  QPoint start = WindowPoint(*w, 50, 0);
  TGraphRuler ruler(start, w.get(), &RGBred);
  ruler.x1 = 40;
  ruler.x2 = 60;
  ruler.Shift(0, 5);
  EXPECT_DOUBLE_EQ(ruler.x1, 40.0);
  EXPECT_DOUBLE_EQ(ruler.x2, 60.0);
  ruler.Shift(3, 0);
  // Three of the 481 pixels that span 127.5 units.
  EXPECT_NEAR(ruler.x1, 40.0 + 3 * 127.5 / 481, 0.3);
  EXPECT_DOUBLE_EQ(ruler.x2 - ruler.x1, 20.0);
  ruler.Shift(-1000, 0);
  EXPECT_DOUBLE_EQ(ruler.x1, 0.0);
  EXPECT_DOUBLE_EQ(ruler.x2, 20.0);
}

TEST(GraphRuler, NothingDrawnWithoutASourceImage) {
  TGraphWindow empty(static_cast<TCommander*>(nullptr));
  QPoint start(100, 100);
  TGraphRuler ruler(start, &empty, &RGBred);
  RecordingDevice d(600, 400);
  QPainter p(&d);
  ruler.Draw(p);
  EXPECT_TRUE(d.engine.lines.empty());
  EXPECT_TRUE(d.engine.texts.empty());
  // In a window of another kind it is inert.
  TWindow plain(nullptr);
  TGraphRuler other(start, &plain, nullptr);
  EXPECT_FALSE(other.InObject(start));
  other.Shift(4, 0);
  other.Draw(p);
  EXPECT_TRUE(d.engine.lines.empty());
}

TEST(GraphMarker, ReadOutsOfWholeSamplesAndOfAContinuousAxis) {
  TWindow w(nullptr);
  TRect plot(60, 40, 540, 360);
  std::vector<float> data(256);
  for (int j = 0; j < 256; ++j) data[size_t(j)] = float(j) / 3.0f;
  QPoint point(300, 200);
  // 256 samples plotted from 0 to 255: the x read-out is a whole number.
  TGraphMarker samples(&w, point, plot, data.data(), 256, 0, 255, 0, 100, 1.0f, "px", "counts_long_unit");
  EXPECT_TRUE(samples.integerX);
  EXPECT_DOUBLE_EQ(samples.x, 240 * 255.0 / 480);  // 127.5
  EXPECT_EQ(samples.XReadOut(), "128 px");         // inear(127.5), the unit a space apart
  EXPECT_STREQ(samples.yUnit, "counts_");          // units keep 7 characters
  // The sample under x: inear(255 * 127.5 / 255) = 128.
  EXPECT_FLOAT_EQ(float(samples.y), data[128]);
  EXPECT_EQ(samples.YReadOut(), "42.6667 counts_");
  EXPECT_EQ(samples.hitRect, TRect(298, 40, 302, 360));

  TGraphMarker continuous(&w, point, plot, data.data(), 256, 0, 1, 0, 100, 2.0f, "nm", "");
  EXPECT_FALSE(continuous.integerX);
  EXPECT_EQ(continuous.XReadOut(), "0.50 nm");
  EXPECT_EQ(continuous.YReadOut(), "21.3333");  // y / 2, four decimals
}

TEST(GraphMarker, ZeroRangeAndPointsOffThePlotReadNothingOutside) {
  TWindow w(nullptr);
  TRect plot(60, 40, 540, 360);
  std::vector<float> data = {1, 2, 3, 4, 5};
  // A graph whose x range has no extent: nothing to divide by; y stays.
  QPoint point(300, 200);
  TGraphMarker flat(&w, point, plot, data.data(), 5, 3, 3, 0, 5, 1.0f, "", "");
  EXPECT_DOUBLE_EQ(flat.x, 3.0);
  EXPECT_DOUBLE_EQ(flat.y, 0.0);
  flat.Shift(point);
  flat.SetMax(3);
  EXPECT_TRUE(std::isfinite(flat.x));
  EXPECT_DOUBLE_EQ(flat.y, 0.0);

  // A point left of the plot lies before the first sample: the first is read.
  QPoint offLeft(0, 200);
  TGraphMarker left(&w, offLeft, plot, data.data(), 5, 0, 4, 0, 5, 1.0f, "", "");
  EXPECT_DOUBLE_EQ(left.y, 1.0);
  // Dragging keeps the column inside the plot.
  QPoint farRight(900, 200);
  left.Shift(farRight);
  EXPECT_DOUBLE_EQ(left.windowX, 540.0);
  EXPECT_DOUBLE_EQ(left.y, 5.0);
  EXPECT_EQ(left.hitRect.left, 538);
  // A new end of the range rescales x; the sample under it is read.
  left.SetMax(2);
  EXPECT_DOUBLE_EQ(left.x, 2.0);
  EXPECT_DOUBLE_EQ(left.y, 5.0);
  left.SetMax(8);
  EXPECT_DOUBLE_EQ(left.x, 8.0);
  EXPECT_DOUBLE_EQ(left.y, 5.0);
  QPoint middle(300, 200);
  left.Shift(middle);
  left.SetMax(8);
  EXPECT_DOUBLE_EQ(left.x, 4.0);
  EXPECT_DOUBLE_EQ(left.y, 3.0);  // index inear(4 * 4 / 8) = 2
}

TEST(GraphMarker, DrawnWithinThePlot) {
  TWindow w(nullptr);
  TRect plot(60, 40, 540, 360);
  std::vector<float> data = {0, 100, 200};
  QPoint point(300, 200);
  TGraphMarker m(&w, point, plot, data.data(), 3, 0, 2, 0, 10, 1.0f, "", "");
  // y = 100 lies far above ymax = 10: the square stays on the plot's top row.
  RecordingDevice d(600, 400);
  QPainter p(&d);
  m.Draw(p);
  EXPECT_DOUBLE_EQ(m.windowY, 40.0);
  ASSERT_EQ(d.engine.lines.size(), 1u);
  EXPECT_EQ(d.engine.lines[0].line, QLineF(300, 40, 300, 360));
  ASSERT_EQ(d.engine.rects.size(), 1u);
  EXPECT_EQ(d.engine.rects[0].rect, QRectF(297, 37, 6, 6));
  ASSERT_EQ(d.engine.texts.size(), 2u);
  EXPECT_EQ(d.engine.texts[0].text.toStdString(), "1");
  EXPECT_EQ(d.engine.texts[0].at, QPointF(302, 350));
  EXPECT_EQ(d.engine.texts[1].text.toStdString(), "100.0000");
  EXPECT_EQ(d.engine.texts[1].at, QPointF(304, 72));  // 90 % up the plot: 360 - 288
  EXPECT_EQ(p.font().pointSize(), QFont().pointSize());
}

TEST(GraphMarker, FollowsTheChosenCurveOfAGraphWindow) {
  auto w = Spectrum();
  QPoint point = WindowPoint(*w, 20, 0);
  TGraphMarker m(w.get(), point);
  // Snapped to sample 40 of the curve: x 20 nm, y 16.
  EXPECT_DOUBLE_EQ(m.x, 20.0);
  EXPECT_DOUBLE_EQ(m.y, 16.0);
  EXPECT_EQ(m.plotRect, TRect(60, 40, 540, 360));
  EXPECT_EQ(m.count, 256);
  EXPECT_FALSE(m.integerX);
  EXPECT_STREQ(m.xUnit, w->xAxisTitle);
  QMouseEvent drag = Move(WindowPoint(*w, 30, 0).x(), 200);
  m.hitRect.left = 0;  // grab wherever the move lands
  m.hitRect.right = 600;
  m.mouseMoveEvent(&drag);
  EXPECT_DOUBLE_EQ(m.x, 30.0);
  EXPECT_DOUBLE_EQ(m.y, 36.0);
  // The window's data change: the marker reads the new values at its column.
  w->graphData->data[w->DataWidth() + 60] = -7.0f;
  m.Update();
  EXPECT_DOUBLE_EQ(m.y, -7.0);
}

TEST(GraphMarker, WindowsOwnConstructorSnapsToTheCurve) {
  auto w = Spectrum();
  TRect m = w->MappingRect();
  float* yRow = w->graphData->data + w->DataWidth();
  QPoint point = WindowPoint(*w, 50.2, 0);  // between samples 100 and 101, nearer 100
  TGraphMarker marker(w.get(), point, m, yRow, short(w->DataWidth()), w->displayXMin, w->displayXMax,
                      w->displayYMin, w->displayYMax, 1.0f, w->xAxisTitle, w->yAxisTitle);
  EXPECT_DOUBLE_EQ(marker.x, 50.0);
  EXPECT_DOUBLE_EQ(marker.y, 100.0);  // 100^2 / 100
  double wx = 0, wy = 0;
  w->GetWindowPositionFromGraphXY(50, 100, wx, wy);
  EXPECT_DOUBLE_EQ(marker.windowX, wx);
  EXPECT_DOUBLE_EQ(marker.windowY, wy);
  EXPECT_EQ(marker.hitRect.left, point.x() - 2);
  EXPECT_EQ(marker.YReadOut(), "100.0000");
  // Dragged beyond the plot the column stays on its right edge: the last sample.
  QPoint far(2000, 200);
  marker.Shift(far);
  EXPECT_EQ(marker.hitRect.right, m.right + 2);
  EXPECT_DOUBLE_EQ(marker.x, 127.5);
  EXPECT_NEAR(marker.y, 255.0 * 255.0 / 100.0, 1e-3);
}
