// The OpenGL drawing of connectors and measurements in a real context: tubes in
// the atoms' colours between the atoms' Cartesian positions, the tube styles, and
// the measurement labels handed to the crystal window at the projected position
// of the drawn line.
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Colors.h"
#include "core/TObjectWindow.h"
#include "crystal/TLineConnect.h"
#include "tests/common/GLTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// A crystal window showing OpenGL: it projects with the context's own matrices,
// as the view widget does, and keeps the labels it is given.
class GLWindow : public QWidget, public TObjectWindow, public TCrystalGLViewHost {
 public:
  uint32_t GetWindowKind() const override { return kind; }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  FPoint3D objectToWindowPosition(FPoint3D p) override {
    GLdouble m[16], pr[16];
    GLint v[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, v);
    double e[4], c[4];
    const double in[4] = {p.x, p.y, p.z, 1};
    for (int r = 0; r < 4; ++r) e[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
    for (int r = 0; r < 4; ++r) c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
    const double w = v[2], h = v[3];
    if (c[3] == 0) return FPoint3D(0, h, 0);
    return FPoint3D(w * (c[0] / c[3] + 1) / 2 + v[0], h - (h * (c[1] / c[3] + 1) / 2 + v[1]), (c[2] / c[3] + 1) / 2);
  }
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override {
    FPoint3D q = objectToWindowPosition(FPoint3D(a.x, a.y, 0));
    return FPoint(q.x, q.y);
  }
  int backgroundMode() override { return background; }
  void addOverlayLabel(const TOverlayLabel& label) override { labels.push_back(label); }

  uint32_t kind = FourCC("CryW");
  int background = 1;
  std::vector<TOverlayLabel> labels;
};

// A cubic P1 crystal with a = 3 A: cell coordinates x are 3x Angstrom.
class AtomOverlayGL : public OrthoGLTest {
 protected:
  void SetUp() override {
    OrthoGLTest::SetUp();
    crystal = MakeCrystal({3, 3, 3, 90, 90, 90}, 1, {{6, 0, 0, 0}});
    crystal->window = &window;
    // The crystal draws about the centre of its block, as its window's GL view does.
    const FPoint3D centre = crystal->GLCentre();
    glTranslated(centre.x, centre.y, centre.z);
    left = Atom(-0.5, 0, 0, RGBred);   // (-1.5, 0, 0) A
    right = Atom(0.5, 0, 0, RGBblue);  // (1.5, 0, 0) A
  }
  void TearDown() override {
    crystal->window = nullptr;
    OrthoGLTest::TearDown();
  }
  // A picked atom at a cell position, in the view frame of the crystal.
  SAtom Atom(double x, double y, double z, const RGBColorF& colour) {
    SAtom s;
    s.crystal = crystal.get();
    s.atom.x = x;
    s.atom.y = y;
    s.atom.z = z;
    s.atom.radius = 1.0;
    s.atom.color = colour;
    FPoint3D v = CellToViewFrame(*crystal, x, y, z);
    s.viewX = v.x;
    s.viewY = v.y;
    s.viewZ = v.z;
    return s;
  }
  bool Near(const QColor& got, int r, int g, int b) {
    return std::abs(got.red() - r) < 8 && std::abs(got.green() - g) < 8 && std::abs(got.blue() - b) < 8;
  }

  GLWindow window;
  std::unique_ptr<TCrystal> crystal;
  SAtom left, right;
};

TEST_F(AtomOverlayGL, LineHalvesInTheirAtomsColoursAndInvertedWhenSelected) {
  TLineConnect connector(&left, &right, crystal.get());
  ASSERT_NEAR(connector.distance, 3.0, 1e-6);
  const GLint stack = depth();
  connector.Draw(static_cast<QWidget*>(&window));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(depth(), stack);
  EXPECT_TRUE(Near(pixelAt(-0.75, 0), 255, 0, 0));
  EXPECT_TRUE(Near(pixelAt(0.75, 0), 0, 0, 255));
  EXPECT_TRUE(Near(pixelAt(-0.75, 0.3), 0, 0, 0));  // a line 0.125 A in radius

  glClear(GL_COLOR_BUFFER_BIT);
  connector.Select(true);
  connector.Draw(static_cast<QWidget*>(&window));
  EXPECT_TRUE(Near(pixelAt(-0.75, 0), 0, 255, 255));
  EXPECT_TRUE(Near(pixelAt(0.75, 0), 255, 255, 0));
}

TEST_F(AtomOverlayGL, TubeStylesAndOnlyInACrystalWindow) {
  TLineConnect connector(&left, &right, crystal.get());
  connector.style.type = 1;  // radius 1 x 0.5 x 1.125 = 0.5625 A, a ball at each end
  connector.Draw(static_cast<QWidget*>(&window));
  EXPECT_TRUE(Near(pixelAt(-0.75, 0.4), 255, 0, 0));
  EXPECT_TRUE(Near(pixelAt(0.75, 0.4), 0, 0, 255));
  EXPECT_TRUE(Near(pixelAt(-1.9, 0), 255, 0, 0));  // the end ball, past the atom centre
  EXPECT_TRUE(Near(pixelAt(-0.75, 0.8), 0, 0, 0));

  glClear(GL_COLOR_BUFFER_BIT);
  connector.style.transparent = true;
  connector.Draw(static_cast<QWidget*>(&window));
  const QColor seen = pixelAt(-0.75, 0);
  EXPECT_GT(seen.red(), 60);
  EXPECT_LT(seen.red(), 240);  // the black behind shows through
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint mode[2];
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL);

  glClear(GL_COLOR_BUFFER_BIT);
  window.kind = FourCC("iwnd");
  connector.Draw(static_cast<QWidget*>(&window));
  EXPECT_TRUE(Near(pixelAt(-0.75, 0), 0, 0, 0));
}

TEST_F(AtomOverlayGL, MeasurementLabelsLieOnTheirLinesInTheBackgroundsColour) {
  TLineMeasurement distance(&left, &right);
  distance.window = &window;
  distance.Draw(static_cast<QWidget*>(&window));
  ASSERT_EQ(window.labels.size(), 1u);
  const TOverlayLabel& label = window.labels[0];
  EXPECT_EQ(label.text, "3.000A (Proj: 3.000A)");
  EXPECT_EQ(label.colour, QColor(0, 255, 0));  // on black
  // The label point is the middle of the red line drawn in the picture.
  glFinish();
  QImage picture = fbo_->toImage();
  ASSERT_TRUE(picture.rect().contains(label.position.toPoint()));
  EXPECT_TRUE(Near(picture.pixelColor(static_cast<int>(label.position.x()), static_cast<int>(label.position.y())), 255,
                   0, 0));

  // Drawn over the picture as the view does once the frame is done.
  QPainter painter(&picture);
  DrawOverlayLabels(painter, window.labels);
  painter.end();
  int green = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = static_cast<int>(label.position.x()); x < picture.width(); ++x)
      green += picture.pixelColor(x, y).green() > 128 && picture.pixelColor(x, y).red() < 100;
  EXPECT_GT(green, 5);

  const struct {
    int background;
    QColor colour;
  } colours[] = {{0, Qt::black}, {2, Qt::black}, {3, Qt::white}, {4, Qt::white}, {5, Qt::white}, {6, Qt::black}};
  for (const auto& k : colours) EXPECT_EQ(OverlayLabelColour(k.background), k.colour) << k.background;

  window.labels.clear();
  TPlaneMeasurement plane(&left, &right);
  plane.window = &window;
  TVector normal(1.2, -0.4, 0.2);
  plane.SetPlaneNormalAndPlaneSeparation(normal, 3.0f);
  SAtom vertex = Atom(0, 0, 0, RGBgreen), up = Atom(0, 0.5, 0, RGBgreen);
  TAngleMeasurement angle(&left, &vertex, &up);
  angle.window = &window;
  plane.Draw(static_cast<QWidget*>(&window));
  angle.Draw(static_cast<QWidget*>(&window));
  ASSERT_EQ(window.labels.size(), 2u);
  EXPECT_EQ(window.labels[0].text, "[1, 0, 0] (3.00A)");
  EXPECT_EQ(window.labels[1].text, "90.00deg");

  window.labels.clear();
  window.kind = FourCC("iwnd");  // not a crystal window: neither lines nor labels
  glClear(GL_COLOR_BUFFER_BIT);
  distance.Draw(static_cast<QWidget*>(&window));
  EXPECT_TRUE(window.labels.empty());
  EXPECT_TRUE(Near(pixelAt(0.7, 0), 0, 0, 0));
}

}  // namespace
