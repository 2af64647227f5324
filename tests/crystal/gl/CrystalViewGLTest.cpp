// One crystal scene (CsCl-type cell: atoms, bonds, box, cell axes, zone label,
// a translucent (111) plane) rendered with the 2D painter into an image and with
// OpenGL into a framebuffer at the same scale: the same things lie under the
// same pixels, and the labels land on the same points.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/GLBondLines.h"
#include "crystal/GLCoverage.h"
#include "crystal/GLMeshBatch.h"
#include "crystal/GLSpriteBatch.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/TCrystalView.h"
#include "crystal/TLineConnect.h"
#include "tests/common/GLTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

constexpr int kWidth = 360, kHeight = 300;

// A ball of a hand-made scene, and the scene drawn by GLU: the reference the
// batched and sprite forms are held to.
struct Ball {
  double x, y, z, r;
  float colour[3];
};

void DrawWithGLU(const std::vector<Ball>& balls, int ballSlices, int ballStacks, const double from[3],
                 const double to[3], double rodRadius, int rodSlices, const float rodColour[3], bool textured) {
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  if (textured) gluQuadricTexture(q, GL_TRUE);
  for (const Ball& b : balls) {
    glColor3fv(b.colour);
    glPushMatrix();
    glTranslated(b.x, b.y, b.z);
    gluSphere(q, b.r, ballSlices, ballStacks);
    glPopMatrix();
  }
  glColor3fv(rodColour);
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  glPushMatrix();
  glTranslated(from[0], from[1], from[2]);
  glRotated(std::atan2(d[1], d[0]) * 180 / M_PI, 0, 0, 1);
  glRotated(std::acos(d[2] / length) * 180 / M_PI, 0, 1, 0);
  glScaled(1, 1, length);
  gluCylinder(q, rodRadius, rodRadius, 1.0, rodSlices, 1);
  glPopMatrix();
  gluDeleteQuadric(q);
}

// Two pictures of one scene: pixels lit in one and dark in the other, pixels lit
// in both whose colours differ by more than `tolerance` (those the reference `b`
// shows in a colour `skip` names excepted), and pixels lit in `b`.
struct PictureDifference {
  int outline = 0, shade = 0, lit = 0;
};
template <class Skip>
PictureDifference Compare(const QImage& a, const QImage& b, int tolerance, Skip skip) {
  PictureDifference d;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const bool litP = QColor(p).lightness() > 10, litQ = QColor(q).lightness() > 10;
      d.lit += litQ;
      d.outline += litP != litQ;
      const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      d.shade += litP && litQ && !skip(q) && most > tolerance;
    }
  return d;
}

// A black crystal window whose OpenGL picture is an orthographic view of
// `scale` pixels per Angstrom about the widget centre.
class GLCrystalWindow : public QWidget, public TObjectWindow, public TCrystalGLViewHost, public TCrystalGLPointMapper {
 public:
  GLCrystalWindow() { resize(kWidth, kHeight); }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  FPoint3D objectToWindowPosition(FPoint3D p) override { return p; }
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override {
    return FPoint(kWidth / 2.0 + a.x * scale, kHeight / 2.0 - a.y * scale);
  }
  FPoint convertPointToAngstrom(const QPoint& p) override {
    return FPoint((p.x() - kWidth / 2.0) / scale, (kHeight / 2.0 - p.y()) / scale);
  }
  int backgroundMode() override { return 1; }
  void addOverlayLabel(const TOverlayLabel& label) override { labels.push_back(label); }

  double scale = 1;
  std::vector<TOverlayLabel> labels;
};

class CrystalViewGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeCompatibilityContextCurrent(surface_, context_));
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(kWidth, kHeight, fboFormat);
    ASSERT_TRUE(fbo_->bind());

    // Caesium chloride: Cs at the corners, Cl in the body centre, a = 4.12 A;
    // the Cs-Cl bond is a sqrt(3) / 2 = 3.57 A.
    crystal_ = MakeCrystal({4.12, 4.12, 4.12, 90, 90, 90}, 1, {{55, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
    crystal_->SetWindow(&window_);
    crystal_->showBonds = true;
    crystal_->drawOrigin = true;
    crystal_->drawLabels = true;
    crystal_->planeHKL = TVector(1, 1, 1, 0);
    crystal_->showPlane = true;
    crystal_->CreatePlane();
    crystal_->UpdateViewAtoms();
    window_.scale = crystal_->scale;
  }
  void TearDown() override {
    fbo_.reset();
    context_.doneCurrent();
  }

  QImage Render2D() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    crystal_->Draw(painter);
    return image;
  }

  QImage RenderGL(double turn = 0) {
    const double halfW = kWidth / 2.0 / window_.scale, halfH = kHeight / 2.0 / window_.scale;
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-halfW, halfW, -halfH, halfH, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat light[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    const GLfloat noSpecular[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_SPECULAR, noSpecular);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    if (turn != 0) glRotated(turn, 0, 0, 1);
    crystal_->setUseOpenGL(true);
    window_.labels.clear();
    crystal_->Draw(&window_);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    crystal_->setUseOpenGL(false);
    return fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  }

  // A white highlight from the upper left, so shading and its direction show.
  static void ShinyLightFromUpperLeft() {
    const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMateriali(GL_FRONT, GL_SHININESS, 50);
    const GLfloat white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    const GLfloat light[4] = {-1.3f, 0.7f, 4.0f, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
  }

  // The view set up and lit as the bond-line tests need; `lighting` is its lighting.
  void SetUpForBondLines(glsprite::Lighting& lighting) {
    RenderGL();
    ShinyLightFromUpperLeft();
    ASSERT_TRUE(glsprite::CurrentLighting(lighting));
    ASSERT_TRUE(glbatch::BondLines::Supported(lighting, 8));
  }

  QPoint At(double u, double v, double w) {
    double x, y;
    crystal_->VectorToPoint(TVector(u, v, w, 0), x, y);
    return QPoint(static_cast<int>(x), static_cast<int>(y));
  }

  GLCrystalWindow window_;
  std::unique_ptr<TCrystal> crystal_;
  QOffscreenSurface surface_;
  QOpenGLContext context_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

enum class Thing { Background, Box, Plane, Atom };

// What a pixel shows, from its colour alone: the two renderers shade
// differently, but each thing keeps its hue.
Thing Classify(QColor c, const RGBColorF& chlorine, const RGBColorF& caesium) {
  if (c.red() < 8 && c.green() < 8 && c.blue() < 8) return Thing::Background;
  if (c.red() < 40 && c.green() < 40 && c.blue() > 100) return Thing::Plane;
  if (c.red() < 40 && c.green() > 150 && c.blue() > 150) return Thing::Box;
  auto hueOf = [](const RGBColorF& f) { return ToQColor(f).hsvHue(); };
  const int h = c.hsvHue();
  auto near = [&](int a, int b) { return a >= 0 && b >= 0 && std::min(std::abs(a - b), 360 - std::abs(a - b)) < 25; };
  if (near(h, hueOf(chlorine)) || near(h, hueOf(caesium))) return Thing::Atom;
  return Thing::Background;
}

TEST_F(CrystalViewGL, SameSceneUnderTheSamePixels) {
  const QImage flat = Render2D();
  const double scale2D = crystal_->scale;
  const QImage gl = RenderGL();
  // After the OpenGL paint the scale is the pixels per Angstrom of its picture.
  EXPECT_NEAR(crystal_->scale, scale2D, 1e-3);

  int chlorineIndex = -1, caesiumIndex = -1;
  for (int i = 0; i < crystal_->screenAtomCount; ++i)
    (crystal_->screenAtoms[i].atom.atomicNumber == 17 ? chlorineIndex : caesiumIndex) = i;
  ASSERT_GE(chlorineIndex, 0);
  const RGBColorF chlorine = crystal_->screenAtoms[chlorineIndex].atom.color;
  const RGBColorF caesium = crystal_->screenAtoms[caesiumIndex].atom.color;

  struct Probe {
    const char* what;
    QPoint at;
    Thing expected;
  } probes[] = {
      {"body centre", At(0.5, 0.5, 0.5), Thing::Atom},
      {"front corner", At(0.93, 0.97, 1), Thing::Atom},
      {"box edge", At(0.75, 1, 1), Thing::Box},
      {"plane", At(0.8, 0.42, 0), Thing::Plane},
      {"outside the cell", QPoint(6, kHeight - 6), Thing::Background},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(Classify(flat.pixel(p.at), chlorine, caesium), p.expected)
        << "2D " << p.what << " " << QColor(flat.pixel(p.at)).name().toStdString() << " at " << p.at.x() << "," << p.at.y();
    EXPECT_EQ(Classify(gl.pixel(p.at), chlorine, caesium), p.expected)
        << "GL " << p.what << " " << QColor(gl.pixel(p.at)).name().toStdString() << " Cl "
        << ToQColor(chlorine).name().toStdString() << " Cs " << ToQColor(caesium).name().toStdString();
  }
}

TEST_F(CrystalViewGL, LabelsOnTheSamePoints) {
  RenderGL();
  auto find = [&](const QString& text, const QColor& colour) -> const TOverlayLabel* {
    for (const TOverlayLabel& l : window_.labels)
      if (l.text == text && l.colour == colour) return &l;
    return nullptr;
  };
  const TOverlayLabel* zone = find("[0,0,1]", Qt::white);
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->position, QPointF(10, 20));
  // The cell-axis labels at 0.31 along each axis, where the 2D view puts them.
  const char* axes[3] = {"A", "B", "C"};
  const double ends[3][3] = {{0.31, 0, 0}, {0, 0.31, 0}, {0, 0, 0.31}};
  for (int k = 0; k < 3; ++k) {
    const TOverlayLabel* label = find(axes[k], Qt::red);
    ASSERT_TRUE(label) << axes[k];
    const QPoint flat = At(ends[k][0], ends[k][1], ends[k][2]);
    EXPECT_NEAR(label->position.x(), flat.x(), 1.5) << axes[k];
    EXPECT_NEAR(label->position.y(), flat.y(), 1.5) << axes[k];
  }
  // Atom labels: a shadow 2 pixels down and right of the white text, on the atom.
  for (int i = 0; i < crystal_->screenAtomCount; ++i) {
    const SAtom& s = crystal_->screenAtoms[i];
    const QString text = QString::fromLatin1(s.atom.symbol);
    bool seen = false;
    for (const TOverlayLabel& l : window_.labels) {
      if (l.text != text || l.colour != QColor(Qt::white)) continue;
      seen |= std::fabs(l.position.x() - s.screenX) <= 1.5 && std::fabs(l.position.y() - s.screenY) <= 1.5;
    }
    EXPECT_TRUE(seen) << i;
  }
}

TEST_F(CrystalViewGL, PickingInTheOpenGLPicture) {
  RenderGL();
  crystal_->setUseOpenGL(true);
  // The widget point over the body centre finds the chlorine atom.
  QPoint centre(kWidth / 2, kHeight / 2);
  SAtom found;
  ASSERT_TRUE(crystal_->findAtom(centre, &found));
  EXPECT_EQ(found.atom.atomicNumber, 17);
  // Just outside its drawn radius (0.5 x 1 A) nothing in front answers.
  QPoint beside(kWidth / 2 + static_cast<int>(0.6 * window_.scale), kHeight / 2 - static_cast<int>(0.6 * window_.scale));
  EXPECT_FALSE(crystal_->findAtom(beside, &found));
  crystal_->setUseOpenGL(false);
}

// Equal but for the last bit of a channel (the shading's rounding).
bool Same(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 && std::abs(qBlue(a) - qBlue(b)) <= 1;
}

// A 3 x 3 x 3 block of the cell seen down [001]: every atom and bond half has
// copies straight behind it, which the drawing leaves out.
void ShowBlockDownC(TCrystal& crystal, GLCrystalWindow& window) {
  crystal.showPlane = false;
  crystal.drawOrigin = false;
  crystal.drawLabels = false;
  crystal.drawZoneAxis = false;
  crystal.drawUnitCellOutline = false;
  crystal.CreateView(3, 3, 3);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.CreateUnitCellViewAtoms();
  crystal.UpdateViewAtoms();
  window.scale = crystal.scale;
}

// A 7 x 7 x 7 block of the cell, caesium violet and chlorine green: hundreds
// of atoms, crowded enough for the view's batched roads.
void ShowCrowdedBlock(TCrystal& crystal, GLCrystalWindow& window) {
  for (int i = 0; i < crystal.numBasisAtoms; ++i) {
    TAtom& a = crystal.basisAtoms[i];
    a.color = a.atomicNumber == 55 ? RGBColorF{40000, 10000, 60000} : RGBColorF{10000, 60000, 10000};
  }
  ShowBlockDownC(crystal, window);
  crystal.CreateView(7, 7, 7);
  crystal.CreateUnitCellViewAtoms();
  crystal.UpdateAtomStyles();
}

// The Cs-Cl bond, 3.57 A, as the bonds dialog would define it.
void AddCsClBond(TCrystal& crystal, float thickness) {
  crystal.CreateBonds();
  TBondData csCl;
  csCl.firstElement = 55;
  csCl.secondElement = 17;
  csCl.minimumDistance = 3.3f;
  csCl.maximumDistance = 3.8f;
  csCl.thickness = thickness;
  crystal.bondList.AddBond(new TBondData(csCl));
}

TEST_F(CrystalViewGL, HiddenCopiesLeftOutKeepThePicture) {
  ShowBlockDownC(*crystal_, window_);
  // A full turn about the view axis leaves every vertex where it was (to 1e-5
  // pixel, and the shading to a last bit) but is no longer a plain view down
  // z, so nothing is left out.
  const QImage everything = RenderGL(360);
  const QImage culled = RenderGL();
  int differ = 0, lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      differ += !Same(culled.pixel(x, y), everything.pixel(x, y));
      lit += QColor(culled.pixel(x, y)).lightness() > 20;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, kWidth * kHeight / 40);  // the block fills a good part of the picture
}

TEST_F(CrystalViewGL, SphereListsDrawTheImmediateModeSpheres) {
  ShowBlockDownC(*crystal_, window_);
  crystal_->showBonds = false;
  const QImage drawn = RenderGL();
  // The same spheres, every one of them, as GLU makes them in immediate mode.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricTexture(q, GL_TRUE);
  const FPoint3D centre = crystal_->GLCentre();
  for (int i = 0; i < crystal_->screenAtomCount; ++i) {
    const SAtom& s = crystal_->screenAtoms[i];
    const RGBColorF& c = s.atom.color;
    const GLfloat m[4] = {c.red / 65535.0f * 0.8f, c.green / 65535.0f * 0.8f, c.blue / 65535.0f * 0.8f, 1.0f};
    glColor4fv(m);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m);
    glPushMatrix();
    glTranslatef(static_cast<float>(s.viewX - centre.x), static_cast<float>(s.viewY - centre.y),
                 static_cast<float>(s.viewZ - centre.z));
    gluSphere(q, crystal_->atomSizeFactor * s.atom.radius, 32, 32);
    glPopMatrix();
  }
  gluDeleteQuadric(q);
  glFinish();
  const QImage reference = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  int differ = 0, lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      differ += !Same(drawn.pixel(x, y), reference.pixel(x, y));
      lit += QColor(drawn.pixel(x, y)).lightness() > 20;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, kWidth * kHeight / 40);
}

TEST_F(CrystalViewGL, WireframeAndSpaceFillingDraw) {
  for (int style : {1, 2}) {
    crystal_->modelView = style;
    const QImage gl = RenderGL();
    const QColor centre(gl.pixel(At(0.5, 0.5, 0.5)));
    if (style == 2) EXPECT_NE(centre, QColor(Qt::black)) << "space filling: the chlorine ball";
    // The wire frame draws thin rods, no balls: the chlorine centre is free
    // apart from the rods that end there.
    if (style == 1) {
      const QColor off(gl.pixel(At(0.5, 0.5, 0.5) + QPoint(static_cast<int>(0.35 * window_.scale), 0)));
      EXPECT_EQ(Classify(off, RGBColorF{0, 0, 0}, RGBColorF{0, 0, 0}), Thing::Plane);
    }
  }
}

// A block turned off every lattice row, so no copy lies straight behind
// another: the balls and rods left out because nearer ones cover them change
// no pixel.
TEST_F(CrystalViewGL, CoveredBallsLeftOutOfATurnedBlockKeepThePicture) {
  ShowBlockDownC(*crystal_, window_);
  crystal_->Rotate(23.0, kRotXAxis);
  crystal_->Rotate(31.0, kRotYAxis);
  const QImage everything = RenderGL(360);
  const QImage culled = RenderGL();
  int differ = 0, lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      differ += !Same(culled.pixel(x, y), everything.pixel(x, y));
      lit += QColor(culled.pixel(x, y)).lightness() > 20;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, kWidth * kHeight / 40);
}

// The bonds of a turned block are kept from frame to frame; an edit of what
// they depend on shows in the very next frame.
TEST_F(CrystalViewGL, BondEditsShowInTheNextFrameOfATurnedBlock) {
  ShowBlockDownC(*crystal_, window_);
  crystal_->atomSizeFactor = 0.2f;  // small balls: the bonds between them show
  AddCsClBond(*crystal_, 0.15f);
  crystal_->Rotate(23.0, kRotXAxis);
  crystal_->Rotate(31.0, kRotYAxis);
  auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += !Same(a.pixel(x, y), b.pixel(x, y));
    return n;
  };
  const QImage bonded = RenderGL();
  crystal_->showBonds = false;
  const QImage bare = RenderGL();
  crystal_->showBonds = true;
  ASSERT_GT(differing(bonded, bare), kWidth * kHeight / 200) << "the bonds show";
  ASSERT_GT(crystal_->bondList.GetNumberOfBonds(), 0);

  // Bond windows shorter than every distance: the next frame has no bonds.
  std::vector<float> longest;
  for (int b = 0; b < crystal_->bondList.GetNumberOfBonds(); ++b) {
    longest.push_back(crystal_->bondList.GetBond(b)->maximumDistance);
    crystal_->bondList.GetBond(b)->maximumDistance = 1.0f;
  }
  crystal_->Rotate(0.0, kRotYAxis);
  EXPECT_EQ(differing(RenderGL(), bare), 0);
  for (int b = 0; b < crystal_->bondList.GetNumberOfBonds(); ++b) crystal_->bondList.GetBond(b)->maximumDistance = longest[b];
  EXPECT_EQ(differing(RenderGL(), bonded), 0);

  // The chlorine cut away: its bonds go with it, as a view that kept nothing draws it.
  int chlorine = -1;
  for (int i = 0; i < crystal_->numAtoms; ++i)
    if (crystal_->viewAtoms[i].atomicNumber == 17) chlorine = i;
  ASSERT_GE(chlorine, 0);
  crystal_->viewAtoms[chlorine].drawingState = kDrawCut;
  crystal_->Rotate(0.0, kRotYAxis);
  const QImage cut = RenderGL();
  screenbonds::ForgetPairs(crystal_.get());
  EXPECT_EQ(differing(cut, RenderGL()), 0);
  EXPECT_GT(differing(cut, bonded), kWidth * kHeight / 200);
}

// The batched meshes are GLU's: balls and rods of a coarse division drawn from
// one vertex array look as gluSphere and gluCylinder draw them.
TEST_F(CrystalViewGL, BatchedMeshesDrawAsGLUDrawsThem) {
  RenderGL();  // sets up the view
  const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  const double half = kWidth / 2.0 / window_.scale;
  std::vector<Ball> balls;
  for (int k = 0; k < 12; ++k)
    balls.push_back({-half * 0.8 + k * half * 0.14, 0.3 * std::sin(k), -0.5 * k, 0.3 + 0.05 * k, {0.8f, 0.5f, 0.2f}});
  const double from[3] = {-half * 0.7, -2.5, 0}, to[3] = {half * 0.6, -1.0, -3};
  const float rodColour[3] = {0.2f, 0.6f, 0.9f};

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glbatch::MeshBatch batch;
  for (const Ball& b : balls) {
    const double c[3] = {b.x, b.y, b.z};
    batch.Sphere(c, b.r, 12, 8, b.colour);
  }
  batch.Rod(from, to, 0.3, 10, 1, rodColour);
  batch.Draw();
  glFinish();
  const QImage batched = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawWithGLU(balls, 12, 8, from, to, 0.3, 10, rodColour, true);
  glFinish();
  const QImage reference = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);

  // Colours in bytes and a quad's split may move a channel by a few levels
  // inside a face; outlines and lighting must agree.
  int differ = 0, lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const QRgb a = batched.pixel(x, y), b = reference.pixel(x, y);
      const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      differ += most > 6;
      lit += QColor(b).lightness() > 20;
    }
  EXPECT_GT(lit, 500);
  EXPECT_LE(differ, lit / 100);
}

// Shaded sprites and ribbons show what the meshes show: the same outlines,
// the nearer ball in front where two cut into each other, and the colours that
// the lighting gives (to a few levels: per pixel against per vertex), with
// back faces culled as the view culls them.
TEST_F(CrystalViewGL, SpritesAndRibbonsShowWhatTheMeshesShow) {
  RenderGL();  // sets up the view
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  ShinyLightFromUpperLeft();
  const double half = kWidth / 2.0 / window_.scale;
  std::vector<Ball> balls;
  for (int k = 0; k < 10; ++k)
    balls.push_back({-half * 0.8 + k * half * 0.17, 0.4 * std::sin(k), -0.5 * k, 0.35 + 0.06 * k,
                     {k % 2 ? 0.8f : 0.2f, 0.5f, k % 2 ? 0.2f : 0.9f}});
  const double from[3] = {-half * 0.7, -2.5, 0}, to[3] = {half * 0.6, -1.6, -3};
  const float rodColour[3] = {0.1f, 0.9f, 0.2f};
  const double rodRadius = 1.5 / window_.scale;  // 1.5 pixels

  ASSERT_TRUE(glsprite::Supported());
  glsprite::Lighting lighting;
  ASSERT_TRUE(glsprite::CurrentLighting(lighting));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glsprite::SpriteBatch sprites;
  for (const Ball& b : balls) {
    const double c[3] = {b.x, b.y, b.z};
    sprites.Ball(c, b.r, glsprite::CapFor(b.r * window_.scale), b.colour);
  }
  sprites.Draw(lighting);
  glbatch::MeshBatch ribbons;
  ribbons.Ribbon(from, to, rodRadius, 2, rodColour, &lighting);
  ribbons.Draw(false);
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const QImage cheap = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawWithGLU(balls, 64, 64, from, to, rodRadius, 16, rodColour, false);
  glFinish();
  const QImage mesh = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  glDisable(GL_CULL_FACE);

  // Three bands of a ribbon light coarser than a mesh: balls only.
  const auto [outline, shade, lit] =
      Compare(cheap, mesh, 24, [](QRgb b) { return qGreen(b) > 2 * std::max(qRed(b), qBlue(b)); });
  EXPECT_GT(lit, 2000);
  EXPECT_LE(outline, lit / 25) << "outlines";
  EXPECT_LE(shade, lit / 100) << "colours";
  // Where neighbours overlap, the nearer (earlier, larger z) one shows.
  for (int k = 0; k + 1 < static_cast<int>(balls.size()); ++k) {
    const Ball& a = balls[k];
    const Ball& b = balls[k + 1];
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const QPoint p(static_cast<int>(kWidth / 2.0 + mx * window_.scale), static_cast<int>(kHeight / 2.0 - my * window_.scale));
    EXPECT_EQ(QColor(cheap.pixel(p)).hsvHue() / 20, QColor(mesh.pixel(p)).hsvHue() / 20) << k;
  }
}

// Balls of a few pixels as single point sprites show what the meshes show:
// the same outlines to a pixel's rim, the colours the lighting gives (the
// picture runs up the point as up the ball: the highlight stays toward the
// light), and the nearer of two overlapping balls in front. The point state
// is left as it was.
TEST_F(CrystalViewGL, SmallBallsAsPointsShowWhatTheMeshesShow) {
  RenderGL();  // sets up the view
  ShinyLightFromUpperLeft();
  ASSERT_TRUE(glsprite::PointsSupported(glsprite::kPointAcross * glsprite::kPointPixels));
  glsprite::Lighting lighting;
  ASSERT_TRUE(glsprite::CurrentLighting(lighting));
  // Rows of balls from 3 to 7.5 pixels, each row's neighbours overlapping
  // and nearer toward the right.
  std::vector<Ball> balls;
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 12; ++k) {
      const double pixels = 3 + 1.5 * row;
      const double r = pixels / window_.scale;
      balls.push_back({(-kWidth / 2.0 + 30 + k * 1.6 * pixels) / window_.scale, (-100 + 60 * row) / window_.scale,
                       0.1 * k * r, r, {k % 2 ? 0.9f : 0.2f, 0.6f, k % 2 ? 0.2f : 0.9f}});
    }
  const double rodFrom[3] = {0, 0, 0}, rodTo[3] = {1, 0, 0};  // of radius 0: no pixels
  const float black[3] = {0, 0, 0};
  glPointSize(3.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glsprite::SpriteBatch sprites;
  for (const Ball& b : balls) {
    const double c[3] = {b.x, b.y, b.z};
    sprites.Point(c, b.r, b.r * window_.scale, b.colour);
  }
  EXPECT_FALSE(sprites.empty());
  sprites.Draw(lighting);
  EXPECT_TRUE(sprites.empty());
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(size, 3.0f);
  EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  glPointSize(1.0f);
  const QImage points = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawWithGLU(balls, 64, 64, rodFrom, rodTo, 0, 8, black, false);
  glFinish();
  const QImage mesh = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);

  const auto [outline, shade, lit] = Compare(points, mesh, 40, [](QRgb) { return false; });
  EXPECT_GT(lit, 2000);
  EXPECT_LE(outline, lit / 40) << "outlines";
  EXPECT_LE(shade, lit / 12) << "colours";
  // Where neighbours overlap, the nearer (later, larger z) one shows.
  for (size_t k = 0; k + 1 < balls.size(); ++k) {
    if (k % 12 == 11) continue;
    const Ball& a = balls[k];
    const Ball& b = balls[k + 1];
    const double mx = (a.x + b.x) / 2 + 0.2 * b.r, my = (a.y + b.y) / 2;
    const QPoint p(static_cast<int>(kWidth / 2.0 + mx * window_.scale), static_cast<int>(kHeight / 2.0 - my * window_.scale));
    EXPECT_EQ(QColor(points.pixel(p)).hsvHue() / 20, QColor(mesh.pixel(p)).hsvHue() / 20) << k;
  }
}

// Balls whose size on screen is given read their pictures from the one level
// the mipmap filter would pick, without it: the picture is the one the filter
// gives, from balls of 2 pixels to balls larger than the picture.
TEST_F(CrystalViewGL, BallsOfAKnownSizeShowWhatTheMipmapFilterShows) {
  RenderGL();  // sets up the view
  ShinyLightFromUpperLeft();
  glsprite::Lighting lighting;
  ASSERT_TRUE(glsprite::CurrentLighting(lighting));
  struct Placed {
    double x, y, pixels;
  };
  // Radii (pixels), one or two for each level, the largest magnified.
  const std::vector<Placed> placed = {{-160, 120, 2}, {-150, 120, 3}, {-138, 120, 4.2}, {-122, 120, 6},
                                      {-100, 120, 8.5}, {-70, 120, 12}, {-35, 120, 16},  {5, 120, 19.5},
                                      {55, 120, 24},    {120, 110, 36}, {-120, 10, 55},  {20, -20, 80}};
  const float colour[3] = {0.8f, 0.5f, 0.2f};
  auto draw = [&](bool sized) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glsprite::SpriteBatch sprites;
    for (const Placed& b : placed) {
      const double c[3] = {b.x / window_.scale, b.y / window_.scale, 0};
      const double r = b.pixels / window_.scale;
      if (sized) sprites.Ball(c, r, glsprite::CapFor(b.pixels, true), colour, b.pixels);
      else sprites.Ball(c, r, glsprite::CapFor(b.pixels, true), colour);
    }
    sprites.Draw(lighting);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const QImage filtered = draw(false);
  const QImage sized = draw(true);
  const auto [outline, shade, lit] = Compare(sized, filtered, 3, [](QRgb) { return false; });
  EXPECT_GT(lit, 20000);
  EXPECT_EQ(outline, 0);
  EXPECT_LE(shade, lit / 500);
}

// A picture per colour, the shading applied, shows what the two pictures and
// the combiner show: caps of every level and points, in colours whose
// highlights clamp and whose shades do not. Filtering the clamped shade
// rather than clamping the filtered one moves the rim of a highlight by a few
// levels; everywhere else they are a level of rounding apart.
TEST_F(CrystalViewGL, BallsShadedPerColourShowWhatTheCombinerShows) {
  RenderGL();  // sets up the view
  ShinyLightFromUpperLeft();
  glsprite::Lighting lighting;
  ASSERT_TRUE(glsprite::CurrentLighting(lighting));
  ASSERT_TRUE(glsprite::PointsSupported(glsprite::kPointAcross * glsprite::kPointPixels));
  const float colours[3][3] = {{0.8f, 0.5f, 0.2f}, {0.95f, 0.95f, 0.9f}, {0.1f, 0.3f, 0.7f}};
  auto draw = [&](size_t mostShaded) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glsprite::SpriteBatch sprites;
    sprites.mostShadedColours = mostShaded;
    int k = 0;
    for (double pixels : {2.0, 3.5, 5.0, 7.0, 9.0, 14.0, 22.0, 30.0, 45.0}) {
      for (int row = 0; row < 3; ++row, ++k) {
        const double c[3] = {(-150 + 30 * (k / 3) + 4 * pixels) / window_.scale, (90 - 90 * row) / window_.scale, 0.1 * k};
        const double r = pixels / window_.scale;
        if (pixels < glsprite::kPointPixels && row != 1) sprites.Point(c, r, pixels, colours[row]);
        else sprites.Ball(c, r, glsprite::CapFor(pixels, true), colours[row], pixels);
      }
    }
    sprites.Draw(lighting);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(sprites.empty());
    return fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const QImage combined = draw(0);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  const QImage shaded = draw(64);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
  const auto [outline, shade, lit] = Compare(shaded, combined, 2, [](QRgb) { return false; });
  EXPECT_GT(lit, 8000);
  EXPECT_LE(outline, lit / 1000);
  EXPECT_LE(shade, lit / 50);
  EXPECT_LE(Compare(shaded, combined, 8, [](QRgb) { return false; }).shade, lit / 300);
  // And the same again, the pictures now kept: a second draw shows the same.
  const QImage again = draw(64);
  EXPECT_EQ(again, shaded);
}

// A rod under a pixel thick goes out as a plain line: one pixel in each column
// it crosses, in its lit colour, whatever line width was set; seen end on it
// shows nothing.
TEST_F(CrystalViewGL, ThinRodsAsOnePixelLines) {
  RenderGL();  // sets up the view
  glsprite::Lighting lighting;
  ASSERT_TRUE(glsprite::CurrentLighting(lighting));
  glLineWidth(4.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const double half = kWidth / 2.0 / window_.scale;
  const double from[3] = {-half * 0.5, -0.2 * half, 0}, to[3] = {half * 0.5, 0.1 * half, -1};
  const double endOn[3] = {-half * 0.5, -0.2 * half, -3};
  const float green[3] = {0.1f, 0.9f, 0.2f};
  glbatch::MeshBatch lines;
  lines.Line(from, to, green, &lighting);
  lines.Line(from, endOn, green, &lighting);
  EXPECT_FALSE(lines.empty());
  lines.Draw(false);
  glFinish();
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 4.0f);
  glLineWidth(1.0f);
  const QImage picture = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  const double n[3] = {0, 0, 1};
  float want[3];
  glsprite::LitColour(lighting, n, green, want);
  const int x0 = static_cast<int>(kWidth / 2.0 + from[0] * window_.scale) + 2;
  const int x1 = static_cast<int>(kWidth / 2.0 + to[0] * window_.scale) - 2;
  int total = 0;
  for (int x = 0; x < kWidth; ++x) {
    int lit = 0;
    for (int y = 0; y < kHeight; ++y) {
      const QColor c(picture.pixel(x, y));
      if (c.lightness() <= 10) continue;
      ++lit;
      EXPECT_NEAR(c.greenF(), want[1], 0.15) << x << " " << y;
      EXPECT_LT(c.redF(), c.greenF()) << x << " " << y;
    }
    if (x >= x0 && x <= x1) EXPECT_EQ(lit, 1) << x;
    if (x < x0 - 3 || x > x1 + 3) EXPECT_EQ(lit, 0) << x;
    total += lit;
  }
  EXPECT_GT(total, (x1 - x0) / 2);
}

// A crowded block (hundreds of atoms), turned: balls go out as sprites and
// the thin Cs-Cl bonds as single lines, in parts. The bonds show what the
// full meshes show: about as many pixels of each atom's colour.
TEST_F(CrystalViewGL, CrowdedBlockShowsItsBondsAsTheMeshesDo) {
  ShowCrowdedBlock(*crystal_, window_);
  ASSERT_GT(crystal_->screenAtomCount, 800);
  window_.scale = 9;  // the block fills the view
  crystal_->atomSizeFactor = 0.3f;
  AddCsClBond(*crystal_, 0.55f);  // 1.5 pixels
  crystal_->Rotate(23.0, kRotXAxis);
  crystal_->Rotate(31.0, kRotYAxis);
  QColor cs, cl;
  for (int i = 0; i < crystal_->numAtoms; ++i) {
    const TAtom& a = crystal_->viewAtoms[i];
    (a.atomicNumber == 55 ? cs : cl) = ToQColor(a.color);
  }
  ASSERT_GT(std::abs(cs.hsvHue() - cl.hsvHue()), 40);
  // Pixels nearer in hue to each atom's colour.
  auto count = [&](const QImage& image) {
    std::array<int, 2> n{0, 0};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const QColor c(image.pixel(x, y));
        if (c.value() < 40 || c.hsvSaturation() < 40) continue;
        auto distance = [&](const QColor& to) {
          const int d = std::abs(c.hsvHue() - to.hsvHue());
          return std::min(d, 360 - d);
        };
        ++n[distance(cs) < distance(cl) ? 0 : 1];
      }
    return n;
  };
  const auto sprites = count(RenderGL()), meshes = count(RenderGL(360));
  crystal_->showBonds = false;
  const auto spritesBare = count(RenderGL()), meshesBare = count(RenderGL(360));
  for (int k = 0; k < 2; ++k) {
    const int lines = sprites[k] - spritesBare[k], rods = meshes[k] - meshesBare[k];
    EXPECT_GT(rods, kWidth * kHeight / 100) << k;
    EXPECT_NEAR(lines, rods, rods / 10) << k;
  }
}

// A crowded block whose atoms share one colour (its bonds then plain lines)
// shows its bonds as the full meshes do, and a turn of a few degrees redraws it.
TEST_F(CrystalViewGL, CrowdedOneColourBlockTurnsAndShowsItsBonds) {
  for (int i = 0; i < crystal_->numBasisAtoms; ++i) crystal_->basisAtoms[i].color = RGBColorF{50000, 30000, 10000};
  ShowBlockDownC(*crystal_, window_);
  crystal_->CreateView(7, 7, 7);
  crystal_->CreateUnitCellViewAtoms();
  crystal_->UpdateAtomStyles();
  ASSERT_GT(crystal_->screenAtomCount, 800);
  window_.scale = 9;
  crystal_->atomSizeFactor = 0.3f;
  AddCsClBond(*crystal_, 0.55f);  // 1.5 pixels
  crystal_->Rotate(23.0, kRotXAxis);
  crystal_->Rotate(31.0, kRotYAxis);
  auto lit = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += QColor(image.pixel(x, y)).value() >= 40;
    return n;
  };
  const QImage before = RenderGL();
  const int sprites = lit(before), meshes = lit(RenderGL(360));
  crystal_->showBonds = false;
  const int spritesBare = lit(RenderGL()), meshesBare = lit(RenderGL(360));
  crystal_->showBonds = true;
  EXPECT_GT(meshes - meshesBare, kWidth * kHeight / 50);
  EXPECT_NEAR(sprites - spritesBare, meshes - meshesBare, (meshes - meshesBare) / 10);
  crystal_->Rotate(3.0, kRotYAxis);
  const QImage after = RenderGL();
  int changed = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) changed += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_GT(changed, kWidth * kHeight / 20);
}

// A bond whose two halves share a colour goes out as a plain coloured line:
// the same pixels in the same lit colour (to a level or two of rounding) as
// the two-colour line a nearly equal colour pair gives, and the OpenGL state
// left as it was.
TEST_F(CrystalViewGL, OneColourBondLinesShowAsTwoColourLines) {
  glsprite::Lighting lighting;
  SetUpForBondLines(lighting);
  if (HasFatalFailure()) return;
  const double half = kWidth / 2.0 / window_.scale;
  struct Bond {
    double a[3], b[3];
    int width;
    float rgb[3];
  };
  const Bond bonds[] = {{{-half * 0.8, -0.5 * half, 0}, {half * 0.7, -0.3 * half, -2}, 1, {0.9f, 0.5f, 0.1f}},
                        {{-half * 0.6, 0.1 * half, 1}, {half * 0.5, 0.4 * half, -1}, 2, {0.2f, 0.8f, 0.4f}},
                        {{0.2 * half, -0.6 * half, -1}, {0.35 * half, 0.7 * half, 1}, 3, {0.95f, 0.95f, 0.9f}}};
  auto draw = [&](bool oneColour) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glbatch::BondLines lines;
    for (const Bond& bond : bonds) {
      const double d[3] = {bond.b[0] - bond.a[0], bond.b[1] - bond.a[1], bond.b[2] - bond.a[2]};
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const double u[3] = {d[0] / length, d[1] / length, d[2] / length};
      double factor[3], shine[3];
      glbatch::BondLines::RodLighting(lighting, u, bond.width > 1, factor, shine);
      // One level off in blue: a pair of colours, drawn through the colour table.
      const float other[3] = {bond.rgb[0], bond.rgb[1], bond.rgb[2] - (oneColour ? 0.0f : 1.0f / 255)};
      EXPECT_TRUE(lines.Add(bond.a, bond.b, 0.5, bond.rgb, other, factor, shine, bond.width));
    }
    lines.Draw();
    EXPECT_TRUE(lines.empty());
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const QImage plain = draw(true);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_SUM));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.0f);
  const QImage table = draw(false);
  const auto [outline, shade, lit] = Compare(plain, table, 3, [](QRgb) { return false; });
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(outline, 0);
  EXPECT_EQ(shade, 0);
}

// A crowded block drawn without the covering record of its balls (what a
// frame whose record hides few balls does) shows the very pixels of the frame
// drawn with it, in ball and stick and in space filling; a space-filling frame,
// whose record hides most balls, keeps recording, and a frame that does not
// record still follows a turn.
TEST_F(CrystalViewGL, CrowdedFramesWithoutTheCoveringRecordKeepThePicture) {
  ShowCrowdedBlock(*crystal_, window_);
  ASSERT_GT(crystal_->screenAtomCount, 800);
  window_.scale = 9;
  AddCsClBond(*crystal_, 0.55f);
  crystal_->Rotate(23.0, kRotXAxis);
  crystal_->Rotate(31.0, kRotYAxis);
  glcoverage::RecordChoice& choice = glcoverage::FrameRecordChoice();
  auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  auto lit = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += QColor(image.pixel(x, y)).value() >= 40;
    return n;
  };
  struct Style {
    int modelView;
    float sizeFactor;
  };
  for (const Style style : {Style{0, 0.3f}, Style{2, 2.0f}}) {
    SCOPED_TRACE(style.modelView);
    crystal_->modelView = style.modelView;
    crystal_->atomSizeFactor = style.sizeFactor;
    choice.Force(glcoverage::RecordChoice::Mode::kAlways);
    const QImage recorded = RenderGL();
    ASSERT_TRUE(choice.LastRecorded());
    choice.Force(glcoverage::RecordChoice::Mode::kNever);
    const QImage bare = RenderGL();
    ASSERT_FALSE(choice.LastRecorded());
    EXPECT_GT(lit(recorded), kWidth * kHeight / 4);
    EXPECT_EQ(differing(recorded, bare), 0);
    // Turned by 3 degrees, unrecorded: the picture moves.
    crystal_->Rotate(3.0, kRotYAxis);
    EXPECT_GT(differing(RenderGL(), bare), kWidth * kHeight / 20);
  }
  // Balls larger than their bonds' reach hide every bond: the frame is the bare
  // block's. Smaller balls in the same style show their bonds.
  crystal_->atomSizeFactor = 3.0f;
  crystal_->showBonds = false;
  const QImage bareSpaceFilling = RenderGL();
  crystal_->showBonds = true;
  EXPECT_EQ(differing(RenderGL(), bareSpaceFilling), 0);
  crystal_->atomSizeFactor = 0.3f;
  const QImage smallBalls = RenderGL();
  crystal_->showBonds = false;
  EXPECT_GT(differing(smallBalls, RenderGL()), kWidth * kHeight / 50);
  crystal_->showBonds = true;
  crystal_->atomSizeFactor = 2.0f;
  // As the frames choose: large balls hide most of the block, and every frame records.
  choice.Force(glcoverage::RecordChoice::Mode::kChoose);
  for (int k = 0; k < 3; ++k) {
    crystal_->Rotate(1.0, kRotYAxis);
    RenderGL();
    EXPECT_TRUE(choice.LastRecorded()) << k;
  }
}

// One-colour bonds that run on straight through their shared atoms (the rows
// of a lattice) go out as one line per row: the picture is the one the bonds
// drawn one by one give, to a pixel at each joint. A bent chain, a change of
// colour, bonds of another width and bonds without atoms are not joined; bonds
// held back for a later draw are joined with those added after them.
TEST_F(CrystalViewGL, StraightRowsOfOneColourBondsShowAsTheirBonds) {
  glsprite::Lighting lighting;
  SetUpForBondLines(lighting);
  if (HasFatalFailure()) return;
  const double half = kWidth / 2.0 / window_.scale;
  const float orange[3] = {0.9f, 0.5f, 0.1f}, green[3] = {0.2f, 0.8f, 0.4f};
  struct Bond {
    std::array<double, 3> a, b;
    int atomA, atomB, width;
    const float* rgb;
  };
  std::vector<Bond> bonds;
  int atoms = 0;
  // A row from `start` in `step`s, its bonds in `rgb` except the `odd` one.
  auto row = [&](std::array<double, 3> start, std::array<double, 3> step, int count, int width, int odd = -1) {
    for (int k = 0; k < count; ++k) {
      Bond bond{};
      for (int i = 0; i < 3; ++i) {
        bond.a[i] = start[i] + k * step[i];
        bond.b[i] = start[i] + (k + 1) * step[i];
      }
      // Every other bond runs backwards, as bonds from one element to the other do.
      if (k % 2) std::swap(bond.a, bond.b);
      bond.atomA = atoms + k + (k % 2);
      bond.atomB = atoms + k + 1 - (k % 2);
      bond.width = width;
      bond.rgb = k == odd ? green : orange;
      bonds.push_back(bond);
    }
    atoms += count + 1;
  };
  row({-0.9 * half, -0.6 * half, -2}, {0.3 * half, 0.05 * half, 0.7}, 6, 1);       // one line
  row({-0.8 * half, 0.7 * half, 1}, {0.25 * half, -0.3 * half, -0.4}, 4, 2);       // one line, 2 wide
  row({-0.7 * half, 0.1 * half, 0}, {0.28 * half, 0.02 * half, 0.1}, 5, 1, 2);     // three lines
  // A zig-zag: no two of its bonds in a line.
  for (int k = 0; k < 4; ++k) {
    const double x0 = 0.1 * half + k * 0.15 * half, y0 = (k % 2 ? 0.5 : 0.35) * half;
    const double x1 = x0 + 0.15 * half, y1 = (k % 2 ? 0.35 : 0.5) * half;
    bonds.push_back({{x0, y0, 0.5}, {x1, y1, 0.5}, atoms + k, atoms + k + 1, 1, orange});
  }
  atoms += 5;
  auto draw = [&](bool withAtoms, size_t& drawn) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glbatch::BondLines lines;
    drawn = 0;
    for (size_t k = 0; k < bonds.size(); ++k) {
      const Bond& bond = bonds[k];
      const double d[3] = {bond.b[0] - bond.a[0], bond.b[1] - bond.a[1], bond.b[2] - bond.a[2]};
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const double u[3] = {d[0] / length, d[1] / length, d[2] / length};
      double factor[3], shine[3];
      glbatch::BondLines::RodLighting(lighting, u, bond.width > 1, factor, shine);
      EXPECT_TRUE(lines.Add(bond.a.data(), bond.b.data(), 0.5, bond.rgb, bond.rgb, factor, shine, bond.width,
                            withAtoms ? bond.atomA : -1, withAtoms ? bond.atomB : -1));
      // Halfway, what is there is drawn holding the one-colour bonds back.
      if (k == bonds.size() / 2) {
        lines.Draw(true);
        drawn += lines.LinesDrawn();
        EXPECT_FALSE(lines.empty());
      }
    }
    lines.Draw();
    drawn += lines.LinesDrawn();
    EXPECT_TRUE(lines.empty());
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  };
  size_t joinedLines = 0, oneByOneLines = 0;
  const QImage joined = draw(true, joinedLines);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  const QImage oneByOne = draw(false, oneByOneLines);
  EXPECT_EQ(oneByOneLines, bonds.size());
  EXPECT_EQ(joinedLines, 1u + 1u + 3u + 4u);
  const auto [outline, shade, lit] = Compare(joined, oneByOne, 0, [](QRgb) { return false; });
  EXPECT_GT(lit, 1000);
  const int joints = 5 + 3 + 2;
  EXPECT_LE(outline, 2 * joints);
  EXPECT_EQ(shade, 0);
}

// A thin bond of a crowded frame as one line covers what its two ribbon
// halves cover, in their colours on either side of the split and in their
// mean shade, whether it runs across the view or up it; the OpenGL state is
// left as it was. A bond seen end on, or a colour pair past the table's room,
// is refused (the caller draws it as before).
TEST_F(CrystalViewGL, ThinBondsAsOneLineShowBothHalves) {
  RenderGL();  // sets up the view
  ShinyLightFromUpperLeft();
  glsprite::Lighting lighting;
  ASSERT_TRUE(glsprite::CurrentLighting(lighting));
  const double radiusPixels = 1.4;
  ASSERT_TRUE(glbatch::BondLines::Supported(lighting, 8));
  const double half = kWidth / 2.0 / window_.scale;
  const float red[3] = {0.9f, 0.2f, 0.1f}, blue[3] = {0.1f, 0.3f, 0.9f};
  const double split = 0.3;
  struct Bond {
    double a[3], b[3];
  };
  const Bond bonds[] = {{{-half * 0.8, -0.5 * half, 0}, {half * 0.7, -0.3 * half, -2}},   // across
                        {{0.2 * half, -0.6 * half, -1}, {0.35 * half, 0.7 * half, 1}}};  // up
  auto draw = [&](bool asLines) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glbatch::MeshBatch ribbons;
    glbatch::BondLines lines;
    for (const Bond& bond : bonds) {
      const double r = radiusPixels / window_.scale;
      double s[3];
      for (int k = 0; k < 3; ++k) s[k] = bond.a[k] + split * (bond.b[k] - bond.a[k]);
      if (!asLines) {
        ribbons.Ribbon(bond.a, s, r, 1, red, &lighting);
        ribbons.Ribbon(s, bond.b, r, 1, blue, &lighting);
        continue;
      }
      const double d[3] = {bond.b[0] - bond.a[0], bond.b[1] - bond.a[1], bond.b[2] - bond.a[2]};
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const double u[3] = {d[0] / length, d[1] / length, d[2] / length};
      double factor[3], shine[3];
      glbatch::BondLines::RodLighting(lighting, u, true, factor, shine);
      const int width = glbatch::BondLines::GLWidth(d[0], d[1], 2 * radiusPixels);
      EXPECT_TRUE(lines.Add(bond.a, bond.b, split, red, blue, factor, shine, width));
    }
    ribbons.Draw(false);
    lines.Draw();
    EXPECT_TRUE(lines.empty());
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  };
  glLineWidth(3.0f);
  const QImage lines = draw(true);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 3.0f);
  glLineWidth(1.0f);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_SUM));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLfloat texture[16];
  glGetFloatv(GL_TEXTURE_MATRIX, texture);
  EXPECT_EQ(texture[5], 1.0f);
  const QImage ribbons = draw(false);

  // Which half a pixel is: its hue; its shade: the lightness of its colour.
  auto kind = [](QRgb p) {
    const QColor c(p);
    if (c.lightness() <= 10) return 0;
    return qRed(p) > qBlue(p) ? 1 : 2;
  };
  int litLines = 0, litRibbons = 0, sameKind = 0, bothLit = 0;
  double shadeLines = 0, shadeRibbons = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int a = kind(lines.pixel(x, y)), b = kind(ribbons.pixel(x, y));
      litLines += a != 0;
      litRibbons += b != 0;
      if (a && b) {
        ++bothLit;
        sameKind += a == b;
        shadeLines += QColor(lines.pixel(x, y)).valueF();
        shadeRibbons += QColor(ribbons.pixel(x, y)).valueF();
      }
    }
  ASSERT_GT(litRibbons, 400);
  EXPECT_NEAR(litLines, litRibbons, litRibbons / 6);
  EXPECT_GT(bothLit, litRibbons * 3 / 4);
  EXPECT_GE(sameKind, bothLit - 8) << "the split in its place";
  EXPECT_NEAR(shadeLines / bothLit, shadeRibbons / bothLit, 0.08);
  // Each bond's ends keep their own colours.
  for (const Bond& bond : bonds)
    for (double t : {0.1, 0.8}) {
      const QPoint p(static_cast<int>(std::lround(kWidth / 2.0 + (bond.a[0] + t * (bond.b[0] - bond.a[0])) * window_.scale)),
                     static_cast<int>(std::lround(kHeight / 2.0 - (bond.a[1] + t * (bond.b[1] - bond.a[1])) * window_.scale)));
      EXPECT_EQ(kind(lines.pixel(p)), t < split ? 1 : 2) << t;
    }

  glbatch::BondLines refused;
  const double factor[3] = {1, 1, 1}, shine[3] = {0, 0, 0};
  const double a[3] = {0, 0, 0}, endOn[3] = {0, 0, 2};
  EXPECT_FALSE(refused.Add(a, endOn, 0.5, red, blue, factor, shine, 1));
  const double b[3] = {1, 0, 0};
  int taken = 0;
  for (int k = 0; k < 100; ++k) {
    const float c[3] = {k / 100.0f, 0.5f, 0.5f};
    taken += refused.Add(a, b, 0.5, c, blue, factor, shine, 1);
  }
  EXPECT_GE(taken, 16);
  EXPECT_LT(taken, 100);
  EXPECT_EQ(refused.size(), static_cast<size_t>(taken));
}

// A turned, overlapping block of balls as a space-filling frame draws them:
// nearest first, each cap's faces looked up in the record of the balls drawn
// before it. Leaving out the faces the record hides (a good share of them)
// changes no pixel, and the frame still follows a turn.
TEST_F(CrystalViewGL, CapFacesBehindDrawnBallsLeftOutKeepThePicture) {
  RenderGL();  // sets up the view
  ShinyLightFromUpperLeft();
  glsprite::Lighting lighting;
  ASSERT_TRUE(glsprite::CurrentLighting(lighting));
  GLfloat mv[16], pr[16];
  GLint viewport[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glcoverage::ViewMap map;
  ASSERT_TRUE(glcoverage::MakeViewMap(mv, pr, viewport, map));
  // 7 x 7 x 7 balls 24 pixels apart, of 18 pixels' radius.
  const double step = 24 / window_.scale, radius = 18 / window_.scale, pixels = 18;
  const glsprite::CapDetail detail = glsprite::CapFor(pixels, true);
  const size_t facesPerBall = glsprite::MakeCap(detail).triangles.size() / 3;
  struct Drawn {
    QImage picture;
    size_t faces = 0, allFaces = 0;
  };
  auto draw = [&](double turnY, bool leaveOut) {
    const double ax = 23 * M_PI / 180, ay = turnY * M_PI / 180;
    std::vector<std::array<double, 3>> centres;
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j)
        for (int k = 0; k < 7; ++k) {
          const double x = (i - 3) * step, y = (j - 3) * step, z = (k - 3) * step;
          const double y1 = y * std::cos(ax) - z * std::sin(ax), z1 = y * std::sin(ax) + z * std::cos(ax);
          centres.push_back({x * std::cos(ay) + z1 * std::sin(ay), y1, -x * std::sin(ay) + z1 * std::cos(ay)});
        }
    std::stable_sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) { return a[2] > b[2]; });
    glcoverage::Coverage record(map);
    glsprite::SpriteBatch sprites;
    Drawn d;
    for (size_t n = 0; n < centres.size(); ++n) {
      const double* c = centres[n].data();
      if (record.BallHidden(c[0], c[1], c[2], radius)) continue;
      const float colour[3] = {n % 2 ? 0.8f : 0.2f, 0.5f, n % 2 ? 0.2f : 0.9f};
      d.allFaces += facesPerBall;
      if (leaveOut)
        d.faces += sprites.Ball(c, radius, detail, colour, pixels, [&](double x0, double x1, double y0, double y1, double front) {
          return record.PieceHidden(x0, x1, y0, y1, front);
        });
      else
        sprites.Ball(c, radius, detail, colour, pixels);
      record.CoverBall(c[0], c[1], c[2], sprites.Inner(radius, detail));
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sprites.Draw(lighting);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    d.picture = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
    return d;
  };
  auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  QImage before;
  for (const double turn : {31.0, 35.0}) {
    SCOPED_TRACE(turn);
    const Drawn culled = draw(turn, true), whole = draw(turn, false);
    EXPECT_EQ(differing(culled.picture, whole.picture), 0);
    EXPECT_GT(culled.faces, culled.allFaces / 3);
    EXPECT_LT(culled.faces, culled.allFaces * 4 / 5);
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) lit += QColor(culled.picture.pixel(x, y)).value() >= 40;
    EXPECT_GT(lit, kWidth * kHeight / 3);
    if (!before.isNull()) EXPECT_GT(differing(culled.picture, before), kWidth * kHeight / 20);
    before = culled.picture;
  }
}

// Sprites whose shading pictures stay in the context's textures draw what
// sprites uploading them afresh draw, also after the light moves; letting the
// context go and keeping again draws the same.
TEST_F(CrystalViewGL, KeptSpritePicturesFollowTheLight) {
  RenderGL();  // sets up the view
  const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMateriali(GL_FRONT, GL_SHININESS, 50);
  const double half = kWidth / 2.0 / window_.scale;
  glsprite::SpriteBatch keeping, uploading;
  auto draw = [&](const void* key) {
    glsprite::Lighting lighting;
    EXPECT_TRUE(glsprite::CurrentLighting(lighting));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glsprite::SpriteBatch& sprites = key ? keeping : uploading;
    for (int k = 0; k < 6; ++k) {
      const double c[3] = {-half * 0.7 + k * half * 0.28, 0.3 * k, -0.4 * k};
      const float colour[3] = {k % 2 ? 0.8f : 0.2f, 0.6f, k % 2 ? 0.1f : 0.9f};
      const double r = (0.4 + 0.1 * k) * 6 / window_.scale * 2;
      sprites.Ball(c, r, glsprite::CapFor(r * window_.scale), colour);
    }
    sprites.Draw(lighting, key);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const void* key = &context_;
  std::vector<QImage> pictures;
  for (const GLfloat x : {-1.3f, 2.0f, -1.3f}) {
    const GLfloat light[4] = {x, 0.7f, 4.0f, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    const QImage kept = draw(key);
    EXPECT_TRUE(keeping.Keeps(key));
    const QImage keptAgain = draw(key);
    const QImage fresh = draw(nullptr);
    EXPECT_EQ(kept, fresh) << x;
    EXPECT_EQ(keptAgain, fresh) << x;
    pictures.push_back(fresh);
  }
  EXPECT_NE(pictures[0], pictures[1]);  // the light moved: the shading did
  GLint bound = 0;
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);  // the state is left as it was
  keeping.ForgetContext(key, true);
  EXPECT_FALSE(keeping.Keeps(key));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(draw(key), draw(nullptr));  // made afresh
}

}  // namespace
