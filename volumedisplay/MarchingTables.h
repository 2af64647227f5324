#pragma once
// Constant tables of the iso-surface polygonisers: cube corners and edges,
// the edge flags and triangle rows of marching cubes, and the split of a cube
// into six tetrahedra with their own flags and rows. The flag and triangle
// tables are generated (scripts/gen-marching-tables.py).

// Corner i at this offset from the cell origin, in cell edges.
inline constexpr int kCubeCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
inline constexpr int kCubeEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Unit vector from an edge's first corner to its second.
inline constexpr float kCubeEdgeDirection[12][3] = {
    {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0},
    {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
// All six share the diagonal from corner 0 to corner 6.
inline constexpr int kTetrahedronsInACube[6][4] = {{0, 5, 1, 6}, {0, 1, 2, 6}, {0, 2, 3, 6},
                                                   {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6}};
inline constexpr int kTetrahedronEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// Bit e set when edge e joins a corner at or below the target to one above it.
extern const int kCubeEdgeFlags[256];
// Up to five triangles as edge triples, -1 after the last.
extern const int kTriangleTable[256][16];
extern const int kTetrahedronEdgeFlags[16];
extern const int kTetrahedronTriangles[16][7];
