// The 3D views as the user reaches them: a right click in the image window of
// a volume's section, or of a stack's slice, offers volume rendering and the
// iso-surface window, and both open. A ball gives a closed surface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "image/ImageScreen.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"
#include "volumedisplay/TImage3DSurfaceWidget.h"
#include "volumedisplay/TImage3DVolumeDisplayWindow.h"
#include "volumedisplay/VolumeDisplay.h"
#include "volumedisplay/VolumeRendering.h"

namespace {

QStringList gOffered;
QString gChoice;

// Stands in for the user: notes the entries and picks the one named.
QAction* PickNamedEntry(QMenu* menu, QPoint) {
  gOffered.clear();
  QAction* pick = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    gOffered << a->text();
    if (a->text() == gChoice && a->isEnabled()) pick = a;
  }
  return pick;
}

// Distance from the centre: the half-range iso level is a sphere inside the box.
float Distance(int x, int y, int z, int n) {
  const float c = (n - 1) / 2.0f;
  return std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
}

TImage3D* Ball(int n) {
  auto* volume = new TImage3D(n, n, n, kRealArray, 90.0f);
  float* d = volume->array->data;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) d[x + int64_t(n) * (y + int64_t(n) * z)] = Distance(x, y, z, n);
  volume->name = QStringLiteral("ball.mrc");
  return volume;
}

template <class W>
std::vector<W*> OpenWindows() {
  std::vector<W*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<W*>(w); window && window->isVisible()) found.push_back(window);
  return found;
}

void RightClick(TImageWindow* window) {
  const QPoint at(4, 4);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->view->mapToGlobal(at));
  QApplication::sendEvent(window->view, &event);
}

// Every edge in exactly two triangles, and V - E + F = 2: a closed sphere.
void ExpectClosedSphere(const TIsoMesh& mesh) {
  ASSERT_GT(mesh.triangleCount(), 20u);
  std::map<std::pair<uint32_t, uint32_t>, int> uses;
  for (size_t n = 0; n < mesh.triangles.size(); n += 3)
    for (int e = 0; e < 3; ++e) {
      uint32_t a = mesh.triangles[n + e], b = mesh.triangles[n + (e + 1) % 3];
      if (a > b) std::swap(a, b);
      ++uses[{a, b}];
    }
  int open = 0;
  for (const auto& edge : uses) open += edge.second != 2;
  EXPECT_EQ(open, 0);
  EXPECT_EQ(long(mesh.vertexCount()) - long(uses.size()) + long(mesh.triangleCount()), 2);
}

class SectionWindowViews : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageWindows();
    InstallVolumeDisplay();
    InstallVolumeRendering();
    SetImageMenuRunner(&PickNamedEntry);
  }
  void TearDown() override {
    SetImageMenuRunner(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TWindow*>(w)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace

TEST_F(SectionWindowViews, ASectionsMenuOpensVolumeRenderingAndAClosedIsoSurface) {
  TImage3D* volume = Ball(20);  // the section's window owns it
  auto* window = qobject_cast<TImageWindow*>(volume->Display(nullptr));
  ASSERT_NE(window, nullptr);

  gChoice = QStringLiteral("Show 3D Volume representation of Image");
  RightClick(window);
  EXPECT_EQ(gOffered, QStringList({"Save Image As MRC File...", "Show 3D Volume representation of Image",
                                   "Create Iso-Surface of Image Volume...", "Rotate Volume About X Axis...",
                                   "Rotate Volume About Y Axis...", "Rotate Volume About Z Axis..."}));
  ASSERT_EQ(OpenWindows<TImage3DVolumeDisplayWindow>().size(), 1u);

  gChoice = QStringLiteral("Create Iso-Surface of Image Volume...");
  RightClick(window);
  const auto surfaces = OpenWindows<TImage3DSurfaceDisplayWindow>();
  ASSERT_EQ(surfaces.size(), 1u);
  TImage3DSurfaceDisplayWindow* surface = surfaces.front();
  // The mesh is kept only until it is drawn: make it once more and read it at once.
  surface->generateIsoSurface();
  surface->surfaceWidget()->waitForMeshing();
  ExpectClosedSphere(surface->surfaceWidget()->lastCubeMesh());
}

TEST_F(SectionWindowViews, AStacksMenuOpensItsViews) {
  auto* stack = new TImageStack;  // the slice's window owns it
  const int n = 12;
  std::vector<float> plane(size_t(n) * n);
  for (int z = 0; z < n; ++z) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) plane[size_t(y) * n + x] = Distance(x, y, z, n);
    ASSERT_TRUE(stack->AddImage(new TStackImage(stack, n, n, plane.data(), kFloatData)));
  }
  stack->name = QStringLiteral("ball");
  stack->Display();
  auto* window = qobject_cast<TImageWindow*>(stack->window);
  ASSERT_NE(window, nullptr);

  gChoice = QStringLiteral("Create Iso-Surface of Image Volume...");
  RightClick(window);
  EXPECT_EQ(gOffered, QStringList({"Show 3D Volume representation of Image", "Create Iso-Surface of Image Volume..."}));
  ASSERT_EQ(OpenWindows<TImage3DSurfaceDisplayWindow>().size(), 1u);

  gChoice = QStringLiteral("Show 3D Volume representation of Image");
  RightClick(window);
  EXPECT_EQ(OpenWindows<TImage3DVolumeDisplayWindow>().size(), 1u);
}
