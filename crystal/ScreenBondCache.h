#pragma once
// What a crystal object keeps about its screen atoms from one view to the
// next, beside the object: the numbering of the atoms in the order the view
// made them, and the bonded pairs last found among them, named by those
// numbers. A turn of the view only moves and re-sorts the screen atoms, so the
// pairs stay valid across turns; ForEachScreenBond checks a fingerprint of all
// they depend on before it reuses them. The object's destructor drops its
// entry, so a later object at the same address never finds it.

#include <cstdint>
#include <memory>
#include <vector>

#include "crystal/TBondList.h"

class TCrystalObject;

namespace screenbonds {

struct Pair {
  int32_t first, second;  // serials
  int32_t bond;           // index in Pairs::drawn
};

struct Pairs {
  uint64_t fingerprint = 0;
  int count = 0;
  double metric[6] = {};
  std::vector<TBondData> drawn;
  std::vector<Pair> pairs;
};

struct State {
  // Per screen atom, its place in the order the view made them; empty when the
  // view did not number them.
  std::vector<int32_t> serials;
  std::shared_ptr<const Pairs> kept;
};

// The object's state, made on first use.
State& Of(const TCrystalObject* object);
// The object's state if it has one.
State* Find(const TCrystalObject* object);
// Numbers the object's `count` screen atoms 0 .. count - 1 in their present order.
void Number(const TCrystalObject* object, int count);
// Forgets the numbering (the view made its atoms some other way).
void ForgetNumbers(const TCrystalObject* object);
// Forgets the kept pairs: the next search starts afresh.
void ForgetPairs(const TCrystalObject* object);
// The kept pairs (tests and benchmarks tell a reuse from a new search).
const void* KeptPairs(const TCrystalObject* object);
// Drops everything kept for the object.
void Drop(const TCrystalObject* object);
// New searches so far that started from the pairs of a perception of the same
// atoms (tests tell them from searches over the grid).
long PerceivedSearches();

}  // namespace screenbonds
