// The crystal's OpenGL view in a real window: the fixed-function state it sets
// up, the size of its orthographic view from the crystal, where atoms land in
// the picture, the clear colours, texts over the picture and the light controls.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QScreen>
#include <QPinchGesture>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Colors.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "tests/crystalwindow/gl/GLHostWindow.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

constexpr int kWidth = 400, kHeight = 300;

// The view fills the window and the labels of the crystal's drawing go to it.
class TestHostWindow : public GLHostWindow<TOpenGLWidget> {
 public:
  TestHostWindow() : GLHostWindow<TOpenGLWidget>(kWidth, kHeight) {}
};

// Caesium chloride: Cs at the corners, Cl in the body centre, a = 4.12 A.
constexpr double kCsClEdge = 4.12;

std::unique_ptr<TCrystal> CubicCrystal(double edge) {
  auto crystal = MakeCrystal({edge, edge, edge, 90, 90, 90}, 1, {{55, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  crystal->setUseOpenGL(true);
  crystal->UpdateViewAtoms();
  return crystal;
}

class OpenGLWidget : public ::testing::Test {
 protected:
  // Shows the window with the crystal (none for null) and waits for the first frame.
  void Show(TCrystal* crystal) {
    host_ = std::make_unique<TestHostWindow>();
    host_->view->crystal = crystal;
    if (crystal) crystal->SetWindow(host_.get());
    host_->show();
    ASSERT_TRUE(WaitValid(host_->view));
  }
  QImage Frame() { return host_->view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }
  TOpenGLWidget& view() { return *host_->view; }

  std::unique_ptr<TestHostWindow> host_;
};

TEST_F(OpenGLWidget, FixedFunctionStateWithoutCrystal) {
  Show(nullptr);
  EXPECT_DOUBLE_EQ(view().viewHalfWidth, 20.0);
  EXPECT_DOUBLE_EQ(view().magnification, 1.0);
  EXPECT_DOUBLE_EQ(view().aspectRatio, double(kWidth) / kHeight);
  view().makeCurrent();
  GLdouble p[16];
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  // glOrtho(-20, 20, -15, 15, -100, 100).
  // OpenGL keeps its matrices in single precision.
  EXPECT_NEAR(p[0], 1.0 / 20, 1e-7);
  EXPECT_NEAR(p[5], 1.0 / 15, 1e-7);
  EXPECT_NEAR(p[10], -2.0 / 200, 1e-7);
  GLint value = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_CULL_FACE_MODE, &value);
  EXPECT_EQ(value, GL_BACK);
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &value);
  EXPECT_EQ(value, GL_AMBIENT_AND_DIFFUSE);
  for (GLenum cap : {GL_COLOR_MATERIAL, GL_LIGHT0, GL_LIGHTING, GL_NORMALIZE, GL_DEPTH_TEST, GL_CULL_FACE})
    EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
  GLfloat v[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, v);
  EXPECT_FLOAT_EQ(v[0], -1.3f);
  EXPECT_FLOAT_EQ(v[1], 0.7f);
  EXPECT_FLOAT_EQ(v[2], 4.0f);
  EXPECT_FLOAT_EQ(v[3], 0.0f);
  glGetMaterialfv(GL_BACK, GL_SPECULAR, v);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
  EXPECT_FLOAT_EQ(v[0], 50.0f);
  // Without a crystal painting only clears.
  EXPECT_EQ(QColor(Frame().pixel(kWidth / 2, kHeight / 2)).rgb() & 0xffffff, 0u);
}

// Half the largest display dimension plus 4 below 10 A, plus 10 from there on.
TEST_F(OpenGLWidget, ViewHalfWidthFollowsTheCrystalSize) {
  const struct {
    double edge, halfWidth;
  } cases[] = {{12, 10}, {19, 13.5}, {19.98, 13.99}, {20, 20}, {30, 25}};
  for (const auto& c : cases) {
    auto crystal = CubicCrystal(c.edge);
    Show(crystal.get());
    EXPECT_NEAR(view().viewHalfWidth, c.halfWidth, 1e-5) << c.edge;
    // Angstrom per pixel: the full width 2s over the widget's width.
    EXPECT_NEAR(view().angstromPerPixel(), 2 * c.halfWidth / kWidth, 1e-6) << c.edge;
    host_.reset();
  }
}

// A real scene: the body-centre chlorine lies at the picture's centre at half
// depth, a front caesium corner a / sqrt(2) from it in the [001] projection,
// each showing its own colour, and the window colour behind them.
TEST_F(OpenGLWidget, AtomsProjectWhereTheCellPutsThem) {
  auto crystal = CubicCrystal(kCsClEdge);
  Show(crystal.get());
  const QImage frame = Frame();
  const FPoint3D centre = crystal->GLCentre();
  const SAtom* chlorine = nullptr;
  const SAtom* frontCaesium = nullptr;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    if (s.atom.atomicNumber == 17) chlorine = &s;
    else if (!frontCaesium || s.viewZ > frontCaesium->viewZ) frontCaesium = &s;
  }
  ASSERT_TRUE(chlorine && frontCaesium);
  auto model = [&](const SAtom& s) { return FPoint3D(s.viewX - centre.x, s.viewY - centre.y, s.viewZ - centre.z); };
  const FPoint3D cl = view().objectToWindowPosition(model(*chlorine));
  const FPoint3D cs = view().objectToWindowPosition(model(*frontCaesium));
  EXPECT_NEAR(cl.x, kWidth / 2.0, 0.5);
  EXPECT_NEAR(cl.y, kHeight / 2.0, 0.5);
  EXPECT_NEAR(cl.z, 0.5, 1e-6);
  // Half-width s = a / 2 + 4; pixels per Angstrom = width / 2s.
  const double pixelsPerAngstrom = kWidth / (2 * (kCsClEdge / 2 + 4));
  EXPECT_NEAR(std::hypot(cs.x - cl.x, cs.y - cl.y), kCsClEdge / std::sqrt(2.0) * pixelsPerAngstrom, 0.5);
  // Depth 0 near, 1 far over the view volume of depth 10 s.
  EXPECT_NEAR(cs.z, 0.5 - (kCsClEdge / 2) / (10 * (kCsClEdge / 2 + 4)), 1e-4);
  // The drawing agrees: the crystal's scale is the view's.
  EXPECT_NEAR(crystal->scale, pixelsPerAngstrom, 1e-3);

  auto hueNear = [](QRgb pixel, const RGBColorF& colour) {
    const int a = QColor(pixel).hsvHue(), b = ToQColor(colour).hsvHue();
    return a >= 0 && b >= 0 && std::min(std::abs(a - b), 360 - std::abs(a - b)) < 25;
  };
  EXPECT_TRUE(hueNear(frame.pixel(int(cl.x), int(cl.y)), chlorine->atom.color));
  EXPECT_TRUE(hueNear(frame.pixel(int(cs.x), int(cs.y)), frontCaesium->atom.color));
  EXPECT_EQ(frame.pixel(3, 3), qRgb(0, 0, 0));
}

TEST_F(OpenGLWidget, ClearColourFollowsTheWindowColour) {
  auto crystal = CubicCrystal(kCsClEdge);
  Show(crystal.get());
  const struct {
    int colour;
    QRgb background;
  } steps[] = {{2, qRgb(255, 255, 255)}, {3, qRgb(255, 0, 0)}, {6, qRgb(255, 0, 0)},  // custom keeps the last
               {4, qRgb(0, 255, 0)},     {5, qRgb(0, 0, 255)}, {1, qRgb(0, 0, 0)}};
  for (const auto& s : steps) {
    view().windowColor = s.colour;
    EXPECT_EQ(Frame().pixel(3, 3), s.background) << s.colour;
  }
  EXPECT_EQ(view().backgroundMode(), 1);
}

// Labels are painted over the picture, and the next frame still hides what is
// behind (the painter leaves depth testing as the view needs it).
TEST_F(OpenGLWidget, LabelsOverThePictureKeepDepthTesting) {
  auto crystal = CubicCrystal(kCsClEdge);
  Show(crystal.get());
  const QImage plain = Frame();
  crystal->drawLabels = true;
  const QImage labelled = Frame();
  const QImage again = Frame();
  EXPECT_EQ(labelled, again);
  int changed = 0, far = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (plain.pixel(x, y) == labelled.pixel(x, y)) continue;
      ++changed;
      // Every label is written at an atom: none of them lies outside the cell's picture.
      const double pixelsPerAngstrom = kWidth / (2 * (kCsClEdge / 2 + 4));
      if (std::fabs(x - kWidth / 2.0) > kCsClEdge * pixelsPerAngstrom ||
          std::fabs(y - kHeight / 2.0) > kCsClEdge * pixelsPerAngstrom)
        ++far;
    }
  EXPECT_GT(changed, 20);
  EXPECT_EQ(far, 0);
  view().makeCurrent();
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// A crowded block (rock salt, 1331 atoms, balls and sticks: the view's cheap
// forms, rows of bonds joined into lines) turned off its lattice rows: a turn of
// 3 degrees changes the picture, the direction label stays written in the
// corner and follows the turn, and a frame drawn again is the same frame.
TEST_F(OpenGLWidget, ACrowdedBlockTurnsWithItsDirectionLabel) {
  constexpr double a = 5.64;
  auto crystal = MakeCrystal({a, a, a, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  crystal->CreateView(5, 5, 5);
  crystal->modelView = 0;
  crystal->atomSizeFactor = 0.5f;
  crystal->showBonds = true;
  crystal->drawZoneAxis = true;
  Show(crystal.get());
  crystal->setUseOpenGL(true);
  crystal->UpdateViewAtoms();
  crystal->Rotate(7.0, kRotXAxis);
  crystal->CreateBonds();
  ASSERT_GT(crystal->screenAtomCount, 1000);
  const QString firstLabel = crystal->ZoneAxisText();
  const QImage first = Frame();
  EXPECT_EQ(Frame(), first);
  crystal->Rotate(3.0, kRotYAxis);
  EXPECT_NE(crystal->ZoneAxisText(), firstLabel);
  const QImage turned = Frame();
  // The label's corner: written in both frames, differently.
  const QRect corner(0, 0, kWidth, 26);
  const QRgb background = first.pixel(kWidth - 1, kHeight - 1);
  int written[2] = {0, 0}, relabelled = 0, changed = 0, lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const QRgb p = first.pixel(x, y), q = turned.pixel(x, y);
      changed += p != q;
      lit += q != background;
      if (!corner.contains(x, y)) continue;
      written[0] += p != background;
      written[1] += q != background;
      relabelled += p != q;
    }
  EXPECT_GT(written[0], 60);
  EXPECT_GT(written[1], 60);
  EXPECT_GT(relabelled, 20);
  EXPECT_GT(lit, kWidth * kHeight / 4) << "the block fills the view";
  EXPECT_GT(changed, lit / 10);
}

// What the screen shows of the view, read back from the display.
QImage OnScreen(QWidget* view) {
  QScreen* screen = view->screen();
  const QPoint at = view->mapToGlobal(QPoint(0, 0));
  return screen->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Repaints the view and waits until the screen shows `frame` (up to 5 s).
bool ScreenShows(QWidget* view, const QImage& frame) {
  view->update();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (OnScreen(view) == frame) return true;
  }
  return false;
}

// The view draws into its own frame buffer and copies that into its window:
// the screen shows the very frame a grab reads, texts over it included, after
// a turn and after a resize too.
TEST_F(OpenGLWidget, TheScreenShowsTheFrameTheViewDraws) {
  auto crystal = CubicCrystal(kCsClEdge);
  crystal->drawLabels = true;
  crystal->drawZoneAxis = true;
  Show(crystal.get());
  const QImage first = host_->view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(first.size(), QSize(kWidth, kHeight));
  EXPECT_TRUE(ScreenShows(host_->view, first));
  crystal->Rotate(20.0, kRotYAxis);
  const QImage turned = host_->view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(turned, first);
  EXPECT_TRUE(ScreenShows(host_->view, turned));
  host_->resize(kWidth + 60, kHeight + 40);
  host_->view->resize(kWidth + 60, kHeight + 40);
  QApplication::processEvents();
  const QImage larger = host_->view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(larger.size(), QSize(kWidth + 60, kHeight + 40));
  EXPECT_TRUE(ScreenShows(host_->view, larger));
}

// The same drawing composed the way Qt composes an OpenGL widget: its own frame
// buffer object inside the window's, with the matrices, lights and clear colour
// copied from the crystal's view.
class ComposedView : public QOpenGLWidget {
 public:
  ComposedView(TCrystal* crystal, TOpenGLWidget& from) : crystal_(crystal) {
    from.makeCurrent();
    glGetFloatv(GL_PROJECTION_MATRIX, projection_);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView_);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_);
    // The light is given with the model view at the identity.
    std::copy_n(from.lightPosition, 4, light_);
    std::copy_n(from.ambient, 4, ambient_);
    std::copy_n(from.specular, 4, specular_);
    resize(from.size());
  }

 protected:
  void paintGL() override {
    glViewport(0, 0, width(), height());
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glShadeModel(GL_SMOOTH);
    glLightfv(GL_LIGHT0, GL_POSITION, light_);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, ambient_);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular_);
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 50);
    for (GLenum cap : {GL_LIGHT0, GL_LIGHTING, GL_NORMALIZE, GL_DEPTH_TEST, GL_CULL_FACE}) glEnable(cap);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glLoadMatrixf(modelView_);
    glClearColor(clear_[0], clear_[1], clear_[2], clear_[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    crystal_->Draw(this);
  }

 private:
  TCrystal* crystal_;
  GLfloat projection_[16], modelView_[16], clear_[4], light_[4], ambient_[4], specular_[4];
};

// The view draws into its own frame buffer and copies it into its window
// instead of having Qt compose it: a crowded rock-salt block in balls and
// sticks and space filling, turned off its rows, gives the very pixels the
// composed widget gives.
TEST_F(OpenGLWidget, FramesMatchTheComposedWidgetPixelForPixel) {
  constexpr double a = 5.64;
  auto crystal = MakeCrystal({a, a, a, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  crystal->CreateView(5, 5, 5);
  crystal->showBonds = true;
  // The texts over the frame are the view's own: none here.
  crystal->drawZoneAxis = false;
  crystal->drawLabels = false;
  Show(crystal.get());
  crystal->setUseOpenGL(true);
  crystal->UpdateViewAtoms();
  crystal->Rotate(7.0, kRotXAxis);
  crystal->Rotate(11.0, kRotYAxis);
  crystal->CreateBonds();
  for (int style : {0, 2}) {
    SCOPED_TRACE(style);
    crystal->modelView = style;
    crystal->atomSizeFactor = style == 2 ? 2.0f : 0.5f;
    // Twice: the first frame of a style may still choose its culling record.
    Frame();
    const QImage native = host_->view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ComposedView composed(crystal.get(), view());
    composed.show();
    ASSERT_TRUE(WaitValid(&composed));
    composed.grabFramebuffer();
    const QImage reference = composed.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(native.size(), reference.size());
    int differ = 0;
    for (int y = 0; y < native.height(); ++y)
      for (int x = 0; x < native.width(); ++x) differ += native.pixel(x, y) != reference.pixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_NE(native.pixel(kWidth / 2, kHeight / 2), native.pixel(0, 0)) << "the block shows";
  }
}

TEST_F(OpenGLWidget, PointWithZeroClipWMapsToTheBottomLeft) {
  Show(nullptr);
  view().makeCurrent();
  glMatrixMode(GL_PROJECTION);
  const GLdouble flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  glLoadMatrixd(flat);
  const FPoint3D p = view().objectToWindowPosition(FPoint3D(1, 2, 3));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, kHeight);
  EXPECT_EQ(p.z, 0);
}

// The zoom tool scales the picture and the crystal; the stored magnification,
// which a resize rebuilds from, stays.
TEST_F(OpenGLWidget, ZoomScalesPictureAndCrystal) {
  auto crystal = CubicCrystal(kCsClEdge);
  Show(crystal.get());
  const double before = view().angstromPerPixel();
  const float scale = crystal->scale;
  view().changeMagnification(2.0);
  EXPECT_NEAR(view().angstromPerPixel(), before / 2, 1e-9);
  EXPECT_NEAR(crystal->scale, 2 * scale, 1e-3);
  EXPECT_DOUBLE_EQ(view().magnification, 1.0);
  host_->resize(kWidth, kHeight + 50);
  view().resize(kWidth, kHeight + 50);
  Frame();
  EXPECT_NEAR(view().angstromPerPixel(), before, 1e-9);
  EXPECT_DOUBLE_EQ(view().aspectRatio, double(kWidth) / (kHeight + 50));
}

TEST_F(OpenGLWidget, PinchZoomsFromTheTouchStart) {
  Show(nullptr);
  QPinchGesture pinch;
  pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
  pinch.setTotalScaleFactor(1.5);
  const double before = view().angstromPerPixel();
  view().pinchTriggered(&pinch);
  EXPECT_DOUBLE_EQ(view().magnification, 1.5);
  pinch.setTotalScaleFactor(2.0);
  view().pinchTriggered(&pinch);
  EXPECT_DOUBLE_EQ(view().magnification, 2.0);
  EXPECT_NEAR(view().angstromPerPixel(), before / 2, 1e-9);
}

GLfloat MaterialOf(GLenum which, GLenum face = GL_FRONT) {
  GLfloat v[4];
  glGetMaterialfv(face, which, v);
  return v[0];
}

// Each step moves one component of the view's arrays and of OpenGL's state,
// unclamped. The front ambient and diffuse follow the current colour (colour
// material), so OpenGL shows the ambient value on the back faces, which only
// the resets set.
TEST_F(OpenGLWidget, LightStepsReachOpenGLUnclamped) {
  Show(nullptr);
  using Op = void (TOpenGLWidget::*)();
  const struct {
    const char* name;
    Op op;
    int presses;
    float* (*array)(TOpenGLWidget&);
    int index;
    double expected;
  } cases[] = {
      {"right", &TOpenGLWidget::MoveLightSourceRight, 3, [](TOpenGLWidget& w) { return w.lightPosition; }, 0, -1.0},
      {"left", &TOpenGLWidget::MoveLightSourceLeft, 2, [](TOpenGLWidget& w) { return w.lightPosition; }, 0, -1.5},
      {"up", &TOpenGLWidget::MoveLightSourceUp, 1, [](TOpenGLWidget& w) { return w.lightPosition; }, 1, 0.8},
      {"down", &TOpenGLWidget::MoveLightSourceDown, 10, [](TOpenGLWidget& w) { return w.lightPosition; }, 1, -0.3},
      {"ambient up", &TOpenGLWidget::IncreaseAmbientLight, 10, [](TOpenGLWidget& w) { return w.ambient; }, 2, 1.1},
      {"ambient down", &TOpenGLWidget::DecreaseAmbientLight, 14, [](TOpenGLWidget& w) { return w.ambient; }, 0, -0.1},
      {"specular up", &TOpenGLWidget::IncreaseSpecularLight, 2, [](TOpenGLWidget& w) { return w.specular; }, 1, 0.7},
      {"specular down", &TOpenGLWidget::DecreaseSpecularLight, 4, [](TOpenGLWidget& w) { return w.specular; }, 0, 0.4},
  };
  for (const auto& c : cases) {
    view().ResetLightSource();
    for (int i = 0; i < c.presses; ++i) (view().*c.op)();
    EXPECT_NEAR(c.array(view())[c.index], c.expected, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(c.array(view())[3], c.array(view()) == view().lightPosition ? 0.0f : 1.0f) << c.name;
    if (c.array(view()) == view().ambient) continue;
    view().makeCurrent();
    GLfloat v[4];
    if (c.array(view()) == view().lightPosition) glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    else glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
    EXPECT_NEAR(v[c.index], c.expected, 1e-5) << c.name;
  }
  view().ResetAmbientAndSpecularLight();
  EXPECT_FLOAT_EQ(view().ambient[1], 0.8f);
  EXPECT_FLOAT_EQ(view().specular[2], 0.8f);
  EXPECT_FLOAT_EQ(view().ambient[3], 1.0f);
  view().makeCurrent();
  EXPECT_FLOAT_EQ(MaterialOf(GL_SPECULAR), 0.8f);
  view().ResetLightSource();
  view().makeCurrent();
  EXPECT_FLOAT_EQ(MaterialOf(GL_AMBIENT, GL_BACK), 0.6f);
  EXPECT_FLOAT_EQ(MaterialOf(GL_SPECULAR), 0.6f);
  EXPECT_FLOAT_EQ(view().lightPosition[0], -1.3f);
}

// Lights handed over before the view has its context survive its set-up (a
// switch of renderer keeps the window's lights).
TEST_F(OpenGLWidget, LightsHandedOverBeforeTheContextAreKept) {
  host_ = std::make_unique<TestHostWindow>();
  const float position[4] = {0.5f, -0.2f, 3.0f, 0.0f}, ambient[4] = {0.9f, 0.9f, 0.9f, 1.0f},
              specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  host_->view->SetLightSource(position, ambient, specular);
  host_->show();
  WaitValid(host_->view);
  Frame();
  EXPECT_FLOAT_EQ(view().lightPosition[0], 0.5f);
  EXPECT_FLOAT_EQ(view().ambient[0], 0.9f);
  view().makeCurrent();
  GLfloat v[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, v);
  EXPECT_FLOAT_EQ(v[1], -0.2f);
  EXPECT_FLOAT_EQ(MaterialOf(GL_AMBIENT, GL_BACK), 0.9f);
  EXPECT_FLOAT_EQ(MaterialOf(GL_SPECULAR), 0.3f);
}

}  // namespace
