// The crystal's atom-highlight family and the unit cell drawn on its view with
// three clicks. Cells are checked against the known lattices: rock salt
// (a = 5.64 A, 4 Na + 4 Cl in the conventional cell, a/sqrt(2) = 3.988 A for
// the primitive square of one (001) layer) and silicon (a = 5.431 A).

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TUnitCell.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

const Cell kSi{5.431, 5.431, 5.431, 90, 90, 90};
const Cell kNaCl{5.64, 5.64, 5.64, 90, 90, 90};

// Keeps the points that ShowSelectedAtom hands over.
class HiliteRecorder : public TCrystal {
 public:
  std::vector<QPoint> points;
  void HiliteAtom(TAtom*, QPoint p) override { points.push_back(p); }
};


// The crystals the three clicks open, kept until the test ends.
std::vector<std::unique_ptr<TCrystal>>& Opened() {
  static std::vector<std::unique_ptr<TCrystal>> kept;
  return kept;
}

class DefinedCell : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedMessages().clear();
    Opened().clear();
    SetCrystalDisplayer([](TCrystal* c) {
      Opened().emplace_back(c);
      return true;
    });
  }
  void TearDown() override {
    SetCrystalDisplayer(nullptr);
    Opened().clear();
  }
};

// A block of n x n x n cells along [001] at 30 pixels per Angstrom, 600 x 600.
void ShowBlock(TCrystal& crystal, short n = 1) {
  crystal.displayWidth = crystal.displayHeight = 600;
  crystal.displayRect = QRect(0, 0, 600, 600);
  crystal.CreateView(n, n, n);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.CreateUnitCellViewAtoms();
  crystal.scale = 30;
  crystal.SetCenter();
  crystal.UpdateViewAtoms();
}

// The crystal's own cross-section view down [001], W = H = 20 A, in 600 x 600.
void ShowSlab(TCrystal& crystal) {
  crystal.displayWidth = crystal.displayHeight = 600;
  crystal.displayRect = QRect(0, 0, 600, 600);
  crystal.CreateXtalXSection(TVector(0, 0, 1), 20, 20);
}

SAtom* BlockAtom(TCrystal& crystal, double x, double y, double z) {
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    SAtom& s = crystal.screenAtoms[i];
    if (std::fabs(s.atom.x - x) < 1e-6 && std::fabs(s.atom.y - y) < 1e-6 && std::fabs(s.atom.z - z) < 1e-6) return &s;
  }
  return nullptr;
}

// The frontmost screen atom at a view position (x, y), or null.
SAtom* ViewAtomAt(TCrystal& crystal, double x, double y) {
  for (int i = crystal.screenAtomCount - 1; i >= 0; --i) {
    SAtom& s = crystal.screenAtoms[i];
    if (std::fabs(s.viewX - x) < 1e-3 && std::fabs(s.viewY - y) < 1e-3) return &s;
  }
  return nullptr;
}

QPoint ScreenPoint(const SAtom& s) { return QPoint(static_cast<int>(s.screenX), static_cast<int>(s.screenY)); }

// Element -> count in the basis of a crystal.
std::map<int, int> Elements(const TCrystal& crystal) {
  std::map<int, int> out;
  for (long i = 0; i < crystal.numBasisAtoms; ++i) ++out[crystal.basisAtoms[i].atomicNumber];
  return out;
}

void Clicks(TCrystal& crystal, const std::vector<QPoint>& points, bool option = false) {
  for (QPoint p : points) crystal.DefineUCell(p, option, false);
}

// ---- highlight family

TEST(CrystalHilite, ShowSelectedAtomVisitsEveryDrawnCopyAtItsPixel) {
  auto crystal = MakeCrystal<HiliteRecorder>(kSi, 227, {{14, 0, 0, 0}});
  for (short n : {1, 2}) {
    ShowBlock(*crystal, n);
    ASSERT_EQ(crystal->numAtoms, 8);
    long visited = 0;
    for (int l = 0; l < crystal->numAtoms; ++l) {
      crystal->points.clear();
      crystal->ShowSelectedAtom(&crystal->viewAtoms[l]);
      std::vector<SAtom*> drawn;
      for (int i = 0; i < crystal->screenAtomCount; ++i)
        if (crystal->screenAtoms[i].viewIndex == l) drawn.push_back(&crystal->screenAtoms[i]);
      ASSERT_EQ(crystal->points.size(), drawn.size()) << "atom " << l << " block " << n;
      // Each point lies on one drawn copy (several copies may share a pixel down [001]).
      for (QPoint p : crystal->points) {
        bool onOne = std::any_of(drawn.begin(), drawn.end(), [&](SAtom* s) {
          return std::fabs(p.x() - s->screenX) <= 1 && std::fabs(p.y() - s->screenY) <= 1;
        });
        EXPECT_TRUE(onOne) << p.x() << "," << p.y();
      }
      visited += static_cast<long>(crystal->points.size());
    }
    EXPECT_EQ(visited, crystal->screenAtomCount);
  }
  // The corner atom of one cell: 8 copies, a square a x 30 pixels wide.
  ShowBlock(*crystal, 1);
  const TAtom* corner = std::find_if(crystal->viewAtoms.get(), crystal->viewAtoms.get() + crystal->numAtoms,
                                     [](const TAtom& a) { return a.x == 0 && a.y == 0 && a.z == 0; });
  crystal->points.clear();
  crystal->ShowSelectedAtom(const_cast<TAtom*>(corner));
  ASSERT_EQ(crystal->points.size(), 8u);
  auto [minX, maxX] = std::minmax_element(crystal->points.begin(), crystal->points.end(),
                                          [](QPoint p, QPoint q) { return p.x() < q.x(); });
  EXPECT_NEAR(maxX->x() - minX->x(), 5.431 * 30, 1.0);
  crystal->points.clear();
  crystal->ShowSelectedAtom(nullptr);
  EXPECT_TRUE(crystal->points.empty());
}

TEST(CrystalHilite, SelectThisAtomStoresTheScreenProjection) {
  auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  ShowBlock(*crystal);
  TAtom origin, alongA, alongB, inside;
  crystal->SelectThisAtom(0, 0, 0, 0, 30, &origin);
  crystal->SelectThisAtom(1, 0, 0, 0, 30, &alongA);
  crystal->SelectThisAtom(0, 1, 0, 0, 30, &alongB);
  crystal->SelectThisAtom(0.25f, 0.25f, 0.25f, 0, 30, &inside);
  // Down [001] a runs right and b up the screen (y down), a x scale pixels each.
  EXPECT_NEAR(alongA.x - origin.x, 5.431 * 30, 1e-3);
  EXPECT_NEAR(alongA.y - origin.y, 0, 1e-3);
  EXPECT_NEAR(alongB.x - origin.x, 0, 1e-3);
  EXPECT_NEAR(alongB.y - origin.y, -5.431 * 30, 1e-3);
  // The drawn atom at (1/4, 1/4, 1/4) sits on its projection, rounded.
  const SAtom* drawn = BlockAtom(*crystal, 0.25, 0.25, 0.25);
  ASSERT_NE(drawn, nullptr);
  EXPECT_NEAR(inside.x, drawn->screenX, 0.5);
  EXPECT_NEAR(inside.y, drawn->screenY, 0.5);
  EXPECT_NEAR(inside.z, drawn->screenDepth, 0.5);
  // Twice the scale: twice as far from the origin's projection.
  TAtom doubled;
  crystal->SelectThisAtom(1, 0, 0, 0, 60, &doubled);
  EXPECT_NEAR(doubled.x - origin.x, 2 * 5.431 * 30, 1e-3);
}

TEST(CrystalHilite, GetAtomPicksTheFrontmostAndSnapsToItsCentre) {
  auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  ShowBlock(*crystal);
  // (0,0,0) and (0,0,1) lie on one pixel down [001]; the one drawn last is in front.
  SAtom* a = BlockAtom(*crystal, 0, 0, 0);
  SAtom* b = BlockAtom(*crystal, 0, 0, 1);
  ASSERT_TRUE(a && b);
  SAtom* front = a > b ? a : b;
  EXPECT_GE(front->viewZ, (a > b ? b : a)->viewZ);
  QPoint p = ScreenPoint(*a) + QPoint(3, -2);
  EXPECT_EQ(crystal->GetAtom(p), front);
  EXPECT_EQ(p, ScreenPoint(*front));
  // Half way between two atoms (a/4 apart along x and y): nothing, point kept.
  SAtom* c = BlockAtom(*crystal, 0.25, 0.25, 0.25);
  ASSERT_NE(c, nullptr);
  QPoint between((ScreenPoint(*a).x() + ScreenPoint(*c).x()) / 2, (ScreenPoint(*a).y() + ScreenPoint(*c).y()) / 2);
  ASSERT_GT(std::hypot(between.x() - a->screenX, between.y() - a->screenY), a->screenRadius);
  QPoint q = between;
  EXPECT_EQ(crystal->GetAtom(q), nullptr);
  EXPECT_EQ(q, between);
}

// ---- the three clicks

TEST_F(DefinedCell, RockSaltCellsOnTheCrossSectionView) {
  struct Case {
    const char* what;
    double ax, ay, bx, by;  // a-end and b-end from the origin atom, view Angstrom
    int na, cl;
    double a, b, gamma;
  };
  const double h = 5.64 / 2;
  const Case cases[] = {
      {"conventional square", 5.64, 0, 0, 5.64, 4, 4, 5.64, 5.64, 90},
      {"b-end on the other side", 5.64, 0, 0, -5.64, 4, 4, 5.64, 5.64, 90},
      {"primitive square of a layer", h, h, -h, h, 2, 2, 5.64 / std::sqrt(2.0), 5.64 / std::sqrt(2.0), 90},
      {"oblique", 5.64, 0, h, h, 2, 2, 5.64, 5.64 / std::sqrt(2.0), 45},
  };
  for (const Case& c : cases) {
    SetUp();
    auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
    ShowSlab(*crystal);
    ASSERT_NEAR(crystal->viewExtent[2], 5.64, 1e-5);
    // A sodium column near the middle of the slab.
    SAtom* origin = nullptr;
    for (int i = crystal->screenAtomCount - 1; i >= 0 && !origin; --i) {
      SAtom& s = crystal->screenAtoms[i];
      if (s.atom.atomicNumber == 11 && std::fabs(s.viewX - 10) < 2.9 && std::fabs(s.viewY) < 2.9) origin = &s;
    }
    ASSERT_NE(origin, nullptr);
    const double ox = origin->viewX, oy = origin->viewY;
    SAtom* aEnd = ViewAtomAt(*crystal, ox + c.ax, oy + c.ay);
    SAtom* bEnd = ViewAtomAt(*crystal, ox + c.bx, oy + c.by);
    ASSERT_TRUE(aEnd && bEnd) << c.what;
    Clicks(*crystal, {ScreenPoint(*origin) + QPoint(1, 1), ScreenPoint(*aEnd), ScreenPoint(*bEnd) - QPoint(1, 0)});
    EXPECT_EQ(crystal->unitCellClickState, 0) << c.what;
    EXPECT_TRUE(crystal->unitCellDefined) << c.what;
    ASSERT_EQ(Opened().size(), 1u) << c.what;
    const TCrystal& made = *Opened()[0];
    EXPECT_EQ(made.spaceGroup, 1) << c.what;
    EXPECT_NEAR(made.a, c.a, 1e-4) << c.what;
    EXPECT_NEAR(made.b, c.b, 1e-4) << c.what;
    EXPECT_NEAR(made.c, 5.64, 1e-4) << c.what;
    EXPECT_NEAR(made.gamma * 180 / Pi, c.gamma, 1e-3) << c.what;
    EXPECT_EQ(Elements(made), (std::map<int, int>{{11, c.na}, {17, c.cl}})) << c.what;
    // Every atom inside the cell, none on a far face.
    for (long i = 0; i < made.numBasisAtoms; ++i) {
      const TAtom& atom = made.basisAtoms[i];
      for (double f : {atom.x, atom.y, atom.z}) {
        EXPECT_GE(f, 0) << c.what;
        EXPECT_LT(f, 0.999) << c.what;
      }
    }
    EXPECT_TRUE(ScriptedMessages().messages().empty()) << c.what;
  }
}

TEST_F(DefinedCell, FreeClicksShareTheFrameOfTheAtoms) {
  // Down [001] at 30 pixels per Angstrom a 4 A cube's atoms sit on whole pixels,
  // so free clicks on them give the same cell as snapped ones.
  for (bool option : {false, true}) {
    SetUp();
    auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
    crystal->constrainClicks = false;
    ShowBlock(*crystal, 2);
    InfoWindow window;
    crystal->window = &window;
    const QPoint o = ScreenPoint(*BlockAtom(*crystal, 0, 0, 2)), a = ScreenPoint(*BlockAtom(*crystal, 1, 0, 2)),
                 b = ScreenPoint(*BlockAtom(*crystal, 0, 1, 2));
    Clicks(*crystal, {o, a, b}, option);
    crystal->window = nullptr;
    ASSERT_EQ(Opened().size(), 1u) << option;
    const TCrystal& made = *Opened()[0];
    EXPECT_NEAR(made.a, 4, 1e-5);
    EXPECT_NEAR(made.b, 4, 1e-5);
    EXPECT_NEAR(made.c, 8, 1e-5);  // as deep as the two-cell block
    ASSERT_EQ(made.numBasisAtoms, 2);  // the layers at w = 0 and 1/2
    std::vector<double> w = {made.basisAtoms[0].z, made.basisAtoms[1].z};
    std::sort(w.begin(), w.end());
    EXPECT_NEAR(w[0], 0, 1e-6);
    EXPECT_NEAR(w[1], 0.5, 1e-6);
    const SAtom* at = BlockAtom(*crystal, 0, 0, 2);
    ASSERT_EQ(window.infos.size(), 3u);
    EXPECT_EQ(window.infos[0], QString::asprintf("Origin of unit cell X = %.2f, Y = %.2f\n", at->viewX, at->viewY)
                                   .toStdString());
    EXPECT_EQ(window.infos[1], QString::asprintf("Lattice parameter A = 4.00 of unit cell, Position X = %.2f, Y = %.2f\n",
                                                 at->viewX + 4, at->viewY)
                                   .toStdString());
    EXPECT_EQ(window.infos[2],
              QString::asprintf("Lattice parameter B = 4.00 of unit cell, Angle = 90.00\t Position X = %.2f, Y = %.2f\n",
                                at->viewX, at->viewY + 4)
                  .toStdString());
  }
}

TEST_F(DefinedCell, MissedClicksAndSmallAnglesKeepTheState) {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  ShowBlock(*crystal, 2);
  const QPoint o = ScreenPoint(*BlockAtom(*crystal, 0, 0, 2)), a = ScreenPoint(*BlockAtom(*crystal, 2, 0, 2)),
               nearA = ScreenPoint(*BlockAtom(*crystal, 2, 0, 2)) + QPoint(0, -6);
  QPoint empty = o + QPoint(60, -60);  // half a cell from every atom
  crystal->DefineUCell(empty, false, false);
  EXPECT_EQ(crystal->unitCellClickState, 0);  // snapping found nothing: ignored
  Clicks(*crystal, {o, a});
  EXPECT_EQ(crystal->unitCellClickState, 2);
  // The b-end on the a edge's own atom, then 6 pixels off it: far under 10 degrees.
  Clicks(*crystal, {nearA});
  EXPECT_EQ(crystal->unitCellClickState, 2);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Unit Cell Angle is too small"});
  EXPECT_FALSE(crystal->unitCellDefined);
  EXPECT_TRUE(Opened().empty());
  // The b-end may be clicked again.
  Clicks(*crystal, {ScreenPoint(*BlockAtom(*crystal, 0, 2, 2))});
  EXPECT_EQ(crystal->unitCellClickState, 0);
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0]->numBasisAtoms, 8);  // a 2 x 2 x 2 block of the cube
  // Option held with the constraint on still snaps.
  crystal->constrainClicks = true;
  crystal->DefineUCell(empty, true, false);
  EXPECT_EQ(crystal->unitCellClickState, 0);
}

TEST_F(DefinedCell, ACellWithoutAtomsOpensNothing) {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  ShowBlock(*crystal, 1);
  crystal->constrainClicks = false;
  const QPoint o = ScreenPoint(*BlockAtom(*crystal, 0, 0, 1));
  // A free cell inside one square of the lattice, a quarter cell wide.
  Clicks(*crystal, {o + QPoint(30, -30), o + QPoint(60, -30), o + QPoint(30, -60)}, true);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Unit Cell contains no atoms"});
  EXPECT_TRUE(Opened().empty());
}

TEST(CrystalWindowFraction, ANewFractionRefitsTheView) {
  auto crystal = MakeCrystal(kSi, 227, {{14, 0, 0, 0}});
  crystal->displayWidth = crystal->displayHeight = 600;
  crystal->displayRect = QRect(0, 0, 600, 600);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  const float before = crystal->scale;
  ASSERT_GT(before, 0);
  crystal->SetPercentWindowSize(0.85f);  // the same: nothing
  EXPECT_EQ(crystal->scale, before);
  crystal->SetPercentWindowSize(0.425f);
  EXPECT_EQ(crystal->windowFraction, 0.425f);
  EXPECT_NEAR(crystal->scale, before / 2, 1e-4);
}

}  // namespace
