#pragma once
// Level sets of a sampled scalar field as closed triangle meshes, by marching
// cubes or by six tetrahedra per cell. GL-free: the iso-surface widgets compile
// the mesh into display lists on the GUI thread.
//
// The field is sampled once per grid point and every crossed grid edge (cube
// edges, and for tetrahedra also the face and body diagonals, which all run
// from a lower to a higher corner) gets exactly one vertex that the cells
// around it share, so neighbouring cells never crack apart.

#include <cstdint>
#include <functional>
#include <vector>

struct TIsoMesh {
  std::vector<float> vertices;      // x, y, z per vertex
  std::vector<float> normals;       // x, y, z per vertex: unit, or zero where the field is flat
  std::vector<uint32_t> triangles;  // three vertex indices per triangle, in table order

  size_t vertexCount() const { return vertices.size() / 3; }
  size_t triangleCount() const { return triangles.size() / 3; }
  bool empty() const { return triangles.empty(); }
  void clear();
  // Sum of the triangle areas.
  double area() const;
};

// Fraction of the way from the first end to the second at which the field
// reaches the target; 0.5 for equal ends and where an end is not finite (a NaN
// or infinite corner counts as outside and must not make a NaN vertex).
float IsoEdgeOffset(float value1, float value2, float target);

using TFieldSampler = std::function<float(float x, float y, float z)>;
// Told (done, total) as the work goes on; answering false cancels.
using TMeshProgress = std::function<bool(int done, int total)>;

class TMarchingGrid {
 public:
  enum Partition { kCubes = 1, kTetrahedra = 2 };

  // nx x ny x nz cells of edge `step`, cell (i, j, k) with its origin at
  // (i step, j step, k step); the grid points are (nx + 1) x (ny + 1) x (nz + 1).
  TMarchingGrid(int nx, int ny, int nz, float step);

  int cellsX() const { return nx; }
  int cellsY() const { return ny; }
  int cellsZ() const { return nz; }
  float step() const { return cellStep; }
  int64_t pointCount() const { return int64_t(nx + 1) * (ny + 1) * (nz + 1); }

  // The largest number of grid points a grid may hold (4 bytes each).
  static constexpr int64_t kMaxPoints = int64_t(1) << 28;
  static bool fits(int nx, int ny, int nz);

  // Samples `field` at every grid point, plane by plane (z outermost); false
  // when cancelled.
  bool sample(const TFieldSampler& field, const TMeshProgress& progress = {});
  // Values given directly, x fastest, then y, then z.
  void setValues(std::vector<float> values);
  const std::vector<float>& values() const { return grid; }
  float value(int i, int j, int k) const { return grid[index(i, j, k)]; }

  // Normals from central differences of `field` at +-delta on each axis;
  // without one, from central differences of the grid values.
  void setNormalField(TFieldSampler field, float delta = 0.01f);

  // The closed surface where the field crosses `target`: a point is inside
  // when its value is at most the target (NaN is outside). False when
  // cancelled or past the vertex bound (the mesh is then left empty).
  bool polygonise(Partition partition, float target, TIsoMesh& mesh, const TMeshProgress& progress = {}) const;

 private:
  int64_t index(int i, int j, int k) const { return (int64_t(k) * (ny + 1) + j) * (nx + 1) + i; }
  void normalAt(float x, float y, float z, int i, int j, int k, int dx, int dy, int dz, float t, float out[3]) const;
  void gridGradient(int i, int j, int k, float g[3]) const;

  int nx, ny, nz;
  float cellStep;
  std::vector<float> grid;
  TFieldSampler normalField;
  float normalDelta = 0.01f;
};

// One cell of edge `scale` with its corner 0 at (x, y, z), polygonised by
// marching cubes through the grid above: its triangles are added to `mesh`.
void vMarchCube1(const TFieldSampler& field, float x, float y, float z, float scale, float target, TIsoMesh& mesh);
// One tetrahedron of four corners and their values: the triangles of its part
// at most `target` are added to `mesh`, each vertex with its face's normal.
void vMarchTetrahedron(const float corners[4][3], const float values[4], float target, TIsoMesh& mesh);
