// TCrystal: the search for short reciprocal-lattice vectors perpendicular to a
// zone axis, and the small helpers of the cross-section geometry.

#include <cmath>
#include <cstdint>
#include <vector>

#include "crystal/TCrystal.h"

namespace {

constexpr int kRange = 10;
constexpr int kMaxCandidates = 1000;

// Shell sort by key, gaps n/2, n/4, ..., 1; equal keys are never exchanged
// directly.
void ShellSort(TVector* vectors, float* keys, int count) {
  int16_t n = static_cast<int16_t>(count);
  if (n < 2) return;
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i)
      for (int j = i - gap; j >= 0 && keys[j] > keys[j + gap]; j -= gap) {
        std::swap(keys[j], keys[j + gap]);
        std::swap(vectors[j], vectors[j + gap]);
      }
}

struct RecipMetric {
  float as, bs, cs, cas, cbs, cgs;
  float Key(double h, double k, double l) const {
    float fh = float(h), fk = float(k), fl = float(l);
    return fh * fh * as * as + fk * fk * bs * bs + fl * fl * cs * cs + 2 * fh * fk * as * bs * cgs +
           2 * fh * fl * as * cs * cbs + 2 * fk * fl * bs * cs * cas;
  }
};

RecipMetric MetricOf(const TCrystal& x) {
  float cA = float(std::cos(x.alpha)), cB = float(std::cos(x.beta)), cG = float(std::cos(x.gamma));
  float sA = float(std::sin(x.alpha)), sB = float(std::sin(x.beta)), sG = float(std::sin(x.gamma));
  float V = float(x.a * x.b * x.c) * std::sqrt(std::max(0.0f, 1 - cA * cA - cB * cB - cG * cG + 2 * cA * cB * cG));
  RecipMetric m{};
  if (!(V > 0)) return m;  // an impossible cell: every key 0
  m.as = sA * float(x.b * x.c) / V;
  m.bs = sB * float(x.a * x.c) / V;
  m.cs = sG * float(x.a * x.b) / V;
  m.cas = (cB * cG - cA) / (sB * sG);
  m.cbs = (cG * cA - cB) / (sG * sA);
  m.cgs = (cA * cB - cG) / (sA * sB);
  return m;
}

// The candidates (h, k, l) with h u + k v + l w = 0 and two indices in -10..10,
// sorted by their length.
int Candidates(const TCrystal& crystal, int u, int v, int w, std::vector<TVector>& list, std::vector<float>& keys) {
  list.clear();
  keys.clear();
  RecipMetric metric = MetricOf(crystal);
  auto add = [&](double h, double k, double l) {
    if (static_cast<int>(list.size()) >= kMaxCandidates) return;
    list.emplace_back(h, k, l, 0);
    keys.push_back(metric.Key(h, k, l));
  };
  // The third index as a float quotient, kept only when it is a whole number.
  auto solve = [](float numerator, float denominator, float* out) {
    float q = numerator / denominator;
    *out = q;
    return q == std::trunc(q);
  };
  for (int outer = -kRange; outer <= kRange; ++outer)
    for (int inner = -kRange; inner <= kRange; ++inner) {
      float third;
      if (u != 0 && v != 0 && w != 0) {  // h outer, k inner
        if (solve(-float(outer * u + inner * v), float(w), &third)) add(outer, inner, third);
      } else if (u != 0 && v != 0) {  // w = 0: l outer, h inner
        if (solve(-float(inner * u), float(v), &third)) add(inner, third, outer);
      } else if (u != 0 && w != 0) {  // v = 0: k outer, h inner
        if (solve(-float(inner * u), float(w), &third)) add(inner, outer, third);
      } else if (u != 0) {  // v = w = 0: k outer, l inner, h = 0
        add(0, outer, inner);
      } else if (v != 0 && w != 0) {  // u = 0: h outer, k inner
        if (solve(-float(inner * v), float(w), &third)) add(outer, inner, third);
      } else if (v != 0) {  // u = w = 0: h outer, l inner, k = 0
        add(outer, 0, inner);
      } else {  // u = v = 0: h outer, k inner, l = 0
        add(outer, inner, 0);
      }
    }
  for (TVector& t : list) {
    // -0.0 from the quotients compares equal to 0; keep the stored zero positive.
    if (t.x == 0) t.x = 0;
    if (t.y == 0) t.y = 0;
    if (t.z == 0) t.z = 0;
  }
  ShellSort(list.data(), keys.data(), static_cast<int>(list.size()));
  return static_cast<int>(list.size());
}

float ReciprocalCosine(TCrystal& crystal, TVector& g1, TVector& g2) {
  float l1 = float(crystal.LengthOfRecipVector(g1)), l2 = float(crystal.LengthOfRecipVector(g2));
  if (!(l1 > 0 && l2 > 0)) return 0;
  return float(crystal.ReciprocalDotProduct(g1, g2)) / (l1 * l2);
}

}  // namespace

void SortVectors(TVector* vectors, float* keys, int count) {
  if (!vectors || !keys) return;
  ShellSort(vectors, keys, count);
}

void checkBoundary(float* value, float limit) {
  if (!value || limit == 0) return;
  float ratio = *value / limit;
  if (std::fabs(ratio) < 1e-4f) *value = 0;
  else if (std::fabs(ratio - 1.0f) < 1e-4f) *value = limit;
}

bool TCrystal::FindShortestGVector(TVector& zone, TVector& g) {
  int u = static_cast<int>(zone.x), v = static_cast<int>(zone.y), w = static_cast<int>(zone.z);
  if (u == 0 && v == 0 && w == 1) {
    g = TVector(0, 1, 0, 0);
    return true;
  }
  if (u == 1 && v == 0 && w == 0) {
    g = TVector(0, 0, 1, 0);
    return true;
  }
  if (u == 0 && v == 1 && w == 0) {
    g = TVector(1, 0, 0, 0);
    return true;
  }
  std::vector<TVector> list;
  std::vector<float> keys;
  int n = Candidates(*this, u, v, w, list, keys);
  if (n < 2) return false;
  g = list[1];
  g.t = 0;
  return true;
}

bool TCrystal::FindPerpendicularGVectors(TVector& zone, TVector& g1, TVector& g2) {
  int u = static_cast<int>(zone.x), v = static_cast<int>(zone.y), w = static_cast<int>(zone.z);
  std::vector<TVector> list;
  std::vector<float> keys;
  int n = Candidates(*this, u, v, w, list, keys);
  if (n < 2) {
    g1 = TVector(0, 0, 0, 0);
    g2 = TVector(0, 0, 0, 0);
    return true;
  }
  int chosen = 1;
  int limit = std::min(n, 32);
  for (int k = 1; k < limit; ++k)
    if (std::fabs(ReciprocalCosine(*this, list[k], g1) - 1.0f) < 0.001f) {
      chosen = k;
      break;
    }
  g1 = list[chosen];
  for (int k = 1; k < n; ++k) {
    TVector& candidate = list[k];
    g2 = candidate;
    float cosine = ReciprocalCosine(*this, g1, candidate);
    if (!(cosine > 0 && cosine < 0.8f)) continue;
    double cx = g1.y * candidate.z - g1.z * candidate.y;
    double cy = g1.z * candidate.x - g1.x * candidate.z;
    double cz = g1.x * candidate.y - g1.y * candidate.x;
    if (cx * u >= 0 && cy * v >= 0 && cz * w >= 0) break;
  }
  return true;
}

FPoint TCrystal::ConvertFromCrossSectionToViewPoint(FPoint p) {
  return FPoint(p.x * scale + viewOrigin.x + viewShift[0], p.y * scale + viewOrigin.y + viewShift[1]);
}

FPoint TCrystal::ConvertFromViewToCrossSectionPoint(FPoint p) {
  double s = scale != 0 ? scale : 1.0;
  return FPoint((p.x - viewOrigin.x - viewShift[0]) / s, (p.y - viewOrigin.y - viewShift[1]) / s);
}
