// The interface's own view operations: turning by a drag, the drag pan that
// needs an atom under the pointer, the reset that gives the grains their turns
// back, the fit to a given size; its atom styles and bond kinds from the grains.

#include <gtest/gtest.h>

#include <cmath>

#include "crystal/TBondList.h"
#include "tests/interface/InterfaceTestSupport.h"

using namespace interfacetest;

namespace {

std::unique_ptr<TInterface> CopperPair(TCrystal* cu) {
  TInterfaceRecord r;
  return std::make_unique<TInterface>(cu, cu, r);
}

TEST(InterfaceView, DragTurnsByThreeQuartersOfADegreePerPixel) {
  auto cu = Copper();
  auto in = CopperPair(cu.get());
  struct Case {
    short dx, dy;
    int axis;  // 0 x, 1 y
    double degrees;
  } cases[] = {{4, 0, 1, 3}, {-8, 0, 1, -6}, {0, 12, 0, 9}, {0, -2, 0, -1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx * 100 + c.dy);
    in->ResetInterface();
    in->Rotate(c.dx, c.dy, false);
    const double t = c.degrees * Pi / 180;
    const TMatrix& R = in->disRotMatrix;
    // A right-handed turn about the axis: the sine sits off the diagonal.
    if (c.axis == 1) {
      EXPECT_NEAR(R(0, 0), std::cos(t), 1e-6);
      EXPECT_NEAR(std::fabs(R(0, 2)), std::fabs(std::sin(t)), 1e-6);
      EXPECT_NEAR(R(1, 1), 1, 1e-9);
    } else {
      EXPECT_NEAR(R(1, 1), std::cos(t), 1e-6);
      EXPECT_NEAR(std::fabs(R(1, 2)), std::fabs(std::sin(t)), 1e-6);
      EXPECT_NEAR(R(0, 0), 1, 1e-9);
    }
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(in->abcToXYZMatrix(r, k), R(k, r));
        EXPECT_DOUBLE_EQ(in->crystalA->disRotMatrix(r, k), R(r, k));
        EXPECT_DOUBLE_EQ(in->crystalB->disRotMatrix(r, k), R(r, k));
      }
  }
  // An atom's view position turns with the view: the slab centre stays.
  in->ResetInterface();
  const SAtom& s = in->screenAtoms[0];
  const int index = s.viewIndex;
  const TAtom& rec = in->viewAtoms[index];
  in->Rotate(short(120), short(0), false);  // 90 degrees about y
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& t = in->screenAtoms[i];
    if (t.viewIndex != index) continue;
    const double W = in->viewExtent[0], D = in->viewExtent[2];
    // x - W/2 goes to depth, depth to x.
    EXPECT_NEAR(std::fabs(t.viewZ - D / 2), std::fabs(rec.x - W / 2), 1e-3);
    EXPECT_NEAR(std::fabs(t.viewX - W / 2), std::fabs(rec.z - D / 2), 1e-3);
    EXPECT_NEAR(t.viewY, rec.y, 1e-4);
  }
}

TEST(InterfaceView, PatternsOnlyDisplayIgnoresTheDrag) {
  auto cu = Copper();
  auto in = CopperPair(cu.get());
  in->latticeView = 1;
  in->Rotate(short(10), short(10), false);
  in->rotationVector = TVector(0, 10, 0, 0);
  in->previousRotationVector = TVector(10, 0, 0, 0);
  in->Rotate(short(0), short(0), true);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(in->disRotMatrix(r, k), r == k ? 1 : 0);
}

// About the viewing axis by the angle the pointer swept about the centre.
TEST(InterfaceView, ZOnlyTurnsByTheSweptAngle) {
  auto cu = Copper();
  auto in = CopperPair(cu.get());
  struct Case {
    TVector previous, current;
    double degrees;  // about screen z
  } cases[] = {{TVector(10, 0, 0, 0), TVector(0, 10, 0, 0), -90},
               {TVector(0, 10, 0, 0), TVector(10, 0, 0, 0), 90},
               {TVector(10, 0, 0, 0), TVector(10, 10, 0, 0), -45},
               {TVector(10, 0, 0, 0), TVector(20, 0, 0, 0), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    in->ResetInterface();
    in->previousRotationVector = c.previous;
    in->rotationVector = c.current;
    in->Rotate(short(5), short(-3), true);
    const double t = c.degrees * Pi / 180;
    EXPECT_NEAR(in->disRotMatrix(0, 0), std::cos(t), 1e-6);
    EXPECT_NEAR(std::fabs(in->disRotMatrix(0, 1)), std::fabs(std::sin(t)), 1e-6);
    EXPECT_NEAR(in->disRotMatrix(2, 2), 1, 1e-9);
    // The vector is used up.
    EXPECT_DOUBLE_EQ(in->previousRotationVector.x, c.current.x);
    EXPECT_DOUBLE_EQ(in->previousRotationVector.y, c.current.y);
  }
}

TEST(InterfaceView, ResetGivesEachGrainItsTurnAboutTheViewingAxis) {
  auto cu = Copper();
  struct Case {
    float a, b;
  } cases[] = {{0, 0}, {30, 0}, {0, -60}, {15, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a * 1000 + c.b);
    auto in = CopperPair(cu.get());
    TInterfaceOptionsRecord o;
    in->GetInterfaceOptions(o);
    o.rotationA = c.a, o.rotationB = c.b;
    in->SetInterfaceOptions(o);
    in->UpdateInterface();
    in->Rotate(short(7), short(9), false);
    in->ResetInterface();
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(in->disRotMatrix(r, k), r == k ? 1 : 0);
    const struct {
      TCrystal* grain;
      float degrees;
    } grains[] = {{in->crystalA, c.a}, {in->crystalB, c.b}};
    for (const auto& g : grains) {
      const double phi = -g.degrees * Pi / 180;
      const TMatrix& m = g.grain->disRotMatrix;
      EXPECT_NEAR(m(0, 0), std::cos(phi), 1e-6);
      EXPECT_NEAR(m(0, 1), -std::sin(phi), 1e-6);
      EXPECT_NEAR(m(1, 0), std::sin(phi), 1e-6);
      EXPECT_NEAR(m(1, 1), std::cos(phi), 1e-6);
      EXPECT_DOUBLE_EQ(m(2, 2), 1);
    }
  }
}

TEST(InterfaceView, DragPansOnlyFromAnAtom) {
  auto cu = Copper();
  auto in = CopperPair(cu.get());
  in->SetScale(880, 657);
  in->SetScreenPositions();
  const SAtom& s = in->screenAtoms[in->screenAtomCount / 2];
  const QPoint onAtom(int(std::lround(s.screenX)), int(std::lround(s.screenY)));
  struct Case {
    QPoint at;
    bool pans;
  } cases[] = {{QPoint(3, 3), false}, {QPoint(870, 650), false}, {onAtom, true}};
  for (const Case& c : cases) {
    in->viewShift[0] = in->viewShift[1] = 0;
    in->Shift(c.at, 7, -4);
    EXPECT_EQ(in->viewShift[0], c.pans ? 7 : 0);
    EXPECT_EQ(in->viewShift[1], c.pans ? -4 : 0);
  }
  // While only patterns show (none made here) the atoms are not dragged.
  in->latticeView = 1;
  in->viewShift[0] = in->viewShift[1] = 0;
  in->Shift(onAtom, 7, -4);
  EXPECT_EQ(in->viewShift[0], 0);
  // Both shown and no spot under the pointer: the atoms decide.
  in->latticeView = 2;
  in->Shift(onAtom, 7, -4);
  EXPECT_EQ(in->viewShift[0], 7);
}

TEST(InterfaceView, UpdateFitsTheBoxIntoAGivenSize) {
  auto cu = Copper();
  auto in = CopperPair(cu.get());  // 50 x 50
  in->magnification = 2;
  in->Update(1000, 400);
  EXPECT_EQ(in->displayWidth, 1000);
  EXPECT_EQ(in->displayHeight, 400);
  EXPECT_NEAR(in->scale, 2 * 0.9 * 400 / 50.0, 1e-4);
  // The box's screen rectangle centred on (500, 200).
  EXPECT_NEAR(in->viewOrigin.x + in->scale * 25, 500, 1e-3);
  EXPECT_NEAR(in->viewOrigin.y, 200, 1e-9);
  double xmin = 1e9, xmax = -1e9;
  for (int i = 0; i < in->screenAtomCount; ++i) {
    xmin = std::min(xmin, in->screenAtoms[i].screenX);
    xmax = std::max(xmax, in->screenAtoms[i].screenX);
  }
  EXPECT_NEAR((xmin + xmax) / 2, 500, in->scale * 2);
}

// A basis colour and radius reach every atom of that grain, moved ones too;
// the other grain and atoms cut away keep theirs.
TEST(InterfaceView, AtomStylesComeFromTheBasisOfTheirGrain) {
  auto cu = Copper();
  auto in = CopperPair(cu.get());
  int moved = -1, cut = -1;
  for (int i = 0; i < in->screenAtomCount; ++i) {
    if (!in->BelongsToA(in->screenAtoms[i])) continue;
    if (moved < 0) moved = i;
    else if (cut < 0) cut = i;
  }
  ASSERT_GE(cut, 0);
  in->viewAtoms[in->screenAtoms[moved].viewIndex].x += 0.7;
  in->viewAtoms[in->screenAtoms[cut].viewIndex].drawingState = kDrawCut;
  const RGBColorF oldColour = in->crystalB->basisAtoms[0].color;
  const double oldRadius = in->crystalB->basisAtoms[0].radius;
  const RGBColorF green{0, 65535, 0};
  for (int i = 0; i < in->crystalA->numBasisAtoms; ++i) {
    in->crystalA->basisAtoms[i].color = green;
    in->crystalA->basisAtoms[i].radius = 0.9;
  }
  in->UpdateAtomStyles();
  for (int i = 0; i < in->crystalA->numAtoms; ++i) EXPECT_EQ(in->crystalA->viewAtoms[i].color, green);
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    const TAtom& rec = in->viewAtoms[s.viewIndex];
    if (in->BelongsToA(s)) {
      EXPECT_EQ(s.atom.color, green);
      EXPECT_EQ(rec.color, green);
      EXPECT_NEAR(s.atom.radius, 0.9, 1e-6);
      EXPECT_EQ(s.screenRadius, inear(in->atomSizeFactor * in->scale * float(s.atom.radius)));
    } else {
      EXPECT_EQ(s.atom.color, oldColour);
      EXPECT_NEAR(s.atom.radius, oldRadius, 1e-6);
    }
  }
  EXPECT_EQ(in->viewAtoms[in->screenAtoms[cut].viewIndex].drawingState, kDrawCut);
  // The browser's Show: a hidden basis hides the grain's atoms, shown again
  // brings them back.
  in->crystalA->basisAtoms[0].drawingState = kDrawHidden;
  in->UpdateAtomStyles();
  for (int i = 0; i < in->screenAtomCount; ++i)
    if (in->BelongsToA(in->screenAtoms[i]) && i != cut) EXPECT_EQ(in->screenAtoms[i].drawingState, kDrawHidden);
  in->crystalA->basisAtoms[0].drawingState = kDrawNormal;
  in->UpdateAtomStyles();
  for (int i = 0; i < in->screenAtomCount; ++i)
    if (in->BelongsToA(in->screenAtoms[i]) && i != cut) EXPECT_EQ(in->screenAtoms[i].drawingState, kDrawNormal);
}

TEST(InterfaceView, CopperGrainsGiveOneBondKindAtTheNearestNeighbours) {
  auto cu = Copper();
  auto in = CopperPair(cu.get());
  ASSERT_TRUE(in->bondsCreated);
  ASSERT_EQ(in->bondList.GetNumberOfBonds(), 1);
  const TBondData* b = in->bondList.GetBond(0);
  EXPECT_TRUE(b->Joins(29, 29));
  const double nearest = kCu / std::sqrt(2.0);  // 2.556 A
  EXPECT_LE(b->minimumDistance, nearest);
  EXPECT_GE(b->maximumDistance, nearest);
  EXPECT_LT(b->maximumDistance, kCu);  // not to the second neighbours
  // A copy keeps the kinds the user left.
  in->bondList.GetBond(0)->maximumDistance = 2.9f;
  TInterface copy(in.get());
  ASSERT_EQ(copy.bondList.GetNumberOfBonds(), 1);
  EXPECT_FLOAT_EQ(copy.bondList.GetBond(0)->maximumDistance, 2.9f);
}

// Equal kinds of the two grains (both lengths within 0.01 A) are kept once.
TEST(InterfaceView, EqualBondKindsOfTheGrainsAreKeptOnce) {
  auto cu = Copper();
  struct Case {
    short elementB1, elementB2;
    float minB, maxB;
    int kinds;
  } cases[] = {{29, 29, 2.0f, 2.605f, 1}, {29, 29, 2.0f, 2.62f, 2}, {29, 29, 2.008f, 2.6f, 1},
               {29, 29, 2.02f, 2.6f, 2},  {29, 14, 2.0f, 2.6f, 2},  {14, 29, 2.0f, 2.6f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxB * 1000 + c.minB);
    auto in = CopperPair(cu.get());
    auto set = [](TCrystal* grain, short e1, short e2, float lo, float hi) {
      grain->bondList.DeleteAllBonds();
      auto* b = new TBondData;
      b->firstElement = e1, b->secondElement = e2;
      b->minimumDistance = lo, b->maximumDistance = hi;
      grain->bondList.AddBond(b);
      grain->bondsCreated = true;
    };
    set(in->crystalA, 29, 29, 2.0f, 2.6f);
    set(in->crystalB, c.elementB1, c.elementB2, c.minB, c.maxB);
    in->bondsCreated = false;
    in->CreateBonds();
    EXPECT_TRUE(in->bondsCreated);
    EXPECT_EQ(in->bondList.GetNumberOfBonds(), c.kinds);
    // Made once: a second call changes nothing.
    in->crystalA->bondList.DeleteAllBonds();
    in->CreateBonds();
    EXPECT_EQ(in->bondList.GetNumberOfBonds(), c.kinds);
  }
}

}  // namespace
