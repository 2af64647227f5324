// TStrandelDataRec from a PDB structure: the CRYST1 cell (or the box about the
// atoms), its space group, the identity as the only operator text, and one atom
// per ATOM/HETATM record in fractional coordinates.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ElementTables.h"
#include "core/LargeArrays.h"
#include "core/Parts.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"
#include "formats/AtomTypeOrder.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"

namespace {

// The element text of an atom record: the element column, else the name by the
// PDB naming rules; "C" when nothing names an element.
QString ElementText(const PDBAtomRecord& r) {
  const QString element = r.element.trimmed();
  if (!element.isEmpty()) return element;
  const QString name = r.name.trimmed();
  if (name.isEmpty()) return "C";
  // A one-letter element sits in column 14 behind a blank.
  if (r.rawName.size() == 4 && r.rawName[0].isSpace() && IsChemicalSymbol(name.left(1))) return name.left(1);
  QString letters;
  for (QChar ch : name)
    if (ch.isLetter()) letters += ch;
  if (letters.isEmpty()) return "C";
  if (letters.size() >= 2) {
    QString two = QString(letters[0].toUpper()) + letters[1].toLower();
    if (IsChemicalSymbol(two)) return two;
  }
  QString one(letters[0].toUpper());
  return IsChemicalSymbol(one) ? one : QStringLiteral("C");
}

// What the naming fields of an atom record give: its atomic number and tag.
struct Naming {
  int16_t atomicNumber;
  char tag[5];
};

Naming NamingOf(const PDBAtomRecord& r) {
  const QString element = ElementText(r);
  int Z = atomno(element.toLatin1().constData());
  if (Z < 1) Z = atomno("C");
  QString tag;
  const QString name = r.name.trimmed();
  if (r.element.trimmed().isEmpty() && name.startsWith(element, Qt::CaseInsensitive)) tag = name.mid(element.size());
  Naming naming{static_cast<int16_t>(Z), {}};
  const QByteArray latin = tag.left(4).toLatin1();
  std::strncpy(naming.tag, latin.constData(), sizeof naming.tag - 1);
  return naming;
}

// A protein names its atoms with a few dozen combinations of element, name and
// name field: each combination is worked out once. Fields longer than a PDB
// line gives them are worked out every time.
class NamingCache {
 public:
  Naming Of(const PDBAtomRecord& r) {
    Key key{};
    if (!Pack(r, key)) return NamingOf(r);
    auto found = known_.find(key);
    if (found != known_.end()) return found->second;
    const Naming naming = NamingOf(r);
    known_.emplace(key, naming);
    return naming;
  }

 private:
  // The three texts one after the other, each behind its length.
  using Key = std::array<char16_t, 16>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = 1469598103934665603ull;
      for (char16_t c : k) h = (h ^ c) * 1099511628211ull;
      return h;
    }
  };
  static bool Put(const QString& text, Key& key, std::size_t& at, std::size_t longest) {
    if (static_cast<std::size_t>(text.size()) > longest) return false;
    key[at++] = static_cast<char16_t>(text.size());
    for (QChar ch : text) key[at++] = ch.unicode();
    return true;
  }
  static bool Pack(const PDBAtomRecord& r, Key& key) {
    std::size_t at = 0;
    return Put(r.element, key, at, 3) && Put(r.name, key, at, 4) && Put(r.rawName, key, at, 4);
  }
  std::unordered_map<Key, Naming, KeyHash> known_;
};

// Before the cache of texts, one of their places. While the records stand
// unchanged, two texts at one place with one length are one text; and the
// short texts a file repeats are kept once, so a name read again is found by
// its place alone, without reading or hashing its characters.
class NamingByPlace {
 public:
  Naming Of(const PDBAtomRecord& r) {
    const Place place{r.element.constData(), r.name.constData(), r.rawName.constData(),
                      r.element.size(),      r.name.size(),      r.rawName.size()};
    const std::uintptr_t mixed = reinterpret_cast<std::uintptr_t>(place.element) * 0x9E3779B97F4A7C15ull ^
                                 reinterpret_cast<std::uintptr_t>(place.name) * 0xC2B2AE3D27D4EB4Full ^
                                 reinterpret_cast<std::uintptr_t>(place.rawName) * 0x165667B19E3779F9ull;
    Slot& slot = slots_[(mixed ^ (mixed >> 29)) & (kSlots - 1)];
    if (slot.filled && slot.place == place) return slot.naming;
    slot = {true, place, texts_.Of(r)};
    return slot.naming;
  }

 private:
  struct Place {
    const QChar* element;
    const QChar* name;
    const QChar* rawName;
    qsizetype elementSize, nameSize, rawNameSize;
    bool operator==(const Place& o) const {
      return element == o.element && name == o.name && rawName == o.rawName && elementSize == o.elementSize &&
             nameSize == o.nameSize && rawNameSize == o.rawNameSize;
    }
  };
  struct Slot {
    bool filled = false;
    Place place{};
    Naming naming{};
  };
  static constexpr std::size_t kSlots = 256;
  std::array<Slot, kSlots> slots_{};
  NamingCache texts_;
};

// How many records ahead the gathering asks for the memory of.
constexpr int kFetchAhead = 4;

// From this many atoms on, the atom array is made on another core.
constexpr int kAllocateAsideFrom = 20000;

// What the conversion reads of one record, gathered in one pass over the
// (large) records.
struct Gathered {
  double x, y, z;
  double occupancy;
  double tempFactor;
  Naming naming;
};

inline double DebyeWallerOf(const Gathered& r) { return r.tempFactor == 0.0 ? 0.5 : r.tempFactor; }

// How many atoms ahead a gathered record met out of its order is asked for.
constexpr int kGatherAhead = 12;

// A gathered record may straddle two cache lines.
inline void PrefetchRecord(const Gathered* r) {
  __builtin_prefetch(r);
  __builtin_prefetch(reinterpret_cast<const char*>(r) + sizeof(Gathered) - 1);
}

// The order a crystal keeps its basis in, worked out from the records alone:
// by element (stable), then by type, the types (element and Debye-Waller
// factor) numbered by first appearance in the element order. order[k] is the
// record of the k-th atom and types[k] its type; returns the number of types.
// elementOf[j] is the atomic number of record j: the passes by element read
// that small array, not the records. The work goes in at most `wanted` parts.
int CrystalOrder(const std::vector<Gathered>& records, const std::vector<int16_t>& elementOf,
                 std::vector<int32_t>& order, std::vector<int32_t>& types, int wanted) {
  const size_t n = records.size();
  std::vector<int32_t> identity(n);
  int32_t largestZ = 0;
  for (size_t j = 0; j < n; ++j) {
    identity[j] = static_cast<int32_t>(j);
    largestZ = std::max<int32_t>(largestZ, elementOf[j]);
  }
  const std::vector<int32_t> byElement =
      StableCountingOrder(identity, [&](int32_t j) { return elementOf[static_cast<size_t>(j)]; }, largestZ);
  // No type spans two elements, and types are numbered in element order: the
  // element runs cut into consecutive parts (at the element boundary nearest
  // each even cut) are numbered and sorted each on its own, the later parts'
  // types counted on from the earlier parts' last. The result is that of one pass.
  std::vector<size_t> cuts{0};
  for (int part = 1; part < wanted; ++part) {
    size_t at = static_cast<size_t>(PartBegin(static_cast<long>(n), wanted, part));
    auto zAt = [&](size_t k) { return elementOf[static_cast<size_t>(byElement[k])]; };
    size_t up = at, down = at;
    while (up < n && up > 0 && zAt(up) == zAt(up - 1)) ++up;
    while (down > 0 && down < n && zAt(down) == zAt(down - 1)) --down;
    at = (at - down <= up - at) ? down : up;
    if (at > cuts.back() && at < n) cuts.push_back(at);
  }
  cuts.push_back(n);
  const int parts = static_cast<int>(cuts.size()) - 1;
  std::vector<int32_t> typeOf(n), counts(static_cast<size_t>(parts), 0);
  order.resize(n);
  types.resize(n);
  RunParts(parts, [&](int part) {
    const size_t begin = cuts[static_cast<size_t>(part)], end = cuts[static_cast<size_t>(part) + 1];
    TAtomTypeNumbering numbering(end - begin);
    for (size_t k = begin; k < end; ++k) {
      // The records are met in element order, all over their array: one a few
      // atoms on is asked for while this one is numbered.
      if (const size_t ahead = k + static_cast<size_t>(kGatherAhead); ahead < end)
        PrefetchRecord(&records[static_cast<size_t>(byElement[ahead])]);
      const int32_t j = byElement[k];
      const Gathered& r = records[static_cast<size_t>(j)];
      typeOf[static_cast<size_t>(j)] = numbering.Of(static_cast<uint64_t>(r.naming.atomicNumber), DebyeWallerOf(r));
    }
    counts[static_cast<size_t>(part)] = numbering.Count();
    // Stable by type within the part: its atoms keep their places [begin, end).
    const std::vector<int32_t> byType = StableCountingOrder(
        std::vector<int32_t>(byElement.begin() + static_cast<std::ptrdiff_t>(begin),
                             byElement.begin() + static_cast<std::ptrdiff_t>(end)),
        [&](int32_t j) { return typeOf[static_cast<size_t>(j)]; }, numbering.Count());
    for (size_t k = begin; k < end; ++k) {
      order[k] = byType[k - begin];
      types[k] = typeOf[static_cast<size_t>(order[k])];
    }
  });
  int32_t total = counts[0];
  for (int part = 1; part < parts; ++part) {
    const size_t begin = cuts[static_cast<size_t>(part)], end = cuts[static_cast<size_t>(part) + 1];
    for (size_t k = begin; k < end; ++k) types[k] += total;
    total += counts[static_cast<size_t>(part)];
  }
  return total;
}

// The types of the records in their own order, as NumberAtomTypes numbers the
// atoms made from them: the same element (symbol) and Debye-Waller factor
// share a number, in order of first appearance; an atom without a symbol after
// the first keeps type 1. Returns the number of types.
int RecordOrderTypes(const std::vector<Gathered>& records, std::vector<int32_t>& types) {
  const size_t n = records.size();
  types.assign(n, 1);
  TAtomTypeNumbering numbering(n);
  for (size_t j = 0; j < n; ++j) {
    const char* symbol = ElementSymbol(records[j].naming.atomicNumber);
    if (j == 0 || symbol)
      types[j] = numbering.Of(reinterpret_cast<std::uintptr_t>(symbol), DebyeWallerOf(records[j]));
  }
  return numbering.Count();
}

}  // namespace

TStrandelDataRec::TStrandelDataRec(PDBStructure* structure, bool crystalOrder) {
  Initialize();
  if (!structure || structure->atoms.isEmpty()) {
    valid = false;
    PutMessage("The PDB file holds no ATOM or HETATM records.");
    return;
  }
  std::strcpy(title, "PDB Structure File");
  spaceGroup = 1;
  symmetryOperatorCount = 1;
  std::strcpy(symmetryOperators[0], "x,y,z");

  structure->updateCoordinateTransform();
  if (!structure->cellValid) {
    valid = false;
    PutMessage("The CRYST1 cell of the PDB file has an edge of zero or less.");
    return;
  }
  a = static_cast<float>(structure->cellA);
  b = static_cast<float>(structure->cellB);
  c = static_cast<float>(structure->cellC);
  alpha = static_cast<float>(structure->cellAlpha);
  beta = static_cast<float>(structure->cellBeta);
  gamma = static_cast<float>(structure->cellGamma);
  if (structure->hasCryst1 && structure->cryst1.present && !structure->cryst1.sGroup.isEmpty())
    spaceGroup = static_cast<int16_t>(PDBStructure::spaceGroupNumber(structure->cryst1.sGroup));

  const QList<PDBAtomRecord>& list = std::as_const(structure->atoms);
  const int n = static_cast<int>(list.size());
  // What each record gives, read once; the atoms are then written in the
  // order they take in the array.
  // Both passes go in consecutive parts, one per core: each atom's values
  // depend on its record alone. The order between them takes as many: the
  // array made beside is mostly made by then, and an order in one part would
  // leave its core idle.
  const int parts = PartsFor(n, 20000);
  std::vector<Gathered> records(static_cast<size_t>(n));
  std::vector<int16_t> elementOf(static_cast<size_t>(n));
  // The atom array is made beside the reading of the records and the working
  // out of their order or types (its pages cleared in parts, its atoms
  // constructed): it needs nothing from them.
  Beside<void> allocated;
  if (n >= kAllocateAsideFrom && UsableCores() >= 2) {
    try {
      allocated = Beside<void>([this, n] {
        const CoreTaken core;
        LargeArraysTouchedInParts inParts;
        AllocateAtoms(n);
      });
    } catch (const std::system_error&) {
      // No thread to be had: the array is made below.
    }
  }
  RunParts(parts, [&](int part) {
    NamingByPlace cache;
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int j = static_cast<int>(PartBegin(n, parts, part)); j < last; ++j) {
      // The records are large and their fields far apart: the memory is asked
      // for a few records ahead rather than waited for.
      if (j + kFetchAhead < last) {
        const char* ahead = reinterpret_cast<const char*>(&list[j + kFetchAhead]);
        for (std::size_t at = 0; at < sizeof(PDBAtomRecord); at += 64) __builtin_prefetch(ahead + at);
      }
      const PDBAtomRecord& r = list[j];
      const Naming naming = cache.Of(r);
      records[static_cast<size_t>(j)] = {r.x, r.y, r.z, r.occupancy, r.tempFactor, naming};
      elementOf[static_cast<size_t>(j)] = naming.atomicNumber;
    }
  });
  std::vector<int32_t> order, types;
  try {
    atomTypeCount = static_cast<int16_t>(crystalOrder ? CrystalOrder(records, elementOf, order, types, parts)
                                                      : RecordOrderTypes(records, types));
  } catch (...) {
    if (allocated.valid()) allocated.wait();
    AllocateAtoms(0);
    throw;
  }
  atomsInCrystalOrder = crystalOrder;
  if (crystalOrder)
    for (int k = 0; k < n; ++k)
      if (k == 0 || types[static_cast<size_t>(k)] != types[static_cast<size_t>(k) - 1]) typeRunStarts.push_back(k);
  if (allocated.valid()) {
    allocated.get();  // a failed allocation throws here, as it would have below
  } else {
    LargeArraysTouchedInParts inParts;
    AllocateAtoms(n);
  }
  // Radius and colour follow from the element alone: looked up once for each,
  // here (the element table is not read from the parts).
  std::array<TAtom, 128> byElement;
  {
    std::array<int8_t, 128> looked{};
    for (const int16_t element : elementOf) {
      const int Z = element;
      if (Z < 0 || Z >= static_cast<int>(looked.size()) || looked[static_cast<size_t>(Z)]) continue;
      TAtom& known = byElement[static_cast<size_t>(Z)];
      known.atomicNumber = static_cast<int16_t>(Z);
      known.symbol = ElementSymbol(Z);
      SetCovalentRadiusAndColor(&known);
      looked[static_cast<size_t>(Z)] = 1;
    }
  }
  const PDBFractionalFrame frame = structure->fractionalFrame();
  // The atoms whose element is outside the table, by part, finished below.
  std::vector<std::vector<int>> unlisted(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int k = static_cast<int>(PartBegin(n, parts, part)); k < last; ++k) {
      // In crystal order the records are met all over their array (an element
      // seldom met lies a line or more apart from the last): fetched ahead.
      if (crystalOrder && k + kGatherAhead < last)
        PrefetchRecord(&records[static_cast<size_t>(order[static_cast<size_t>(k + kGatherAhead)])]);
      const int j = crystalOrder ? order[static_cast<size_t>(k)] : k;
      const Gathered& r = records[static_cast<size_t>(j)];
      TAtom& atom = atoms[k];
      const Naming& naming = r.naming;
      const int Z = naming.atomicNumber;
      atom.atomicNumber = static_cast<int16_t>(Z);
      atom.symbol = ElementSymbol(Z);
      atom.occupancy = r.occupancy;
      atom.debyeWaller = DebyeWallerOf(r);
      atom.debyeWallerGiven = r.tempFactor != 0.0;
      atom.basisIndex = j;  // its record, where the PDB writer puts it back
      atom.atomType = types[static_cast<size_t>(k)];
      atom.SetName(naming.tag);
      frame.toFractional(r.x, r.y, r.z, atom.x, atom.y, atom.z);
      if (Z >= 0 && Z < static_cast<int>(byElement.size())) {
        atom.radius = byElement[static_cast<size_t>(Z)].radius;
        atom.color = byElement[static_cast<size_t>(Z)].color;
      } else {
        unlisted[static_cast<size_t>(part)].push_back(k);
      }
    }
  });
  for (const std::vector<int>& ks : unlisted)
    for (int k : ks) SetCovalentRadiusAndColor(&atoms[k]);
  valid = true;
}
