// The crystal preview: the wheel and the zoom tool change the crystal's
// magnification (sqrt(1.2) a notch, small deltas ignored), Ctrl stands in for
// Alt where the window manager keeps Alt+click, presses outside the widget
// are ignored, the pointer tool drags nothing, the 2D conversions round as
// their types say, and the background code decides the fill.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "app/TToolWindow.h"
#include "dialogs/TCrystalDisplayWidget.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

class CrystalDisplayWidgetTest : public ::testing::Test {
 protected:
  // The palette has to be the global tool window before a test chooses a tool, and the widget is
  // given a crystal it does not own.
  void SetUp() override {
    gToolWindow = &palette;
    crystal = MakeCrystal({3.6147, 3.6147, 3.6147, 90, 90, 90}, 225, {{29, 0, 0, 0}});
    // The tests of the edges count on this size: x up to 300 and y up to 200.
    widget.resize(300, 200);
    widget.setCrystal(crystal.get());
  }
  void TearDown() override {
    // Takes the crystal away from the widget while both still exist, and the global pointer is
    // cleared before the palette it points to is destroyed.
    widget.setCrystal(nullptr);
    gToolWindow = nullptr;
  }
  // The delta goes in as the vertical angle delta, 120 to a notch. sendEvent delivers at once, so
  // the effect can be checked on the next line.
  void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent e(QPointF(50, 50), widget.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &e);
  }
  // Sent straight to the widget, which lets a test deliver a point outside it.
  void Press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&widget, &e);
  }
  // No button causes the event but the left one is held, which is how Qt describes a drag.
  void Move(QPointF to) {
    QMouseEvent e(QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &e);
  }

  TToolWindow palette;
  std::unique_ptr<TCrystal> crystal;
  // Declared last and so destroyed first, before the crystal and the palette.
  TCrystalDisplayWidget widget;
};

TEST_F(CrystalDisplayWidgetTest, WheelZoomsTheCrystalBySqrtOf1Point2ANotch) {
  struct Case {
    int delta;
    double factor;
  };
  // The factor is 1.2 to the power delta / 240: 120 gives the square root of 1.2, about 1.0954,
  // and -240 gives 1 / 1.2. A delta of 5 either way does nothing, while 6 already zooms by about
  // 1.0046.
  const Case cases[] = {{120, 1.0954451150103321}, {-240, 1 / 1.2}, {5, 1.0}, {-5, 1.0}, {6, std::pow(1.2, 6 / 240.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    // Taken anew for each case, since the zooms add up on the same crystal.
    const double before = crystal->magnification;
    const double widgetScale = widget.scale;
    Wheel(c.delta);
    EXPECT_NEAR(crystal->magnification / before, c.factor, 1e-12);
    EXPECT_EQ(widget.scale, widgetScale);  // the widget's own scale stays
  }
}

TEST_F(CrystalDisplayWidgetTest, ZoomToolWithOptionAltOrCtrl) {
  SetCurrentTool(kZoomTool);
  struct Case {
    Qt::KeyboardModifiers modifiers;
    double factor;
  };
  // Shift raises the step from 1.1 to 2, and Alt or Ctrl turns the step into its inverse, so the
  // two together give 0.5.
  const Case cases[] = {
      {Qt::NoModifier, 1.1},
      {Qt::ShiftModifier, 2.0},
      {Qt::AltModifier, 1 / 1.1},
      {Qt::ControlModifier, 1 / 1.1},  // where the window manager takes Alt+click
      {Qt::AltModifier | Qt::ShiftModifier, 0.5},
      {Qt::ControlModifier | Qt::ShiftModifier, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.modifiers));
    // Unlike the wheel, the zoom tool changes the widget's scale along with the crystal's
    // magnification, so both ratios are checked.
    const double before = crystal->magnification, scale = widget.scale;
    Press(QPointF(20, 20), c.modifiers);
    EXPECT_NEAR(widget.scale / scale, c.factor, 1e-12);
    EXPECT_NEAR(crystal->magnification / before, c.factor, 1e-6);  // single precision ratio
  }
}

// lastPoint serves as the probe: a press that is taken stores its rounded point there, one that is
// ignored leaves the former point. Both edges count as inside, and rounding comes before the
// check, so -0.6 becomes -1 and falls outside.
TEST_F(CrystalDisplayWidgetTest, PressesOutsideTheWidgetAreIgnored) {
  SetCurrentTool(kPointerTool);
  Press(QPointF(300, 10.4));  // x = width: inside
  EXPECT_EQ(widget.lastPoint, QPoint(300, 10));
  Press(QPointF(301, 30));
  EXPECT_EQ(widget.lastPoint, QPoint(300, 10));
  Press(QPointF(2.5, 199.5));  // rounded half away from zero: y = 200 = height
  EXPECT_EQ(widget.lastPoint, QPoint(3, 200));
  Press(QPointF(-0.6, 5));
  EXPECT_EQ(widget.lastPoint, QPoint(3, 200));
}

TEST_F(CrystalDisplayWidgetTest, OnlyTheHandAndRotateToolsDrag) {
  SetCurrentTool(kPointerTool);
  // A copy, so that it keeps the orientation from before the drags.
  const TMatrix before = crystal->abcToXYZMatrix;
  Press(QPointF(100, 100));
  Move(QPointF(140, 120));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(crystal->abcToXYZMatrix(i, j), before(i, j));
  EXPECT_EQ(widget.lastPoint, QPoint(100, 100));  // the pointer records nothing more
  EXPECT_EQ(widget.currentPoint, QPoint(140, 120));
  // The tool is changed in the middle of the drag, without a new press; the next move already
  // turns the crystal and brings lastPoint up to date.
  SetCurrentTool(kRotateTool);
  Move(QPointF(160, 130));
  EXPECT_EQ(widget.lastPoint, QPoint(160, 130));
  // One element that moved by more than 1e-9 is enough, as which of the nine change depends on the
  // axis of the turn.
  bool turned = false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) turned |= std::fabs(crystal->abcToXYZMatrix(i, j) - before(i, j)) > 1e-9;
  EXPECT_TRUE(turned);
}

TEST_F(CrystalDisplayWidgetTest, ConversionsRoundAsTheirTypesSay) {
  widget.scale = 2.0;
  widget.offsetX = 0;
  widget.offsetY = 0;
  // With no offset and a scale of 2, the corner (3, 5) becomes (1.5, 2.5). QRect cuts this to (1,
  // 2), TRect rounds it to (2, 3), and FPoint keeps the fractions.
  QRect q(QPoint(3, 5), QPoint(7, 9));
  TRect t(3, 5, 7, 9);
  widget.ScreenToObject(q);
  widget.ScreenToObject(t);
  EXPECT_EQ(q.topLeft(), QPoint(1, 2));  // 1.5 and 2.5 cut
  EXPECT_EQ(t.left, 2);                   // rounded
  EXPECT_EQ(t.top, 3);
  FPoint f(3, 5);
  widget.ScreenToObject(f);
  EXPECT_DOUBLE_EQ(f.x, 1.5);
  widget.offsetX = 10;
  QPoint p(2, 2);
  widget.ObjectToScreen(p);
  // Scale first, then offset: 2 * 2 + 10 = 14 across and 2 * 2 + 0 = 4 down.
  EXPECT_EQ(p, QPoint(14, 4));
}

TEST(CrystalDisplayWidget, BackgroundCodeDecidesTheFill) {
  TCrystalDisplayWidget widget;
  widget.resize(20, 20);
  struct Case {
    int code;
    QRgb pixel;
  };
  // Code 0 fills nothing, so the magenta put into the image beforehand must still be there.
  const Case cases[] = {{1, qRgb(0, 0, 0)}, {2, qRgb(255, 255, 255)}, {3, qRgb(255, 0, 0)}, {0, qRgb(255, 0, 255)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    widget.backgroundColor = c.code;
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    // Empty flags leave out DrawWindowBackground, which is on by default and would have Qt paint
    // over the magenta itself.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixel(10, 10), c.pixel);
  }
  // Without a crystal the events change nothing and nothing fails.
  QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&widget, &e);
  EXPECT_EQ(widget.scale, 1.0);
}

}  // namespace
