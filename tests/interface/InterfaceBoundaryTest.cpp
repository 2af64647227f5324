// Drawing a boundary line over penetrating lattices, moving and turning a
// grain, and the selection of bond kinds.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "crystal/TBondList.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/InterfaceTestSupport.h"

using namespace interfacetest;

namespace {

// Penetrating copper lattices, 50 x 50, drawn at 100 pixels per Angstrom with
// x = 0 at pixel 1000, so that whole pixels land on hundredths of an Angstrom.
std::unique_ptr<TInterface> Penetrating(TCrystal* cu) {
  TInterfaceRecord r;
  r.orientation.drawPenetratingLattices = true;
  auto in = std::make_unique<TInterface>(cu, cu, r);
  in->scale = 100;
  in->viewOrigin = TVector(1000, in->displayHeight / 2, 0);
  return in;
}

// The pixel of an interface point (x, y) under that mapping.
QPoint Pixel(TInterface& in, double x, double y) {
  FPoint p(x, y);
  in.InterfaceToScreen(p);
  return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

TEST(InterfaceBoundary, TheFirstPointMustBeAtOrLeftOfTheBox) {
  auto cu = Copper();
  auto in = Penetrating(cu.get());
  ScriptedMessages().clear();
  in->DefineInterfaceSegment(Pixel(*in, 0.01, 0), false);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "First TPoint must be to the left of cross-section or at boundary !");
  ASSERT_TRUE(in->boundary);
  EXPECT_FALSE(in->boundary->started);
  in->DefineInterfaceSegment(Pixel(*in, 0, 0), false);
  EXPECT_TRUE(in->boundary->started);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST(InterfaceBoundary, ConstrainedSegmentsAreHorizontalOrVerticalAndNeverGoBack) {
  auto cu = Copper();
  auto in = Penetrating(cu.get());
  ScriptedMessages().clear();
  in->DefineInterfaceSegment(Pixel(*in, -1, 2), true);
  in->DefineInterfaceSegment(Pixel(*in, 10, 5), true);  // |dy| < |dx|: horizontal at y = 2
  in->DefineInterfaceSegment(Pixel(*in, 11, -8), true);  // |dy| >= |dx|: vertical, 0.1 A wide
  in->DefineInterfaceSegment(Pixel(*in, 5, -8), true);  // horizontal but backwards
  in->DefineInterfaceSegment(Pixel(*in, 4, -30), false);  // backwards
  const auto& s = in->boundary->segments;
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[0]->y0, 2, 1e-9);
  EXPECT_NEAR(s[0]->y1, 2, 1e-9);
  EXPECT_NEAR(s[0]->x1, 10, 1e-9);
  EXPECT_NEAR(s[1]->x0, 10, 1e-9);
  EXPECT_NEAR(s[1]->x1, 10.1, 1e-9);
  EXPECT_NEAR(s[1]->y1, -8, 1e-9);
  EXPECT_NEAR(s[1]->slope, -100, 1e-3);
  EXPECT_EQ(ScriptedMessages().messages(), (std::vector<QString>{"You cannot backtrack !", "You cannot backtrack !"}));
  // The same x without the constraint also steps 0.1 A.
  in->DefineInterfaceSegment(Pixel(*in, 10, 3), false);
  EXPECT_NEAR(in->boundary->segments.back()->x1, 10.1, 1e-9);
}

// A line reaching the right edge builds the grains once under it and is used
// up; a later press starts a new one.
TEST(InterfaceBoundary, CompletingTheLineBuildsTheGrainsUnderIt) {
  auto cu = Copper();
  auto in = Penetrating(cu.get());
  in->DefineInterfaceSegment(Pixel(*in, -1, 5), false);
  in->DefineInterfaceSegment(Pixel(*in, 25, 5), false);
  EXPECT_EQ(in->latticeDisplayMode, 4);
  in->DefineInterfaceSegment(Pixel(*in, 51, 5), false);
  EXPECT_FALSE(in->boundary);
  EXPECT_EQ(in->latticeDisplayMode, 3);
  const auto a = Grain(*in, 0), b = Grain(*in, 1);
  for (const Pos& p : a) EXPECT_GE(p.y, 5 - 1e-4);
  for (const Pos& p : b) EXPECT_LE(p.y, 5 + 1e-4);
  // Rows n a/2 of the (200) net: A from 5 to 25 (11 rows), B from -25 to 5
  // (16 rows), 28 sites each; no overlap test under a drawn line.
  EXPECT_EQ(a.size(), 11u * 28u);
  EXPECT_EQ(b.size(), 16u * 28u);
  // The options rebuild brings back the straight boundary at y = 0.
  in->penetratingLattices = false;
  in->UpdateInterface();
  EXPECT_EQ(Grain(*in, 0).size(), 392u);
}

// More than a hundred segments are kept and used.
TEST(InterfaceBoundary, ALineOfManySegmentsIsKeptWhole) {
  auto cu = Copper();
  auto in = Penetrating(cu.get());
  in->DefineInterfaceSegment(Pixel(*in, 0, 0), false);
  for (int i = 1; i <= 150; ++i) in->DefineInterfaceSegment(Pixel(*in, i * 0.3, (i % 2) ? 1 : -1), false);
  ASSERT_TRUE(in->boundary);
  EXPECT_EQ(in->boundary->SegmentCount(), 150);
  EXPECT_TRUE(in->CheckIFBoundary(true, 44.9f, 2));
  EXPECT_FALSE(in->CheckIFBoundary(true, 44.9f, -2));
  ScriptedMessages().clear();
  for (int i = 151; i <= 167; ++i) in->DefineInterfaceSegment(Pixel(*in, i * 0.3, 0), false);  // 167: x = 50.1
  EXPECT_FALSE(in->boundary);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  EXPECT_GT(Grain(*in, 0).size(), 300u);
  // The line wiggles by 1 A: no atom lies more than 1 A on the wrong side.
  for (const Pos& p : Grain(*in, 0)) EXPECT_GE(p.y, -1.0001);
  for (const Pos& p : Grain(*in, 1)) EXPECT_LE(p.y, 1.0001);
}

TEST(InterfaceBoundary, DrawingTheLineLeavesTheModelAlone) {
  auto cu = Copper();
  auto in = Penetrating(cu.get());
  QImage image(200, 200, QImage::Format_ARGB32);
  QPainter painter(&image);
  InterfaceBoundary empty;
  empty.Draw(painter, in.get());
  in->DefineInterfaceSegment(Pixel(*in, 0, 0), false);
  in->DefineInterfaceSegment(Pixel(*in, 10, 2), false);
  in->boundary->Draw(painter, in.get());
  EXPECT_EQ(painter.pen().width(), 1);
  EXPECT_EQ(in->boundary->SegmentCount(), 1);
}

TEST(InterfaceGrainMoves, ADiagonalDragMovesTheGrainAlongOneAxis) {
  auto cu = Copper();
  TInterfaceRecord r;
  TInterface in(cu.get(), cu.get(), r);
  in.grabbedCrystal = in.crystalA;
  const double s = in.scale;
  in.ShiftGrain(QPoint(), 30, 10);
  EXPECT_NEAR(in.translationA.x, 30 / s, 1e-9);
  EXPECT_EQ(in.translationA.y, 0);
  in.ShiftGrain(QPoint(), 5, -20);
  EXPECT_NEAR(in.translationA.y, -20 / s, 1e-9);
  EXPECT_NEAR(in.translationA.x, 30 / s, 1e-9);
  EXPECT_EQ(in.translationB.x, 0);
  // A shift by a whole cell shows the same atoms again.
  in.translationA = TVector(0, 0, 0);
  in.UpdateInterface();
  const auto before = Rounded(Grain(in, 0));
  in.ShiftGrain(QPoint(), float(2 * kCu * s), 0);
  EXPECT_EQ(Rounded(Grain(in, 0)), before);
}

TEST(InterfaceGrainMoves, TurnsAddUpModuloWholeTurns) {
  auto cu = Copper();
  TInterfaceRecord r;
  r.view = {20, 20};
  TInterface in(cu.get(), cu.get(), r);
  in.grabbedCrystal = in.crystalA;
  for (double sense : {1.0, -1.0}) {
    in.rotationA = 0;
    const double step = 10 * Pi / 180;
    for (int i = 0; i < 37; ++i) {
      in.previousRotationVector = TVector(1, 0, 0);
      in.rotationVector = TVector(std::cos(step), -sense * std::sin(step), 0);
      in.RotateInterfaceGrains(QPoint(), 0, 0);
    }
    EXPECT_NEAR(in.rotationA, 10 * sense, 1e-3);
    EXPECT_EQ(in.orientation.rotationA, in.rotationA);
  }
  EXPECT_EQ(in.rotationB, 0);
}

TEST(InterfaceBonds, KindsAreGroupedByElementOrientedAndSorted) {
  TInterface in;
  auto add = [&](short z1, short z2, float lo, float hi) {
    auto* b = new TBondData;
    b->firstElement = z1, b->secondElement = z2;
    b->minimumDistance = lo, b->maximumDistance = hi;
    in.bondList.AddBond(b);
  };
  add(29, 29, 2.4f, 2.7f);  // Cu-Cu
  add(8, 29, 1.8f, 2.1f);   // Cu-O written as O-Cu
  add(29, 8, 3.0f, 3.3f);   // a second, longer Cu-O shell
  add(8, 8, 2.6f, 2.9f);    // O-O
  in.SortBonds();
  ASSERT_EQ(in.bondList.GetNumberOfBonds(), 4);
  // Group Cu (the first second element), ascending: Cu-O 2.1, Cu-Cu 2.7, Cu-O 3.3.
  const float maxima[] = {2.1f, 2.7f, 3.3f, 2.9f};
  const short first[] = {29, 29, 29, 8};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(in.bondList.GetBond(i)->maximumDistance, maxima[i]) << i;
    EXPECT_EQ(in.bondList.GetBond(i)->firstElement, first[i]) << i;
  }
  // The nearest shell is drawn; the farther Cu-O shell is not.
  EXPECT_TRUE(in.bondList.GetBond(0)->draw);
  EXPECT_FALSE(in.bondList.GetBond(2)->draw);
}

}  // namespace

namespace {

// Counts the balls and outlines the interface draws, by grain.
class CountingInterface : public TInterface {
 public:
  using TInterface::TInterface;
  int ballsA = 0, ballsB = 0;
  void DrawAtom(QPainter&, SAtom* s) override { (OwnerOf(*s) == crystalA ? ballsA : ballsB)++; }
};

TEST(InterfaceDrawing, HiddenGrainsAndAtomsAreLeftOut) {
  auto cu = Copper();
  TInterfaceRecord r;
  r.view = {20, 20};
  CountingInterface in(cu.get(), cu.get(), r);
  const int a = int(Grain(in, 0).size()), b = int(Grain(in, 1).size());
  QImage image(880, 657, QImage::Format_ARGB32);
  QPainter painter(&image);
  in.Draw2DScreenBalls(painter);
  EXPECT_EQ(in.ballsA, a);
  EXPECT_EQ(in.ballsB, b);
  in.showCrystalB = false;
  in.ballsA = in.ballsB = 0;
  in.Draw2DScreenBalls(painter);
  EXPECT_EQ(in.ballsA, a);
  EXPECT_EQ(in.ballsB, 0);
  // A hidden atom is drawn only while polyhedra are shown; a removed one never.
  in.screenAtoms[0].SetDrawingState(kDrawHidden);
  in.screenAtoms[1].SetDrawingState(kDrawCut);
  in.showCrystalB = true;
  in.ballsA = in.ballsB = 0;
  in.Draw2DScreenBalls(painter);
  EXPECT_EQ(in.ballsA + in.ballsB, a + b - 2);
  in.showPolyhedra = true;
  in.ballsA = in.ballsB = 0;
  in.Draw2DScreenBalls(painter);
  EXPECT_EQ(in.ballsA + in.ballsB, a + b - 1);
}

TEST(InterfaceBoundary, ABareInterfaceBuildsNothingUnderALine) {
  TInterface in;
  in.scale = 10;
  in.viewExtent[0] = 5;
  in.DefineInterfaceSegment(QPoint(0, 300), false);
  in.DefineInterfaceSegment(QPoint(int(in.viewOrigin.x) + 100, 300), false);
  EXPECT_EQ(in.screenAtomCount, 0);
}

}  // namespace

namespace {

// A drag with no grain under the press changes nothing and keeps edits.
TEST(InterfaceGrainMoves, NothingGrabbedMovesNothing) {
  auto cu = Copper();
  TInterfaceRecord r;
  r.view = {20, 20};
  TInterface in(cu.get(), cu.get(), r);
  in.screenAtoms[3].SetDrawingState(kDrawCut);
  in.grabbedCrystal = nullptr;
  in.ShiftGrain(QPoint(), 40, 0);
  in.rotationVector = TVector(0, 1, 0);
  in.previousRotationVector = TVector(1, 0, 0);
  in.RotateInterfaceGrains(QPoint(), 0, 0);
  EXPECT_EQ(in.translationA.x, 0);
  EXPECT_EQ(in.rotationA, 0);
  EXPECT_EQ(in.screenAtoms[3].drawingState, kDrawCut);
}

TEST(InterfaceReadOut, CoordinatesOfTheAtomUnderThePoint) {
  auto cu = Copper();
  TInterfaceRecord r;
  r.view = {20, 20};
  TInterface in(cu.get(), cu.get(), r);
  // Clicks reach atoms as drawn: give them the radius a drawing gives.
  for (int i = 0; i < in.screenAtomCount; ++i) in.screenAtoms[i].screenRadius = 5;
  const SAtom& top = in.screenAtoms[in.screenAtomCount - 1];
  ScriptedMessages().clear();
  in.DisplayIFCoordinates(QPoint(int(std::lround(top.screenX)), int(std::lround(top.screenY))));
  char expected[120];
  std::snprintf(expected, sizeof expected, "Element: 'Cu', IF Coord.: x = %.2fA\ty = %.2fA\tz = %.2fA\n", top.viewX,
                top.viewY, top.viewZ);
  EXPECT_TRUE(ScriptedMessages().log.startsWith(expected)) << ScriptedMessages().log.toStdString();
}

}  // namespace
