#pragma once
// Atom types numbered along a given order of the atoms, for sorting an atom
// array by element and type in one move.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/TAtom.h"

// NumberAtomTypes as if the array were in the order `order` (count indices of
// atoms): atoms[order[0]] is numbered first. With a null order, the array's own.
int NumberAtomTypesInOrder(TAtom* atoms, const long* order, long count);

// Types (an element and a Debye-Waller factor) numbered 1, 2, ... in order of
// first asking, one look-up per atom in an open-addressed table: a protein whose
// atoms each carry their own temperature factor has about as many types as
// atoms, and a search of the types made so far grows with the square of the chain.
// The table starts at a size for the types a structure of that many atoms
// mostly has, and doubles when half full: most atoms share their type with
// many others, and a table for one type per atom would be cleared and probed
// all over the memory for nothing.
class TAtomTypeNumbering {
 public:
  explicit TAtomTypeNumbering(std::size_t atoms) {
    while (capacity_ < 2 * atoms && capacity_ < kFirstCapacity) capacity_ *= 2;
    table_.assign(capacity_, Slot{0, 0.0, 0});
  }
  // The type of `element` (any key that tells elements apart) with `debyeWaller`.
  int32_t Of(std::uint64_t element, double debyeWaller) {
    // A NaN factor equals nothing, itself included: such an atom is a type of its own.
    if (std::isnan(debyeWaller)) return ++count_;
    for (std::size_t at = Hash(element, debyeWaller) & (capacity_ - 1);; at = (at + 1) & (capacity_ - 1)) {
      Slot& slot = table_[at];
      if (slot.type == 0) {
        if (2 * (static_cast<std::size_t>(count_) + 1) > capacity_) {
          Grow();
          return Of(element, debyeWaller);
        }
        slot = {element, debyeWaller, ++count_};
        return count_;
      }
      if (slot.element == element && slot.debyeWaller == debyeWaller) return slot.type;
    }
  }
  int32_t Count() const { return count_; }

 private:
  // Per slot, the element and factor of a type and its number (0: a free slot);
  // kept in the slot, so a probe reads no atom.
  struct Slot {
    std::uint64_t element;
    double debyeWaller;
    int32_t type;
  };
  static constexpr std::size_t kFirstCapacity = std::size_t(1) << 13;
  static std::uint64_t Hash(std::uint64_t element, double debyeWaller) {
    // 0.0 and -0.0 are equal factors and must hash alike.
    const double d = debyeWaller == 0.0 ? 0.0 : debyeWaller;
    std::uint64_t h;
    std::memcpy(&h, &d, sizeof h);
    h ^= element * 0x9E3779B97F4A7C15ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return h;
  }
  void Grow() {
    std::vector<Slot> old(2 * capacity_, Slot{0, 0.0, 0});
    old.swap(table_);
    capacity_ *= 2;
    for (const Slot& slot : old) {
      if (slot.type == 0) continue;
      std::size_t at = Hash(slot.element, slot.debyeWaller) & (capacity_ - 1);
      while (table_[at].type != 0) at = (at + 1) & (capacity_ - 1);
      table_[at] = slot;
    }
  }
  std::size_t capacity_ = 16;
  std::vector<Slot> table_;
  int32_t count_ = 0;
};

// The indices `from` in the stable order of their whole keys 0..largest
// (key(i) for index i): each index is read twice, nothing is compared.
template <class Index, class Key>
std::vector<Index> StableCountingOrder(const std::vector<Index>& from, Key key, int32_t largest) {
  std::vector<Index> start(static_cast<std::size_t>(largest) + 2, 0);
  for (Index i : from) ++start[static_cast<std::size_t>(key(i)) + 1];
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<Index> to(from.size());
  for (Index i : from) to[static_cast<std::size_t>(start[static_cast<std::size_t>(key(i))]++)] = i;
  return to;
}
