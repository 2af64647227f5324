// The line trace as a display object: its width prompt, info text, angle, arrow
// nudges, drags, copies, markers and calibration; the image's attached trace;
// and the line group TLineArray.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "app/TWindow.h"
#include "core/FourCC.h"
#include "core/TObjectList.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "tests/common/TestSupport.h"

namespace {

// The graph pointer is read before the trace is deleted, because it is a member of the trace. It
// is null for a trace that was refused or never finished, and deleting null does nothing.
struct TraceCloser {
  void operator()(TLineTrace* trace) const {
    TGraphWindow* graph = trace->graphWindow;
    delete trace;
    delete graph;
  }
};
using TracePtr = std::unique_ptr<TLineTrace, TraceCloser>;

// Pixel (x, y) holds x + 100 y, so on these images, none wider than 100, a sampled value names its
// own column and row: 507 is column 7 of row 5.
std::unique_ptr<TImage> Ramp(int w, int h) {
  auto image = std::make_unique<TImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->SetPixel(x, y, float(x + 100 * y));
  return image;
}

// The constructor takes whole pixels only, so the exact ends are set afterwards, and before
// finishCreate, which takes the first profile from them. With finish false the trace has no
// samples and no graph window.
TracePtr Trace(TImage* image, double x1, double y1, double x2, double y2, bool finish = true) {
  QPoint start{int(x1), int(y1)};
  TracePtr trace(new TLineTrace(start, image, nullptr, false));
  trace->startPoint = FPoint(x1, y1);
  trace->endPoint = FPoint(x2, y2);
  if (finish) trace->finishCreate();
  return trace;
}

// traceData holds two rows of n floats, positions first and sampled values second, so the values
// run from n up to 2n. The trace must already have a profile, since the pointer is not checked.
std::vector<float> Values(TLineTrace& t) {
  const int n = t.NumberOfSamples();
  return std::vector<float>(t.traceData->data + n, t.traceData->data + 2 * n);
}

// The n pixels of ramp row y from column x0 on: RowOfRamp(5, 2, 3) gives 502, 503, 504.
std::vector<float> RowOfRamp(int y, int x0, int n) {
  std::vector<float> v;
  for (int x = x0; x < x0 + n; ++x) v.push_back(float(x + 100 * y));
  return v;
}

}  // namespace

// The trace is left unfinished, so these are the values the constructor sets. The scale and unit
// are given to the image first because the trace takes them over when it is built.
TEST(LineTraceObject, BuiltRedOfWidthOneWithTheImagesCalibration) {
  auto image = Ramp(32, 16);
  image->scaleX = 0.25f;
  image->unitKind = kImageNanometre;
  auto trace = Trace(image.get(), 0, 5, 10, 5, false);
  EXPECT_EQ(trace->GetObjectType(), FourCC("trac"));
  ASSERT_NE(trace->info, nullptr);
  EXPECT_STREQ(trace->info->text, "Line Tace");
  EXPECT_EQ(trace->lineWidth, 1.0f);
  EXPECT_EQ(trace->color.red, RGBred.red);
  EXPECT_EQ(trace->color.green, 0);
  EXPECT_EQ(trace->unitScale, 0.25f);
  EXPECT_EQ(trace->GetStepLength(), 0.25f);
  EXPECT_EQ(trace->unitKind, kImageNanometre);
  EXPECT_FALSE(trace->complete);
  EXPECT_EQ(trace->minValue, 1e9f);
  EXPECT_EQ(trace->maxValue, -1e9f);
  EXPECT_EQ(trace->graphWindow, nullptr);
}

// The upper limit is the larger side of the 32 x 16 image, whatever the direction of the line: 20
// is kept although the image is only 16 high, while 33 becomes 32.
TEST(LineTraceObject, TheWidthPromptKeepsWidthsWithinTheImage) {
  auto image = Ramp(32, 16);
  struct Case {
    int answer;
    float width;
  };
  // Below 2: 1; beyond both sides: the larger side; otherwise the answer.
  for (Case c : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{7, 7}, Case{20, 20}, Case{32, 32},
                 Case{33, 32}, Case{1000, 32}}) {
    SCOPED_TRACE(c.answer);
    auto trace = Trace(image.get(), 0, 5, 10, 5);
    // Clearing the earlier messages lets the test count exactly one prompt for each case.
    ScriptedMessages().clear();
    ScriptedMessages().integerAnswers = {c.answer};
    trace->EditLineTrace();
    EXPECT_EQ(trace->lineWidth, c.width);
    ASSERT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptInteger).size(), 1u);
    EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::PromptInteger)[0], "Line Trace Integration Width");
  }
  // A cancelled prompt keeps the width; a double click asks the same and takes the event.
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  // The width is set directly, and an empty answer list makes the prompt count as cancelled, so 3
  // must survive.
  trace->lineWidth = 3;
  ScriptedMessages().integerAnswers.clear();
  trace->EditLineTrace();
  EXPECT_EQ(trace->lineWidth, 3.0f);
  ScriptedMessages().integerAnswers = {5};
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  EXPECT_TRUE(trace->mouseDoubleClickEvent(&click, 0));
  EXPECT_EQ(trace->lineWidth, 5.0f);
  // The new width is sampled at once: rows 3 to 7 averaged.
  const std::vector<float> v = Values(*trace);
  // The line from 0 to 10 gives ten samples. Rows 3 to 7 contribute 300 to 700, whose mean is 500,
  // hence x + 500 at column x.
  ASSERT_EQ(v.size(), 10u);
  for (int x = 0; x < 10; ++x) EXPECT_NEAR(v[x], float(x + 500), 1e-4) << x;
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
  EXPECT_TRUE(trace->contextMenuEvent(&menu));
}

TEST(LineTraceObject, InfoTextAndAngle) {
  // Under a locale that writes decimals with a comma, the expected texts still have points, so the
  // info text must not follow the locale.
  LocaleScope german("de_DE.UTF-8");
  auto image = Ramp(32, 32);
  struct Case {
    double x1, y1, x2, y2;
    float angle;
    const char* text;
  };
  // Lengths and angles come from the exact ends, but the text rounds the coordinates. From (2, 3)
  // to (5, 7) the line runs 3 right and 4 down: length 5, angle -53.13. In the last case 4.4 and
  // 1.6 print as 4 and 2. A vertical line counts as 90, even when drawn downward.
  const Case cases[] = {
      {0, 5, 10, 5, 0.0f, "LineTrace=10.0 \nAngle=0.00\nx1,y1 = 0,5\nx2,y2 = 10,5"},
      {6, 2, 6, 20, 90.0f, "LineTrace=18.0 \nAngle=90.00\nx1,y1 = 6,2\nx2,y2 = 6,20"},
      // Rising to the right (y grows downward): positive.
      {0, 10, 10, 0, 45.0f, "LineTrace=14.1 \nAngle=45.00\nx1,y1 = 0,10\nx2,y2 = 10,0"},
      {2, 3, 5, 7, -53.130102f, "LineTrace=5.0 \nAngle=-53.13\nx1,y1 = 2,3\nx2,y2 = 5,7"},
      // Drawn from the right: stored from the left, the same angle.
      {12, 1.6, 4.4, 7, 35.394796f, "LineTrace=9.3 \nAngle=35.39\nx1,y1 = 4,7\nx2,y2 = 12,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto trace = Trace(image.get(), c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(trace->GetAngle(), c.angle, 1e-3);
    EXPECT_NEAR(trace->GetLength(), std::hypot(c.x2 - c.x1, c.y2 - c.y1), 1e-5);
    char text[TObjectInfo::kTextSize];
    trace->GetObjectInfoText(text);
    EXPECT_STREQ(text, c.text);
  }
}

// A nudge is taken whole or refused whole. One that is taken samples the profile again, and that
// sampling clamps the ends into the pixels, so the stored ends can differ from the nudged ones.
TEST(LineTraceObject, ArrowNudgesMoveTheTraceWithinTheImageAndResample) {
  auto image = Ramp(32, 16);  // bounds (0, 0, 32, 16), edges included
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  trace->Shift(1, 2);
  EXPECT_EQ(trace->startPoint.x, 1);
  EXPECT_EQ(trace->startPoint.y, 7);
  EXPECT_EQ(Values(*trace), RowOfRamp(7, 1, 10));
  // The start would go from 1 to -1, so nothing moves and the profile stays that of row 7.
  trace->Shift(-2, 0);  // the left end would leave the image
  EXPECT_EQ(trace->startPoint.x, 1);
  EXPECT_EQ(Values(*trace), RowOfRamp(7, 1, 10));
  // 7 + 9 = 16 is the bottom bound itself, and the last row of pixels is 15.
  trace->Shift(0, 9);  // onto the bottom edge: allowed, then clamped into the last row
  EXPECT_EQ(trace->startPoint.y, 15);
  EXPECT_EQ(trace->endPoint.y, 15);
  EXPECT_EQ(Values(*trace), RowOfRamp(15, 1, 10));
  trace->Shift(0, 2);  // past the bottom edge: refused
  EXPECT_EQ(trace->startPoint.y, 15);
  // The right end goes from 11 to 32 and is clamped to 31 while the left end stays at 22. The line
  // is now 9 long, so nine samples remain of the ten.
  trace->Shift(21, 0);  // the right end onto the right edge (32)
  EXPECT_EQ(trace->startPoint.x, 22);
  EXPECT_EQ(trace->endPoint.x, 31);
  EXPECT_EQ(Values(*trace), RowOfRamp(15, 22, 9));
}

TEST(LineTraceObject, DraggingTheEndResamplesAndLeavesTheEventToTheWindow) {
  auto image = Ramp(32, 16);
  // The image has no window here, so event positions are image pixels.
  auto move = [](double x, double y) {
    return QMouseEvent(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
  };
  // Pressed at (2, 5) and dragged out: nothing is sampled before the release.
  QPoint press{2, 5};
  TracePtr trace(new TLineTrace(press, image.get(), nullptr, false));
  QMouseEvent out = move(12, 5);
  // False means the trace has not used up the event, although it has moved its end point.
  EXPECT_FALSE(trace->mouseMoveEvent(&out, 25));
  EXPECT_EQ(trace->endPoint.x, 12);
  EXPECT_EQ(trace->traceData, nullptr);
  ASSERT_TRUE(trace->finishCreate());
  EXPECT_EQ(Values(*trace), RowOfRamp(5, 2, 10));
  // Then the end handle is taken and dragged on.
  QPoint end{12, 5};
  // InObject does more than test the point: hitting the end handle makes the next move drag that
  // end alone, so it has to come before the move. The start stays at (2, 5).
  ASSERT_TRUE(trace->InObject(end));
  QMouseEvent further = move(22, 7);
  EXPECT_FALSE(trace->mouseMoveEvent(&further, 25));
  EXPECT_EQ(trace->endPoint.x, 22);
  EXPECT_EQ(trace->endPoint.y, 7);
  EXPECT_EQ(trace->NumberOfSamples(), 20);  // round(sqrt(20^2 + 2^2))
}

TEST(LineTraceObject, CopiesKeepTheProfileButNoImageOrWindow) {
  auto image = Ramp(32, 16);
  image->scaleX = 2.0f;
  image->unitKind = kImageAngstrom;
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  // Both markers are switched on in the original, so the false flags below show that a copy does
  // not take them over.
  trace->ShowMarkerPosition(2, 4);
  TLineTrace copy(trace.get());
  EXPECT_EQ(copy.GetObjectType(), FourCC("trac"));
  EXPECT_EQ(copy.image, nullptr);
  EXPECT_EQ(copy.graphWindow, nullptr);
  EXPECT_FALSE(copy.showMarker);
  EXPECT_FALSE(copy.showSecondMarker);
  ASSERT_NE(copy.traceData, nullptr);
  // The samples are equal but lie in a separate array, so the copy does not depend on the
  // original's.
  EXPECT_NE(copy.traceData, trace->traceData);
  EXPECT_EQ(Values(copy), Values(*trace));
  EXPECT_EQ(copy.minValue, 500.0f);
  EXPECT_EQ(copy.maxValue, 509.0f);
  EXPECT_EQ(copy.unitScale, 2.0f);
  EXPECT_EQ(copy.unitKind, kImageAngstrom);
  // Without an image a copy keeps its profile when asked to resample or moved.
  copy.SetTraceData();
  copy.Shift(1, 1);
  EXPECT_EQ(Values(copy), RowOfRamp(5, 0, 10));
  // With no image there is nothing to limit a width or to sample; the call only has to return.
  copy.EditLineTrace();
  // Copy makes a plain line, as for every line kind.
  std::unique_ptr<TObject> plain(trace->Copy());
  EXPECT_EQ(plain->GetObjectType(), FourCC("line"));
}

// A negative second position means no second marker, and each call replaces the state of both.
// Positions may fall between samples, as 3.5 does.
TEST(LineTraceObject, MarkerPositions) {
  auto image = Ramp(32, 16);
  auto trace = Trace(image.get(), 0, 5, 10, 5);
  trace->ShowMarkerPosition(3.5f, -1.0f);
  EXPECT_TRUE(trace->showMarker);
  EXPECT_FALSE(trace->showSecondMarker);
  EXPECT_EQ(trace->markerPosition, 3.5f);
  trace->ShowMarkerPosition(1.0f, 6.0f);
  EXPECT_TRUE(trace->showSecondMarker);
  EXPECT_EQ(trace->markerPosition, 1.0f);
  EXPECT_EQ(trace->secondMarkerPosition, 6.0f);
  trace->RemoveMarkerPosition();
  EXPECT_FALSE(trace->showMarker);
  EXPECT_FALSE(trace->showSecondMarker);
}

TEST(LineTraceObject, AnImageResamplesItsAttachedTraceWhenItChanges) {
  auto image = Ramp(32, 16);
  // The image deletes its attached trace, so the smart pointer must let go of it or it would be
  // deleted twice. The graph window belongs to neither, so the test follows it with a QPointer and
  // deletes it at the end.
  TLineTrace* trace = Trace(image.get(), 0, 5, 10, 5).release();
  image->lineTrace = trace;
  QPointer<QObject> graph = trace->graphWindow;
  for (int x = 0; x < 32; ++x) image->SetPixel(x, 5, -float(x));
  image->isDisplayed = true;
  image->Update(false);
  // The first sample is -0.0, which compares equal to 0.
  EXPECT_EQ(Values(*trace), std::vector<float>({0, -1, -2, -3, -4, -5, -6, -7, -8, -9}));
  EXPECT_EQ(trace->minValue, -9.0f);
  EXPECT_EQ(trace->maxValue, 0.0f);
  image.reset();  // deletes the trace through the image's interface
  ASSERT_FALSE(graph.isNull());
  EXPECT_EQ(static_cast<TGraphWindow*>(graph.data())->lineTrace, nullptr);
  delete graph.data();
}

// The group holds four objects and its copy three: the ruler is left out and the others keep their
// order. The casts check the class of each copied arrow and vector, not just its type code.
TEST(LineTraceObject, LineArraysCopyLinesArrowsAndVectorsOnly) {
  TLineArray group;
  group.lines->AddObject(new TLine(0, 0, 10, 0, nullptr, nullptr));
  auto* arrow = new TArrow(0, 2, 10, 2, nullptr, nullptr);
  arrow->objectType = FourCC("arow");
  group.lines->AddObject(arrow);
  auto* vector = new TLineVector(0, 4, 10, 4, nullptr, nullptr);
  vector->objectType = FourCC("vect");
  group.lines->AddObject(vector);
  QPoint rulerStart{1, 1};
  group.lines->AddObject(new TRuler(rulerStart, nullptr, &RGBblack, nullptr));
  std::unique_ptr<TObject> copy(group.Copy());
  auto* lines = static_cast<TLineArray*>(copy.get())->lines;
  ASSERT_EQ(lines->count, 3);
  EXPECT_EQ(lines->GetListObject(0)->GetObjectType(), FourCC("line"));
  EXPECT_EQ(lines->GetListObject(1)->GetObjectType(), FourCC("arow"));
  EXPECT_NE(dynamic_cast<TArrow*>(lines->GetListObject(1)), nullptr);
  EXPECT_EQ(lines->GetListObject(2)->GetObjectType(), FourCC("vect"));
  EXPECT_NE(dynamic_cast<TLineVector*>(lines->GetListObject(2)), nullptr);
  // The y of 4 shows that the third copy took its position from the vector.
  EXPECT_EQ(static_cast<TLine*>(lines->GetListObject(2))->startPoint.y, 4);

  // Selecting the group reaches each of its objects, the ruler included.
  group.Select(true);
  for (int i = 0; i < group.lines->count; ++i) EXPECT_TRUE(group.lines->GetListObject(i)->IsSelected()) << i;
  group.Select(false);
  EXPECT_FALSE(group.lines->GetListObject(0)->IsSelected());

  // (5, 2) lies on the arrow from (0, 2) to (10, 2), while (5, 30) is far below the lines. One hit
  // object is enough for the group.
  QPoint onArrow{5, 2}, away{5, 30};
  EXPECT_TRUE(group.InObject(onArrow));
  EXPECT_FALSE(group.InObject(away));

  // The group's bounds take their right and bottom from the size of the window it is given.
  QWidget window;
  window.resize(120, 80);
  group.SetWindow(&window);
  EXPECT_EQ(group.window, &window);
  EXPECT_EQ(group.bounds.right, 120);
  EXPECT_EQ(group.bounds.bottom, 80);
}

// Length times magnification must exceed 4: 6 x 0.5 = 3 is refused, 1.5 x 4 = 6 is accepted, and
// exactly 4, as in 1 x 4, is refused.
TEST(LineTraceObject, TheFourPixelLimitIsOnTheScreen) {
  // In a window at magnification m an image pixel covers m screen pixels; the
  // press point is converted to image pixels.
  struct Case {
    double magnification;
    double imageLength;
    bool accepted;
  };
  for (Case c : {Case{0.5, 6, false}, Case{0.5, 10, true}, Case{4, 1.5, true}, Case{4, 1, false}, Case{1, 4, false},
                 Case{1, 5, true}}) {
    SCOPED_TRACE(testing::Message() << "m " << c.magnification << ", " << c.imageLength << " px");
    TWindow window;
    window.magnification = c.magnification;
    window.resize(400, 300);
    auto image = Ramp(64, 64);
    // The window has to be attached before the trace is built, because the constructor divides the
    // press point by its magnification: 20 becomes 40 at 0.5 and 5 at 4.
    image->window = &window;
    QPoint press{20, 12};
    TracePtr trace(new TLineTrace(press, image.get(), nullptr, false));
    EXPECT_DOUBLE_EQ(trace->startPoint.x, 20 / c.magnification);
    EXPECT_DOUBLE_EQ(trace->startPoint.y, 12 / c.magnification);
    trace->endPoint = FPoint(trace->startPoint.x + c.imageLength, trace->startPoint.y);
    EXPECT_EQ(trace->finishCreate(), c.accepted);
    // Detached before the locals are destroyed, so that the image no longer refers to the window
    // when it goes.
    image->window = nullptr;
  }
}
