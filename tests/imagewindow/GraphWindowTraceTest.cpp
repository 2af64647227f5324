// A graph window fed by a line trace: the profile's calibrated axis, the view
// kept or reset by a new profile, marker positions passed back to the trace;
// and the pointer and ruler tools placing the marker and rulers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "core/FourCC.h"
#include "image/TImage.h"
#include "imagewindow/GraphMarkers.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"

namespace {

struct WindowDeleter {
  void operator()(TGraphWindow* w) const { delete w; }
};
using GraphPtr = std::unique_ptr<TGraphWindow, WindowDeleter>;

// Pixel (x, y) holds x * x + y: rows are parabolas.
std::unique_ptr<TImage> Parabolas(int w, int h) {
  // Pixel (3, 5), for example, holds 9 + 5 = 14, so a trace along one row gives a parabola raised
  // by the row number.
  auto image = std::make_unique<TImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->SetPixel(x, y, float(x * x + y));
  // The window title and the name of the profile image are expected to end in this name.
  image->name = "plate";
  return image;
}

// Makes a trace with its ends set directly instead of by a mouse drag. The constructor takes a
// whole-pixel start, so both ends are then written as given, before the caller runs finishCreate
// and the profile is taken. The trace is given a bare image pointer, so the tests declare the
// image first and it is destroyed last.
std::unique_ptr<TLineTrace> Trace(TImage* image, double x1, double y1, double x2, double y2) {
  QPoint start{int(x1), int(y1)};
  auto trace = std::make_unique<TLineTrace>(start, image, nullptr, false);
  trace->startPoint = FPoint(x1, y1);
  trace->endPoint = FPoint(x2, y2);
  return trace;
}

struct ToolScope {
  // Non-null only if this scope created the tool window; otherwise the existing one is used and
  // left in place.
  std::unique_ptr<TToolWindow> palette;
  explicit ToolScope(int tool) {
    if (!gToolWindow) {
      palette = std::make_unique<TToolWindow>();
      gToolWindow = palette.get();
    }
    SetCurrentTool(tool);
  }
  // Clears the global pointer before the member palette is destroyed, and leaves the pointer tool
  // chosen for the next test.
  ~ToolScope() {
    SetCurrentTool(kPointerTool);
    if (palette) gToolWindow = nullptr;
  }
};

// Sends a drag move with the left button held. Delivery is finished on return, so the caller can
// check the result at once.
void Move(QWidget* w, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                   modifiers);
  QApplication::sendEvent(w, &move);
}

}  // namespace

TEST(GraphWindowTrace, ProfileIsPlottedAgainstItsCalibratedPosition) {
  auto image = Parabolas(40, 12);
  image->scaleX = image->scaleY = 0.5f;
  image->unitKind = kImageNanometre;
  // The unit text is renewed after the kind is set; the axis title checked below is this text.
  image->UpdateCalibrationUnitString();
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  ASSERT_TRUE(trace->finishCreate());
  // The test takes over the window that finishCreate opened. It is declared after the trace and so
  // goes first, while the trace is still there to have its graphWindow pointer cleared.
  GraphPtr graph(trace->graphWindow);
  ASSERT_NE(graph, nullptr);
  const int p = graph->DataWidth();
  ASSERT_EQ(p, 10);  // samples 0..9 along the row
  for (int j = 0; j < p; ++j) {
    // The data array holds all p positions first and then the p values, so value j is at p + j.
    // Sample 3 has position 1.5 and value 9 + 5 = 14.
    EXPECT_FLOAT_EQ(graph->graphData->data[j], 0.5f * j) << j;
    EXPECT_FLOAT_EQ(graph->graphData->data[p + j], float(j * j + 5)) << j;
  }
  // The last sample is number 9, and 9 * 0.5 = 4.5.
  EXPECT_FLOAT_EQ(graph->dataXMax, 4.5f);
  EXPECT_FLOAT_EQ(graph->displayXMin, 0.0f);
  EXPECT_FLOAT_EQ(graph->displayXMax, 4.5f);
  // A new graph leaves a twentieth of the data range free below and above. The values run from 5
  // to 86, a range of 81, so the view goes from 0.95 to 90.05. The x axis gets no such margin.
  EXPECT_FLOAT_EQ(graph->displayYMin, 5.0f - 81.0f / 20);
  EXPECT_FLOAT_EQ(graph->displayYMax, 86.0f + 81.0f / 20);
  EXPECT_STREQ(graph->xAxisTitle, "nm");
  EXPECT_STREQ(graph->yAxisTitle, "");
  EXPECT_EQ(graph->graphProperties[0].drawMode, 0);
  EXPECT_TRUE(graph->windowTitle().endsWith(" : LineTrace plate"));
  ASSERT_NE(graph->image, nullptr);
  EXPECT_EQ(graph->image->name, QString("LineTrace plate"));
  EXPECT_FLOAT_EQ(graph->image->scaleX, 0.5f);
  EXPECT_EQ(graph->image->width, 10);
  EXPECT_EQ(graph->image->window, graph.get());
}

TEST(GraphWindowTrace, SameLengthKeepsTheViewANewLengthResetsIt) {
  auto image = Parabolas(40, 12);
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  ASSERT_TRUE(trace->finishCreate());
  GraphPtr graph(trace->graphWindow);
  // Zoom, magnification and pan are all moved off their starting values, so that keeping and
  // resetting them can be told apart.
  graph->ZoomAboutPoint(200, 100, 2.0);
  graph->magnification = 1.5;
  graph->panX = 12;
  const float x0 = graph->displayXMin, x1 = graph->displayXMax;
  trace->Shift(0, 1);  // the same length one row down
  ASSERT_EQ(graph->DataWidth(), 10);
  EXPECT_EQ(graph->displayXMin, x0);
  EXPECT_EQ(graph->displayXMax, x1);
  EXPECT_EQ(graph->magnification, 1.5);
  // Index 10 + 3 is the value of sample 3, now read from row 6: 9 + 6 = 15. The data is new
  // although the view is kept.
  EXPECT_FLOAT_EQ(graph->graphData->data[10 + 3], 9.0f + 6.0f);
  EXPECT_FLOAT_EQ(graph->dataYMin, 6.0f);

  trace->endPoint = FPoint(20, trace->endPoint.y);  // longer
  // Writing endPoint alone does not refresh the graph, so the profile is taken again here; Shift
  // above needed no such call.
  trace->SetTraceData();
  ASSERT_EQ(graph->DataWidth(), 20);
  EXPECT_EQ(graph->magnification, 1.0);
  EXPECT_EQ(graph->panX, 0.0);
  EXPECT_FLOAT_EQ(graph->displayXMin, 0.0f);
  EXPECT_FLOAT_EQ(graph->displayXMax, 19.0f);
  // After the reset the view is the exact data range, without the margin a newly opened graph has.
  EXPECT_FLOAT_EQ(graph->displayYMin, graph->dataYMin);
  EXPECT_FLOAT_EQ(graph->displayYMax, graph->dataYMax);
  EXPECT_EQ(graph->graphLengths[0], 20);
  EXPECT_EQ(graph->image->width, 20);
  EXPECT_EQ(graph->image->name, QString("LineTrace plate"));
}

TEST(GraphWindowTrace, MarkerPositionsReachTheTraceInSamples) {
  auto image = Parabolas(40, 12);
  image->scaleX = 0.25f;
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  ASSERT_TRUE(trace->finishCreate());
  GraphPtr graph(trace->graphWindow);
  // Positions come in calibrated units and are divided by the scale: 1.0 / 0.25 is sample 4. The
  // negative second position means there is no second marker.
  graph->ShowMarkerPositionOnLineTrace(1.0f, -1.0f);
  EXPECT_TRUE(trace->showMarker);
  EXPECT_FLOAT_EQ(trace->markerPosition, 4.0f);
  EXPECT_FALSE(trace->showSecondMarker);
  graph->ShowMarkerPositionOnLineTrace(0.5f, 2.0f);
  EXPECT_FLOAT_EQ(trace->markerPosition, 2.0f);
  EXPECT_TRUE(trace->showSecondMarker);
  EXPECT_FLOAT_EQ(trace->secondMarkerPosition, 8.0f);
  // The first position, sample 2, is valid, yet both markers are hidden: one position out of range
  // is enough.
  graph->ShowMarkerPositionOnLineTrace(0.5f, 2.5f);  // sample 10 is past the last
  EXPECT_FALSE(trace->showMarker);
  EXPECT_FALSE(trace->showSecondMarker);
}

TEST(GraphWindowTrace, ClosingTheGraphLeavesTheTraceWithoutIt) {
  auto image = Parabolas(40, 12);
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  ASSERT_TRUE(trace->finishCreate());
  // Deleted directly, as no GraphPtr holds it yet; the window has to clear the trace's pointer
  // itself.
  delete trace->graphWindow;
  EXPECT_EQ(trace->graphWindow, nullptr);
  trace->Shift(0, 1);  // a new window opens for the next profile
  ASSERT_NE(trace->graphWindow, nullptr);
  // Takes over the new window, so that it too is destroyed before the trace.
  GraphPtr graph(trace->graphWindow);
  EXPECT_EQ(graph->lineTrace, trace.get());
}

TEST(GraphWindowTrace, PointerPressPlacesAMarkerOnTheCurve) {
  ToolScope tool(kPointerTool);
  std::vector<float> v(21);
  for (int j = 0; j <= 20; ++j) v[size_t(j)] = float(j * j);
  GraphPtr graph(new TGraphWindow(new TImage(21, 1, v.data(), 90.0f, kFloatData), nullptr));
  graph->resize(600, 400);
  double wx = 0, wy = 0;
  // Position 7.2 lies nearest to sample 7. Cutting wx to a whole pixel moves the press by less
  // than a pixel, too little to reach another sample.
  graph->GetWindowPositionFromGraphXY(7.2, 0, wx, wy);
  QTest::mousePress(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(int(wx), 200));
  ASSERT_NE(graph->graphMarker, nullptr);
  EXPECT_DOUBLE_EQ(graph->graphMarker->x, 7.0);
  // The press was at a fixed height of 200 pixels, so y comes from the curve, 7 * 7 = 49, and not
  // from the mouse.
  EXPECT_DOUBLE_EQ(graph->graphMarker->y, 49.0);
  QTest::mouseRelease(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(int(wx), 200));
  // Outside the plot the marker goes; resizing removes it too.
  QTest::mousePress(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(graph->graphMarker, nullptr);
}

TEST(GraphWindowTrace, OptionPressPicksTheNearestCurve) {
  ToolScope tool(kPointerTool);
  const float rows[] = {0, 0, 0, 0, 10, 10, 10, 10};
  auto* image = new TImage(4, 2, rows, 90.0f, kFloatData);
  image->SetDisplayType(kDisplayRealRowGraph);
  GraphPtr graph(new TGraphWindow(image, nullptr));
  graph->resize(600, 400);
  double wx = 0, wy = 0;
  // Graph height 8 is 2 units from the curve at 10 and 8 units from the one at 0.
  graph->GetWindowPositionFromGraphXY(1.0, 8.0, wx, wy);
  QTest::mousePress(graph.get(), Qt::LeftButton, Qt::AltModifier, QPoint(int(wx), int(wy)));
  EXPECT_EQ(graph->chosenGraph, 1);
  ASSERT_NE(graph->graphMarker, nullptr);
  // The marker sits on the chosen curve's value, not at the height of 8 that was pressed.
  EXPECT_DOUBLE_EQ(graph->graphMarker->y, 10.0);
}

TEST(GraphWindowTrace, RulerToolDrawsARulerAndReturnsToThePointer) {
  std::vector<float> v(21, 1.0f);
  GraphPtr graph(new TGraphWindow(new TImage(21, 1, v.data(), 90.0f, kFloatData), nullptr));
  graph->resize(600, 400);
  {
    // The inner block ends the ruler tool before the key presses further down, which then run with
    // the pointer tool.
    ToolScope tool(kRulerTool);
    QTest::mousePress(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 200));
    auto* ruler = dynamic_cast<TGraphRuler*>(graph->displayList->GetObjectOfType(FourCC("RulR"), 0));
    ASSERT_NE(ruler, nullptr);
    Move(graph.get(), QPoint(300, 200));
    EXPECT_EQ(GetCurrentTool(), kPointerTool);
    // The move has already switched back to the pointer, so the ruler tool is chosen again for the
    // release.
    SetCurrentTool(kRulerTool);
    QTest::mouseRelease(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_TRUE(ruler->complete);
    EXPECT_TRUE(ruler->IsSelected());
    // The drag went from pixel 150 to 300, so the first end has the smaller x.
    EXPECT_LT(ruler->x1, ruler->x2);
    // A ruler of no length is dropped on release.
    QTest::mousePress(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 250));
    QTest::mouseRelease(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 250));
    // The first ruler is still the one found and the count is 1, so only the empty one was
    // removed.
    EXPECT_EQ(graph->displayList->GetObjectOfType(FourCC("RulR"), 0), ruler);
    EXPECT_EQ(graph->displayList->NumberOfObjectsOfType(FourCC("RulR")), 1);
  }
  auto* ruler = dynamic_cast<TGraphRuler*>(graph->displayList->GetObjectOfType(FourCC("RulR"), 0));
  // The keys below act on the selected ruler.
  ruler->Select(true);
  const double x1 = ruler->x1;
  QTest::keyClick(graph.get(), Qt::Key_Up);
  // Up must leave the x position exactly as it was; only Left and Right are sideways keys.
  EXPECT_EQ(ruler->x1, x1);
  QTest::keyClick(graph.get(), Qt::Key_Left);
  EXPECT_LT(ruler->x1, x1);
  QTest::keyClick(graph.get(), Qt::Key_Delete);
  // Only the count is read after Delete, as the ruler pointer must not be used once the object has
  // left the list.
  EXPECT_EQ(graph->displayList->NumberOfObjectsOfType(FourCC("RulR")), 0);
}
