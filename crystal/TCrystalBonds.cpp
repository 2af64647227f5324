// TCrystal: bond definitions of the unit-cell atoms and the choice of the
// definitions that are drawn.

#include <QList>
#include <vector>

#include "core/ElementTables.h"
#include "crystal/BondPerception.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"

// Fills the crystal's bond list once from the view atoms, then marks which definitions are drawn.
// Creation does nothing while bondsCreated is set, so that flag must be cleared before changed
// atoms can give new bonds. SortBonds works only on what bondList already holds, so creation has
// to come first.
void TCrystal::CreateBonds() { CreateBondsMeanwhile({}); }

void TCrystal::CreateBondsMeanwhile(const std::function<void()>& whileAwaited) {
  if (bondsCreated) return;
  bondList.DeleteAllBonds();
  QList<TBondData> found;
  // When no started result can be taken, the same atoms are searched here instead.
  if (!TakeStartedBonds(*this, viewAtoms.get(), numAtoms, found, whileAwaited))
    found = createBonds(viewAtoms.get(), numAtoms);
  for (const TBondData& bond : found) bondList.AddBond(new TBondData(bond));
  bondsCreated = true;
}

namespace {
// The table starts at atomic number 1, so z = 6 reads entry 5; a z outside it gives 0.
float CovalentRadius(int z) { return (z >= 1 && z <= kElementTableSize) ? gCovRad[z - 1] : 0.0f; }
}  // namespace

void TCrystal::SortBonds() {
  int n = bondList.GetNumberOfBonds();
  SortBondsByLength(&bondList, 0, n, SortDirection(1));
  std::vector<TBondData> decided;
  const long types = atomTypes ? static_cast<long>(atomTypes->count) : 0;
  for (long t = 0; t < types; ++t) {
    int z = atomTypes->atoms[t].atomicNumber;
    std::vector<TBondData> involved;
    for (int k = 0; k < n; ++k) {
      TBondData* bond = bondList.GetBond(k);
      if (!bond || (bond->firstElement != z && bond->secondElement != z)) continue;
      TBondData copy = *bond;
      // With z first in each copy, secondElement is the partner whichever way round the list
      // stores the pair.
      if (copy.firstElement != z) std::swap(copy.firstElement, copy.secondElement);
      involved.push_back(copy);
    }
    if (involved.empty()) continue;
    ::SortBonds(involved.data(), static_cast<short>(std::min<size_t>(involved.size(), 32767)));
    involved[0].draw = true;
    const short partner = involved[0].secondElement;
    float reach = involved[0].maximumDistance;
    for (size_t k = 1; k < involved.size(); ++k) {
      TBondData& bond = involved[k];
      if (bond.secondElement != partner) continue;
      // Ranges chain with a 10% tolerance: from a reach of 2.0, a definition starting at 2.15 is
      // drawn (limit 2.2) and its maximum becomes the new reach.
      if (reach * 1.1f > bond.minimumDistance) {
        bond.draw = true;
        reach = bond.maximumDistance;
      } else if (bond.minimumDistance < CovalentRadius(bond.firstElement) + CovalentRadius(bond.secondElement)) {
        bond.draw = true;
      }
    }
    decided.insert(decided.end(), involved.begin(), involved.end());
  }
  for (int k = 0; k < n; ++k) {
    TBondData* bond = bondList.GetBond(k);
    if (!bond) continue;
    for (const TBondData& copy : decided)
      if (*bond == copy) {
        // Flags are only ever set here, so a definition already marked for drawing stays marked.
        if (copy.draw) bond->draw = true;
        break;
      }
  }
  SortBondsByLength(&bondList, 0, n, SortDirection(1));
}
