#pragma once
// Crystals and measurements shared by the interface tests: copper, silicon and
// germanium from their space groups, atoms of one grain, nearest distances.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "crystal/TCrystal.h"
#include "interface/TInterface.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace interfacetest {

using crystaltest::MakeCrystal;

constexpr double kCu = 3.615, kSi = 5.431, kGe = 5.658;

inline std::unique_ptr<TCrystal> Cubic(double a, int group, int z) {
  auto c = MakeCrystal({a, a, a, 90, 90, 90}, group, {{z, 0, 0, 0}});
  return c;
}
inline std::unique_ptr<TCrystal> Copper() { return Cubic(kCu, 225, 29); }
inline std::unique_ptr<TCrystal> Silicon() { return Cubic(kSi, 227, 14); }
inline std::unique_ptr<TCrystal> Germanium() { return Cubic(kGe, 227, 32); }

struct Pos {
  double x, y, z;
};

// Positions (view positions) of the screen atoms of one grain (0 A, 1 B) with
// positive occupancy.
inline std::vector<Pos> Grain(TInterface& in, int grain) {
  std::vector<Pos> out;
  TCrystal* owner = grain == 0 ? in.crystalA : in.crystalB;
  for (int i = 0; i < in.screenAtomCount; ++i) {
    const SAtom& s = in.screenAtoms[i];
    if (in.OwnerOf(s) == owner && s.atom.occupancy > 0) out.push_back({s.viewX, s.viewY, s.viewZ});
  }
  return out;
}

inline double Distance(const Pos& a, const Pos& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Smallest distance between a point of one set and a point of the other.
inline double Closest(const std::vector<Pos>& a, const std::vector<Pos>& b) {
  double best = std::numeric_limits<double>::infinity();
  for (const Pos& p : a)
    for (const Pos& q : b) best = std::min(best, Distance(p, q));
  return best;
}

// Positions rounded to 0.001 A, for comparing atom sets.
inline std::set<std::array<long, 3>> Rounded(const std::vector<Pos>& v) {
  std::set<std::array<long, 3>> out;
  for (const Pos& p : v) out.insert({std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)});
  return out;
}

inline bool AllFinite(TInterface& in) {
  for (int i = 0; i < in.screenAtomCount; ++i) {
    const SAtom& s = in.screenAtoms[i];
    if (!std::isfinite(s.viewX) || !std::isfinite(s.viewY) || !std::isfinite(s.viewZ)) return false;
  }
  return true;
}

}  // namespace interfacetest
