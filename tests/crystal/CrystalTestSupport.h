#pragma once
// Helpers of the crystal-model tests: building a crystal from a cell, a space
// group and basis sites, and comparing fractional positions modulo the lattice.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "core/ElementTables.h"
#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "core/Numerics.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"

namespace crystaltest {

// A crystal window stand-in: collects the info texts.
class InfoWindow : public QWidget, public TObjectWindow {
 public:
  std::vector<std::string> infos;
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char* text) override { infos.emplace_back(text); }
};

struct Site {
  int z;  // atomic number
  double x, y, z_;
  double debyeWaller = 0.5;
  double occupancy = 1.0;
};

struct Cell {
  double a, b, c;
  double alpha, beta, gamma;  // degrees
};

inline TAtom MakeAtom(const Site& s) {
  TAtom atom;
  atom.atomicNumber = static_cast<int16_t>(s.z);
  atom.symbol = ElementSymbol(s.z);
  atom.x = s.x;
  atom.y = s.y;
  atom.z = s.z_;
  atom.debyeWaller = s.debyeWaller;
  atom.occupancy = s.occupancy;
  atom.radius = 1.0;
  return atom;
}

// Loads the element table once (radii and colours of the bundle).
inline void EnsureElementTable() {
  static bool loaded = false;
  if (!loaded) {
    LoadAtomData();
    loaded = true;
  }
}

// A crystal of the cell and sites in the space group (expanded, one-cell view);
// Crystal may be a test's own subclass of TCrystal.
template <class Crystal = TCrystal>
std::unique_ptr<Crystal> MakeCrystal(const Cell& cell, int spaceGroup, const std::vector<Site>& sites,
                                     bool secondSetting = false) {
  EnsureElementTable();
  auto crystal = std::make_unique<Crystal>();
  crystal->a = cell.a;
  crystal->b = cell.b;
  crystal->c = cell.c;
  crystal->alpha = cell.alpha * Pi / 180.0;
  crystal->beta = cell.beta * Pi / 180.0;
  crystal->gamma = cell.gamma * Pi / 180.0;
  std::vector<TAtom> atoms;
  for (const Site& s : sites) atoms.push_back(MakeAtom(s));
  crystal->SetBasisAtoms(atoms.data(), static_cast<long>(atoms.size()));
  crystal->SetAtomTypes();
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->SetSpacegroup(static_cast<short>(spaceGroup), secondSetting);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  return crystal;
}

// Distance between two fractional positions modulo whole cells, in cell units.
inline double WrappedDistance(double x1, double y1, double z1, double x2, double y2, double z2) {
  auto w = [](double d) {
    d -= std::round(d);
    return std::fabs(d);
  };
  return std::max({w(x1 - x2), w(y1 - y2), w(z1 - z2)});
}

// Fractional positions (z, x, y, z) of the unit-cell atoms.
struct Position {
  int z;
  double x, y, zc;
};

inline std::vector<Position> CellPositions(const TCrystal& crystal) {
  std::vector<Position> out;
  for (int i = 0; i < crystal.numAtoms; ++i) {
    const TAtom& a = crystal.viewAtoms[i];
    out.push_back({a.atomicNumber, a.x, a.y, a.z});
  }
  return out;
}

// The unit-cell atoms as sorted (Z, x, y, z), for comparing two crystals whatever
// order their atoms were built in.
inline std::vector<std::array<double, 4>> SortedCellAtoms(const TCrystal& crystal) {
  std::vector<std::array<double, 4>> atoms;
  for (int i = 0; i < crystal.numAtoms; ++i) {
    const TAtom& a = crystal.viewAtoms[i];
    atoms.push_back({double(a.atomicNumber), a.x, a.y, a.z});
  }
  std::sort(atoms.begin(), atoms.end());
  return atoms;
}

// True when both lists hold the same (element, position) entries modulo 1, each
// matched once.
inline bool SamePositions(std::vector<Position> got, const std::vector<Position>& expected, double tol = 1e-6) {
  if (got.size() != expected.size()) return false;
  for (const Position& e : expected) {
    auto it = std::find_if(got.begin(), got.end(), [&](const Position& g) {
      return g.z == e.z && WrappedDistance(g.x, g.y, g.zc, e.x, e.y, e.zc) < tol;
    });
    if (it == got.end()) return false;
    got.erase(it);
  }
  return true;
}

// The four face-centring translations of an F lattice.
inline std::vector<Position> FaceCentred(int z, double x, double y, double zc) {
  return {{z, x, y, zc}, {z, x, y + 0.5, zc + 0.5}, {z, x + 0.5, y, zc + 0.5}, {z, x + 0.5, y + 0.5, zc}};
}

}  // namespace crystaltest
