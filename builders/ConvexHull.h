#pragma once
// Convex hulls for the builders' polyhedra. The face finder of TShape pairs
// every vertex with every other through polar planes, which is far too slow
// for the larger icosidodecahedral shells; an incremental hull costs one pass
// over the current faces per point.

#include <vector>

#include "core/TVector.h"

class TShape;

// The faces of the convex hull of the points, each a loop of point indices
// counter-clockwise seen from outside; coplanar hull triangles form one face.
// Points inside the hull or inside a face are left out. Empty when the points
// span no volume.
std::vector<std::vector<int>> ConvexHullFaces(const std::vector<TVector>& points);

// A shape of no crystal with the points as its vertices (in order) and the
// hull's faces, coloured by corner count, with outward normals.
TShape* ShapeFromPoints(const std::vector<TVector>& points);
// Appends the hull faces of the shape's own vertices to its faces.
void AddHullFaces(TShape* shape);

// The dual of a shape through the same hull: one vertex per face on its
// outward normal at the distance of the shape's first vertex. New shape,
// owned by the caller; null when the shape has no faces.
TShape* DualThroughHull(TShape* shape);
