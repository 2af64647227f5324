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

namespace {

// A volume whose voxels rise along x, y and z, so its sections are never flat.
TImage3D* Ramp(int nx, int ny, int nz) {
  auto* volume = new TImage3D(nx, ny, nz, kRealArray, 90.0f);
  float* d = volume->array->data;
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) d[x + int64_t(nx) * (y + int64_t(ny) * z)] = float(1 + x + 2 * y + 3 * z);
  volume->name = QStringLiteral("ramp.mrc");
  return volume;
}

// The box of the view's pixels that are not its background: where the image is drawn.
QRect DrawnImage(TImageWindow* window) {
  const QImage picture = window->view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb background = window->view->palette().window().color().rgb();
  QRect box;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xffffff) != (background & 0xffffff)) box |= QRect(x, y, 1, 1);
  return box;
}

struct RotationCase {
  const char* entry;
  int before[3], after[3];
  int degrees;
};

}  // namespace

// Turning the volume gives its section new sides: the window takes them at
// once, the picture is drawn with the section's own proportions, and the
// window stays on the screen.
TEST_F(SectionWindowViews, RotatingTheVolumeRefitsItsWindow) {
  const RotationCase cases[] = {
      {"Rotate Volume About X Axis...", {20, 12, 4}, {20, 4, 12}, 90},
      {"Rotate Volume About X Axis...", {240, 160, 60}, {240, 60, 160}, 90},
      {"Rotate Volume About Y Axis...", {240, 160, 60}, {60, 160, 240}, 90},
      {"Rotate Volume About Z Axis...", {240, 60, 40}, {60, 240, 40}, 90},
  };
  const QRect screen = ImageWindowScreenArea();
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.before[0]) + "x" + std::to_string(c.before[1]));
    TImage3D* volume = Ramp(c.before[0], c.before[1], c.before[2]);  // the window owns it
    auto* window = qobject_cast<TImageWindow*>(volume->Display(nullptr));
    ASSERT_NE(window, nullptr);
    // Near the screen's lower right corner: a taller section must not leave it.
    window->move(screen.right() - window->frameGeometry().width() - 10,
                 screen.bottom() - window->frameGeometry().height() - 10);
    QApplication::processEvents();
    const QRect drawnBefore = DrawnImage(window);

    gChoice = QString::fromLatin1(c.entry);
    ScriptedMessages().floatAnswers.push_back(c.degrees);
    RightClick(window);
    QApplication::processEvents();
    ASSERT_EQ(volume->nx, c.after[0]);
    ASSERT_EQ(volume->ny, c.after[1]);
    ASSERT_EQ(volume->nz, c.after[2]);

    const QRect drawn = DrawnImage(window);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_NE(drawn.size(), drawnBefore.size()) << "the picture changed its shape";
    const double aspect = double(c.after[0]) / c.after[1];
    EXPECT_NEAR(double(drawn.width()) / drawn.height(), aspect, 0.06 * aspect)
        << "drawn " << drawn.width() << "x" << drawn.height() << " for a section of " << c.after[0] << "x" << c.after[1];
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
