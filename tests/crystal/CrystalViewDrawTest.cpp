// The crystal's 2D drawing rendered into images: the unit-cell box in front of
// and behind the atoms, the translucent lattice plane that splits the atoms, the
// zone-axis label and what a crystal without a window draws.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QWidget>
#include <cmath>
#include <vector>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystalView.h"
#include "crystal/TLineConnect.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// A crystal window of a given background colour, collecting the overlay labels.
class CrystalWindow : public QWidget, public TObjectWindow, public TCrystalGLViewHost {
 public:
  explicit CrystalWindow(int colour) : colour_(colour) { resize(400, 320); }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  FPoint3D objectToWindowPosition(FPoint3D p) override { return p; }
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override { return a; }
  int backgroundMode() override { return colour_; }
  void addOverlayLabel(const TOverlayLabel&) override {}

 private:
  int colour_;
};

// A crystal window that gives its colour and mode through the window interface
// only (the 2D view of the crystal window).
class PlainCrystalWindow : public QWidget, public TObjectWindow {
 public:
  PlainCrystalWindow(int colour, int mode, RGBColorF custom) : colour_(colour), mode_(mode), custom_(custom) {
    resize(400, 320);
  }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  int GetWindowColor(RGBColorF* custom) override {
    if (custom && colour_ == 6) *custom = custom_;
    return colour_;
  }
  int GetWindowMode() override { return mode_; }

 private:
  int colour_, mode_;
  RGBColorF custom_;
};

const Cell kCube4{4, 4, 4, 90, 90, 90};

std::unique_ptr<TCrystal> Shown(const std::vector<Site>& sites, QWidget* window) {
  auto crystal = MakeCrystal(kCube4, 1, sites);
  crystal->SetWindow(window);
  crystal->UpdateViewAtoms();
  return crystal;
}

QImage Render(TCrystal& crystal, QColor background = Qt::black) {
  QImage image(400, 320, QImage::Format_ARGB32);
  image.fill(background);
  QPainter painter(&image);
  crystal.Draw(painter);
  painter.end();
  return image;
}

// The screen pixel of a fractional position.
QPoint At(TCrystal& crystal, double u, double v, double w) {
  double x, y;
  crystal.VectorToPoint(TVector(u, v, w, 0), x, y);
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

TEST(CrystalViewDraw, BoxFacesBehindAndInFrontOfTheAtomsDownC) {
  CrystalWindow window(1);
  auto crystal = Shown({{29, 0, 0, 0}}, &window);
  // Face order: c = 0, b = 0, a = 0, a = na, b = nb, c = nc; down [001] only the
  // top face turns to the viewer, the bottom away, the sides edge-on.
  const UCellFace* faces = crystal->unitCellFaces.get();
  EXPECT_LT(faces[0].normal[2], 0);
  EXPECT_GT(faces[5].normal[2], 0);
  for (int f = 1; f < 5; ++f) EXPECT_NEAR(faces[f].normal[2], 0, 1e-6) << f;
  const float keys[6] = {0, 0.5f, 0.5f, 0.5f, 0.5f, 1};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(faces[f].centre[2], keys[f]) << f;

  // The top face covers the corner atoms: its edge runs over the ball at (0, 0).
  QImage image = Render(*crystal);
  QPoint corner = At(*crystal, 0.1, 0, 0);
  EXPECT_EQ(QColor(image.pixel(corner)), QColor(0, 255, 255));
  // Without the box the ball shows there.
  crystal->drawUnitCellOutline = false;
  QImage bare = Render(*crystal);
  EXPECT_NE(QColor(bare.pixel(corner)), QColor(0, 255, 255));
  EXPECT_NE(QColor(bare.pixel(corner)), QColor(Qt::black));
}

TEST(CrystalViewDraw, BoxColourFollowsTheWindowBackground) {
  struct Case {
    int background;
    QColor box;
  } cases[] = {{1, QColor(0, 255, 255)}, {2, QColor(0, 0, 0)}, {3, QColor(255, 255, 255)},
               {5, QColor(255, 255, 255)}, {0, QColor(0, 255, 255)}};
  for (const Case& c : cases) {
    CrystalWindow window(c.background);
    auto crystal = Shown({{29, 0.5, 0.5, 0.5}}, &window);
    crystal->drawZoneAxis = false;
    QImage image = Render(*crystal, QColor(90, 90, 90));
    EXPECT_EQ(QColor(image.pixel(At(*crystal, 0.5, 0, 1))), c.box) << c.background;
  }
}

TEST(CrystalViewDraw, PlaneCoversAtomsFarBehindItOnly) {
  // A face-on (001) plane through the middle of the cell; an atom 0.4 c behind
  // it (about 140 pixels) is painted before the translucent fill and tinted by
  // it, one 0.05 c behind (under 20 pixels) after it and keeps its colour, and
  // the empty background under the plane takes the plane colour at 60 %.
  CrystalWindow window(1);
  auto crystal = Shown({{29, 0.25, 0.75, 0.1}, {29, 0.75, 0.25, 0.45}}, &window);
  crystal->drawUnitCellOutline = false;
  crystal->drawZoneAxis = false;
  QImage plain = Render(*crystal);
  crystal->planeHKL = TVector(0, 0, 1, 0);
  crystal->showPlane = true;
  crystal->CreatePlane();
  ASSERT_EQ(crystal->planeVertexCount, 4);
  QImage cut = Render(*crystal);
  const QPoint far = At(*crystal, 0.25, 0.75, 0.1), near = At(*crystal, 0.75, 0.25, 0.45);
  EXPECT_EQ(cut.pixel(near), plain.pixel(near));
  const QColor before(plain.pixel(far)), after(cut.pixel(far));
  EXPECT_NEAR(after.red(), 0.4 * before.red(), 2);
  EXPECT_NEAR(after.blue(), 0.4 * before.blue() + 0.6 * 255, 2);
  const QColor empty(cut.pixel(At(*crystal, 0.5, 0.5, 0.5)));
  EXPECT_EQ(empty.red(), 0);
  EXPECT_NEAR(empty.blue(), 153, 1);
  // Cutting away the side below the plane leaves both atoms out; cutting the
  // side above keeps them.
  crystal->hideAtomsOutside = true;
  EXPECT_EQ(Render(*crystal).pixel(near), plain.pixel(near));
  crystal->hideAtomsOutside = false;
  crystal->hideAtomsInside = true;
  QImage halved = Render(*crystal);
  EXPECT_EQ(QColor(halved.pixel(far)), empty);
  EXPECT_EQ(QColor(halved.pixel(near)), empty);
}

TEST(CrystalViewDraw, ZoneAxisLabelShortUntilTheViewTurns) {
  CrystalWindow window(1);
  auto crystal = Shown({{29, 0, 0, 0}}, &window);
  EXPECT_EQ(crystal->ZoneAxisText(), "[0,0,1]");
  QImage image = Render(*crystal);
  // White text on black at (10, 20): some pixel of the label's box is white.
  int white = 0;
  for (int y = 8; y < 22; ++y)
    for (int x = 10; x < 60; ++x) white += QColor(image.pixel(x, y)).lightness() > 200;
  EXPECT_GT(white, 5);

  crystal->SetDisRotMatrix(kRotXAxis, static_cast<float>(10 * Pi / 180));
  crystal->RebuildViewMatrix();
  crystal->rotationAngleX = 10;
  const QString text = crystal->ZoneAxisText();
  EXPECT_TRUE(text.contains(QString::fromUtf8("rotX=10.00\u00b0,rotY=0.00\u00b0"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith("from [0,0,1]")) << text.toStdString();
  // The angle from [001] is that of the tilt, to the nearest zone of indices up to 20.
  const int at = text.indexOf("angle=");
  EXPECT_NEAR(text.mid(at + 6, 6).toDouble(), 10.0, 0.2);

  TVector diagonal(1, 1, 0, 0);
  crystal->SetViewingDirection(diagonal);
  crystal->SetScale();
  crystal->UpdateViewAtoms();
  EXPECT_EQ(crystal->ZoneAxisText(), "[1,1,0]");
}

TEST(CrystalViewDraw, ZoneAxisLabelColourFromTheWindow) {
  struct Case {
    int colour, mode;
    RGBColorF custom;
    RGBColorF text;
  } cases[] = {
      {0, 0, {}, RGBblack},                   // no colour, light mode
      {0, 1, {}, RGBwhite},                   // no colour, dark mode
      {1, 0, {}, RGBwhite},       {2, 1, {}, RGBblack}, {4, 0, {}, RGBwhite},
      {6, 0, {5000, 5000, 20000}, RGBwhite},  // dark blue custom colour
      {6, 0, {60000, 60000, 40000}, RGBblack},  // pale yellow
  };
  for (const Case& c : cases) {
    PlainCrystalWindow window(c.colour, c.mode, c.custom);
    auto crystal = Shown({{29, 0.5, 0.5, 0.5}}, &window);
    const RGBColorF text = CrystalTextColour(crystal.get());
    EXPECT_EQ(text.red, c.text.red) << c.colour << " " << c.mode;
    EXPECT_EQ(text.blue, c.text.blue) << c.colour << " " << c.mode;
    // The label is painted in it: grey background, the label box holds its colour.
    QImage image = Render(*crystal, QColor(128, 128, 128));
    int inColour = 0;
    for (int y = 8; y < 22; ++y)
      for (int x = 10; x < 60; ++x) inColour += QColor(image.pixel(x, y)) == ToQColor(c.text);
    EXPECT_GT(inColour, 5) << c.colour << " " << c.mode;
  }
}

TEST(CrystalViewDraw, NothingWithoutAWindowAndOnlyTheShapeWhenAlone) {
  auto crystal = MakeCrystal(kCube4, 1, {{29, 0, 0, 0}});
  QRect r(0, 0, 400, 320);
  crystal->SetDisplayRect(r);
  crystal->UpdateViewAtoms();
  QImage image = Render(*crystal);
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) ASSERT_EQ(QColor(image.pixel(x, y)), QColor(Qt::black));

  CrystalWindow window(1);
  auto shown = Shown({{29, 0, 0, 0}}, &window);
  shown->shapeDisplayMode = 1;  // the (empty) shape alone: no atoms, box or label
  QImage alone = Render(*shown);
  for (int y = 0; y < alone.height(); y += 5)
    for (int x = 0; x < alone.width(); x += 5) ASSERT_EQ(QColor(alone.pixel(x, y)), QColor(Qt::black));
}

TEST(CrystalViewDraw, CopiedBallsAndBondsGiveThePaintedPicture) {
  // Rock salt, 3 x 3 x 3 cells down [112], with bonds: balls and bond halves
  // repeat all over the picture. A recorded picture replays every shape
  // painted; the direct paint copies the repeats. The pixels must agree.
  CrystalWindow window(1);
  auto crystal = MakeCrystal({5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  crystal->CreateView(3, 3, 3);
  crystal->zoneAxis = TVector(1, 1, 2, 0);
  crystal->SetWindow(&window);
  crystal->UpdateViewAtoms();
  crystal->showBonds = true;
  crystal->drawZoneAxis = false;
  // The box's lines come back from a picture a pixel off here and there.
  crystal->drawUnitCellOutline = false;
  for (bool plane : {false, true}) {
    crystal->planeHKL = TVector(1, 1, 1, 0);
    crystal->showPlane = plane;
    if (plane) crystal->CreatePlane();
    const QImage direct = Render(*crystal);
    QPicture picture;
    QPainter recorder(&picture);
    crystal->Draw(recorder);
    recorder.end();
    QImage replayed(direct.size(), QImage::Format_ARGB32);
    replayed.fill(Qt::black);
    QPainter painter(&replayed);
    painter.drawPicture(0, 0, picture);
    painter.end();
    int differ = 0, lit = 0;
    for (int y = 0; y < direct.height(); ++y)
      for (int x = 0; x < direct.width(); ++x) {
        differ += direct.pixel(x, y) != replayed.pixel(x, y);
        lit += direct.pixel(x, y) != QColor(Qt::black).rgb();
      }
    EXPECT_EQ(differ, 0) << "plane " << plane;
    EXPECT_GT(lit, direct.width() * direct.height() / 10) << "plane " << plane;
  }
}

TEST(CrystalViewDraw, OriginAxesAndPictureFile) {
  CrystalWindow window(1);
  auto crystal = Shown({{29, 0.5, 0.5, 0.5}}, &window);
  crystal->drawOrigin = true;
  crystal->drawUnitCellOutline = false;
  QImage image = Render(*crystal);
  // The a axis runs yellow from the origin to 0.3 a.
  EXPECT_EQ(QColor(image.pixel(At(*crystal, 0.15, 0, 0))), QColor(255, 255, 0));
  EXPECT_EQ(QColor(image.pixel(At(*crystal, 0.45, 0, 0))), QColor(Qt::black));

  const QString path = QDir::temp().filePath("crystal-view-draw-test.pic");
  ASSERT_TRUE(crystal->CreatePicture(path));
  QPicture picture;
  ASSERT_TRUE(picture.load(path));
  EXPECT_GT(picture.size(), 0u);
  QFile::remove(path);
}

}  // namespace
