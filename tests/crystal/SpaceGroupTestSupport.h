#pragma once
// Helpers of the space-group and operator-text tests: operators compared as
// affine maps of the crystal lattice (rotation exactly, translation modulo 1).

#include <array>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/TMatrix.h"
#include "formats/SymopText.h"

namespace spgtest {

// Rotation entries as integers, translation in 1/2400 steps modulo 1 (2400 is a
// multiple of every denominator the International Tables use: 2, 3, 4, 6, 8).
using OpKey = std::array<long, 12>;

inline long Wrap(long v, long n) { return ((v % n) + n) % n; }

inline OpKey KeyOf(const TMatrix& m) {
  OpKey k{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) k[3 * r + c] = std::lround(m(r, c));
    k[9 + r] = Wrap(std::lround(m(r, 3) * 2400.0), 2400);
  }
  return k;
}

// True when the rotation block holds whole numbers and the translation is a
// multiple of 1/2400 (within 1e-6), so that KeyOf is exact.
inline bool IsLatticeOperator(const TMatrix& m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      if (std::fabs(m(r, c) - std::round(m(r, c))) > 1e-9) return false;
    double steps = m(r, 3) * 2400.0;
    if (std::fabs(steps - std::round(steps)) > 2400.0 * 1e-6) return false;
  }
  return m(3, 0) == 0 && m(3, 1) == 0 && m(3, 2) == 0 && m(3, 3) == 1;
}

inline std::string KeyText(const OpKey& k) {
  std::ostringstream s;
  for (int r = 0; r < 3; ++r) {
    if (r) s << " | ";
    s << k[3 * r] << ' ' << k[3 * r + 1] << ' ' << k[3 * r + 2] << " + " << k[9 + r] << "/2400";
  }
  return s.str();
}

inline std::vector<std::string> SplitList(const std::string& list, char sep = ';') {
  std::vector<std::string> out;
  std::string cur;
  for (char c : list) {
    if (c == sep) {
      if (cur.find_first_not_of(" \n\t") != std::string::npos) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (cur.find_first_not_of(" \n\t") != std::string::npos) out.push_back(cur);
  return out;
}

// The full set of a general position written as in the International Tables:
// coordinate triplets separated by ';' and centring translations ("0,1/2,1/2; ...").
inline std::set<OpKey> ExpectedSet(const std::string& positions, const std::string& centrings,
                                   std::string* error) {
  std::set<OpKey> out;
  std::vector<TMatrix> cent(1, TMatrix(0.0));
  for (const std::string& c : SplitList(centrings)) {
    TMatrix t(0.0);
    std::vector<std::string> parts = SplitList(c, ',');
    if (parts.size() != 3) {
      *error = "bad centring " + c;
      return out;
    }
    for (int r = 0; r < 3; ++r) {
      std::string p = parts[r];
      size_t slash = p.find('/');
      t(r, 3) = slash == std::string::npos ? std::stod(p) : std::stod(p.substr(0, slash)) / std::stod(p.substr(slash + 1));
    }
    cent.push_back(t);
  }
  for (const std::string& text : SplitList(positions)) {
    TMatrix op;
    std::string err;
    if (!DecodeGeneralSymop(text.c_str(), &op, &err)) {
      *error = "cannot read expected position '" + text + "': " + err;
      return out;
    }
    for (const TMatrix& c : cent) {
      TMatrix shifted = op;
      for (int r = 0; r < 3; ++r) shifted(r, 3) += c(r, 3);
      out.insert(KeyOf(shifted));
    }
  }
  return out;
}

inline std::set<OpKey> KeySet(const std::vector<TMatrix>& ops) {
  std::set<OpKey> out;
  for (const TMatrix& m : ops) out.insert(KeyOf(m));
  return out;
}

}  // namespace spgtest
