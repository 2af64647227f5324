// Nanotube geometry against the standard zone-folding relations of a rolled
// honeycomb sheet (a = sqrt(3) x 1.42 A): d = a sqrt(S) / pi, T = sqrt(3) a sqrt(S) / d_R,
// 4 S / d_R atoms per period, and the C-C bond of 1.42 A kept on the wall.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numeric>
#include <utility>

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

constexpr double kBond = 1.42, kBondCut = 1.6;

// Atoms of the sites within the bond cut, found through a grid of cells one cut
// wide. On the sheet (sheet = true) distances are taken on the unrolled cylinder,
// arc length R phi around and z along, with the seam wrapped: every image of a
// neighbour counts, so a tube too thin to be a real one still shows the
// honeycomb. In space (sheet = false) they are plain 3D distances.
// Calls bond(i, distance) for every neighbour of every atom i.
template <typename F>
void ForEachBond(const std::vector<NanotubeAtomSite>& sites, double radius, bool sheet, F bond) {
  const double circumference = 2 * M_PI * radius;
  struct Point {
    double a, b, c;
  };
  std::vector<Point> points;
  for (const auto& s : sites) {
    if (sheet) {
      double phi = std::atan2(s.y, s.x);
      if (phi < 0) phi += 2 * M_PI;
      points.push_back({radius * phi, s.z, 0});
    } else {
      points.push_back({s.x, s.y, s.z});
    }
  }
  // Cells one cut wide (around the sheet: the circumference in whole cells),
  // stored as a counting sort of the atoms by cell.
  const long around = sheet ? std::max(1L, long(circumference / kBondCut)) : 0;
  const int windings = sheet && circumference < 2 * kBondCut ? 1 : 0;
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  for (const Point& p : points) low[0] = std::min(low[0], p.a), low[1] = std::min(low[1], p.b), low[2] = std::min(low[2], p.c);
  auto cellOf = [&](const Point& p, long cell[3]) {
    cell[0] = sheet ? std::min(around - 1, long(p.a / circumference * around)) : long((p.a - low[0]) / kBondCut);
    cell[1] = long((p.b - low[1]) / kBondCut);
    cell[2] = long((p.c - low[2]) / kBondCut);
  };
  long size[3] = {1, 1, 1};
  for (const Point& p : points) {
    long cell[3];
    cellOf(p, cell);
    for (int k = 0; k < 3; ++k) size[k] = std::max(size[k], cell[k] + 1);
  }
  auto index = [&](const long cell[3]) { return size_t((cell[0] * size[1] + cell[1]) * size[2] + cell[2]); };
  std::vector<size_t> start(size_t(size[0] * size[1] * size[2]) + 1, 0), order(points.size());
  for (const Point& p : points) {
    long cell[3];
    cellOf(p, cell);
    ++start[index(cell) + 1];
  }
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<size_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < points.size(); ++i) {
    long cell[3];
    cellOf(points[i], cell);
    order[fill[index(cell)]++] = i;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    long home[3];
    cellOf(p, home);
    size_t near[27];  // a thin tube wraps onto one cell more than once: each once
    int count = 0;
    for (long da = -1; da <= 1; ++da)
      for (long db = -1; db <= 1; ++db)
        for (long dc = -1; dc <= 1; ++dc) {
          long cell[3] = {home[0] + da, home[1] + db, home[2] + dc};
          if (sheet) cell[0] = (cell[0] % around + around) % around;
          bool inside = true;
          for (int k = 0; k < 3; ++k) inside = inside && cell[k] >= 0 && cell[k] < size[k];
          if (inside && std::find(near, near + count, index(cell)) == near + count) near[count++] = index(cell);
        }
    for (int n = 0; n < count; ++n)
      for (size_t r = start[near[n]]; r < start[near[n] + 1]; ++r) {
        const size_t j = order[r];
        const Point& q = points[j];
        // Around the sheet the nearest image, and on a tube thinner than two
        // cuts around the images on either side of it as well.
        const double nearest = sheet ? std::remainder(q.a - p.a, circumference) : q.a - p.a;
        for (int wind = -windings; wind <= windings; ++wind) {
          if (i == j && wind == 0) continue;
          const double da = nearest + wind * circumference, db = q.b - p.b, dc = q.c - p.c;
          const double d2 = da * da + db * db + dc * dc;
          if (d2 < kBondCut * kBondCut) bond(i, std::sqrt(d2));
        }
      }
  }
}

// Atoms of the line z = 0 around the circumference, the closing ring at z = L T
// repeats them: with g = gcd(n, m), the g lattice points k C / g, and g points
// of the second sub-lattice too when n / g - m / g is a multiple of 3 (armchair
// tubes, for one).
long EndRingAtoms(int n, int m) {
  const int g = std::gcd(n, m);
  return g * ((n / g - m / g) % 3 == 0 ? 2 : 1);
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

// Every chirality 0 <= m <= n <= 20: 4 (n^2 + nm + m^2) / d_R atoms per period,
// d_R = gcd(2n + m, 2m + n), plus the closing ring; on the rolled sheet every
// atom away from the two ends has three neighbours at 1.42 A, and in space too
// once the tube is wide enough (from 4 A) not to touch itself across.
TEST(NanotubeSites, EveryChiralityHasTheClosedFormCountAndThreeBondedAtoms) {
  for (int n = 1; n <= 20; ++n)
    for (int m = 0; m <= n; ++m)
      for (int repeats : {1, 2}) {
        if (repeats == 2 && (n + m) % 5 != 0) continue;  // two periods on a sample
        SCOPED_TRACE(testing::Message() << "(" << n << "," << m << ") L" << repeats);
        const long s = long(n) * n + long(n) * m + long(m) * m;
        const long dR = std::gcd(2L * n + m, 2L * m + n);
        const std::vector<NanotubeAtomSite> sites = Sites(OneWall(n, m, repeats));
        ASSERT_EQ(long(sites.size()), repeats * 4 * s / dR + EndRingAtoms(n, m));

        const NanotubeGeometry g = NanotubeGeometryOf(n, m);
        const double length = repeats * g.period;
        auto inner = [&](size_t i) { return sites[i].z > kBond + 0.01 && sites[i].z < length - kBond - 0.01; };
        for (bool sheet : {true, false}) {
          if (!sheet && 2 * g.radius < 4.0) continue;
          SCOPED_TRACE(sheet ? "on the sheet" : "in space");
          std::vector<int> bonds(sites.size(), 0);
          int wrongLength = 0;
          ForEachBond(sites, g.radius, sheet, [&](size_t i, double d) {
            ++bonds[i];
            if (sheet ? std::abs(d - kBond) > 1e-3 : (d < 1.38 || d > kBond + 1e-3)) ++wrongLength;
          });
          EXPECT_EQ(wrongLength, 0);
          int notThree = 0, alone = 0;
          for (size_t i = 0; i < sites.size(); ++i) {
            if (inner(i) && bonds[i] != 3) ++notThree;
            if (bonds[i] == 0) ++alone;
          }
          EXPECT_EQ(notThree, 0);
          EXPECT_EQ(alone, 0);
        }
      }
}

// (15,1): d_R = 1, 964 atoms per period, half on each sub-lattice, and the one
// closing atom; the top end once lost seven atoms of the second sub-lattice.
TEST(NanotubeSites, SmallChiralAngleKeepsItsTopEnd) {
  const std::vector<NanotubeAtomSite> sites = Sites(OneWall(15, 1, 1));
  EXPECT_EQ(sites.size(), 965u);
  int perSubLattice[2] = {0, 0};
  for (const auto& s : sites) ++perSubLattice[s.subLattice - 1];
  EXPECT_EQ(perSubLattice[0], 482 + 1);
  EXPECT_EQ(perSubLattice[1], 482);
}
