// The 3D selection tools in a crystal window on a display, driven as a user
// drives them: tools 26 to 29 draw a cuboid, an oval prism, an ellipsoid and a
// polygon prism over copper; the pointer tool reshapes each through a handle;
// Delete removes it. The window with each shape is saved as
// selection-tool-<n>.png beside the test program.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <memory>

#include "drawing/TCrystalDrawingArea.h"
#include "selection/SelectionShapes.h"
#include "selection/T3DOvalSelection.h"
#include "selection/T3DPolygonSelection.h"
#include "selection/T3DSelection.h"
#include "tests/crystalwindow/WindowCoreSupport.h"

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A press, moves through the points, and the release at the last one.
void DragThrough(QWidget* w, std::initializer_list<QPoint> points) {
  const QPoint* p = points.begin();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, *p);
  for (++p; p != points.end(); ++p) Send(w, QEvent::MouseMove, *p, Qt::LeftButton);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, *(points.end() - 1));
}

void Click(QWidget* w, QPoint at) {
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

bool WaitExposed(QWidget* w) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (w->windowHandle() && w->windowHandle()->isExposed()) return true;
  }
  return false;
}

// Pixels of the selections' red outline in the area's picture.
int RedPixels(QWidget* area) {
  const QImage image = area->grab().toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  return n;
}

int AtomsInside(TCrystal* crystal, T3DSelection* s) {
  int n = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& a = crystal->screenAtoms[i];
    FPoint3D p = crystal->ConvertFromRelativeABCCoordinatesToXYZCoordinates(FPoint3D(a.atom.x, a.atom.y, a.atom.z));
    n += s->IsInside(p, false);
  }
  return n;
}

class SelectionTools : public windowcore::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    InstallSelectionShapes();
  }
};

TEST_F(SelectionTools, EachToolDrawsCompletesAndReshapesItsShapeAndDeleteRemovesIt) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  auto copper = crystaltest::MakeCrystal({3.615, 3.615, 3.615, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  copper->SetName(QStringLiteral("Cu"));
  TCrystalWindow* w = Open(std::move(copper), QStringLiteral("/d/Cu.cif"));
  w->resize(640, 560);
  w->show();
  ASSERT_TRUE(WaitExposed(w));
  gFrontWindow = w;
  TCrystalDrawingArea* area = w->crystalArea;
  ASSERT_NE(area, nullptr);
  TCrystal* crystal = w->crystal;
  const QPoint m = area->rect().center();
  const QPoint a = m + QPoint(-90, -70), b = m + QPoint(90, 70);
  const double pixelsPerA = crystal->scale;
  const int atoms = crystal->screenAtomCount;
  ASSERT_GT(atoms, 10);

  for (int tool : {26, 27, 28, 29}) {
    SCOPED_TRACE(tool);
    Tool(tool);
    ASSERT_EQ(GetCurrentTool(), tool);
    if (tool == 29) {
      for (QPoint p : {a, QPoint(b.x(), a.y()), b, QPoint(a.x() + 30, b.y())}) Click(area, p);
      Click(area, a + QPoint(2, 2));  // near the first vertex: closes
    } else {
      DragThrough(area, {a, m, b});
    }
    QApplication::processEvents();
    T3DSelection* s = area->current3DSelection ? area->current3DSelection->CrystalSelection() : nullptr;
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsDefined());
    EXPECT_TRUE(s->IsSelected());
    EXPECT_EQ(GetCurrentTool(), 0);  // back to the pointer
    const int inside = AtomsInside(crystal, s);
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, atoms);

    // Reshaping with the pointer through a handle.
    switch (tool) {
      case 26: {
        auto* box = dynamic_cast<T3DCuboidSelection*>(s);
        ASSERT_NE(box, nullptr);
        // Just outside the bottom-right corner: its handle; 20 pixels right moves the right face.
        const double right = box->screenVolume->corner(2).x;
        DragThrough(area, {b + QPoint(5, 5), b + QPoint(15, 10), b + QPoint(25, 10)});
        box->SetScreenSelectionVolume();
        EXPECT_NEAR(box->screenVolume->corner(2).x, right + 20, 1e-3);
        EXPECT_NEAR(box->screenVolume->corner(1).x, right + 20, 1e-3);
        EXPECT_NEAR(box->screenVolume->corner(0).x, a.x(), 1e-3);
        break;
      }
      case 27:
      case 28: {
        // The right end of the first axis, dragged 20 pixels right: the end
        // moves 20 pixels and the centre 10, so the first radius grows by 10.
        auto* prism = dynamic_cast<T3DOvalSelection*>(s);
        auto* ellipsoid = dynamic_cast<T3DEllipsoidSelection*>(s);
        ASSERT_TRUE(tool == 27 ? prism != nullptr : ellipsoid != nullptr);
        const double before = prism ? prism->radiusA : ellipsoid->radiusA;
        s->SetScreenSelectionVolume();
        const FPoint3D end = s->screenVolume->corner(2);
        const QPoint at(qRound(end.x), qRound(end.y));
        DragThrough(area, {at, at + QPoint(10, 0), at + QPoint(20, 0)});
        const double after = prism ? prism->radiusA : ellipsoid->radiusA;
        EXPECT_NEAR(after - before, 10 / pixelsPerA, 0.02 / pixelsPerA);
        break;
      }
      case 29: {
        auto* polygon = dynamic_cast<T3DPolygonSelection*>(s);
        ASSERT_NE(polygon, nullptr);
        ASSERT_EQ(polygon->VertexCount(), 4);
        // The vertex at the top right follows the pointer in the screen plane.
        const QPoint vertex(b.x(), a.y());
        DragThrough(area, {vertex, vertex + QPoint(10, 20), vertex + QPoint(15, 25)});
        polygon->SetScreenSelectionVolume();
        EXPECT_NEAR(polygon->screenVolume->corner(1).x, vertex.x() + 15, 1e-3);
        EXPECT_NEAR(polygon->screenVolume->corner(1).y, vertex.y() + 25, 1e-3);
        EXPECT_NEAR(polygon->screenVolume->corner(5).x, vertex.x() + 15, 1e-3);
        break;
      }
    }
    EXPECT_EQ(area->current3DSelection->CrystalSelection(), s);
    EXPECT_TRUE(s->IsSelected());

    // The window shows it, red with green handles; saved for a look.
    area->update();
    QApplication::processEvents();
    EXPECT_GT(RedPixels(area), 200);
    const QString shot = QStringLiteral(QUARVEL_TEST_OUTPUT_DIR "/selection-tool-%1.png").arg(tool);
    EXPECT_TRUE(w->grab().save(shot));

    QTest::keyClick(w, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(area->current3DSelection, nullptr);
    EXPECT_LT(RedPixels(area), 20);
  }
}

}  // namespace
