// The crystal graphics view: wheel zoom steps and which renderer paints.

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QWheelEvent>
#include <cmath>

#include "crystal/TCrystalGraphicsView.h"
#include "crystal/TCrystalObject.h"

namespace {

// Drives a crystal view directly with synthetic wheel and paint events and reads the outcome from
// the view's transform and from a draw counter. The counting object replaces the normal drawing
// with an increment, and the derived view makes the event handlers callable from a test, so
// nothing waits for an event loop. The wheel steps share one view, so each expected scale includes
// the steps before it.
class CountingObject : public TCrystalObject {
 public:
  int draws = 0;
  using TCrystalObject::Draw;
  void Draw(QPainter&) override { ++draws; }
};

class ExposedView : public TCrystalView {
 public:
  using TCrystalView::TCrystalView;
  using TCrystalView::paintEvent;
  using TCrystalView::wheelEvent;
};

QWheelEvent Wheel(int delta) {
  return QWheelEvent(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
}

TEST(CrystalGraphicsView, WheelStepsZoomByTheSquareRootOf1Point2PerNotch) {
  CountingObject object;
  ExposedView view(nullptr, &object);
  struct Step {
    int delta;
    bool accepted;
    double zoom;  // total horizontal and vertical scale after the step
  };
  const double notch = std::sqrt(1.2);  // 1.2^(120/240)
  // The scale is multiplied by 1.2^(delta/240): 120 gives 1.0954, a second 120 gives 1.2, and two
  // steps of -120 lead back to 1.0. Deltas of 5 and -5 are neither accepted nor zoomed, while 6
  // already is.
  const Step steps[] = {
      {120, true, notch}, {120, true, 1.2}, {-120, true, notch}, {-120, true, 1.0},
      {5, false, 1.0},    {-5, false, 1.0}, {240, true, 1.2},    {6, true, 1.2 * std::pow(1.2, 6.0 / 240)},
  };
  for (const Step& s : steps) {
    QWheelEvent e = Wheel(s.delta);
    // Qt creates events as accepted, so the flag is cleared first; if it is set afterwards, the
    // handler did it.
    e.setAccepted(false);
    view.wheelEvent(&e);
    EXPECT_EQ(e.isAccepted(), s.accepted) << s.delta;
    EXPECT_NEAR(view.transform().m11(), s.zoom, 1e-12) << s.delta;
    EXPECT_NEAR(view.transform().m22(), s.zoom, 1e-12) << s.delta;
  }

  // Without an object the wheel does nothing.
  ExposedView empty(nullptr, nullptr);
  QWheelEvent e = Wheel(120);
  empty.wheelEvent(&e);
  EXPECT_DOUBLE_EQ(empty.transform().m11(), 1.0);
}

TEST(CrystalGraphicsView, ThePlainViewportPaintsTheObjectTheOpenGLOneDoesNot) {
  CountingObject object;
  ExposedView view(nullptr, &object);
  view.resize(120, 90);
  EXPECT_EQ(view.renderer(), TCrystalView::Native);
  view.viewport()->grab();
  EXPECT_GE(object.draws, 1);

  view.setRenderer(TCrystalView::OpenGL);
  EXPECT_EQ(view.renderer(), TCrystalView::OpenGL);
  // Painting above may have drawn more than once, so only the change from this count matters.
  const int before = object.draws;
  QPaintEvent paint(QRect(0, 0, 120, 90));
  view.paintEvent(&paint);
  EXPECT_EQ(object.draws, before);

  view.setRenderer(static_cast<TCrystalView::RendererType>(7));  // any other value: plain
  EXPECT_EQ(view.viewport()->metaObject()->className(), QByteArray("QWidget"));
}

}  // namespace
