// Enumeration of the simple five- and six-cycles of a bond graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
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

namespace {

// Every simple cycle of five or six atoms by a walk from every atom in both
// directions, canonicalised and gathered in an ordered set: no pruning by the
// start atom, so it shares nothing with the enumeration but the definition.
Rings CyclesByFullWalk(const QList<QList<int>>& graph) {
  std::set<std::vector<int>> found;
  std::vector<int> path;
  std::vector<char> on(size_t(graph.size()), 0);
  std::function<void(int)> walk = [&](int current) {
    for (int next : graph[current]) {
      if (next == path[0] && path.size() >= 5) {
        std::vector<int> ring = path;
        std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end()), ring.end());
        std::vector<int> back = ring;
        std::reverse(back.begin() + 1, back.end());
        found.insert(std::min(ring, back));
      }
      if (on[size_t(next)] || path.size() >= 6) continue;
      on[size_t(next)] = 1;
      path.push_back(next);
      walk(next);
      path.pop_back();
      on[size_t(next)] = 0;
    }
  };
  for (int start = 0; start < int(graph.size()); ++start) {
    path.assign(1, start);
    on[size_t(start)] = 1;
    walk(start);
    on[size_t(start)] = 0;
  }
  return Rings(found.begin(), found.end());
}

}  // namespace

TEST(RingEnumeration, DenseGraphsGiveEveryCycleOnceInOrder) {
  // Random graphs of 40 atoms and about four bonds each, full of fused,
  // chorded and overlapping cycles; the flat list holds the same rings.
  std::mt19937 random(46);
  for (int trial = 0; trial < 6; ++trial) {
    QList<QList<int>> graph(40);
    std::uniform_int_distribution<int> atom(0, 39);
    for (int e = 0; e < 80; ++e) {
      const int a = atom(random), b = atom(random);
      if (a == b || graph[a].contains(b)) continue;
      graph[a].append(b);
      graph[b].append(a);
    }
    for (QList<int>& list : graph) std::sort(list.begin(), list.end());
    const Rings expected = CyclesByFullWalk(graph);
    ASSERT_EQ(dnaEnumerateRings(graph), expected) << "trial " << trial;
    const DnaRingList flat = dnaEnumerateRingList(graph);
    ASSERT_EQ(flat.size(), expected.size());
    for (size_t k = 0; k < flat.size(); ++k)
      EXPECT_EQ(std::vector<int>(flat.ring(k), flat.ring(k) + flat.length(k)), expected[k]) << "ring " << k;
    EXPECT_GT(expected.size(), 10u) << "trial " << trial;
  }
}
