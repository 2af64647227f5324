// Delaunay triangulation of 2D and 3D points: the convex hull of the points lifted
// onto the paraboloid w = |p|^2 together with a point at infinity straight above
// them. Every hull facet that does not contain the point at infinity is a lower
// facet, that is a Delaunay simplex. The hull grows one point at a time: the facets
// the new point sees are replaced by facets joining it to their horizon.
//
// Orientation signs are exact: the facet's normal in doubles decides when the
// result clearly exceeds its rounding bound, and a fixed-width integer determinant
// decides otherwise. Facets are simplex records and their normals basis_s records,
// both from the free lists of core/Hull.h, released when the triangulation ends.
#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "core/Hull.h"
#include "core/UserMessages.h"

namespace {

// ---- exact integers ---------------------------------------------------------------

// Signed integer of 12 x 32 bits: enough for the 5 x 5 determinants of lifted
// 32-bit coordinates (below 2^170).
struct Big {
  bool neg = false;
  uint32_t d[12] = {};

  static Big from(__int128 v) {
    Big b;
    unsigned __int128 m;
    if (v < 0) {
      b.neg = true;
      m = static_cast<unsigned __int128>(-(v + 1)) + 1;
    } else {
      m = static_cast<unsigned __int128>(v);
    }
    for (int i = 0; i < 4; ++i) {
      b.d[i] = static_cast<uint32_t>(m & 0xffffffffu);
      m >>= 32;
    }
    return b;
  }
  bool isZero() const {
    for (uint32_t x : d)
      if (x) return false;
    return true;
  }
  int sign() const { return isZero() ? 0 : (neg ? -1 : 1); }
};

int compareMagnitude(const Big& a, const Big& b) {
  for (int i = 11; i >= 0; --i) {
    if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
  }
  return 0;
}

Big addMagnitude(const Big& a, const Big& b) {
  Big r;
  uint64_t carry = 0;
  for (int i = 0; i < 12; ++i) {
    uint64_t s = static_cast<uint64_t>(a.d[i]) + b.d[i] + carry;
    r.d[i] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
  return r;
}

// |a| - |b| with |a| >= |b|.
Big subMagnitude(const Big& a, const Big& b) {
  Big r;
  int64_t borrow = 0;
  for (int i = 0; i < 12; ++i) {
    int64_t s = static_cast<int64_t>(a.d[i]) - b.d[i] - borrow;
    borrow = s < 0 ? 1 : 0;
    if (s < 0) s += (int64_t(1) << 32);
    r.d[i] = static_cast<uint32_t>(s);
  }
  return r;
}

Big add(const Big& a, const Big& b) {
  Big r;
  if (a.neg == b.neg) {
    r = addMagnitude(a, b);
    r.neg = a.neg;
  } else if (compareMagnitude(a, b) >= 0) {
    r = subMagnitude(a, b);
    r.neg = a.neg;
  } else {
    r = subMagnitude(b, a);
    r.neg = b.neg;
  }
  if (r.isZero()) r.neg = false;
  return r;
}

Big mul(const Big& a, const Big& b) {
  Big r;
  uint64_t acc[12] = {};
  for (int i = 0; i < 12; ++i) {
    if (!a.d[i]) continue;
    uint64_t carry = 0;
    for (int j = 0; i + j < 12; ++j) {
      uint64_t p = static_cast<uint64_t>(a.d[i]) * b.d[j] + (acc[i + j] & 0xffffffffu) + carry;
      acc[i + j] = p & 0xffffffffu;
      carry = p >> 32;
    }
  }
  for (int i = 0; i < 12; ++i) r.d[i] = static_cast<uint32_t>(acc[i]);
  r.neg = !r.isZero() && (a.neg != b.neg);
  return r;
}

// ---- determinants -------------------------------------------------------------------

constexpr int kMax = 5;

// Laplace expansion along the rows, columns chosen by a mask.
Big detExact(const Big (*m)[kMax], int n, int row, unsigned used) {
  if (row == n - 1) {
    for (int c = 0; c < n; ++c)
      if (!(used & (1u << c))) return m[row][c];
  }
  Big sum;
  int position = 0;
  for (int c = 0; c < n; ++c) {
    if (used & (1u << c)) continue;
    if (!m[row][c].isZero()) {
      Big term = mul(m[row][c], detExact(m, n, row + 1, used | (1u << c)));
      if (position & 1) term.neg = !term.neg && !term.isZero();
      sum = add(sum, term);
    }
    ++position;
  }
  return sum;
}

// The determinant and the permanent of the absolute values (its error scale).
void detDouble(const double (*m)[kMax], int n, int row, unsigned used, double& det, double& perm) {
  if (row == n - 1) {
    for (int c = 0; c < n; ++c)
      if (!(used & (1u << c))) {
        det = m[row][c];
        perm = std::fabs(m[row][c]);
        return;
      }
  }
  det = 0;
  perm = 0;
  int position = 0;
  for (int c = 0; c < n; ++c) {
    if (used & (1u << c)) continue;
    if (m[row][c] != 0) {
      double d, p;
      detDouble(m, n, row + 1, used | (1u << c), d, p);
      det += (position & 1) ? -m[row][c] * d : m[row][c] * d;
      perm += std::fabs(m[row][c]) * p;
    }
    ++position;
  }
}

// ---- the hull ---------------------------------------------------------------------

struct Site {
  int64_t c[3] = {0, 0, 0};
  __int128 w = 0;
};

// ---- record storage ------------------------------------------------------------------

constexpr int kRecordsPerBlock = 10000;
constexpr int kMaxBlocks = 10000;

// One free list of fixed-size records in blocks, per thread.
struct RecordStore {
  std::vector<char*> blocks;  // at most kMaxBlocks
  void* head = nullptr;

  // A new zero-filled block on the front of the list, lowest address first.
  void* grow(size_t size) {
    if (blocks.size() >= static_cast<size_t>(kMaxBlocks)) return nullptr;
    char* block = static_cast<char*>(std::calloc(kRecordsPerBlock, size));
    if (!block) return nullptr;
    try {
      blocks.push_back(block);
    } catch (const std::bad_alloc&) {
      std::free(block);
      return nullptr;
    }
    for (int i = 0; i < kRecordsPerBlock; ++i) {
      void* next = i + 1 < kRecordsPerBlock ? block + size * (i + 1) : head;
      std::memcpy(block + size * i, &next, sizeof next);
    }
    head = block;
    return head;
  }
  void release() {
    for (char* block : blocks) std::free(block);
    blocks.clear();
    blocks.shrink_to_fit();
    head = nullptr;
  }
  ~RecordStore() { release(); }
};

thread_local RecordStore gSimplexStore, gBasisStore;
thread_local int gRecordDimension = 4;  // rdim of the records being handed out

size_t SimplexSize() { return 48 + 24 * static_cast<size_t>(gRecordDimension); }
size_t BasisSize() { return 32 + 16 * static_cast<size_t>(gRecordDimension); }

// Takes a record from the head of its list (a new block when it is empty),
// zero-filled; null when no memory is left.
simplex* TakeSimplex() {
  if (!gSimplexStore.head && !new_block_simplex(1)) return nullptr;
  auto* s = static_cast<simplex*>(gSimplexStore.head);
  gSimplexStore.head = s->next;
  std::memset(static_cast<void*>(s), 0, SimplexSize());
  return s;
}

basis_s* TakeBasis() {
  if (!gBasisStore.head && !new_block_basis_s(1)) return nullptr;
  auto* b = static_cast<basis_s*>(gBasisStore.head);
  gBasisStore.head = b->next;
  std::memset(static_cast<void*>(b), 0, BasisSize());
  b->ref_count = 1;
  return b;
}

void GiveBackBasis(basis_s* b) {
  if (!b || --b->ref_count > 0) return;
  b->next = static_cast<basis_s*>(gBasisStore.head);
  gBasisStore.head = b;
}

// ---- the hull ---------------------------------------------------------------------

// The point at infinity, straight above every site.
const char kInfinitySite = 0;
constexpr const void* kInfinity = &kInfinitySite;

class LiftedHull {
 public:
  LiftedHull(std::vector<Site> sites, int dim) : sites_(std::move(sites)), dim_(dim), r_(dim + 1) {}

  // Builds the hull; false when the points span fewer than dim dimensions.
  bool build() {
    std::vector<int> simplexSites;
    if (!initialSimplex(simplexSites)) return false;
    if (!makeInitial(simplexSites)) return false;
    std::vector<bool> used(sites_.size(), false);
    for (int s : simplexSites) used[s] = true;
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(sites_.size()); ++i)
      if (!used[i]) order.push_back(i);
    spatialOrder(order);
    for (int i : order) {
      insert(i);
      if (outOfMemory_ || broken_) return false;
    }
    return true;
  }

  // Calls visit with the site numbers of every hull facet without the point at infinity.
  template <class Visit>
  void lowerFacets(Visit visit) const {
    for (const simplex* f : facets_) {
      if (f->peak.vert) continue;  // replaced: no longer on the hull
      std::array<int, 4> v{};
      bool finite = true;
      for (int i = 0; i < r_; ++i) {
        v[i] = siteNumber(f->neigh[i].vert);
        if (v[i] < 0) finite = false;
      }
      if (finite) visit(v);
    }
  }

  bool broken_ = false;
  bool outOfMemory_ = false;

 private:
  int siteNumber(const void* vert) const {
    if (vert == kInfinity) return -1;
    if (!vert) return -2;
    return static_cast<int>(static_cast<const Site*>(vert) - sites_.data());
  }
  const void* vertOf(int site) const { return site < 0 ? kInfinity : &sites_[site]; }

  void row(const void* vert, double* out, Big* exact) const {
    if (vert == kInfinity) {
      for (int k = 0; k < dim_; ++k) {
        out[k] = 0;
        if (exact) exact[k] = Big();
      }
      out[dim_] = 1;
      out[dim_ + 1] = 0;
      if (exact) {
        exact[dim_] = Big::from(1);
        exact[dim_ + 1] = Big();
      }
      return;
    }
    const Site& s = *static_cast<const Site*>(vert);
    for (int k = 0; k < dim_; ++k) {
      out[k] = static_cast<double>(s.c[k]);
      if (exact) exact[k] = Big::from(s.c[k]);
    }
    out[dim_] = static_cast<double>(s.w);
    out[dim_ + 1] = 1;
    if (exact) {
      exact[dim_] = Big::from(s.w);
      exact[dim_ + 1] = Big::from(1);
    }
  }

  // The lifted difference q - v, exact in integers, then as doubles (r values).
  void difference(const Site& q, const Site& v, double* out) const {
    for (int k = 0; k < dim_; ++k) out[k] = static_cast<double>(q.c[k] - v.c[k]);
    out[dim_] = static_cast<double>(q.w - v.w);
  }

  // Sign of the determinant of the homogeneous rows of the facet's r vertices and q.
  int orientExact(const simplex* f, const void* q) const {
    const int n = r_ + 1;
    double m[kMax][kMax];
    Big e[kMax][kMax];
    for (int i = 0; i < r_; ++i) row(f->neigh[i].vert, m[i], e[i]);
    row(q, m[r_], e[r_]);
    return detExact(e, n, 0, 0).sign();
  }

  // The normal of a finite facet, kept in a basis record: the cofactors of the
  // last row of the r x r matrix of lifted differences to its first vertex (the
  // orthogonal vector) and the permanents of their minors (the difference
  // vector: the error scale of each cofactor). Null for a facet on the point at
  // infinity, and when no record can be had.
  basis_s* normalOf(simplex* f) {
    if (f->normal) return f->normal;
    for (int i = 0; i < r_; ++i)
      if (f->neigh[i].vert == kInfinity) return nullptr;
    basis_s* b = TakeBasis();
    if (!b) return nullptr;
    double diff[kMax][kMax];
    const Site& v0 = *static_cast<const Site*>(f->neigh[0].vert);
    for (int i = 1; i < r_; ++i) difference(*static_cast<const Site*>(f->neigh[i].vert), v0, diff[i - 1]);
    const int rows = r_ - 1;  // the minors are rows x rows
    for (int j = 0; j < r_; ++j) {
      double minor[kMax][kMax];
      for (int i = 0; i < rows; ++i)
        for (int c = 0, k = 0; c < r_; ++c)
          if (c != j) minor[i][k++] = diff[i][c];
      double det = 0, perm = 0;
      detDouble(minor, rows, 0, 0, det, perm);
      b->vecs[j] = ((rows + j) & 1) ? -det : det;
      b->vecs[r_ + j] = perm;
    }
    double sqa = 0, sqb = 0;
    for (int j = 0; j < r_; ++j) {
      sqb += b->vecs[j] * b->vecs[j];
      sqa += b->vecs[r_ + j] * b->vecs[r_ + j];
    }
    b->sqa = sqa;
    b->sqb = sqb;
    f->normal = b;
    return b;
  }

  // Whether q lies strictly on the outer side of facet f: the sign of the
  // homogeneous determinant, first from the facet normal in doubles when it
  // clearly exceeds its rounding bound, else exactly.
  bool sees(simplex* f, int q) {
    const void* qv = vertOf(q);
    if (const basis_s* b = normalOf(f)) {
      double dq[kMax];
      difference(sites_[q], *static_cast<const Site*>(f->neigh[0].vert), dq);
      double d = 0, scale = 0;
      for (int j = 0; j < r_; ++j) {
        d += dq[j] * b->vecs[j];
        scale += std::fabs(dq[j]) * b->vecs[r_ + j];
      }
      // The homogeneous determinant is (-1)^r times this one.
      if (std::fabs(d) > scale * 1e-12) return ((r_ & 1) ? -d : d) > 0;
    }
    return orientExact(f, qv) > 0;
  }

  // Sites along a Z-order curve, so that each new site tends to lie near the last one
  // and the facets it sees are among the most recently made (the search for a visible
  // facet starts with those). The set of simplices does not depend on the order.
  void spatialOrder(std::vector<int>& order) const {
    if (order.empty()) return;
    int64_t low[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, high[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
    for (int i : order)
      for (int k = 0; k < dim_; ++k) {
        low[k] = std::min(low[k], sites_[i].c[k]);
        high[k] = std::max(high[k], sites_[i].c[k]);
      }
    const int bits = dim_ == 2 ? 31 : 21;
    uint64_t span = 0;
    for (int k = 0; k < dim_; ++k) span = std::max(span, static_cast<uint64_t>(high[k] - low[k]));
    int spanBits = 0;
    while (spanBits < 64 && (span >> spanBits) != 0) ++spanBits;
    const int shift = std::max(0, spanBits - bits);
    auto zKey = [&](int i) {
      uint64_t code = 0;
      uint64_t u[3] = {0, 0, 0};
      for (int k = 0; k < dim_; ++k) u[k] = static_cast<uint64_t>(sites_[i].c[k] - low[k]) >> shift;
      for (int b = bits - 1; b >= 0; --b)
        for (int k = 0; k < dim_; ++k) code = (code << 1) | ((u[k] >> b) & 1u);
      return code;
    };
    std::vector<std::pair<uint64_t, int>> keyed;
    keyed.reserve(order.size());
    for (int i : order) keyed.push_back({zKey(i), i});
    std::sort(keyed.begin(), keyed.end());
    for (size_t k = 0; k < order.size(); ++k) order[k] = keyed[k].second;
  }

  // dim + 1 sites whose projections are affinely independent, earliest first.
  bool initialSimplex(std::vector<int>& chosen) {
    int n = static_cast<int>(sites_.size());
    if (n < dim_ + 1) return false;
    chosen.assign(1, 0);
    for (int i = 1; i < n && static_cast<int>(chosen.size()) < dim_ + 1; ++i) {
      chosen.push_back(i);
      if (!independent(chosen)) chosen.pop_back();
    }
    return static_cast<int>(chosen.size()) == dim_ + 1;
  }

  // Whether the differences to the first site have full rank (exact).
  bool independent(const std::vector<int>& s) const {
    int k = static_cast<int>(s.size()) - 1;
    auto diff = [&](int a, int axis) {
      return static_cast<__int128>(sites_[s[a]].c[axis] - sites_[s[0]].c[axis]);
    };
    if (k == 1) {
      for (int axis = 0; axis < dim_; ++axis)
        if (diff(1, axis) != 0) return true;
      return false;
    }
    if (k == 2) {
      if (dim_ == 2) return diff(1, 0) * diff(2, 1) - diff(1, 1) * diff(2, 0) != 0;
      __int128 cx = diff(1, 1) * diff(2, 2) - diff(1, 2) * diff(2, 1);
      __int128 cy = diff(1, 2) * diff(2, 0) - diff(1, 0) * diff(2, 2);
      __int128 cz = diff(1, 0) * diff(2, 1) - diff(1, 1) * diff(2, 0);
      return cx != 0 || cy != 0 || cz != 0;
    }
    // k == 3, dim 3: triple product, exactly.
    Big a[3][kMax];
    for (int i = 0; i < 3; ++i)
      for (int axis = 0; axis < 3; ++axis) a[i][axis] = Big::from(diff(i + 1, axis));
    return !detExact(a, 3, 0, 0).isZero();
  }

  simplex* newFacet() {
    simplex* f = TakeSimplex();
    if (!f) {
      outOfMemory_ = true;
      return nullptr;
    }
    facets_.push_back(f);
    return f;
  }

  bool makeInitial(const std::vector<int>& chosen) {
    std::vector<const void*> all;
    for (int s : chosen) all.push_back(vertOf(s));
    all.push_back(kInfinity);  // r + 1 vertices
    const int count = r_ + 1;
    std::vector<simplex*> made;
    for (int omit = 0; omit < count; ++omit) {
      simplex* f = newFacet();
      if (!f) return false;
      int k = 0;
      for (int i = 0; i < count; ++i)
        if (i != omit) f->neigh[k++].vert = all[i];
      if (orientExact(f, all[omit]) > 0) std::swap(f->neigh[0].vert, f->neigh[1].vert);
      made.push_back(f);
    }
    return link(made);
  }

  // Joins the facets of the list across their shared ridges, passing over the ridge
  // opposite `skip` (a new facet is linked there already). False when a ridge is
  // left without a partner.
  bool link(const std::vector<simplex*>& list, const void* skip = nullptr) {
    // A ridge by the sorted addresses of its (at most three) vertices.
    std::map<std::array<const void*, 3>, std::pair<simplex*, int>> open;
    for (simplex* f : list) {
      for (int slot = 0; slot < r_; ++slot) {
        if (skip && f->neigh[slot].vert == skip) continue;
        std::array<const void*, 3> ridge{nullptr, nullptr, nullptr};
        int k = 0;
        for (int i = 0; i < r_ && k < 3; ++i)
          if (i != slot) ridge[k++] = f->neigh[i].vert;
        // At most three entries: sorted in place, no general sort over a bound the
        // compiler cannot see.
        auto less = std::less<const void*>();
        for (int i = 1; i < k; ++i)
          for (int j = i; j > 0 && less(ridge[j], ridge[j - 1]); --j) std::swap(ridge[j], ridge[j - 1]);
        auto it = open.find(ridge);
        if (it == open.end()) {
          open[ridge] = {f, slot};
        } else {
          f->neigh[slot].simp = it->second.first;
          it->second.first->neigh[it->second.second].simp = f;
          open.erase(it);
        }
      }
    }
    return open.empty();
  }

  void insert(int p) {
    const int mark = p + 2;
    const void* pv = vertOf(p);
    // The facets p sees form a connected region: find one, then spread. A seen
    // facet takes p as its peak, which takes it off the hull.
    simplex* start = nullptr;
    for (size_t i = facets_.size(); i-- > 0;) {
      simplex* f = facets_[i];
      if (f->peak.vert) continue;
      f->visit = mark;
      if (sees(f, p)) {
        f->peak.vert = pv;
        start = f;
        break;
      }
    }
    if (!start) return;  // inside, or a repeated point

    std::vector<simplex*> visible{start}, stack{start};
    while (!stack.empty()) {
      simplex* f = stack.back();
      stack.pop_back();
      for (int slot = 0; slot < r_; ++slot) {
        simplex* n = f->neigh[slot].simp;
        if (!n) {
          broken_ = true;
          return;
        }
        if (n->visit != mark) {
          n->visit = mark;
          if (sees(n, p)) {
            n->peak.vert = pv;
            visible.push_back(n);
            stack.push_back(n);
          }
        }
      }
    }

    std::vector<simplex*> created;
    for (simplex* f : visible) {
      for (int slot = 0; slot < r_; ++slot) {
        simplex* g = f->neigh[slot].simp;
        if (g->visit == mark && g->peak.vert == pv) continue;  // seen too: no horizon here
        simplex* n = newFacet();
        if (!n) return;
        for (int i = 0; i < r_; ++i) n->neigh[i].vert = f->neigh[i].vert;
        n->neigh[slot].vert = pv;  // same position keeps the orientation
        n->neigh[slot].simp = g;
        n->peak.simp = f;
        for (int k = 0; k < r_; ++k)
          if (g->neigh[k].simp == f) g->neigh[k].simp = n;
        created.push_back(n);
      }
    }
    // The seen facets' normals are not needed again.
    for (simplex* f : visible) {
      GiveBackBasis(f->normal);
      f->normal = nullptr;
    }
    if (!link(created, pv)) broken_ = true;
  }

  std::vector<Site> sites_;
  std::vector<simplex*> facets_;  // every facet made, in order
  int dim_;
  int r_;
};

}  // namespace

simplex* new_block_simplex(int make) {
  if (!make) {
    gSimplexStore.release();
    return nullptr;
  }
  return static_cast<simplex*>(gSimplexStore.grow(SimplexSize()));
}

void free_simplex_storage() { new_block_simplex(0); }

basis_s* new_block_basis_s(int make) {
  if (!make) {
    gBasisStore.release();
    return nullptr;
  }
  return static_cast<basis_s*>(gBasisStore.grow(BasisSize()));
}

void free_basis_s_storage() { new_block_basis_s(0); }

int SimplexRecordSize() { return static_cast<int>(SimplexSize()); }
int BasisRecordSize() { return static_cast<int>(BasisSize()); }

int* BuildTriangleIndexList(void* points, float multiplier, int count, int dim, int orientation, int* outCount) {
  *outCount = 0;
  if (dim < 2 || dim > 3) {
    char text[128];
    std::snprintf(text, sizeof text, "Triangulation: dimension %d is not supported (2 or 3); no triangles made.\n", dim);
    Report(text);
    return nullptr;
  }
  if (!points || count <= 0) return nullptr;

  std::vector<Site> sites(count);
  for (int i = 0; i < count; ++i) {
    Site& s = sites[i];
    for (int k = 0; k < dim; ++k) {
      if (multiplier != 0.0f) {
        float f = static_cast<const float*>(points)[i * dim + k];
        float scaled = std::floor(f * multiplier + 0.5f);
        scaled = std::max(-2147483648.0f, std::min(2147483520.0f, scaled));
        s.c[k] = static_cast<int64_t>(scaled);
      } else {
        s.c[k] = static_cast<const int32_t*>(points)[i * dim + k];
      }
      s.w += static_cast<__int128>(s.c[k]) * s.c[k];
    }
  }

  // The records of an earlier triangulation (of another dimension, say) go first.
  free_simplex_storage();
  free_basis_s_storage();
  gRecordDimension = dim + 1;
  std::vector<int> out;
  bool broken = false, outOfMemory = false;
  {
    LiftedHull lifted(std::move(sites), dim);
    if (lifted.build()) {
      lifted.lowerFacets([&](const std::array<int, 4>& v) {
        out.push_back(v[0]);
        out.push_back(v[1]);
        out.push_back(v[2]);
      });
    }
    broken = lifted.broken_;
    outOfMemory = lifted.outOfMemory_;
  }
  free_simplex_storage();
  free_basis_s_storage();
  if (broken) {
    Report("Triangulation: the hull lost a neighbour link; no triangles made.\n");
    return nullptr;
  }
  if (outOfMemory) {
    Report("Triangulation: not enough memory for the hull of these points; no triangles made.\n");
    return nullptr;
  }

  if (orientation != 0) {
    for (size_t t = 0; t + 2 < out.size(); t += 3) {
      int a = out[t], b = out[t + 1], c = out[t + 2];
      bool positive;
      if (multiplier != 0.0f) {
        const float* f = static_cast<const float*>(points);
        float xa = f[2 * a], ya = f[2 * a + 1], xb = f[2 * b], yb = f[2 * b + 1], xc = f[2 * c], yc = f[2 * c + 1];
        positive = (xb - xa) * (yb + ya) + (xc - xb) * (yb + yc) + (xa - xc) * (ya + yc) > 0;
      } else {
        const int32_t* q = static_cast<const int32_t*>(points);
        int64_t xa = q[2 * a], ya = q[2 * a + 1], xb = q[2 * b], yb = q[2 * b + 1], xc = q[2 * c], yc = q[2 * c + 1];
        positive = (xb - xa) * (yb + ya) + (xc - xb) * (yb + yc) + (xa - xc) * (ya + yc) > 0;
      }
      if ((orientation > 0 && !positive) || (orientation < 0 && positive)) std::swap(out[t], out[t + 2]);
    }
  }

  int* result = static_cast<int*>(std::malloc(sizeof(int) * (out.size() + 1)));
  if (!result) return nullptr;
  if (!out.empty()) std::memcpy(result, out.data(), sizeof(int) * out.size());
  *outCount = static_cast<int>(out.size());
  return result;
}
