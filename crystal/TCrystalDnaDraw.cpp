// The crystal's DNA and ring group overlays, and the group holder that forwards to them.
// Each group is drawn from a copy, so drawing never changes the stored lists.

#include <QPainter>

#include "crystal/TCrystal.h"
#include "crystal/TDNAStructure.h"

namespace {

// minAtoms: rings with fewer atoms are left out (the painter does not fill small rings).
template <typename Group>
void DrawCopies(QList<Group>& list, QPainter* painter, int minAtoms = 0) {
  if (list.isEmpty()) return;
  for (int i = 0; i < list.size(); ++i) {
    Group copy(list[i]);  // non-const access: a list shared with another crystal detaches
    // Decided at compile time, so the other group types need no atoms member.
    if constexpr (std::is_same_v<Group, TRingGroup>) {
      if (copy.atoms.size() < minAtoms) continue;
    }
    // The null painter selects the widget overload of Draw; the cast is needed to name that
    // overload.
    if (painter)
      copy.Draw(*painter);
    else
      copy.Draw(static_cast<QWidget*>(nullptr));
  }
}

}  // namespace

// Rings of fewer than five atoms are skipped only on this path. The overload without a painter
// uses the default minimum of 0, so a four-atom ring is still drawn there.
void TCrystal::DrawRingGroups(QPainter& painter) { DrawCopies(ringGroups, &painter, 5); }
void TCrystal::DrawRingGroups() { DrawCopies(ringGroups, nullptr); }
void TCrystal::DrawBasePairs(QPainter& painter) { DrawCopies(basePairGroups, &painter); }
void TCrystal::DrawBasePairs() { DrawCopies(basePairGroups, nullptr); }
void TCrystal::DrawBaseGroups(QPainter& painter) { DrawCopies(baseGroups, &painter); }
void TCrystal::DrawBaseGroups() { DrawCopies(baseGroups, nullptr); }
void TCrystal::DrawFuranoseRings(QPainter& painter) { DrawCopies(furanoseGroups, &painter); }
void TCrystal::DrawFuranoseRings() { DrawCopies(furanoseGroups, nullptr); }
void TCrystal::DrawBackBones(QPainter& painter) { DrawCopies(backboneGroups, &painter); }
void TCrystal::DrawBackBones() { DrawCopies(backboneGroups, nullptr); }

// ---- TDNAStructure

void TDNAStructure::create(TCrystal* source) {
  // A null source detaches the holder, and its drawing calls then do nothing; the group lists keep
  // their earlier contents.
  crystal = source;
  if (!crystal) return;
  // Comes before the groups are built, so that they are not taken from an analysis of earlier
  // atoms.
  crystal->invalidateDNAAnalysisCache();
  // Borrowed from the crystal, which keeps ownership.
  TAtom* atoms = crystal->viewAtoms.get();
  const int count = crystal->ViewAtomCount();
  rings = crystal->createRingGroups(atoms, count);
  bases = crystal->createDNABaseGroups(atoms, count);
  furanoses = crystal->createDNAFuranoseGroups(atoms, count);
  basePairs = crystal->createDNABasePairGroups(atoms, count);
  backbones = crystal->createDNABackboneGroups(atoms, count);
}

// This and the forwarders below draw the lists stored in the crystal, not the ones create put in
// this holder, so changing rings or bases here does not alter the picture.
void TDNAStructure::DrawRingGroups(QPainter& painter) {
  if (crystal) crystal->DrawRingGroups(painter);
}
void TDNAStructure::DrawRingGroups() {
  if (crystal) crystal->DrawRingGroups();
}
void TDNAStructure::DrawBasePairs(QPainter& painter) {
  if (crystal) crystal->DrawBasePairs(painter);
}
void TDNAStructure::DrawBasePairs() {
  if (crystal) crystal->DrawBasePairs();
}
void TDNAStructure::DrawBaseGroups(QPainter& painter) {
  if (crystal) crystal->DrawBaseGroups(painter);
}
void TDNAStructure::DrawBaseGroups() {
  if (crystal) crystal->DrawBaseGroups();
}
void TDNAStructure::DrawFuranoseRings(QPainter& painter) {
  if (crystal) crystal->DrawFuranoseRings(painter);
}
void TDNAStructure::DrawFuranoseRings() {
  if (crystal) crystal->DrawFuranoseRings();
}
void TDNAStructure::DrawBackBones(QPainter& painter) {
  if (crystal) crystal->DrawBackBones(painter);
}
void TDNAStructure::DrawBackBones() {
  if (crystal) crystal->DrawBackBones();
}

// Later groups paint over earlier ones, so backbones end up on top. Ring groups have no flag here
// and must be drawn by a separate call.
void TDNAStructure::Draw(QPainter& painter) {
  if (showFuranoseRings) DrawFuranoseRings(painter);
  if (showBases) DrawBaseGroups(painter);
  if (showBasePairs) DrawBasePairs(painter);
  if (showBackbones) DrawBackBones(painter);
}

// The widget is ignored; the flags and the order match the painter version and need to be kept in
// step with it.
void TDNAStructure::Draw(QWidget*) {
  if (showFuranoseRings) DrawFuranoseRings();
  if (showBases) DrawBaseGroups();
  if (showBasePairs) DrawBasePairs();
  if (showBackbones) DrawBackBones();
}
