/*
 * Answers radius queries in two passes: the cell list gathers candidates in double precision with
 * a slightly widened radius, then dnaDistance decides and the hits are sorted by atom index. The
 * positions are held by reference, so they must outlive the grid and stay unchanged.
 */
#include "dna/DnaAtomGrid.h"

#include <algorithm>

DnaAtomGrid::DnaAtomGrid(const QList<FPoint3D>& positions, const QList<int>& members, float radius)
    : points(positions), ids(members.begin(), members.end()), reach(radius) {
  std::vector<double> xyz;
  xyz.reserve(ids.size() * 3);
  for (int id : ids) {
    xyz.push_back(positions[id].x);
    xyz.push_back(positions[id].y);
    xyz.push_back(positions[id].z);
  }
  // The grid compares in double precision; the margin keeps every pair that the
  // single-precision distance may still admit.
  grid.Build(xyz.data(), int(ids.size()), double(radius) * 1.001 + 1e-3);
}

QList<int> DnaAtomGrid::Within(const FPoint3D& p, float radius) const {
  QList<int> found;
  // Written as a negation so that a NaN radius is turned away too.
  if (!(radius >= 0)) return found;
  // The search is capped at the radius the cells were built for: 3.05 becomes 3.05405 A.
  const double r = double(std::min(radius, reach)) * 1.001 + 1e-3;
  grid.ForEachNear(p.x, p.y, p.z, r, [&](int k) {
    const int id = ids[size_t(k)];
    if (dnaDistance(p, points[id]) <= radius) found.append(id);
  });
  std::sort(found.begin(), found.end());
  return found;
}

void DnaAtomGrid::Within(const FPoint3D& p, float radius, std::vector<int>& found) const {
  found.clear();
  if (!(radius >= 0)) return;
  const double r = double(std::min(radius, reach)) * 1.001 + 1e-3;
  grid.ForEachNear(p.x, p.y, p.z, r, [&](int k) {
    const int id = ids[size_t(k)];
    if (dnaDistance(p, points[id]) <= radius) found.push_back(id);
  });
  std::sort(found.begin(), found.end());
}

QList<int> DnaAtomGrid::WithinOf(int atom, float radius) const {
  QList<int> found = Within(points[atom], radius);
  // An atom that is not a member is not in the list, and nothing is removed.
  found.removeOne(atom);
  return found;
}
