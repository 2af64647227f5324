// The crystal's display rotation: turns about the screen axes, key steps, drags
// with and without Shift, the tilt bookkeeping and the viewing-direction text.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cmath>
#include <cstdio>

#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// An orthorhombic cell with a, b, c along x, y, z, so the viewing direction
// shows which axis looks at the viewer.
std::unique_ptr<TCrystal> Orthorhombic() {
  auto c = MakeCrystal({3, 4, 5, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  c->CreateView(1, 1, 1);
  c->SetTransformationMatrix(c->zoneAxis);
  c->CreateUnitCellViewAtoms();
  c->disRotMatrix = TMatrix();
  c->UpdateViewAtoms();
  return c;
}

// The three numbers of "Crystal [uvw] = [u,v,w]".
bool ParseUvw(const char* text, double uvw[3]) {
  return std::sscanf(text, "Crystal [uvw] = [%lf,%lf,%lf]", &uvw[0], &uvw[1], &uvw[2]) == 3;
}

TEST(DisplayRotation, QuarterTurnsBringTheCellAxesToTheViewer) {
  struct Case {
    double angle;
    TypeRotAxis axis;
    double uvw[3];  // the lattice vectors' components along the viewing direction
  } cases[] = {
      {0, kRotXAxis, {0, 0, 5}},     // looking down c
      {90, kRotYAxis, {-3, 0, 0}},   // a quarter turn about y shows a
      {-90, kRotYAxis, {3, 0, 0}},
      {90, kRotXAxis, {0, 4, 0}},    // about x shows b
      {180, kRotXAxis, {0, 0, -5}},  // and half a turn the back of c
  };
  for (const Case& c : cases) {
    auto crystal = Orthorhombic();
    crystal->Rotate(c.angle, c.axis);
    double uvw[3];
    ASSERT_TRUE(ParseUvw(crystal->info->text, uvw)) << crystal->info->text;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(uvw[i], c.uvw[i], 0.05) << c.angle << " axis " << c.axis;
  }
}

TEST(DisplayRotation, TiltsDropWholeTurnsTowardZero) {
  struct Case {
    float start;
    double angle;
    TypeRotAxis axis;
    float x, y;
  } cases[] = {
      {355, 10, kRotXAxis, 5, 0},      // 365 -> 5
      {-355, -10, kRotXAxis, -5, 0},   // -365 -> -5
      {355, 10, kRotYAxis, 355, 10},   // only the y tilt moves
      {355, -1, kRotZAxis, 355, 0},    // z changes no tilt
  };
  for (const Case& c : cases) {
    auto crystal = Orthorhombic();
    crystal->rotationAngleX = c.start;
    crystal->Rotate(c.angle, c.axis);
    EXPECT_FLOAT_EQ(crystal->rotationAngleX, c.x);
    EXPECT_FLOAT_EQ(crystal->rotationAngleY, c.y);
  }
}

TEST(DisplayRotation, TurnsAboutZAndUnknownAxesStillRewriteTheText) {
  for (int axis : {2, 4}) {
    auto crystal = Orthorhombic();
    crystal->info->SetText("old");
    TMatrix before = crystal->disRotMatrix;
    crystal->Rotate(-1, TypeRotAxis(axis));
    double uvw[3];
    EXPECT_TRUE(ParseUvw(crystal->info->text, uvw)) << crystal->info->text;
    EXPECT_NEAR(uvw[2], 5, 1e-3);  // a turn about the line of sight keeps it
    bool turned = std::fabs(crystal->disRotMatrix(0, 1) - before(0, 1)) > 1e-3;
    EXPECT_EQ(turned, axis == 2);
    EXPECT_NEAR(crystal->disRotMatrix(0, 1), axis == 2 ? std::sin(-1 * kDeg) : 0, 1e-6);
  }
}

TEST(DisplayRotation, KeyStepsTurnHalfADegreeAboutYThenX) {
  auto crystal = Orthorhombic();
  crystal->info->SetText("old");
  crystal->Rotate(short(0), short(0), false);
  double uvw[3];
  EXPECT_TRUE(ParseUvw(crystal->info->text, uvw));  // rewritten even without a turn
  crystal->Rotate(short(3), short(2), false);
  EXPECT_FLOAT_EQ(crystal->rotationAngleY, 1.5f);
  EXPECT_FLOAT_EQ(crystal->rotationAngleX, 1.0f);
  // The screen normal after 1.5 degrees about y and then 1 about x.
  const double a = 1.5 * kDeg, b = 1.0 * kDeg;
  EXPECT_NEAR(crystal->disRotMatrix(0, 2), -std::sin(a) * std::cos(b), 1e-6);
  EXPECT_NEAR(crystal->disRotMatrix(1, 2), std::sin(b), 1e-6);
  EXPECT_NEAR(crystal->disRotMatrix(2, 2), std::cos(a) * std::cos(b), 1e-6);
  auto z = Orthorhombic();
  z->Rotate(short(3), short(1), true);  // (3 - 1) x 0.5 = 1 degree about z
  EXPECT_NEAR(z->disRotMatrix(0, 1), std::sin(kDeg), 1e-6);
  EXPECT_FLOAT_EQ(z->rotationAngleX, 0);
  EXPECT_FLOAT_EQ(z->rotationAngleY, 0);
}

QMouseEvent Drag(double x, double y, Qt::KeyboardModifiers m) {
  return QMouseEvent(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::LeftButton, m);
}

TEST(DisplayRotation, DragWithoutShiftTurnsLikeTheKeys) {
  auto drag = Orthorhombic(), keys = Orthorhombic();
  drag->lastMouseX = 100;
  drag->lastMouseY = 50;
  QMouseEvent e = Drag(103.2, 51.6, Qt::NoModifier);  // rounds to 3 right, 2 down
  drag->Rotate(&e);
  keys->Rotate(short(3), short(2), false);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(drag->disRotMatrix(i, j), keys->disRotMatrix(i, j), 1e-12);
  EXPECT_EQ(drag->lastMouseX, 103);
  EXPECT_EQ(drag->lastMouseY, 52);
  EXPECT_STREQ(drag->info->text, keys->info->text);
}

TEST(DisplayRotation, ShiftDragTurnsByTheAngleSweptAboutTheCentre) {
  struct Case {
    QPointF from, to;  // relative to the screen centre
    double turn;       // degrees about the screen normal
  } cases[] = {
      {{10, 0}, {20, 0}, 0},      // along a line through the centre: no sweep
      {{10, 0}, {-20, 0}, 0},     // through the centre and out the far side
      {{10, 0}, {0, 10}, -90},    // a quarter sweep
      {{0, 10}, {10, 0}, 90},
      {{10, 0}, {10, 10}, -45},
      {{10, 0}, {0, 0}, 0},       // at the centre itself: no turn, no NaN
  };
  for (const Case& c : cases) {
    auto crystal = Orthorhombic();
    double cx = crystal->rotationCenter[0], cy = crystal->rotationCenter[1];
    crystal->previousRotationVector = TVector(c.from.x(), c.from.y(), 0, 0);
    crystal->lastMouseX = inear(cx + c.from.x());
    crystal->lastMouseY = inear(cy + c.from.y());
    QMouseEvent e = Drag(cx + c.to.x(), cy + c.to.y(), Qt::ShiftModifier);
    crystal->Rotate(&e);
    EXPECT_NEAR(crystal->disRotMatrix(0, 1), std::sin(c.turn * kDeg), 1e-5) << c.to.x() << "," << c.to.y();
    EXPECT_NEAR(crystal->disRotMatrix(0, 0), std::cos(c.turn * kDeg), 1e-5);
    EXPECT_FLOAT_EQ(crystal->rotationAngleX, 0);
  }
}

TEST(DisplayRotation, TurnAboutAVectorLeavesTextAndTilts) {
  auto crystal = Orthorhombic();
  crystal->info->SetText("kept");
  TVector axis(0, 0, 2, 0);  // not normalised
  crystal->Rotate(axis, 30.0);
  EXPECT_STREQ(crystal->info->text, "kept");
  EXPECT_NEAR(crystal->disRotMatrix(1, 0), std::sin(30 * kDeg), 1e-6);
  EXPECT_FLOAT_EQ(crystal->rotationAngleX, 0);
}

TEST(DisplayRotation, FreeFunctionAppliesTheSameTurns) {
  TMatrix m;
  SetDisplayRotationMatrix(m, kRotXAxis, float(30 * kDeg));
  EXPECT_NEAR(m(1, 2), 0.5, 1e-6);
  EXPECT_NEAR(m(2, 1), -0.5, 1e-6);
  SetDisplayRotationMatrix(m, kRotXAxis, float(-30 * kDeg));
  EXPECT_NEAR(m(1, 2), 0, 1e-6);
  TMatrix d;
  SetDisplayRotationMatrix(d, kRotDiagonal, 1.0f);
  EXPECT_EQ(d(0, 0), 1.0);
  EXPECT_EQ(d(0, 1), 0.0);
}

}  // namespace
