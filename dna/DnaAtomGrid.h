#pragma once
// Distances and neighbour searches of the ring and DNA perception.
//
// A distance between two atoms is formed as the analysis defines it: each
// coordinate difference in double precision, converted to single precision,
// squared, summed and square-rooted in single precision. The neighbour searches
// run on a cell list and give exactly the pairs and the order that the plain
// loop over all pairs gives: candidates are tested with the same distance and
// visited in ascending atom index.

#include <QList>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "core/SpatialGrid.h"

inline float dnaDistance(const FPoint3D& a, const FPoint3D& b) {
  const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y),
              dz = static_cast<float>(a.z - b.z);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A cell list over some of the atoms of a position list.
class DnaAtomGrid {
 public:
  // members: atom indices into positions; radius: the largest query radius (A).
  DnaAtomGrid(const QList<FPoint3D>& positions, const QList<int>& members, float radius);

  // The members whose distance from p (dnaDistance) is at most radius, ascending.
  QList<int> Within(const FPoint3D& p, float radius) const;
  // The same around the member or atom `atom` of positions, without the atom itself.
  QList<int> WithinOf(int atom, float radius) const;
  // Within into a buffer the caller keeps (replaced): no list per query.
  void Within(const FPoint3D& p, float radius, std::vector<int>& found) const;

 private:
  const QList<FPoint3D>& points;
  std::vector<int> ids;
  TSpatialGrid grid;
  float reach;
};

// Undirected bond graph over n points: for every pair i < j of admitted points,
// bonded(i, j) decides; it is asked only for pairs not farther than cutoff (the
// caller's largest bonding distance) with a small margin. Every list is
// ascending, as the pair loop in ascending order leaves it.
template <class Admit, class Bonded>
QList<QList<int>> dnaBondGraph(const QList<FPoint3D>& positions, float cutoff, Admit&& admitted, Bonded&& bonded) {
  const int n = int(positions.size());
  QList<QList<int>> adjacency(n);
  QList<int> members;
  for (int i = 0; i < n; ++i)
    if (admitted(i)) members.append(i);
  if (!(cutoff > 0) || members.size() < 2) return adjacency;
  const float reach = cutoff * 1.001f + 1e-3f;
  DnaAtomGrid grid(positions, members, reach);
  // The bonds first, then every list at its final size: appended one by one,
  // the lists of a million atoms are allocated several times over.
  std::vector<std::pair<int, int>> bonds;
  std::vector<int> degree(size_t(n), 0), near;
  for (int i : members) {
    grid.Within(positions[i], reach, near);
    for (int j : near)
      if (j > i && bonded(i, j)) {
        bonds.emplace_back(i, j);
        ++degree[size_t(i)];
        ++degree[size_t(j)];
      }
  }
  for (int i = 0; i < n; ++i)
    if (degree[size_t(i)]) adjacency[i].reserve(degree[size_t(i)]);
  // In pair-loop order each list takes its smaller neighbours, then its larger ones.
  for (const auto& [i, j] : bonds) {
    adjacency[i].append(j);
    adjacency[j].append(i);
  }
  return adjacency;
}
