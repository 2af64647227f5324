// Strand ordering: farthest-node searches, backbone hop counts, phosphorus
// chains and the backbone display groups.

#include "dna/DnaStrands.h"

#include <QHash>
#include <QQueue>
#include <QSet>

#include <algorithm>
#include <vector>

#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"

namespace {

// The reach limit lies a factor of ten below the start value, so a reached node is told from an
// unreached one without comparing floats for equality.
constexpr float kUnreached = 1e20f;
constexpr float kReachLimit = 1e19f;
// Start value of the nearest searches. They compare strictly, so a candidate at 10000 or beyond is
// never picked.
constexpr float kNoDistance = 10000.0f;

// Dijkstra by linear scan: the graphs hold the phosphorus atoms of one strand.
// forEachEdge(u, visit) calls visit(v, weight) for u's edges in list order.
template <typename EdgeWalk>
int FarthestByPaths(int count, int source, QList<int>* predecessors, EdgeWalk forEachEdge) {
  // The weights must not be negative: once a node is taken as nearest its distance is final and it
  // is not relaxed again.
  std::vector<float> distance(std::max(count, 0), kUnreached);
  QList<int> previous(std::max(count, 0), -1);
  std::vector<char> unvisited(std::max(count, 0), 1);
  if (source >= 0 && source < count) distance[source] = 0;
  for (int remaining = count; remaining > 0; --remaining) {
    int u = -1;
    float best = kUnreached;
    for (int j = 0; j < count; ++j)
      if (unvisited[j] && distance[j] < best) {
        best = distance[j];
        u = j;
      }
    // What is left lies in other connected pieces. A source outside 0 .. count-1 also ends here in
    // the first round, since no distance was set to 0.
    if (u < 0 || distance[u] >= kReachLimit) break;
    unvisited[u] = 0;
    forEachEdge(u, [&](int v, float weight) {
      if (v < 0 || v >= count || !unvisited[v]) return;
      // Only a strictly shorter path replaces a predecessor, so among equally long paths the one
      // found first stays.
      const float alt = distance[u] + weight;
      if (distance[v] > alt) {
        distance[v] = alt;
        previous[v] = u;
      }
    });
  }
  // The source has distance 0, so it is returned itself when nothing else is reached. Equal
  // largest distances go to the lower index. An invalid source comes back unchanged, and the range
  // test keeps it from indexing the list.
  int result = source;
  if (source >= 0 && source < count)
    for (int j = 0; j < count; ++j)
      if (distance[j] < kReachLimit && distance[j] > distance[result]) result = j;
  if (predecessors) *predecessors = previous;
  return result;
}

// Atoms beyond the component list count as belonging to no component, -1.
int ComponentOf(const DnaAnalysis& record, int atom) {
  return (atom >= 0 && atom < record.atomComponents.size()) ? record.atomComponents[atom] : -1;
}

// Breadth-first hop count through the backbone atoms of component c, from the
// sources (hop 0) to the first atom taken from the queue that passes isTarget.
template <typename Target>
int BackboneHops(const DnaAnalysis& record, int c, const QList<int>& sources, Target isTarget) {
  const int n = record.atomPositions.size();
  // -1 marks an atom not yet queued. Marking on entry rather than on removal keeps each atom in
  // the queue at most once, repeated sources included.
  std::vector<int> hop(n, -1);
  QQueue<int> queue;
  for (int s : sources)
    if (s >= 0 && s < n && hop[s] < 0) {
      hop[s] = 0;
      queue.enqueue(s);
    }
  while (!queue.isEmpty()) {
    const int x = queue.dequeue();
    // The queue runs in order of rising hop count, so the first target found has the smallest. A
    // source that is a target itself gives 0. Sources are not tested for being backbone atoms, but
    // every later atom is.
    if (isTarget(x)) return hop[x];
    if (x >= record.adjacency.size()) continue;
    for (int y : record.adjacency[x]) {
      if (y < 0 || y >= n || hop[y] >= 0 || !record.backboneAtoms.contains(y)) continue;
      // Only an atom assigned to a different component stops the walk; one without a component
      // (-1) may be passed through.
      if (y < record.atomComponents.size() && record.atomComponents[y] >= 0 && record.atomComponents[y] != c)
        continue;
      hop[y] = hop[x] + 1;
      queue.enqueue(y);
    }
  }
  return kDnaUnreachableHops;
}

// Orders items 0..count-1 along a strand: start at an end (the first item that
// reaches nothing, else the earliest with the largest finite smallest hop count),
// then always step to the remaining item with the fewest hops, nearer first.
template <typename Hops, typename Distance>
QList<int> OrderByHops(int count, Hops hops, Distance distance) {
  QList<int> order;
  if (count <= 0) return order;
  int start = 0;
  long best = -1;
  for (int a = 0; a < count; ++a) {
    // h becomes the hop count from a to its nearest other item. An end of a strand has neighbours
    // on one side only, so a large value hints at an end.
    int h = kDnaUnreachableHops;
    for (int b = 0; b < count; ++b)
      if (b != a) h = std::min(h, hops(a, b));
    if (h < kDnaUnreachableHops) {
      // Finite counts of 5, 7 and 7 make item 1 the start: the second 7 is not larger and does not
      // replace it.
      if (h > best) {
        best = h;
        start = a;
      }
    } else if (best == -1) {
      best = kDnaUnreachableHops;
      start = a;
    }
  }
  QList<int> remaining;
  for (int i = 0; i < count; ++i) remaining.append(i);
  int current = start;
  while (true) {
    order.append(current);
    remaining.removeOne(current);
    if (remaining.isEmpty()) break;
    // Starting at the unreachable count lets an item that no bond path reaches still qualify
    // through the distance test. The order thus crosses a gap in the backbone to the nearest
    // remaining item.
    int next = -1, bestHops = kDnaUnreachableHops;
    float bestDistance = kNoDistance;
    for (int r : remaining) {
      const int h = hops(current, r);
      const float d = distance(current, r);
      if (h < bestHops || (h == bestHops && d < bestDistance)) {
        next = r;
        bestHops = h;
        bestDistance = d;
      }
    }
    // Reached when every remaining item is unreachable and none is nearer than 10000. The order
    // then ends early and holds fewer than count items, so callers must not rely on its length.
    if (next < 0) break;
    current = next;
  }
  return order;
}

// The indexes are not checked; both must lie within atomPositions.
float AtomDistance(const DnaAnalysis& record, int a, int b) {
  return dnaDistance(record.atomPositions[a], record.atomPositions[b]);
}

// Smallest distance between an atom of one list and an atom of the other (10000 when either is empty).
float NearestBetween(const DnaAnalysis& record, const QList<int>& first, const QList<int>& second) {
  // The result is capped at 10000, also when both lists hold atoms that are all farther apart.
  float best = kNoDistance;
  for (int a : first)
    for (int b : second) best = std::min(best, AtomDistance(record, a, b));
  return best;
}

// Adds the atoms not on the chain one by one, each time the one nearest to either
// end of the chain: in front when farther from the last atom than from the first.
void ExtendAtNearerEnds(const DnaAnalysis& record, QList<int>& chain, QList<int> remaining) {
  // Both ends are read again in each round, so an atom just added can attract the next one. On a
  // line with ends at 0 and 10, an atom at 14 is appended (4 against 14), and one at 20 then lies
  // 6 from the new end. An atom at -5 goes in front. Equal distances append. An empty chain stays
  // empty, as it has no ends to measure from.
  for (int a : chain) remaining.removeAll(a);
  while (!remaining.isEmpty() && !chain.isEmpty()) {
    int pick = -1;
    float best = kNoDistance;
    for (int r : remaining) {
      const float d = std::min(AtomDistance(record, r, chain.first()), AtomDistance(record, r, chain.last()));
      if (d < best) {
        best = d;
        pick = r;
      }
    }
    if (pick < 0) break;
    if (AtomDistance(record, pick, chain.last()) > AtomDistance(record, pick, chain.first()))
      chain.prepend(pick);
    else
      chain.append(pick);
    remaining.removeOne(pick);
  }
}

// The path b, its predecessor, ... back to a.
QList<int> PathBackTo(const QList<int>& predecessors, int a, int b) {
  QList<int> path = dnaPathFromPredecessors(predecessors, a, b);
  std::reverse(path.begin(), path.end());
  return path;
}

// Used for the geometric chains, which ask for no backbone membership; the per-component lists ask
// for that instead and do not test occupancy or drawing state.
bool ActivePhosphorus(const TAtom& atom) {
  return atom.atomicNumber == 15 && atom.occupancy > 0 && atom.drawingState != kDrawHidden &&
         atom.drawingState != kDrawCut;
}

}  // namespace

// Nodes are positions in graph and the weights are those stored in its links.
int dnaFarthestByWeightedPaths(const QList<QList<DnaWeightedLink>>& graph, int source, QList<int>* predecessors) {
  return FarthestByPaths(graph.size(), source, predecessors, [&](int u, auto visit) {
    for (const DnaWeightedLink& link : graph[u]) visit(link.node, link.weight);
  });
}

// Here the links carry no weight: each edge costs the distance between the two atoms that
// nodeAtoms gives for its nodes. Neighbours without an entry in nodeAtoms are skipped; the source
// itself must have one.
int dnaFarthestByDistancePaths(const QList<QList<int>>& graph, const QList<int>& nodeAtoms,
                               const DnaAnalysis& record, int source, QList<int>* predecessors) {
  return FarthestByPaths(graph.size(), source, predecessors, [&](int u, auto visit) {
    for (int v : graph[u]) {
      if (v < 0 || v >= nodeAtoms.size()) continue;
      visit(v, AtomDistance(record, nodeAtoms[v], nodeAtoms[u]));
    }
  });
}

QList<int> dnaPathFromPredecessors(const QList<int>& predecessors, int source, int result) {
  QList<int> path;
  // With predecessors -1, 0, 1, source 0 and result 2 the path is 0, 1, 2. The size test ends the
  // walk should the predecessors form a loop. When the source is not met, the path begins at the
  // node whose predecessor is -1.
  for (int node = result; node >= 0 && node < predecessors.size() && path.size() <= predecessors.size();
       node = predecessors[node]) {
    path.prepend(node);
    if (node == source) break;
  }
  return path;
}

// An invalid from leaves the queue empty and gives kDnaUnreachableHops; from equal to to gives 0.
int dnaBackboneHopsBetweenAtoms(const DnaAnalysis& record, int component, int from, int to) {
  return BackboneHops(record, component, {from}, [to](int x) { return x == to; });
}

int dnaBackboneHopsBetweenSugars(const DnaAnalysis& record, int component, int fromSugar, int toSugar) {
  const int sugars = record.sugarAtomSets.size();
  if (fromSugar < 0 || fromSugar >= sugars || toSugar < 0 || toSugar >= sugars) return kDnaUnreachableHops;
  const QSet<int>& target = record.sugarAtomSets[toSugar];
  // All atoms of the first sugar start at hop 0, so the count runs between the closest pair of
  // atoms of the two sugars, and sugars sharing an atom are 0 apart.
  return BackboneHops(record, component, dnaSetToList(record.sugarAtomSets[fromSugar]),
                      [&target](int x) { return target.contains(x); });
}

QList<int> dnaOrderedSugarsByBackboneHops(const DnaAnalysis& record, int component) {
  QList<int> sugars;
  for (int s = 0; s < record.sugarAtomSets.size(); ++s)
    if ((s < record.sugarComponents.size() ? record.sugarComponents[s] : -1) == component) sugars.append(s);
  if (sugars.size() <= 1) return sugars;
  QList<FPoint3D> centroids;
  for (int s : sugars) centroids.append(dnaCentroidOfAtoms(record, record.sugarAtomSets[s]));
  // OrderByHops works on positions 0 .. size-1 in sugars and centroids, which run in parallel; the
  // loop below turns them back into sugar indexes. Each hop count is a search of its own, so the
  // cost grows with the square of the number of sugars.
  const QList<int> order = OrderByHops(
      sugars.size(),
      [&](int a, int b) { return dnaBackboneHopsBetweenSugars(record, component, sugars[a], sugars[b]); },
      [&](int a, int b) { return dnaDistance(centroids[a], centroids[b]); });
  QList<int> result;
  for (int i : order) result.append(sugars[i]);
  return result;
}

namespace {

// The backbone phosphorus atoms of every component, each list ascending.
QHash<int, QList<int>> BackbonePhosphorusByComponent(const DnaAnalysis& record, const TAtom* atoms) {
  // Phosphorus atoms without a component gather under key -1.
  QHash<int, QList<int>> lists;
  for (int i = 0; i < record.atomPositions.size(); ++i)
    if (atoms[i].atomicNumber == 15 && record.backboneAtoms.contains(i)) lists[ComponentOf(record, i)].append(i);
  return lists;
}

// dnaOrderedPhosphorusForStrand on the component's phosphorus atoms, found once
// for all components by the caller.
QList<int> OrderPhosphorusOfComponent(const DnaAnalysis& record, const QList<int>& phosphorus, int component) {
  // From here to the end, p, candidates and graph use positions in the phosphorus list, not atom
  // indexes; they are translated back only when a chain is written out.
  const int m = phosphorus.size();
  if (m < 2) return phosphorus;

  // Sugars that bridge two phosphorus atoms propose a link to each of them.
  QList<QList<DnaWeightedLink>> candidates(m);
  for (int s = 0; s < record.sugarAtomSets.size(); ++s) {
    if ((s < record.sugarComponents.size() ? record.sugarComponents[s] : -1) != component) continue;
    const QList<int> sugarAtoms = dnaSetToList(record.sugarAtomSets[s]);
    QList<DnaWeightedLink> near;
    for (int p = 0; p < m; ++p) near.append({NearestBetween(record, {phosphorus[p]}, sugarAtoms), p});
    std::stable_sort(near.begin(), near.end(),
                     [](const DnaWeightedLink& a, const DnaWeightedLink& b) { return a.weight < b.weight; });
    // Both nearest phosphorus atoms must be close, so a sugar at the end of a strand with just one
    // in reach proposes nothing. Distances 3.0 and 4.5 give both atoms a candidate of cost 7.5;
    // 4.0 and 9.5 give none.
    if (near.size() >= 2 && near[0].weight <= 7.5f && near[1].weight <= 9.0f) {
      const float cost = near[0].weight + near[1].weight;
      candidates[near[0].node].append({cost, near[1].node});
      candidates[near[1].node].append({cost, near[0].node});
    }
  }
  for (auto& list : candidates)
    std::stable_sort(list.begin(), list.end(),
                     [](const DnaWeightedLink& a, const DnaWeightedLink& b) { return a.weight < b.weight; });

  // Mutual links: each is among the other's two cheapest candidates; one link per pair, cheapest cost.
  QList<QList<DnaWeightedLink>> graph(m);
  bool anyLink = false;
  // Relies on the candidate lists being sorted by cost, so that the first two entries are the
  // cheapest.
  auto isTopTwo = [&](int of, int who) {
    for (int k = 0; k < std::min<qsizetype>(2, candidates[of].size()); ++k)
      if (candidates[of][k].node == who) return true;
    return false;
  };
  for (int p = 0; p < m; ++p) {
    for (int k = 0; k < std::min<qsizetype>(2, candidates[p].size()); ++k) {
      const DnaWeightedLink c = candidates[p][k];
      // Asking for both directions gives each atom at most two linked neighbours, so the graph
      // consists of open chains, closed loops and single atoms.
      if (!isTopTwo(c.node, p)) continue;
      bool merged = false;
      // The same pair turns up again from its other atom, or when two sugars propose it. Costs 7.5
      // and 8.2 become one link of 7.5, updated in both directions. A second entry would raise the
      // link count to 2 and hide a chain end from the search below.
      for (DnaWeightedLink& existing : graph[p])
        if (existing.node == c.node) {
          existing.weight = std::min(existing.weight, c.weight);
          for (DnaWeightedLink& back : graph[c.node])
            if (back.node == p) back.weight = existing.weight;
          merged = true;
        }
      if (merged) continue;
      graph[p].append({c.weight, c.node});
      graph[c.node].append({c.weight, p});
      anyLink = true;
    }
  }

  if (anyLink) {
    // An atom with exactly one link is a chain end; position 0 serves when there is none.
    int start = 0;
    for (int p = 0; p < m; ++p)
      if (graph[p].size() == 1) {
        start = p;
        break;
      }
    // Two sweeps find the longest path: the farthest node from the start is one end, and the
    // farthest node from that end is the other. Only the second sweep needs predecessors.
    const int a = dnaFarthestByWeightedPaths(graph, start);
    QList<int> predecessors;
    const int b = dnaFarthestByWeightedPaths(graph, a, &predecessors);
    const QList<int> path = PathBackTo(predecessors, a, b);
    // From five atoms on the path may miss at most two, which are then added at the nearer ends:
    // 12 atoms need a path of 10, 5 need 3. Below five a path of 2 is enough. A shorter path falls
    // through to the ordering by hops.
    const int needed = m < 5 ? 2 : m - 2;
    if (path.size() >= needed) {
      QList<int> chain;
      for (int position : path) chain.append(phosphorus[position]);
      ExtendAtNearerEnds(record, chain, phosphorus);
      return chain;
    }
  }

  const QList<int> order = OrderByHops(
      m, [&](int a, int b) { return dnaBackboneHopsBetweenAtoms(record, component, phosphorus[a], phosphorus[b]); },
      [&](int a, int b) { return AtomDistance(record, phosphorus[a], phosphorus[b]); });
  QList<int> result;
  for (int i : order) result.append(phosphorus[i]);
  return result;
}

}  // namespace

QList<int> dnaOrderedPhosphorusForStrand(const DnaAnalysis& record, const TAtom* atoms, int component) {
  if (!atoms) return {};
  // A component without backbone phosphorus yields an empty list, which is returned as it is.
  return OrderPhosphorusOfComponent(record, BackbonePhosphorusByComponent(record, atoms).value(component), component);
}

QList<QList<int>> dnaPhosphorusStrands(const DnaAnalysis& record, const TAtom* atoms) {
  QList<QList<int>> chains;
  if (!atoms) return chains;
  QList<int> phosphorus;
  for (int i = 0; i < record.atomPositions.size(); ++i)
    if (ActivePhosphorus(atoms[i])) phosphorus.append(i);
  const int m = phosphorus.size();
  if (m < 4) return chains;

  // The two nearest others within 12 A are a phosphorus atom's neighbours; a
  // cell list gives the others in reach in ascending order, so equal distances
  // go to the lower index as in a scan over all of them.
  QHash<int, int> positionOf;
  for (int p = 0; p < m; ++p) positionOf.insert(phosphorus[p], p);
  const DnaAtomGrid near(record.atomPositions, phosphorus, 12.0f);
  QList<QList<int>> neighbours(m);
  for (int p = 0; p < m; ++p) {
    QList<DnaWeightedLink> others;
    for (int atom : near.WithinOf(phosphorus[p], 12.0f))
      others.append({AtomDistance(record, phosphorus[p], atom), positionOf.value(atom)});
    std::stable_sort(others.begin(), others.end(),
                     [](const DnaWeightedLink& a, const DnaWeightedLink& b) { return a.weight < b.weight; });
    for (int k = 0; k < std::min<qsizetype>(2, others.size()); ++k)
      if (others[k].weight <= 12.0f) neighbours[p].append(others[k].node);
  }
  // A link needs each atom to be among the other's two nearest, which again limits an atom to two
  // links. Testing q > p enters each pair once, and both directions are then written together.
  QList<QList<int>> links(m);
  for (int p = 0; p < m; ++p)
    for (int q : neighbours[p])
      if (q > p && neighbours[q].contains(p)) {
        links[p].append(q);
        links[q].append(p);
      }

  QList<QList<int>> pieces;
  std::vector<char> reached(m, 0);
  // Seeds run upwards, so the first member of a piece is its lowest position; the others follow in
  // breadth-first order, not in chain order.
  for (int p = 0; p < m; ++p) {
    if (reached[p]) continue;
    QList<int> piece;
    QQueue<int> queue;
    queue.enqueue(p);
    reached[p] = 1;
    while (!queue.isEmpty()) {
      const int x = queue.dequeue();
      piece.append(x);
      for (int y : links[x])
        if (!reached[y]) {
          reached[y] = 1;
          queue.enqueue(y);
        }
    }
    pieces.append(piece);
  }
  // Pieces of equal size keep the order of their lowest positions, which settles which two are
  // used.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const QList<int>& a, const QList<int>& b) { return a.size() > b.size(); });

  for (int k = 0; k < std::min<qsizetype>(2, pieces.size()); ++k) {
    const QList<int>& piece = pieces[k];
    QList<int> chain;
    if (piece.size() <= 2) {
      for (int position : piece) chain.append(phosphorus[position]);
    } else {
      // The lowest end is searched for explicitly because the piece is not sorted. A closed loop
      // has no end and starts at its first member.
      int start = -1;
      for (int position : piece)
        if (links[position].size() == 1 && (start < 0 || position < start)) start = position;
      if (start < 0) start = piece.first();
      const int a = dnaFarthestByDistancePaths(links, phosphorus, record, start);
      QList<int> predecessors;
      const int b = dnaFarthestByDistancePaths(links, phosphorus, record, a, &predecessors);
      for (int position : PathBackTo(predecessors, a, b)) chain.append(phosphorus[position]);
      // An open chain is already complete on the path. On a closed loop the path covers only one
      // side, and the rest is added at the ends. Only atoms of this piece are offered, so no atom
      // of another strand can join.
      QList<int> pieceAtoms;
      for (int position : piece) pieceAtoms.append(phosphorus[position]);
      ExtendAtNearerEnds(record, chain, pieceAtoms);
    }
    if (!chain.isEmpty()) chains.append(chain);
  }
  return chains;
}

void dnaSmoothBackbonePoints(TDnaBackboneGroup& group) {
  // A copy, because group.curve is replaced at the end while the original points are still being
  // read.
  const QList<FPoint3D> p = group.curve;
  const int n = p.size();
  if (n < 2) return;
  QList<FPoint3D> curve;
  curve.reserve(8 * (n - 1) + 1);
  // A Catmull-Rom segment between p1 and p2; at t = 0 it gives p1 exactly, so the curve passes
  // through every original point.
  auto blend = [](double p0, double p1, double p2, double p3, float t, float t2, float t3) {
    return 0.5 * (2 * p1 + t * (p2 - p0) + t2 * (2 * p0 - 5 * p1 + 4 * p2 - p3) + t3 * (3 * p1 - p0 - 3 * p2 + p3));
  };
  for (int i = 0; i + 1 < n; ++i) {
    // At either end the missing neighbour is replaced by the end point itself. For x values 0, 10,
    // 20 the first segment has p0 = p1 = 0 and reaches 4.375 at t = 0.5.
    const FPoint3D& p0 = p[std::max(i - 1, 0)];
    const FPoint3D& p1 = p[i];
    const FPoint3D& p2 = p[i + 1];
    const FPoint3D& p3 = p[std::min(i + 2, n - 1)];
    for (int j = 0; j < 8; ++j) {
      const float t = j * 0.125f, t2 = t * t, t3 = t2 * t;
      curve.append(FPoint3D(blend(p0.x, p1.x, p2.x, p3.x, t, t2, t3), blend(p0.y, p1.y, p2.y, p3.y, t, t2, t3),
                            blend(p0.z, p1.z, p2.z, p3.z, t, t2, t3)));
    }
  }
  // Each segment stops at t = 0.875, so the last point has to be added by hand: 3 points become 2
  // x 8 + 1 = 17.
  curve.append(p[n - 1]);
  group.curve = curve;
}

QList<TDnaBackboneGroup> dnaBackboneGroupsFromRecord(const DnaAnalysis& record, const TAtom* atoms) {
  // Component groups: the connected pieces of the bonded backbone atoms.
  // Each piece is numbered once, so rings and phosphorus atoms find their
  // piece by lookup: a scan of all rings and atoms per piece grows with the
  // square of the structure.
  QList<TDnaBackboneGroup> groups;
  QHash<int, int> pieceOf;
  for (int seed : dnaSetToList(record.backboneAtoms)) {
    if (pieceOf.contains(seed)) continue;
    const int piece = int(groups.size());
    TDnaBackboneGroup group;
    QQueue<int> queue;
    queue.enqueue(seed);
    pieceOf.insert(seed, piece);
    while (!queue.isEmpty()) {
      const int x = queue.dequeue();
      group.atoms.append(x);
      if (x < 0 || x >= record.adjacency.size()) continue;
      for (int y : record.adjacency[x])
        if (record.backboneAtoms.contains(y) && !pieceOf.contains(y)) {
          pieceOf.insert(y, piece);
          queue.enqueue(y);
        }
    }
    groups.append(group);
  }
  for (const TRingGroup& ring : record.rings) {
    // A ring is kept only when all its atoms lie in one piece. One atom outside the backbone or in
    // another piece, or a ring without atoms, leaves -1.
    int piece = ring.atoms.isEmpty() ? -1 : pieceOf.value(ring.atoms.first().atomIndex, -1);
    for (const RingAtom& a : ring.atoms)
      if (pieceOf.value(a.atomIndex, -1) != piece) piece = -1;
    if (piece >= 0) groups[piece].rings.append(ring);
  }
  const QHash<int, QList<int>> phosphorusOf = atoms ? BackbonePhosphorusByComponent(record, atoms)
                                                    : QHash<int, QList<int>>();
  for (int piece = 0; piece < groups.size(); ++piece) {
    TDnaBackboneGroup& group = groups[piece];
    // The first atom with a component decides for the whole piece; without one, -1 selects the
    // phosphorus atoms that have no component either.
    int component = -1;
    for (int a : group.atoms)
      if (ComponentOf(record, a) >= 0) {
        component = ComponentOf(record, a);
        break;
      }
    // A component can be spread over several pieces. The order is found for the whole component,
    // and each piece then takes its own atoms from it in that order.
    for (int p : OrderPhosphorusOfComponent(record, phosphorusOf.value(component), component))
      if (pieceOf.value(p, -1) == piece) {
        group.phosphorus.append(p);
        group.curve.append(record.atomPositions[p]);
      }
    dnaSmoothBackbonePoints(group);
  }
  // Sorting must wait until rings and phosphorus are handed out, because pieceOf holds positions
  // in the unsorted list. Only the two largest groups are kept afterwards.
  std::stable_sort(groups.begin(), groups.end(), [](const TDnaBackboneGroup& a, const TDnaBackboneGroup& b) {
    return a.atoms.size() > b.atoms.size();
  });
  while (groups.size() > 2) groups.removeLast();
  int sum = 0;
  for (const TDnaBackboneGroup& g : groups) sum += g.phosphorus.size();

  // The geometric chains take over when the components miss phosphorus atoms.
  const QList<QList<int>> chains = dnaPhosphorusStrands(record, atoms);
  int total = 0;
  for (int k = 0; k < std::min<qsizetype>(2, chains.size()); ++k) total += chains[k].size();
  // Bonded groups holding 11 and 9 phosphorus atoms (20) give way to chains of 11 and 11 (22).
  // With equal totals the bonded groups stay, unless there are fewer than two of them.
  const bool useChains = chains.size() >= 2 && chains[0].size() >= 2 && chains[1].size() >= 2 &&
                         (groups.size() < 2 || sum < total);
  if (!useChains) return groups;

  QList<TDnaBackboneGroup> chainGroups;
  for (int k = 0; k < 2; ++k) {
    const QList<int>& chain = chains[k];
    const QList<int>& other = chains[1 - k];
    TDnaBackboneGroup group;
    // These groups hold phosphorus atoms only, since the chains come from distances and not from
    // bonds.
    group.atoms = chain;
    group.phosphorus = chain;
    for (int p : chain) group.curve.append(record.atomPositions[p]);
    for (int s = 0; s < record.sugarAtomSets.size() && s < record.sugarRings.size(); ++s) {
      const QList<int> sugarAtoms = dnaSetToList(record.sugarAtomSets[s]);
      const float j = NearestBetween(record, chain, sugarAtoms);
      const float kOther = NearestBetween(record, other, sugarAtoms);
      // A sugar goes to the nearer chain if that is within 12 A; at equal distances both chains
      // receive it.
      if (j <= 12.0f && kOther >= j) group.rings.append(record.sugarRings[s]);
    }
    // A chain with no sugar assigned takes the first sugar ring of the record, so its rings are
    // empty only when the record has none.
    if (group.rings.isEmpty() && !record.sugarRings.isEmpty()) group.rings.append(record.sugarRings.first());
    dnaSmoothBackbonePoints(group);
    chainGroups.append(group);
  }
  return chainGroups;
}

QList<TDnaBackboneGroup> dnaCreateBackboneGroups(TCrystalObject* object, TAtom* atoms, int count) {
  // The record's atom indexes are used on atoms directly, so both calls must be given the same
  // array.
  const DnaAnalysis record = dnaAnalysisForObject(object, atoms, count);
  return dnaBackboneGroupsFromRecord(record, atoms);
}
