/*
 * Keeps a polyhedron's vertex list and face list in step and derives new shapes from them. Several
 * methods fill an empty list from the other one first, so even a query such as center can change
 * the shape it is called on. Faces come from a search over directions from the origin:
 * createPlanesFromVerticies proposes face normals, facePhase2 gathers the corners belonging to
 * each, and facePhase3 runs only when that kept no face. The same cosine ranking serves these
 * steps and shrinkVertex. createPlanesFromVerticies appends without clearing, which is why it is
 * called on an empty face list.
 */
#include "core/TShape.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/Colors.h"
#include "core/Hull.h"
#include "core/PlaneGeometry.h"

namespace {

// Cosine of the angle between two vectors, rounded to single precision.
float cosine(const TVector& a, const TVector& b) {
  // A zero-length vector makes this 0/0, not a number. Comparisons with that are false, so
  // orderByCosine never picks such an entry as the best one.
  return static_cast<float>((a ^ b) / (a.length() * b.length()));
}

struct Ranked {
  int index;
  float cos;
};

// The candidates ordered by decreasing cosine with dir: repeatedly the greatest
// (strictly greater, starting from -1, so the earliest wins ties); a candidate that
// never qualifies (cosine -1 or not a number) is taken in list order at the end.
std::vector<Ranked> orderByCosine(const TVector& dir, const TVector* positions, const std::vector<int>& candidates) {
  std::vector<Ranked> left;
  left.reserve(candidates.size());
  for (int i : candidates) left.push_back({i, cosine(dir, positions[i])});
  std::vector<Ranked> out;
  out.reserve(left.size());
  while (!left.empty()) {
    float best = -1.0f;
    int choice = -1;
    for (size_t k = 0; k < left.size(); ++k) {
      if (left[k].cos > best) {
        best = left[k].cos;
        choice = static_cast<int>(k);
      }
    }
    // Taking the first entry left when none beats -1 makes every pass remove one entry, so the
    // loop ends and each candidate appears exactly once in the result.
    if (choice < 0) choice = 0;
    out.push_back(left[choice]);
    left.erase(left.begin() + choice);
  }
  return out;
}

// Face colour by corner count; false for the counts that are discarded.
bool colourForCount(int count, RGBColorF& colour) {
  switch (count) {
    case 3: colour = RGBred; return true;
    case 4: colour = RGBgreen; return true;
    case 5: colour = RGBblue; return true;
    case 6: colour = RGBorange; return true;
    case 8: colour = RGBcyan; return true;
    case 10: colour = RGBmoss; return true;
    case 12: colour = RGBpurple; return true;
    default: return false;
  }
}

// The smallest cosine between a vertex and a face partner that the direction search
// pairs. Vertices of a face can lie at any angle up to (but not at) the opposite
// direction: the corners of a tetrahedron are 109.5 degrees apart, those of an
// octahedron 90 degrees. Only antipodal partners are left out; their polar plane is
// parallel to the vertex's own.
constexpr float kPartnerCosine = -1.0f + 1e-5f;

// A direction that points at a vertex exposes that vertex alone, not a face. One that
// points away from a vertex can be a face normal: each face of a tetrahedron faces
// away from the opposite corner.
bool pointsAt(const TVector& e, const TVector& vertex) {
  double c = (e ^ vertex) / (e.length() * vertex.length());
  return std::fabs(c - 1.0) <= 1e-5;
}

}  // namespace

bool TShape::FaceColourForCorners(int count, RGBColorF& colour) { return colourForCount(count, colour); }

TShape::TShape(TCrystalCoordinates* owner) : crystalObject(owner) { objectType = FourCC("shap"); }

// The face corners are read back from the truncated integers, not from the input points, so a
// coordinate 0.57735 becomes 577 and then 0.577. With no points, or no triples from the
// triangulation, the shape stays empty but keeps its owner and cardinality.
TShape::TShape(FPoint3D* points, int count, int card, TCrystalCoordinates* owner) : TShape(owner) {
  cardinality = card;
  if (count <= 0) return;
  std::vector<int32_t> scaled(static_cast<size_t>(count) * 3);
  for (int i = 0; i < count; ++i) {
    scaled[3 * i] = static_cast<int32_t>(points[i].x * 1000.0);
    scaled[3 * i + 1] = static_cast<int32_t>(points[i].y * 1000.0);
    scaled[3 * i + 2] = static_cast<int32_t>(points[i].z * 1000.0);
  }
  int n = 0;
  int* triples = BuildTriangleIndexList(scaled.data(), 0.0f, count, 3, 0, &n);
  if (!triples) return;
  for (int t = 0; t + 2 < n; t += 3) {
    TPlane* face = new TPlane;
    for (int k = 0; k < 3; ++k) {
      int s = triples[t + k];
      FPoint3D p(scaled[3 * s] / 1000.0, scaled[3 * s + 1] / 1000.0, scaled[3 * s + 2] / 1000.0);
      face->AddCorner(p);
      // Vertices are appended per triangle without a duplicate test, so a point shared by several
      // triangles is stored once for each: 8 triangles give 24 vertices.
      appendVertex(TVector(p.x, p.y, p.z, 0));
    }
    planes.Add(face);
  }
  free(triples);
}

// Completes the source first: whichever of its lists is empty is derived from the other, so the
// source may change. Vertices go first because the face finder needs them.
TShape::TShape(TShape* source) : TShape(static_cast<TCrystalCoordinates*>(nullptr)) {
  opacity = source->opacity;
  cardinality = source->cardinality;
  if (source->vertices.GetCount() == 0) source->createVerticesFromPlanes();
  if (source->planes.GetCount() == 0) source->createPlanesFromVerticies();
  for (int i = 0; i < source->vertices.GetCount(); ++i) {
    ShapeVertex* v = source->vertices.GetItem(i);
    ShapeVertex* copy = new ShapeVertex(*v);
    copy->index = vertices.GetCount();
    vertices.Add(copy);
  }
  for (int i = 0; i < source->planes.GetCount(); ++i) planes.Add(new TPlane(source->planes.GetItem(i)));
}

TShape::~TShape() {
  planes.Clear();
  vertices.Clear();
}

// The index equals the list position at the time of appending; shrinkVertex later finds a vertex
// by this number.
void TShape::appendVertex(const TVector& position) {
  ShapeVertex* v = new ShapeVertex;
  v->position = position;
  v->index = vertices.GetCount();
  v->cardinality = 1;
  vertices.Add(v);
}

// Repeated vertices count once per entry and pull the mean towards them. A shape with neither
// vertices nor faces gives a default point.
FPoint3D TShape::center() {
  if (vertices.GetCount() == 0) createVerticesFromPlanes();
  int n = vertices.GetCount();
  if (n == 0) return FPoint3D();
  double sx = 0, sy = 0, sz = 0;
  for (int i = 0; i < n; ++i) {
    const TVector& p = vertices.GetItem(i)->position;
    sx += p.x;
    sy += p.y;
    sz += p.z;
  }
  return FPoint3D(sx / n, sy / n, sz / n);
}

bool TShape::isInside(FPoint3D& p) {
  FPoint3D c = center();
  TVector v(p.x - c.x, p.y - c.y, p.z - c.z);
  // At the centroid v has no usable direction and the cosines below would divide by nearly zero,
  // so the answer is given here.
  if (v.length() < 1e-6) return true;
  if (planes.GetCount() == 0) createPlanesFromVerticies();
  int n = planes.GetCount();
  if (n == 0) return false;
  // Picks the face whose normal lies closest in angle to v. For a shape centred on the origin the
  // test then compares the projection of v on that normal with the face's distance: with a face at
  // distance 1, (0.5, 0, 0) gives 0.5 < 1.001 and is inside, (1.2, 0, 0) is not.
  double best = -1;
  TPlane* kept = nullptr;
  for (int i = 0; i < n; ++i) {
    TPlane* face = planes.GetItem(i);
    if (!face->hasNormal) face->calculateNormal();
    TVector w(face->normal.x - c.x, face->normal.y - c.y, face->normal.z - c.z);
    double cosv = (v ^ w) / (v.length() * w.length());
    if (cosv > best) {
      best = cosv;
      kept = face;
    }
  }
  if (!kept) return false;
  TVector w(kept->normal.x - c.x, kept->normal.y - c.y, kept->normal.z - c.z);
  const FPoint3D& f = kept->point;
  double fLength = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  return std::fabs(v ^ w) / w.length() < fLength + 0.001;
}

void TShape::createPlanesFromVerticies() {
  int n = vertices.GetCount();
  if (n == 0) return;
  // At most the seven nearest vertices serve as first partner, which bounds the search; the second
  // partner m still runs over all the others.
  int k = n < 2 ? 2 : (n > 8 ? 8 : n);

  std::vector<TVector> pos(n);
  for (int i = 0; i < n; ++i) pos[i] = vertices.GetItem(i)->position;

  // Phase 1: face directions from the meeting points of the polar planes of a vertex
  // and two of its partners.
  std::vector<TVector> directions;
  for (int iv = 0; iv < n; ++iv) {
    const TVector& V = pos[iv];
    std::vector<int> others;
    for (int i = 0; i < n; ++i)
      if (i != iv) others.push_back(i);
    std::vector<Ranked> L;
    // Entry 0 is the vertex itself, so the partners start at 1, nearest first.
    L.push_back({iv, 1.0f});
    for (const Ranked& r : orderByCosine(V, pos.data(), others)) L.push_back(r);

    FPoint3D vp(V.x, V.y, V.z);
    Plane polarV(vp);
    for (int j = 1; j <= k - 1 && j < n; ++j) {
      if (!(L[j].cos > kPartnerCosine)) continue;
      const TVector& Lj = pos[L[j].index];
      Plane polarJ(FPoint3D(Lj.x, Lj.y, Lj.z));
      for (int m = 1; m <= n - 1; ++m) {
        if (m == j || !(L[m].cos > kPartnerCosine)) continue;
        const TVector& Lm = pos[L[m].index];
        Plane polarM(FPoint3D(Lm.x, Lm.y, Lm.z));
        FPoint3D X;
        // For vertices equally far from the origin, the meeting point of their polar planes makes
        // the same angle with all three, so its direction is the normal of the plane through them.
        // Octahedron corners (1,0,0), (0,1,0) and (0,0,1) give a direction along (1,1,1). Triples
        // without a usable meeting point are skipped.
        if (!intersect3D_3Planes(polarV, polarJ, polarM, &X)) continue;
        TVector e(X.x, X.y, X.z);
        e = e / e.length();
        bool reject = false;
        // The same face is met again from each of its corners and partner pairs, so a direction
        // already found, within 1e-5 per component, is dropped; otherwise the face would be added
        // repeatedly.
        for (const TVector& d : directions)
          if (e == d) { reject = true; break; }
        if (!reject)
          for (const Ranked& r : L)
            if (pointsAt(e, pos[r.index])) { reject = true; break; }
        if (reject) continue;
        if (static_cast<float>(V ^ e) > 0.0f) directions.push_back(e);
      }
    }
  }

  // Phase 2: one face per direction, the vertices in the top band of cosines.
  for (const TVector& e : directions) facePhase2(e, pos.data(), n);
  // Phase 3 must not add to a face set that phase 2 has already found.
  if (planes.GetCount() > 0) return;

  // Phase 3: fallback when phase 2 kept no face at all.
  for (const TVector& e : directions) facePhase3(e, pos.data(), n);
}

// Filters the proposed directions as well as building faces: a direction that is no face normal
// tends to have fewer than three vertices in its top band. For a cube and e = (1,0,0), four
// corners share the cosine 0.577 and form a green face. Needs n of at least 1, since order[0] is
// read unchecked.
bool TShape::facePhase2(const TVector& e, const TVector* positions, int n) {
  std::vector<int> all(n);
  for (int i = 0; i < n; ++i) all[i] = i;
  std::vector<Ranked> order = orderByCosine(e, positions, all);
  TPlane* face = new TPlane;
  float r = order[0].cos;
  for (const Ranked& o : order) {
    // The band is measured from the greatest cosine, not from the previous vertex, so small steps
    // cannot add up and let it drift.
    if (!(std::fabs(o.cos - r) < 0.001f)) break;
    const TVector& p = positions[o.index];
    face->AddCorner(FPoint3D(p.x, p.y, p.z));
  }
  RGBColorF colour;
  int count = face->vertices.GetCount();
  if (count < 3 || !colourForCount(count, colour)) {
    delete face;
    return false;
  }
  face->color = colour;
  TVector axis = e;
  face->sort(axis);
  planes.Add(face);
  return true;
}

// Accepts a four-cornered face whose corners form two pairs at different cosines. With e =
// (0,0,1), the pair (±0.6, 0, 0.8) fills the first band; (0, 0.8, 0.6) lies a quarter turn round
// e, is taken and moves the band to 0.6, where (0, -0.8, 0.6) completes the face.
void TShape::facePhase3(const TVector& e, const TVector* positions, int n) {
  std::vector<int> all(n);
  for (int i = 0; i < n; ++i) all[i] = i;
  std::vector<Ranked> order = orderByCosine(e, positions, all);
  TPlane* face = new TPlane;
  int count = 0;
  // Stays true while no vertex outside the band has been met with exactly two corners taken; once
  // false, only a count of four is kept.
  bool F = true;
  TVector A;
  auto take = [&](int index) {
    const TVector& p = positions[index];
    face->AddCorner(FPoint3D(p.x, p.y, p.z));
    ++count;
  };
  take(order[0].index);
  float r = order[0].cos;
  for (size_t i = 1; i < order.size(); ++i) {
    float q = order[i].cos;
    const TVector& P = positions[order[i].index];
    if (std::fabs(q - r) < 0.001f) {
      if (count == 4 && !F) break;
      take(order[i].index);
      // A is perpendicular to the plane through e and the second corner. A later vertex whose own
      // cross product with e is perpendicular to A sits 90 degrees round e from that corner.
      if (count == 2) A = e * P;
    } else if (count == 2) {
      if (std::fabs(cosine(A, e * P)) < 0.01f) {
        take(order[i].index);
        F = false;
        // Moving the reference cosine lets the partner of the third corner match the band test in
        // the next pass.
        r = q;
      } else {
        F = false;
      }
    }
  }
  RGBColorF colour;
  bool keep = count >= 3 && colourForCount(count, colour) && (count == 4 || F);
  if (!keep) {
    delete face;
    return;
  }
  face->color = colour;
  TVector axis = e;
  face->sort(axis);
  planes.Add(face);
}

// Points within 1e-5 per coordinate of a stored vertex are skipped, so six square faces of a cube
// give 8 vertices from 24 corners, and a second call adds nothing.
void TShape::createVerticesFromPlanes() {
  for (int i = 0; i < planes.GetCount(); ++i) {
    TPlane* face = planes.GetItem(i);
    for (int c = 0; c < face->vertices.GetCount(); ++c) {
      FPoint3D p = *face->vertices.GetItem(c);
      bool known = false;
      for (int v = 0; v < vertices.GetCount(); ++v)
        if (vertices.GetItem(v)->position == p) {
          known = true;
          break;
        }
      if (!known) appendVertex(TVector(p.x, p.y, p.z, 0));
    }
  }
}

// Each face becomes a vertex along its normal at distance R, the length of this shape's first
// vertex, whatever the length of the normal. All new vertices are therefore equally far from the
// origin, as the face finder needs. A cube with corners (±1, ±1, ±1) has R = 1.732 and gives the
// six corners of an octahedron.
TShape* TShape::dual() {
  TShape* d = new TShape(crystalObject);
  d->opacity = opacity;
  d->displayMatrix = displayMatrix;
  d->orientation = orientation;
  d->cardinality = cardinality;
  if (vertices.GetCount() == 0) createVerticesFromPlanes();
  if (vertices.GetCount() == 0) return d;
  if (planes.GetCount() == 0) createPlanesFromVerticies();
  float R = static_cast<float>(vertices.GetItem(0)->position.length());
  for (int i = 0; i < planes.GetCount(); ++i) {
    TPlane* face = planes.GetItem(i);
    if (!face->hasNormal) face->calculateNormal();
    float scale = R / static_cast<float>(face->normal.length());
    TVector p = face->normal * static_cast<double>(scale);
    d->appendVertex(TVector(p.x, p.y, p.z, 0));
  }
  d->createPlanesFromVerticies();
  d->dualShape = nullptr;
  return d;
}

// The vertices must exist before the loop, or they would be created later with cardinality 1.
void TShape::SetCardinality(int c) {
  if (vertices.GetCount() == 0) createVerticesFromPlanes();
  cardinality = c;
  for (int i = 0; i < vertices.GetCount(); ++i) vertices.GetItem(i)->cardinality = c;
}

// Slides points from the vertex towards its nearest neighbours in angle and spans a face across
// them. vertexIndex is matched against the stored index. An unknown index, a depth above the
// vertex's cardinality or a lone vertex changes nothing.
void TShape::shrinkVertex(int vertexIndex, int depth) {
  if (vertices.GetCount() == 0) createVerticesFromPlanes();
  int n = vertices.GetCount();
  int s = -1;
  for (int i = 0; i < n; ++i)
    if (vertices.GetItem(i)->index == vertexIndex) s = i;
  if (s < 0) return;
  // A copy, because appendVertex changes the list below.
  ShapeVertex S = *vertices.GetItem(s);
  if (S.cardinality < depth) return;

  std::vector<TVector> pos(n);
  std::vector<int> candidates;
  for (int i = 0; i < n; ++i) {
    pos[i] = vertices.GetItem(i)->position;
    if (i != s) candidates.push_back(i);
  }
  if (candidates.empty()) return;
  std::vector<Ranked> order = orderByCosine(S.position, pos.data(), candidates);
  float r = order[0].cos;
  // Fraction of the edge left between neighbour and new point: cardinality 4 and depth 1 give
  // 0.75, so from (1,0,0) towards (0,1,0) the point is (0.75, 0.25, 0). At full depth it reaches
  // the neighbour.
  float f = 1.0f - static_cast<float>(depth) / static_cast<float>(S.cardinality);
  TPlane* face = new TPlane;
  for (const Ranked& o : order) {
    if (!(std::fabs(o.cos - r) < 0.001f)) break;
    const TVector& N = pos[o.index];
    TVector P = N + (S.position - N) * static_cast<double>(f);
    P.t = 0;
    appendVertex(P);
    face->AddCorner(FPoint3D(P.x, P.y, P.z));
  }
  TVector axis = S.position / S.position.length() * S.cardinality;
  RGBColorF colour;
  int count = face->vertices.GetCount();
  // The points appended above remain as vertices even when their count yields no face.
  if (count >= 3 && colourForCount(count, colour)) {
    face->color = colour;
    face->sort(axis);
    planes.Add(face);
  } else {
    delete face;
  }
  vertices.ResetCursor();
  planes.ResetCursor();
}
