// The volume iso-surface window under a real OpenGL context: it renders the
// surface, empties it at the ends of the range, cancels with Escape and saves
// its picture where the user can write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/TWindow.h"
#include "tests/common/TestSupport.h"
#include "volume/TArray3D.h"
#include "volume/TImage3D.h"
#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"
#include "volumedisplay/TImage3DSurfaceWidget.h"
#include "volumedisplay/TMarchingGrid.h"
#include "tests/volumedisplay/gl/SurfaceWindowSupport.h"

namespace {

std::unique_ptr<TImage3D> Ball(int n) {
  std::vector<float> v(size_t(n) * n * n);
  const double c = (n - 1) / 2.0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        v[(size_t(k) * n + j) * n + i] = float(std::sqrt((i - c) * (i - c) + (j - c) * (j - c) + (k - c) * (k - c)));
  TArray3D array(n, n, n, kRealArray, v.data());
  auto volume = std::make_unique<TImage3D>(&array);
  volume->name = QStringLiteral("ball");
  return volume;
}

int Foreground(const QImage& frame) {
  const QRgb background = frame.pixel(1, 1);
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) count += frame.pixel(x, y) != background;
  return count;
}

class ImageSurfaceWindow : public ::testing::Test {
 protected:
  void Open(int n = 32) {
    source = Ball(n);
    window = new TImage3DSurfaceDisplayWindow(source.get());
    ASSERT_TRUE(WaitValid(window->surfaceWidget()));
  }
  void TearDown() override { delete window; }
  TImage3DSurfaceWidget& view() { return *window->surfaceWidget(); }
  QImage Frame() {
    view().grabFramebuffer();
    return view().grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
  }

  std::unique_ptr<TImage3D> source;
  TImage3DSurfaceDisplayWindow* window = nullptr;
};

}  // namespace

TEST_F(ImageSurfaceWindow, BuildsFromACopyWithItsControls) {
  Open();
  EXPECT_EQ(window->windowTitle(), "ball: 3D Surface Thresholding Display");
  EXPECT_NE(window->surfaceVolume(), source.get());
  EXPECT_FALSE(window->findChild<QComboBox*>("complexDisplayMode")->isEnabled());
  EXPECT_FALSE(window->findChild<QCheckBox*>("showGrid")->isChecked());
  EXPECT_EQ(window->findChild<QSlider*>("isoSurfaceSlider")->value(), 25);
  EXPECT_EQ(window->findChild<QSlider*>("opacitySlider")->value(), 50);
  EXPECT_EQ(view().isoValue, 25);
  EXPECT_EQ(view().dataSetSize, 8);
  EXPECT_EQ(view().blendingMode, 1);
  EXPECT_EQ(window->findChild<QLabel*>("minValue")->text(), "0.866025");
  // The field shows the level of the slider, 25 %, before the first surface too.
  EXPECT_NEAR(window->findChild<QLineEdit*>("isoSurfaceValue")->text().toDouble(), 0.866025 + 0.25 * (26.846787 - 0.866025), 1e-4);
  window->findChild<QLineEdit*>("samplingInterval")->setText("x");
  EXPECT_EQ(window->samplingInterval(), 0);
}

TEST_F(ImageSurfaceWindow, RendersTheSurfaceAndEmptiesItAtTheEnds) {
  Open();
  const int blank = Foreground(Frame());
  EXPECT_EQ(blank, 0);
  window->findChild<QSlider*>("isoSurfaceSlider")->setValue(50);
  window->findChild<QLineEdit*>("samplingInterval")->setText("1");
  window->generateIsoSurface();
  view().waitForMeshing();
  EXPECT_EQ(view().dataSetSize, 32);
  EXPECT_GT(view().cubeTriangles(), 1000u);
  EXPECT_GT(view().tetrahedronTriangles(), view().cubeTriangles());
  EXPECT_GT(Foreground(Frame()), 2000);
  EXPECT_NE(view().cubeList, -1);
  for (int iso : {0, 100}) {
    window->findChild<QSlider*>("isoSurfaceSlider")->setValue(iso);
    window->generateIsoSurface();
    view().waitForMeshing();
    EXPECT_EQ(view().cubeTriangles(), 0u) << iso;
    EXPECT_EQ(Foreground(Frame()), 0) << iso;
  }
}

TEST_F(ImageSurfaceWindow, EscapeCancelsALongGeneration) {
  Open(200);
  window->findChild<QSlider*>("isoSurfaceSlider")->setValue(50);
  window->findChild<QLineEdit*>("samplingInterval")->setText("1");
  bool finished = false, complete = true;
  QObject::connect(&view(), &TIsoSurfaceView::meshingFinished, [&](bool ok) {
    finished = true;
    complete = ok;
  });
  window->generateIsoSurface();
  ASSERT_TRUE(view().meshing());
  QTest::keyClick(&view(), Qt::Key_Escape);
  view().waitForMeshing();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(complete);
  EXPECT_EQ(view().cubeList, -1);
}

TEST_F(ImageSurfaceWindow, SaveScreenWritesWhereTheUserChose) {
  Open();
  window->generateIsoSurface();
  view().waitForMeshing();
  gFrontWindow = window;
  QTemporaryDir dir;
  auto& messages = ScriptedMessages();
  messages.clear();
  messages.fileAnswers.push_back(dir.filePath("surface.png"));
  window->doCommandSaveScreen();
  EXPECT_TRUE(QImage(dir.filePath("surface.png")).width() > 0);
  messages.fileAnswers.push_back(QStringLiteral("/proc/no/such/folder/x.png"));
  window->doCommandSaveScreen();
  EXPECT_FALSE(messages.messages().empty());
  gFrontWindow = nullptr;
}

namespace {

// Mean distance of the surface's vertices from their centre, in the mesh's units.
double MeanRadius(const TIsoMesh& mesh) {
  const size_t n = mesh.vertexCount();
  if (n == 0) return 0;
  double c[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) c[k] += mesh.vertices[3 * i + k] / double(n);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (mesh.vertices[3 * i + k] - c[k]) * (mesh.vertices[3 * i + k] - c[k]);
    sum += std::sqrt(d2);
  }
  return sum / double(n);
}

// Lets the surface that follows a change of level be made (after a short
// pause); the triangle counts stay readable after it is drawn.
void WaitForNewSurface(TImage3DSurfaceWidget& view) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 600) QApplication::processEvents(QEventLoop::AllEvents, 20);
  view.waitForMeshing();
}

}  // namespace

// The ball's voxels are their distances from its centre: the surface at a
// level L is the sphere of radius L voxels. What the field reads is the level
// the surface is drawn at, whether it came from the slider or was typed.
TEST_F(ImageSurfaceWindow, TheFieldShowsTheLevelOfTheDrawnSurface) {
  Open();
  const double low = 0.866025, high = 26.846787;
  auto* field = window->findChild<QLineEdit*>("isoSurfaceValue");
  auto* slider = window->findChild<QSlider*>("isoSurfaceSlider");
  window->findChild<QLineEdit*>("samplingInterval")->setText("1");
  window->generateIsoSurface();
  view().waitForMeshing();
  const double radius25 = MeanRadius(view().lastCubeMesh());
  const double level25 = field->text().toDouble();
  EXPECT_NEAR(level25, low + 0.25 * (high - low), 1e-4);
  const size_t triangles25 = view().cubeTriangles();
  const QImage at25 = Frame();
  // The mesh is kept only until it is drawn: the level the window holds is
  // made once more and read at once.
  auto remadeRadius = [this] {
    window->generateIsoSurface();
    view().waitForMeshing();
    return MeanRadius(view().lastCubeMesh());
  };

  // Keys on the slider: the field follows and the surface is made again.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_PageUp);  // one page: 10 %
  EXPECT_EQ(slider->value(), 35);
  EXPECT_NEAR(field->text().toDouble(), low + 0.35 * (high - low), 1e-4);
  WaitForNewSurface(view());
  EXPECT_EQ(view().isoValue, 35);
  QElapsedTimer patience;
  patience.start();
  while (view().cubeTriangles() == triangles25 && patience.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    view().waitForMeshing();
  }
  EXPECT_GT(view().cubeTriangles(), triangles25) << "a larger sphere was made";
  EXPECT_NE(Frame(), at25) << "the picture shows the new surface";
  // Spheres of radius equal to the level: the radii scale as the levels (the
  // whole-percent steps of the field place a vertex within 1 % of the range).
  const double radius35 = remadeRadius();
  EXPECT_NEAR(radius35 / radius25, field->text().toDouble() / level25, 0.08 * radius35 / radius25);

  struct Typed {
    const char* text;
    int percent;  // the slider afterwards: the nearest whole percent, within 0..100
  };
  const int p10 = int(std::lround((10 - low) / (high - low) * 100));
  const int p55 = int(std::lround((5.5 - low) / (high - low) * 100));
  const Typed typed[] = {
      {"10", p10},
      {"  5.5 ", p55},
      {"abc", p55},   // not a number: the level stays and is shown again
      {"12,5", p55},  // the decimal mark is a point
      {"1e9", 100},
      {"-4", 0},
      {"10", p10},
  };
  size_t trianglesBefore = view().cubeTriangles();
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    const int sliderBefore = slider->value();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(t.text));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(slider->value(), t.percent);
    EXPECT_EQ(view().isoValue, t.percent);
    // The field reads the level of that whole percent, which is what is drawn.
    EXPECT_NEAR(field->text().toDouble(), low + t.percent / 100.0 * (high - low), 1e-4);
    WaitForNewSurface(view());
    const bool bothEmpty = t.percent % 100 == 0 && sliderBefore % 100 == 0;  // 0 % and 100 % draw nothing
    if (t.percent != sliderBefore && !bothEmpty) EXPECT_NE(view().cubeTriangles(), trianglesBefore) << "the surface was made again";
    trianglesBefore = view().cubeTriangles();
  }
  // The typed level 10 is drawn: a sphere of that radius.
  const double radius10 = remadeRadius();
  EXPECT_NEAR(radius10 / radius25, field->text().toDouble() / level25, 0.08 * radius10 / radius25);
}
