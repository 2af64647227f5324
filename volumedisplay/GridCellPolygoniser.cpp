/*
 * Cuts one cell at a level: each corner is classed as below the level or not, the resulting bit
 * pattern selects the cut edges, and the crossings on those edges become triangle corners. The
 * cube and tetrahedron routines place their vertices with the same interpolation. Nothing is kept
 * between calls, and the caller's buffer must already have room for the triangles.
 */
#include "volumedisplay/GridCellPolygoniser.h"

#include <cmath>

#include "volumedisplay/MarchingTables.h"

XYZ VertexInterp(double isolevel, XYZ p1, XYZ p2, double valp1, double valp2) {
  if (std::fabs(isolevel - valp1) < 0.00001) return p1;
  if (std::fabs(isolevel - valp2) < 0.00001) return p2;
  if (std::fabs(valp1 - valp2) < 0.00001) return p1;
  // The tests above keep the divisor away from zero. Level 5 between values 2 and 10 gives mu =
  // 3/8, so the point lies 0.375 of the way to p2.
  const double mu = (isolevel - valp1) / (valp2 - valp1);
  XYZ p;
  p.x = float(p1.x + mu * (double(p2.x) - p1.x));
  p.y = float(p1.y + mu * (double(p2.y) - p1.y));
  p.z = float(p1.z + mu * (double(p2.z) - p1.z));
  return p;
}

int Polygonise(GRIDCELL grid, double isolevel, TRIANGLE* triangles) {
  int index = 0;
  for (int i = 0; i < 8; ++i)
    if (grid.val[i] < isolevel) index |= 1 << i;
  if (kCubeEdgeFlags[index] == 0) return 0;
  // Only cut edges are filled in, so the triangle table may name no others for the same index.
  XYZ crossing[12];
  for (int e = 0; e < 12; ++e)
    if (kCubeEdgeFlags[index] & (1 << e)) {
      const int a = kCubeEdge[e][0], b = kCubeEdge[e][1];
      crossing[e] = VertexInterp(isolevel, grid.p[a], grid.p[b], grid.val[a], grid.val[b]);
    }
  int count = 0;
  for (int n = 0; kTriangleTable[index][n] != -1; n += 3, ++count)
    for (int v = 0; v < 3; ++v) triangles[count].p[v] = crossing[kTriangleTable[index][n + v]];
  return count;
}

int PolygoniseTri(GRIDCELL g, double iso, TRIANGLE* tri, int v0, int v1, int v2, int v3) {
  int index = 0;
  if (g.val[v0] < iso) index |= 1;
  if (g.val[v1] < iso) index |= 2;
  if (g.val[v2] < iso) index |= 4;
  if (g.val[v3] < iso) index |= 8;
  const auto I = [&](int a, int b) { return VertexInterp(iso, g.p[a], g.p[b], g.val[a], g.val[b]); };
  // Complementary patterns share a case since they cut the same edges: 0x01 has only v0 below the
  // level, 0x0E all but v0.
  switch (index) {
    case 0x00:
    case 0x0F: return 0;
    case 0x0E:
    case 0x01: tri[0] = {{I(v0, v1), I(v0, v2), I(v0, v3)}}; return 1;
    case 0x0D:
    case 0x02: tri[0] = {{I(v1, v0), I(v1, v3), I(v1, v2)}}; return 1;
    case 0x0C:
    case 0x03:
      tri[0] = {{I(v0, v3), I(v0, v2), I(v1, v3)}};
      // Two corners on each side give a four-sided cut, split into two triangles with a common
      // edge.
      tri[1] = {{tri[0].p[2], I(v1, v2), tri[0].p[1]}};
      return 2;
    case 0x0B:
    case 0x04: tri[0] = {{I(v2, v0), I(v2, v1), I(v2, v3)}}; return 1;
    case 0x0A:
    case 0x05:
      tri[0] = {{I(v0, v1), I(v2, v3), I(v0, v3)}};
      tri[1] = {{tri[0].p[0], I(v1, v2), tri[0].p[1]}};
      return 2;
    case 0x09:
    case 0x06:
      tri[0] = {{I(v0, v1), I(v1, v3), I(v2, v3)}};
      tri[1] = {{tri[0].p[0], I(v0, v2), tri[0].p[2]}};
      return 2;
    case 0x07:
    case 0x08: tri[0] = {{I(v3, v0), I(v3, v2), I(v3, v1)}}; return 1;
  }
  return 0;
}
