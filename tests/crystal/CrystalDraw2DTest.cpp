// The 2D drawing of screen atoms into an image: balls back to front, bonds as two
// halves in their atoms' colours, the looks of the drawing states, labels and the
// cyan cell edges between corner atoms.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "crystal/TCrystalObject.h"
#include "formats/AtomData.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

constexpr float kScale = 20.0f;  // pixels per Angstrom
constexpr int kCentre = 100;     // screen position of the view origin

const RGBColorF kRed{65535, 0, 0}, kGreen{0, 65535, 0}, kBlue{0, 0, 65535};

struct Placed {
  int z;
  RGBColorF colour;
  double vx, vy, vz;     // view position, Angstrom
  double a, b, c;        // relative position
  double radius = 1.0;   // Angstrom
  double occupancy = 1.0;
  DrawingState state = kDrawNormal;
};

// A crystal object holding exactly the given atoms, already sorted by depth,
// projected orthographically about (100, 100) at 20 pixels per Angstrom.
class Scene {
 public:
  explicit Scene(const std::vector<Placed>& atoms) {
    crystaltest::EnsureElementTable();
    const int n = static_cast<int>(atoms.size());
    object.viewAtoms = std::make_unique<TAtom[]>(n);
    object.screenAtoms = std::make_unique<SAtom[]>(n);
    object.screenAtomCount = n;
    object.scale = kScale;
    object.atomSizeFactor = 0.5f;
    object.shadedBalls = false;
    object.displayRect = QRect(0, 0, 199, 199);
    for (int i = 0; i < n; ++i) {
      const Placed& p = atoms[i];
      TAtom& r = object.viewAtoms[i];
      r = crystaltest::MakeAtom({p.z, p.a, p.b, p.c, 0.5, p.occupancy});
      r.color = p.colour;
      r.radius = p.radius;
      r.drawingState = p.state;
      SAtom& s = object.screenAtoms[i];
      s.atom = r;
      s.viewIndex = i;
      s.viewX = p.vx, s.viewY = p.vy, s.viewZ = p.vz;
      s.screenX = kCentre + p.vx * kScale;
      s.screenY = kCentre + p.vy * kScale;
      s.screenRadius = static_cast<int32_t>(p.radius * kScale * object.atomSizeFactor);
    }
  }

  void AddBond(int z1, int z2, float minimum, float maximum) {
    auto* bond = new TBondData;
    bond->firstElement = static_cast<short>(z1);
    bond->secondElement = static_cast<short>(z2);
    bond->minimumDistance = minimum;
    bond->maximumDistance = maximum;
    bond->thickness = 0.2f;
    object.bondList.AddBond(bond);
    object.showBonds = true;
  }

  QImage Render() {
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    object.Draw2DScreenBalls(painter);
    painter.end();
    return image;
  }

  TCrystalObject object;
};

// One channel clearly above the other two (shading lightens and darkens).
bool Reddish(QRgb c) { return qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60; }
bool Greenish(QRgb c) { return qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60; }
bool Bluish(QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 60; }
bool Cyan(QRgb c) { return qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 200; }
bool White(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

// Na (red) behind, Cl (green) in front and bonded to it, K (blue) in front of Cl
// overlapping its right half.
std::vector<Placed> BondedPair() {
  return {{11, kRed, -1.25, 0, -1, 0.2, 0.2, 0.2},
          {17, kGreen, 1.25, 0, 0, 0.7, 0.2, 0.2},
          {19, kBlue, 1.75, 0, 2, 0.8, 0.2, 0.7}};
}

}  // namespace

TEST(CrystalDraw2D, BallsBackToFrontWithBondHalvesInTheirAtomsColours) {
  Scene scene(BondedPair());
  scene.AddBond(11, 17, 2.0f, 3.0f);
  QImage image = scene.Render();
  EXPECT_TRUE(Reddish(image.pixel(75, 100)));   // Na ball
  EXPECT_TRUE(Greenish(image.pixel(119, 100)));  // Cl ball, left of K
  EXPECT_TRUE(Bluish(image.pixel(131, 100)));   // K covers Cl: drawn later
  // The bond runs between the ball surfaces and changes colour at its middle.
  EXPECT_TRUE(Reddish(image.pixel(90, 100)));
  EXPECT_TRUE(Greenish(image.pixel(110, 100)));
  EXPECT_TRUE(White(image.pixel(100, 110)));  // off the bond
  EXPECT_TRUE(White(image.pixel(10, 10)));
}

TEST(CrystalDraw2D, NoBondWithoutADefinitionOrOutsideItsWindow) {
  for (float maximum : {0.0f, 2.5f}) {
    Scene scene(BondedPair());
    if (maximum > 0) scene.AddBond(11, 17, 2.0f, maximum);  // distance 2.69 A
    else scene.object.showBonds = true;
    QImage image = scene.Render();
    EXPECT_TRUE(White(image.pixel(90, 100))) << maximum;
    EXPECT_TRUE(White(image.pixel(110, 100))) << maximum;
  }
}

TEST(CrystalDraw2D, DrawingStatesAndEmptyAtoms) {
  struct Case {
    DrawingState state;
    double occupancy;
    bool filled;  // centre pixel painted in (a shade of) the colour
  };
  const Case cases[] = {{kDrawNormal, 1, true},  {kDrawSelected, 1, true}, {kDrawDimmed, 1, false},
                        {kDrawCut, 1, false},    {kDrawNormal, 0, false},  {kDrawHidden, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " occupancy " << c.occupancy);
    Placed atom{11, kRed, 0, 0, 0, 0.5, 0.5, 0.5};
    atom.state = c.state;
    atom.occupancy = c.occupancy;
    Scene scene({atom});
    QImage image = scene.Render();
    QRgb centre = image.pixel(kCentre, kCentre);
    if (c.filled) {
      EXPECT_GT(qRed(centre), 100);
      EXPECT_LT(qGreen(centre), 60);
    } else {
      EXPECT_TRUE(White(centre));
    }
    if (c.state == kDrawSelected) EXPECT_LT(qRed(centre), 160);  // darkened
  }
}

TEST(CrystalDraw2D, LabelsAreDrawnOnTheBall) {
  auto dark = [](const QImage& image) {
    int n = 0;
    for (int x = kCentre; x < kCentre + 40; ++x)
      for (int y = kCentre - 20; y < kCentre + 10; ++y) n += qGray(image.pixel(x, y)) < 60;
    return n;
  };
  Placed atom{11, kGreen, 0, 0, 0, 0.5, 0.5, 0.5, 2.0};
  Scene plain({atom});
  Scene labelled({atom});
  labelled.object.drawLabels = true;
  EXPECT_GT(dark(labelled.Render()), dark(plain.Render()));
}

TEST(CrystalDraw2D, CyanEdgesJoinCornersOneCellStepApart) {
  // Corners (0,0,0), (1,0,0) and (1,1,0) at the screen points (50,150),
  // (150,150) and (50,50): edges along the bottom and the diagonal, none on the left.
  Scene scene({{29, kRed, -2.5, 2.5, 0, 0, 0, 0, 0.5},
               {29, kRed, 2.5, 2.5, 0.1, 1, 0, 0, 0.5},
               {29, kRed, -2.5, -2.5, 0.2, 1, 1, 0, 0.5}});
  QImage image = scene.Render();
  EXPECT_TRUE(Cyan(image.pixel(100, 150)));
  EXPECT_TRUE(Cyan(image.pixel(100, 100)));  // (1,0,0) - (1,1,0)
  EXPECT_TRUE(White(image.pixel(50, 100)));  // (0,0,0) - (1,1,0): two steps
  scene.object.drawUnitCellOutline = false;
  EXPECT_TRUE(White(scene.Render().pixel(100, 150)));
}

TEST(CrystalDraw2D, OneAtomsBondsToTheAtomsBeforeIt) {
  Scene scene(BondedPair());
  scene.AddBond(11, 17, 2.0f, 3.0f);
  QImage image(200, 200, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  scene.object.DoDrawBond(painter, 11, 0);  // Na is first: nothing before it
  EXPECT_TRUE(White(image.pixel(90, 100)));
  scene.object.DoDrawBond(painter, 19, 2);  // no definition names K
  EXPECT_TRUE(White(image.pixel(110, 100)));
  scene.object.DoDrawBond(painter, 17, 1);
  painter.end();
  EXPECT_TRUE(Reddish(image.pixel(90, 100)));
  EXPECT_TRUE(Greenish(image.pixel(110, 100)));
  EXPECT_TRUE(White(image.pixel(75, 100)));  // no balls
}

TEST(CrystalDraw2D, RockSaltCellWithBondsLabelsAndEdges) {
  auto crystal = crystaltest::MakeCrystal({5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  crystal->CreateView(1, 1, 1);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->CreateUnitCellViewAtoms();
  crystal->UpdateViewAtoms();
  ASSERT_EQ(crystal->screenAtomCount, 27);
  crystal->shadedBalls = false;
  int width = 0, height = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    width = std::max(width, static_cast<int>(crystal->screenAtoms[i].screenX) + 60);
    height = std::max(height, static_cast<int>(crystal->screenAtoms[i].screenY) + 60);
  }
  auto render = [&] {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    crystal->Draw2DScreenBalls(painter);
    painter.end();
    return image;
  };
  auto find = [&](double a, double b, double c) -> const SAtom& {
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      const SAtom& s = crystal->screenAtoms[i];
      if (std::fabs(s.atom.x - a) < 1e-6 && std::fabs(s.atom.y - b) < 1e-6 && std::fabs(s.atom.z - c) < 1e-6) return s;
    }
    ADD_FAILURE() << "no atom at " << a << " " << b << " " << c;
    return crystal->screenAtoms[0];
  };
  // A quarter of the way along the edge from (0,0,0) to (1,0,0) no ball lies in
  // the projection along c: only the cell edges (of the top and bottom face).
  const SAtom& o = find(0, 0, 0);
  const SAtom& x = find(1, 0, 0);
  const int qx = static_cast<int>(o.screenX + (x.screenX - o.screenX) / 4);
  const int qy = static_cast<int>(o.screenY + (x.screenY - o.screenY) / 4);
  ASSERT_GT(std::hypot(x.screenX - o.screenX, x.screenY - o.screenY), 40);
  EXPECT_TRUE(Cyan(render().pixel(qx, qy)));
  crystal->drawUnitCellOutline = false;
  EXPECT_TRUE(White(render().pixel(qx, qy)));

  // Bonds and labels on: the frontmost atom shows its own colour at its centre.
  crystal->showBonds = true;
  crystal->drawLabels = true;
  QImage image = render();
  EXPECT_GT(crystal->bondList.GetNumberOfBonds(), 0);
  const SAtom& front = crystal->screenAtoms[crystal->screenAtomCount - 1];
  const QColor expected = ToQColor(crystal->viewAtoms[front.viewIndex].color);
  const QColor got = image.pixelColor(static_cast<int>(front.screenX) - 3, static_cast<int>(front.screenY) + 3);
  EXPECT_NEAR(got.red(), expected.red(), 2);
  EXPECT_NEAR(got.green(), expected.green(), 2);
  EXPECT_NEAR(got.blue(), expected.blue(), 2);
  // The Na-Cl bond from the corner runs along the edge, over where the edge was.
  const QRgb bond = image.pixel(qx, qy);
  EXPECT_FALSE(White(bond));
  EXPECT_TRUE(White(image.pixel(width - 2, height - 2)));
}

TEST(CrystalDraw2D, ShownLayerOutlinesOutsideAtomsAndDropsBondsAcrossDepths) {
  // Na and Cl inside the layer 0.06 A apart in depth, K outside it.
  for (bool acrossDepths : {false, true}) {
    SCOPED_TRACE(acrossDepths);
    Scene scene({{11, kRed, -1.25, 0, 0, 0.2, 0.2, 0.2},
                 {17, kGreen, 1.25, 0, 0.06, 0.7, 0.2, 0.3},
                 {19, kBlue, 0, -3, 0.1, 0.5, 0.5, 5.0}});
    scene.AddBond(11, 17, 2.0f, 3.0f);
    scene.object.layerList.reset(new DepthLayer{0, 2, 0.0f, 1.0f, nullptr});
    scene.object.layerCount = 1;
    scene.object.currentLayer = 0;
    scene.object.drawBondsNotInVisibleLayer = acrossDepths;
    QImage image = scene.Render();
    EXPECT_TRUE(Reddish(image.pixel(75, 100)));
    EXPECT_TRUE(Greenish(image.pixel(125, 100)));
    EXPECT_EQ(Reddish(image.pixel(90, 100)), acrossDepths);
    EXPECT_TRUE(White(image.pixel(100, 40)));  // K outlined, not filled
    EXPECT_TRUE(Bluish(image.pixel(100, 30)) || Bluish(image.pixel(100, 31)));  // its top edge
    scene.object.outlineAtomsNotInLayer = false;
    EXPECT_TRUE(White(scene.Render().pixel(100, 30)));
  }
}

TEST(CrystalDraw2D, PasteBufferAtomsOnTopFramedInRed) {
  Scene scene(BondedPair());
  scene.object.pasteBufferScreenAtoms = new QList<SAtom*>;
  auto* pasted = new SAtom;
  pasted->atom.color = RGBColorF{0, 0, 25000};  // dark blue: still blue when lightened
  pasted->screenX = 75;
  pasted->screenY = 100;
  pasted->screenRadius = 10;
  scene.object.pasteBufferScreenAtoms->append(pasted);
  QImage image = scene.Render();
  QPainter painter(&image);
  scene.object.DrawPasteBuffer(painter);
  painter.end();
  // Lightened blue over the red Na (the shading is darker away from the light).
  const QRgb shaded = image.pixel(80, 105);
  EXPECT_GT(qBlue(shaded), qRed(shaded) + 30);
  EXPECT_GT(qRed(image.pixel(75, 90)), 200);  // the red frame
  EXPECT_LT(qGreen(image.pixel(75, 90)), 60);
}
