// Enumeration of the simple five- and six-cycles of a bond graph.
#include <gtest/gtest.h>

#include <utility>

#include "dna/DnaRings.h"

namespace {

QList<QList<int>> Graph(int n, std::initializer_list<std::pair<int, int>> edges) {
  QList<QList<int>> adjacency(n);
  for (auto [a, b] : edges) adjacency[a].append(b), adjacency[b].append(a);
  for (QList<int>& list : adjacency) std::sort(list.begin(), list.end());
  return adjacency;
}

using Rings = std::vector<std::vector<int>>;

}  // namespace

TEST(RingEnumeration, CyclesAreFoundOnceInCanonicalOrder) {
  struct Case {
    const char* name;
    QList<QList<int>> graph;
    Rings rings;
  };
  const Case cases[] = {
      {"six-ring", Graph(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}), {{0, 1, 2, 3, 4, 5}}},
      {"five-ring", Graph(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}), {{0, 1, 2, 3, 4}}},
      {"numbered out of ring order", Graph(13, {{3, 9}, {9, 4}, {4, 12}, {12, 7}, {7, 3}}), {{3, 7, 12, 4, 9}}},
      {"triangle", Graph(3, {{0, 1}, {1, 2}, {2, 0}}), {}},
      {"square", Graph(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}), {}},
      {"seven-ring", Graph(7, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}}), {}},
      {"naphthalene", Graph(10, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {4, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 5}}),
       {{0, 1, 2, 3, 4, 5}, {4, 5, 9, 8, 7, 6}}},
      {"purine", Graph(9, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {4, 6}, {6, 7}, {7, 8}, {8, 5}}),
       {{0, 1, 2, 3, 4, 5}, {4, 5, 8, 7, 6}}},
      {"two squares sharing a bond", Graph(6, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 4}, {4, 5}, {5, 3}}),
       {{0, 1, 2, 4, 5, 3}}},
      {"no bonds", Graph(6, {}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dnaEnumerateRings(c.graph), c.rings) << c.name;
}
