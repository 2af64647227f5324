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

bool WaitValid(QOpenGLWidget* view) {
  QElapsedTimer clock;
  clock.start();
  while (!view->isValid() && clock.elapsed() < 5000) QApplication::processEvents();
  return view->isValid();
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
  // Before the first surface the iso value shown is the one for 50 %.
  EXPECT_NEAR(window->findChild<QLineEdit*>("isoSurfaceValue")->text().toDouble(), 0.866025 + 0.5 * (26.846787 - 0.866025), 1e-4);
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
