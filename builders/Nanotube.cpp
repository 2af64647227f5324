#include "builders/Nanotube.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "builders/BuilderWindows.h"
#include "core/TAtom.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"

CarbonNanotubeParameters::CarbonNanotubeParameters() {
  for (int w = 0; w < kNanotubeWallTables; ++w) {
    subLatticeType1[w] = subLatticeType2[w] = 6;
    chiralN[w] = 20;
    chiralM[w] = 10;
    axialRepeats[w] = 2;
    wallStep[w] = 4;
    radiusIncrement[w] = 0;
    tubeDiameter[w] = -1.0f;
    translationPeriod[w] = 0;
    effectiveDiameter[w] = -1.0f;
    chiralAngleDegrees[w] = wallRotation[w] = wallTranslation[w] = 0;
    deltaN[w] = deltaM[w] = 0;
  }
  wallCount = 1;
}

CarbonNanotubeParameters gCarbonNanotubeParameters;

NanotubeGeometry NanotubeGeometryOf(int n, int m) {
  NanotubeGeometry g;
  const long p = 2L * n + m, q = 2L * m + n;  // projections of a1 and a2 on C, in a^2/2
  if (p < 1 || q < 1) return g;
  const long s = long(n) * n + long(n) * m + long(m) * m;
  g.valid = true;
  g.radius = kGrapheneLattice * std::sqrt(double(s)) / (2 * M_PI);
  g.divisor = int(std::gcd(p, q));
  g.t1 = int(q / g.divisor);
  g.t2 = int(p / g.divisor);
  g.period = kGrapheneLattice * std::sqrt(double(g.t1) * g.t1 - double(g.t1) * g.t2 + double(g.t2) * g.t2);
  g.atomsPerPeriod = 4 * s / g.divisor;
  g.chiralAngleDegrees = std::atan(std::sqrt(3.0) * m / double(p)) * 180 / M_PI;
  return g;
}

namespace {

bool ElementIsKnown(int z) { return ChemicalSymbolOf(z) != nullptr; }

// Sites of one wall: every lattice point of both sub-lattices inside the
// unrolled rectangle spanned by C (angle, half-open) and L T (axis, closed).
void WallSites(int n, int m, int repeats, double rotation, double shift, int element1, int element2,
               std::vector<NanotubeAtomSite>* out) {
  const NanotubeGeometry g = NanotubeGeometryOf(n, m);
  if (!g.valid || repeats < 1) return;
  const double s = double(n) * n + double(n) * m + double(m) * m;
  const long lt1 = long(repeats) * g.t1, lt2 = long(repeats) * g.t2;
  const double e = double(repeats) * repeats * (double(g.t1) * g.t1 - double(g.t1) * g.t2 + double(g.t2) * g.t2);
  const double length = kGrapheneLattice * std::sqrt(e);
  // Lattice-coordinate box of the rectangle's corners 0, C, L T, C + L T, one site wider.
  const long us[4] = {0, n, lt1, n + lt1}, vs[4] = {0, m, -lt2, m - lt2};
  const long u0 = *std::min_element(us, us + 4) - 1, u1 = *std::max_element(us, us + 4) + 1;
  const long v0 = *std::min_element(vs, vs + 4) - 1, v1 = *std::max_element(vs, vs + 4) + 1;
  const double tol = 1e-9;  // relative to the fractions below, far finer than a site spacing
  // Along a row both fractions are linear in u: only the columns of the
  // row's stretch inside the rectangle are visited, so the work follows the
  // atom count. The stretch is taken for both sub-lattices: the second one's
  // v is j + 2/3, which moves its stretch by (2/3) av / au, many columns on a
  // tube of small chiral angle.
  const double pu = 2.0 * n + m, pv = 2.0 * m + n;
  const double au = (g.t1 - g.t2 / 2.0) * repeats / e, av = (g.t1 / 2.0 - g.t2) * repeats / e;
  for (long j = v0; j <= v1; ++j) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const double v : {double(j), j + 2.0 / 3.0}) {
      double first = -v * pv / pu, last = (2 * s - v * pv) / pu;
      if (au != 0) {
        double a0 = -v * av / au, a1 = (1 - v * av) / au;
        if (a0 > a1) std::swap(a0, a1);
        first = std::max(first, a0);
        last = std::min(last, a1);
      }
      // One column to spare on each side covers the tolerance of the test below.
      if (first - 1 <= last + 1) {
        lo = std::min(lo, first - 1);
        hi = std::max(hi, last + 1);
      }
    }
    if (lo > hi) continue;
    const long k0 = std::max(u0, long(std::floor(lo))), k1 = std::min(u1, long(std::ceil(hi)));
    for (long k = k0; k <= k1; ++k)
      for (int sub = 1; sub <= 2; ++sub) {
        const double u = k + (sub == 2 ? 2.0 / 3.0 : 0.0), v = j + (sub == 2 ? 2.0 / 3.0 : 0.0);
        // Fractions of the circumference and of the tube length.
        const double around = (u * (2.0 * n + m) + v * (2.0 * m + n)) / (2 * s);
        const double along = (u * (g.t1 - g.t2 / 2.0) + v * (g.t1 / 2.0 - g.t2)) * repeats / e;
        if (around < -tol || around >= 1 - tol || along < -tol || along > 1 + tol) continue;
        const double phi = 2 * M_PI * std::max(around, 0.0) + rotation;
        out->push_back({g.radius * std::cos(phi), g.radius * std::sin(phi),
                        std::clamp(along, 0.0, 1.0) * length + shift, sub == 1 ? element1 : element2, sub});
      }
  }
}

}  // namespace

bool GenerateNanotubeSites(const CarbonNanotubeParameters& p, std::vector<NanotubeAtomSite>* sites,
                           QString* error) {
  sites->clear();
  if (p.wallCount < 1 || p.wallCount > kNanotubeWallTables) {
    *error = QString("A nanotube has 1 to %1 walls, not %2.").arg(kNanotubeWallTables).arg(p.wallCount);
    return false;
  }
  for (int w = 0; w < p.wallCount; ++w) {
    const int n = p.chiralN[w] + p.deltaN[w], m = p.chiralM[w] + p.deltaM[w];
    if (!NanotubeGeometryOf(n, m).valid) {
      *error = QString("Wall %1: the chiral vector (%2,%3) makes no tube; 2n+m and 2m+n must both be positive.")
                   .arg(w + 1).arg(n).arg(m);
      return false;
    }
    if (!ElementIsKnown(p.subLatticeType1[w]) || !ElementIsKnown(p.subLatticeType2[w])) {
      *error = QString("Wall %1: unknown chemical element.").arg(w + 1);
      return false;
    }
  }
  for (int w = 0; w < p.wallCount; ++w) {
    double rotation = p.wallRotation[w] * M_PI / 180.0;
    WallSites(p.chiralN[w] + p.deltaN[w], p.chiralM[w] + p.deltaM[w], p.axialRepeats[w], rotation,
              p.wallTranslation[w], p.subLatticeType1[w], p.subLatticeType2[w], sites);
  }
  if (sites->empty()) {
    *error = "The nanotube has no atoms: the number of repeats along the axis must be at least 1.";
    return false;
  }
  return true;
}

QString NanotubeName(const CarbonNanotubeParameters& p) {
  const int last = std::clamp(p.wallCount, 1, kNanotubeWallTables) - 1;
  const char* s1 = ChemicalSymbolOf(p.subLatticeType1[last]);
  const char* s2 = ChemicalSymbolOf(p.subLatticeType2[last]);
  return QString("%1-%2 Nanotube%3_%4")
      .arg(s1 ? s1 : "?", s2 ? s2 : "?")
      .arg(p.chiralN[0])
      .arg(p.chiralM[0]);
}

TCrystal* BuildCarbonNanotubeCrystal(const CarbonNanotubeParameters& p, QString* error) {
  std::vector<NanotubeAtomSite> sites;
  if (!GenerateNanotubeSites(p, &sites, error)) return nullptr;
  TAtom* atoms = new TAtom[sites.size()];
  for (size_t i = 0; i < sites.size(); ++i) {
    TAtom& a = atoms[i];
    a.symbol = ChemicalSymbolOf(sites[i].element);
    a.SetName(nullptr);
    a.atomicNumber = int16_t(sites[i].element);
    a.atomType = sites[i].subLattice;
    a.x = sites[i].x;
    a.y = sites[i].y;
    a.z = sites[i].z;
    a.debyeWaller = 0.5;
    a.occupancy = 1.0;
    SetCovalentRadiusAndColor(&a);
  }
  auto* crystal = new TCrystal(atoms, long(sites.size()));
  crystal->SetName(NanotubeName(p));
  return crystal;
}

void CreateCarbonNanotube(CarbonNanotubeParameters& p) {
  QString error;
  TCrystal* crystal = BuildCarbonNanotubeCrystal(p, &error);
  if (!crystal) {
    PutMessage(error);
    return;
  }
  OpenBuiltCrystal(crystal);
}
