#pragma once
// Crystals and cross-sections of the cross-section tests: a primitive cubic
// crystal of a = 4 A with one atom at the origin, copper (fcc, a = 3.615 A) and
// silicon (diamond, a = 5.431 A, origin choice 1), and a cut of one of them.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "crystal/TCrystal.h"
#include "interface/TCrossSection.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace sectiontest {

inline std::unique_ptr<TCrystal> PrimitiveCubic(double a = 4.0) {
  return crystaltest::MakeCrystal({a, a, a, 90, 90, 90}, 1, {{29, 0, 0, 0}});
}
inline std::unique_ptr<TCrystal> Copper() {
  return crystaltest::MakeCrystal({3.615, 3.615, 3.615, 90, 90, 90}, 225, {{29, 0, 0, 0}});
}
inline std::unique_ptr<TCrystal> Silicon() {
  return crystaltest::MakeCrystal({5.431, 5.431, 5.431, 90, 90, 90}, 227, {{14, 0, 0, 0}});
}

struct Cut {
  TVector zone{0, 0, 1, 0};
  float width = 50, height = 50;
  bool fixedDepth = false;
  float depth = 10;
  bool hkl = false;
};

inline CrossSectionViewRecord RecordFor(TCrystal* crystal, const Cut& cut) {
  CrossSectionViewRecord r = DefaultCrossSectionViewRecord(crystal);
  r.zoneAxis = cut.zone;
  r.width = cut.width;
  r.height = cut.height;
  r.useFixedDepth = cut.fixedDepth;
  r.depth = cut.depth;
  r.viewDirectionIsHKL = cut.hkl;
  return r;
}

inline std::unique_ptr<TCrossSection> MakeSection(TCrystal* crystal, const Cut& cut) {
  CrossSectionViewRecord r = RecordFor(crystal, cut);
  return std::make_unique<TCrossSection>(crystal, r);
}

// The distinct values of one coordinate of the atom records (0 x, 1 y, 2 z),
// merged within tolerance, with the number of atoms at each.
inline std::map<double, int> Levels(const TCrossSection& s, int axis, double tolerance = 1e-3) {
  std::vector<double> v;
  for (int i = 0; i < s.screenAtomCount; ++i) {
    const TAtom& a = s.viewAtoms[i];
    v.push_back(axis == 0 ? a.x : axis == 1 ? a.y : a.z);
  }
  std::sort(v.begin(), v.end());
  std::map<double, int> levels;
  double current = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i == 0 || v[i] - current > tolerance) current = v[i];
    ++levels[current];
  }
  return levels;
}

}  // namespace sectiontest
