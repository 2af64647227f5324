/*
 * Turns scalar values on a regular grid into an indexed triangle mesh. A grid is first filled by
 * sample() or setValues(), then polygonise() classifies the points of each cell against the
 * target, looks up which edges are crossed and asks for one vertex per edge. Vertices are found
 * again through slots keyed by an edge's lower point and direction, kept for just one layer of
 * cells at a time. Normals come from a separate field if one is set, otherwise from the grid
 * values. The two free functions at the end handle a single cube or tetrahedron and append to an
 * existing mesh.
 */
#include "volumedisplay/TMarchingGrid.h"

#include <algorithm>
#include <cmath>

#include "volumedisplay/MarchingTables.h"

void TIsoMesh::clear() {
  vertices.clear();
  normals.clear();
  triangles.clear();
}

double TIsoMesh::area() const {
  double sum = 0;
  // Half the length of the cross product of two sides; an incomplete last triple is ignored.
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const float* a = &vertices[3 * size_t(triangles[t])];
    const float* b = &vertices[3 * size_t(triangles[t + 1])];
    const float* c = &vertices[3 * size_t(triangles[t + 2])];
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  return sum;
}

float IsoEdgeOffset(float value1, float value2, float target) {
  if (!std::isfinite(value1) || !std::isfinite(value2)) return 0.5f;
  const float delta = value2 - value1;
  if (delta == 0.0f) return 0.5f;
  // Linear interpolation: values 2 and 6 with target 3 give 0.25. The result is not clamped; it
  // stays within 0 to 1 because callers pass edges with one end at most the target and the other
  // above it.
  return (target - value1) / delta;
}

namespace {

// A vertex sits on the grid edge from a lower point by a step of 0 or 1 on each
// axis: the seven directions x, y, x+y, z, x+z, y+z, x+y+z, coded dx + 2dy + 4dz.
struct TEdgeKey {
  int ox, oy, oz;  // lower point, from the cell origin
  int code;        // 1..7
};

// The order of the two corners does not matter. The key is meaningful only if one corner is the
// lower on every axis where they differ: (1, 0, 0) and (1, 1, 0) give lower point (1, 0, 0), code
// 2. A pair such as (1, 0, 0) and (0, 1, 0) would get the key of the other face diagonal, so
// tetrahedron edges must not run that way.
TEdgeKey KeyOf(int cornerA, int cornerB) {
  const int* a = kCubeCorner[cornerA];
  const int* b = kCubeCorner[cornerB];
  TEdgeKey key;
  key.ox = std::min(a[0], b[0]);
  key.oy = std::min(a[1], b[1]);
  key.oz = std::min(a[2], b[2]);
  key.code = std::abs(a[0] - b[0]) + 2 * std::abs(a[1] - b[1]) + 4 * std::abs(a[2] - b[2]);
  return key;
}

struct TKeyTables {
  TEdgeKey pair[8][8];
  TEdgeKey cube[12];
  TKeyTables() {
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b) pair[a][b] = a == b ? TEdgeKey{0, 0, 0, 0} : KeyOf(a, b);
    // Cube edges reuse the corner-pair keys, so both partitions name an edge the same way.
    for (int e = 0; e < 12; ++e) cube[e] = pair[kCubeEdge[e][0]][kCubeEdge[e][1]];
  }
};

// Built on first use; initialisation of a local static is thread-safe, so workers may call this at
// the same time.
const TKeyTables& Keys() {
  static const TKeyTables tables;
  return tables;
}

// The most vertices a mesh may take (36 bytes each with normals and its share
// of triangles): past it the field is noise, not a surface to look at.
constexpr size_t kMaxVertices = size_t(40) << 20;

}  // namespace

TMarchingGrid::TMarchingGrid(int nx_, int ny_, int nz_, float step)
    : nx(std::max(0, nx_)), ny(std::max(0, ny_)), nz(std::max(0, nz_)), cellStep(step) {}

bool TMarchingGrid::fits(int nx, int ny, int nz) {
  if (nx < 0 || ny < 0 || nz < 0) return false;
  // Multiplied in 64 bits. 644 cells per axis give 645^3 = 268336125 points, which fits under 2^28
  // = 268435456; 645 cells do not.
  return int64_t(nx + 1) * (ny + 1) * (nz + 1) <= kMaxPoints;
}

bool TMarchingGrid::sample(const TFieldSampler& field, const TMeshProgress& progress) {
  grid.assign(size_t(pointCount()), 0.0f);
  for (int k = 0; k <= nz; ++k) {
    const float z = float(k) * cellStep;
    for (int j = 0; j <= ny; ++j) {
      const float y = float(j) * cellStep;
      // x runs fastest, so one row of points is contiguous and is filled through a plain pointer.
      float* row = &grid[size_t(index(0, j, k))];
      for (int i = 0; i <= nx; ++i) row[i] = field(float(i) * cellStep, y, z);
    }
    // After a cancel the grid has its full size but the planes not reached hold 0, so its values
    // must not be polygonised.
    if (progress && !progress(k + 1, nz + 1)) return false;
  }
  return true;
}

void TMarchingGrid::setValues(std::vector<float> values) {
  grid = std::move(values);
  // Missing values become 0 and surplus ones are dropped, so index() stays in range.
  grid.resize(size_t(pointCount()), 0.0f);
}

void TMarchingGrid::setNormalField(TFieldSampler field, float delta) {
  normalField = std::move(field);
  normalDelta = delta;
}

// Lower neighbour minus upper, so the vector points towards falling values. At a border the
// missing neighbour is replaced by the point itself and the span is 1 instead of 2. The cell step
// is left out because it is equal on all axes and normalAt() rescales the result.
void TMarchingGrid::gridGradient(int i, int j, int k, float g[3]) const {
  const int lo[3] = {std::max(i - 1, 0), std::max(j - 1, 0), std::max(k - 1, 0)};
  const int hi[3] = {std::min(i + 1, nx), std::min(j + 1, ny), std::min(k + 1, nz)};
  g[0] = hi[0] > lo[0] ? (value(lo[0], j, k) - value(hi[0], j, k)) / float(hi[0] - lo[0]) : 0.0f;
  g[1] = hi[1] > lo[1] ? (value(i, lo[1], k) - value(i, hi[1], k)) / float(hi[1] - lo[1]) : 0.0f;
  g[2] = hi[2] > lo[2] ? (value(i, j, lo[2]) - value(i, j, hi[2])) / float(hi[2] - lo[2]) : 0.0f;
}

void TMarchingGrid::normalAt(float x, float y, float z, int i, int j, int k, int dx, int dy, int dz, float t,
                             float out[3]) const {
  if (normalField) {
    const double d = normalDelta;
    const auto f = [&](double a, double b, double c) { return normalField(float(a), float(b), float(c)); };
    // Differences around the vertex itself, in the same sense as gridGradient(); the division by
    // 2d is left out since only the direction survives.
    out[0] = f(x - d, y, z) - f(x + d, y, z);
    out[1] = f(x, y - d, z) - f(x, y + d, z);
    out[2] = f(x, y, z - d) - f(x, y, z + d);
  } else {
    float g0[3], g1[3];
    // (i, j, k) is the edge's lower point and (dx, dy, dz) leads to its other end; the two
    // gradients are blended by the same t that places the vertex.
    gridGradient(i, j, k, g0);
    gridGradient(i + dx, j + dy, k + dz, g1);
    for (int c = 0; c < 3; ++c) out[c] = g0[c] + t * (g1[c] - g0[c]);
  }
  const float length2 = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
  // A flat field, or NaN or infinite samples, gives a zero normal instead of spreading NaN into
  // the mesh.
  if (!std::isfinite(length2) || length2 == 0.0f) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  const float scale = 1.0f / std::sqrt(length2);
  for (int c = 0; c < 3; ++c) out[c] *= scale;
}

bool TMarchingGrid::polygonise(Partition partition, float target, TIsoMesh& mesh,
                               const TMeshProgress& progress) const {
  mesh.clear();
  // A grid without cells or not yet filled counts as success with an empty mesh.
  if (nx == 0 || ny == 0 || nz == 0 || int64_t(grid.size()) < pointCount()) return true;
  const TKeyTables& keys = Keys();
  const int px = nx + 1, py = ny + 1;
  const size_t plane = size_t(px) * py;
  // Vertex ids of the edges in the planes k (bottom) and k + 1 (top), codes
  // 1-3, and of the edges that rise from plane k, codes 4-7; -1 while unmade.
  std::vector<int32_t> bottom(plane * 3, -1), top(plane * 3, -1), rising(plane * 4, -1);
  // vertexOf() has to return an id, so it can only raise this flag; the loop tests it after each
  // row of cells.
  bool overflow = false;

  const auto vertexOf = [&](int i, int j, int k, int kPlane, const TEdgeKey& key) -> uint32_t {
    const int pi = i + key.ox, pj = j + key.oy, pk = k + key.oz;
    int32_t* slot;
    // Slots belong to the lower point. With px = 11, point (3, 2) is number 25, and its code 2
    // edge in a plane uses slot 25 * 3 + 1 = 76. Rising edges have their lower point in plane k,
    // so they need no choice of plane.
    const size_t at = size_t(pj) * px + pi;
    if (key.code < 4)
      slot = &(key.oz == 0 ? bottom : top)[at * 3 + size_t(key.code - 1)];
    else
      slot = &rising[at * 4 + size_t(key.code - 4)];
    (void)kPlane;
    // A neighbouring cell has already made this vertex; sharing its id keeps the surface joined.
    if (*slot >= 0) return uint32_t(*slot);
    // Unpacks the direction: code 5 is a step in x and z.
    const int dx = key.code & 1, dy = (key.code >> 1) & 1, dz = (key.code >> 2) & 1;
    const float v0 = value(pi, pj, pk), v1 = value(pi + dx, pj + dy, pk + dz);
    const float t = IsoEdgeOffset(v0, v1, target);
    const float x = float(pi) * cellStep + t * float(dx) * cellStep;
    const float y = float(pj) * cellStep + t * float(dy) * cellStep;
    const float z = float(pk) * cellStep + t * float(dz) * cellStep;
    float n[3];
    normalAt(x, y, z, pi, pj, pk, dx, dy, dz, t, n);
    const uint32_t id = uint32_t(mesh.vertices.size() / 3);
    mesh.vertices.insert(mesh.vertices.end(), {x, y, z});
    mesh.normals.insert(mesh.normals.end(), {n[0], n[1], n[2]});
    if (mesh.vertices.size() / 3 > kMaxVertices) overflow = true;
    *slot = int32_t(id);
    return id;
  };

  // Cell masks from two columns of four points: the left column holds
  // corners 0, 3, 4, 7, the right one 1, 2, 5, 6 (bits 0-3 of a column: the
  // points (j, k), (j + 1, k), (j, k + 1), (j + 1, k + 1)).
  static const auto cellMask = [] {
    std::vector<uint8_t> table(256);
    for (int left = 0; left < 16; ++left)
      for (int right = 0; right < 16; ++right) {
        // Entry c is the bit of cube corner c. Left column 2 sets corner 3 and right column 4 sets
        // corner 5, so entry 2 * 16 + 4 = 36 holds mask 8 + 32 = 40.
        const int bits[8] = {left & 1, right & 1, (right >> 1) & 1, (left >> 1) & 1,
                             (left >> 2) & 1, (right >> 2) & 1, (right >> 3) & 1, (left >> 3) & 1};
        int mask = 0;
        for (int c = 0; c < 8; ++c) mask |= bits[c] << c;
        table[size_t(left * 16 + right)] = uint8_t(mask);
      }
    return table;
  }();
  std::vector<uint8_t> column(static_cast<size_t>(px));
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      const float* p00 = &grid[size_t(index(0, j, k))];
      const float* p10 = &grid[size_t(index(0, j + 1, k))];
      const float* p01 = &grid[size_t(index(0, j, k + 1))];
      const float* p11 = &grid[size_t(index(0, j + 1, k + 1))];
      // One column per x position, so two neighbouring cells share the one between them. A NaN
      // fails the comparison and therefore counts as outside.
      for (int i = 0; i < px; ++i)
        column[size_t(i)] = uint8_t((p00[i] <= target) | (p10[i] <= target) << 1 | (p01[i] <= target) << 2 |
                                    (p11[i] <= target) << 3);
      for (int i = 0; i < nx; ++i) {
        const int left = column[size_t(i)], right = column[size_t(i) + 1];
        // Cells wholly outside (0) or wholly inside (15) on both sides have no surface and are
        // skipped before the table lookup.
        if (left == right && (left == 0 || left == 15)) continue;
        const int mask = cellMask[size_t(left * 16 + right)];
        if (mask == 0 || mask == 255) continue;
        if (partition == kCubes) {
          // The row lists edge numbers, three per triangle, up to a negative entry.
          const int* row = kTriangleTable[mask];
          for (int n = 0; row[n] >= 0; ++n) mesh.triangles.push_back(vertexOf(i, j, k, k, keys.cube[row[n]]));
        } else {
          for (const auto& tet : kTetrahedronsInACube) {
            int tmask = 0;
            // Gathers the cube mask bits of this tetrahedron's four corners into its own mask.
            for (int c = 0; c < 4; ++c) tmask |= ((mask >> tet[c]) & 1) << c;
            const int* row = kTetrahedronTriangles[tmask];
            for (int n = 0; n < 7 && row[n] >= 0; ++n) {
              // Edge ends are numbered within the tetrahedron; tet[] maps them to cube corners,
              // whose pair key finds the shared vertex.
              const int* edge = kTetrahedronEdge[row[n]];
              mesh.triangles.push_back(vertexOf(i, j, k, k, keys.pair[tet[edge[0]]][tet[edge[1]]]));
            }
          }
        }
      }
      if (overflow) {
        mesh.clear();
        return false;
      }
    }
    // This layer's top plane is the next layer's bottom, so its vertices are reused. The other
    // slots must go back to -1, or the next layer would pick up vertices from this one.
    bottom.swap(top);
    std::fill(top.begin(), top.end(), -1);
    std::fill(rising.begin(), rising.end(), -1);
    if (progress && !progress(k + 1, nz)) {
      mesh.clear();
      return false;
    }
  }
  return true;
}

void vMarchCube1(const TFieldSampler& field, float x, float y, float z, float scale, float target, TIsoMesh& mesh) {
  // Written as a negation so that a NaN scale is refused too.
  if (!field || !(scale > 0)) return;
  TMarchingGrid cell(1, 1, 1, scale);
  // The one-cell grid starts at the origin, so the field is shifted to the cell's place here and
  // the vertices are shifted back below.
  cell.sample([&](float px, float py, float pz) { return field(px + x, py + y, pz + z); });
  cell.setNormalField([&](float px, float py, float pz) { return field(px + x, py + y, pz + z); }, scale * 0.01f);
  TIsoMesh part;
  cell.polygonise(TMarchingGrid::kCubes, target, part);
  // Taken before vertices are added: with 10 already in the mesh, index 2 of the part becomes 12.
  const uint32_t base = uint32_t(mesh.vertexCount());
  for (size_t v = 0; v < part.vertexCount(); ++v) {
    mesh.vertices.insert(mesh.vertices.end(),
                         {part.vertices[3 * v] + x, part.vertices[3 * v + 1] + y, part.vertices[3 * v + 2] + z});
    mesh.normals.insert(mesh.normals.end(), part.normals.begin() + long(3 * v), part.normals.begin() + long(3 * v + 3));
  }
  for (uint32_t t : part.triangles) mesh.triangles.push_back(base + t);
}

void vMarchTetrahedron(const float corners[4][3], const float values[4], float target, TIsoMesh& mesh) {
  int mask = 0;
  for (int c = 0; c < 4; ++c) mask |= int(values[c] <= target) << c;
  const int* row = kTetrahedronTriangles[mask];
  // A row has seven entries, so at most two triangles, at n = 0 and n = 3.
  for (int n = 0; n + 2 < 7 && row[n] >= 0; n += 3) {
    float p[3][3];
    for (int k = 0; k < 3; ++k) {
      const int* edge = kTetrahedronEdge[row[n + k]];
      const float* a = corners[edge[0]];
      const float* b = corners[edge[1]];
      const float t = IsoEdgeOffset(values[edge[0]], values[edge[1]], target);
      for (int d = 0; d < 3; ++d) p[k][d] = a[d] + t * (b[d] - a[d]);
    }
    const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    float normal[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // A triangle collapsed to a line or point gets a zero normal instead of a division by zero.
    for (float& c : normal) c = length > 0 ? c / length : 0.0f;
    // Vertices are not shared here: each triangle brings its own three, so each can carry the face
    // normal.
    const uint32_t base = uint32_t(mesh.vertexCount());
    for (int k = 0; k < 3; ++k) {
      mesh.vertices.insert(mesh.vertices.end(), {p[k][0], p[k][1], p[k][2]});
      mesh.normals.insert(mesh.normals.end(), {normal[0], normal[1], normal[2]});
      mesh.triangles.push_back(base + uint32_t(k));
    }
  }
}
