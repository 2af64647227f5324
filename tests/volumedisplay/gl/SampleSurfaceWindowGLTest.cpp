// The sample-surface window: level sets made once and kept, titles, wheel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QWheelEvent>
#include <cmath>

#include "app/TWindow.h"
#include "volumedisplay/GL_Widget.h"
#include "volumedisplay/T3DSurfaceWindow.h"
#include "tests/volumedisplay/gl/SurfaceWindowSupport.h"

namespace {

// Sends one vertical wheel turn straight to the widget and returns once it is handled, so a test
// can read the zoom on its next line. The pixel delta stays empty; only the angle delta carries
// the turn.
void Wheel(QWidget* w, int delta) {
  QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

}  // namespace

TEST(SampleSurfaceWindow, LevelSetsAreMadeOnceAndKept) {
  T3DSurfaceWindow window(24);
  GL_Widget& view = *window.surfaceWidget();
  ASSERT_TRUE(WaitValid(&view));
  EXPECT_EQ(window.windowTitle(), "iso-level surfaces");
  view.waitForLevelSets();
  EXPECT_TRUE(view.levelSetMade(1));
  EXPECT_NE(view.levelSetCubeList(1), -1);
  EXPECT_NE(view.levelSetTetrahedronList(1), -1);
  EXPECT_NE(view.frameList, -1);
  gFrontWindow = &window;
  window.PT3();
  view.waitForLevelSets();
  // Both list numbers from the first request are noted; the same numbers after a second PT3 show
  // that level set 3 was not built again.
  const int lists[2] = {view.levelSetCubeList(3), view.levelSetTetrahedronList(3)};
  EXPECT_NE(lists[0], -1);
  window.PT3();
  view.waitForLevelSets();
  EXPECT_EQ(view.levelSetCubeList(3), lists[0]);
  EXPECT_EQ(view.levelSetTetrahedronList(3), lists[1]);
  EXPECT_EQ(view.levelSetType, 3);
  // A model without lists shows no surface and no error.
  view.Level_Set_Type(5);
  EXPECT_FALSE(view.levelSetMade(5));
  EXPECT_FALSE(view.grabFramebuffer().isNull());
  // The context menu's last model is level set 8.
  std::unique_ptr<QMenu> menu(window.makeContextMenu());
  // Actions count from 0 and level sets from 1, so the eighth entry, index 7, must select type 8.
  QMenu* model = menu->actions()[0]->menu();
  ASSERT_EQ(model->actions().size(), 8);
  EXPECT_EQ(model->actions()[7]->text(), "Minkowski Space");
  model->actions()[7]->trigger();
  EXPECT_EQ(view.levelSetType, 8);
  view.waitForLevelSets();
  EXPECT_TRUE(view.levelSetMade(8));
  // The window lives on this function's stack, so the global pointer is cleared before it is
  // destroyed.
  gFrontWindow = nullptr;
}

TEST(SampleSurfaceWindow, WheelZoomsBySteps) {
  T3DSurfaceWindow window(8);
  GL_Widget& view = *window.surfaceWidget();
  ASSERT_TRUE(WaitValid(&view));
  const double start = view.zoomFactor;
  Wheel(&view, 31);
  Wheel(&view, -31);
  EXPECT_DOUBLE_EQ(view.zoomFactor, start);
  Wheel(&view, 120);
  // A turn of 120 multiplies the zoom by 0.7 to the power 0.06, about 0.979.
  EXPECT_NEAR(view.zoomFactor, start * std::pow(0.7, 0.06), 1e-12);
  view.waitForLevelSets();
}
