// Lower convex hull of 3D points by kinetic divide and conquer, and its wrappers.
#include "core/Hull.h"

#include <cstdio>
#include <vector>

#include "core/TPlane.h"
#include "core/UserMessages.h"

namespace {

Point3F gNil{1e99, 1e99, 1e99, nullptr, nullptr};
const double kInf = 1e99;

// Doubled signed area in the xy plane, positive for a counter-clockwise turn. The 1.0 for NIL
// stops the bridge search in hull at a chain's end, as it moves on only while a turn is negative.
double turn(Point3F* p, Point3F* q, Point3F* r) {
  if (p == NIL || q == NIL || r == NIL) return 1.0;
  return (q->x - p->x) * (r->y - p->y) - (r->x - p->x) * (q->y - p->y);
}

// Time t at which the points line up when each is drawn at height z - t*y over x. For (0,0,0),
// (1,0,1), (2,1,0) it is -2/1 = -2, where the heights are 0, 1, 2. The kInf for NIL is never
// picked by hull.
double eventTime(Point3F* p, Point3F* q, Point3F* r) {
  if (p == NIL || q == NIL || r == NIL) return kInf;
  return ((q->x - p->x) * (r->z - p->z) - (r->x - p->x) * (q->z - p->z)) / turn(p, q, r);
}

// Links q back in when it is out of its neighbours' chain, unlinks it otherwise.
void toggle(Point3F* q) {
  // q keeps its own links while it is out, so a second call puts it back between the same
  // neighbours.
  if (q->prev->next != q) {
    q->prev->next = q->next->prev = q;
  } else {
    q->prev->next = q->next;
    q->next->prev = q->prev;
  }
}

// Runs the lower hull and hands each facet (as positions in the array) to visit.
template <class Visit>
void lowerFacets(FPoint3D* points, int n, Visit visit) {
  if (n < 1) return;
  std::vector<Point3F> copy(n);
  for (int i = 0; i < n; ++i) {
    copy[i].x = points[i].x;
    copy[i].y = points[i].y;
    copy[i].z = points[i].z;
  }
  Point3F* list = sort(copy.data(), n);
  std::vector<Point3F*> A(2 * n), B(2 * n);
  hull(list, n, A.data(), B.data());
  // sort relinks the records without moving them, so an offset from base is also the index in
  // points.
  Point3F* base = copy.data();
  for (int i = 0; A[i] != NIL; ++i) {
    Point3F* q = A[i];
    visit(static_cast<int>(q->prev - base), static_cast<int>(q - base), static_cast<int>(q->next - base));
    toggle(q);
  }
}

}  // namespace

Point3F* const NIL = &gNil;

Point3F* sort(Point3F* P, int n) {
  if (n == 1) {
    P[0].next = NIL;
    return P;
  }
  Point3F* a = sort(P, n / 2);
  Point3F* b = sort(P + n / 2, n - n / 2);
  Point3F head;
  Point3F* c = &head;
  do {
    // NIL's x of 1e99 loses to real points: an exhausted a yields b, an exhausted b yields a. With
    // both used up c becomes NIL and the loop ends.
    if (a->x < b->x) {
      c = c->next = a;
      a = a->next;
    } else {
      c = c->next = b;
      b = b->next;
    }
  } while (c != NIL);
  return head.next;
}

void hull(Point3F* list, int n, Point3F** A, Point3F** B) {
  if (n == 1) {
    A[0] = list->prev = list->next = NIL;
    return;
  }
  Point3F* u = list;
  for (int i = 0; i < n / 2 - 1; ++i) u = u->next;
  Point3F* mid = u->next;
  Point3F* v = mid;

  // A and B swap roles at each level: the halves leave their events in B. For n = 5 the left half
  // gets slots 0 to 3 and the right half 4 to 9, so j starts at 4.
  hull(list, n / 2, B, A);
  hull(mid, n - n / 2, B + n / 2 * 2, A + n / 2 * 2);

  // The bridge between the two halves at time -infinity.
  for (;;) {
    if (turn(u, v, v->next) < 0)
      v = v->next;
    else if (turn(u->prev, u, v) < 0)
      u = u->prev;
    else
      break;
  }

  // Merge the two event lists and the bridge changes in time order.
  int i = 0, j = n / 2 * 2, k = 0;
  double oldt = -kInf;
  for (;;) {
    double t[6];
    t[0] = eventTime(B[i]->prev, B[i], B[i]->next);
    t[1] = eventTime(B[j]->prev, B[j], B[j]->next);
    t[2] = eventTime(u, u->next, v);
    t[3] = eventTime(u->prev, u, v);
    t[4] = eventTime(u, v->prev, v);
    t[5] = eventTime(u, v, v->next);
    double newt = kInf;
    int minl = -1;
    // Picks the earliest event after oldt; the infinity or NaN from a zero turn fails these tests.
    for (int l = 0; l < 6; ++l)
      if (t[l] > oldt && t[l] < newt) {
        minl = l;
        newt = t[l];
      }
    if (minl < 0) break;
    switch (minl) {
      case 0:
        // Events left of the bridge belong to the joint hull; those hidden behind it are only
        // toggled, to keep the left chain current.
        if (B[i]->x < u->x) A[k++] = B[i];
        toggle(B[i++]);
        break;
      case 1:
        if (B[j]->x > v->x) A[k++] = B[j];
        toggle(B[j++]);
        break;
      case 2:
        // Cases 2 and 4 record the point that enters as the new bridge end, cases 3 and 5 the old
        // end that leaves.
        A[k++] = u = u->next;
        break;
      case 3:
        A[k++] = u;
        u = u->prev;
        break;
      case 4:
        A[k++] = v = v->prev;
        break;
      case 5:
        A[k++] = v;
        v = v->next;
        break;
    }
    oldt = newt;
  }
  A[k] = NIL;

  // Go back in time to restore the list as it was at -infinity.
  u->next = v;
  v->prev = u;
  for (k--; k >= 0; k--) {
    Point3F* q = A[k];
    if (q->x <= u->x || q->x >= v->x) {
      toggle(q);
      if (q == u)
        u = u->prev;
      else if (q == v)
        v = v->next;
    } else {
      // q had left as a bridge end, so it returns between u and v and becomes the end on its own
      // side of mid.
      u->next = q;
      q->prev = u;
      v->prev = q;
      q->next = v;
      if (q->x < mid->x)
        u = q;
      else
        v = q;
    }
  }
}

void qhull(FPoint3D* points, int n, TShape*) {
  std::vector<int> facets;
  lowerFacets(points, n, [&](int a, int b, int c) {
    facets.push_back(a);
    facets.push_back(b);
    facets.push_back(c);
  });
  Report("\n\n");
  char line[256];
  for (size_t f = 0; 3 * f + 2 < facets.size(); ++f) {
    std::snprintf(line, sizeof line, "Facet #%d, (i,j,k) = (%d,%d,%d)\n", static_cast<int>(f), facets[3 * f],
                  facets[3 * f + 1], facets[3 * f + 2]);
    Report(line);
  }
}

// Corners follow the chain along x whichever way they turn, so the winding is not uniform.
void qhull(FPoint3D* points, int n, TListArray<TPlane>* planes) {
  lowerFacets(points, n, [&](int a, int b, int c) {
    TPlane* face = new TPlane;
    face->AddCorner(points[a]);
    face->AddCorner(points[b]);
    face->AddCorner(points[c]);
    planes->Add(face);
  });
}

void ConvexHullPlanes(FPoint3D* points, int n, TListArray<TPlane>* planes) {
  if (n < 4) return;
  double cx = 0, cy = 0, cz = 0;
  for (int i = 0; i < n; ++i) {
    cx += points[i].x;
    cy += points[i].y;
    cz += points[i].z;
  }
  cx /= n;
  cy /= n;
  cz /= n;
  // Corner order turned so that the normal points away from the centroid.
  auto addOutward = [&](int a, int b, int c) {
    const FPoint3D &p = points[a], &q = points[b], &r = points[c];
    double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
    double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    // With the centroid at the origin, (1,0,0), (1,1,0), (1,0,1) give normal (1,0,0) and side 1,
    // so the order stays.
    double side = nx * (p.x - cx) + ny * (p.y - cy) + nz * (p.z - cz);
    TPlane* face = new TPlane;
    face->AddCorner(p);
    if (side >= 0) {
      face->AddCorner(q);
      face->AddCorner(r);
    } else {
      face->AddCorner(r);
      face->AddCorner(q);
    }
    planes->Add(face);
  };
  lowerFacets(points, n, addOutward);
  // Only the search uses mirrored z: addOutward looks corners up in points by index, so upper
  // facets keep their true coordinates.
  std::vector<FPoint3D> mirrored(points, points + n);
  for (FPoint3D& p : mirrored) p.z = -p.z;
  lowerFacets(mirrored.data(), n, addOutward);
}

void Report(Point3F* p) {
  if (!p) {
    Report("NULL Pointer \n");
    return;
  }
  char line[256];
  std::snprintf(line, sizeof line, "\t (x,y,z) = (%.4f,%.4f,%.4f)\n", p->x, p->y, p->z);
  Report(line);
  if (p->prev)
    std::snprintf(line, sizeof line, "\t prev: (x,y,z) = (%.4f,%.4f,%.4f)\n", p->prev->x, p->prev->y, p->prev->z);
  else
    std::snprintf(line, sizeof line, "\t prev : NULL\n");
  Report(line);
  if (p->next)
    std::snprintf(line, sizeof line, "\t next: (x,y,z) = (%.4f,%.4f,%.4f)\n", p->next->x, p->next->y, p->next->z);
  else
    std::snprintf(line, sizeof line, "\t next : NULL\n");
  Report(line);
}

void Report(Point3F& p) { Report(&p); }
