#pragma once
// Point-set routines of the geometry core.
//
// BuildTriangleIndexList: the Delaunay triangulation of 2D or 3D points, computed as
// the lower convex hull of the points lifted onto a paraboloid (an incremental hull
// that includes a point at infinity above, so every facet not touching it is a
// Delaunay simplex). Orientation tests are exact for integer input. The result is a
// malloc'ed array of *outCount ints, three per simplex (the first three vertices of
// each tetrahedron for 3D input), which the caller frees. Input: with multiplier
// != 0, count x dim floats, each scaled to floor(f * multiplier + 0.5); with
// multiplier 0, count x dim 32-bit ints. orientation != 0 orders the triangles of 2D
// input consistently (> 0: S above 0, < 0: S not above 0, S the doubled signed area
// term). A dimension above 3 is reported to the log and gives no result; fewer than
// dim + 1 independent points give none either.
//
// sort / hull: the lower convex hull of 3D points (the facets seen from below, along
// z) by the kinetic divide-and-conquer method over x-sorted points. hull leaves in A
// the event list ending with NIL; replaying it with toggles visits the lower facets
// (q.prev, q, q.next). qhull wraps it: one form logs the facets, the other appends
// one triangular TPlane per facet. ConvexHullPlanes adds the upper hull (the lower
// hull of the points mirrored in z) for the whole convex hull, outward-oriented.

#include "core/Geometry.h"
#include "core/TListArray.h"

class TPlane;
class TShape;

int* BuildTriangleIndexList(void* points, float multiplier, int count, int dim, int orientation, int* outCount);

// The records the triangulation allocates from, each kind in blocks of 10,000
// zero-filled records on a free list of its own (per thread; at most 10,000
// blocks per kind). Their size follows the working dimension rdim = dim + 1 of
// the triangulation that set it (4 until one has): a basis_s holds 32 + 16 rdim
// bytes, a simplex 48 + 24 rdim.
struct basis_s {
  basis_s* next;    // free-list link
  int ref_count;    // records sharing it; back to the free list at 0
  int lscale;       // power-of-two scale applied to the difference vector
  double sqa, sqb;  // squared lengths of the difference and orthogonal vectors
  double vecs[8];   // rdim orthogonal, then rdim difference coordinates (only 2 rdim allocated)
};
struct simplex;
struct neighbor {
  const void* vert;  // a site, the point at infinity, or null
  simplex* simp;     // the simplex across the facet opposite vert
  basis_s* basis;
};
struct simplex {
  simplex* next;     // free-list link
  int visit;         // the last search that visited it
  basis_s* normal;   // the facet normal, made on demand
  neighbor peak;     // null vert: a facet of the hull
  neighbor neigh[4];  // per facet vertex (only rdim allocated)
};
// make != 0: one new block threaded onto the front of the free list, lowest
// address first; the new head (null when no block can be had). make == 0:
// every block freed, the list emptied; null.
simplex* new_block_simplex(int make);
void free_simplex_storage();
basis_s* new_block_basis_s(int make);
void free_basis_s_storage();
// Bytes of one record of each kind for the working dimension now set.
int SimplexRecordSize();
int BasisRecordSize();

struct Point3F {
  double x = 0, y = 0, z = 0;
  Point3F* prev = nullptr;
  Point3F* next = nullptr;
};

// The sentinel that ends every list: x = y = z = 1e99, null links.
extern Point3F* const NIL;

// Merge sort by x; the head of the sorted list (n >= 1). Equal x: the later half first.
Point3F* sort(Point3F* points, int n);
// A and B each have room for 2n pointers.
void hull(Point3F* list, int n, Point3F** A, Point3F** B);
// Writes "Facet #%d, (i,j,k) = (%d,%d,%d)\n" per lower facet to the log (n >= 1);
// the shape is not touched.
void qhull(FPoint3D* points, int n, TShape* shape);
// Appends one triangle (q.prev, q, q.next) per lower facet to planes (n >= 1).
void qhull(FPoint3D* points, int n, TListArray<TPlane>* planes);
// The whole convex hull of points in general position (no four coplanar, n >= 4):
// one triangle per facet, corners counter-clockwise seen from outside.
void ConvexHullPlanes(FPoint3D* points, int n, TListArray<TPlane>* planes);

// Writes the point and its neighbours to the log ("NULL Pointer \n" for null).
void Report(Point3F* p);
void Report(Point3F& p);
