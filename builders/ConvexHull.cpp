/*
 * Finds a polyhedron's faces by growing a convex hull one point at a time. Hull::Build starts from
 * a tetrahedron, and each later point replaces the triangles it can see with a fan to their rim;
 * Hull::Faces then merges coplanar triangles into corner loops, so Build must have succeeded
 * first. AddHullFaces turns the loops into coloured planes of a shape, and ShapeFromPoints and
 * DualThroughHull both reach it with points of their own. Triangles and loops hold indices into
 * the point list, so its order must stay fixed meanwhile.
 */
#include "builders/ConvexHull.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "core/Colors.h"
#include "core/TShape.h"

namespace {

// Dead triangles stay in the list so that the indices of the others remain valid; corners run
// counter-clockwise seen from outside.
struct Triangle {
  int v[3];
  TVector normal;  // unit, outward
  double offset;   // normal . point on the plane
  bool alive = true;
};

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVector Sub(const TVector& a, const TVector& b) { return TVector(a.x - b.x, a.y - b.y, a.z - b.z); }
TVector Cross(const TVector& a, const TVector& b) {
  return TVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Keyed by direction: 1 to 2 gives 0x100000002 and 2 to 1 gives 0x200000001, so an edge and its
// reverse, held by the neighbouring triangle, stay apart.
uint64_t EdgeKey(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

class Hull {
 public:
  explicit Hull(const std::vector<TVector>& p) : p(p) {
    for (const TVector& q : p) scale = std::max(scale, std::sqrt(Dot(q, q)));
    // Generated points carry single-precision directions: coplanar ones stray
    // by about 1e-6 of the radius, while real corners of these solids stand
    // out of a face's plane by far more than 1e-5 of it.
    eps = 1e-5 * std::max(scale, 1e-300);
  }

  bool Build() {
    const int n = int(p.size());
    if (n < 4) return false;
    // A first tetrahedron of well-separated points keeps the start non-degenerate.
    int i0 = 0, i1 = -1, i2 = -1, i3 = -1;
    // The second corner is the point farthest from point 0; distances are squared here, hence eps
    // * eps below.
    double best = 0;
    for (int i = 1; i < n; ++i)
      if (double d = Dot(Sub(p[i], p[i0]), Sub(p[i], p[i0])); d > best) best = d, i1 = i;
    if (i1 < 0 || best <= eps * eps) return false;
    // The cross product's length is the distance from the line i0-i1 times the length of i0-i1, so
    // the largest one marks the farthest point; points all in one line fail here.
    best = 0;
    for (int i = 0; i < n; ++i) {
      const TVector c = Cross(Sub(p[i1], p[i0]), Sub(p[i], p[i0]));
      if (double d = Dot(c, c); d > best) best = d, i2 = i;
    }
    if (i2 < 0 || std::sqrt(best) <= eps * scale) return false;
    const TVector n012 = Cross(Sub(p[i1], p[i0]), Sub(p[i2], p[i0]));
    best = 0;
    for (int i = 0; i < n; ++i)
      if (double d = std::abs(Dot(n012, Sub(p[i], p[i0]))); d > best) best = d, i3 = i;
    if (i3 < 0 || best / std::sqrt(Dot(n012, n012)) <= eps) return false;
    // The centroid lies strictly inside the tetrahedron and tells AddOriented which side of a
    // triangle is outward.
    inner = TVector((p[i0].x + p[i1].x + p[i2].x + p[i3].x) / 4, (p[i0].y + p[i1].y + p[i2].y + p[i3].y) / 4,
                    (p[i0].z + p[i1].z + p[i2].z + p[i3].z) / 4);
    AddOriented(i0, i1, i2);
    AddOriented(i0, i1, i3);
    AddOriented(i0, i2, i3);
    AddOriented(i1, i2, i3);
    for (int i = 0; i < n; ++i)
      if (i != i0 && i != i1 && i != i2 && i != i3) AddPoint(i);
    return true;
  }

  // Coplanar neighbours joined; each face's boundary walked from its triangles.
  std::vector<std::vector<int>> Faces() const {
    std::vector<int> alive;
    std::unordered_map<uint64_t, int> owner;
    for (int t = 0; t < int(tris.size()); ++t) {
      if (!tris[t].alive) continue;
      alive.push_back(t);
      for (int k = 0; k < 3; ++k) owner[EdgeKey(tris[t].v[k], tris[t].v[(k + 1) % 3])] = t;
    }
    std::vector<int> parent(tris.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int t) {
      while (parent[t] != t) t = parent[t] = parent[parent[t]];
      return t;
    };
    auto across = [&](int a, int b) {
      auto it = owner.find(EdgeKey(b, a));
      return it == owner.end() ? -1 : it->second;
    };
    // Joins are transitive, so a fan of many triangles ends as one face: a cube's 12 triangles
    // give 6 groups.
    for (int t : alive)
      for (int k = 0; k < 3; ++k) {
        const int u = across(tris[t].v[k], tris[t].v[(k + 1) % 3]);
        if (u >= 0 && Dot(tris[t].normal, tris[u].normal) > 0 && Coplanar(tris[t], tris[u]))
          parent[find(t)] = find(u);
      }
    std::vector<std::vector<int>> faces;
    std::unordered_map<int, int> faceOfRoot;
    std::vector<std::unordered_map<int, int>> next;  // boundary: start vertex -> end vertex
    for (int t : alive) {
      const int root = find(t);
      auto [it, fresh] = faceOfRoot.emplace(root, int(next.size()));
      if (fresh) next.emplace_back();
      for (int k = 0; k < 3; ++k) {
        const int a = tris[t].v[k], b = tris[t].v[(k + 1) % 3];
        const int u = across(a, b);
        // An edge between two triangles of one group is interior and dropped: a square made of two
        // triangles loses its diagonal and keeps four edges.
        if (u < 0 || find(u) != root) next[it->second][a] = b;
      }
    }
    for (const auto& boundary : next) {
      std::vector<int> loop;
      // Pairs compare by key first, so the loop starts at its smallest index whatever order the
      // hash map has.
      const int start = std::min_element(boundary.begin(), boundary.end())->first;
      int v = start;
      do {
        loop.push_back(v);
        v = boundary.at(v);
      } while (v != start && loop.size() <= boundary.size());
      faces.push_back(std::move(loop));
    }
    return faces;
  }

 private:
  // Each triangle's corners lie on the other's plane.
  bool Coplanar(const Triangle& t, const Triangle& u) const {
    for (int k = 0; k < 3; ++k)
      if (std::abs(Dot(t.normal, p[u.v[k]]) - t.offset) > eps || std::abs(Dot(u.normal, p[t.v[k]]) - u.offset) > eps)
        return false;
    return true;
  }

  void Add(int a, int b, int c) {
    Triangle t{{a, b, c}, Cross(Sub(p[b], p[a]), Sub(p[c], p[a])), 0};
    t.normal = t.normal / t.normal.length();
    t.offset = Dot(t.normal, p[a]);
    tris.push_back(t);
  }
  void AddOriented(int a, int b, int c) {
    const TVector n = Cross(Sub(p[b], p[a]), Sub(p[c], p[a]));
    if (Dot(n, Sub(inner, p[a])) > 0) Add(a, c, b);
    else Add(a, b, c);
  }

  // Triangles that see the point die, and each edge of the rim they leave gets a new triangle to
  // the point. Keeping the rim edge's direction a to b keeps the new triangle facing outward,
  // since the surviving neighbour holds b to a.
  void AddPoint(int i) {
    std::unordered_map<uint64_t, bool> visibleEdges;
    std::vector<int> seen;
    for (int t = 0; t < int(tris.size()); ++t) {
      Triangle& tri = tris[t];
      if (tri.alive && Dot(tri.normal, p[i]) - tri.offset > eps) {
        seen.push_back(t);
        for (int k = 0; k < 3; ++k) visibleEdges[EdgeKey(tri.v[k], tri.v[(k + 1) % 3])] = true;
      }
    }
    if (seen.empty()) return;  // inside or on the hull
    for (int t : seen) {
      tris[t].alive = false;
      for (int k = 0; k < 3; ++k) {
        const int a = tris[t].v[k], b = tris[t].v[(k + 1) % 3];
        if (!visibleEdges.count(EdgeKey(b, a))) horizon.push_back({a, b});
      }
    }
    for (const auto& [a, b] : horizon) Add(a, b, i);
    horizon.clear();
  }

  // Refers to the caller's list, which must outlive the hull.
  const std::vector<TVector>& p;
  std::vector<Triangle> tris;
  // Rim edges of the point being added; empty again after each point.
  std::vector<std::pair<int, int>> horizon;
  TVector inner;
  double scale = 0, eps = 0;
};

}  // namespace

std::vector<std::vector<int>> ConvexHullFaces(const std::vector<TVector>& points) {
  Hull hull(points);
  if (!hull.Build()) return {};
  return hull.Faces();
}

TShape* ShapeFromPoints(const std::vector<TVector>& points) {
  auto* shape = new TShape(nullptr);
  for (const TVector& p : points) shape->vertices.Add(new ShapeVertex{p, shape->vertices.GetCount(), 1});
  AddHullFaces(shape);
  return shape;
}

void AddHullFaces(TShape* shape) {
  std::vector<TVector> points;
  for (int i = 0; i < shape->vertices.GetCount(); ++i) points.push_back(shape->vertices.GetItem(i)->position);
  for (const std::vector<int>& loop : ConvexHullFaces(points)) {
    auto* face = new TPlane();
    for (int v : loop) face->AddCorner(FPoint3D(points[v]));
    // Newell's normal: sound even where three corners run in a line.
    TVector n;
    for (size_t k = 0; k < loop.size(); ++k) {
      const TVector c = Cross(points[loop[k]], points[loop[(k + 1) % loop.size()]]);
      n = TVector(n.x + c.x, n.y + c.y, n.z + c.z);
    }
    n = n / n.length();
    const TVector& a = points[loop[0]];
    const double d = Dot(n, a);
    face->normal = n;
    // The foot of the perpendicular from the origin; with constant = -d the face's plane reads n .
    // x + constant = 0.
    face->point = FPoint3D(n.x * d, n.y * d, n.z * d);
    face->constant = -d;
    face->hasNormal = true;
    if (!TShape::FaceColourForCorners(int(loop.size()), face->color)) face->color = RGByellow;
    shape->planes.Add(face);
  }
}

// Only a face's direction counts, not its distance, so the dual's vertices all lie on one sphere:
// a cube with first vertex (1, 1, 1) gives six points at 1.732 along the axes, an octahedron.
TShape* DualThroughHull(TShape* shape) {
  if (shape->planes.GetCount() == 0 || shape->vertices.GetCount() == 0) return nullptr;
  const double r = shape->vertices.GetItem(0)->position.length();
  std::vector<TVector> points;
  for (int i = 0; i < shape->planes.GetCount(); ++i) {
    TPlane* face = shape->planes.GetItem(i);
    if (!face->hasNormal) face->calculateNormal();
    points.push_back(face->normal * (r / face->normal.length()));
  }
  TShape* dual = ShapeFromPoints(points);
  dual->crystalObject = shape->crystalObject;
  dual->opacity = shape->opacity;
  dual->displayMatrix = shape->displayMatrix;
  dual->orientation = shape->orientation;
  dual->cardinality = shape->cardinality;
  return dual;
}
