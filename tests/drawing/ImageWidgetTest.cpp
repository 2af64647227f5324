// The image widget: the fit, its conversions with every rounding rule, the
// zoom tool's clicks and rectangles, panning, the wheel, the double click, the
// "draw" messages that keep widgets in step, and whose images it may delete.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/TToolWindow.h"
#include "image/TImage.h"
#include "drawing/TImageWidget.h"
#include "tests/common/TestSupport.h"
#include "tests/drawing/DrawingEventSupport.h"

using namespace drawingtest;

namespace {

// The tool and the selection maker are set through free functions and outlive a test, so both are
// put in a known state before and after. The expected numbers below are worked from the 400 x 400
// size.
struct ImageWidgetTest : testing::Test {
  ScopedPalette tools;
  TImageWidget widget;
  void SetUp() override {
    widget.resize(400, 400);
    SetCurrentTool(0);
    SetSelectionMaker(nullptr);
  }
  // A test's selection maker is a local of its body and is already destroyed here, so the stored
  // pointer has to be cleared before anything can use it.
  void TearDown() override {
    SetCurrentTool(8);
    SetSelectionMaker(nullptr);
  }
  void Show(int w, int h) { widget.SetImage(new TImage(w, h), true); }
  void ExpectRect(int l, int t, int r, int b) {
    EXPECT_EQ(widget.imageRect, TRect(l, t, r, b)) << widget.imageRect.left << "," << widget.imageRect.top << ","
                                                   << widget.imageRect.right << "," << widget.imageRect.bottom;
  }
};

TEST_F(ImageWidgetTest, FitCentresTheWholeImageAtTheLargestMagnification) {
  struct Case { int W, H, w, h; float m; TRect rect; };
  // The smaller of the two side ratios wins: 300 x 200 around 100 x 100 gives min(3, 2) = 2, an
  // image 200 wide, and a left edge of (300 - 200) / 2 = 50. The right and bottom edges are left +
  // width and top + height, one past the last pixel.
  const Case cases[] = {
      {400, 400, 512, 256, 400.0f / 512.0f, TRect(0, 100, 400, 300)},
      {400, 400, 256, 512, 400.0f / 512.0f, TRect(100, 0, 300, 400)},
      {300, 200, 100, 100, 2.0f, TRect(50, 0, 250, 200)},
      {401, 400, 100, 100, 4.0f, TRect(0, 0, 400, 400)},  // 200.5 - 200 truncated
  };
  for (const Case& c : cases) {
    // A new widget for each case, because SetImage may keep the magnification and origin of an
    // earlier view, as the persistence test below relies on.
    TImageWidget w;
    w.resize(c.W, c.H);
    w.SetImage(new TImage(c.w, c.h), true);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.W << "x" << c.H);
    EXPECT_FLOAT_EQ(float(w.magnification), c.m);
    EXPECT_EQ(w.imageRect, c.rect);
    // The origin takes the truncated corner, so in the 401 wide case it is 0 and not 0.5.
    EXPECT_EQ(w.originX, float(c.rect.left));
    EXPECT_EQ(w.originY, float(c.rect.top));
  }
}

TEST_F(ImageWidgetTest, ConversionsRoundByTypeAtMagnificationsTwoAndAHalf) {
  // (widget - origin) / m; TPoint rounds half away from zero, QPoint truncates.
  struct Case { double m; float ox, oy; QPoint window; TPoint image; QPoint imageQ; FPoint imageF; };
  // First case: (15 - 10.5) / 2 = 2.25 gives 2 both ways, (4 + 3) / 2 = 3.5 gives TPoint 4 but
  // QPoint 3. Second case: (99 - 100.25) / 0.5 = -2.5 gives TPoint -3 but QPoint -2, which tells
  // truncation from flooring.
  const Case cases[] = {
      {2.0, 10.5f, -3.0f, QPoint(15, 4), TPoint(2, 4), QPoint(2, 3), FPoint(2.25, 3.5)},
      {0.5, 100.25f, 50.0f, QPoint(99, 50), TPoint(-3, 0), QPoint(-2, 0), FPoint(-2.5, 0)},
      {0.5, 0.0f, 0.0f, QPoint(-3, 7), TPoint(-6, 14), QPoint(-6, 14), FPoint(-6, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " origin " << c.ox << "," << c.oy);
    widget.magnification = c.m;
    widget.originX = c.ox, widget.originY = c.oy;
    TPoint t(c.window);
    widget.WindowToImagePoint(t);
    EXPECT_EQ(t.x, c.image.x);
    EXPECT_EQ(t.y, c.image.y);
    QPoint q = c.window;
    widget.ScreenToObject(q);  // the area's form is the image conversion
    EXPECT_EQ(q, c.imageQ);
    FPoint f(c.window);
    widget.WindowToImagePoint(f);
    EXPECT_DOUBLE_EQ(f.x, c.imageF.x);
    EXPECT_DOUBLE_EQ(f.y, c.imageF.y);
    // And back: exact forms return where they started.
    widget.ImageToWindowPoint(f);
    EXPECT_DOUBLE_EQ(f.x, c.window.x());
    EXPECT_DOUBLE_EQ(f.y, c.window.y());
  }
  // Image to window at 0.5 about (100.25, 50): (3, -1) -> (101.75, 49.5).
  widget.magnification = 0.5;
  widget.originX = 100.25f, widget.originY = 50.0f;
  // The same two rules on the way back: 101.75 and 49.5 become 101 and 49 as a QPoint, 102 and 50
  // as a TPoint.
  QPoint q(3, -1);
  widget.ImageToWindowPoint(q);
  EXPECT_EQ(q, QPoint(101, 49));
  TPoint t(3, -1);
  widget.ImageToWindowPoint(t);
  EXPECT_EQ(t.x, 102);
  EXPECT_EQ(t.y, 50);
  // Rectangles convert their corners; a QRectF's size follows from them.
  QRectF rf(10, 20, 4, 6);
  // Corners (10, 20) and (14, 26) go to (105.25, 60) and (107.25, 63), so the 4 x 6 size halves to
  // 2 x 3.
  widget.ImageToWindowRect(rf);
  EXPECT_DOUBLE_EQ(rf.x(), 105.25);
  EXPECT_DOUBLE_EQ(rf.y(), 60.0);
  EXPECT_DOUBLE_EQ(rf.width(), 2.0);
  EXPECT_DOUBLE_EQ(rf.height(), 3.0);
  // In x, (101 - 100.25) / 0.5 = 1.5 and (104 - 100.25) / 0.5 = 7.5 are rounded away from zero; in
  // y, (49 - 50) / 0.5 = -2 and (53 - 50) / 0.5 = 6 are exact.
  TRect tr(101, 49, 104, 53);
  widget.WindowToImageRect(tr);
  EXPECT_EQ(tr, TRect(2, -2, 8, 6));  // 1.5 -> 2, -1.5 -> -2, 7.5 -> 8
}

TEST_F(ImageWidgetTest, ZoomToolClicksScaleAboutTheClickedPixel) {
  SetCurrentTool(1);
  // The click is where the event lands, and fixed is the widget point whose image pixel must not
  // move; they differ just in the Meta case, where the centre stays put.
  struct Case { Qt::KeyboardModifiers mods; float factor; QPoint click; QPoint fixed; };
  const Case cases[] = {
      {Qt::NoModifier, 1.1f, QPoint(200, 200), QPoint(200, 200)},
      {Qt::ShiftModifier, 2.0f, QPoint(200, 200), QPoint(200, 200)},
      {Qt::AltModifier, 1.0f / 1.1f, QPoint(120, 150), QPoint(120, 150)},
      {Qt::AltModifier | Qt::ShiftModifier, 0.5f, QPoint(120, 150), QPoint(120, 150)},
      // Ctrl is Option for the mouse where the window manager keeps Alt.
      {Qt::ControlModifier | Qt::ShiftModifier, 0.5f, QPoint(120, 150), QPoint(120, 150)},
      // Control (Meta) zooms about the widget centre.
      {Qt::MetaModifier | Qt::ShiftModifier, 2.0f, QPoint(40, 180), QPoint(200, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modifiers " << int(c.mods));
    TImageWidget w;
    w.resize(400, 400);
    w.SetImage(new TImage(512, 256), true);
    const float m0 = float(w.magnification);
    // Taken before the click, since the click replaces the magnification and origin that this
    // conversion uses.
    FPoint before(c.fixed);
    w.WindowToImagePoint(before);
    Click(&w, c.click, c.mods);
    EXPECT_FLOAT_EQ(float(w.magnification), m0 * c.factor);
    FPoint after(c.fixed);
    w.WindowToImagePoint(after);
    EXPECT_NEAR(after.x, inear(before.x), 1e-3);  // the rounded pixel stays put
    EXPECT_NEAR(after.y, inear(before.y), 1e-3);
    EXPECT_NEAR(w.imageRect.right - w.imageRect.left, 512 * m0 * c.factor, 1.0);
  }
}

TEST_F(ImageWidgetTest, ShiftClickDoublesTheFittedImageAboutItsCentre) {
  Show(512, 256);
  SetCurrentTool(1);
  Click(&widget, QPoint(200, 200), Qt::ShiftModifier);
  // Pixel (256, 128) stays at (200, 200): origin (-200, 0), size 800 x 400.
  EXPECT_FLOAT_EQ(float(widget.magnification), 1.5625f);
  // Exact comparison works because 256 x 1.5625 = 400 and 128 x 1.5625 = 200 have no rounding in
  // binary.
  EXPECT_EQ(widget.originX, -200.0f);
  EXPECT_EQ(widget.originY, 0.0f);
  ExpectRect(-200, 0, 600, 400);
}

TEST_F(ImageWidgetTest, ZoomRectangleWiderAndTallerThanSixteenPixelsFillsTheWidget) {
  TestSelectionMaker maker;
  SetSelectionMaker(&maker);
  Show(512, 256);
  SetCurrentTool(1);
  // 16 x 40 pixels: a click zoom at the release point.
  Press(&widget, QPoint(100, 150));
  // A width of 16 is not enough even with a height of 40, as both sides must exceed 16. The click
  // zoom leaves tool 1 active, while the rectangle zoom below ends on tool 0.
  Move(&widget, QPoint(116, 190));
  Release(&widget, QPoint(116, 190));
  EXPECT_FLOAT_EQ(float(widget.magnification), 0.78125f * 1.1f);
  EXPECT_EQ(GetCurrentTool(), 1);
  EXPECT_FALSE(widget.currentSelection);
  EXPECT_FALSE(widget.displayList && widget.displayList->HasObjectOfType(FourCC("tsel")));

  widget.ResetPanAndZoom();
  // 100 x 60 pixels = image (128, 64)-(256, 140.8): 128 image pixels across 400.
  Press(&widget, QPoint(100, 150));
  Move(&widget, QPoint(200, 210));
  Release(&widget, QPoint(200, 210));
  // The width decides: 400 / 128 = 3.125 is less than 400 / 76.8, about 5.2.
  EXPECT_FLOAT_EQ(float(widget.magnification), 3.125f);
  // The centre (150, 180) showed pixel (192, 102.4 -> 102) and still does.
  EXPECT_FLOAT_EQ(widget.originX, 150.0f - 192.0f * 3.125f);
  EXPECT_FLOAT_EQ(widget.originY, 180.0f - 102.0f * 3.125f);
  // The origin's y is 180 - 318.75 = -138.75, which the rectangle rounds to -139; the size is 512
  // x 3.125 = 1600 by 256 x 3.125 = 800.
  ExpectRect(-450, -139, -450 + 1600, -139 + 800);
  EXPECT_EQ(GetCurrentTool(), 0);
  EXPECT_FALSE(widget.currentSelection);
  // Each press makes a selection, also the one that turned out to be a click.
  EXPECT_EQ(maker.made2D, 2);
}

TEST_F(ImageWidgetTest, PointerRotateAndHandDragsPanButOtherToolsDoNot) {
  struct Case { int tool; bool pans; };
  for (Case c : {Case{0, true}, Case{8, true}, Case{18, true}, Case{4, false}, Case{13, false}}) {
    SCOPED_TRACE(c.tool);
    TImageWidget w;
    w.resize(400, 400);
    w.SetImage(new TImage(512, 256), true);
    SetCurrentTool(c.tool);
    Press(&w, QPoint(10, 10));
    // The path goes up before it comes down, so a drag that added offsets from the press instead
    // of from the last move would end at (35, -4) and not at (20, 3).
    Move(&w, QPoint(25, 3));
    Move(&w, QPoint(30, 13));
    Release(&w, QPoint(30, 13));
    const TRect moved(20, 103, 420, 303), still(0, 100, 400, 300);
    EXPECT_EQ(w.imageRect, c.pans ? moved : still);
    EXPECT_EQ(w.originX, c.pans ? 20.0f : 0.0f);
  }
}

TEST_F(ImageWidgetTest, WheelIsSwallowedUntilEnabledThenZoomsAboutTheCentre) {
  Show(512, 256);
  ScriptedMessages().clear();
  EXPECT_TRUE(Wheel(&widget, 240));
  EXPECT_FLOAT_EQ(float(widget.magnification), 0.78125f);
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());

  widget.wheelZoomEnabled = true;
  EXPECT_FALSE(Wheel(&widget, 5));  // below 6: ignored
  EXPECT_TRUE(Wheel(&widget, 240));  // 1.2^(240/240)
  EXPECT_FLOAT_EQ(float(widget.magnification), 0.78125f * 1.2f);
  // From the fit, the magnification becomes 0.78125 x 1.2 = 0.9375 and pixel 256 stays at the
  // centre, giving 200 - 240 = -40.
  EXPECT_FLOAT_EQ(widget.originX, 200.0f - 256.0f * 0.9375f);
  EXPECT_TRUE(ScriptedMessages().log.contains(
      "ImageLocation = 256.000000,128.000000  : ScreenLocation = 200.000000,200.000000  -- Magnification = 0.937500"));
}

TEST_F(ImageWidgetTest, DoubleClickRefitsWithTheZoomToolAndShowsACopyOtherwise) {
  std::vector<float> data(6 * 4);
  for (size_t i = 0; i < data.size(); ++i) data[i] = float(i);
  auto* image = new TImage(6, 4, data.data());
  widget.SetImage(image, true);
  // Static, because the hook's lambda captures nothing and can reach no ordinary local. It owns
  // the image the hook is given.
  static std::unique_ptr<TImage> shown;
  SetImageDisplayHook([](TImage* i, QWidget* window, TRect* part) {
    shown.reset(i);
    return window == nullptr && part == nullptr;
  });
  SetCurrentTool(0);
  DoubleClick(&widget, QPoint(200, 200));
  ASSERT_TRUE(shown);
  EXPECT_NE(shown.get(), image);
  ASSERT_EQ(shown->pixelArray->count, image->pixelArray->count);
  for (int i = 0; i < image->pixelArray->count; ++i) EXPECT_EQ(shown->pixels[i], image->pixels[i]);
  shown.reset();
  SetImageDisplayHook(nullptr);

  SetCurrentTool(1);
  Click(&widget, QPoint(10, 10), Qt::ShiftModifier);
  // Makes sure the view has left the fit, or the refit check after it would prove nothing.
  ASSERT_NE(widget.imageRect, TRect(0, 66, 400, 333));
  DoubleClick(&widget, QPoint(10, 10));
  EXPECT_EQ(widget.imageRect, TRect(0, 66, 400, 333));  // 400 / 6 a pixel, refitted
}

TEST_F(ImageWidgetTest, DrawMessagesKeepAListeningWidgetInStepUntilANullPayload) {
  Show(512, 256);
  TImageWidget follower;
  follower.resize(400, 400);
  follower.SetImage(new TImage(512, 256), true);
  AddListenerToCommander(&widget, &follower);

  SetCurrentTool(1);
  Click(&widget, QPoint(200, 200), Qt::ShiftModifier);
  EXPECT_EQ(follower.magnification, widget.magnification);
  EXPECT_EQ(follower.originX, widget.originX);
  EXPECT_EQ(follower.imageRect, widget.imageRect);

  // A null payload ends the link: the follower drops the message from its supported ones, so it
  // keeps 1.5625 when the next click takes the widget to 3.125.
  TMessage stop(TImageWidget::kDrawMessage, nullptr);
  EXPECT_FALSE(follower.ListenToMessage(stop));
  EXPECT_FALSE(follower.messages->SupportsMessage(TImageWidget::kDrawMessage));
  Click(&widget, QPoint(200, 200), Qt::ShiftModifier);
  EXPECT_NE(follower.magnification, widget.magnification);
}

// The widget deletes only images handed over with ownership; the images it was
// lent stay alive (a use after free shows under the address sanitizer).
TEST_F(ImageWidgetTest, ImagesLentToTheWidgetAreNeverDeleted) {
  // On the stack and outside the inner blocks, so they outlive the widgets that borrow them and a
  // delete by a widget would be an error.
  TImage lent(8, 8), lentToo(4, 4);
  {
    TImageWidget w;
    w.resize(400, 400);
    w.SetImage(&lent, false);
    w.SetImage(new TImage(16, 16), true);  // replacing a lent image keeps it
    w.SetImage(&lentToo, false);            // replacing an owned one frees it
    w.SetImage(&lent, false);
    auto* given = new TImage(2, 2);
    w.SetImage(given, true);
    w.SetImage(given, true);  // the same image again is kept, and freed once with the widget
    EXPECT_EQ(given->Width(), 2);
  }
  EXPECT_EQ(lent.Width(), 8);
  EXPECT_EQ(lentToo.Width(), 4);  // ...nor at destruction, having been replaced

  TImage* lentSeries[2] = {&lent, &lentToo};
  {
    TImageWidget w;
    w.resize(400, 400);
    w.SetImageSeries(lentSeries, 2, false);
    EXPECT_EQ(w.currentImage, &lent);
    auto** owned = new TImage*[1]{new TImage(3, 3)};
    w.SetImageSeries(owned, 1, true);  // freed with the widget
    EXPECT_EQ(w.currentImage, owned[0]);
  }
  EXPECT_EQ(lent.pixelArray->count, 64);
}

TEST_F(ImageWidgetTest, PanAndZoomPersistAcrossImageChanges) {
  Show(512, 256);
  SetCurrentTool(1);
  Click(&widget, QPoint(200, 200), Qt::ShiftModifier);
  widget.SetImage(new TImage(100, 100), true);
  // A new fit of 100 x 100 would give 4; the view chosen by the click is kept.
  EXPECT_FLOAT_EQ(float(widget.magnification), 1.5625f);
  ExpectRect(-200, 0, 600, 400);
}

}  // namespace
