// The line trace opens a graph window for its profile, refreshes that window on
// every new profile, opens a new one when the first was closed, and leaves the
// window without a trace when it goes.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <memory>

#include "app/TWindow.h"
#include "app/TWindowList.h"
#include "core/FourCC.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "tests/common/TestSupport.h"

namespace {

std::unique_ptr<TImage> Ramp(int w, int h) {
  auto image = std::make_unique<TImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->SetPixel(x, y, float(x + 100 * y));
  return image;
}

std::unique_ptr<TLineTrace> Drawn(TImage* image, double x1, double y1, double x2, double y2) {
  QPoint start{int(x1), int(y1)};
  auto trace = std::make_unique<TLineTrace>(start, image, nullptr, false);
  trace->endPoint = FPoint(x2, y2);
  trace->startPoint = FPoint(x1, y1);
  return trace;
}

int Documents() { return gQuarvelDocuments.count; }

}  // namespace

TEST(LineTraceGraph, FinishingOpensOneGraphWindowThatLaterProfilesReuse) {
  auto image = Ramp(64, 32);
  auto trace = Drawn(image.get(), 2, 4, 40, 4);
  EXPECT_EQ(trace->graphWindow, nullptr);
  const int before = Documents();
  ASSERT_TRUE(trace->finishCreate());
  TGraphWindow* graph = trace->graphWindow;
  ASSERT_NE(graph, nullptr);
  std::unique_ptr<TGraphWindow> owned(graph);
  EXPECT_EQ(graph->kind, FourCC("igrf"));
  EXPECT_EQ(graph->lineTrace, trace.get());
  EXPECT_TRUE(graph->isVisible());
  EXPECT_EQ(Documents(), before + 1);

  // A longer line and a shifted one: the same window takes each profile.
  trace->endPoint = FPoint(60, 10);
  trace->SetTraceData();
  trace->Shift(0, 1);
  EXPECT_EQ(trace->graphWindow, graph);
  EXPECT_EQ(Documents(), before + 1);
  EXPECT_EQ(graph->lineTrace, trace.get());
}

TEST(LineTraceGraph, AClosedGraphWindowIsReplacedAtTheNextProfile) {
  auto image = Ramp(64, 32);
  auto trace = Drawn(image.get(), 2, 4, 40, 4);
  ASSERT_TRUE(trace->finishCreate());
  delete trace->graphWindow;  // the user closed it
  const int before = Documents();
  trace->startPoint = FPoint(3, 5);
  trace->SetTraceData();
  ASSERT_NE(trace->graphWindow, nullptr);
  std::unique_ptr<TGraphWindow> owned(trace->graphWindow);
  EXPECT_EQ(trace->graphWindow->lineTrace, trace.get());
  EXPECT_EQ(Documents(), before + 1);
}

TEST(LineTraceGraph, TheWindowOutlivesItsTraceWithoutPointingAtIt) {
  auto image = Ramp(64, 32);
  auto trace = Drawn(image.get(), 2, 4, 40, 4);
  ASSERT_TRUE(trace->finishCreate());
  std::unique_ptr<TGraphWindow> graph(trace->graphWindow);
  trace.reset();
  EXPECT_EQ(graph->lineTrace, nullptr);
  // Markers set from the window reach no trace now.
  graph->ShowMarkerPositionOnLineTrace(1.0f, -1.0f);
}

TEST(LineTraceGraph, AShortLineOpensNoWindow) {
  auto image = Ramp(64, 32);
  auto trace = Drawn(image.get(), 2, 4, 5, 5);
  const int before = Documents();
  EXPECT_FALSE(trace->finishCreate());
  EXPECT_EQ(trace->graphWindow, nullptr);
  EXPECT_EQ(Documents(), before);
}
