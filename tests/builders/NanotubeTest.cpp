// Nanotube geometry against the standard zone-folding relations of a rolled
// honeycomb sheet (a = sqrt(3) x 1.42 A): d = a sqrt(S) / pi, T = sqrt(3) a sqrt(S) / d_R,
// 4 S / d_R atoms per period, and the C-C bond of 1.42 A kept on the wall.
#include <gtest/gtest.h>

#include <cmath>

#include "builders/Nanotube.h"
#include "crystal/TCrystal.h"

namespace {

CarbonNanotubeParameters OneWall(int n, int m, int repeats, int z1 = 6, int z2 = 6) {
  CarbonNanotubeParameters p;
  p.chiralN[0] = n;
  p.chiralM[0] = m;
  p.axialRepeats[0] = repeats;
  p.subLatticeType1[0] = z1;
  p.subLatticeType2[0] = z2;
  return p;
}

std::vector<NanotubeAtomSite> Sites(const CarbonNanotubeParameters& p) {
  std::vector<NanotubeAtomSite> sites;
  QString error;
  EXPECT_TRUE(GenerateNanotubeSites(p, &sites, &error)) << error.toStdString();
  return sites;
}

double Distance(const NanotubeAtomSite& a, const NanotubeAtomSite& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

TEST(NanotubeGeometry, DiameterPeriodAndAtomsPerPeriod) {
  const struct {
    int n, m;
    double diameter, period;
    long atoms;
  } cases[] = {{20, 10, 20.71, 11.27, 280}, {10, 10, 13.56, 2.46, 40}, {10, 0, 7.83, 4.26, 40},
               {6, 5, 7.47, 40.64, 364},    {5, 5, 6.78, 2.46, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.n << "," << c.m << ")");
    NanotubeGeometry g = NanotubeGeometryOf(c.n, c.m);
    ASSERT_TRUE(g.valid);
    EXPECT_NEAR(2 * g.radius, c.diameter, 0.006);
    EXPECT_NEAR(g.period, c.period, 0.006);
    EXPECT_EQ(g.atomsPerPeriod, c.atoms);
  }
  NanotubeGeometry def = NanotubeGeometryOf(20, 10);
  EXPECT_NEAR(def.radius, 10.3566, 1e-4);
  EXPECT_EQ(def.divisor, 10);
  EXPECT_EQ(def.t1, 4);
  EXPECT_EQ(def.t2, 5);
  EXPECT_NEAR(def.chiralAngleDegrees, 19.1066, 1e-4);
  EXPECT_NEAR(NanotubeGeometryOf(10, 0).radius, 3.9144, 1e-4);
}

// L periods and the closing ring: both end rings present, the seam taken once,
// every atom on the cylinder and every atom away from the ends three-bonded.
TEST(NanotubeSites, DistinctAtomsOnTheCylinderWithThreeBonds) {
  const struct {
    int n, m, repeats;
    size_t atoms;
  } cases[] = {{20, 10, 2, 570}, {10, 0, 2, 90}, {10, 10, 2, 100}, {6, 5, 1, 365}, {5, 5, 3, 70}, {10, 0, 1, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.n << "," << c.m << ") L" << c.repeats);
    std::vector<NanotubeAtomSite> sites = Sites(OneWall(c.n, c.m, c.repeats));
    ASSERT_EQ(sites.size(), c.atoms);
    NanotubeGeometry g = NanotubeGeometryOf(c.n, c.m);
    double zmax = 0;
    for (const auto& s : sites) {
      EXPECT_NEAR(std::hypot(s.x, s.y), g.radius, 1e-3);
      zmax = std::max(zmax, s.z);
    }
    EXPECT_NEAR(zmax, c.repeats * g.period, 1e-6);
    for (size_t i = 0; i < sites.size(); ++i) {
      int bonded = 0;
      for (size_t j = 0; j < sites.size(); ++j) {
        if (i == j) continue;
        double d = Distance(sites[i], sites[j]);
        ASSERT_GT(d, 1.0) << "atoms " << i << " and " << j;
        if (d < 1.6) {
          EXPECT_GE(d, 1.40);
          EXPECT_LE(d, 1.43);
          ++bonded;
        }
      }
      if (sites[i].z > 1.5 && sites[i].z < zmax - 1.5) EXPECT_EQ(bonded, 3) << "atom " << i;
    }
  }
}

TEST(NanotubeSites, BoronNitrideAlternatesAroundEveryHexagon) {
  std::vector<NanotubeAtomSite> sites = Sites(OneWall(10, 10, 2, 5, 7));
  for (const auto& b : sites) {
    if (b.element != 5 || b.z < 1.5 || b.z > 2 * NanotubeGeometryOf(10, 10).period - 1.5) continue;
    int nitrogens = 0, borons = 0;
    for (const auto& o : sites)
      if (&o != &b && Distance(b, o) < 1.6) (o.element == 7 ? nitrogens : borons)++;
    EXPECT_EQ(nitrogens, 3);
    EXPECT_EQ(borons, 0);
  }
}

// Three walls spaced by the primitive (2,1) step of the (20,10) tube.
TEST(NanotubeSites, ConcentricWallsAndWallPlacement) {
  CarbonNanotubeParameters p;
  p.wallCount = 3;
  const int dn[] = {0, 8, 16}, dm[] = {0, 4, 8};
  const double radii[] = {10.3566, 14.4993, 18.6419};
  for (int w = 0; w < 3; ++w) {
    p.deltaN[w] = dn[w];
    p.deltaM[w] = dm[w];
  }
  std::vector<NanotubeAtomSite> sites = Sites(p);
  int perWall[3] = {0, 0, 0};
  for (const auto& s : sites) {
    double r = std::hypot(s.x, s.y);
    int w = 0;
    while (w < 3 && std::abs(r - radii[w]) > 1e-3) ++w;
    ASSERT_LT(w, 3) << "radius " << r;
    ++perWall[w];
  }
  EXPECT_EQ(perWall[0], 570);
  EXPECT_EQ(perWall[1], 2 * 4 * 1372 / 14 + 14);  // (28,14): d_R = 14
  EXPECT_GT(perWall[2], perWall[1]);

  // A second copy of the tube turned by 90 degrees and raised by 1.5 A.
  CarbonNanotubeParameters q;
  q.wallCount = 2;
  q.wallRotation[1] = 90;
  q.wallTranslation[1] = 1.5f;
  std::vector<NanotubeAtomSite> two = Sites(q);
  ASSERT_EQ(two.size(), 2 * 570u);
  for (size_t i = 0; i < 570; ++i) {
    const auto& a = two[i];
    const auto& b = two[570 + i];
    EXPECT_NEAR(b.x, -a.y, 1e-9);
    EXPECT_NEAR(b.y, a.x, 1e-9);
    EXPECT_NEAR(b.z, a.z + 1.5, 1e-6);
  }
  EXPECT_EQ(NanotubeName(q).toStdString(), "C-C Nanotube20_10");
  q.subLatticeType1[1] = 5;
  q.subLatticeType2[1] = 7;
  EXPECT_EQ(NanotubeName(q).toStdString(), "B-N Nanotube20_10");
}

TEST(NanotubeSites, RecordsThatMakeNoTubeAreRefused) {
  const struct {
    const char* what;
    int n, m, walls, z1, repeats;
  } cases[] = {{"n = m = 0", 0, 0, 1, 6, 2},      {"2m + n below 1", 3, -2, 1, 6, 2},
               {"no walls", 20, 10, 0, 6, 2},     {"21 walls", 20, 10, 21, 6, 2},
               {"huge wall count", 20, 10, 2147483647, 6, 2},
               {"element 0", 20, 10, 1, 0, 2},    {"element 200", 20, 10, 1, 200, 2},
               {"no repeats", 20, 10, 1, 6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CarbonNanotubeParameters p = OneWall(c.n, c.m, c.repeats, c.z1, 6);
    p.wallCount = c.walls;
    std::vector<NanotubeAtomSite> sites;
    QString error;
    EXPECT_FALSE(GenerateNanotubeSites(p, &sites, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(BuildCarbonNanotubeCrystal(p, &error), nullptr);
  }
}

TEST(NanotubeCrystal, DefaultTubeBecomesANamedCrystal) {
  QString error;
  TCrystal* crystal = BuildCarbonNanotubeCrystal(CarbonNanotubeParameters(), &error);
  ASSERT_NE(crystal, nullptr);
  EXPECT_EQ(crystal->numBasisAtoms, 570);
  EXPECT_EQ(QString(crystal->name).toStdString(), "C-C Nanotube20_10");
  // The cell spans the tube plus 2 A on each side.
  EXPECT_NEAR(crystal->c, 2 * 11.2709 + 4, 1e-3);
  delete crystal;
}
