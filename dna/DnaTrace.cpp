/*
 * Turns environment variables into debug switches and prints what the DNA analysis found about
 * backbone oxygens, atom components and ring owners. FromEnvironment needs the atom count n to
 * bound its atom lists, so that the printing functions can index atom arrays with them unchecked.
 * The distance and state printers test the switch themselves; the others write whenever they are
 * called, so the decision lies with their callers.
 */
#include "dna/DnaTrace.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

#include "dna/DnaAtomGrid.h"
#include "dna/DnaRings.h"

QSet<int> dnaParseDebugAtoms(const QString& value, int n) {
  QSet<int> atoms;
  QString text = value;
  text.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
  // With n = 7, "5;6 7" becomes "5 6 7" and yields {5, 6}, since 7 is out of range. Runs of
  // separators give no empty parts, and the set drops repeats.
  for (const QString& part : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int atom = part.toInt(&ok, 10);
    if (ok && atom >= 0 && atom < n) atoms.insert(atom);
  }
  return atoms;
}

DnaTraceSwitches DnaTraceSwitches::FromEnvironment(int n) {
  DnaTraceSwitches trace;
  trace.pairDebug = qEnvironmentVariableIsSet("QUARVEL_DNA_PAIR_DEBUG");
  trace.backboneDebug = qEnvironmentVariableIsSet("QUARVEL_DNA_BACKBONE_DEBUG_ATOMS");
  if (trace.backboneDebug) {
    // One string fills two lists: "12, 40,x" with n = 30 gives {12, 40, 0} for TracesPhosphorus,
    // which only compares numbers, and {12} for the printers that index arrays.
    for (const QString& part : qEnvironmentVariable("QUARVEL_DNA_BACKBONE_DEBUG_ATOMS").split(QLatin1Char(','))) {
      bool ok = false;
      const int atom = part.trimmed().toInt(&ok, 10);
      trace.backbonePhosphorusTest.append(ok ? atom : 0);
      if (ok && atom >= 0 && atom < n) trace.backboneAtoms.append(atom);
    }
  }
  trace.ringDebug = qEnvironmentVariableIsSet("QUARVEL_DNA_RING_DEBUG");
  trace.ringDebugAtoms = dnaParseDebugAtoms(qEnvironmentVariable("QUARVEL_DNA_RING_DEBUG_ATOMS"), n);
  return trace;
}

void dnaTracePhosphateWarning(int p, int within) {
  qDebug() << "[DnaPairDebug] phosphorus atom" << p << "has" << within << "oxygens within 2.55A"
           << "-- the 4-nearest cap may have excluded a true backbone oxygen:";
}

void dnaTraceBackboneBlock(const TAtom* atoms, int p, const QList<DnaWeightedAtom>& sorted) {
  qDebug() << "[DnaBackboneDebug] phosphorus atom" << p << "no=" << atoms[p].atomicNumber
           << "occ=" << atoms[p].occupancy << "active=" << dnaBondableAtom(atoms[p])
           << "candidate oxygens (" << sorted.size() << " within full list):";
  // The verdict is worked out here from rank and distance, so the list must come nearest first:
  // rank 4 at 2.4 is not accepted, nor is rank 2 at 2.7. Both limits are literals and have to
  // follow those of the analysis.
  for (int r = 0; r < sorted.size() && r < 10; ++r) {
    const int o = sorted[r].atom;
    qDebug() << "[DnaBackboneDebug]   rank" << r << "oxygen atom" << o << "distance" << sorted[r].value
             << "no=" << atoms[o].atomicNumber << "occ=" << atoms[o].occupancy
             << "active=" << dnaBondableAtom(atoms[o])
             << (r < 4 && sorted[r].value <= 2.55f ? "(accepted)" : "(NOT accepted)");
  }
}

void dnaTraceBackboneDistances(const DnaTraceSwitches& trace, const DnaAnalysis& record) {
  if (!trace.backboneDebug) return;
  qDebug() << "[DnaBackboneDebug] pairwise real 3D distances among debug atoms:";
  const QList<int>& list = trace.backboneAtoms;
  // Since j starts past i, three atoms give three lines and no pair returns in reverse; an index
  // listed twice is also paired with itself.
  for (int i = 0; i < list.size(); ++i)
    for (int j = i + 1; j < list.size(); ++j)
      qDebug() << "[DnaBackboneDebug]   " << list[i] << "<->" << list[j] << "distance"
               << dnaDistance(record.atomPositions[list[i]], record.atomPositions[list[j]]);
}

void dnaTraceBackboneStates(const DnaTraceSwitches& trace, const TAtom* atoms, const DnaAnalysis& record) {
  if (!trace.backboneDebug) return;
  // The component and adjacency lookups are unchecked, so the record must already hold entries for
  // these atoms.
  for (int a : trace.backboneAtoms)
    qDebug() << "[DnaBackboneDebug] atom" << a << "no=" << atoms[a].atomicNumber << "occ=" << atoms[a].occupancy
             << "state=" << int(atoms[a].drawingState) << "active=" << dnaBondableAtom(atoms[a])
             << "inBackboneAtoms=" << record.backboneAtoms.contains(a) << "component=" << record.atomComponents[a]
             << "adjacency=" << record.adjacency[a];
}

void dnaTraceRingOwnership(int ring, const QSet<int>& atoms, int owner, float ownerDistance) {
  QStringList members;
  for (int a : dnaSetToList(atoms)) members.append(QString::number(a));
  // A negative owner means none; the distance then prints as -1.000 whatever ownerDistance holds.
  qDebug().noquote() << QStringLiteral("[DNA ring ownership] ring idx=%1 size=%2 atoms={%3} owner=%4 ownerDistance=%5")
                            .arg(ring)
                            .arg(atoms.size())
                            .arg(members.join(QLatin1Char(',')))
                            .arg(owner)
                            .arg(owner >= 0 ? double(ownerDistance) : -1.0, 0, 'f', 3);
}
