#pragma once
// Small ideal molecules for the ring and DNA perception tests, in Cartesian
// Angstrom (the default crystal object maps coordinates unchanged).

#include <QList>
#include <cmath>
#include <vector>

#include "core/TAtom.h"
#include "crystal/TBondList.h"
#include "crystal/TCrystalObject.h"

namespace dnafix {

constexpr int C = 6, N = 7, O = 8, P = 15, H = 1;

struct Vec {
  double x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline Vec Unit(Vec a) { return (1.0 / Length(a)) * a; }

struct Molecule {
  std::vector<TAtom> atoms;
  int Add(int z, Vec p) {
    TAtom atom;
    atom.atomicNumber = short(z);
    atom.x = p.x, atom.y = p.y, atom.z = p.z;
    atoms.push_back(atom);
    return int(atoms.size()) - 1;
  }
  Vec At(int i) const { return {atoms[size_t(i)].x, atoms[size_t(i)].y, atoms[size_t(i)].z}; }
  TAtom* Data() { return atoms.data(); }
  int Count() const { return int(atoms.size()); }
};

// Vertices of a regular polygon of n sides of the given length: centre c, the
// first vertex in direction u, the rest turning towards v (u, v orthonormal).
inline std::vector<Vec> Polygon(int n, double side, Vec c, Vec u, Vec v) {
  const double radius = side / (2 * std::sin(M_PI / n));
  std::vector<Vec> points;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    points.push_back(c + (radius * std::cos(a)) * u + (radius * std::sin(a)) * v);
  }
  return points;
}

inline void AddBond(TCrystalObject& object, int za, int zb, float minimum, float maximum, bool draw = true) {
  auto* bond = new TBondData;
  bond->firstElement = short(za);
  bond->secondElement = short(zb);
  bond->minimumDistance = minimum;
  bond->maximumDistance = maximum;
  bond->draw = draw;
  object.bondList.AddBond(bond);
}

// Bond definitions that fit the fixtures below and nothing longer.
inline void AddOrganicBonds(TCrystalObject& object) {
  AddBond(object, C, C, 1.30f, 1.60f);
  AddBond(object, C, N, 1.30f, 1.50f);
  AddBond(object, C, O, 1.20f, 1.50f);
  AddBond(object, P, O, 1.45f, 1.65f);
}

// A base in the plane z = 0 with its glycosidic nitrogen N1 (or N9) at
// (-ringRadius, 0, 0), and, when sugar is true, a furanose ring bonded to it
// through C1' in the plane y = 0. kind: 'C' cytosine, 'T' thymine, 'U' uracil,
// 'G' guanine, 'A' adenine; offset shifts the base away from the sugar along -x.
struct Nucleoside {
  QList<int> baseRing, fiveRing, sugar, exocyclic;
  int c1 = -1, c4 = -1;
};

inline Nucleoside AddNucleoside(Molecule& m, char kind, Vec origin = {}, bool sugar = true) {
  Nucleoside s;
  const double side = 1.38;
  // Six-ring: vertex 0 is the glycosidic N for pyrimidines.
  const Vec ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
  const bool purine = kind == 'G' || kind == 'A';
  Vec sixCentre = origin;
  std::vector<Vec> six, five;
  if (!purine) {
    six = Polygon(6, side, sixCentre, -1 * ex, ey);
    const int elements[6] = {N, C, N, C, C, C};
    for (int k = 0; k < 6; ++k) s.baseRing.append(m.Add(elements[k], six[size_t(k)]));
    auto exo = [&](int vertex, int z, double length) {
      const Vec dir = Unit(six[size_t(vertex)] - sixCentre);
      s.exocyclic.append(m.Add(z, six[size_t(vertex)] + length * dir));
    };
    exo(1, O, 1.23);                           // O2
    if (kind == 'C') exo(3, N, 1.34);          // N4
    else exo(3, O, 1.23);                      // O4
    if (kind == 'T') exo(4, C, 1.50);          // methyl
  } else {
    // Five-ring (imidazole) with N9 at vertex 0 pointing to -x, fused to the six-ring
    // through its vertices 3 and 4 (C4, C5).
    five = Polygon(5, side, origin, -1 * ex, ey);
    const int fiveElements[5] = {N, C, N, C, C};  // N9, C8, N7, C5, C4
    for (int k = 0; k < 5; ++k) s.fiveRing.append(m.Add(fiveElements[k], five[size_t(k)]));
    const Vec shared0 = five[3], shared1 = five[4];
    const Vec mid = 0.5 * (shared0 + shared1);
    sixCentre = mid + (side * std::sqrt(3.0) / 2) * Unit(mid - origin);
    // The hexagon on the far side of the shared edge, from shared0 round to shared1.
    const double start = std::atan2(shared0.y - sixCentre.y, shared0.x - sixCentre.x);
    for (double turn : {1.0, -1.0}) {
      six.clear();
      for (int k = 0; k < 6; ++k) {
        const double a = start + turn * k * M_PI / 3;
        six.push_back(sixCentre + Vec{side * std::cos(a), side * std::sin(a), 0});
      }
      if (Length(six[5] - shared1) < 1e-6) break;
    }
    const int sixElements[4] = {C, N, C, N};  // C6, N1, C2, N3
    s.baseRing = {s.fiveRing[3]};
    for (int k = 1; k <= 4; ++k) s.baseRing.append(m.Add(sixElements[k - 1], six[size_t(k)]));
    s.baseRing.append(s.fiveRing[4]);
    const Vec c6 = six[1];
    const Vec dir = Unit(c6 - sixCentre);
    s.exocyclic.append(kind == 'G' ? m.Add(O, c6 + 1.23 * dir) : m.Add(N, c6 + 1.34 * dir));
  }
  if (sugar) {
    const Vec n1 = purine ? five[0] : six[0];
    const Vec c1 = n1 + Vec{-1.47, 0, 0};
    const double radius = 1.45 / (2 * std::sin(M_PI / 5));
    const std::vector<Vec> ring = Polygon(5, 1.45, c1 + Vec{-radius, 0, 0}, ex, ez);
    const int elements[5] = {C, O, C, C, C};  // C1', O4', C4', C3', C2'
    for (int k = 0; k < 5; ++k) s.sugar.append(m.Add(elements[k], ring[size_t(k)]));
    s.c1 = s.sugar[0];
    s.c4 = s.sugar[2];
  }
  return s;
}

}  // namespace dnafix
