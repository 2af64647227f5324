/*
 * Prints the course of a per-sugar search for base rings as text lines, reading the search's data
 * and writing just its own state. The constructor settles whether tracing is on and which atoms
 * are targets, and callStart reports those targets against the whole record. For a sugar,
 * sugarStart has to come first: it resets the line counters, drops the previous graph and stores
 * the sugar's atom list that later distances are measured to. graphBuilt then stores a pointer to
 * the graph, which the atom descriptions and edge tests read from there on. The record, atom array
 * and base ring set are held by reference or pointer, so they must outlive the object.
 */
#include "dna/DnaRecoveryTrace.h"

#include <QDebug>
#include <QStringList>

#include "dna/DnaAtomGrid.h"
#include "dna/DnaRings.h"
#include "dna/DnaTrace.h"

namespace {

const char* kTag = "[DNA ring recovery] ";

// noquote keeps QDebug from wrapping the string in quotes and escaping it. The tag and the text
// are joined before streaming, so they go out as one item.
void Write(const QString& line) { qDebug().noquote() << QString(kTag) + line; }

QString YesNo(bool value) { return value ? "yes" : "no"; }
QString Real(float value) { return QString::number(double(value), 'f', 3); }

QString ElementName(int z) {
  switch (z) {
    case 6: return "C";
    case 7: return "N";
    case 8: return "O";
    case 15: return "P";
    default: return "?";
  }
}

// Both the atom index and the stored role are range-checked, since the role indexes a five-entry
// table: role 2 gives "furanose", role 5 or -1 gives "unknown".
QString RoleName(const DnaAnalysis& record, int a) {
  static const char* names[] = {"unassigned", "phosphate-backbone", "furanose", "backbone-linker", "base"};
  if (a < 0 || a >= record.atomRoles.size()) return "unknown";
  const int role = record.atomRoles[a];
  return role >= 0 && role <= 4 ? names[role] : "unknown";
}

// Keeps the order given, which matters for atoms listed around a ring; dnaJoinSortedAtoms is the
// variant for sets.
QString JoinOrdered(const QList<int>& atoms) {
  QStringList parts;
  for (int a : atoms) parts << QString::number(a);
  return parts.join(',');
}

bool BaseCN(const TAtom& atom) {
  return dnaUsableAtom(atom) && (atom.atomicNumber == 6 || atom.atomicNumber == 7);
}

}  // namespace

// A QSet has no fixed iteration order, so the atoms go through a list first to keep the text
// comparable between runs.
QString dnaJoinSortedAtoms(const QSet<int>& atoms) { return JoinOrdered(dnaSetToList(atoms)); }

DnaRecoveryTrace::DnaRecoveryTrace(const DnaAnalysis& record, const TAtom* atoms, int n,
                                   const QSet<int>& baseRingAtoms)
    : record(record), atoms(atoms), n(n), baseRingAtoms(baseRingAtoms) {
  on = qEnvironmentVariableIsSet("QUARVEL_DNA_RING_DEBUG");
  // Targets stay empty while tracing is off. They later index the atoms, positions and adjacency
  // without a further range check, so they must lie from 0 to n - 1.
  if (on) targets = dnaParseDebugAtoms(qEnvironmentVariable("QUARVEL_DNA_RING_DEBUG_ATOMS"), n);
}

DnaRecoveryTrace::~DnaRecoveryTrace() = default;

float DnaRecoveryTrace::nearestToSugar(int atom) const { return dnaNearestAtomInList(record, atom, sugarList); }

// Translates both global indices to the graph's local ones and looks b up among a's neighbours.
// The answer is false before graphBuilt and for an atom the graph does not contain.
bool DnaRecoveryTrace::relaxedEdge(int a, int b) const {
  if (!graph) return false;
  const int la = graph->localIndex.value(a, -1), lb = graph->localIndex.value(b, -1);
  return la >= 0 && lb >= 0 && graph->local[la].contains(lb);
}

QString DnaRecoveryTrace::dnaDescribeRecoveryAtom(int atom) const {
  // The graph is null until graphBuilt, so it is tested first. An atom without a weight prints
  // "none", which keeps it apart from a weight of 0.000.
  const bool weighted = graph && graph->weights.contains(atom);
  return QString("%1(%2)").arg(atom).arg(ElementName(atoms[atom].atomicNumber)) +
         QString(" role=%1").arg(RoleName(record, atom)) +
         QString(" sugar=%1").arg(YesNo(record.sugarAtoms.contains(atom))) +
         QString(" base=%1").arg(YesNo(baseRingAtoms.contains(atom))) +
         QString(" score=%1").arg(weighted ? Real(graph->weights.value(atom)) : QString("none")) +
         QString(" candidate=%1").arg(YesNo(graph && graph->localIndex.contains(atom))) +
         QString(" nearestSugar=%1").arg(Real(nearestToSugar(atom)));
}

void DnaRecoveryTrace::callStart() const {
  if (!on || targets.isEmpty()) return;
  const QList<int> list = dnaSetToList(targets), bases = dnaSetToList(baseRingAtoms);
  for (int a : list) {
    int nearestIndex = -1;
    // If no sugar set is nearer than this start value, the line shows index -1 and distance
    // 10000.000.
    float nearest = 10000.0f;
    for (int s = 0; s < record.sugarAtomSets.size(); ++s) {
      const float d = dnaNearestAtomInSet(record, a, record.sugarAtomSets[s]);
      // The strict comparison leaves a tie with the lower sugar index.
      if (d < nearest) {
        nearest = d;
        nearestIndex = s;
      }
    }
    // An arg call fills the lowest-numbered markers still open, so the calls must follow the
    // numbering; here the four strings after the atom index take %2 to %5.
    Write(QString("target global atom=%1 element=%2 role=%3 base=%4 sugar=%5 nearestSugarIndex=%6 nearestSugar=%7 "
                  "nearestKnownBase=%8")
              .arg(a)
              .arg(ElementName(atoms[a].atomicNumber), RoleName(record, a), YesNo(baseRingAtoms.contains(a)),
                   YesNo(record.sugarAtoms.contains(a)))
              .arg(nearestIndex)
              .arg(Real(nearest), Real(dnaNearestAtomInList(record, a, bases))));
  }
  for (int i = 0; i < list.size(); ++i)
    for (int j = i + 1; j < list.size(); ++j) {
      const int a = list[i], b = list[j];
      Write(QString("target global pair atoms=%1-%2 distance=%3 baseEdgePlausible=%4 adjacency=%5")
                .arg(a)
                .arg(b)
                .arg(Real(dnaDistance(record.atomPositions[a], record.atomPositions[b])),
                     YesNo(isPlausibleBaseEdge(atoms, record, a, b)), YesNo(record.adjacency[a].contains(b))));
    }
}

void DnaRecoveryTrace::sugarStart(const DnaRecoverySugar& sugar, const QList<QSet<int>>& baseRingSets) {
  // These resets come before the early returns because later methods use the counters, the graph
  // pointer and the sugar list even when this sugar gets no detail lines.
  rejectedLines = acceptedLines = edgeLines = 0;
  graph = nullptr;
  sugarList = dnaSetToList(sugar.atoms);
  if (!on || targets.isEmpty()) return;
  // The detail is limited to sugars that contain a target or have one in a nearby ring.
  if (!sugar.atoms.intersects(targets) && !sugar.nearbyRingAtoms.intersects(targets)) return;
  Write(QString("existing-rings-detail sugar=%1 count=%2 hasCloseCompleteSingleBase=%3 hasCloseCompleteFusedBase=%4")
            .arg(sugar.index)
            .arg(sugar.nearbyRings.size())
            .arg(YesNo(sugar.closeSingle), YesNo(sugar.closeFused)));
  for (int k = 0; k < sugar.nearbyRings.size(); ++k) {
    const QSet<int>& ring = baseRingSets[sugar.nearbyRings[k]];
    const DnaRingChemistry c = dnaEvaluateRingChemistry(atoms, n, record, ring, record.sugarAtoms);
    // Worked out here for the printed line alone. A six-membered ring at 3.40 prints "no" however
    // good its chemistry, and so does a five-membered ring at 3.00. nearbyDistances runs parallel
    // to nearbyRings, so k indexes both.
    const bool single = sugar.nearbyDistances[k] <= 3.35f && ring.size() == 6 && c.plausible &&
                        dnaRingClosesThroughBaseEdges(atoms, record, ring) && (c.exoN >= 1 || c.exoO >= 1);
    Write(QString("  existing ring idx=%1 size=%2 atoms={%3} nearestSugar=%4 singlePlausible=%5")
              .arg(sugar.nearbyRings[k])
              .arg(ring.size())
              .arg(dnaJoinSortedAtoms(ring), Real(sugar.nearbyDistances[k]), YesNo(single)));
  }
  for (int i = 0; i < sugar.nearbyRings.size(); ++i)
    for (int j = i + 1; j < sugar.nearbyRings.size(); ++j) {
      const QSet<int>& a = baseRingSets[sugar.nearbyRings[i]];
      const QSet<int>& b = baseRingSets[sugar.nearbyRings[j]];
      if (!a.intersects(targets) && !b.intersects(targets)) continue;
      // Counts common atoms; two rings joined along one edge give 2.
      int shared = 0;
      for (int m : a)
        if (b.contains(m)) ++shared;
      Write(QString("  pair idx=%1(size%2) idx=%3(size%4) shared=%5 distA=%6 distB=%7 plausible=%8")
                .arg(sugar.nearbyRings[i])
                .arg(a.size())
                .arg(sugar.nearbyRings[j])
                .arg(b.size())
                .arg(shared)
                .arg(Real(sugar.nearbyDistances[i]), Real(sugar.nearbyDistances[j]),
                     YesNo(dnaIsFusedBasePair(atoms, n, record, a, b, record.sugarAtoms))));
    }
}

// Measures from the list stored by sugarStart, so that must have run for this same sugar. Without
// targets nothing is near and nothing is printed.
void DnaRecoveryTrace::skipped(const DnaRecoverySugar& sugar) const {
  if (!on) return;
  bool near = false;
  for (int t : targets) near = near || nearestToSugar(t) <= 6.25f;
  if (!near) return;
  // The single-base reason wins when both flags are set; with closeSingle false the fused reason
  // is printed without testing closeFused.
  Write(QString("target-near skipped sugar=%1 reason=%2 sugarAtoms={%3} existingNearbyRings=%4")
            .arg(sugar.index)
            .arg(sugar.closeSingle ? "close-complete-single-base" : "close-complete-fused-base",
                 dnaJoinSortedAtoms(sugar.atoms))
            .arg(sugar.nearbyRings.size()));
}

void DnaRecoveryTrace::continuing(const DnaRecoverySugar& sugar) const {
  if (!on) return;
  Write(QString("continuing sugar=%1 despite complete-base precheck because local unassigned C/N patch remains")
            .arg(sugar.index));
}

void DnaRecoveryTrace::graphBuilt(const DnaRecoverySugar& sugar, const DnaRecoveryGraph& built) {
  // Stored before the test of the switch, and as a pointer, not a copy: the graph must stay alive
  // while atoms are described, until the next sugarStart or graphBuilt replaces the pointer.
  graph = &built;
  if (!on) return;
  Write(QString("sugar=%1 sugarAtoms={%2} candidateScores=%3 candidates=%4 existingNearbyRings=%5")
            .arg(sugar.index)
            .arg(dnaJoinSortedAtoms(sugar.atoms))
            .arg(built.weights.size())
            .arg(built.selected.size())
            .arg(sugar.nearbyRings.size()));

  // Short C/N pairs near the sugar that the relaxed graph lacks or holds
  // without weights; the pair scan runs on a cell list, in index order.
  QList<int> usable;
  for (int a = 0; a < n; ++a)
    if (BaseCN(atoms[a])) usable.append(a);
  // Built with 6.25, the wider of the two radii queried below; the other is 2.45.
  const DnaAtomGrid grid(record.atomPositions, usable, 6.25f);
  // A set, because an atom can be both selected and close to several sugar atoms.
  QSet<int> firstSet(built.selected.begin(), built.selected.end());
  for (int s : sugarList)
    for (int a : grid.Within(record.atomPositions[s], 6.25f)) firstSet.insert(a);
  // Applied to both ends of a pair: b is found by its distance from a and may itself lie beyond
  // 6.25 from the sugar.
  auto inReach = [&](int a) { return built.localIndex.contains(a) || nearestToSugar(a) <= 6.25f; };
  // Going through a list and not the set fixes which pairs get printed before the limit of 80 cuts
  // in.
  for (int a : dnaSetToList(firstSet)) {
    if (edgeLines >= 80) break;
    if (!BaseCN(atoms[a]) || !inReach(a)) continue;
    for (int b : grid.WithinOf(a, 2.45f)) {
      // Taking a pair from its lower index reports it once and also drops a itself.
      if (b <= a || edgeLines >= 80) continue;
      const float d = dnaDistance(record.atomPositions[a], record.atomPositions[b]);
      // A pair at 1.40 is passed over as too short for this report, while one at 2.10 goes on to
      // the graph test.
      if (d < 1.7f || d > 2.45f || !inReach(b)) continue;
      bool relaxed = false;
      if (relaxedEdge(a, b)) {
        // An edge the graph holds with weights at both ends is nothing unusual; with a weight
        // missing it is reported as "yes", and an edge the graph lacks as "no".
        if (built.weights.contains(a) && built.weights.contains(b)) continue;
        relaxed = true;
      }
      ++edgeLines;
      Write(QString("plausible edge missing/limited sugar=%1 distance=%2 edgeInRelaxedGraph=%3 :: %4 :: %5")
                .arg(sugar.index)
                .arg(Real(d), YesNo(relaxed), dnaDescribeRecoveryAtom(a), dnaDescribeRecoveryAtom(b)));
    }
  }
  const QList<int> list = dnaSetToList(targets);
  for (int t : list) {
    // -1 marks a target outside the graph, whereas a degree of 0 means it is in the graph but has
    // no neighbours there.
    const int l = built.localIndex.value(t, -1);
    Write(QString("target atom sugar=%1 localDegree=%2 :: %3")
              .arg(sugar.index)
              .arg(l >= 0 ? int(built.local[l].size()) : -1)
              .arg(dnaDescribeRecoveryAtom(t)));
  }
  for (int i = 0; i < list.size(); ++i)
    for (int j = i + 1; j < list.size(); ++j) {
      const int a = list[i], b = list[j];
      Write(QString("target pair sugar=%1 atoms=%2-%3 distance=%4 baseEdgePlausible=%5 adjacency=%6 relaxedEdge=%7")
                .arg(sugar.index)
                .arg(a)
                .arg(b)
                .arg(Real(dnaDistance(record.atomPositions[a], record.atomPositions[b])),
                     YesNo(isPlausibleBaseEdge(atoms, record, a, b)), YesNo(record.adjacency[a].contains(b)),
                     YesNo(relaxedEdge(a, b))));
    }
}

void DnaRecoveryTrace::cyclesFound(const DnaRecoverySugar& sugar, const DnaRecoveryGraph& built) const {
  if (!on) return;
  int five = 0, six = 0;
  // Cycles of another size would count in the total alone.
  for (const DnaRingKey& key : built.cycles) {
    if (key.size() == 5) ++five;
    if (key.size() == 6) ++six;
  }
  Write(QString("sugar=%1 generatedCycles=%2 generatedFiveCycles=%3 generatedSixCycles=%4")
            .arg(sugar.index)
            .arg(built.cycles.size())
            .arg(five)
            .arg(six));
}

void DnaRecoveryTrace::dnaTraceRejectedCycle(const DnaRecoverySugar& sugar, const QString& reason,
                                             const DnaRingKey& key, const DnaRecoveryFigures& figures) {
  // Tested before counting, so cycles of other sizes do not use up the limit.
  if (!on || (key.size() != 5 && key.size() != 6) || rejectedLines >= 120) return;
  ++rejectedLines;
  QString chemistry = "chemistry=not-evaluated";
  // The pointer is null when the cycle was rejected without chemistry figures, and the default
  // text then stays.
  if (figures.chemistry) {
    const DnaRingChemistry& c = *figures.chemistry;
    chemistry = QString("chemistry=C%1/N%2/O%3/P%4 exoC%5/exoN%6/exoO%7 plausible=%8 penalty=%9")
                    .arg(c.carbons)
                    .arg(c.nitrogens)
                    .arg(c.oxygens)
                    .arg(c.phosphorus)
                    .arg(c.exoC)
                    .arg(c.exoN)
                    .arg(c.exoO)
                    .arg(YesNo(c.plausible), Real(c.penalty));
  }
  QStringList edges;
  const QList<int>& ordered = figures.ordered;
  // Edges are listed only if the ring order covers the whole cycle.
  if (ordered.size() == int(key.size()))
    for (int k = 0; k < ordered.size(); ++k) {
      // The modulo closes the ring: with six atoms, k = 5 pairs ordered[5] with ordered[0]. An
      // asterisk after the length marks an edge present in the record's adjacency, as in
      // "12-15:1.390*".
      const int a = ordered[k], b = ordered[(k + 1) % ordered.size()];
      edges << QString("%1-%2:%3%4")
                   .arg(a)
                   .arg(b)
                   .arg(Real(dnaDistance(record.atomPositions[a], record.atomPositions[b])),
                        record.adjacency[a].contains(b) ? "*" : "");
    }
  Write(QString("rejected %1-cycle sugar=%2 reason=%3 atoms={%4} ordered={%5} nearestSugar=%6 nonPlanarity=%7 "
                "existingEdges=%8 longEdges=%9 veryLongEdges=%10 %11 edges=[%12]")
            .arg(key.size())
            .arg(sugar.index)
            .arg(reason, JoinOrdered(QList<int>(key.begin(), key.end())),
                 ordered.isEmpty() ? QString("none") : JoinOrdered(ordered), Real(figures.nearestSugar),
                 Real(figures.nonPlanarity))
            .arg(figures.existingEdges)
            .arg(figures.longEdges)
            .arg(figures.veryLongEdges)
            .arg(chemistry, edges.join(", ")));
}

void DnaRecoveryTrace::dnaTraceAcceptedNotAdded(const DnaRecoverySugar& sugar, const QString& reason,
                                                const DnaRecoveryCandidate& candidate) {
  const QList<int>& ordered = candidate.orderedAtoms;
  // The size comes from the ordered atoms, and the counter is separate from that of the rejected
  // cycles.
  if (!on || (ordered.size() != 5 && ordered.size() != 6) || acceptedLines >= 80) return;
  ++acceptedLines;
  Write(QString("accepted %1-cycle not added sugar=%2 reason=%3 atoms={%4} score=%5 fused=%6")
            .arg(ordered.size())
            .arg(sugar.index)
            .arg(reason, dnaJoinSortedAtoms(QSet<int>(ordered.begin(), ordered.end())), Real(candidate.score),
                 YesNo(candidate.fused)));
}

// The accepted count is the caller's, while the recovered count is read from the sugar and so
// reflects the rings it holds at the moment of the call.
void DnaRecoveryTrace::summary(const DnaRecoverySugar& sugar, int accepted) const {
  if (!on) return;
  Write(QString("sugar=%1 accepted=%2 recovered=%3 maxRecovered=%4")
            .arg(sugar.index)
            .arg(accepted)
            .arg(sugar.recoveredRings.size())
            .arg(sugar.maxRecovered));
}
