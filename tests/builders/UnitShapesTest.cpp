// Stand-alone polyhedra: the octahedron |x| + |y| + |z| <= size / 2 and the
// shells of the icosidodecahedral point set.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "builders/UnitShapes.h"
#include "core/TShape.h"

// Checks the generated polyhedra by their geometry and topology instead of against stored
// coordinates. The octahedron is tested through its corners and through the grid file written from
// it, which is read back line by line. The shells go through one shared helper that tests flat
// faces, convexity and closure, and face counts then tell the solids apart. The generators hand
// over ownership, so the tests delete each shape, and also the array that holds a family.
TEST(UnitShapes, OctahedronAndItsCopperGrid) {
  TShape* octa = GenerateOctahedralShape(10);
  ASSERT_EQ(octa->vertices.GetCount(), 6);
  EXPECT_EQ(octa->planes.GetCount(), 8);
  for (int i = 0; i < 6; ++i) {
    const TVector& v = octa->vertices.GetItem(i)->position;
    EXPECT_DOUBLE_EQ(std::abs(v.x) + std::abs(v.y) + std::abs(v.z), 5.0);
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("test.xyz");
  QString error;
  ASSERT_TRUE(WriteOctahedralGrid(octa, 10, path, &error)) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Empty parts are skipped so that a trailing newline does not count as a line. What remains is
  // the point count, a title and one line per atom.
  const QStringList lines = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
  // points with |i| + |j| + |k| <= 5: the octahedral number 2 x 5^3 + ... = 231
  ASSERT_EQ(lines.size(), 2 + 231);
  EXPECT_EQ(lines[0], "231");
  EXPECT_EQ(lines[1], "Test");
  double lastZ = -1e9;
  for (int i = 2; i < lines.size(); ++i) {
    const QStringList f4 = lines[i].split(' ');
    ASSERT_EQ(f4.size(), 4);
    EXPECT_EQ(f4[0], "Cu");
    double x = f4[1].toDouble(), y = f4[2].toDouble(), z = f4[3].toDouble();
    // Coordinates are whole multiples of 3, so the bound of 5 grid steps becomes 5 x 3 = 15 in the
    // next check.
    EXPECT_EQ(std::fmod(x, 3.0), 0.0);
    EXPECT_LE(std::abs(x) + std::abs(y) + std::abs(z), 15.0 + 1e-9);
    EXPECT_GE(z, lastZ);  // z slowest
    lastZ = z;
  }
  // An unwritable place is reported, not passed over.
  EXPECT_FALSE(WriteOctahedralGrid(octa, 10, dir.filePath("missing/sub/test.xyz"), &error));
  EXPECT_FALSE(error.isEmpty());
  delete octa;
}

namespace {

// Faces by corner count.
std::map<int, int> FaceCountsOf(TShape* shape) {
  std::map<int, int> counts;
  for (int f = 0; f < shape->planes.GetCount(); ++f) ++counts[shape->planes.GetItem(f)->vertices.GetCount()];
  return counts;
}

// A shell of points on one sphere: every point is a corner, each face is flat
// with all points on its inner side, and the faces close (V - E + F = 2).
void ExpectClosedConvexShell(TShape* shape) {
  // Each edge belongs to two faces, so the corners summed over the faces are twice the edge count.
  // An icosahedron gives 12 - 60 / 2 + 20 = 2.
  const int v = shape->vertices.GetCount(), f = shape->planes.GetCount();
  int corners = 0;
  std::set<std::tuple<long, long, long>> used;
  // Rounds to 1e-4 so that the copies of one corner held by different faces collapse into a single
  // set entry.
  auto key = [](const FPoint3D& p) {
    return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
  };
  for (int i = 0; i < f; ++i) {
    TPlane* face = shape->planes.GetItem(i);
    ASSERT_GE(face->vertices.GetCount(), 3);
    corners += face->vertices.GetCount();
    const TVector& n = face->normal;
    // Distance of the face plane from the origin along the normal. The sphere is centred on the
    // origin, so a positive value means the normal points outwards.
    const double d = n.x * face->point.x + n.y * face->point.y + n.z * face->point.z;
    EXPECT_GT(d, 0) << "normal points outwards";
    for (int c = 0; c < face->vertices.GetCount(); ++c) {
      const FPoint3D* p = face->vertices.GetItem(c);
      EXPECT_NEAR(n.x * p->x + n.y * p->y + n.z * p->z, d, 1e-6);
      used.insert(key(*p));
    }
    for (int k = 0; k < v; ++k) {
      const TVector& p = shape->vertices.GetItem(k)->position;
      EXPECT_LE(n.x * p.x + n.y * p.y + n.z * p.z, d + 1e-6);
    }
  }
  // Equal counts mean no point of the shell is left out of the faces.
  EXPECT_EQ(int(used.size()), v);
  // Checked first because the integer division below would hide an odd total.
  ASSERT_EQ(corners % 2, 0);
  EXPECT_EQ(v - corners / 2 + f, 2) << v << " vertices";
}

}  // namespace

TEST(UnitShapes, IcosidodecahedralShellsAndUnits) {
  const struct {
    int cardinality, shells;
  } cases[] = {{0, 1}, {1, 1}, {2, 8}, {3, 29}};
  for (const auto& c : cases) {
    int count = 0;
    TShape** shapes = GenerateIcosiDodecahedralUnit(c.cardinality, &count);
    EXPECT_EQ(count, c.shells) << c.cardinality;
    if (c.cardinality == 2) {
      // Listed in shell order, starting at radius 0.618. They add up to 360 points, which with the
      // centre gives the 361 atoms of the two-shell particle.
      const int vertices[] = {30, 30, 60, 60, 30, 60, 60, 30};
      for (int k = 0; k < 8; ++k) EXPECT_EQ(shapes[k]->vertices.GetCount(), vertices[k]) << k;
      const TVector& v = shapes[0]->vertices.GetItem(0)->position;
      EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.618, 1e-3);
    }
    for (int k = 0; k < count; ++k) {
      ExpectClosedConvexShell(shapes[k]);
      // Every 30-point orbit of the icosahedral group is an icosidodecahedron.
      if (shapes[k]->vertices.GetCount() == 30) EXPECT_EQ(FaceCountsOf(shapes[k]), (std::map<int, int>{{3, 20}, {5, 12}}));
      delete shapes[k];
    }
    // Frees only the array of pointers; the shapes themselves were deleted one by one in the loop.
    delete[] shapes;
  }
  TShape* ico = GenerateIcosahedralUnit();
  EXPECT_EQ(ico->vertices.GetCount(), 12);
  EXPECT_EQ(FaceCountsOf(ico), (std::map<int, int>{{3, 20}}));
  ExpectClosedConvexShell(ico);
  delete ico;
  TShape* cubo = GenerateCubeOctahedrallUnit();
  // Eight triangles and six squares have 24 + 24 = 48 corners, so closure reads 12 - 24 + 14 = 2.
  EXPECT_EQ(FaceCountsOf(cubo), (std::map<int, int>{{3, 8}, {4, 6}}));
  ExpectClosedConvexShell(cubo);
  delete cubo;
}
