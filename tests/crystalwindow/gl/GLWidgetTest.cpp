// The second OpenGL view of a crystal and the main window that hosts the first:
// the crystal appears in the picture, the clear colour follows the window
// colour, the lights reach OpenGL, and a view without a crystal is harmless.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QMenuBar>
#include <QStatusBar>
#include <memory>

#include "crystalwindow/TGLWidget.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "crystalwindow/TOpenGLWindow.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/crystalwindow/gl/GLHostWindow.h"

using namespace crystaltest;

namespace {

constexpr int kWidth = 400, kHeight = 300;

// Two frames: the first clears with the colour the last one set.
QImage SettledFrame(TNativeGLWidget* view) {
  view->grabFramebuffer();
  return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
}

// Pixels that are not the corner's colour.
int ForegroundPixels(const QImage& frame) {
  const QRgb background = frame.pixel(2, 2);
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (frame.pixel(x, y) != background) ++count;
  return count;
}

std::unique_ptr<TCrystal> Silicon() {
  auto crystal = MakeCrystal({5.4307, 5.4307, 5.4307, 90, 90, 90}, 227, {{14, 0, 0, 0}});
  crystal->setUseOpenGL(true);
  crystal->UpdateViewAtoms();
  return crystal;
}

// The crystal's window, with a custom background colour of its own.
class HostWindow : public GLViewWindow<TGLWidget> {
 public:
  explicit HostWindow(TCrystal* crystal) : GLViewWindow<TGLWidget>(kWidth, kHeight, crystal) {}
  int GetWindowColor(RGBColorF* colour) override {
    if (colour && windowColour == 6) *colour = custom;
    return windowColour;
  }

  int windowColour = 6;
  RGBColorF custom{65535, 32896, 0};  // (255, 128, 0)
};

class GLWidget : public ::testing::Test {
 protected:
  void Show(TCrystal* crystal) {
    host_ = std::make_unique<HostWindow>(crystal);
    if (crystal) crystal->SetWindow(host_.get());
    host_->show();
    ASSERT_TRUE(WaitValid(host_->view));
  }
  void TearDown() override {
    if (crystal_) crystal_->SetWindow(nullptr);
    host_.reset();
  }
  TGLWidget& view() { return *host_->view; }

  std::unique_ptr<TCrystal> crystal_;
  std::unique_ptr<HostWindow> host_;
};

TEST_F(GLWidget, PaintsTheCrystalOverTheWindowColour) {
  crystal_ = Silicon();
  Show(crystal_.get());
  const struct {
    int colour;
    QRgb background;
  } steps[] = {{1, qRgb(0, 0, 0)},   {2, qRgb(255, 255, 255)}, {3, qRgb(255, 0, 0)},
               {4, qRgb(0, 255, 0)}, {5, qRgb(0, 0, 255)},     {6, qRgb(255, 128, 0)}};
  for (const auto& s : steps) {
    view().windowColor = s.colour;
    const QImage frame = SettledFrame(&view());
    EXPECT_EQ(frame.pixel(2, 2), s.background) << s.colour;
    EXPECT_EQ(frame.pixel(kWidth - 3, kHeight - 3), s.background) << s.colour;
    // The atoms of the cell cover a good part of the picture's middle.
    EXPECT_GT(ForegroundPixels(frame), kWidth * kHeight / 50) << s.colour;
  }
  // The crystal's bounds are the widget's.
  EXPECT_EQ(crystal_->bounds.right, kWidth);
  EXPECT_EQ(crystal_->bounds.bottom, kHeight);
  // A value outside the table keeps the last clear colour.
  view().windowColor = 0;
  EXPECT_EQ(SettledFrame(&view()).pixel(2, 2), qRgb(255, 128, 0));
}

// The custom colour comes from the crystal's window, and only while that
// window's colour is custom.
TEST_F(GLWidget, CustomColourIsTheWindowsOwn) {
  crystal_ = Silicon();
  Show(crystal_.get());
  view().windowColor = 3;
  SettledFrame(&view());
  host_->windowColour = 2;
  view().windowColor = 6;
  EXPECT_EQ(SettledFrame(&view()).pixel(2, 2), qRgb(255, 0, 0));
  // drawGL leaves the custom colour out.
  host_->windowColour = 6;
  view().drawGL();
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 1.0f);
  EXPECT_FLOAT_EQ(clear[1], 0.0f);
  view().windowColor = 5;
  view().drawGL();
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[2], 1.0f);
  EXPECT_FLOAT_EQ(clear[0], 0.0f);
}

// Half the largest display dimension plus 4 below 10 A, else plus 10; the
// widget's aspect ratio; rebuilt with every frame.
TEST_F(GLWidget, ProjectionFitsTheCrystal) {
  const struct {
    double edge, halfWidth;
  } cases[] = {{12, 10}, {19, 13.5}, {20, 20}, {30, 25}};
  for (const auto& c : cases) {
    crystal_ = MakeCrystal({c.edge, c.edge, c.edge, 90, 90, 90}, 1, {{55, 0, 0, 0}});
    crystal_->setUseOpenGL(true);
    crystal_->UpdateViewAtoms();
    Show(crystal_.get());
    SettledFrame(&view());
    view().makeCurrent();
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(1 / p[0], c.halfWidth, 1e-4) << c.edge;
    EXPECT_NEAR(1 / p[5], c.halfWidth * kHeight / kWidth, 1e-4) << c.edge;
    EXPECT_NEAR(-2 / p[10], 10 * c.halfWidth, 1e-3) << c.edge;
    crystal_->SetWindow(nullptr);
    host_.reset();
  }
}

TEST_F(GLWidget, ZoomScalesTheViewAndTheCrystal) {
  crystal_ = Silicon();
  Show(crystal_.get());
  SettledFrame(&view());
  view().makeCurrent();
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  const float scale = crystal_->scale;
  view().changeMagnification(2.0f);
  view().makeCurrent();
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_FLOAT_EQ(after[0], 2 * before[0]);
  EXPECT_NEAR(crystal_->scale, 2 * scale, 1e-3);
}

TEST_F(GLWidget, LightStepsReachOpenGLUnclamped) {
  Show(nullptr);
  using Op = void (TGLWidget::*)();
  const struct {
    const char* name;
    Op op;
    int presses;
    int array;  // 0 position, 1 ambient, 2 specular
    int index;
    double expected;
  } cases[] = {
      {"right", &TGLWidget::MoveLightSourceRight, 3, 0, 0, -1.0},
      {"left", &TGLWidget::MoveLightSourceLeft, 2, 0, 0, -1.5},
      {"up", &TGLWidget::MoveLightSourceUp, 1, 0, 1, 0.8},
      {"down", &TGLWidget::MoveLightSourceDown, 10, 0, 1, -0.3},
      {"ambient up", &TGLWidget::IncreaseAmbientLight, 10, 1, 2, 1.1},
      {"ambient down", &TGLWidget::DecreaseAmbientLight, 14, 1, 0, -0.1},
      {"specular up", &TGLWidget::IncreaseSpecularLight, 2, 2, 1, 0.7},
      {"specular down", &TGLWidget::DecreaseSpecularLight, 4, 2, 0, 0.4},
  };
  for (const auto& c : cases) {
    view().ResetLightSource();
    for (int i = 0; i < c.presses; ++i) (view().*c.op)();
    float* values[] = {view().lightPosition, view().ambient, view().specular};
    EXPECT_NEAR(values[c.array][c.index], c.expected, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(values[c.array][3], c.array == 0 ? 0.0f : 1.0f) << c.name;
    view().makeCurrent();
    GLfloat v[4];
    if (c.array == 0) glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    else if (c.array == 2) glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
    else continue;  // the front ambient follows the current colour (colour material)
    EXPECT_NEAR(v[c.index], c.expected, 1e-5) << c.name;
  }
  view().ResetAmbientAndSpecularLight();
  EXPECT_FLOAT_EQ(view().ambient[1], 0.8f);
  EXPECT_FLOAT_EQ(view().specular[2], 0.8f);
  EXPECT_FLOAT_EQ(view().ambient[3], 1.0f);
  view().makeCurrent();
  GLfloat v[4];
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
  EXPECT_FLOAT_EQ(v[0], 0.8f);
  view().ResetLightSource();
  view().makeCurrent();
  glGetMaterialfv(GL_BACK, GL_AMBIENT, v);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  glGetLightfv(GL_LIGHT0, GL_POSITION, v);
  EXPECT_FLOAT_EQ(v[0], -1.3f);
  EXPECT_FLOAT_EQ(v[2], 4.0f);
}

// Before the view has a context nothing reaches OpenGL and nothing breaks; the
// values are kept and given to OpenGL with the set-up.
TEST(GLWidgetWithoutContext, ConstructionAndLightsNeedNoContext) {
  auto crystal = Silicon();
  TGLWidget view(crystal.get(), nullptr);
  EXPECT_EQ(view.crystal, crystal.get());
  EXPECT_DOUBLE_EQ(view.magnification, 1.0);
  EXPECT_DOUBLE_EQ(view.pinchBase, 1.0);
  EXPECT_TRUE(view.testAttribute(Qt::WA_AcceptTouchEvents));
  EXPECT_FLOAT_EQ(view.lightPosition[0], -1.3f);
  EXPECT_FLOAT_EQ(view.specular[0], 0.6f);
  view.MoveLightSourceUp();
  view.IncreaseSpecularLight();
  view.drawGL();
  const float scale = crystal->scale;
  view.changeMagnification(2.0f);
  EXPECT_NEAR(crystal->scale, 2 * scale, 1e-3);
  view.resize(kWidth, kHeight);
  view.show();
  ASSERT_TRUE(WaitValid(&view));
  view.makeCurrent();
  GLfloat v[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, v);
  EXPECT_NEAR(v[1], 0.8, 1e-6);
  glGetMaterialfv(GL_BACK, GL_SPECULAR, v);
  EXPECT_NEAR(v[0], 0.65, 1e-6);
}

// No crystal: painting does nothing, the clear colour stays OpenGL's default
// and the other operations are harmless.
TEST_F(GLWidget, WithoutCrystalNothingIsPainted) {
  Show(nullptr);
  view().windowColor = 2;
  const QImage frame = SettledFrame(&view());
  EXPECT_EQ(frame.size(), QSize(kWidth, kHeight));
  view().makeCurrent();
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.0f);
  EXPECT_FLOAT_EQ(clear[3], 0.0f);
  GLfloat p[16];
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  EXPECT_NEAR(1 / p[0], 20, 1e-4);  // the default half-width
  view().drawGL();
  view().changeMagnification(1.5f);
  EXPECT_DOUBLE_EQ(view().magnification, 1.0);
  SettledFrame(&view());
}

// The main window around a TOpenGLWidget: its form, and a silicon crystal shown
// over the window colour.
TEST(OpenGLWindow, ShowsTheCrystal) {
  auto crystal = Silicon();
  auto window = std::make_unique<TOpenGLWindow>(crystal.get());
  EXPECT_EQ(window->objectName(), "TOpenGLWindow");
  EXPECT_EQ(window->windowTitle(), "MainWindow");
  EXPECT_EQ(window->size(), QSize(800, 600));
  ASSERT_TRUE(window->glWidget);
  EXPECT_EQ(window->centralWidget(), window->glWidget);
  EXPECT_EQ(window->glWidget->objectName(), "centralwidget");
  EXPECT_EQ(window->menuBar()->objectName(), "menubar");
  EXPECT_EQ(window->statusBar()->objectName(), "statusbar");
  EXPECT_EQ(window->glWidget->crystal, crystal.get());
  EXPECT_EQ(crystal->window, window.get());
  window->show();
  ASSERT_TRUE(WaitValid(window->glWidget));
  const struct {
    int colour;
    QRgb background;
  } steps[] = {{1, qRgb(0, 0, 0)}, {2, qRgb(255, 255, 255)}, {5, qRgb(0, 0, 255)}};
  for (const auto& s : steps) {
    window->glWidget->windowColor = s.colour;
    const QImage frame = SettledFrame(window->glWidget);
    EXPECT_EQ(frame.pixel(2, 2), s.background) << s.colour;
    EXPECT_GT(ForegroundPixels(frame), frame.width() * frame.height() / 50) << s.colour;
  }
  crystal->SetWindow(nullptr);
  window.reset();

  // Without a crystal the window only holds an empty view.
  TOpenGLWindow empty(nullptr);
  EXPECT_EQ(empty.glWidget->crystal, nullptr);
  empty.show();
  ASSERT_TRUE(WaitValid(empty.glWidget));
  SettledFrame(empty.glWidget);
}

}  // namespace
