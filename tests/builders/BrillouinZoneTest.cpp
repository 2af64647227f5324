// Brillouin zones: the a*/b*/c* box with its plane lists in the log, and the
// first zone (the Voronoi cell of the reciprocal lattice) of the common lattices.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "builders/BrillouinZone.h"
#include "core/TShape.h"
#include "diffraction/TRecipLattice.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

using crystaltest::Cell;

// Gives null when the crystal has no lattice or one of another type. The crystal keeps ownership.
TRecipLattice* CrystalRecipLattice(TCrystal* crystal) {
  return dynamic_cast<TRecipLattice*>(crystal->recipLattice.get());
}
using crystaltest::MakeCrystal;

// Angles are in degrees and lengths in angstroms. Each site is an atomic number followed by its
// fractional coordinates.
std::unique_ptr<TCrystal> Cubic(double a, int spaceGroup, std::vector<crystaltest::Site> sites, bool second = false) {
  return MakeCrystal(Cell{a, a, a, 90, 90, 90}, spaceGroup, sites, second);
}
// One atom in a P1 cell: the lattice is primitive and no reflection is extinct, which the plane
// counts in the box tests depend on.
std::unique_ptr<TCrystal> SimpleCubic(double a) { return Cubic(a, 1, {{29, 0, 0, 0}}); }
std::unique_ptr<TCrystal> Copper() { return Cubic(3.615, 225, {{29, 0, 0, 0}}); }
// In group 227 the position 1/8, 1/8, 1/8 belongs to the origin choice with the inversion centre
// at the origin.
std::unique_ptr<TCrystal> Silicon() { return Cubic(5.431, 227, {{14, 0.125, 0.125, 0.125}}, true); }
std::unique_ptr<TCrystal> Iron() { return Cubic(2.8665, 229, {{26, 0, 0, 0}}); }
// Two atoms per cell, yet the lattice is primitive hexagonal, so the zone volume is one over the
// whole cell volume.
std::unique_ptr<TCrystal> Magnesium() {
  return MakeCrystal(Cell{3.2094, 3.2094, 5.2108, 90, 90, 120}, 194, {{12, 1.0 / 3, 2.0 / 3, 0.25}});
}
// R -3 c on hexagonal axes: Ca 6b, C 6a, O 18e.
std::unique_ptr<TCrystal> Calcite() {
  return MakeCrystal(Cell{4.99, 4.99, 17.06, 90, 90, 120}, 167, {{20, 0, 0, 0}, {6, 0, 0, 0.25}, {8, 0.257, 0, 0.25}});
}
std::unique_ptr<TCrystal> Rutile() {
  return MakeCrystal(Cell{4.594, 4.594, 2.959, 90, 90, 90}, 136, {{22, 0, 0, 0}, {8, 0.305, 0.305, 0}});
}
// Primitive cubic with two atoms: its body centre is no lattice vector.
std::unique_ptr<TCrystal> CaesiumChloride() { return Cubic(4.12, 221, {{55, 0, 0, 0}, {17, 0.5, 0.5, 0.5}}); }

// The same crystal written out as one P1 cell, as a cut or edited block is.
std::unique_ptr<TCrystal> InP1(std::unique_ptr<TCrystal> crystal) {
  // Afterwards the space group is 1, which has no centring operators, so a centred lattice can be
  // recognised from the atoms alone.
  crystal->viewAtomsEdited = true;
  crystal->ConvertUnitCellToMonoClinic();
  return crystal;
}

QStringList LogLines() { return ScriptedMessages().log.split('\n'); }

// The lines between a header and the next blank line.
QStringList Section(const QString& log, const QString& header) {
  // Finds the first occurrence. The header must include its closing newline, or the first line
  // after it would be empty and end the section at once.
  const int at = log.indexOf(header);
  if (at < 0) return {};
  QStringList lines = log.mid(at + header.size()).split('\n');
  QStringList out;
  for (const QString& l : lines) {
    if (l.isEmpty()) break;
    out << l;
  }
  return out;
}

// What Measure finds out about a closed polyhedron. facesByCorners maps a corner count to the
// number of such faces: the fcc zone gives {4: 6, 6: 8}.
struct Solid {
  std::map<int, int> facesByCorners;
  int vertices = 0, edges = 0;
  double volume = 0;
  // A multiset keeps equal distances apart, one entry per face, and rounding to integers allows
  // exact comparison: 0.125 becomes 12500.
  std::multiset<long> faceDistances;  // 1e-5/A units
};

// Splits the solid into pyramids from the origin to each face and adds up their volumes. This
// needs unit normals that point outward and corners in order around each face.
Solid Measure(TShape* shape) {
  Solid s;
  int corners = 0;
  for (int i = 0; i < shape->planes.GetCount(); ++i) {
    TPlane* face = shape->planes.GetItem(i);
    const int n = face->vertices.GetCount();
    ++s.facesByCorners[n];
    corners += n;
    // Volume of the pyramid on the face with its apex at the origin.
    const TVector& u = face->normal;
    const double d = u.x * face->point.x + u.y * face->point.y + u.z * face->point.z;
    double ax = 0, ay = 0, az = 0;
    for (int k = 0; k < n; ++k) {
      // Half the sum of the cross products of neighbouring corners is the face's area vector. The
      // modulo joins the last corner to the first.
      const FPoint3D p = *face->vertices.GetItem(k), q = *face->vertices.GetItem((k + 1) % n);
      ax += p.y * q.z - p.z * q.y;
      ay += p.z * q.x - p.x * q.z;
      az += p.x * q.y - p.y * q.x;
    }
    // Projecting on the normal gives a signed area, negative when the corners run clockwise.
    const double area = (ax * u.x + ay * u.y + az * u.z) / 2;
    EXPECT_GT(area, 0) << "corners counter-clockwise seen from outside";
    // For the cube with a = 4, each face has area 0.25 x 0.25 = 0.0625 at distance 0.125, so six
    // pyramids give 6 x 0.0625 x 0.125 / 3 = 1/64.
    s.volume += area * d / 3;
    s.faceDistances.insert(std::lround(d * 1e5));
  }
  s.vertices = shape->vertices.GetCount();
  // Each edge belongs to two faces and so is counted twice: the fcc zone has 6 x 4 + 8 x 6 = 72
  // corners, hence 36 edges.
  s.edges = corners / 2;
  return s;
}

}  // namespace

TEST(BrillouinZone, BoxOfASimpleCubicCellAndItsPlaneLists) {
  auto crystal = SimpleCubic(4.0);
  // The message log is shared between tests and grows, while the check below wants the plane list
  // at its very start.
  ScriptedMessages().clear();
  std::unique_ptr<TShape> box(createBrillouinZone(crystal.get()));
  ASSERT_TRUE(box);
  EXPECT_TRUE(CrystalRecipLattice(crystal.get())) << "the crystal keeps its reciprocal lattice";

  // Faces A+, B+, C+, A-, B-, C- through +-a*/2 = 0.125 1/A; corners +-a*/2 x V = +-8.
  const double feet[6][3] = {{0.125, 0, 0}, {0, 0.125, 0}, {0, 0, 0.125},
                             {-0.125, 0, 0}, {0, -0.125, 0}, {0, 0, -0.125}};
  ASSERT_EQ(box->planes.GetCount(), 6);
  // The box keeps its corners on the faces alone; the first zone, in contrast, also fills the
  // shape's own vertex list.
  EXPECT_EQ(box->vertices.GetCount(), 0);
  // Rounded to integers so that a corner reached from three faces counts once: 6 x 4 = 24
  // insertions must leave 8 entries.
  std::set<std::tuple<int, int, int>> corners;
  for (int f = 0; f < 6; ++f) {
    TPlane* face = box->planes.GetItem(f);
    EXPECT_NEAR(face->point.x, feet[f][0], 1e-12);
    EXPECT_NEAR(face->point.y, feet[f][1], 1e-12);
    EXPECT_NEAR(face->point.z, feet[f][2], 1e-12);
    ASSERT_EQ(face->vertices.GetCount(), 4);
    for (int k = 0; k < 4; ++k) {
      const FPoint3D* p = face->vertices.GetItem(k);
      EXPECT_NEAR(std::abs(p->x), 8, 1e-9);
      EXPECT_NEAR(std::abs(p->y), 8, 1e-9);
      EXPECT_NEAR(std::abs(p->z), 8, 1e-9);
      // every corner of a face lies on its side of the box
      const double along = p->x * feet[f][0] + p->y * feet[f][1] + p->z * feet[f][2];
      // Corners are scaled by the cell volume 64 but face points are not, so the product is 8 x
      // 0.125 = 1; a corner of the opposite side would give -1.
      EXPECT_NEAR(along, 8 * 0.125, 1e-9);
      corners.insert({int(std::lround(p->x)), int(std::lround(p->y)), int(std::lround(p->z))});
    }
  }
  EXPECT_EQ(corners.size(), 8u);

  // hmax = kmax = lmax = 3 (|a* + b* + c*| = 0.433, / 0.125 + 0.5): the 7^3 - 1
  // reflections of copper at a = 4 A are all strong up to |g| = 1.3 1/A.
  const QString log = ScriptedMessages().log;
  ASSERT_TRUE(log.startsWith("\n\nInitial Plane List ( up to 20 planes) \n")) << log.left(80).toStdString();
  const QStringList first = Section(log, "\n\nInitial Plane List ( up to 20 planes) \n");
  const QStringList second = Section(log, "\n\nSecond Plane List \n");
  // The 342 reflections are numbered 0 to 341. The first 20 are listed, then numbers 1 to 341
  // appear twice each, which makes 702 lines.
  ASSERT_EQ(first.size(), 20 + 2 * 341) << "20 lines, then lines 1 to 341 twice";
  // The printed vector is half the reflection's g, the foot of its Bragg plane: 0.125 for (100),
  // where a* = 0.25.
  const QSet<QString> axes = {
      "Plane [ %1]; g-vector (0.1250, 0.0000, 0.0000); Length = 0.125000",
      "Plane [ %1]; g-vector (-0.1250, 0.0000, 0.0000); Length = 0.125000",
      "Plane [ %1]; g-vector (0.0000, 0.1250, 0.0000); Length = 0.125000",
      "Plane [ %1]; g-vector (0.0000, -0.1250, 0.0000); Length = 0.125000",
      "Plane [ %1]; g-vector (0.0000, 0.0000, 0.1250); Length = 0.125000",
      "Plane [ %1]; g-vector (0.0000, 0.0000, -0.1250); Length = 0.125000"};
  QSet<QString> seen;
  // The six lengths are equal, so their order is left open: the line number is replaced by a
  // placeholder and the lines are compared as a set.
  for (int i = 0; i < 6; ++i) seen.insert(QString(first[i]).replace(QString("[ %1]").arg(i), "[ %1]"));
  EXPECT_EQ(seen, axes);
  // Twelve (110) type planes follow at half of sqrt(2) x 0.25 = 0.176777. Of the eight (111) type
  // ones at 0.216506, two still fit into the first 20.
  for (int i = 6; i < 18; ++i) EXPECT_TRUE(first[i].endsWith("Length = 0.176777")) << first[i].toStdString();
  for (int i = 18; i < 20; ++i) EXPECT_TRUE(first[i].endsWith("Length = 0.216506")) << first[i].toStdString();
  EXPECT_TRUE(first[20].startsWith("Plane [ 1];"));
  EXPECT_EQ(first[20], first[21]);
  EXPECT_TRUE(first.last().startsWith("Plane [ 341];"));
  // The six face planes leave the list; nothing lies strictly inside the box.
  ASSERT_EQ(second.size(), 336);
  EXPECT_TRUE(second[0].startsWith("Plane [ 0];") && second[0].endsWith("Length = 0.176777"));
  // The log ends right after this header because no plane cuts the box's inside.
  EXPECT_TRUE(log.endsWith("\n\nIntercepting planes  \n")) << log.right(120).toStdString();
}

TEST(BrillouinZone, CentredCellsKeepTheirConventionalBox) {
  // F and I cells: the (100) type reflections are extinct, so no face plane is
  // among the candidates and the second list repeats the first.
  for (auto* make : {&Copper, &Iron}) {
    auto crystal = make();
    ScriptedMessages().clear();
    std::unique_ptr<TShape> box(createBrillouinZone(crystal.get()));
    ASSERT_TRUE(box);
    const QString log = ScriptedMessages().log;
    const QStringList first = Section(log, "\n\nInitial Plane List ( up to 20 planes) \n");
    const QStringList second = Section(log, "\n\nSecond Plane List \n");
    ASSERT_GT(second.size(), 20);
    EXPECT_EQ(first.mid(0, 20), second.mid(0, 20));
    EXPECT_EQ(first.size(), 20 + 2 * (second.size() - 1));
    const double a = crystal->a;
    const FPoint3D* corner = box->planes.GetItem(0)->vertices.GetItem(0);
    EXPECT_NEAR(std::abs(corner->x), a * a * a / (2 * a), 1e-6) << "a*/2 times V";
  }
}

TEST(BrillouinZone, ReflectionsBeyondTheLatticeTableAreLookedUpInALargerOne) {
  auto crystal = SimpleCubic(4.0);
  auto* small = new TRecipLattice(crystal.get(), kSADPattern);
  // Set before ReCalculate, which sizes the table from it; the assertion on mHMax confirms that
  // the table really is too small for the box.
  small->mMaxGVector = 0.3f;  // a table to |h| <= 2, the box needs 3
  ASSERT_TRUE(small->ReCalculate());
  ASSERT_EQ(small->mHMax, 2);
  // The crystal takes ownership here; small remains a plain pointer for checking that the box
  // neither replaced nor resized this lattice.
  crystal->recipLattice.reset(small);
  ScriptedMessages().clear();
  std::unique_ptr<TShape> box(createBrillouinZone(crystal.get()));
  ASSERT_TRUE(box);
  EXPECT_EQ(CrystalRecipLattice(crystal.get()), small) << "the crystal's own lattice is kept";
  EXPECT_EQ(small->mHMax, 2);
  // The same 336 lines as with a sufficient table, so no reflection with an index of 3 was lost.
  EXPECT_EQ(Section(ScriptedMessages().log, "\n\nSecond Plane List \n").size(), 336);
  // Half of (300) is 1.5 x 0.25 = 0.375.
  EXPECT_TRUE(ScriptedMessages().log.contains("g-vector (0.3750, 0.0000, 0.0000)")) << "(300) is listed";
}

TEST(BrillouinZone, FirstZonesOfTheCommonLattices) {
  const double cu = 3.615, si = 5.431, fe = 2.8665, ma = 3.2094, mc = 5.2108;
  const double mgVolume = ma * ma * mc * std::sqrt(3.0) / 2;
  // The volumes are lattice points per cell over the cell volume, for instance 4 / a^3 for fcc. An
  // empty distances list skips that check. For bcc the twelve faces lie at half of the (110)
  // length, sqrt(2) / (2a).
  const struct Case {
    const char* name;
    std::unique_ptr<TCrystal> (*make)();
    std::map<int, int> faces;
    int vertices, edges;
    double volume;                 // 1 / V_primitive
    std::vector<double> distances; // face distances from the origin, one per face
  } cases[] = {
      {"simple cubic", [] { return SimpleCubic(4.0); }, {{4, 6}}, 8, 12, 1 / 64.0, std::vector<double>(6, 0.125)},
      {"bcc Fe", &Iron, {{4, 12}}, 14, 24, 2 / (fe * fe * fe),
       std::vector<double>(12, std::sqrt(2.0) / (2 * fe))},
      {"fcc Cu", &Copper, {{4, 6}, {6, 8}}, 24, 36, 4 / (cu * cu * cu), {}},
      {"diamond Si", &Silicon, {{4, 6}, {6, 8}}, 24, 36, 4 / (si * si * si), {}},
      {"hexagonal Mg", &Magnesium, {{4, 6}, {6, 2}}, 12, 18, 1 / mgVolume, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto crystal = c.make();
    QString error;
    std::unique_ptr<TShape> zone(createFirstBrillouinZone(crystal.get(), &error));
    ASSERT_TRUE(zone) << error.toStdString();
    const Solid s = Measure(zone.get());
    EXPECT_EQ(s.facesByCorners, c.faces);
    EXPECT_EQ(s.vertices, c.vertices);
    EXPECT_EQ(s.edges, c.edges);
    // Euler's formula for a closed convex solid: for fcc 24 - 36 + 14 = 2. It fails when a corner
    // shared by several faces is stored more than once.
    EXPECT_EQ(s.vertices - s.edges + zone->planes.GetCount(), 2);
    // The tolerance amounts to one millionth of the expected volume.
    EXPECT_NEAR(s.volume, c.volume, 1e-9 * c.volume * 1e3);
    if (!c.distances.empty()) {
      std::multiset<long> expected;
      for (double d : c.distances) expected.insert(std::lround(d * 1e5));
      EXPECT_EQ(s.faceDistances, expected);
    }
  }
}

TEST(BrillouinZone, FccZoneHasHexagonsOnTheBraggPlanesOf111AndSquaresOn200) {
  // Diamond silicon has the fcc lattice too, so its zone has the same shape although its (200)
  // reflection is extinct: the lattice counts, not the intensity.
  for (auto* make : {&Copper, &Silicon}) {
    auto crystal = make();
    const double a = crystal->a;
    std::unique_ptr<TShape> zone(createFirstBrillouinZone(crystal.get()));
    ASSERT_TRUE(zone);
    for (int i = 0; i < zone->planes.GetCount(); ++i) {
      TPlane* face = zone->planes.GetItem(i);
      // Equals the distance of the face from the origin only if its point is the foot of the
      // perpendicular. For (200) that is half of 2/a, for (111) half of sqrt(3)/a.
      const double d = std::sqrt(face->point.x * face->point.x + face->point.y * face->point.y +
                                 face->point.z * face->point.z);
      if (face->vertices.GetCount() == 6) EXPECT_NEAR(d, std::sqrt(3.0) / (2 * a), 1e-9);
      else EXPECT_NEAR(d, 1 / a, 1e-9);
    }
    // Every corner is at least as near the origin as any lattice point of the
    // fcc reciprocal lattice (h, k, l all even or all odd).
    for (int v = 0; v < zone->vertices.GetCount(); ++v) {
      const TVector& p = zone->vertices.GetItem(v)->position;
      for (int h = -3; h <= 3; ++h)
        for (int k = -3; k <= 3; ++k)
          for (int l = -3; l <= 3; ++l) {
            // Skips indices of mixed parity, which are no fcc lattice points. The origin passes
            // through, but the comparison then holds trivially.
            if (((h & 1) != (k & 1)) || ((k & 1) != (l & 1))) continue;
            const double gx = h / a, gy = k / a, gz = l / a;
            const double toG = std::hypot(p.x - gx, p.y - gy, p.z - gz);
            EXPECT_LE(p.length(), toG + 1e-9);
          }
    }
  }
}

// Centring asks whether hkl is a vector of the reciprocal lattice, not whether it diffracts:
// diamond (200) and hcp (001) are allowed here although the atoms in the cell cancel them.
TEST(BrillouinZone, CentringConditionsFromTheOperators) {
  const struct {
    const char* name;
    std::unique_ptr<TCrystal> (*make)();
    int h, k, l;
    bool allowed;
  } cases[] = {
      {"fcc 111", &Copper, 1, 1, 1, true},   {"fcc 200", &Copper, 2, 0, 0, true},
      {"fcc 100", &Copper, 1, 0, 0, false},  {"fcc 110", &Copper, 1, 1, 0, false},
      {"bcc 110", &Iron, 1, 1, 0, true},     {"bcc 100", &Iron, 1, 0, 0, false},
      {"bcc 111", &Iron, 1, 1, 1, false},    {"diamond 200", &Silicon, 2, 0, 0, true},
      {"hcp 001", &Magnesium, 0, 0, 1, true}, {"hcp 100", &Magnesium, 1, 0, 0, true},
  };
  for (const auto& c : cases) {
    auto crystal = c.make();
    EXPECT_EQ(AllowedByCentring(LatticeCentrings(crystal.get()), c.h, c.k, c.l), c.allowed) << c.name;
  }
}

TEST(BrillouinZone, DisplayShowsTheFirstZoneAfterTheBoxLog) {
  auto crystal = Copper();
  ScriptedMessages().clear();
  std::unique_ptr<TShape> zone(MakeBrillouinZoneForDisplay(crystal.get()));
  ASSERT_TRUE(zone);
  // Eight hexagons and six squares: the shape returned is the first zone, not the six-sided box
  // whose lists are also in the log.
  EXPECT_EQ(zone->planes.GetCount(), 14);
  const QString log = ScriptedMessages().log;
  EXPECT_TRUE(log.contains("\n\nIntercepting planes  \n"));
  EXPECT_TRUE(log.contains("First Brillouin zone: 14 faces, 36 edges, 24 vertices\n"));
  double farthest = 0;
  for (int i = 0; i < zone->vertices.GetCount(); ++i)
    farthest = std::max(farthest, zone->vertices.GetItem(i)->position.length());
  // The magnification brings the farthest corner to 250 display units from the origin, whatever
  // the cell size.
  EXPECT_NEAR(zone->magnification * farthest, 250, 1e-6);
}
TEST(BrillouinZone, FirstZoneIsThatOfThePrimitiveLatticeWithOrWithoutTheCentringOperators) {
  // Zone volume 1 / V_primitive (1/A^3, no 2 pi); V_primitive is the cell
  // volume over the lattice points per cell (F 4, I 2, R on hexagonal axes 3).
  const double hex = std::sqrt(3.0) / 2;
  const struct Case {
    const char* name;
    std::unique_ptr<TCrystal> (*make)();
    int faces;
    int pointsPerCell;
  } cases[] = {
      {"Si (F)", &Silicon, 14, 4},         {"Cu (F)", &Copper, 14, 4},
      {"bcc Fe (I)", &Iron, 12, 2},        {"calcite (R, hexagonal axes)", &Calcite, 14, 3},
      {"rutile (P tetragonal)", &Rutile, 6, 1}, {"Mg (P hexagonal)", &Magnesium, 8, 1},
      {"CsCl (P cubic, atom at the body centre)", &CaesiumChloride, 6, 1},
  };
  for (const Case& c : cases) {
    // Each crystal runs with its own space group and again as a P1 cell; the lattice is the same,
    // so the zone must be too.
    for (bool p1 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (p1 ? " in P1" : ""));
      auto crystal = p1 ? InP1(c.make()) : c.make();
      ASSERT_EQ(crystal->spaceGroup == 1, p1);
      // The crystal's gamma is in radians, unlike the degrees given to Cell: 120 degrees is 2.09
      // and 90 degrees 1.57, so the test against 2 picks out the hexagonal cells, whose volume
      // carries sin 120.
      const double cellVolume = crystal->a * crystal->b * crystal->c * (crystal->gamma > 2 ? hex : 1.0);
      std::unique_ptr<TShape> zone(createFirstBrillouinZone(crystal.get()));
      ASSERT_TRUE(zone);
      const Solid s = Measure(zone.get());
      EXPECT_EQ(zone->planes.GetCount(), c.faces);
      EXPECT_EQ(s.vertices - s.edges + zone->planes.GetCount(), 2);
      // Zone volume times primitive cell volume must be 1. Taking the conventional cell of calcite
      // as primitive would give 1/3.
      EXPECT_NEAR(s.volume * cellVolume / c.pointsPerCell, 1.0, 1e-6);
    }
  }
}

TEST(BrillouinZone, CalciteZoneCornersAreNoFartherThanAnyRhombohedralLatticePoint) {
  // Reciprocal lattice of R obverse on hexagonal axes: -h + k + l = 3n.
  auto crystal = InP1(Calcite());
  // Worked through the condition: (006) gives 6 and (104) gives 3, both multiples of 3, while
  // (002) gives 2 and (100) gives -1.
  const auto centrings = LatticeCentrings(crystal.get());
  EXPECT_TRUE(AllowedByCentring(centrings, 0, 0, 6));
  EXPECT_TRUE(AllowedByCentring(centrings, 1, 0, 4));
  EXPECT_FALSE(AllowedByCentring(centrings, 0, 0, 2)) << "not a lattice vector of R";
  EXPECT_FALSE(AllowedByCentring(centrings, 1, 0, 0));
  std::unique_ptr<TShape> zone(createFirstBrillouinZone(crystal.get()));
  ASSERT_TRUE(zone);
  const double a = crystal->a, c = crystal->c;
  int nearest = 0;  // corners equidistant from the origin and a lattice point
  for (int v = 0; v < zone->vertices.GetCount(); ++v) {
    const TVector& p = zone->vertices.GetItem(v)->position;
    // l runs to 9 because c is more than three times a, so c* is short and many of its layers lie
    // close to the zone.
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -9; l <= 9; ++l) {
          // The origin is left out, as it would count as equidistant for each corner. Adding 3
          // before the second remainder handles negative sums: -4 % 3 is -1 in C++, which becomes
          // 2.
          if ((h == 0 && k == 0 && l == 0) || ((-h + k + l) % 3 + 3) % 3 != 0) continue;
          // g = h a* + k b* + l c* with a along x and b at 120 degrees.
          const double gx = h / a, gy = (h + 2.0 * k) / (std::sqrt(3.0) * a), gz = l / c;
          const double toG = std::hypot(p.x - gx, p.y - gy, p.z - gz);
          EXPECT_LE(p.length(), toG + 1e-9);
          // Adds 1 when the corner lies on the Bragg plane of this lattice point, within rounding.
          nearest += std::abs(p.length() - toG) < 1e-9;
        }
  }
  // A corner of a solid is where at least three faces meet, so fewer hits would mean that some
  // corner was cut by a plane that is not a Bragg plane.
  EXPECT_GE(nearest, 3 * zone->vertices.GetCount()) << "every corner lies on three Bragg planes";
}
