#pragma once
// Stand-alone polyhedra (shapes of no crystal) from the particle direction
// tables, and the octahedral shape with its grid of copper positions.

#include <QString>

class TShape;

TShape* GenerateIcosahedralUnit();      // edge 1
TShape* GenerateCubeOctahedrallUnit();  // edge 1, centred at the origin
// One shape per distinct non-zero radius of the icosidodecahedral point set,
// radii ascending; the caller owns the array and the shapes.
TShape** GenerateIcosiDodecahedralUnit(int cardinality, int* count);
// Vertices at size / 2 on the axes, eight triangular faces.
TShape* GenerateOctahedralShape(float size);

// Writes the XYZ file of the copper sites on a 3 A grid inside the octahedron
// (grid points from -n to n, n = size truncated, z slowest); false with the
// reason when nothing lies inside or the file cannot be written.
bool WriteOctahedralGrid(TShape* octahedron, float size, const QString& path, QString* error);

// The octahedron in a window of its own; the grid goes to test.xyz in the home
// folder after asking before an existing file is replaced.
void DisplayOctahedralShape(float size);
