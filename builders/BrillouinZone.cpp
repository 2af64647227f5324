/*
 * Builds the region of reciprocal space around the origin bounded by planes halfway to
 * neighbouring lattice points, as a TShape the caller owns. Two routes share the reciprocal
 * vectors from ReciprocalOf. createBrillouinZone reads the crystal's reflection table, logs its
 * candidate planes and returns the six-faced box of a*, b* and c*. createFirstBrillouinZone uses
 * geometry and the centrings found by LatticeCentrings: it starts from a large cube and clips it
 * with one plane after another, nearest first. MakeBrillouinZoneForDisplay runs both in that order
 * and falls back to the box when the clipped zone can't be made.
 */
#include "builders/BrillouinZone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "builders/PointHash.h"
#include "core/Colors.h"
#include "core/PlaneGeometry.h"
#include "core/TShape.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "diffraction/TRecipLattice.h"

namespace {

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVector Cross(const TVector& a, const TVector& b) {
  return TVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
TVector Scaled(const TVector& v, double f) { return TVector(v.x * f, v.y * f, v.z * f); }
TVector Sum(const TVector& a, const TVector& b) { return TVector(a.x + b.x, a.y + b.y, a.z + b.z); }
double Length(const FPoint3D& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// Uses the convention a . a* = 1, with no factor 2 pi, so a cubic cell of 4 A has |a*| = 0.25.
struct Reciprocal {
  TVector a, b, c;  // Cartesian cell vectors (A)
  TVector as, bs, cs;  // a*, b*, c* (1/A)
  double volume = 0;
};

// The rows of tMatrix are the cell vectors. The volume keeps its sign, so a . a* stays +1 for a
// left-handed cell too. Below 1e-12 the starred vectors are not computed; callers must test the
// volume before using them.
Reciprocal ReciprocalOf(const TCrystal& crystal) {
  Reciprocal r;
  const TMatrix& t = crystal.tMatrix;
  r.a = TVector(t(0, 0), t(0, 1), t(0, 2));
  r.b = TVector(t(1, 0), t(1, 1), t(1, 2));
  r.c = TVector(t(2, 0), t(2, 1), t(2, 2));
  r.volume = Dot(r.a, Cross(r.b, r.c));
  if (std::abs(r.volume) > 1e-12) {
    r.as = Scaled(Cross(r.b, r.c), 1 / r.volume);
    r.bs = Scaled(Cross(r.c, r.a), 1 / r.volume);
    r.cs = Scaled(Cross(r.a, r.b), 1 / r.volume);
  }
  return r;
}

// Both vectors must have a length; createBrillouinZone tests the volume before it calls this.
double SineBetween(const TVector& u, const TVector& v) {
  return Cross(u, v).length() / (u.length() * v.length());
}

// The crystal's reciprocal lattice: its own when it has one, else its lattice
// view made now, else a plain spot-pattern lattice; the crystal keeps it.
TRecipLattice* LatticeOf(TCrystal* crystal) { return dynamic_cast<TRecipLattice*>(crystal->recipLattice.get()); }

TRecipLattice* KeptLattice(TCrystal* crystal) {
  if (TRecipLattice* lattice = LatticeOf(crystal)) return lattice;
  CrystalLatticeView(crystal, true);
  if (TRecipLattice* lattice = LatticeOf(crystal)) return lattice;
  // The crystal takes ownership here, so callers must not delete the returned pointer.
  auto* lattice = new TRecipLattice(crystal, kSADPattern);
  crystal->recipLattice.reset(lattice);
  return lattice;
}

// The lattice's table when it covers the indices; otherwise a private lattice
// whose g-max reaches the corner of the index box (the crystal's own is left
// as its view shows it). Null when no table can cover them: the lookups beyond
// the table are then skipped.
TRecipLattice* CoveringLattice(TRecipLattice* kept, TCrystal* crystal, const Reciprocal& r, int hmax, int kmax,
                               int lmax, std::unique_ptr<TRecipLattice>* own) {
  auto covers = [&](const TRecipLattice& l) {
    return l.mReflections && l.mHMax >= hmax && l.mKMax >= kmax && l.mLMax >= lmax;
  };
  if (covers(*kept)) return kept;
  double reach = 0;
  // The index box is convex, so its point farthest from the origin is one of the eight corners.
  for (int sh : {-1, 1})
    for (int sk : {-1, 1})
      for (int sl : {-1, 1})
        reach = std::max(reach, Sum(Sum(Scaled(r.as, sh * hmax), Scaled(r.bs, sk * kmax)), Scaled(r.cs, sl * lmax))
                                    .length());
  *own = std::make_unique<TRecipLattice>(crystal, kSADPattern);
  // BoundsFor gives the index ranges for a trial g, so sizes are tried before the one ReCalculate.
  // From 1.01 times reach, steps of 1.25 allow at most seven tries below 4 times reach.
  for (double g = reach * 1.01; g < reach * 4; g *= 1.25) {
    int32_t h, k, l;
    long count;
    if (!(*own)->BoundsFor(float(g), h, k, l, count)) break;  // past the table limit
    if (h < hmax || k < kmax || l < lmax) continue;
    (*own)->mMaxGVector = float(g);
    // The returned pointer belongs to `own`, which the caller must keep alive while it reads the
    // table.
    if ((*own)->ReCalculate() && covers(**own)) return own->get();
    break;
  }
  return nullptr;
}

void LogPlane(int index, const Plane& p) {
  char line[160];
  std::snprintf(line, sizeof line, "Plane [ %d]; g-vector (%.4f, %.4f, %.4f); Length = %f\n", index, p.point.x,
                p.point.y, p.point.z, Length(p.point));
  Report(line);
}

// Shell sort by the length of the plane point; equal lengths stay in order
// within each gap pass.
void SortByLength(std::vector<Plane>& planes) {
  // The gaps halve down to 1: for 20 planes they are 10, 5, 2 and 1. The last pass is a plain
  // insertion sort, which guarantees the order.
  const int n = int(planes.size());
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i)
      for (int j = i - gap; j >= 0 && Length(planes[j].point) > Length(planes[j + gap].point); j -= gap)
        std::swap(planes[j], planes[j + gap]);
}

}  // namespace

// Returns null for a null crystal, a cell without volume or faces that don't meet in corners. It
// may give the crystal a reciprocal lattice, even when it then returns null.
TShape* createBrillouinZone(TCrystal* crystal) {
  if (!crystal) return nullptr;
  TRecipLattice* kept = KeptLattice(crystal);
  const Reciprocal r = ReciprocalOf(*crystal);
  // Written as a negated comparison so that a NaN volume is refused as well.
  if (!(std::abs(r.volume) > 1e-12)) return nullptr;
  const double S = Sum(Sum(r.as, r.bs), r.cs).length();
  // Index range of the search box. For any cubic cell S is sqrt(3) |a*| and the sine is 1, so the
  // quotient is 3.46 and hmax becomes int(3.96) = 3.
  const int hmax = int(S / SineBetween(r.bs, r.cs) / (r.as.length() / 2) + 0.5);
  const int kmax = int(S / SineBetween(r.cs, r.as) / (r.bs.length() / 2) + 0.5);
  const int lmax = int(S / SineBetween(r.as, r.bs) / (r.cs.length() / 2) + 0.5);

  // Declared out here because `table` may point into it until the candidate loop has ended.
  std::unique_ptr<TRecipLattice> own;
  TRecipLattice* table = CoveringLattice(kept, crystal, r, hmax, kmax, lmax, &own);
  std::vector<Plane> candidates;
  for (int l = -lmax; l <= lmax; ++l)
    for (int k = -kmax; k <= kmax; ++k)
      for (int h = -hmax; h <= hmax; ++h) {
        if (h == 0 && k == 0 && l == 0) continue;
        TRecipLattice* source = table ? table : kept;
        // The table decides which lattice points give a plane: a reflection it lacks, or one whose
        // vg is 0.1 or less, is passed over.
        if (!source->HasReflection(h, k, l) || !(source->reflection(h, k, l).vg > 0.1f)) continue;
        const TVector g = Sum(Sum(Scaled(r.as, h), Scaled(r.bs, k)), Scaled(r.cs, l));
        // The plane is stored by its point nearest the origin, g / 2, so the length of that point
        // is the plane's distance and serves as the sort key.
        candidates.emplace_back(FPoint3D(g.x / 2, g.y / 2, g.z / 2));
      }
  SortByLength(candidates);

  OpenLogWindow();
  Report("\n\nInitial Plane List ( up to 20 planes) \n");
  for (int i = 0; i < int(candidates.size()) && i < 20; ++i) LogPlane(i, candidates[i]);
  for (int i = 1; i < int(candidates.size()); ++i) {
    LogPlane(i, candidates[i]);
    LogPlane(i, candidates[i]);
  }

  const TVector half[3] = {Scaled(r.as, 0.5), Scaled(r.bs, 0.5), Scaled(r.cs, 0.5)};
  // The order matters: axis i has its plus face at 2 * i and its minus face at 2 * i + 1, as the
  // loop below fills them.
  enum { AP, AM, BP, BM, CP, CM };
  Plane face[6];
  for (int axis = 0; axis < 3; ++axis) {
    face[2 * axis] = Plane(FPoint3D(half[axis]));
    face[2 * axis + 1] = Plane(FPoint3D(Scaled(half[axis], -1)));
  }
  for (const Plane& f : face) {
    // These planes already bound the box, so they are taken out of the list of further candidates.
    auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Plane& p) { return p.point == f.point; });
    if (same != candidates.end()) candidates.erase(same);
  }

  // Each corner is the meeting of three faces, one from each opposite pair. The face table further
  // down refers to these rows by number.
  const int corner[8][3] = {{AP, BP, CP}, {AP, BM, CP}, {AP, BM, CM}, {AP, BP, CM},
                            {AM, BP, CP}, {AM, BM, CP}, {AM, BM, CM}, {AM, BP, CM}};
  FPoint3D c[8];
  // A failure returns before the shape is allocated, so there is nothing to free.
  for (int i = 0; i < 8; ++i)
    if (!intersect3D_3Planes(face[corner[i][0]], face[corner[i][1]], face[corner[i][2]], &c[i])) return nullptr;

  Report("\n\nSecond Plane List \n");
  for (int i = 0; i < int(candidates.size()); ++i) LogPlane(i, candidates[i]);
  Report("\n\nIntercepting planes  \n");
  int intercepting = 0;
  for (const Plane& p : candidates) {
    const TVector q(p.point.x, p.point.y, p.point.z);
    // The projection of the plane point on each axis is compared with half that axis's length, so
    // a point passes when it lies strictly between all three pairs of faces. These planes are
    // logged but do not cut the box.
    if (std::abs(Dot(q, r.as) / r.as.length()) < r.as.length() / 2 &&
        std::abs(Dot(q, r.bs) / r.bs.length()) < r.bs.length() / 2 &&
        std::abs(Dot(q, r.cs) / r.cs.length()) < r.cs.length() / 2)
      LogPlane(intercepting++, p);
  }

  // Scales the corners by the cell volume: for a cubic cell of 4 A, 0.125 becomes 0.125 * 64 = 8.
  for (FPoint3D& p : c) p = FPoint3D(p.x * r.volume, p.y * r.volume, p.z * r.volume);
  // Neighbouring corners in a row differ in one face, so each step follows an edge of the box. AP,
  // for example, runs through corners 0, 1, 2 and 3.
  const struct {
    int face;
    int corners[4];
  } faces[6] = {{AP, {0, 1, 2, 3}}, {BP, {4, 0, 3, 7}}, {CP, {0, 4, 5, 1}},
                {AM, {4, 5, 6, 7}}, {BM, {5, 6, 2, 1}}, {CM, {3, 7, 6, 2}}};
  auto* shape = new TShape(nullptr);
  for (const auto& f : faces) {
    TPlane plane(face[f.face]);
    for (int k : f.corners) plane.AddVertex(c[k]);
    shape->AddPlane(plane);
  }
  return shape;
}

namespace {

bool Whole(double v) { return std::abs(v - std::round(v)) < 1e-4; }

// Whole-cell translations are dropped, as they are no centring. The rest are wrapped into the cell
// and compared modulo 1, so (-1/3, 1/3, 1/3) is stored as (2/3, 1/3, 1/3) and one given twice is
// kept once.
void AddCentring(std::vector<TVector>& out, const TVector& t) {
  if (Whole(t.x) && Whole(t.y) && Whole(t.z)) return;
  const TVector wrapped(t.x - std::floor(t.x), t.y - std::floor(t.y), t.z - std::floor(t.z));
  if (std::none_of(out.begin(), out.end(), [&](const TVector& q) {
        return Whole(q.x - wrapped.x) && Whole(q.y - wrapped.y) && Whole(q.z - wrapped.z);
      }))
    out.push_back(wrapped);
}

// The unit-cell atoms by element and occupancy, wrapped into the cell, for
// "is there such an atom here" tests modulo whole cells.
class CellAtoms {
 public:
  // Being fractional, it scales with the cell: 0.002 is 0.02 A along a 10 A edge.
  static constexpr double kTolerance = 2e-3;  // fractional

  explicit CellAtoms(const TCrystal& crystal) {
    // The smaller of count and capacity keeps the loop inside the array; without an atom array no
    // kinds are made and Empty() is true.
    const long n = crystal.viewAtoms ? std::min<long>(crystal.numCellAtoms, crystal.cellAtomCapacity) : 0;
    for (long i = 0; i < n; ++i) {
      const TAtom& atom = crystal.viewAtoms[i];
      if (!(atom.occupancy > 0)) continue;  // a marked duplicate
      // Occupancy is compared in whole hundredths, so 0.5 and 0.504 both give 50 and count as the
      // same kind.
      const Key key{atom.atomicNumber, std::lround(atom.occupancy * 100)};
      auto it = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.key == key; });
      if (it == kinds.end()) it = kinds.insert(kinds.end(), Kind{key, TPointHash(kTolerance), {}});
      const TVector p(Wrap(atom.x), Wrap(atom.y), Wrap(atom.z));
      it->hash.Add(p.x, p.y, p.z);
      it->positions.push_back(p);
    }
  }

  bool Empty() const { return kinds.empty(); }

  // True when every atom moved by t lands on an atom of its kind.
  bool RepeatUnder(const TVector& t) const {
    // The rarest kind first: a wrong translation fails on its first atom.
    std::vector<const Kind*> order;
    for (const Kind& k : kinds) order.push_back(&k);
    std::sort(order.begin(), order.end(),
              [](const Kind* x, const Kind* y) { return x->positions.size() < y->positions.size(); });
    // One direction is enough: a translation keeps distinct atoms distinct, so if a finite set
    // lands on itself, each of its places is filled. With no kinds the answer is true, so callers
    // ask Empty() first.
    for (const Kind* k : order)
      for (const TVector& p : k->positions)
        if (!Holds(k->hash, TVector(p.x + t.x, p.y + t.y, p.z + t.z))) return false;
    return true;
  }

 private:
  struct Key {
    int element;
    long occupancy;
    bool operator==(const Key& o) const { return element == o.element && occupancy == o.occupancy; }
  };
  // The hash answers the lookups, while the list lets RepeatUnder walk and count the same atoms.
  struct Kind {
    Key key;
    TPointHash hash;
    std::vector<TVector> positions;
  };

  // Takes -0.25 to 0.75. A tiny negative value can round to exactly 1, which Holds covers by also
  // trying the coordinate less 1.
  static double Wrap(double v) { return v - std::floor(v); }

  // Positions within the tolerance of a cell wall are looked for on both sides.
  static bool Holds(const TPointHash& hash, const TVector& q) {
    // A coordinate near a wall gets a second value one cell away, so up to 2 * 2 * 2 = 8 places
    // are tried. For example 0.9995 is also tried as -0.0005, which finds an atom stored at
    // 0.0003.
    const double c[3] = {Wrap(q.x), Wrap(q.y), Wrap(q.z)};
    double alt[3][2];
    int count[3];
    for (int i = 0; i < 3; ++i) {
      alt[i][0] = c[i];
      count[i] = 1;
      if (c[i] < kTolerance) alt[i][count[i]++] = c[i] + 1;
      else if (c[i] > 1 - kTolerance) alt[i][count[i]++] = c[i] - 1;
    }
    for (int i = 0; i < count[0]; ++i)
      for (int j = 0; j < count[1]; ++j)
        for (int k = 0; k < count[2]; ++k)
          if (hash.AnyWithin(alt[0][i], alt[1][j], alt[2][k], kTolerance, false)) return true;
    return false;
  }

  std::vector<Kind> kinds;
};

}  // namespace

// Gives the fractional translations besides whole cells that repeat the lattice. An empty result
// means that none was found, or that the crystal is null.
std::vector<TVector> LatticeCentrings(TCrystal* crystal) {
  std::vector<TVector> out;
  if (!crystal) return out;
  if (crystal->symops)
    for (int i = 0; i < crystal->numSymops; ++i) {
      const TMatrix& m = crystal->symops[i];
      bool identity = true;
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) identity = identity && std::abs(m(row, col) - (row == col)) < 1e-6;
      // An operation that doesn't rotate is a pure translation, held in column 3.
      if (identity) AddCentring(out, TVector(m(0, 3), m(1, 3), m(2, 3)));
    }
  // A centred cell written out in P1 (a cut or edited block, a file without
  // symmetry) keeps its centring only in its atoms: test the usual ones.
  const CellAtoms atoms(*crystal);
  // Without atoms RepeatUnder would accept any translation, and every usual centring would be
  // added.
  if (atoms.Empty()) return out;
  const double h = 0.5, t1 = 1.0 / 3, t2 = 2.0 / 3;
  const TVector usual[] = {{0, h, h}, {h, 0, h}, {h, h, 0}, {h, h, h},   // A, B, C, I (A + B + C is F)
                           {t2, t1, t1}, {t1, t2, t2},                   // R obverse, hexagonal axes
                           {t1, t2, t1}, {t2, t1, t2}};                  // R reverse
  for (const TVector& t : usual) {
    // The cheap comparison comes first, so centrings already given by the symmetry operations skip
    // the atom test.
    const bool known = std::any_of(out.begin(), out.end(), [&](const TVector& q) {
      return Whole(q.x - t.x) && Whole(q.y - t.y) && Whole(q.z - t.z);
    });
    if (!known && atoms.RepeatUnder(t)) AddCentring(out, t);
  }
  return out;
}

// A lattice point (h, k, l) exists when h . t is whole for each centring. With (1/2, 1/2, 1/2),
// 100 gives 0.5 and is refused, while 110 gives 1 and is kept. An empty list allows all indices.
bool AllowedByCentring(const std::vector<TVector>& centrings, int h, int k, int l) {
  for (const TVector& t : centrings) {
    const double phase = h * t.x + k * t.y + l * t.z;
    if (std::abs(phase - std::round(phase)) > 1e-3) return false;
  }
  return true;
}

namespace {

// A convex polyhedron as faces, each on the plane normal . x = offset.
struct ZoneFace {
  std::vector<TVector> corners;  // counter-clockwise seen from outside
  TVector normal;                // unit, outward
  // Distance from the origin, so normal * offset is the plane's nearest point.
  double offset = 0;
};

// In a convex body no point lies farther out than the farthest corner, so this bounds the whole
// zone.
double Farthest(const std::vector<ZoneFace>& faces) {
  double r = 0;
  for (const ZoneFace& f : faces)
    for (const TVector& p : f.corners) r = std::max(r, p.length());
  return r;
}

// Points closer than `tol` count once.
void AddDistinct(std::vector<TVector>& points, const TVector& p, double tol) {
  // The first of two close points stays and the order is kept, so a face loop built this way keeps
  // its direction.
  for (const TVector& q : points)
    if (std::abs(q.x - p.x) < tol && std::abs(q.y - p.y) < tol && std::abs(q.z - p.z) < tol) return;
  points.push_back(p);
}

// Half the sum of the cross products round the loop, positive when it runs counter-clockwise about
// n. A unit square in the xy plane sums to 2 along z and gives 1.
double AreaAlong(const std::vector<TVector>& loop, const TVector& n) {
  TVector sum;
  for (size_t i = 0; i < loop.size(); ++i) sum = Sum(sum, Cross(loop[i], loop[(i + 1) % loop.size()]));
  return Dot(sum, n) / 2;
}

// Keeps the part of the polyhedron with normal . x <= offset; the cut adds one
// face made of the points on the plane.
void Clip(std::vector<ZoneFace>& faces, const TVector& normal, double offset, double tol) {
  // Signed distance from the plane, since the normal has unit length; positive values are on the
  // side cut away.
  auto side = [&](const TVector& p) { return Dot(normal, p) - offset; };
  bool cuts = false;
  for (const ZoneFace& f : faces)
    for (const TVector& p : f.corners) cuts = cuts || side(p) > tol;
  // A plane that misses the body or just touches a corner, edge or face leaves it unchanged, so no
  // degenerate face is added.
  if (!cuts) return;
  std::vector<ZoneFace> kept;
  std::vector<TVector> cap;
  for (const ZoneFace& f : faces) {
    ZoneFace out{{}, f.normal, f.offset};
    const size_t n = f.corners.size();
    for (size_t i = 0; i < n; ++i) {
      const TVector& p = f.corners[i];
      const TVector& q = f.corners[(i + 1) % n];
      const double dp = side(p), dq = side(q);
      if (dp <= tol) AddDistinct(out.corners, p, tol);
      // A corner on the plane belongs both to the trimmed face and to the new one.
      if (std::abs(dp) <= tol) AddDistinct(cap, p, tol);
      // Both ends must be clear of the plane by more than tol. An end on the plane was already
      // taken as a corner, and the divisor below can't come near zero.
      if ((dp < -tol && dq > tol) || (dp > tol && dq < -tol)) {
        // Linear interpolation along the edge: with dp = -1 and dq = 3 the factor is -1 / -4 =
        // 0.25, a quarter of the way from p to q.
        const TVector x = Sum(p, Scaled(Sum(q, Scaled(p, -1)), dp / (dp - dq)));
        AddDistinct(out.corners, x, tol);
        AddDistinct(cap, x, tol);
      }
    }
    // Drops faces that lie outside or have shrunk to an edge or a point.
    if (out.corners.size() >= 3 && AreaAlong(out.corners, out.normal) > tol * tol) kept.push_back(std::move(out));
  }
  if (cap.size() >= 3) {
    TVector centre;
    for (const TVector& p : cap) centre = Sum(centre, Scaled(p, 1.0 / double(cap.size())));
    const TVector u0 = Sum(cap[0], Scaled(centre, -1));
    // v = normal x u makes the angles grow counter-clockwise seen from outside. The cap points
    // arrive in face order, and sorting them by angle about their centre, which lies inside the
    // convex outline, turns them into a proper loop.
    const TVector u = Scaled(u0, 1 / u0.length()), v = Cross(normal, u);
    std::sort(cap.begin(), cap.end(), [&](const TVector& p, const TVector& q) {
      const TVector dp = Sum(p, Scaled(centre, -1)), dq = Sum(q, Scaled(centre, -1));
      return std::atan2(Dot(dp, v), Dot(dp, u)) < std::atan2(Dot(dq, v), Dot(dq, u));
    });
    ZoneFace face{cap, normal, offset};
    if (AreaAlong(face.corners, normal) > tol * tol) kept.push_back(std::move(face));
  }
  faces.swap(kept);
}

}  // namespace

// The corners stay in 1/A. `error` may be null; it is set when null is returned for a missing
// crystal or a cell without volume.
TShape* createFirstBrillouinZone(TCrystal* crystal, QString* error) {
  const Reciprocal r = crystal ? ReciprocalOf(*crystal) : Reciprocal();
  if (!(std::abs(r.volume) > 1e-12) || !std::isfinite(r.volume)) {
    if (error) *error = "The unit cell has no volume, so it has no Brillouin zone.";
    return nullptr;
  }
  const std::vector<TVector> centrings = LatticeCentrings(crystal);
  // The shortest lattice vectors along a*, b* and c* span a cell of a
  // sublattice; half the sum of their lengths bounds the zone's reach.
  const TVector axes[3] = {r.as, r.bs, r.cs};
  double reach = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // Finds the first allowed order along the axis: 1 for a primitive cell, 2 for a body-centred
    // one, where 100 is absent but 200 is present.
    int n = 1;
    while (n < 12 && !AllowedByCentring(centrings, axis == 0 ? n : 0, axis == 1 ? n : 0, axis == 2 ? n : 0)) ++n;
    reach += n * axes[axis].length() / 2;
  }
  // The margin keeps the faces of the starting cube strictly outside the zone, so the cuts remove
  // them all. The tolerance is relative to reach and so works for any cell size.
  reach *= 1.01;
  const double tol = 1e-9 * reach;

  std::vector<ZoneFace> faces;
  const double cube[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& d : cube) {
    const TVector n(d[0], d[1], d[2]);
    const TVector e1 = std::abs(n.x) > 0 ? TVector(0, 1, 0) : TVector(1, 0, 0);
    // e1, e2 and n are right-handed, so the corner signs below run counter-clockwise seen from
    // outside, as AreaAlong and Clip need.
    const TVector e2 = Cross(n, e1);
    ZoneFace f{{}, n, reach};
    for (const auto& [s, t] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
      f.corners.push_back(Sum(Scaled(n, reach), Sum(Scaled(e1, s * reach), Scaled(e2, t * reach))));
    faces.push_back(f);
  }

  // Every lattice vector whose Bragg plane can reach inside: |g| / 2 <= reach,
  // and h = g . a, so |h| <= 2 reach |a|.
  const int hm = int(2 * reach * r.a.length()) + 1, km = int(2 * reach * r.b.length()) + 1,
            lm = int(2 * reach * r.c.length()) + 1;
  std::vector<std::pair<double, TVector>> vectors;
  for (int h = -hm; h <= hm; ++h)
    for (int k = -km; k <= km; ++k)
      for (int l = -lm; l <= lm; ++l) {
        if ((h == 0 && k == 0 && l == 0) || !AllowedByCentring(centrings, h, k, l)) continue;
        const TVector g = Sum(Sum(Scaled(r.as, h), Scaled(r.bs, k)), Scaled(r.cs, l));
        if (g.length() <= 2 * reach) vectors.push_back({g.length(), g});
      }
  // Nearest first, so the body shrinks quickly and the loop below can stop at the first plane
  // beyond its farthest corner.
  std::sort(vectors.begin(), vectors.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  double farthest = Farthest(faces);
  for (const auto& [length, g] : vectors) {
    if (length / 2 > farthest + tol) break;  // no later plane reaches the zone
    Clip(faces, Scaled(g, 1 / length), length / 2, tol);
    farthest = Farthest(faces);
  }

  auto* shape = new TShape(nullptr);
  std::vector<TVector> corners;
  for (const ZoneFace& f : faces) {
    TPlane plane(Plane(FPoint3D(Scaled(f.normal, f.offset))));
    for (const TVector& p : f.corners) {
      plane.AddVertex(FPoint3D(p));
      // The looser tolerance merges copies of a corner that different faces reached with slightly
      // different rounding.
      AddDistinct(corners, p, 1e3 * tol);
    }
    if (!TShape::FaceColourForCorners(int(f.corners.size()), plane.color)) plane.color = RGByellow;
    shape->AddPlane(plane);
  }
  // The second field is the count before the insertion, so vertices are numbered from 0 in list
  // order.
  for (const TVector& p : corners) shape->vertices.Add(new ShapeVertex{p, shape->vertices.GetCount(), 1});
  return shape;
}

TShape* MakeBrillouinZoneForDisplay(TCrystal* crystal) {
  // Runs first for its log and as the fallback shape. If it fails, the clipped zone is not tried.
  TShape* box = createBrillouinZone(crystal);
  if (!box) return nullptr;
  QString error;
  TShape* zone = createFirstBrillouinZone(crystal, &error);
  if (!zone) {
    Report(QString("\n%1\n").arg(error));
    return box;
  }
  delete box;
  double farthest = 0;
  int corners = 0;
  // Each edge is shared by two faces, so the corners summed over the faces count it twice: a cube
  // has 6 * 4 = 24, hence 12 edges.
  for (int i = 0; i < zone->planes.GetCount(); ++i) corners += zone->planes.GetItem(i)->vertices.GetCount();
  for (int i = 0; i < zone->vertices.GetCount(); ++i)
    farthest = std::max(farthest, zone->vertices.GetItem(i)->position.length());
  char line[160];
  std::snprintf(line, sizeof line, "\n\nFirst Brillouin zone: %d faces, %d edges, %d vertices\n",
                zone->planes.GetCount(), corners / 2, zone->vertices.GetCount());
  Report(line);
  // Brings the farthest corner to 250 units: for a primitive cubic cell of 4 A it lies at 0.2165,
  // giving about 1155.
  if (farthest > 0) zone->magnification = 250 / farthest;
  return zone;
}
