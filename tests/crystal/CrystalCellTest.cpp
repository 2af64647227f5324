// Cell metric, reciprocal cell, frames and lattice-vector geometry, checked
// against the textbook relations computed here independently of the crystal
// code (reciprocal vectors as cross products of the direct ones).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

using Vec = std::array<double, 3>;

Vec Cross(const Vec& p, const Vec& q) {
  return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}
double Dot(const Vec& p, const Vec& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
double Norm(const Vec& p) { return std::sqrt(Dot(p, p)); }
double AngleDeg(const Vec& p, const Vec& q) { return std::acos(Dot(p, q) / (Norm(p) * Norm(q))) * 180.0 / M_PI; }

// Direct lattice vectors of a cell (a along x, b in the x-y plane), built from
// the angles alone.
std::array<Vec, 3> DirectVectors(const Cell& cell) {
  double al = cell.alpha * M_PI / 180, be = cell.beta * M_PI / 180, ga = cell.gamma * M_PI / 180;
  Vec va{cell.a, 0, 0};
  Vec vb{cell.b * std::cos(ga), cell.b * std::sin(ga), 0};
  double cx = cell.c * std::cos(be);
  double cy = cell.c * (std::cos(al) - std::cos(be) * std::cos(ga)) / std::sin(ga);
  double cz = std::sqrt(cell.c * cell.c - cx * cx - cy * cy);
  return {va, vb, Vec{cx, cy, cz}};
}

struct Reciprocal {
  double aStar, bStar, cStar, alphaStar, betaStar, gammaStar, volume, recipVolume;
};

// a* = (b x c) / V and cyclically; the angles between the reciprocal vectors.
Reciprocal ReciprocalOf(const Cell& cell) {
  auto d = DirectVectors(cell);
  double V = Dot(d[0], Cross(d[1], d[2]));
  Vec as = Cross(d[1], d[2]), bs = Cross(d[2], d[0]), cs = Cross(d[0], d[1]);
  for (auto* v : {&as, &bs, &cs})
    for (double& x : *v) x /= V;
  return {Norm(as), Norm(bs), Norm(cs), AngleDeg(bs, cs), AngleDeg(cs, as), AngleDeg(as, bs), V,
          Dot(as, Cross(bs, cs))};
}

struct CellCase {
  const char* name;
  Cell cell;
};

const std::vector<CellCase>& CellCases() {
  static const std::vector<CellCase> cases = {
      {"cubic", {4, 4, 4, 90, 90, 90}},
      {"tetragonal", {3.8, 3.8, 9.1, 90, 90, 90}},
      {"orthorhombic", {5.1, 6.3, 7.2, 90, 90, 90}},
      {"hexagonal", {3.2, 3.2, 5.2, 90, 90, 120}},
      {"monoclinic", {5.1, 6.3, 7.2, 90, 101.3, 90}},
      {"alpha110", {5, 5, 5, 110, 90, 90}},
      {"triclinic", {5.1, 6.3, 7.2, 72.5, 101.3, 84.7}},
      {"triclinic2", {7.9, 8.4, 9.3, 103.1, 96.7, 117.2}},
      {"rhombohedral", {5.0, 5.0, 5.0, 55, 55, 55}},
  };
  return cases;
}

class ReciprocalCell : public ::testing::TestWithParam<size_t> {};

TEST_P(ReciprocalCell, MatchesCrossProductsOfTheDirectVectors) {
  const CellCase& c = CellCases()[GetParam()];
  auto crystal = MakeCrystal(c.cell, 1, {{29, 0, 0, 0}});
  Reciprocal r = ReciprocalOf(c.cell);
  // Single-precision intermediates in the crystal code: relative 1e-5.
  EXPECT_NEAR(crystal->volume, r.volume, 1e-5 * r.volume) << c.name;
  EXPECT_NEAR(crystal->aStar, r.aStar, 1e-5 * r.aStar) << c.name;
  EXPECT_NEAR(crystal->bStar, r.bStar, 1e-5 * r.bStar) << c.name;
  EXPECT_NEAR(crystal->cStar, r.cStar, 1e-5 * r.cStar) << c.name;
  EXPECT_NEAR(crystal->alphaStar * 180 / M_PI, r.alphaStar, 1e-3) << c.name;
  EXPECT_NEAR(crystal->betaStar * 180 / M_PI, r.betaStar, 1e-3) << c.name;
  EXPECT_NEAR(crystal->gammaStar * 180 / M_PI, r.gammaStar, 1e-3) << c.name;
  EXPECT_NEAR(crystal->recipVolume, 1.0 / r.volume, 1e-5 / r.volume) << c.name;
  EXPECT_NEAR(crystal->cosAlphaStar, std::cos(r.alphaStar * M_PI / 180), 1e-5) << c.name;
  EXPECT_NEAR(crystal->sinGammaStar, std::sin(r.gammaStar * M_PI / 180), 1e-5) << c.name;
}

// Cell coordinates to Cartesian ones are the product with the transpose of
// tMatrix, bit for bit as the full matrix product gives it, for points in and
// out of the cell, with and without the translation.
TEST_P(ReciprocalCell, CartesianIsTheProductWithTheTransposeBitForBit) {
  const CellCase& c = CellCases()[GetParam()];
  auto crystal = MakeCrystal(c.cell, 1, {{29, 0, 0, 0}});
  crystal->tMatrix(3, 0) = 0.25, crystal->tMatrix(3, 2) = -1.5;  // a translation row, to see it taken along
  TMatrix transposed;
  TransposeMatrix(crystal->tMatrix, transposed);
  const TVector points[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {0.123456789, -0.987654321, 0.5, 0}, {-3.7, 12.25, 1e-9, 1},
                            {1.0 / 3, 2.0 / 3, 0.1, 0}};
  for (const TVector& point : points) {
    TVector got = point;
    crystal->ConvertFromRelativeABCCoordinatesToXYZCoordinates(got);
    const TVector want = transposed * point;
    EXPECT_EQ(std::memcmp(&got.x, &want.x, sizeof(double)), 0) << c.name;
    EXPECT_EQ(std::memcmp(&got.y, &want.y, sizeof(double)), 0) << c.name;
    EXPECT_EQ(std::memcmp(&got.z, &want.z, sizeof(double)), 0) << c.name;
    EXPECT_EQ(std::memcmp(&got.t, &want.t, sizeof(double)), 0) << c.name;
  }
}

TEST_P(ReciprocalCell, TMatrixRowsAreTheDirectVectorsAndTheMetricTheirProducts) {
  const CellCase& c = CellCases()[GetParam()];
  auto crystal = MakeCrystal(c.cell, 1, {{29, 0, 0, 0}});
  auto d = DirectVectors(c.cell);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      EXPECT_NEAR(crystal->tMatrix(row, col), d[row][col], 1e-5) << c.name << " T " << row << col;
      EXPECT_NEAR(crystal->metricTensor(row, col), Dot(d[row], d[col]), 1e-4 * (1 + std::fabs(Dot(d[row], d[col]))))
          << c.name << " G " << row << col;
    }
  // A lattice vector's length from the direct metric equals its Cartesian length.
  TVector r(1, -2, 3);
  Vec cart{d[0][0] - 2 * d[1][0] + 3 * d[2][0], d[0][1] - 2 * d[1][1] + 3 * d[2][1], -2 * d[1][2] + 3 * d[2][2]};
  EXPECT_NEAR(crystal->LengthOfRealVector(r), Norm(cart), 1e-6 * Norm(cart)) << c.name;
  TVector x = crystal->xyzVector(r);
  EXPECT_NEAR(x.x, cart[0], 1e-5);
  EXPECT_NEAR(x.y, cart[1], 1e-5);
  EXPECT_NEAR(x.z, cart[2], 1e-5);
  // |g| of (h k l) is 1 / d(hkl): the spacing of the planes, from the direct vectors.
  Reciprocal rec = ReciprocalOf(c.cell);
  TVector g(1, 2, -1);
  auto as = Cross(d[1], d[2]), bs = Cross(d[2], d[0]), cs = Cross(d[0], d[1]);
  double V = rec.volume;
  Vec gc{(as[0] + 2 * bs[0] - cs[0]) / V, (as[1] + 2 * bs[1] - cs[1]) / V, (as[2] + 2 * bs[2] - cs[2]) / V};
  EXPECT_NEAR(crystal->LengthOfRecipVector(g), Norm(gc), 1e-5 * Norm(gc)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cells, ReciprocalCell, ::testing::Range<size_t>(0, CellCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return CellCases()[info.param].name; });

TEST(CellMetric, CubicFourAngstrom) {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  EXPECT_DOUBLE_EQ(crystal->aStar, 0.25);
  EXPECT_DOUBLE_EQ(crystal->bStar, 0.25);
  EXPECT_DOUBLE_EQ(crystal->cStar, 0.25);
  EXPECT_DOUBLE_EQ(crystal->recipVolume, 1.0 / 64);
  EXPECT_EQ(crystal->cosAlphaStar, 0.0);
  EXPECT_EQ(crystal->cosGammaStar, 0.0);
  TVector r(1, 1, 0), g(1, 1, 1);
  EXPECT_NEAR(crystal->LengthOfRealVector(r), 4 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(crystal->LengthOfRecipVector(g), std::sqrt(3.0) / 4, 1e-12);
}

TEST(CellMetric, HexagonalReciprocalCell) {
  const double a = 3.2;
  auto crystal = MakeCrystal({a, a, 5.2, 90, 90, 120}, 1, {{29, 0, 0, 0}});
  EXPECT_NEAR(crystal->aStar, 2 / (a * std::sqrt(3.0)), 1e-6);
  EXPECT_NEAR(crystal->bStar, 2 / (a * std::sqrt(3.0)), 1e-6);
  EXPECT_NEAR(crystal->cStar, 1 / 5.2, 1e-7);
  EXPECT_NEAR(crystal->gammaStar * 180 / M_PI, 60.0, 1e-4);
  EXPECT_NEAR(crystal->tMatrix(1, 0), -a / 2, 1e-6);
  EXPECT_NEAR(crystal->tMatrix(1, 1), a * std::sqrt(3.0) / 2, 1e-6);
  EXPECT_NEAR(crystal->tMatrix(1, 2), 0.0, 1e-12);
  TVector g1(1, 0, 0), g2(0, 1, 0);
  EXPECT_NEAR(crystal->AngleBetweenReflections(g1, g2), 60.0, 1e-4);
}

TEST(CellMetric, AlmostRightAnglesKeepTheirCosineInTheFrames) {
  // 89.6 degrees: the cosine 0.00698 stays, so the b+c diagonal has the length the
  // law of cosines gives: sqrt(16 + 16 + 2 * 16 * cos 89.6) = 5.6764.
  auto crystal = MakeCrystal({4, 4, 4, 89.6, 90, 90}, 1, {{29, 0, 0, 0}});
  EXPECT_NEAR(crystal->metricTensor(1, 2), 16 * std::cos(89.6 * M_PI / 180), 1e-5);
  TVector diagonal(0, 1, 1, 0);
  crystal->ConvertFromRelativeABCCoordinatesToXYZCoordinates(diagonal);
  double length = std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z);
  EXPECT_NEAR(length, std::sqrt(32 + 32 * std::cos(89.6 * M_PI / 180)), 1e-5);
  EXPECT_GT(std::fabs(crystal->cosAlphaStar), 1e-3);
  // A monoclinic cell of beta 90.41 (a and c 8 A): a+c is 0.04 A longer than at 90.
  auto monoclinic = MakeCrystal({8, 5, 8, 90, 90.41, 90}, 1, {{29, 0, 0, 0}});
  TVector ac(1, 0, 1, 0);
  monoclinic->ConvertFromRelativeABCCoordinatesToXYZCoordinates(ac);
  EXPECT_NEAR(std::sqrt(ac.x * ac.x + ac.y * ac.y + ac.z * ac.z),
              std::sqrt(128 - 128 * std::cos(89.59 * M_PI / 180)), 1e-5);
  // 90.0005 degrees takes the rectangular shortcut: exact reciprocal values.
  auto nearly = MakeCrystal({4, 4, 4, 90.0005, 90, 90}, 1, {{29, 0, 0, 0}});
  EXPECT_DOUBLE_EQ(nearly->aStar, 0.25);
  EXPECT_EQ(nearly->cosAlphaStar, 0.0);
}

TEST(CellMetric, ZoneAxisAlongTheViewTurnsTheBlock) {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  TVector zone(0, 0, 1);
  crystal->SetTransformationMatrix(zone);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(crystal->disRotMatrix(r, c), r == c ? 1.0 : 0.0, 1e-7);
  // Down [100] the a axis becomes the depth axis: c ends up in the screen plane.
  TVector zoneA(1, 0, 0);
  crystal->SetTransformationMatrix(zoneA);
  TVector along = crystal->abcToXYZMatrix * TVector(1, 0, 0, 0);
  EXPECT_NEAR(std::fabs(along.z), 4.0, 1e-5);
  EXPECT_NEAR(along.x, 0.0, 1e-5);
  EXPECT_NEAR(along.y, 0.0, 1e-5);
  // The scale fits the block into 85 % of the drawing: (4 + 2) A over 620 px.
  crystal->SetTransformationMatrix(zone);
  EXPECT_NEAR(crystal->scale, 620 * 0.85 / 6.0, 1e-3);
}

TEST(CellMetric, OrientationRelationshipToleratesLessThanATenthOfADegree) {
  auto cubic = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  auto tilted = MakeCrystal({4, 4, 4, 90, 90, 90.09}, 1, {{29, 0, 0, 0}});
  auto further = MakeCrystal({4, 4, 4, 90, 90, 90.2}, 1, {{29, 0, 0, 0}});
  TVector g1(1, 0, 0), g2(0, 1, 0);
  EXPECT_TRUE(PossibleOrientationRelationship(cubic.get(), g1, g2, tilted.get(), g1, g2));
  EXPECT_FALSE(PossibleOrientationRelationship(cubic.get(), g1, g2, further.get(), g1, g2));
  // Parallel reflections: 0 degrees, never NaN.
  TVector g3(2, 0, 0);
  EXPECT_NEAR(cubic->AngleBetweenReflections(g1, g3), 0.0, 1e-6);
}

TEST(CellMetric, DirectAndReciprocalComponentsConvertBothWays) {
  auto crystal = MakeCrystal({5.1, 6.3, 7.2, 72.5, 101.3, 84.7}, 1, {{29, 0, 0, 0}});
  TVector r(1, 2, 3), g, back;
  crystal->RlToRecipVector(r, g);
  crystal->RecipToRlVector(g, back);
  EXPECT_NEAR(back.x, 1, 1e-4);
  EXPECT_NEAR(back.y, 2, 1e-4);
  EXPECT_NEAR(back.z, 3, 1e-4);
  // The real zone of a reciprocal vector is parallel to it: r = G^-1 g scaled.
  TVector h(0, 0, 1);
  crystal->CalculateRealZoneFromReciprocal(h);
  TVector xyz = crystal->xyzVector(h);
  // Perpendicular to the a-b plane: no component along a or b.
  TVector unitA(1, 0, 0), unitB(0, 1, 0);
  TVector aAxis = crystal->xyzVector(unitA), bAxis = crystal->xyzVector(unitB);
  EXPECT_NEAR((xyz ^ aAxis) / (xyz.length() * aAxis.length()), 0.0, 1e-4);
  EXPECT_NEAR((xyz ^ bAxis) / (xyz.length() * bAxis.length()), 0.0, 1e-4);
}

TEST(CellMetric, ImpossibleCellsGiveAMessageAndNoInfinities) {
  struct Bad {
    const char* name;
    Cell cell;
  };
  const Bad cases[] = {
      {"zero edge", {0, 4, 4, 90, 90, 90}},
      {"negative edge", {4, -4, 4, 90, 90, 90}},
      {"angles that close no cell", {4, 4, 4, 170, 10, 90}},
      {"flat angle", {4, 4, 4, 90, 90, 180}},
  };
  for (const Bad& bad : cases) {
    ScriptedMessages().clear();
    auto crystal = MakeCrystal(bad.cell, 225, {{29, 0, 0, 0}});
    EXPECT_FALSE(crystal->HasValidCell()) << bad.name;
    for (double v : {crystal->aStar, crystal->bStar, crystal->cStar, crystal->recipVolume, crystal->volume,
                     double(crystal->scale)})
      EXPECT_TRUE(std::isfinite(v)) << bad.name;
    for (double v : crystal->tMatrix.m) EXPECT_TRUE(std::isfinite(v)) << bad.name;
    EXPECT_EQ(crystal->numCellAtoms, 0) << bad.name;
    auto messages = ScriptedMessages().messages();
    ASSERT_EQ(messages.size(), 1u) << bad.name;
    EXPECT_TRUE(messages[0].contains("not valid")) << bad.name;
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      EXPECT_TRUE(std::isfinite(crystal->screenAtoms[i].screenX)) << bad.name;
    }
  }
}

}  // namespace
