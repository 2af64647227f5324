// The graph window's mouse tools, wheel, double click and keys, driven through
// real events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <vector>

#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "core/FourCC.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"

namespace {

// Lets the window be held in a GraphPtr, so each test closes its window at the end of the scope,
// even after a failed assertion.
struct WindowDeleter {
  void operator()(TGraphWindow* w) const { delete w; }
};
using GraphPtr = std::unique_ptr<TGraphWindow, WindowDeleter>;

// Builds a window on one row of 41 samples, (j - 20) squared. The data runs from 0 to 40 in x and
// from 0 to 400 in y: samples 0 and 40 give 400, sample 20 gives 0. Only the window is returned,
// so a test reaches the curve through it.
GraphPtr Parabola() {
  std::vector<float> v(41);
  for (int j = 0; j <= 40; ++j) v[size_t(j)] = float((j - 20) * (j - 20));
  GraphPtr w(new TGraphWindow(new TImage(41, 1, v.data(), 90.0f, kFloatData), nullptr));
  // The pixel positions written into the tests assume this size.
  w->resize(600, 400);
  return w;
}

struct Spans {
  double x, y;
};
// Widens to double before subtracting, so the difference itself adds no float rounding.
Spans SpansOf(const TGraphWindow& w) {
  return {double(w.displayXMax) - w.displayXMin, double(w.displayYMax) - w.displayYMin};
}

// A tool palette with one tool chosen, for the scope.
struct ToolScope {
  // Set only when this scope made the tool window itself; the destructor uses that to decide
  // whether to clear the global pointer.
  std::unique_ptr<TToolWindow> palette;
  explicit ToolScope(int tool) {
    if (!gToolWindow) {
      palette = std::make_unique<TToolWindow>();
      gToolWindow = palette.get();
    }
    SetCurrentTool(tool);
    EXPECT_EQ(GetCurrentTool(), tool);
  }
  // The body runs before the palette member is destroyed, so the tool is reset while the tool
  // window still exists, and gToolWindow is cleared before it could dangle.
  ~ToolScope() {
    SetCurrentTool(kPointerTool);
    if (palette) gToolWindow = nullptr;
  }
};

// Sends one vertical wheel step at a widget position. The pixel delta stays empty and the angle
// delta carries the step, 120 being one ordinary notch. sendEvent returns after delivery and takes
// no ownership, so the event can live on the stack.
void Wheel(QWidget* w, QPoint at, int delta) {
  QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(GraphWindowTools, ZoomToolClicksScaleByTheirModifiers) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    // The spans are divided by this: 2.0 halves the visible range, 0.5 doubles it.
    double factor;
  };
  const Case cases[] = {{Qt::NoModifier, 1.1},
                        {Qt::ShiftModifier, 2.0},
                        {Qt::AltModifier, 1.0 / 1.1},
                        {Qt::AltModifier | Qt::ShiftModifier, 0.5}};
  ToolScope tool(kZoomTool);
  for (const Case& c : cases) {
    // A new window for each case, so no zoom builds on the one before.
    GraphPtr w = Parabola();
    const Spans before = SpansOf(*w);
    double gx = 0, gy = 0;
    // The graph point under the click must be the same after the zoom, which shows that the view
    // scales about the clicked point and not about its centre.
    w->GetGraphXYFromWindowPosition(250, 150, gx, gy);
    QTest::mouseClick(w.get(), Qt::LeftButton, c.modifiers, QPoint(250, 150));
    const Spans after = SpansOf(*w);
    EXPECT_NEAR(after.x, before.x / c.factor, 1e-4 * before.x) << c.factor;
    EXPECT_NEAR(after.y, before.y / c.factor, 1e-4 * before.y) << c.factor;
    double hx = 0, hy = 0;
    w->GetGraphXYFromWindowPosition(250, 150, hx, hy);
    EXPECT_NEAR(hx, gx, 1e-3);
    // The tolerance is ten times that of x because the data range in y is ten times as large.
    EXPECT_NEAR(hy, gy, 1e-2);
    // The zoom rectangle of the press is gone with the release.
    EXPECT_EQ(w->displayList->GetObjectOfType(FourCC("tsel"), 0), nullptr);
  }
}

TEST(GraphWindowTools, ZoomRectangleDraggedOutZoomsToIt) {
  ToolScope tool(kZoomTool);
  GraphPtr w = Parabola();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The corners are converted before the press, since the zoom changes the mapping between pixels
  // and graph units.
  w->GetGraphXYFromWindowPosition(100, 80, x1, y1);
  w->GetGraphXYFromWindowPosition(300, 250, x2, y2);
  QTest::mousePress(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
  // A drag move names no button as its cause but lists the left one as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(300, 250), QPointF(w->mapToGlobal(QPoint(300, 250))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &move);
  QTest::mouseRelease(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
  EXPECT_NEAR(w->displayXMin, x1, 1e-3);
  EXPECT_NEAR(w->displayXMax, x2, 1e-3);
  // Window y grows downwards, so the lower corner at pixel 250 gives the minimum and the upper one
  // at pixel 80 the maximum.
  EXPECT_NEAR(w->displayYMin, y2, 1e-2);
  EXPECT_NEAR(w->displayYMax, y1, 1e-2);
  EXPECT_EQ(w->displayList->GetObjectOfType(FourCC("tsel"), 0), nullptr);
}

TEST(GraphWindowTools, WheelNotchesZoomBySquareRootOfOnePointTwo) {
  GraphPtr w = Parabola();
  const Spans before = SpansOf(*w);
  Wheel(w.get(), QPoint(300, 200), 5);  // below 6: ignored
  EXPECT_EQ(SpansOf(*w).x, before.x);
  Wheel(w.get(), QPoint(300, 200), 120);
  // One notch divides the span by about 1.095, so two notches together make 1.2.
  EXPECT_NEAR(SpansOf(*w).x, before.x / std::sqrt(1.2), 1e-4 * before.x);
  // A notch the other way multiplies by the same root and brings back the first view.
  Wheel(w.get(), QPoint(300, 200), -120);
  EXPECT_NEAR(SpansOf(*w).x, before.x, 1e-4 * before.x);
  EXPECT_NEAR(SpansOf(*w).y, before.y, 1e-4 * before.y);
}

TEST(GraphWindowTools, DoubleClickWithTheZoomToolResetsTheView) {
  GraphPtr w = Parabola();
  // The reset is compared with the view the window opened with, so it is saved before the zoom and
  // pan disturb it.
  const float x0 = w->displayXMin, x1 = w->displayXMax, y0 = w->displayYMin, y1 = w->displayYMax;
  w->ZoomAboutPoint(100, 100, 3.0);
  w->magnification = 2;
  w->panX = 7;
  ToolScope tool(kZoomTool);
  QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  EXPECT_EQ(w->magnification, 1.0);
  EXPECT_EQ(w->panX, 0.0);
  EXPECT_FLOAT_EQ(w->displayXMin, x0);
  EXPECT_FLOAT_EQ(w->displayXMax, x1);
  EXPECT_FLOAT_EQ(w->displayYMin, y0);
  EXPECT_FLOAT_EQ(w->displayYMax, y1);
}

TEST(GraphWindowTools, HandDragPansByTheDraggedFractionOfTheRange) {
  ToolScope tool(kHandTool);
  GraphPtr w = Parabola();
  const Spans s = SpansOf(*w);
  const float x0 = w->displayXMin, y0 = w->displayYMin;
  // Rectangle and spans are taken before the drag; the expected shift is the dragged part of this
  // rectangle times the old span.
  const TRect m = w->MappingRect();
  QTest::mousePress(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_EQ(w->handMode, 1);
  QMouseEvent move(QEvent::MouseMove, QPointF(348, 232), QPointF(w->mapToGlobal(QPoint(348, 232))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &move);
  QTest::mouseRelease(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(348, 232));
  // The curve follows the hand: 48 pixels to the right lower the x limits. With a span of 40 on a
  // rectangle 480 wide, that would be 4 units.
  EXPECT_NEAR(w->displayXMin, x0 - 48 * s.x / (m.right - m.left), 1e-4);
  // The sign is opposite to x because 32 pixels down in the window means larger y values come into
  // view.
  EXPECT_NEAR(w->displayYMin, y0 + 32 * s.y / (m.bottom - m.top), 1e-3);
}

TEST(GraphWindowTools, ResetPanAndZoomShowsTheExactDataRange) {
  GraphPtr w = Parabola();
  w->ZoomAboutPoint(100, 100, 3.0);
  w->magnification = 2;
  w->ResetPanAndZoom();
  // Exact comparison is possible because the limits are whole numbers that a float holds without
  // rounding.
  EXPECT_EQ(w->displayXMin, 0.0f);
  EXPECT_EQ(w->displayXMax, 40.0f);
  EXPECT_EQ(w->displayYMin, 0.0f);
  EXPECT_EQ(w->displayYMax, 400.0f);
  EXPECT_EQ(w->magnification, 1.0);
}

TEST(GraphWindowTools, NearestCurveIsChosenInGraphUnits) {
  const float rows[] = {0, 0, 0, 0, 10, 10, 10, 10};
  auto* image = new TImage(4, 2, rows, 90.0f, kFloatData);
  // Makes each of the two rows a curve of its own: curve 0 lies at 0 and curve 1 at 10.
  image->SetDisplayType(kDisplayRealRowGraph);
  GraphPtr w(new TGraphWindow(image, nullptr));
  w->resize(600, 400);
  double wx = 0, wy = 0;
  // At y = 7 the point is 7 units from curve 0 and 3 from curve 1, so curve 1 is chosen; at y = 3
  // below it is the reverse.
  w->GetWindowPositionFromGraphXY(1.0, 7.0, wx, wy);
  TPoint near2(wx, wy);
  EXPECT_EQ(w->NumGraphChosen(near2), 1);
  w->GetWindowPositionFromGraphXY(1.0, 3.0, wx, wy);
  TPoint near1(wx, wy);
  EXPECT_EQ(w->NumGraphChosen(near1), 0);
}
