/*
 * Forwards ring and DNA perception from the crystal classes to function pointers held in one
 * shared table. AnalyseDNAstructure drives a whole run: bonds first, then the cached analysis
 * dropped, then five perception calls over the same atom array, their results stored in the
 * crystal's group lists. The display flags are set last, whether or not groups were found.
 */
#include "crystal/DnaAnalysisHooks.h"

#include "crystal/TCrystal.h"
#include "crystal/TCrystalObject.h"

DnaAnalysisHooks& DnaHooks() {
  // Built on the first call, so the slots are already null for a caller running during static
  // initialisation.
  static DnaAnalysisHooks hooks;
  return hooks;
}

DnaAnalysisCacheGuard::~DnaAnalysisCacheGuard() {
  // The owner's destructor body has already run when its members are destroyed, so the hook should
  // treat this pointer as a key and not call into the object.
  if (DnaHooks().invalidate) DnaHooks().invalidate(owner);
}

QList<TRingGroup> TCrystalObject::createRingGroups(TAtom* atoms, int count) {
  return DnaHooks().createRingGroups ? DnaHooks().createRingGroups(this, atoms, count) : QList<TRingGroup>();
}

QList<TDnaBaseGroup> TCrystalObject::createDNABaseGroups(TAtom* atoms, int count) {
  return DnaHooks().createBaseGroups ? DnaHooks().createBaseGroups(this, atoms, count) : QList<TDnaBaseGroup>();
}

QList<TDnaFuranoseGroup> TCrystalObject::createDNAFuranoseGroups(TAtom* atoms, int count) {
  return DnaHooks().createFuranoseGroups ? DnaHooks().createFuranoseGroups(this, atoms, count)
                                         : QList<TDnaFuranoseGroup>();
}

QList<TDnaBasePairGroup> TCrystalObject::createDNABasePairGroups(TAtom* atoms, int count) {
  return DnaHooks().createBasePairGroups ? DnaHooks().createBasePairGroups(this, atoms, count)
                                         : QList<TDnaBasePairGroup>();
}

QList<TDnaBackboneGroup> TCrystalObject::createDNABackboneGroups(TAtom* atoms, int count) {
  return DnaHooks().createBackboneGroups ? DnaHooks().createBackboneGroups(this, atoms, count)
                                         : QList<TDnaBackboneGroup>();
}

void TCrystalObject::invalidateDNAAnalysisCache() {
  if (DnaHooks().invalidate) DnaHooks().invalidate(this);
}

void TCrystal::AnalyseDNAstructure() {
  CreateBonds();
  // Must precede the create calls below, or they could be answered from the analysis of earlier
  // atoms.
  invalidateDNAAnalysisCache();
  // The ring perception hands back a filled ring list unchanged, so the old
  // rings go first: a new analysis sees the atoms as they are now.
  ringGroups.clear();
  TAtom* atoms = viewAtoms.get();
  const int count = ViewAtomCount();
  ringGroups = createRingGroups(atoms, count);
  baseGroups = createDNABaseGroups(atoms, count);
  furanoseGroups = createDNAFuranoseGroups(atoms, count);
  basePairGroups = createDNABasePairGroups(atoms, count);
  backboneGroups = createDNABackboneGroups(atoms, count);
  drawBackbones = true;
  drawFuranoseRings = true;
  drawBaseGroups = true;
  drawBasePairConnections = false;
  drawBaseGroupsAsTubes = false;
  showBonds = true;
  drawUnitCellOutline = false;
}
