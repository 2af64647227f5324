// Base pairing: sugar slots along phosphorus chains, Watson-Crick register
// search with one local resynchronisation, sugar-chain alignment, proximity
// pairing, and the base-pair groups.

#include "dna/DnaPairing.h"

#include <QDebug>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/DnaAnalysisHooks.h"
#include "dna/DnaAnalysisTests.h"
#include "dna/DnaAtomGrid.h"
#include "dna/DnaStrands.h"

namespace {

// Base-pair groups are built here from an analysed record. dnaBasePairGroupsFromRecord picks the
// two strands with the most sugars and asks dnaPairFuranosesByPhosphorusAnchors for sugar pairs;
// if that gives none, it aligns the two ordered sugar lists in space. For each sugar pair it then
// chooses one free base per side and keeps the pair unless dnaBasesFormPair rejects the two bases.
// A last pass pairs bases by contact when a strand has no ordered sugars. One array of used flags
// runs through both passes, so no base enters two groups. The distance 10000 stands for "nothing
// found" throughout.
constexpr float kNoDistance = 10000.0f;

// The presence of the variable counts, not its value, so setting it to 0 also turns the output on.
bool PairDebug() { return qEnvironmentVariableIsSet("QUARVEL_DNA_PAIR_DEBUG"); }

void DebugLine(const QString& line) { qDebug().noquote() << line; }

QString ListText(const QList<int>& list) {
  QStringList items;
  for (int v : list) items << QString::number(v);
  return QStringLiteral("QList(") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Smallest distance from an atom to an atom of the set (10000 for an empty set).
float NearestToSet(const DnaAnalysis& record, int atom, const QSet<int>& set) {
  float best = kNoDistance;
  const FPoint3D& p = record.atomPositions[atom];
  for (int a : set) best = std::min(best, dnaDistance(p, record.atomPositions[a]));
  return best;
}

FPoint3D SugarCentroid(const DnaAnalysis& record, int sugar) {
  // An invalid sugar gives a default point and no error, so a caller that must tell the two apart
  // has to check the index itself.
  if (sugar < 0 || sugar >= record.sugarAtomSets.size()) return FPoint3D();
  return dnaCentroidOfAtoms(record, record.sugarAtomSets[sugar]);
}

// Smallest distance between a nitrogen or oxygen of one base and one of the other.
float PolarContact(const DnaAnalysis& record, const TAtom* atoms, int a, int b) {
  float best = kNoDistance;
  // A null atom array, a bad index or a base without nitrogen and oxygen all give 10000, which
  // fails the contact limits used in this code.
  if (!atoms || a < 0 || b < 0 || a >= record.baseAtomSets.size() || b >= record.baseAtomSets.size()) return best;
  auto polar = [atoms](int i) { return atoms[i].atomicNumber == 7 || atoms[i].atomicNumber == 8; };
  for (int i : record.baseAtomSets[a]) {
    if (!polar(i)) continue;
    for (int j : record.baseAtomSets[b])
      if (polar(j)) best = std::min(best, dnaDistance(record.atomPositions[i], record.atomPositions[j]));
  }
  return best;
}

// Least-squares plane of a base's atoms: centre and unit normal, the
// eigenvector of the smallest eigenvalue of the scatter matrix. False when the
// atoms do not span a plane.
bool BasePlane(const DnaAnalysis& record, int base, double centre[3], double normal[3]) {
  if (base < 0 || base >= record.baseAtomSets.size() || record.baseAtomSets[base].size() < 3) return false;
  const QSet<int>& set = record.baseAtomSets[base];
  centre[0] = centre[1] = centre[2] = 0;
  for (int a : set) {
    const FPoint3D& p = record.atomPositions[a];
    centre[0] += p.x, centre[1] += p.y, centre[2] += p.z;
  }
  for (int k = 0; k < 3; ++k) centre[k] /= set.size();
  // The sums are not divided by the atom count. That scales all three eigenvalues alike and leaves
  // the directions, and so the normal, unchanged.
  double m[3][3] = {};
  for (int a : set) {
    const FPoint3D& p = record.atomPositions[a];
    const double d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += d[i] * d[j];
  }
  // Smallest eigenvalue of the symmetric matrix by the trigonometric solution.
  const double q = (m[0][0] + m[1][1] + m[2][2]) / 3;
  const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
  const double p2 = (m[0][0] - q) * (m[0][0] - q) + (m[1][1] - q) * (m[1][1] - q) + (m[2][2] - q) * (m[2][2] - q) +
                    2 * off;
  const double p = std::sqrt(p2 / 6);
  if (!(p > 1e-9)) return false;  // all atoms in one point
  double b[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = (m[i][j] - (i == j ? q : 0)) / p;
  const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                     b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                     b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
  // Rounding can push det / 2 slightly outside -1 to 1, where acos would return NaN; the clamp
  // prevents that.
  const double phi = std::acos(std::clamp(det / 2, -1.0, 1.0)) / 3;
  const double smallest = q + 2 * p * std::cos(phi + 2 * M_PI / 3);
  // The three eigenvalues add up to the trace, 3q, so the middle one is what remains after the
  // smallest and the largest. In the example above it is 12 - 0 - 8 = 4.
  const double middle = 3 * q - smallest - (q + 2 * p * std::cos(phi));
  // A line of atoms has two vanishing eigenvalues: no plane.
  if (middle - smallest < 1e-6 * (p + q)) return false;
  // The normal is the null direction of m - smallest: the longest cross
  // product of two of its rows.
  double rows[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rows[i][j] = m[i][j] - (i == j ? smallest : 0);
  // Two of the rows can be parallel or zero, and their cross product then vanishes. Trying all
  // three combinations and keeping the longest avoids a normal made of rounding noise. Lengths are
  // compared squared, and the root is taken once after the loop.
  double best = -1;
  for (int i = 0; i < 3; ++i) {
    const double* u = rows[i];
    const double* v = rows[(i + 1) % 3];
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    if (length > best) {
      best = length;
      for (int k = 0; k < 3; ++k) normal[k] = c[k];
    }
  }
  const double length = std::sqrt(best);
  if (!(length > 0)) return false;
  for (int k = 0; k < 3; ++k) normal[k] /= length;
  return true;
}

// A-T and G-C read with the purine first; every other pair keeps strand order.
TDnaBasePairGroup MakePair(TDnaBaseGroup first, TDnaBaseGroup second) {
  // The swap moves whole groups, strand and sugar included, so after it the pair's first base may
  // come from the second strand. T with A becomes A-T, while G with T stays G-T.
  if ((first.name == QLatin1String("T") && second.name == QLatin1String("A")) ||
      (first.name == QLatin1String("C") && second.name == QLatin1String("G")))
    std::swap(first, second);
  TDnaBasePairGroup pair;
  pair.first = first;
  pair.second = second;
  pair.name = first.name + QLatin1Char('-') + second.name;
  pair.atoms = first.atoms + second.atoms;
  pair.rings = first.rings + second.rings;
  return pair;
}

TDnaBaseGroup BaseFromRecord(const DnaAnalysis& record, int b) {
  // This serves the proximity pass, where no sugar pair is given: sugar, anchor and strand all
  // come from the base's own entries. Each lookup has a default, so a list shorter than the base
  // count yields "Unknown", -1 or no anchor.
  TDnaBaseGroup base;
  base.name = record.baseNames.value(b, QStringLiteral("Unknown"));
  base.strand = record.baseComponents.value(b, -1);
  base.sugar = record.baseSugars.value(b, -1);
  base.anchor = record.baseSugarCentroids.value(b, FPoint3D());
  base.hasAnchor = record.baseHasSugar.value(b, false);
  if (b >= 0 && b < record.baseAtomSets.size()) base.atoms = dnaSetToList(record.baseAtomSets[b]);
  base.rings = record.baseRings.value(b);
  return base;
}

}  // namespace

// ---- sugar slots and Watson-Crick tests

int dnaNearestFreeSugar(const DnaAnalysis& record, int atom, const QSet<int>& used) {
  if (atom < 0 || atom >= record.atomPositions.size()) return -1;
  int best = -1;
  float bestDistance = kNoDistance;
  for (int s = 0; s < record.sugarAtomSets.size(); ++s) {
    if (used.contains(s)) continue;
    const float e = NearestToSet(record, atom, record.sugarAtomSets[s]);
    // A sugar with an empty atom set measures 10000 and can't pass this strict test, so it is
    // never chosen.
    if (e < bestDistance) {
      bestDistance = e;
      best = s;
    }
  }
  return best;
}

QList<int> dnaOrderedSugarsForStrand(const DnaAnalysis& record, const QList<int>& chain) {
  // A chain of three phosphorus atoms gives four slots. Slots 1 and 2 are filled first, each by
  // the free sugar with the smallest summed distance to its two neighbouring phosphorus atoms;
  // slots 0 and 3 then choose from what is left. A chain below two atoms, or one with an index out
  // of range, gives an empty list.
  const int n = chain.size();
  if (n < 2) return {};
  for (int p : chain)
    if (p < 0 || p >= record.atomPositions.size()) return {};
  QList<int> sugarSlots(n + 1, -1);
  QSet<int> used;
  for (int k = 0; k + 1 < n; ++k) {
    int winner = -1;
    float best = kNoDistance;
    for (int s = 0; s < record.sugarAtomSets.size(); ++s) {
      if (used.contains(s)) continue;
      const float dp = NearestToSet(record, chain[k], record.sugarAtomSets[s]);
      const float dq = NearestToSet(record, chain[k + 1], record.sugarAtomSets[s]);
      float cost = dp + dq;
      // The 20 A are a penalty, not a ban. Distances 3 and 4 cost 7 and distances 2 and 10 cost
      // 32, but the second sugar still gets the slot if no cheaper one is free.
      if (dp > 9.5f || dq > 9.5f) cost += 20.0f;
      if (cost < best) {
        best = cost;
        winner = s;
      }
    }
    sugarSlots[k + 1] = winner;
    if (winner >= 0) used.insert(winner);
  }
  // The ends have only one phosphorus atom to measure from, so they must wait until the inner
  // slots have taken their sugars; otherwise an end could take the sugar that belongs to the first
  // gap. The front end is marked used before the back end searches, so the two can't share one.
  sugarSlots[0] = dnaNearestFreeSugar(record, chain.first(), used);
  if (sugarSlots[0] >= 0) used.insert(sugarSlots[0]);
  sugarSlots[n] = dnaNearestFreeSugar(record, chain.last(), used);
  return sugarSlots;
}

bool dnaIsWatsonCrickPair(const QString& a, const QString& b) {
  static const QString A = QStringLiteral("A"), T = QStringLiteral("T"), G = QStringLiteral("G"),
                       C = QStringLiteral("C");
  return (a == A && b == T) || (a == T && b == A) || (a == G && b == C) || (a == C && b == G);
}

bool dnaWatsonCrickAtShift(const DnaShiftContext& context, int j, int shift) {
  // A positive shift moves the partner towards the end of the second list: with shift 2, slot 3 is
  // tested against slot 5.
  const int i = j + shift;
  if (i < 0 || i >= context.second.size() || j < 0 || j >= context.first.size()) return false;
  const int f = context.first[j], s = context.second[i];
  if (f < 0 || s < 0) return false;
  // A sugar without a base has no letter, and the empty text looked up for it matches nothing.
  return dnaIsWatsonCrickPair(context.letters.value(f), context.letters.value(s));
}

// ---- alignment of ordered sugars

QList<DnaSugarPair> dnaAlignOrderedSugars(const QList<int>& a, const QList<int>& b, const QList<FPoint3D>& centroids,
                                          float* totalCost) {
  const int n = a.size(), m = b.size();
  const int width = m + 1;
  // cost at (i, j) is the least cost of aligning the first i sugars of a with the first j of b.
  // move records how it was reached: 0 pairs the two last sugars, 1 skips one of a, 2 skips one of
  // b. The first row and column hold pure gaps.
  std::vector<float> cost((n + 1) * width, 0.0f);
  std::vector<char> move((n + 1) * width, 0);
  for (int i = 1; i <= n; ++i) {
    cost[i * width] = cost[(i - 1) * width] + 15.0f;
    move[i * width] = 1;
  }
  for (int j = 1; j <= m; ++j) {
    cost[j] = cost[j - 1] + 15.0f;
    move[j] = 2;
  }
  auto distance = [&](int i, int j) {
    const int s = a[i - 1], t = b[j - 1];
    // A bad index counts as 10000 A away, so the alignment steps over it with gaps.
    if (s < 0 || t < 0 || s >= centroids.size() || t >= centroids.size()) return kNoDistance;
    return dnaDistance(centroids[s], centroids[t]);
  };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= m; ++j) {
      const float d = distance(i, j);
      // Two gaps cost 30, while a pair beyond 30 A costs more than 50, so such a pair never wins.
      // With one sugar in a lying 18 and 5 A from the two in b, skipping the first costs 15 + 5 =
      // 20 against 18 + 15 = 33, so the second is paired.
      float value = cost[(i - 1) * width + j - 1] + d + (d > 30.0f ? 20.0f : 0.0f);
      char step = 0;
      const float above = cost[(i - 1) * width + j] + 15.0f;
      const float left = cost[i * width + j - 1] + 15.0f;
      // Strict comparisons make pairing win a tie against a gap.
      if (above < value) {
        value = above;
        step = 1;
      }
      if (left < value) {
        value = left;
        step = 2;
      }
      cost[i * width + j] = value;
      move[i * width + j] = step;
    }
  QList<DnaSugarPair> pairs;
  int i = n, j = m;
  // The path is read from the far corner back to the start, so pairs are prepended to come out in
  // list order. Once one list is used up, the rest of the other is skipped.
  while (i > 0 || j > 0) {
    if (i == 0) {
      --j;
    } else if (j == 0) {
      --i;
    } else if (move[i * width + j] == 0) {
      pairs.prepend({a[i - 1], b[j - 1]});
      --i;
      --j;
    } else if (move[i * width + j] == 1) {
      --i;
    } else {
      --j;
    }
  }
  if (totalCost) *totalCost = cost[n * width + m];
  return pairs;
}

// ---- register search and local resynchronisation

DnaRegister dnaBestRegister(const DnaAnalysis& record, const DnaShiftContext& forward, int maxShift) {
  // Each shift from -maxShift to maxShift is tried with the second list as given and then
  // reversed. The shift returned counts in the orientation returned, so a caller must reverse its
  // list before applying it.
  const QList<int>& K = forward.first;
  QList<int> reversed(forward.second.rbegin(), forward.second.rend());
  const int m = std::min(K.size(), forward.second.size());
  DnaRegister best;
  for (bool reverse : {false, true}) {
    const QList<int>& other = reverse ? reversed : forward.second;
    for (int j = -maxShift; j <= maxShift; ++j) {
      int overlap = 0, watsonCrick = 0;
      double sum = 0;
      for (int k = 0; k < K.size(); ++k) {
        const int i = k + j;
        if (i < 0 || i >= other.size()) continue;
        // The overlap counts unresolved slots too; they only drop out of the letter and distance
        // tests below.
        ++overlap;
        if (K[k] == -1 || other[i] == -1) continue;
        sum += dnaDistance(SugarCentroid(record, K[k]), SugarCentroid(record, other[i]));
        if (dnaIsWatsonCrickPair(forward.letters.value(K[k]), forward.letters.value(other[i]))) ++watsonCrick;
      }
      const double average = overlap > 0 ? sum / overlap : 1e18;
      // This stops a register from winning on a few slots at the ends. With 12 slots in each list
      // and maxShift 3, at least 9 must overlap.
      if (overlap < m - maxShift) continue;
      // The best count starts at -1, so the first register with enough overlap is taken even
      // without a Watson-Crick partner. On a full tie the earlier one stays, which favours forward
      // over reverse and the lower shift.
      if (watsonCrick > best.watsonCrick || (watsonCrick == best.watsonCrick && average < best.averageDistance)) {
        best.reverse = reverse;
        best.shift = j;
        best.overlap = overlap;
        best.watsonCrick = watsonCrick;
        best.averageDistance = average;
      }
    }
  }
  return best;
}

DnaResync dnaLocalResync(const DnaShiftContext& context, int shift, int maxShift) {
  // The uniform shift sets the score to beat. For each break position the head keeps that shift
  // and the tail moves by delta, and the partners of both parts are added. The context must
  // already hold the second list in its chosen orientation.
  const int n = context.first.size();
  auto validCount = [&](int from, int to, int s) {
    int count = 0;
    for (int l = from; l < to; ++l) count += dnaWatsonCrickAtShift(context, l, s) ? 1 : 0;
    return count;
  };
  DnaResync result;
  result.score = validCount(0, n, shift);
  // At least three slots must follow the break, so lists of three or fewer are never split.
  for (int k = 1; k < n && n - k >= 3; ++k)
    for (int delta = -maxShift; delta <= maxShift; ++delta) {
      if (delta == 0) continue;
      const int head = validCount(0, k, shift);
      // A tail of 5 slots needs (10 + 2) / 3 = 4 partners and a tail of 3 needs 2, so a chance
      // match or two can't justify a break in a long tail.
      const int tail = validCount(k, n, shift + delta);
      // At least two thirds of the tail, rounded up, must pair in the new register.
      if (tail < (2 * (n - k) + 2) / 3) continue;
      // A break must gain at least one partner over the uniform shift. Among equal gains the
      // earliest position, and there the lowest delta, is kept.
      if (head + tail > result.score) {
        result.breakPosition = k;
        result.delta = delta;
        result.score = head + tail;
      }
    }
  return result;
}

QList<DnaSugarPair> dnaPairFuranosesByPhosphorusAnchors(const DnaAnalysis& record, const TAtom* atoms, int a, int b) {
  QList<int> first = dnaOrderedPhosphorusForStrand(record, atoms, a);
  QList<int> second = dnaOrderedPhosphorusForStrand(record, atoms, b);
  const bool shortPair = first.size() < 2 || second.size() < 2;
  const QList<QList<int>> strands = dnaPhosphorusStrands(record, atoms);
  // The two leading phosphorus strands replace the chains of a and b when one of those is too
  // short, or when both together hold fewer atoms than the leading two. This needs at least two
  // atoms in each leading strand.
  int total = 0;
  for (int k = 0; k < std::min<qsizetype>(2, strands.size()); ++k) total += strands[k].size();
  if (strands.size() >= 2 && strands[0].size() >= 2 && strands[1].size() >= 2 &&
      (shortPair || first.size() + second.size() < total)) {
    first = strands[0];
    second = strands[1];
  }
  if (first.size() < 2 || second.size() < 2) return {};

  const bool debug = PairDebug();
  DnaShiftContext context;
  context.first = dnaOrderedSugarsForStrand(record, first);
  context.second = dnaOrderedSugarsForStrand(record, second);
  if (debug)
    DebugLine(QStringLiteral("[DnaPairDebug] dnaOrderedSugarsForStrand: firstOrderedSugars= %1 secondOrderedSugars= %2")
                  .arg(ListText(context.first), ListText(context.second)));
  for (int base = 0; base < record.baseSugars.size(); ++base) {
    const int sugar = record.baseSugars[base];
    // Inserting replaces an earlier entry, so a sugar with several bases is represented by the
    // letter of the last one.
    if (sugar >= 0) context.letters.insert(sugar, record.baseNames.value(base));
  }

  const int m = std::min(context.first.size(), context.second.size());
  // The search may shift by half the shorter list, at most 3: 5 slots allow 2, and 12 slots allow
  // 3.
  const int maxShift = std::min(m / 2, 3);
  const DnaRegister reg = dnaBestRegister(record, context, maxShift);
  // This must come before the resynchronisation and the pairing loop, since reg.shift is an offset
  // into the reversed list.
  if (reg.reverse) std::reverse(context.second.begin(), context.second.end());
  const DnaResync resync = dnaLocalResync(context, reg.shift, maxShift);

  QList<DnaSugarPair> pairs;
  int skippedMissing = 0, skippedNonWatsonCrick = 0;
  QString validity;
  const QList<int>& K = context.first;
  const QList<int>& C = context.second;
  for (int k = 0; k < K.size(); ++k) {
    int partner = k + reg.shift;
    // With shift 0, a break at 6 and delta 1, slot 5 meets slot 5 but slot 6 meets slot 7, and
    // slot 6 of the second strand is passed over.
    if (resync.breakPosition >= 0 && k >= resync.breakPosition) partner += resync.delta;
    if (partner < 0 || partner >= C.size()) {
      validity += QLatin1Char('.');
      continue;
    }
    if (K[k] == -1 || C[partner] == -1) {
      ++skippedMissing;
      validity += QLatin1Char('.');
      continue;
    }
    const QString x = context.letters.value(K[k]), y = context.letters.value(C[partner]);
    // Mismatches are counted but not returned. If no slot passes, the list is empty and the caller
    // falls back to the alignment in space.
    if (!x.isEmpty() && !y.isEmpty() && dnaIsWatsonCrickPair(x, y)) {
      pairs.append({K[k], C[partner]});
      validity += QLatin1Char('Y');
    } else {
      ++skippedNonWatsonCrick;
      validity += QLatin1Char('N');
    }
  }

  if (debug) {
    DebugLine(QStringLiteral("[DnaPairDebug] per-position Watson-Crick validity after local resync "
                             "(position 0 == chain-start anchor, '.' = unresolved sugar): \"%1\"")
                  .arg(validity));
    if (resync.breakPosition < 0)
      DebugLine(QStringLiteral("[DnaPairDebug] local resync: no convincing breakpoint found, using uniform shift= %1")
                    .arg(reg.shift));
    else
      DebugLine(QStringLiteral("[DnaPairDebug] local resync applied: breakPosition= %1 additionalShiftDelta= %2 "
                               "(positions < %1 use shift= %3 , positions >= %1 use shift= %4 )")
                    .arg(resync.breakPosition)
                    .arg(resync.delta)
                    .arg(reg.shift)
                    .arg(reg.shift + resync.delta));
    QString summary;
    // The temporary QDebug writes its text into summary by the end of this statement, so the
    // string is complete when it is used below.
    QDebug(&summary).nospace() << reg.averageDistance;
    DebugLine(QStringLiteral("[DnaPairDebug] dnaPairFuranosesByPhosphorusAnchors (direct index): firstSugars= %1 "
                             "secondSugars= %2 chose %3 shift= %4 overlap= %5 watsonCrick= %6 avgDistance= %7 "
                             "paired= %8 skippedMissingFuranose= %9 skippedNonWatsonCrick= %10")
                  .arg(K.size())
                  .arg(C.size())
                  .arg(reg.reverse ? QStringLiteral("reverse") : QStringLiteral("forward"))
                  .arg(reg.shift)
                  .arg(reg.overlap)
                  .arg(reg.watsonCrick)
                  .arg(summary.trimmed())
                  .arg(pairs.size())
                  .arg(skippedMissing)
                  .arg(skippedNonWatsonCrick));
  }
  return pairs;
}

// ---- base groups and pairs

bool dnaBasesFormPair(const DnaAnalysis& record, const TAtom* atoms, int a, int b, float maxContact) {
  // A base would touch itself at distance 0, so equal indices are refused first. The contact test
  // comes before the plane fits because it rejects distant bases without them.
  if (a == b || !(PolarContact(record, atoms, a, b) <= maxContact)) return false;
  double ca[3], na[3], cb[3], nb[3];
  if (!BasePlane(record, a, ca, na) || !BasePlane(record, b, cb, nb)) return false;
  // The sign of a fitted normal is arbitrary, so only the absolute cosine counts. At 30 degrees
  // the limit is about 0.866.
  const double cosine = std::fabs(na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2]);
  if (cosine < std::cos(kDnaPairPlaneAngle * M_PI / 180)) return false;
  const double d[3] = {cb[0] - ca[0], cb[1] - ca[1], cb[2] - ca[2]};
  // The offset is measured along both normals, since slightly tilted planes give different values.
  // Bases 6 A apart sideways and 1 A out of plane pass; bases stacked 3.4 A apart fail.
  return std::fabs(d[0] * na[0] + d[1] * na[1] + d[2] * na[2]) <= kDnaPairPlaneOffset &&
         std::fabs(d[0] * nb[0] + d[1] * nb[1] + d[2] * nb[2]) <= kDnaPairPlaneOffset;
}

QList<int> dnaFreeBasesOfSugar(const QList<QList<int>>& basesOfSugar, const QByteArray& used, int sugar) {
  QList<int> free;
  if (sugar < 0 || sugar >= basesOfSugar.size()) return free;
  for (int b : basesOfSugar[sugar]) {
    // An index outside the used array counts as unused and is returned, so callers must keep the
    // lists in step.
    const bool isUsed = b >= 0 && b < used.size() && used[b] != 0;
    if (!isUsed && !free.contains(b)) free.append(b);
  }
  return free;
}

int dnaPairScore(const QString& a, const QString& b) { return dnaIsWatsonCrickPair(a, b) ? 0 : 1; }

TDnaBaseGroup dnaMakeBaseGroup(const DnaAnalysis& record, int base, int sugar) {
  TDnaBaseGroup group;
  const bool validBase = base >= 0 && base < record.baseAtomSets.size();
  group.name = validBase ? record.baseNames.value(base, QStringLiteral("Unknown")) : QStringLiteral("Unknown");
  group.strand = validBase ? record.baseComponents.value(base, -1) : -1;
  group.sugar = sugar;
  // The given sugar takes precedence for the anchor, and the base's own stored centroid is used
  // only when that sugar is invalid. A base without a component takes the one of the sugar. With
  // base -1 the group is named "Unknown" and has no atoms or rings.
  if (sugar >= 0 && sugar < record.sugarAtomSets.size()) {
    group.anchor = dnaCentroidOfAtoms(record, record.sugarAtomSets[sugar]);
    group.hasAnchor = true;
    if (group.strand == -1) group.strand = record.sugarComponents.value(sugar, -1);
  } else if (validBase && record.baseHasSugar.value(base, false)) {
    group.anchor = record.baseSugarCentroids.value(base);
    group.hasAnchor = true;
  }
  if (validBase) {
    group.atoms = dnaSetToList(record.baseAtomSets[base]);
    group.rings = record.baseRings.value(base);
  }
  return group;
}

QList<TDnaBasePairGroup> dnaBasePairGroupsFromRecord(const DnaAnalysis& record, const TAtom* atoms) {
  QList<TDnaBasePairGroup> result;
  const int baseCount = record.baseAtomSets.size();
  const int sugarCount = record.sugarAtomSets.size();
  QByteArray used(baseCount, 0);

  // The two strands: the components with the most sugars (ascending component order among equals).
  QMap<int, int> sugarsPerComponent;
  for (int s = 0; s < sugarCount; ++s) {
    const int c = record.sugarComponents.value(s, -1);
    if (c != -1) ++sugarsPerComponent[c];
  }
  int firstStrand = -1, secondStrand = -1;
  bool haveFirst = false;
  // QMap iterates by ascending component, so the lower number keeps its place on a tie. Counts of
  // 3, 10 and 10 for components 0, 1 and 2 make 0 first, then 1 first with 0 second, and finally 2
  // replaces 0.
  for (auto it = sugarsPerComponent.cbegin(); it != sugarsPerComponent.cend(); ++it) {
    const int c = it.key(), count = it.value();
    if (!haveFirst) {
      firstStrand = c;
      haveFirst = true;
    } else if (count > sugarsPerComponent.value(firstStrand)) {
      // The former leader must be handed down before it is overwritten, or the second strand would
      // be lost.
      secondStrand = firstStrand;
      firstStrand = c;
    } else if (secondStrand == -1) {
      secondStrand = c;
    } else if (count > sugarsPerComponent.value(secondStrand)) {
      secondStrand = c;
    }
  }
  if (PairDebug()) {
    DebugLine(QStringLiteral("[DnaPairDebug] backbone components (index -> sugar count):"));
    for (auto it = sugarsPerComponent.cbegin(); it != sugarsPerComponent.cend(); ++it) {
      QString line = QStringLiteral("[DnaPairDebug]   backbone %1 -> %2").arg(it.key()).arg(it.value());
      if (it.key() == firstStrand) line += QStringLiteral(" (chosen: first)");
      else if (it.key() == secondStrand) line += QStringLiteral(" (chosen: second)");
      DebugLine(line);
    }
  }

  const QList<int> firstSugars = dnaOrderedSugarsByBackboneHops(record, firstStrand);
  const QList<int> secondSugars = dnaOrderedSugarsByBackboneHops(record, secondStrand);

  QList<DnaSugarPair> pairs = dnaPairFuranosesByPhosphorusAnchors(record, atoms, firstStrand, secondStrand);
  if (pairs.isEmpty() && !firstSugars.isEmpty() && !secondSugars.isEmpty()) {
    QList<FPoint3D> centroids;
    for (int s = 0; s < sugarCount; ++s) centroids.append(SugarCentroid(record, s));
    float forwardCost = 0, reverseCost = 0;
    const QList<DnaSugarPair> forward = dnaAlignOrderedSugars(firstSugars, secondSugars, centroids, &forwardCost);
    // The ordered list may run either way along the helix, so both directions are aligned. More
    // pairs win, then the lower cost, and a full tie keeps the forward direction.
    const QList<int> reversed(secondSugars.rbegin(), secondSugars.rend());
    const QList<DnaSugarPair> backward = dnaAlignOrderedSugars(firstSugars, reversed, centroids, &reverseCost);
    const bool takeBackward = backward.size() > forward.size() ||
                              (backward.size() == forward.size() && reverseCost < forwardCost);
    pairs = takeBackward ? backward : forward;
  }

  QList<QList<int>> basesOfSugar(sugarCount);
  for (int b = 0; b < baseCount; ++b) {
    const int s = record.baseSugars.value(b, -1);
    if (s >= 0 && s < sugarCount) basesOfSugar[s].append(b);
  }

  for (const DnaSugarPair& pair : pairs) {
    if (pair.first < 0 || pair.second < 0 || pair.first >= sugarCount || pair.second >= sugarCount) continue;
    const QList<int> bases1 = dnaFreeBasesOfSugar(basesOfSugar, used, pair.first);
    const QList<int> bases2 = dnaFreeBasesOfSugar(basesOfSugar, used, pair.second);
    // These defaults matter when a sugar has no free base: the inner loop then never runs and that
    // side stays -1.
    int chosen1 = bases1.value(0, -1), chosen2 = bases2.value(0, -1);
    int bestScore = 10;
    float bestDistance = kNoDistance;
    for (int i : bases1)
      for (int j : bases2) {
        // Watson-Crick partners win over distance: a matching pair at 3.4 A is chosen before a
        // mismatch at 2.9 A. The start score of 10 lies above both possible scores, so the first
        // combination is always accepted.
        const int score = dnaPairScore(record.baseNames.value(i), record.baseNames.value(j));
        const float d = PolarContact(record, atoms, i, j);
        if (score < bestScore || (score == bestScore && d < bestDistance)) {
          bestScore = score;
          bestDistance = d;
          chosen1 = i;
          chosen2 = j;
        }
      }
    // Facing sugars are not enough: a base turned out of the helix (by a bound
    // enzyme, say) keeps its place in the strand but pairs with nothing.
    if (chosen1 >= 0 && chosen2 >= 0 && !dnaBasesFormPair(record, atoms, chosen1, chosen2)) {
      if (PairDebug())
        DebugLine(QStringLiteral("[DnaPairDebug] bases %1 and %2 of sugars %3 and %4 are not hydrogen-bonded side by "
                                 "side: no pair")
                      .arg(chosen1)
                      .arg(chosen2)
                      .arg(pair.first)
                      .arg(pair.second));
      // Neither base is marked as used here, so both remain available to later sugar pairs.
      continue;
    }
    result.append(
        MakePair(dnaMakeBaseGroup(record, chosen1, pair.first), dnaMakeBaseGroup(record, chosen2, pair.second)));
    if (chosen1 >= 0) used[chosen1] = 1;
    if (chosen2 >= 0) used[chosen2] = 1;
  }

  // Proximity pairing when a strand has no sugar: polar contacts within 3.6 A across strands.
  if (baseCount > 0 && (firstSugars.isEmpty() || secondSugars.isEmpty())) {
    // Bases are taken in index order and c starts above a, so each combination is met once. A base
    // claimed by an earlier one is no longer offered to later ones.
    for (int a = 0; a + 1 < baseCount; ++a) {
      if (used[a]) continue;
      int partner = -1, bestScore = 10;
      float bestDistance = kNoDistance;
      const int strandA = record.baseComponents.value(a, -1);
      for (int c = a + 1; c < baseCount; ++c) {
        if (used[c]) continue;
        const int strandC = record.baseComponents.value(c, -1);
        // Only a known strand can exclude a partner. Bases with strand -1 may pair with any other.
        if (strandA >= 0 && strandA == strandC) continue;
        const float d = PolarContact(record, atoms, a, c);
        // The limit is passed on explicitly, because the default reach of 3.5 A would reject
        // contacts between 3.5 and 3.6 A. The distance is tested first to avoid needless plane
        // fits.
        if (d > 3.6f || !dnaBasesFormPair(record, atoms, a, c, 3.6f)) continue;
        const int score = dnaPairScore(record.baseNames.value(a), record.baseNames.value(c));
        if (score < bestScore || (score == bestScore && d < bestDistance)) {
          bestScore = score;
          bestDistance = d;
          partner = c;
        }
      }
      if (partner < 0) continue;
      result.append(MakePair(BaseFromRecord(record, a), BaseFromRecord(record, partner)));
      used[a] = 1;
      used[partner] = 1;
    }
  }
  return result;
}

QList<TDnaBasePairGroup> dnaCreateBasePairGroups(TCrystalObject* object, TAtom* atoms, int count) {
  // The record's atom indices refer to this array, so the same atoms must be passed to both calls.
  const DnaAnalysis record = dnaAnalysisForObject(object, atoms, count);
  return dnaBasePairGroupsFromRecord(record, atoms);
}

void InstallDnaPairAndStrandHooks() {
  // The hooks are plain assignments, so a repeated call only stores the same two functions again.
  DnaHooks().createBasePairGroups = dnaCreateBasePairGroups;
  DnaHooks().createBackboneGroups = dnaCreateBackboneGroups;
}
