#pragma once
// Polygonising one grid cell on its own: marching cubes over the cell, one
// tetrahedron of four of its corners, and the crossing on an edge. A point
// is inside when its value is below the iso level. Nothing in the program
// calls these; the iso-surface views use the marching grid.

struct XYZ {
  float x, y, z;
};

struct GRIDCELL {
  XYZ p[8];
  double val[8];
};

struct TRIANGLE {
  XYZ p[3];
};

// Where the iso level crosses from p1 (value f1) to p2 (value f2); an end
// within 1e-5 of the level, or ends within 1e-5 of each other, give that end
// (the first for equal ends).
XYZ VertexInterp(double isolevel, XYZ p1, XYZ p2, double valp1, double valp2);
// Up to five triangles into `triangles`; the count.
int Polygonise(GRIDCELL grid, double isolevel, TRIANGLE* triangles);
// Up to two triangles of the tetrahedron of corners v0..v3; the count.
int PolygoniseTri(GRIDCELL g, double iso, TRIANGLE* tri, int v0, int v1, int v2, int v3);
