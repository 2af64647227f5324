/*
 * Keeps a crystal object's bond definitions in an owned linked list, reached by index, and sorts
 * them by maximum distance. Printing, copying and list sorting all go through GetBond, whose
 * in-order walk keeps them cheap. Definitions are heap objects that pass to the list when added,
 * so copying between lists clones each one.
 */
#include "crystal/TBondList.h"

#include <cmath>
#include <cstdio>

#include "core/ElementTables.h"
#include "core/UserMessages.h"
#include "crystal/TCrystalObject.h"

// Takes the shared thickness at construction, so a later change of mBondThickness does not reach
// existing definitions.
TBondData::TBondData() : thickness(TCrystalObject::mBondThickness) {}

// Colour, thickness and the draw flag do not count: a hidden and a drawn definition with the same
// elements and window are equal.
bool TBondData::operator==(const TBondData& other) const {
  if (std::fabs(minimumDistance - other.minimumDistance) > 0.001f) return false;
  if (std::fabs(maximumDistance - other.maximumDistance) > 0.001f) return false;
  return Joins(other.firstElement, other.secondElement);
}

TBondList::TBondList() : bonds(new TListArray<TBondData>) {}

TBondList::~TBondList() {
  delete bonds;
  bonds = nullptr;
}

void TBondList::AddBond(TBondData* bond) {
  if (!bonds || !bond) return;
  bonds->Add(bond);
}

TBondData* TBondList::GetBond(long index) {
  if (!bonds) return nullptr;
  // A count without a first node is reset to 0, so later calls see an empty list.
  if (bonds->count != 0 && !bonds->first) {
    bonds->count = 0;
    return nullptr;
  }
  return bonds->GetItem(index);
}

int TBondList::GetNumberOfBonds() const { return bonds ? bonds->GetCount() : 0; }

void TBondList::DeleteBond(long index) {
  if (bonds) bonds->RemoveItem(index);
}

void TBondList::DeleteBond(TBondData* bond) {
  if (!bonds || !bond) return;
  long index = bonds->count - 1;
  // Compares addresses, not values, so an equal twin stays; index falls in step with node because
  // removal goes by index.
  for (auto* node = bonds->last; node; node = node->previous, --index) {
    if (node->item == bond) {
      bonds->RemoveItem(index);  // unlinks, deletes the definition, resets the cursor
      return;
    }
  }
}

void TBondList::DeleteAllBonds() {
  if (bonds) bonds->Clear();
  else bonds = new TListArray<TBondData>;
}

static const char* SymbolOrQuestion(int z) {
  const char* s = ElementSymbol(z);
  return s ? s : "?";
}

static float CovalentRadiusOf(int z) { return (z >= 1 && z <= kElementTableSize) ? gCovRad[z - 1] : 0.0f; }

void TBondList::Print() {
  int n = GetNumberOfBonds();
  for (int i = 0; i < n; ++i) {
    TBondData* bond = GetBond(i);
    if (!bond) continue;
    char line[256];
    std::snprintf(line, sizeof line, "%s - %s:  %.2f - %.2f draw: %s (R1+R2) = %.2f\n",
                  SymbolOrQuestion(bond->firstElement), SymbolOrQuestion(bond->secondElement),
                  bond->minimumDistance, bond->maximumDistance, bond->draw ? "Yes" : "No",
                  CovalentRadiusOf(bond->firstElement) + CovalentRadiusOf(bond->secondElement));
    Report(line);
  }
}

void TBondList::CopyFrom(TBondList& other) {
  int n = other.GetNumberOfBonds();
  // The count is read before anything is appended.
  for (int i = 0; i < n; ++i)
    if (TBondData* bond = other.GetBond(i)) AddBond(new TBondData(*bond));
}

void SortBonds(TBondData* bonds, short n) {
  if (!bonds || n < 2) return;
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i)
      for (int j = i - gap; j >= 0 && bonds[j].maximumDistance > bonds[j + gap].maximumDistance; j -= gap) {
        TBondData t = bonds[j];
        bonds[j] = bonds[j + gap];
        bonds[j + gap] = t;
      }
}

void SortBondsByLength(TBondList* list, int first, int count, SortDirection direction) {
  if (!list) return;
  int total = list->GetNumberOfBonds();
  // A negative start shortens the range: first -2 with count 5 becomes first 0 with count 3.
  if (first < 0) {
    count += first;
    first = 0;
  }
  // With 10 definitions, first 8 and count 5 leave 2; a start past the end gives a negative count,
  // caught below.
  if (first + count > total) count = total - first;
  if (count < 2) return;
  bool ascending = static_cast<int>(direction) != 0;
  // Gather the definitions once (the list is walked sequentially), sort their
  // values, then write them back in place so the list keeps its nodes.
  TBondData** items = new TBondData*[count];
  for (int i = 0; i < count; ++i) items[i] = list->GetBond(first + i);
  for (int gap = count / 2; gap > 0; gap /= 2)
    for (int i = gap; i < count; ++i)
      for (int j = i - gap; j >= 0; j -= gap) {
        float lo = items[j]->maximumDistance, hi = items[j + gap]->maximumDistance;
        if (ascending ? !(lo > hi) : !(lo < hi)) break;
        // Contents move between fixed addresses, so a TBondData pointer held elsewhere may
        // describe another bond afterwards.
        TBondData t = *items[j];
        *items[j] = *items[j + gap];
        *items[j + gap] = t;
      }
  // Frees only the pointer array; the definitions still belong to the list.
  delete[] items;
}
