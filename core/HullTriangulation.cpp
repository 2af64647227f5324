// Delaunay triangulation of 2D and 3D points: the convex hull of the points lifted
// onto the paraboloid w = |p|^2 together with a point at infinity straight above
// them. Every hull facet that does not contain the point at infinity is a lower
// facet, that is a Delaunay simplex. The hull grows one point at a time: the facets
// the new point sees are replaced by facets joining it to their horizon.
//
// Orientation signs are exact: a double determinant decides when it clearly exceeds
// its rounding bound, and a fixed-width integer determinant decides otherwise.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

constexpr int kInfinity = -1;
constexpr int kNoVertex = INT32_MIN;  // never a site nor kInfinity

struct Site {
  int64_t c[3] = {0, 0, 0};
  __int128 w = 0;
};

struct Facet {
  std::array<int, 4> v{};   // vertex site numbers (kInfinity for the point at infinity)
  std::array<int, 4> nb{};  // the facet across the ridge opposite v[i]
  bool alive = true;
  int seen = -1;  // last insertion that tested it
  bool visible = false;
};

class LiftedHull {
 public:
  LiftedHull(std::vector<Site> sites, int dim) : sites_(std::move(sites)), dim_(dim), r_(dim + 1) {}

  // Builds the hull; false when the points span fewer than dim dimensions.
  bool build() {
    std::vector<int> simplex;
    if (!initialSimplex(simplex)) return false;
    makeInitial(simplex);
    std::vector<bool> used(sites_.size(), false);
    for (int s : simplex) used[s] = true;
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(sites_.size()); ++i)
      if (!used[i]) order.push_back(i);
    spatialOrder(order);
    for (int i : order) insert(i);
    return true;
  }

  // Calls visit with the vertex numbers of every facet without the point at infinity.
  template <class Visit>
  void lowerFacets(Visit visit) const {
    for (const Facet& f : facets_) {
      if (!f.alive) continue;
      bool finite = true;
      for (int i = 0; i < r_; ++i)
        if (f.v[i] < 0) finite = false;
      if (finite) visit(f.v);
    }
  }

 private:
  void row(int site, double* out, Big* exact) const {
    if (site == kInfinity) {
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
    const Site& s = sites_[site];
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

  // Sign of the determinant of the homogeneous rows of the r facet vertices and q.
  int orient(const std::array<int, 4>& v, int q) const {
    int n = r_ + 1;
    double m[kMax][kMax];
    for (int i = 0; i < r_; ++i) row(v[i], m[i], nullptr);
    row(q, m[r_], nullptr);
    double det, perm;
    detDouble(m, n, 0, 0, det, perm);
    if (std::fabs(det) > perm * 1e-12) return det > 0 ? 1 : -1;
    Big e[kMax][kMax];
    for (int i = 0; i < r_; ++i) row(v[i], m[i], e[i]);
    row(q, m[r_], e[r_]);
    return detExact(e, n, 0, 0).sign();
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
    auto key = [&](int i) {
      uint64_t code = 0;
      uint64_t u[3];
      for (int k = 0; k < dim_; ++k) u[k] = static_cast<uint64_t>(sites_[i].c[k] - low[k]) >> shift;
      for (int b = bits - 1; b >= 0; --b)
        for (int k = 0; k < dim_; ++k) code = (code << 1) | ((u[k] >> b) & 1u);
      return code;
    };
    std::vector<std::pair<uint64_t, int>> keyed;
    keyed.reserve(order.size());
    for (int i : order) keyed.push_back({key(i), i});
    std::sort(keyed.begin(), keyed.end());
    for (size_t k = 0; k < order.size(); ++k) order[k] = keyed[k].second;
  }

  // dim + 1 sites whose projections are affinely independent, earliest first.
  bool initialSimplex(std::vector<int>& simplex) {
    int n = static_cast<int>(sites_.size());
    if (n < dim_ + 1) return false;
    simplex.assign(1, 0);
    for (int i = 1; i < n && static_cast<int>(simplex.size()) < dim_ + 1; ++i) {
      simplex.push_back(i);
      if (!independent(simplex)) simplex.pop_back();
    }
    return static_cast<int>(simplex.size()) == dim_ + 1;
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

  void makeInitial(const std::vector<int>& simplex) {
    std::vector<int> all = simplex;
    all.push_back(kInfinity);  // r + 1 vertices
    int count = r_ + 1;
    for (int omit = 0; omit < count; ++omit) {
      Facet f;
      int k = 0;
      for (int i = 0; i < count; ++i)
        if (i != omit) f.v[k++] = all[i];
      if (orient(f.v, all[omit]) > 0) std::swap(f.v[0], f.v[1]);
      facets_.push_back(f);
    }
    std::vector<int> ids(count);
    for (int i = 0; i < count; ++i) ids[i] = i;
    link(ids);
  }

  // Joins the facets of the list across their shared ridges, passing over the ridge
  // opposite `skip` (a new facet is linked there already). False when a ridge is
  // left without a partner.
  bool link(const std::vector<int>& ids, int skip = kNoVertex) {
    std::map<std::array<int, 3>, std::pair<int, int>> open;
    for (int id : ids) {
      for (int slot = 0; slot < r_; ++slot) {
        if (facets_[id].v[slot] == skip) continue;
        std::array<int, 3> key{INT32_MIN, INT32_MIN, INT32_MIN};
        int k = 0;
        for (int i = 0; i < r_; ++i)
          if (i != slot) key[k++] = facets_[id].v[i];
        std::sort(key.begin(), key.begin() + k);
        auto it = open.find(key);
        if (it == open.end()) {
          open[key] = {id, slot};
        } else {
          facets_[id].nb[slot] = it->second.first;
          facets_[it->second.first].nb[it->second.second] = id;
          open.erase(it);
        }
      }
    }
    return open.empty();
  }

  void insert(int p) {
    // The facets p sees form a connected region: find one, then spread.
    int start = -1;
    for (int i = static_cast<int>(facets_.size()) - 1; i >= 0; --i) {
      Facet& f = facets_[i];
      if (!f.alive) continue;
      f.seen = p;
      f.visible = orient(f.v, p) > 0;
      if (f.visible) {
        start = i;
        break;
      }
    }
    if (start < 0) return;  // inside, or a repeated point

    std::vector<int> visible{start}, stack{start};
    while (!stack.empty()) {
      int id = stack.back();
      stack.pop_back();
      for (int slot = 0; slot < r_; ++slot) {
        int g = facets_[id].nb[slot];
        Facet& n = facets_[g];
        if (n.seen != p) {
          n.seen = p;
          n.visible = orient(n.v, p) > 0;
          if (n.visible) {
            visible.push_back(g);
            stack.push_back(g);
          }
        }
      }
    }

    std::vector<int> created;
    for (int id : visible) {
      for (int slot = 0; slot < r_; ++slot) {
        int g = facets_[id].nb[slot];
        if (facets_[g].visible && facets_[g].seen == p) continue;
        Facet f;
        f.v = facets_[id].v;
        f.v[slot] = p;  // same position keeps the orientation
        f.nb[slot] = g;
        int newId = static_cast<int>(facets_.size());
        for (int k = 0; k < r_; ++k)
          if (facets_[g].nb[k] == id) facets_[g].nb[k] = newId;
        facets_.push_back(f);
        created.push_back(newId);
      }
    }
    for (int id : visible) facets_[id].alive = false;
    if (!link(created, p)) broken_ = true;
  }

 public:
  bool broken_ = false;

 private:
  std::vector<Site> sites_;
  std::vector<Facet> facets_;
  int dim_;
  int r_;
};

}  // namespace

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

  LiftedHull lifted(std::move(sites), dim);
  std::vector<int> out;
  if (lifted.build()) {
    lifted.lowerFacets([&](const std::array<int, 4>& v) {
      out.push_back(v[0]);
      out.push_back(v[1]);
      out.push_back(v[2]);
    });
  }
  if (lifted.broken_) {
    Report("Triangulation: the hull lost a neighbour link; no triangles made.\n");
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
