#pragma once
// Helpers shared by the dictionary, relation, check, editing and join code:
// category and cell look-ups that test every index against the element count,
// hash keys that agree with Compare and CompareNoCase, and the look-up tables
// that a dictionary block caches for the checks (CifChecksCacheSlot).

#include <regex.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cif/CifCategory.h"
#include "cif/CifChecksCache.h"
#include "cif/CifDataBlock.h"
#include "cif/CifDataItem.h"
#include "cif/CifItemValue.h"
#include "cif/CifString.h"

namespace cifcheck {

// Index of the category of that name (ignoring case) in block, or -1.
int FindCategory(const CifDataBlock& block, const char* name);
// The category of that name, or null.
CifCategory* CategoryNamed(CifDataBlock& block, const char* name);

// Indexes tested against the element counts.
inline bool ValidCategory(const CifDataBlock& b, int c) {
  return c >= 0 && static_cast<unsigned int>(c) < b._categories._count;
}
inline bool ValidItem(const CifDataBlock& b, int c, int i) {
  return ValidCategory(b, c) && i >= 0 && static_cast<unsigned int>(i) < b._categories._data[c]._items._count;
}

// A progress line on standard output for a block whose _verbose is set.
void Progress(const CifDataBlock& block, const char* text);

// Values of a structure of the given dimension and index (dimension to the
// power index, from 1); a hostile dictionary cannot make it exceed 2^16.
int StructureValueCount(int dimension, int index);

// Item of a category by item part, ignoring case; -1 when absent.
inline int FindItem(const CifCategory& category, const char* itemPart) { return category.GetIndex(itemPart); }

// The value of an item in a row, or null when the item has no value there.
inline CifItemValue* Cell(CifDataItem& item, int row) {
  return row >= 0 && static_cast<unsigned int>(row) < item._itemValues._count ? &item._itemValues._data[row] : nullptr;
}
inline const CifItemValue* Cell(const CifDataItem& item, int row) {
  return row >= 0 && static_cast<unsigned int>(row) < item._itemValues._count ? &item._itemValues._data[row] : nullptr;
}
// A cell counts only when its value is present (status 0).
inline bool Counts(const CifItemValue* v) { return v && v->_status == kCifPresent; }
inline int RowCount(const CifDataItem& item) { return static_cast<int>(item._itemValues._count); }

inline bool EqualNoCase(const CifString& a, const CifString& b) { return CompareNoCase(a, b) == 0; }
inline bool EqualNoCase(const CifString& a, const char* b) { return CompareNoCase(a._text, b) == 0; }

// Hash keys: two texts equal under Compare (ExactKey) or CompareNoCase
// (NoCaseKey) give the same key; equal keys are confirmed with the comparison.
std::string ExactKey(const CifString& s);
std::string NoCaseKey(const CifString& s);
std::string NoCaseKey(const char* s);

// Removes the values of the rows marked in `removed` (indexed by row) from a
// column, keeping the order of the others; values past `removed` stay.
void CompactColumn(ReVarCifArray<CifItemValue>& column, const std::vector<char>& removed);
// True when every item of the category holds the same number of values.
bool ColumnsEqual(const CifCategory& category);

// ---- dictionary look-up tables ----

// Rows of a dictionary table grouped by the hash key of one name column.
struct RowIndex {
  std::unordered_map<std::string, std::vector<int>> rows;
  const std::vector<int>* Find(const std::string& key) const {
    auto it = rows.find(key);
    return it == rows.end() ? nullptr : &it->second;
  }
};

// What one table was built from; a table whose stamp no longer matches the
// block is rebuilt.
struct TableStamp {
  int category = -2;  // -2: never built
  const void* items = nullptr;
  unsigned int itemCount = 0;
  std::vector<const void*> columns;
  std::vector<unsigned int> counts;
  bool Matches(const CifDataBlock& block, const char* name) const;
  void Take(const CifDataBlock& block, const char* name);
};

struct CompiledConstruct {
  bool compiled = false;     // the construct itself compiles
  regex_t* search = nullptr; // the construct, for the leftmost match and its length
  regex_t* whole = nullptr;  // "^(" construct ")$" without sub-matches, or null
  // Short texts known to match: a column repeats few texts, and a regular
  // expression costs more than the rest of a checked read.
  std::unordered_set<std::string> matched;
  static constexpr std::size_t kMostMatched = 4096, kLongestMatched = 32;
  ~CompiledConstruct();
};

class DictionaryTables : public CifChecksCacheEntry {
 public:
  ~DictionaryTables() override;

  // item_linked rows by NoCaseKey of the child name and of the parent name.
  TableStamp linkedStamp;
  RowIndex linkedByChild, linkedByParent;
  // item_linked rows by NoCaseKey of the category part of the child name.
  RowIndex linkedByChildCategory;
  struct Linked {
    std::vector<CifString> names;
    bool cyclic = false;  // the walk met a name already on its path
  };
  std::unordered_map<std::string, Linked> parentsMemo, childrenMemo;
  Linked longList;  // the last list too long to keep

  // item_enumeration and item_range rows by NoCaseKey of "name", and the
  // rows that apply to one item name (its own and its ancestors').
  TableStamp enumerationStamp, rangeStamp;
  RowIndex enumerationByName, rangeByName;
  std::unordered_map<std::string, std::vector<int>> enumerationPlan, rangePlan;

  // Compiled constructs, one per entry of _constructs.
  const void* constructsData = nullptr;
  unsigned int constructsCount = 0;
  std::vector<CompiledConstruct*> constructs;
};

// The tables of a dictionary block, made on first use.
DictionaryTables& Tables(CifDataBlock& dictionary);
// Drops every cached table of a block (after the library edits it).
void DropTables(CifDataBlock& block);

// Brings the item_linked tables up to date with the block (and drops the
// enumeration and range plans, which hold the rows of ancestors).
void RefreshLinked(CifDataBlock& dictionary, DictionaryTables& t);

// Ancestor (parents = true) or descendant names of a name in the dictionary's
// item_linked, depth first, duplicates kept; every name is followed at most
// once per path, so a cyclic table ends (*cyclic tells). Null when there is none.
// A list holds at most kMaxLinkedNames names; with a budget, the walk also
// stops once the budget of names is spent (a table with exploding paths).
const std::size_t kMaxLinkedNames = 1u << 14;
const std::vector<CifString>* LinkedNames(CifDataBlock& dictionary, const CifString& name, bool parents,
                                          bool* cyclic = nullptr, std::size_t* budget = nullptr);

// Enumeration and range rows that apply to an item: rows naming the item
// exactly or one of its ancestors (ignoring case).
const std::vector<int>& EnumerationRows(CifDataBlock& dictionary, const CifString& itemName);
const std::vector<int>& RangeRows(CifDataBlock& dictionary, const CifString& itemName);

// The construct check of one value with a compiled construct: 1 match, 0 no
// match (with *matched the length of the leftmost match or the no-match code).
int MatchConstruct(CifDataBlock& dictionary, int constructIndex, const CifString& text, int* code,
                   bool* compileFailed);

// ---- key index of a category ----

// The rows of a category by the tuple of their key values, first row of each
// tuple; kept in the category's slot between row insertions.
class KeyIndex : public CifChecksCacheEntry {
 public:
  std::vector<std::string> names;  // ExactKey of each key name
  std::vector<int> items;          // item index of each key
  std::vector<char> exact;         // key compared with regard to case
  std::unordered_map<std::string, int> firstRow;
  // What the index was built from.
  const void* itemsData = nullptr;
  unsigned int itemCount = 0;
  int rows = 0;
  std::vector<const void*> columns;
  std::string firstKey, lastKey;  // key tuples of the first and last row
};

// Tuple of a row's key values, compared exactly or ignoring case per key;
// false when a key item has no value in the row.
bool RowKey(const CifCategory& c, const std::vector<int>& keyItems, const std::vector<char>& exact, int row,
            std::string* key);
// The category's key index for these keys, rebuilt when it no longer fits.
KeyIndex& KeyIndexOf(CifCategory& c, const std::vector<CifString>& names, const std::vector<int>& items,
                     const std::vector<char>& exact);
// True when the category holds an index that still fits it.
bool KeyIndexFits(CifCategory& c);
// Adds rows appended since the index last fitted (at `fromRow` rows).
void ExtendKeyIndex(CifCategory& c, int fromRow);
void DropKeyIndex(CifCategory& c);
void DropKeyIndexes(CifDataBlock& block);

// ---- value checks with the look-ups done once per item ----

struct ValuePlan {
  std::vector<int> rows;  // enumeration rows of a text item, range rows of a numeric one
};
ValuePlan PlanFor(CifDataBlock& dictionary, CifDataItem& item);
// VerifyItemValue with the plan of the value's item.
int VerifyWithPlan(CifDataBlock& block, CifDataBlock* dictionary, const ValuePlan& plan, CifItemValue* value,
                   int category, int item, int line);

}  // namespace cifcheck
