// Delaunay triangulation, the kinetic lower hull and the convex hull built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/Hull.h"
#include "core/PlaneGeometry.h"
#include "core/TPlane.h"
#include "core/TShape.h"
#include "tests/common/TestSupport.h"

namespace {

std::vector<std::array<int, 3>> triangles(int* out, int n) {
  std::vector<std::array<int, 3>> t;
  for (int i = 0; i + 2 < n; i += 3) t.push_back({out[i], out[i + 1], out[i + 2]});
  return t;
}

double doubledArea(const std::vector<int>& xy, const std::array<int, 3>& t) {
  auto x = [&](int i) { return static_cast<double>(xy[2 * i]); };
  auto y = [&](int i) { return static_cast<double>(xy[2 * i + 1]); };
  return (x(t[1]) - x(t[0])) * (y(t[2]) - y(t[0])) - (x(t[2]) - x(t[0])) * (y(t[1]) - y(t[0]));
}

TEST(HullTriangulation, SquareGivesTwoTrianglesInTheAskedOrientation) {
  std::vector<int> xy = {0, 0, 10, 0, 0, 10, 10, 10};
  for (int orientation : {1, -1}) {
    int n = -1;
    int* out = BuildTriangleIndexList(xy.data(), 0.0f, 4, 2, orientation, &n);
    ASSERT_EQ(n, 6);
    double total = 0;
    for (auto& t : triangles(out, n)) {
      // The orientation measure S of a triangle is minus its doubled signed area.
      double S = -doubledArea(xy, t);
      if (orientation > 0) EXPECT_GT(S, 0);
      else EXPECT_LE(S, 0);
      total += std::fabs(doubledArea(xy, t));
    }
    EXPECT_EQ(total, 200);  // the two triangles tile the square
    std::free(out);
  }
}

TEST(HullTriangulation, FloatInputIsScaledAndRoundedHalfUp) {
  // 0.0004 and 0.0005 x 1000 become sites 0 and 1 (0.5 rounds up); with the other
  // three corners of a unit square they give two triangles covering all four sites.
  std::vector<float> xy = {0.0004f, 0.0f, 1.0005f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
  int n = 0;
  int* out = BuildTriangleIndexList(xy.data(), 1000.0f, 4, 2, 0, &n);
  ASSERT_EQ(n, 6);
  std::set<int> used(out, out + n);
  EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3}));
  std::free(out);
  // Two points that round to the same site leave three distinct sites: one triangle.
  std::vector<float> dup = {0.0004f, 0.0f, 0.0001f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  out = BuildTriangleIndexList(dup.data(), 1000.0f, 4, 2, 0, &n);
  EXPECT_EQ(n, 3);
  std::free(out);
}

TEST(HullTriangulation, DelaunayEmptyCircleProperty) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-1000, 1000);
  const int count = 60;
  std::vector<int> xy(2 * count);
  for (int& v : xy) v = coord(rng);
  int n = 0;
  int* out = BuildTriangleIndexList(xy.data(), 0.0f, count, 2, 1, &n);
  ASSERT_GT(n, 0);
  auto tris = triangles(out, n);
  // Euler for a triangulated point set: T = 2V - 2 - H (H points on the hull), so
  // at least V - 2 triangles; every triangle has positive area; no site lies inside
  // any circumcircle.
  EXPECT_GE(static_cast<int>(tris.size()), count - 2);
  for (auto& t : tris) {
    double ax = xy[2 * t[0]], ay = xy[2 * t[0] + 1];
    double bx = xy[2 * t[1]], by = xy[2 * t[1] + 1];
    double cx = xy[2 * t[2]], cy = xy[2 * t[2] + 1];
    double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    ASSERT_NE(d, 0);
    double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
    double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
    double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
    for (int i = 0; i < count; ++i) {
      double dx = xy[2 * i] - ux, dy = xy[2 * i + 1] - uy;
      EXPECT_GE(dx * dx + dy * dy, r2 * (1 - 1e-9)) << "site " << i << " inside a circumcircle";
    }
  }
  // The triangles tile the convex hull: their areas add up to the hull's area.
  double sum = 0;
  for (auto& t : tris) sum += std::fabs(doubledArea(xy, t));
  std::vector<std::array<int, 2>> pts;
  for (int i = 0; i < count; ++i) pts.push_back({xy[2 * i], xy[2 * i + 1]});
  std::sort(pts.begin(), pts.end());
  auto cross = [](std::array<int, 2> o, std::array<int, 2> a, std::array<int, 2> b) {
    return static_cast<double>(a[0] - o[0]) * (b[1] - o[1]) - static_cast<double>(a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<std::array<int, 2>> h(2 * count);
  int k = 0;
  for (int i = 0; i < count; ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (int i = count - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  double hullArea = 0;
  for (int i = 0; i + 1 < k; ++i) hullArea += static_cast<double>(h[i][0]) * h[i + 1][1] - static_cast<double>(h[i + 1][0]) * h[i][1];
  EXPECT_DOUBLE_EQ(sum, hullArea);
  std::free(out);
}

TEST(HullTriangulation, GridWithEveryFourPointsCocircular) {
  // A 30 x 30 grid: every unit square has four cocircular corners, the hardest case
  // for the in-circle signs. Any triangulation of it has 2 x 29^2 triangles, all of
  // area 1/2 of a cell, tiling the square without overlap.
  const int k = 30, step = 1000;
  std::vector<int> xy;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) {
      xy.push_back(i * step - 7000);
      xy.push_back(j * step + 3000);
    }
  int n = 0;
  int* out = BuildTriangleIndexList(xy.data(), 0.0f, k * k, 2, 1, &n);
  auto tris = triangles(out, n);
  ASSERT_EQ(static_cast<int>(tris.size()), 2 * (k - 1) * (k - 1));
  for (auto& t : tris) EXPECT_EQ(std::fabs(doubledArea(xy, t)), static_cast<double>(step) * step);
  std::free(out);
}

TEST(HullTriangulation, ThreeDimensionalInput) {
  std::vector<int> p = {0, 0, 0, 1000, 0, 0, 0, 1000, 0, 0, 0, 1000};
  int n = 0;
  int* out = BuildTriangleIndexList(p.data(), 0.0f, 4, 3, 0, &n);
  ASSERT_EQ(n, 3);  // one tetrahedron, its first three vertices
  std::set<int> used(out, out + 3);
  EXPECT_EQ(used.size(), 3u);
  std::free(out);
  // A cube split by a centre point: six pyramids cut into tetrahedra, at least 12.
  std::vector<int> cube;
  for (int x : {-1000, 1000})
    for (int y : {-1000, 1000})
      for (int z : {-1000, 1000}) cube.insert(cube.end(), {x + 3 * y / 1000, y, z + x / 1000});
  cube.insert(cube.end(), {0, 0, 0});
  out = BuildTriangleIndexList(cube.data(), 0.0f, 9, 3, 0, &n);
  EXPECT_GE(n, 3 * 12);
  std::free(out);
}

// The record stores: a block of 10,000 zero-filled records threaded onto the
// front of the free list, lowest address first; freeing empties the list. The
// record size follows the working dimension of the last triangulation.
TEST(HullTriangulation, RecordStoresHandOutBlocksOfTenThousand) {
  int n = 0;
  std::vector<int> square = {0, 0, 10, 0, 10, 10, 0, 10};
  std::free(BuildTriangleIndexList(square.data(), 0.0f, 4, 2, 0, &n));
  EXPECT_EQ(SimplexRecordSize(), 48 + 24 * 3);
  EXPECT_EQ(BasisRecordSize(), 32 + 16 * 3);
  std::vector<int> tetra = {0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0, 9};
  std::free(BuildTriangleIndexList(tetra.data(), 0.0f, 4, 3, 0, &n));
  EXPECT_EQ(SimplexRecordSize(), 48 + 24 * 4);
  EXPECT_EQ(BasisRecordSize(), 32 + 16 * 4);

  struct Kind {
    const char* what;
    std::function<void*(int)> block;
    std::function<void()> free;
    int size;
  } kinds[] = {
      {"simplex", [](int make) -> void* { return new_block_simplex(make); }, [] { free_simplex_storage(); },
       SimplexRecordSize()},
      {"basis_s", [](int make) -> void* { return new_block_basis_s(make); }, [] { free_basis_s_storage(); },
       BasisRecordSize()},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    k.free();
    char* first = static_cast<char*>(k.block(1));
    ASSERT_NE(first, nullptr);
    // Record i links to record i + 1, the last to the head before (none).
    char* r = first;
    for (int i = 0; i < 10000; ++i) {
      char* next = nullptr;
      std::memcpy(&next, r, sizeof next);
      for (int b = sizeof(void*); b < k.size; ++b) ASSERT_EQ(r[b], 0) << "record " << i << " byte " << b;
      if (i < 9999) {
        ASSERT_EQ(next, r + k.size) << "record " << i;
      } else {
        EXPECT_EQ(next, nullptr);
      }
      r = next;
    }
    // A second block goes in front and ends in the first.
    char* second = static_cast<char*>(k.block(1));
    ASSERT_NE(second, nullptr);
    char* last = second + 9999 * k.size;
    char* after = nullptr;
    std::memcpy(&after, last, sizeof after);
    EXPECT_EQ(after, first);
    EXPECT_EQ(k.block(0), nullptr);
    k.free();
  }
}

// Many points: the hull takes its facets and normals from several blocks of
// records and still gives the Delaunay triangulation, T = 2V - 2 - H.
TEST(HullTriangulation, ManyPointsUseSeveralBlocksOfRecords) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-1000000, 1000000);
  const int count = 12000;
  std::set<std::array<int, 2>> distinct;
  std::vector<int> xy;
  while (static_cast<int>(distinct.size()) < count) {
    std::array<int, 2> p{coord(rng), coord(rng)};
    if (distinct.insert(p).second) xy.insert(xy.end(), {p[0], p[1]});
  }
  int n = 0;
  int* out = BuildTriangleIndexList(xy.data(), 0.0f, count, 2, -1, &n);
  ASSERT_NE(out, nullptr);
  auto tris = triangles(out, n);
  // Hull vertices (monotone chain; collinear points on the hull count as on it,
  // and random points almost never are).
  std::vector<std::array<int, 2>> pts(distinct.begin(), distinct.end());
  auto cross = [](std::array<int, 2> o, std::array<int, 2> a, std::array<int, 2> b) {
    return static_cast<double>(a[0] - o[0]) * (b[1] - o[1]) - static_cast<double>(a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<std::array<int, 2>> h(2 * count);
  int k = 0;
  for (int i = 0; i < count; ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) < 0) --k;
    h[k++] = pts[i];
  }
  for (int i = count - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) < 0) --k;
    h[k++] = pts[i];
  }
  const int hull = k - 1;
  EXPECT_EQ(static_cast<int>(tris.size()), 2 * count - 2 - hull);
  // Counter-clockwise (orientation -1: S not above 0), and each edge shared by at most two triangles.
  std::map<std::pair<int, int>, int> edges;
  for (auto& t : tris) {
    EXPECT_GT(doubledArea(xy, t), 0);
    for (int e = 0; e < 3; ++e) ++edges[{std::min(t[e], t[(e + 1) % 3]), std::max(t[e], t[(e + 1) % 3])}];
  }
  int boundary = 0;
  for (auto& [edge, uses] : edges) {
    EXPECT_LE(uses, 2);
    boundary += uses == 1;
  }
  EXPECT_EQ(boundary, hull);
  std::free(out);
}

TEST(HullTriangulation, TooFewPointsOrAnUnsupportedDimension) {
  std::vector<int> p = {0, 0, 5, 5};
  int n = -1;
  int* out = BuildTriangleIndexList(p.data(), 0.0f, 2, 2, 0, &n);
  EXPECT_EQ(n, 0);
  std::free(out);
  std::vector<int> collinear = {0, 0, 1, 1, 2, 2, 3, 3};
  out = BuildTriangleIndexList(collinear.data(), 0.0f, 4, 2, 0, &n);
  EXPECT_EQ(n, 0);
  std::free(out);

  std::vector<int> four(20, 1);
  out = BuildTriangleIndexList(four.data(), 0.0f, 5, 4, 0, &n);  // the process goes on
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ScriptedMessages().log.contains("dimension 4"));
}

TEST(HullTriangulation, SortByXPutsTheLaterHalfFirstOnTies) {
  Point3F pts[4];
  double xs[4] = {3, 1, 1, 2};
  for (int i = 0; i < 4; ++i) pts[i].x = xs[i];
  Point3F* head = sort(pts, 4);
  std::vector<Point3F*> order;
  for (Point3F* p = head; p != NIL; p = p->next) order.push_back(p);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], &pts[2]);  // x = 1 from the later half before the earlier one
  EXPECT_EQ(order[1], &pts[1]);
  EXPECT_EQ(order[2], &pts[3]);
  EXPECT_EQ(order[3], &pts[0]);
}

TEST(HullTriangulation, LowerHullOfATriangleWithAPointAboveIsTheTriangle) {
  FPoint3D pts[4] = {{0, 0, 0}, {4, 0.5, 0}, {1.5, 3, 0}, {1.8, 1.1, 5}};
  qhull(pts, 4, static_cast<TShape*>(nullptr));
  QString log = ScriptedMessages().log;
  EXPECT_TRUE(log.startsWith("\n\n"));
  EXPECT_EQ(log.count("Facet #"), 1);
  EXPECT_TRUE(log.contains("Facet #0, (i,j,k) = ("));
  for (const char* index : {"0", "1", "2"}) EXPECT_TRUE(log.contains(index));
  EXPECT_FALSE(log.contains("3"));

  TListArray<TPlane> planes;
  qhull(pts, 4, &planes);
  ASSERT_EQ(planes.GetCount(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(planes.GetItem(0)->vertices.GetItem(i)->z, 0);
}

// Points scattered in a ball, shifted so that the centroid of the hull vertices is
// the origin (where the inside test measures from).
std::vector<FPoint3D> ballPoints(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<FPoint3D> pts;
  while (static_cast<int>(pts.size()) < count) {
    FPoint3D p(u(rng), u(rng), u(rng));
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1) pts.push_back(p);
  }
  return pts;
}

TEST(HullTriangulation, ConvexHullOfRandomPointsContainsThemAll) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::vector<FPoint3D> pts = ballPoints(200, seed);
    TShape first(nullptr);
    ConvexHullPlanes(pts.data(), static_cast<int>(pts.size()), &first.planes);
    FPoint3D c = first.center();
    for (FPoint3D& p : pts) p = FPoint3D(p.x - c.x, p.y - c.y, p.z - c.z);

    TShape shape(nullptr);
    ConvexHullPlanes(pts.data(), static_cast<int>(pts.size()), &shape.planes);
    int F = shape.planes.GetCount();
    ASSERT_GT(F, 0);
    shape.createVerticesFromPlanes();
    int V = shape.vertices.GetCount();
    // Count the edges: each appears in two triangles, once in each direction.
    std::map<std::pair<int, int>, int> directed;
    auto vertexIndex = [&](const FPoint3D& p) {
      for (int i = 0; i < V; ++i)
        if (shape.vertices.GetItem(i)->position == p) return i;
      return -1;
    };
    for (int f = 0; f < F; ++f) {
      TPlane* t = shape.planes.GetItem(f);
      ASSERT_EQ(t->vertices.GetCount(), 3);
      for (int k = 0; k < 3; ++k) {
        int a = vertexIndex(*t->vertices.GetItem(k)), b = vertexIndex(*t->vertices.GetItem((k + 1) % 3));
        int uses = ++directed[std::make_pair(a, b)];
        EXPECT_EQ(uses, 1) << "an edge used twice in one direction";
      }
    }
    for (auto& e : directed) {
      std::pair<int, int> reverse(e.first.second, e.first.first);
      EXPECT_EQ(directed.count(reverse), 1u);
    }
    int E = static_cast<int>(directed.size()) / 2;
    EXPECT_EQ(V - E + F, 2);
    EXPECT_EQ(2 * E, 3 * F);

    // Every point lies on the inner side of every facet plane, and the shape's own
    // inside test agrees.
    for (int f = 0; f < F; ++f) {
      TPlane* t = shape.planes.GetItem(f);
      FPoint3D a = *t->vertices.GetItem(0), b = *t->vertices.GetItem(1), d = *t->vertices.GetItem(2);
      TVector n = TVector(b.x - a.x, b.y - a.y, b.z - a.z) * TVector(d.x - a.x, d.y - a.y, d.z - a.z);
      for (const FPoint3D& p : pts) EXPECT_LE((TVector(p.x - a.x, p.y - a.y, p.z - a.z) ^ n), 1e-12);
    }
    for (FPoint3D& p : pts) EXPECT_TRUE(shape.isInside(p));
    FPoint3D far(3, 0, 0);
    EXPECT_FALSE(shape.isInside(far));
  }
}

TEST(HullTriangulation, ReportWritesAPointAndItsNeighbours) {
  Point3F a, b;
  a.x = 1;
  a.y = 2.5;
  a.z = -3;
  b.x = 4;
  a.next = &b;
  Report(&a);
  EXPECT_EQ(ScriptedMessages().log,
            "\t (x,y,z) = (1.0000,2.5000,-3.0000)\n\t prev : NULL\n\t next: (x,y,z) = (4.0000,0.0000,0.0000)\n");
  ScriptedMessages().clear();
  Report(static_cast<Point3F*>(nullptr));
  EXPECT_EQ(ScriptedMessages().log, "NULL Pointer \n");
}

}  // namespace
