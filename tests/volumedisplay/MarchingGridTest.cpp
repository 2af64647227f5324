// The shared marching grid: tables, edge offsets, closed meshes and the sphere
// against its exact area and an independent marching-cubes code.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "volumedisplay/MarchingTables.h"
#include "volumedisplay/TMarchingGrid.h"

namespace {

// A table row lists cube edges in threes and is closed by -1; the bound of 16 stops the scan in a
// row that lacks the end mark.
int TriangleCount(int mask) {
  int n = 0;
  while (n < 16 && kTriangleTable[mask][n] >= 0) ++n;
  return n / 3;
}

std::vector<int> Row(int mask) {
  std::vector<int> row;
  for (int n = 0; n < 16 && kTriangleTable[mask][n] >= 0; ++n) row.push_back(kTriangleTable[mask][n]);
  return row;
}

// What tells a closed surface from a torn one. An edge used by one triangle borders a hole, and
// one used by three or more is a branching. Both flags stay true for an empty mesh, so tests that
// rely on them must also check that there are triangles.
struct TTopology {
  size_t edges = 0;
  bool everyEdgeInTwo = true;
  bool noDegenerate = true;
};

// Edges are compared by vertex index and not by position, so the result is meaningful only for a
// mesh whose neighbouring triangles share their vertices. Two vertices at the same place would
// make a seam look open.
TTopology Topology(const TIsoMesh& mesh) {
  std::map<std::pair<uint32_t, uint32_t>, int> uses;
  TTopology t;
  for (size_t n = 0; n < mesh.triangles.size(); n += 3) {
    const uint32_t v[3] = {mesh.triangles[n], mesh.triangles[n + 1], mesh.triangles[n + 2]};
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) t.noDegenerate = false;
    for (int e = 0; e < 3; ++e) {
      uint32_t a = v[e], b = v[(e + 1) % 3];
      // Neighbouring triangles usually run along their common edge in opposite directions;
      // ordering the two ends gives both the same key.
      if (a > b) std::swap(a, b);
      ++uses[{a, b}];
    }
  }
  t.edges = uses.size();
  for (const auto& [edge, count] : uses)
    if (count != 2) t.everyEdgeInTwo = false;
  return t;
}

// Vertices minus edges plus faces: 2 for one closed surface without handles. In the cube sphere
// below each edge is in two triangles, so 98936 triangles have 148404 edges, and 49470 - 148404 +
// 98936 = 2.
long Euler(const TIsoMesh& mesh) {
  return long(mesh.vertexCount()) - long(Topology(mesh).edges) + long(mesh.triangleCount());
}

// The field is the distance from the centre divided by 0.4, so level 1 is a sphere of radius 0.4.
// It stays 0.1 away from the walls of the unit box, without which the mesh would be cut open
// there.
TMarchingGrid SphereGrid(int n) {
  TMarchingGrid grid(n, n, n, float(1.0 / n));
  grid.sample([](float x, float y, float z) {
    const double dx = x - 0.5, dy = y - 0.5, dz = z - 0.5;
    return float(std::sqrt(dx * dx + dy * dy + dz * dz) / 0.4);
  });
  return grid;
}

}  // namespace

TEST(MarchingTables, EdgeFlagsFollowTheCornerRule) {
  // Mask 1 has corner 0 alone inside, and 0x109 sets bits 0, 3 and 8, the three edges that meet
  // there.
  const int first[] = {0x000, 0x109, 0x203, 0x30a, 0x406};
  for (int m = 0; m < 5; ++m) EXPECT_EQ(kCubeEdgeFlags[m], first[m]);
  EXPECT_EQ(kCubeEdgeFlags[255], 0);
  for (int m = 0; m < 256; ++m) {
    // An edge is crossed exactly when its two corners lie on different sides, so the flags can be
    // rebuilt from the corner pairs alone.
    int expected = 0;
    for (int e = 0; e < 12; ++e)
      if (((m >> kCubeEdge[e][0]) & 1) != ((m >> kCubeEdge[e][1]) & 1)) expected |= 1 << e;
    EXPECT_EQ(kCubeEdgeFlags[m], expected) << m;
  }
}

TEST(MarchingTables, TriangleRowsAsPublished) {
  int total = 0;
  for (int m = 0; m < 256; ++m) {
    total += TriangleCount(m);
    // The flags and the rows are separate tables that must agree: the edges named in a row have to
    // be those flagged for the same mask.
    int used = 0;
    for (int e : Row(m)) used |= 1 << e;
    EXPECT_EQ(used, kCubeEdgeFlags[m]) << "row " << m;
    for (int n = TriangleCount(m) * 3; n < 16; ++n) EXPECT_EQ(kTriangleTable[m][n], -1);
  }
  EXPECT_EQ(total, 820);
  // Rows 1 and 254 use the same three edges in opposite order, because swapping inside and outside
  // turns the triangle round.
  const std::map<int, std::vector<int>> rows = {
      {0, {}},
      {1, {0, 8, 3}},
      {2, {0, 1, 9}},
      {3, {1, 8, 3, 9, 8, 1}},
      {4, {1, 2, 10}},
      {8, {3, 11, 2}},
      {15, {9, 8, 10, 10, 8, 11}},
      {254, {0, 3, 8}},
      {255, {}},
  };
  for (const auto& [mask, row] : rows) EXPECT_EQ(Row(mask), row) << "row " << mask;
}

TEST(MarchingTables, TetrahedronFlags) {
  // The list reads the same backwards, since mask m and its complement 15 - m cross the same
  // edges. Mask 1 gives 0x0d, edges 0, 2 and 3.
  const int expected[16] = {0x00, 0x0d, 0x13, 0x1e, 0x26, 0x2b, 0x35, 0x38,
                            0x38, 0x35, 0x2b, 0x26, 0x1e, 0x13, 0x0d, 0x00};
  for (int m = 0; m < 16; ++m) {
    EXPECT_EQ(kTetrahedronEdgeFlags[m], expected[m]);
    int used = 0;
    for (int n = 0; n < 7 && kTetrahedronTriangles[m][n] >= 0; ++n) used |= 1 << kTetrahedronTriangles[m][n];
    EXPECT_EQ(used, expected[m]) << m;
  }
}

TEST(IsoEdgeOffset, Cases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The offset is (target - a) / (b - a), so 2 to 0 at 1.5 gives -0.5 / -2 = 0.25. Equal or
  // non-finite ends fall back to the middle, which keeps the vertex finite and on its edge.
  struct Case {
    float a, b, target, offset;
  } cases[] = {{3, 3, 1, 0.5f}, {0, 2, 1, 0.5f}, {2, 0, 1.5f, 0.25f}, {0, 4, 1, 0.25f},
               {nan, 0, 1, 0.5f}, {0, nan, 1, 0.5f}, {inf, 0, 1, 0.5f}, {0, -inf, 1, 0.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(IsoEdgeOffset(c.a, c.b, c.target), c.offset) << c.a << " " << c.b;
}

TEST(MarchingGrid, SingleCornerGivesTheFirstRow) {
  TMarchingGrid grid(1, 1, 1, 1.0f);
  // The first value belongs to corner 0, the only one below level 1, so this cell has mask 1.
  grid.setValues({0, 2, 2, 2, 2, 2, 2, 2});
  TIsoMesh mesh;
  ASSERT_TRUE(grid.polygonise(TMarchingGrid::kCubes, 1.0f, mesh));
  ASSERT_EQ(mesh.triangleCount(), 1u);
  // Edges 0, 8, 3: halfway along x, z and y from corner 0.
  const float expected[3][3] = {{0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0}};
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(mesh.vertices[3 * mesh.triangles[v] + c], expected[v][c]);
}

TEST(MarchingGrid, FlatOrOneSidedFieldsAreEmpty) {
  // One value at the level, one below, one above and NaN. None of them puts points on both sides,
  // and an empty mesh still counts as success.
  for (float value : {1.0f, 0.0f, 5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TMarchingGrid grid(3, 3, 3, 1.0f / 3);
    grid.sample([value](float, float, float) { return value; });
    for (auto partition : {TMarchingGrid::kCubes, TMarchingGrid::kTetrahedra}) {
      TIsoMesh mesh;
      EXPECT_TRUE(grid.polygonise(partition, 1.0f, mesh));
      EXPECT_TRUE(mesh.empty()) << value;
    }
  }
}

TEST(MarchingGrid, SphereByCubesIsClosedWithTheSphereArea) {
  const TMarchingGrid grid = SphereGrid(128);
  TIsoMesh mesh;
  ASSERT_TRUE(grid.polygonise(TMarchingGrid::kCubes, 1.0f, mesh));
  // Exact counts show that vertices are shared between cells: a closed surface of this kind has 2V
  // - 4 triangles, here 2 * 49470 - 4 = 98936.
  EXPECT_EQ(mesh.vertexCount(), 49470u);
  EXPECT_EQ(mesh.triangleCount(), 98936u);
  const TTopology topology = Topology(mesh);
  EXPECT_TRUE(topology.everyEdgeInTwo);
  EXPECT_TRUE(topology.noDegenerate);
  EXPECT_EQ(Euler(mesh), 2);
  const double exact = 4 * M_PI * 0.4 * 0.4;  // 2.01062
  EXPECT_NEAR(exact, 2.01062, 1e-5);
  // Slightly under the exact area, because flat triangles with their corners near the sphere cut
  // across its curve.
  EXPECT_NEAR(mesh.area(), 2.01038, 1e-5);
  // Normals point away from the centre (towards lower field values is inward
  // here: the field grows outward, so the normal points to the centre).
  for (size_t v = 0; v < mesh.vertexCount(); v += 997) {
    const float* p = &mesh.vertices[3 * v];
    const float* n = &mesh.normals[3 * v];
    const double radial[3] = {p[0] - 0.5, p[1] - 0.5, p[2] - 0.5};
    const double r = std::sqrt(radial[0] * radial[0] + radial[1] * radial[1] + radial[2] * radial[2]);
    // Below -0.99 means within about 8 degrees of pointing straight at the centre. The stride of
    // 997 tests some 50 vertices spread over the mesh.
    EXPECT_LT((n[0] * radial[0] + n[1] * radial[1] + n[2] * radial[2]) / r, -0.99);
  }
}

// An independent marching-cubes code on the same samples, where the machine has it.
TEST(MarchingGrid, SphereMatchesAnIndependentMarchingCubes) {
  // The script samples the same field at the same 129 points per axis as SphereGrid(128) and
  // prints two counts and an area on one line. Where a module is missing it prints a single word
  // and exits normally, so the test can skip instead of failing.
  const char* script =
      "import sys\n"
      "try:\n"
      "    import numpy as np\n"
      "    from skimage import measure\n"
      "except ImportError:\n"
      "    print('missing'); sys.exit(0)\n"
      "n = 128\n"
      "g = np.arange(n + 1) / n\n"
      "x, y, z = np.meshgrid(g, g, g, indexing='ij')\n"
      "v = (np.sqrt((x - .5)**2 + (y - .5)**2 + (z - .5)**2) / 0.4).astype(np.float32)\n"
      "verts, faces, _, _ = measure.marching_cubes(v, 1.0, spacing=(1 / n,) * 3)\n"
      "print(len(verts), len(faces), '%.9f' % measure.mesh_surface_area(verts, faces))\n";
  QProcess python;
  python.start("/usr/bin/python3", {"-c", script});
  ASSERT_TRUE(python.waitForFinished(120000));
  const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
  if (out.value(0).trimmed() == "missing") GTEST_SKIP() << "python3-skimage is not installed";
  // Anything but three words means that the script broke, and its error output is then shown.
  ASSERT_EQ(out.size(), 3) << python.readAllStandardError().toStdString();
  const TMarchingGrid grid = SphereGrid(128);
  TIsoMesh mesh;
  ASSERT_TRUE(grid.polygonise(TMarchingGrid::kCubes, 1.0f, mesh));
  EXPECT_EQ(mesh.vertexCount(), out[0].toULongLong());
  EXPECT_EQ(mesh.triangleCount(), out[1].toULongLong());
  EXPECT_NEAR(mesh.area(), out[2].toDouble(), 1e-5);
}

TEST(MarchingGrid, SphereByTetrahedraIsClosed) {
  const TMarchingGrid grid = SphereGrid(64);
  TIsoMesh mesh;
  ASSERT_TRUE(grid.polygonise(TMarchingGrid::kTetrahedra, 1.0f, mesh));
  // More vertices than cubes would give at this size, since the diagonals are cut as well; 2 *
  // 36974 - 4 = 73944 again fits one closed surface.
  EXPECT_EQ(mesh.vertexCount(), 36974u);
  EXPECT_EQ(mesh.triangleCount(), 73944u);
  const TTopology topology = Topology(mesh);
  EXPECT_TRUE(topology.everyEdgeInTwo);
  EXPECT_EQ(Euler(mesh), 2);
  EXPECT_NEAR(mesh.area(), 4 * M_PI * 0.16, 0.01);
}

TEST(MarchingGrid, RandomFieldsAreClosedInBothModes) {
  // The fixed seed gives the same fields on each run, so a reported field number can be
  // reproduced.
  std::mt19937 engine(20261215);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  const float thresholds[] = {0.3f, 0.5f, 0.7f};
  for (int field = 0; field < 40; ++field) {
    // Sizes run from 6 to 10 and the three axes differ in length, so an exchange of axes in the
    // indexing would show. With the threshold changing every field, the 40 fields cover each of
    // the 15 pairs of size and threshold.
    const int n = 6 + field % 5;
    TMarchingGrid grid(n, n + 1, n + 2, 1.0f);
    // Values belong to grid points, one more than the cells along each axis, with i running
    // fastest as in the loops below.
    std::vector<float> values(size_t(grid.pointCount()));
    size_t at = 0;
    for (int k = 0; k <= n + 2; ++k)
      for (int j = 0; j <= n + 1; ++j)
        for (int i = 0; i <= n; ++i) {
          // Two points of outside border keep every surface inside the grid.
          const bool border = i < 2 || j < 2 || k < 2 || i > n - 2 || j > n - 1 || k > n;
          // 1.0 lies above each of the thresholds and so is outside; a surface that reached the
          // edge of the grid would have edges in only one triangle.
          values[at++] = border ? 1.0f : uniform(engine);
        }
    grid.setValues(values);
    for (auto partition : {TMarchingGrid::kCubes, TMarchingGrid::kTetrahedra}) {
      TIsoMesh mesh;
      ASSERT_TRUE(grid.polygonise(partition, thresholds[field % 3], mesh));
      // Needed because the topology flags would also hold for a mesh without triangles.
      EXPECT_FALSE(mesh.empty());
      const TTopology topology = Topology(mesh);
      EXPECT_TRUE(topology.everyEdgeInTwo) << "field " << field << " partition " << partition;
      EXPECT_TRUE(topology.noDegenerate) << "field " << field;
    }
  }
}

TEST(MarchingGrid, NaNCornerMakesNoNaNVertex) {
  TMarchingGrid grid(2, 2, 2, 0.5f);
  // Two cells per axis make 27 points, and index 13 = 1 + 3 * (1 + 3 * 1) is point (1, 1, 1). Its
  // neighbours are outside, the NaN included, so the surface closes round it.
  std::vector<float> values(27, 2.0f);
  values[13] = 0.0f;                                       // the centre is inside
  values[14] = std::numeric_limits<float>::quiet_NaN();    // its +x neighbour is NaN
  grid.setValues(values);
  for (auto partition : {TMarchingGrid::kCubes, TMarchingGrid::kTetrahedra}) {
    TIsoMesh mesh;
    ASSERT_TRUE(grid.polygonise(partition, 1.0f, mesh));
    ASSERT_FALSE(mesh.empty());
    // The edge to the NaN point is still crossed; its vertex comes from the middle fallback of
    // IsoEdgeOffset, not from interpolation. The normals need their own check, as they too depend
    // on neighbouring values.
    for (float c : mesh.vertices) EXPECT_TRUE(std::isfinite(c));
    for (float c : mesh.normals) EXPECT_TRUE(std::isfinite(c));
    EXPECT_TRUE(Topology(mesh).everyEdgeInTwo);
  }
}

TEST(MarchingGrid, TetrahedraUseDiagonalsCubesDoNot) {
  const TMarchingGrid grid = SphereGrid(8);
  TIsoMesh cubes, tetrahedra;
  ASSERT_TRUE(grid.polygonise(TMarchingGrid::kCubes, 1.0f, cubes));
  ASSERT_TRUE(grid.polygonise(TMarchingGrid::kTetrahedra, 1.0f, tetrahedra));
  // Tetrahedra also cut the diagonals inside the cells, where the cube method places no vertices.
  EXPECT_GT(tetrahedra.vertexCount(), cubes.vertexCount());
  // A cube vertex lies on an axis-parallel grid line: two of its coordinates on the grid.
  const auto onGrid = [](float c) { return std::fabs(c * 8 - std::round(c * 8)) < 1e-4; };
  for (size_t v = 0; v < cubes.vertexCount(); ++v)
    EXPECT_GE(onGrid(cubes.vertices[3 * v]) + onGrid(cubes.vertices[3 * v + 1]) + onGrid(cubes.vertices[3 * v + 2]), 2);
}

TEST(MarchingGrid, ProgressCancels) {
  const TMarchingGrid grid = SphereGrid(16);
  TIsoMesh mesh;
  int calls = 0;
  // done counts from 1: the calls with 1, 2 and 3 return true and the fourth returns false, so
  // marching stops after 4 of 16. A cancelled run returns false and leaves no partial mesh.
  EXPECT_FALSE(grid.polygonise(TMarchingGrid::kCubes, 1.0f, mesh, [&](int done, int total) {
    ++calls;
    EXPECT_EQ(total, 16);
    return done < 4;
  }));
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(mesh.empty());
}

TEST(MarchingGrid, SizeBound) {
  // 256 cells per axis need about 17 million points, 1024 over a billion. A negative size has to
  // be refused too, before it enters a product.
  EXPECT_TRUE(TMarchingGrid::fits(256, 256, 256));
  EXPECT_FALSE(TMarchingGrid::fits(1024, 1024, 1024));
  EXPECT_FALSE(TMarchingGrid::fits(-1, 4, 4));
}

// One cell marched on its own at an offset: the sphere's cells summed over a
// grid give the grid's own surface area; a cell with corner 0 alone inside gives
// the first row, moved to the cell's corner and scaled.
TEST(MarchingGrid, OneCellAtATimeAddsUpToTheGrid) {
  const int n = 16;
  // 1/16 is exact in binary, so i * step gives the same sample positions as the whole grid has.
  const float step = 1.0f / n;
  auto sphere = [](float x, float y, float z) {
    const double dx = x - 0.5, dy = y - 0.5, dz = z - 0.5;
    return float(std::sqrt(dx * dx + dy * dy + dz * dz) / 0.4);
  };
  // Each call appends to this mesh, so after the loops it holds the triangles of the 16 * 16 * 16
  // cells.
  TIsoMesh cells;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) vMarchCube1(sphere, i * step, j * step, k * step, step, 1.0f, cells);
  TIsoMesh whole;
  ASSERT_TRUE(SphereGrid(n).polygonise(TMarchingGrid::kCubes, 1.0f, whole));
  EXPECT_EQ(cells.triangleCount(), whole.triangleCount());
  EXPECT_NEAR(cells.area(), whole.area(), 1e-4 * whole.area());

  // The other corners lie at 2.5, 3.5 or 4.5 on at least one axis and fail the test there, so only
  // corner 0 is inside. Halfway along an edge of 0.5 is 0.25, which gives 2.25, 3.25 and 4.25.
  TIsoMesh corner;
  vMarchCube1([](float x, float y, float z) { return (x < 2.1f && y < 3.1f && z < 4.1f) ? 0.0f : 2.0f; }, 2, 3, 4,
              0.5f, 1.0f, corner);
  ASSERT_EQ(corner.triangleCount(), 1u);
  const float expected[3][3] = {{2.25f, 3, 4}, {2, 3, 4.25f}, {2, 3.25f, 4}};
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(corner.vertices[3 * corner.triangles[v] + c], expected[v][c]);
}

// A tetrahedron with one corner inside is cut by one triangle through the three
// edges from it; with two inside, by a quadrilateral of two triangles.
TEST(MarchingGrid, OneTetrahedron) {
  const float corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const float one[4] = {0, 2, 2, 2};
  TIsoMesh mesh;
  vMarchTetrahedron(corners, one, 1.0f, mesh);
  ASSERT_EQ(mesh.triangleCount(), 1u);
  // A set, because the order of the three corners is not fixed. Comparing floats exactly works
  // here since halfway between 0 and 2 is exactly 1.
  std::set<std::vector<float>> points;
  for (size_t v = 0; v < 3; ++v)
    points.insert({mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]});
  EXPECT_EQ(points, (std::set<std::vector<float>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // The face normal is along (1, 1, 1), either way round.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::fabs(mesh.normals[size_t(c)]), 1 / std::sqrt(3.0), 1e-6);

  // Two corners on each side leave four crossed edges, the corners of the quadrilateral.
  const float two[4] = {0, 0, 2, 2};
  TIsoMesh quad;
  vMarchTetrahedron(corners, two, 1.0f, quad);
  EXPECT_EQ(quad.triangleCount(), 2u);
  const float none[4] = {2, 2, 2, 2};
  TIsoMesh empty;
  vMarchTetrahedron(corners, none, 1.0f, empty);
  EXPECT_TRUE(empty.empty());
}
