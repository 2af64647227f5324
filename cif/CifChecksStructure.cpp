// Structural checks: category keys and rows that repeat a key, duplicate rows
// of a dictionary, child values against their parent items, the mandatory and
// implicit items of save frames, and the dictionaries of a category's items.
//
// Keys are compared through hash tables, so a category is checked in time
// proportional to its rows. Rows that repeat a key are marked and removed in
// one pass at the end when every column holds the same number of values (what
// reading always gives); otherwise they are removed one by one as they are met.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "cif/CifChecksInternal.h"
#include "cif/CifFileIo.h"

using namespace cifcheck;

namespace {

// Deletes the row only from columns long enough to hold it. Shorter columns stay as they are,
// which is why this serves the row-by-row removal used when columns have different lengths.
void RemoveValueAt(CifCategory& c, int row) {
  for (unsigned int k = 0; k < c._items._count; ++k) {
    CifDataItem& item = c._items._data[k];
    if (row < RowCount(item)) item.DeleteItemValue(row);
  }
}

// Compares the key cells as text, column by column, after a hash hit. The case flag comes from the
// items of s for both sides, the same flag CheckKeys uses to build the hash keys. A missing cell
// on either side means the rows are not the same.
bool SameKeys(const CifCategory& s, const std::vector<int>& sKeys, int r, const CifCategory& o,
              const std::vector<int>& oKeys, int i) {
  for (std::size_t k = 0; k < sKeys.size(); ++k) {
    const CifDataItem& si = s._items._data[sKeys[k]];
    const CifItemValue* a = Cell(si, r);
    const CifItemValue* b = Cell(o._items._data[oKeys[k]], i);
    if (!a || !b) return false;
    bool equal = si._case ? Compare(a->_valueText, b->_valueText) == 0 : CompareNoCase(a->_valueText, b->_valueText) == 0;
    if (!equal) return false;
  }
  return true;
}

// CheckKeys leaves differences in these columns out of its conflict messages unless the key has as
// many items as the other category. Their empty cells are still filled on a merge.
bool IsBookkeeping(const CifString& keyword) {
  return CompareNoCase(keyword._text, "datablock_id") == 0 || CompareNoCase(keyword._text, "file_offset") == 0 ||
         CompareNoCase(keyword._text, "id") == 0;
}

}  // namespace

// ---- key index ----

namespace cifcheck {

namespace {
// The byte length goes before each part so that different tuples cannot run together. Without it
// ("ab", "c") and ("a", "bc") would both become "abc"; with it they become 2 ab 1 c and 1 a 2 bc.
void AppendKeyPart(std::string* key, const CifString& text, bool exact) {
  std::string part = exact ? ExactKey(text) : NoCaseKey(text);
  uint32_t n = static_cast<uint32_t>(part.size());
  key->append(reinterpret_cast<const char*>(&n), sizeof n);
  key->append(part);
}

// Records what Fits later compares: the address of the item array, the item and row counts, the
// address of each key column's values, and the keys of the first and last rows. It has to run
// after the rows are indexed and before the category changes again.
void Stamp(CifCategory& c, KeyIndex& idx) {
  idx.itemsData = c._items._data;
  idx.itemCount = c._items._count;
  idx.rows = c.CountRows();
  idx.columns.clear();
  for (int k : idx.items) idx.columns.push_back(c._items._data[k]._itemValues._data);
  idx.firstKey.clear();
  idx.lastKey.clear();
  if (idx.rows > 0) {
    // When the row lacks a key cell, RowKey fails here and fails again in Fits, so such an index
    // is rebuilt on each request.
    RowKey(c, idx.items, idx.exact, 0, &idx.firstKey);
    RowKey(c, idx.items, idx.exact, idx.rows - 1, &idx.lastKey);
  }
}

// A cheap test that costs two row keys however many rows there are. It notices columns that moved,
// grew or shrank and changes in the first or last key, but not a cell edited in place in a middle
// row. Code that makes such edits has to drop the index itself.
bool Fits(CifCategory& c, const KeyIndex& idx) {
  if (idx.itemsData != c._items._data || idx.itemCount != c._items._count || idx.rows != c.CountRows()) return false;
  // The item number is tested against the current count before the column is read, because items
  // may have been removed since the stamp.
  for (std::size_t k = 0; k < idx.items.size(); ++k)
    if (idx.items[k] >= static_cast<int>(c._items._count) ||
        idx.columns[k] != c._items._data[idx.items[k]]._itemValues._data)
      return false;
  std::string key;
  if (idx.rows > 0) {
    if (!RowKey(c, idx.items, idx.exact, 0, &key) || key != idx.firstKey) return false;
    if (!RowKey(c, idx.items, idx.exact, idx.rows - 1, &key) || key != idx.lastKey) return false;
  }
  return true;
}

// emplace does nothing when the key is already there, so the lowest row number stays as the first
// row. Rows that lack a key cell are not entered and so can never be found as duplicates.
void IndexRows(CifCategory& c, KeyIndex& idx, int from, int to) {
  std::string key;
  for (int i = from; i < to; ++i)
    if (RowKey(c, idx.items, idx.exact, i, &key)) idx.firstRow.emplace(key, i);
}
}  // namespace

// On false the string may hold the parts read before the missing cell, so callers must not use it.
// The order of keyItems is part of the key, and exact must have an entry for each of them.
bool RowKey(const CifCategory& c, const std::vector<int>& keyItems, const std::vector<char>& exact, int row,
            std::string* key) {
  key->clear();
  for (std::size_t k = 0; k < keyItems.size(); ++k) {
    const CifItemValue* v = Cell(c._items._data[keyItems[k]], row);
    if (!v) return false;
    AppendKeyPart(key, v->_valueText, exact[k] != 0);
  }
  return true;
}

// Returns the cached index when the names, the item numbers, the case flags and the stamp all
// agree, and builds it anew otherwise. The reference points into the category's cache and is good
// only until the cache is reset.
KeyIndex& KeyIndexOf(CifCategory& c, const std::vector<CifString>& names, const std::vector<int>& items,
                     const std::vector<char>& exact) {
  std::vector<std::string> keyNames;
  for (const CifString& n : names) keyNames.push_back(ExactKey(n));
  KeyIndex* idx = dynamic_cast<KeyIndex*>(c._keyCache._entry);
  if (idx && idx->names == keyNames && idx->items == items && idx->exact == exact && Fits(c, *idx)) return *idx;
  // The cache has one entry, so asking for another key list throws the earlier index away.
  c._keyCache.Reset();
  idx = new KeyIndex;
  c._keyCache._entry = idx;
  idx->names = keyNames;
  idx->items = items;
  idx->exact = exact;
  int rows = c.CountRows();
  idx->firstRow.reserve(static_cast<std::size_t>(rows));
  IndexRows(c, *idx, 0, rows);
  // The stamp is taken last, so it describes the same rows that were just indexed.
  Stamp(c, *idx);
  return *idx;
}

// Answers whether the stored index still matches the rows. To extend an index, ask this before the
// new rows are added, since afterwards the row count no longer agrees.
bool KeyIndexFits(CifCategory& c) {
  KeyIndex* idx = dynamic_cast<KeyIndex*>(c._keyCache._entry);
  return idx && Fits(c, *idx);
}

// Adds rows from fromRow to the end without hashing the earlier ones again. Only the row count is
// compared, because appending may have moved the columns and Fits would then refuse a good index.
// With 100 rows indexed and fromRow 100 the new rows are added; with fromRow 99 the index is
// dropped.
void ExtendKeyIndex(CifCategory& c, int fromRow) {
  KeyIndex* idx = dynamic_cast<KeyIndex*>(c._keyCache._entry);
  if (!idx || idx->rows != fromRow) {
    c._keyCache.Reset();
    return;
  }
  // An item number beyond the current count would make IndexRows read past the item array.
  for (int k : idx->items)
    if (k >= static_cast<int>(c._items._count)) {
      c._keyCache.Reset();
      return;
    }
  IndexRows(c, *idx, fromRow, c.CountRows());
  // Growth can move the columns and gives a new last row, so the old stamp would make the next
  // lookup rebuild the index.
  Stamp(c, *idx);
}

void DropKeyIndex(CifCategory& c) { c._keyCache.Reset(); }

// For changes that may touch several categories, where following each one would be more work than
// a rebuild on the next request.
void DropKeyIndexes(CifDataBlock& block) {
  for (unsigned int i = 0; i < block._categories._count; ++i) block._categories._data[i]._keyCache.Reset();
}

}  // namespace cifcheck

// A null list gives false, so callers have to handle an absent key list on their own.
bool OnlyBlockNameKey(const ReVarCifArray<CifString>* keys) {
  return keys && keys->_count == 1 && CompareNoCase(keys->_data[0]._text, "datablock_id") == 0;
}

// Takes out of this category the rows whose key is already in other, or in an earlier row when
// both are the same category. The key names are first turned into item numbers, then null key
// values are reported, then each row is looked up, merged into the row it repeats and removed.
// Nothing is changed when a key item is missing.
void CifCategory::CheckKeys(CifCategory* other, const ReVarCifArray<CifString>* keys, CifDataBlock* block, int line) {
  if (!keys || keys->_count == 0 || !other || _items._count == 0 || other->_items._count == 0 || !block) return;
  // All rows of one block share the block name: it alone would merge them all.
  if (OnlyBlockNameKey(keys)) return;
  CifCategory& S = *this;
  CifCategory& O = *other;
  const bool same = &S == &O;
  // The key list may be this category's own; it is read before anything changes.
  std::vector<CifString> K(keys->_data, keys->_data + keys->_count);

  // The message names this category even when it is the other one that lacks the item.
  auto keyMessage = [&](const char* head, const CifString& k) {
    CifString m(head);
    m += S._categoryName;
    m += ".";
    m += k;
    m += "' is missing";
    block->ErrorMessage(1, line, m._text);
  };
  std::vector<int> sKeys, oKeys;
  for (const CifString& k : K) {
    int i = S.GetIndex(k._text);
    if (i < 0) {
      keyMessage("Category key '_", k);
      // Ends the check at the first missing key item, before a row has been touched. A partial key
      // would join rows that differ in the part left out.
      return;
    }
    sKeys.push_back(i);
  }
  if (same) {
    oKeys = sKeys;
  } else {
    for (const CifString& k : K) {
      int i = O.GetIndex(k._text);
      if (i < 0) {
        keyMessage("Category key value of item '_", k);
        return;
      }
      oKeys.push_back(i);
    }
  }
  const int itemCount = static_cast<int>(S._items._count);
  std::vector<int> map(itemCount);
  // Gives for each column its counterpart in the other category, negative when there is none. The
  // merge skips those columns, so their values go away with the removed row.
  for (int x = 0; x < itemCount; ++x) map[x] = same ? x : O.GetIndex(S._items._data[x]._keyword._text);
  // True when the key has as many items as the other category. The bookkeeping columns are then
  // compared like the rest.
  const bool compareAll = K.size() == O._items._count;
  std::vector<char> compareFlag(itemCount);
  for (int x = 0; x < itemCount; ++x) compareFlag[x] = compareAll || !IsBookkeeping(S._items._data[x]._keyword);

  int rowsS = S.CountRows();
  // Null key values are only reported, once per cell. The rows stay in the search below and are
  // matched by their text like the others.
  for (std::size_t k = 0; k < K.size(); ++k)
    for (int r = 0; r < rowsS; ++r) {
      const CifItemValue* v = Cell(S._items._data[sKeys[k]], r);
      if (v && v->_status == kCifNull) keyMessage("Category key value of item '_", K[k]);
    }

  // The flags of this category's items are used for both sides. If each side used its own, equal
  // keys could be written differently and not be found.
  std::vector<char> exact(sKeys.size());
  for (std::size_t k = 0; k < sKeys.size(); ++k) exact[k] = S._items._data[sKeys[k]]._case ? 1 : 0;

  // First row of O for each key tuple: O's rows before the current one when O
  // is S (filled as the rows are taken), every row of O otherwise; another
  // category keeps its index between insertions.
  std::unordered_map<std::string, int> ownRows;
  // In the second case this is a reference into the other category's cache, so that cache must not
  // be reset before the loop below has ended.
  std::unordered_map<std::string, int>& firstRow = same ? ownRows : KeyIndexOf(O, K, oKeys, exact).firstRow;
  std::string key;

  bool changed = false;
  // A repeated row is reported on its own line when the rows were just read from a file.
  const CifValueLines* lines = line >= 0 && block && block->_valueLines && !block->_valueLines->perItem
                                   ? block->_valueLines
                                   : nullptr;
  // Joins row r of this category into row i of the other. It reports first and fills afterwards,
  // so the messages are based on the values as they were before the merge. Removing row r is left
  // to the caller.
  auto merge = [&](int r, int i) {
    changed = true;
    const int rowLine = lines ? lines->LineOf(0, static_cast<unsigned int>(r), line) : line;
    // Rows agree when no column has two counting values that differ; a gap on one side is no
    // difference. Bookkeeping columns are included here, so rows that differ only in file_offset
    // are not called equal, and unless compareAll holds they merge without a message.
    bool allEqual = true;
    for (int x = 0; x < itemCount && allEqual; ++x) {
      if (map[x] < 0) continue;
      const CifItemValue* a = Cell(S._items._data[x], r);
      const CifItemValue* b = Cell(O._items._data[map[x]], i);
      if (Counts(a) && Counts(b) && CompareNoCase(a->_valueText, b->_valueText) != 0) allEqual = false;
    }
    if (allEqual)
      for (std::size_t k = 0; k < K.size(); ++k) {
        CifString m("Duplicate key values '");
        // The cell cannot be null here, because SameKeys has already found a cell in each key
        // column of this row.
        m += Cell(S._items._data[sKeys[k]], r)->_valueText;
        m += "' of item '";
        m += K[k];
        m += "' are detected";
        block->ErrorMessage(2, rowLine, m._text);
      }
    for (int x = 0; x < itemCount; ++x) {
      if (map[x] < 0) continue;
      CifItemValue* a = Cell(S._items._data[x], r);
      CifItemValue* b = Cell(O._items._data[map[x]], i);
      // On a conflict the kept row holds on to its own value and the other one is reported and
      // lost. With kept row (A, 5) and repeated row (A, 7), the message names 7 and the row stays
      // (A, 5).
      if (compareFlag[x] && Counts(a) && Counts(b) && CompareNoCase(a->_valueText, b->_valueText) != 0) {
        CifString m("Duplicate key values '");
        m += a->_valueText;
        m += "' of item '";
        m += S._items._data[x]._name;
        m += "' are detected";
        block->ErrorMessage(2, rowLine, m._text);
      }
      // Fills a gap in the kept row from the row about to go: (A, empty) merged with (A, 7)
      // becomes (A, 7). The separate test of b is needed because a cell may be absent, not just
      // without a counting value.
      if (Counts(a) && b && !Counts(b)) b->Copy(*a);
    }
  };

  if (ColumnsEqual(S)) {
    // Rows are marked and removed together at the end; a removed row is never
    // a candidate again, and the rows before it never move.
    std::vector<char> removed(static_cast<std::size_t>(rowsS), 0);
    bool any = false;
    for (int r = 0; r < rowsS; ++r) {
      // A row that lacks a key cell is kept and is not offered as a match for later rows.
      if (!RowKey(S, sKeys, exact, r, &key)) continue;
      auto it = firstRow.find(key);
      // Row numbers in the table stay right during this loop, since nothing is removed until it
      // ends. For keys A, B, A, rows 0 and 1 are entered, row 2 finds row 0, is merged into it and
      // marked.
      if (it != firstRow.end() && SameKeys(S, sKeys, r, O, oKeys, it->second)) {
        merge(r, it->second);
        removed[r] = 1;
        any = true;
      } else if (same && it == firstRow.end()) {
        firstRow.emplace(key, r);
      }
    }
    // Each column is compacted with the same marks, which keeps the cells of a row together. This
    // relies on the columns having equal lengths.
    if (any)
      for (unsigned int k = 0; k < S._items._count; ++k) CompactColumn(S._items._data[k]._itemValues, removed);
  } else {
    int r = 0;
    // The row count is read again on each turn because removals lower it.
    while (r < S.CountRows()) {
      bool removedRow = false;
      if (RowKey(S, sKeys, exact, r, &key)) {
        auto it = firstRow.find(key);
        if (it != firstRow.end() && SameKeys(S, sKeys, r, O, oKeys, it->second)) {
          merge(r, it->second);
          // The removed row lies after the rows already entered when the category is compared with
          // itself, so their numbers still hold.
          RemoveValueAt(S, r);
          removedRow = true;
        } else if (same && it == firstRow.end()) {
          firstRow.emplace(key, r);
        }
      }
      // After a removal the next row has moved into position r, so going forward would skip it.
      if (!removedRow) ++r;
    }
  }
  // Tables built from the block's earlier rows no longer match once rows have been merged or
  // removed.
  if (changed) DropTables(*block);
}

// Keeps the first row of each key and drops the later ones after filling its gaps from them.
// Unlike CheckKeys it gives no message when values differ: the first row's value simply stays.
// Categories with fewer than two rows, no keys or only the block name as key are passed over.
void CifDataBlock::DeleteDuplicateRows() {
  Progress(*this, "Deleting duplicate rows ");
  bool changed = false;
  for (unsigned int ci = 0; ci < _categories._count; ++ci) {
    CifCategory& c = _categories._data[ci];
    if (c._keys._count == 0 || OnlyBlockNameKey(&c._keys) || c.CountRows() < 2) continue;
    // Every item named by a key, compared without regard to case.
    std::vector<int> keyItems;
    // Gathers item numbers in the order of the key list, and that order then fixes the layout of
    // the row keys. A key that names no item adds nothing.
    for (unsigned int k = 0; k < c._keys._count; ++k)
      for (unsigned int x = 0; x < c._items._count; ++x)
        if (Compare(c._items._data[x]._keyword, c._keys._data[k]) == 0) keyItems.push_back(static_cast<int>(x));
    std::vector<char> exact(keyItems.size(), 0);
    std::unordered_map<std::string, int> firstRow;
    std::string key;
    auto mergeInto = [&](int r1, int r2) {
      for (unsigned int x = 0; x < c._items._count; ++x) {
        CifItemValue* a = Cell(c._items._data[x], r1);
        CifItemValue* b = Cell(c._items._data[x], r2);
        // Only a gap is filled. When three rows share a key, the first later row with a value
        // supplies it, since the cell then counts for the merges that follow.
        if (a && b && !Counts(a) && Counts(b)) a->Copy(*b);
      }
    };
    int rows = c.CountRows();
    if (ColumnsEqual(c)) {
      std::vector<char> removed(static_cast<std::size_t>(rows), 0);
      bool any = false;
      for (int r = 0; r < rows; ++r) {
        if (!RowKey(c, keyItems, exact, r, &key)) continue;
        auto it = firstRow.find(key);
        if (it == firstRow.end()) {
          firstRow.emplace(key, r);
          continue;
        }
        // Merging has to come before the row is removed, because its values are copied from there.
        mergeInto(it->second, r);
        removed[r] = 1;
        any = true;
      }
      if (any) {
        for (unsigned int x = 0; x < c._items._count; ++x) CompactColumn(c._items._data[x]._itemValues, removed);
        changed = true;
      }
    } else {
      // With uneven columns the rows cannot be marked in one list, so each repeat is deleted at
      // once. The kept rows all come before r and do not move.
      int r = 0;
      while (r < c.CountRows()) {
        bool removedRow = false;
        if (RowKey(c, keyItems, exact, r, &key)) {
          auto it = firstRow.find(key);
          if (it == firstRow.end()) {
            firstRow.emplace(key, r);
          } else {
            mergeInto(it->second, r);
            RemoveValueAt(c, r);
            removedRow = true;
            changed = true;
          }
        }
        if (!removedRow) ++r;
      }
    }
  }
  if (changed) {
    DropTables(*this);
    // Both the block's tables and the key indexes of its categories refer to rows by number, and
    // those numbers have shifted.
    DropKeyIndexes(*this);
  }
}

// ---- parents ----

namespace {

// Gives a real a whole-number form that can be hashed, such that equal bits mean equal values.
// This does not hold for NaN, which callers keep out. memcpy is the well-defined way to read the
// bits of a double.
uint64_t RealBits(double x) {
  if (x == 0) x = 0;  // -0 equals 0
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Tells whether a stored value may serve as a parent. It relies on the numeric order of the status
// codes: those from kCifFailedAccess upwards are refused, so a new code must be placed on the
// proper side of it.
bool Listed(const CifItemValue& v) {
  return v._status < kCifFailedAccess && v._status != kCifNull && v._status != kCifNotAppropriate;
}

// The type of the item decides which member of the value is read. Both values must have that type,
// which ItemValueExist checks before it calls.
bool SameValue(const CifItemValue& a, const CifItemValue& b, const CifDataItem& item) {
  if (item._dataType == kCifReal) return a._value.realVal == b._value.realVal;
  if (item._dataType == kCifInteger) return a._value.intVal == b._value.intVal;
  return item._case ? Compare(a._valueText, b._valueText) == 0 : CompareNoCase(a._valueText, b._valueText) == 0;
}

// The values of one item, hashed for the existence test.
struct ValueSet {
  std::unordered_set<std::string> texts;
  // Holds the bits of reals or the widened integers. The two cannot mix, as a set belongs to one
  // item and an item has one type.
  std::unordered_set<uint64_t> numbers;
  // True when the item has at least one cell, whether or not that cell is listed.
  bool hasValues = false;
};

}  // namespace

namespace cifcheck {
// One set for each parent item, made on first use. The sets are not refreshed, so a ParentSets
// object should live no longer than one pass over values that stay in place.
struct ParentSets {
  std::unordered_map<uint64_t, ValueSet> sets;
};
}  // namespace cifcheck

namespace {

const ValueSet& SetOf(CifDataBlock& b, int c, int j, ParentSets& cache) {
  // Packs both numbers into one key, the category in the upper half: category 3 and item 5 give
  // 0x0000000300000005. The cast to 32 bits keeps a sign from spreading into the other half.
  uint64_t id = (static_cast<uint64_t>(static_cast<uint32_t>(c)) << 32) | static_cast<uint32_t>(j);
  auto it = cache.sets.find(id);
  if (it != cache.sets.end()) return it->second;
  // References to elements of an unordered_map outlive a rehash, so the returned set stays valid
  // while more are added.
  ValueSet& s = cache.sets[id];
  const CifDataItem& item = b._categories._data[c]._items._data[j];
  s.hasValues = item._itemValues._count > 0;
  for (unsigned int r = 0; r < item._itemValues._count; ++r) {
    const CifItemValue& v = item._itemValues._data[r];
    if (!Listed(v)) continue;
    if (item._dataType == kCifReal) {
      // NaN equals nothing, itself included, but its bits would match in the set, so it is left
      // out here and refused in Exists.
      if (!std::isnan(v._value.realVal)) s.numbers.insert(RealBits(v._value.realVal));
    } else if (item._dataType == kCifInteger) {
      s.numbers.insert(static_cast<uint64_t>(v._value.intVal));
    } else {
      s.texts.insert(item._case ? ExactKey(v._valueText) : NoCaseKey(v._valueText));
    }
  }
  return s;
}

// ItemValueExist through a hashed set of the parent's values.
bool Exists(CifDataBlock& b, const CifItemValue& value, int c, int j, ParentSets& cache) {
  // A value that is null or not applicable needs no parent and counts as found.
  if (value._status == kCifNull || value._status == kCifNotAppropriate) return true;
  const CifDataItem& item = b._categories._data[c]._items._data[j];
  // Values of different types never match, so an integer 1 is not found in a real or text parent.
  if (value._dataType != item._dataType) return false;
  const ValueSet& s = SetOf(b, c, j, cache);
  if (!s.hasValues) return false;
  if (item._dataType == kCifReal) return !std::isnan(value._value.realVal) && s.numbers.count(RealBits(value._value.realVal));
  if (item._dataType == kCifInteger) return s.numbers.count(static_cast<uint64_t>(value._value.intVal)) != 0;
  return s.texts.count(item._case ? ExactKey(value._valueText) : NoCaseKey(value._valueText)) != 0;
}

void MissingParentWarning(CifDataBlock& b, const CifCategoryIndex& parent, const CifDataItem& item,
                          const CifItemValue& value) {
  CifString m("Missing the parent item '");
  m += parent.name;
  m += "' of item '";
  m += item._name;
  m += "' with value '";
  m += value._valueText;
  m += "'";
  b.ErrorMessage(2, -1, m._text);
}

void NoParentError(CifDataBlock& b, const CifDataItem& item, const CifItemValue& value) {
  CifString m("Value '");
  m += value._valueText;
  m += "' of item '";
  m += item._name;
  m += "' does not exist in any parent item";
  b.ErrorMessage(1, -1, m._text);
}

// Tries every parent entry that names an item of the block; returns the number
// tried and sets *found when one holds the value. Warnings for the others.
// With a cache the parents' values are hashed once for many values; without
// one each parent is scanned (one value to test).
int TryParents(CifDataBlock& b, const CifItemValue& value, const CifDataItem& item, ParentSets* cache, bool* found,
               bool* lacked) {
  int tried = 0;
  *found = false;
  *lacked = false;
  for (unsigned int p = 0; p < item._linkParents._count; ++p) {
    const CifCategoryIndex& parent = item._linkParents._data[p];
    // Links that do not lead to an item of this block are skipped and not counted. When that
    // happens to every link the result is 0 and both flags stay false.
    if (!ValidItem(b, parent.categoryIndex, parent.itemIndex)) continue;
    ++tried;
    bool exists = cache ? Exists(b, value, parent.categoryIndex, parent.itemIndex, *cache)
                        : b.ItemValueExist(&value, parent.categoryIndex, parent.itemIndex) != 0;
    if (exists) {
      *found = true;
    } else {
      *lacked = true;
      // The warning is given for each parent that lacks the value, even when another parent holds
      // it.
      MissingParentWarning(b, parent, item, value);
    }
  }
  return tried;
}

}  // namespace

// A linear search for a single value, with the same rules as Exists. A null pointer counts as
// found, while an unknown item, another type or an empty column gives 0.
int CifDataBlock::ItemValueExist(const CifItemValue* value, int category, int item) {
  if (!value || value->_status == kCifNull || value->_status == kCifNotAppropriate) return 1;
  if (!ValidItem(*this, category, item)) return 0;
  const CifDataItem& it = _categories._data[category]._items._data[item];
  if (value->_dataType != it._dataType || it._itemValues._count == 0) return 0;
  for (unsigned int r = 0; r < it._itemValues._count; ++r) {
    const CifItemValue& v = it._itemValues._data[r];
    if (Listed(v) && SameValue(v, *value, it)) return 1;
  }
  return 0;
}

// Finds the numbers by name and passes them on. The value is looked at first, so a null value
// gives 1 even if the names are unknown.
int CifDataBlock::ItemValueExist(const CifItemValue* value, const char* categoryName, const char* attributeName) {
  if (!value || value->_status == kCifNull || value->_status == kCifNotAppropriate) return 1;
  int c = FindCategory(*this, categoryName);
  if (c < 0 || !attributeName) return 0;
  int j = _categories._data[c].GetIndex(attributeName);
  if (j < 0) return 0;
  return ItemValueExist(value, c, j);
}

// Tests each present value of a linked item against its parents and records the outcome in the
// status of the value. One cache serves the whole pass, so a parent shared by many children is
// hashed once.
void CifDataBlock::CheckParentsChildrenRelation() {
  Progress(*this, "Checking parents and children relationship");
  ParentSets cache;
  for (unsigned int c = 0; c < _categories._count; ++c) {
    for (unsigned int j = 0; j < _categories._data[c]._items._count; ++j) {
      CifDataItem& item = _categories._data[c]._items._data[j];
      if (item._linkParents._count == 0) continue;
      for (unsigned int r = 0; r < item._itemValues._count; ++r) {
        CifItemValue& value = item._itemValues._data[r];
        // Only present values are tested, so a status set by an earlier check is not overwritten.
        if (value._status != kCifPresent) continue;
        bool found, lacked;
        int tried = TryParents(*this, value, item, &cache, &found, &lacked);
        // The error needs two or more links, at least one usable parent and no match. With two
        // links where just one leads to an item that lacks the value, tried is 1 and this branch
        // is taken. With a single link a lacking parent gives only the warning and
        // kCifParentMissing.
        if (item._linkParents._count >= 2 && tried > 0 && !found) {
          NoParentError(*this, item, value);
          value.SetDataStatus(kCifParentChanged);
        } else if (lacked) {
          value.SetDataStatus(kCifParentMissing);
        }
      }
    }
  }
}

// Returns 1 when the value is fine, otherwise a status code, and leaves the value's own status
// alone. It is stricter than the pass over the block: a single linked parent that lacks the value
// already leads to the error and kCifParentChanged.
int CifDataBlock::ItemValueInParents(const CifItemValue* value, int category, int item) {
  if (category < 0 || static_cast<unsigned int>(category) >= _categories._count) return kCifNoCategory;
  if (item < 0 || static_cast<unsigned int>(item) >= _categories._data[category]._items._count) return kCifNoItem;
  if (!value) return 1;
  const CifDataItem& it = _categories._data[category]._items._data[item];
  if (it._linkParents._count == 0) return 1;
  bool found, lacked;
  TryParents(*this, *value, it, nullptr, &found, &lacked);
  // Found in one parent but lacking in another is not an error, yet it is still told apart from a
  // full match.
  if (found) return lacked ? kCifParentMissing : 1;
  NoParentError(*this, it, *value);
  return kCifParentChanged;
}

// ---- mandatory and implicit items ----

int CifDataBlock::GetMandatoryCode(CifString fullName, CifItemValue** code) {
  // Searches the dictionary's item table for the first row with this name and a counting mandatory
  // code. On success 0 is returned and the pointer refers to the dictionary's own cell, so it is
  // good only while that table is unchanged.
  CifCategory* c = CategoryNamed(*this, "item");
  if (!c || c->CountRows() == 0) return kCifNoRow;
  int name = FindItem(*c, "name"), mandatory = FindItem(*c, "mandatory_code");
  if (name < 0 || mandatory < 0) return kCifNoRow;
  CifDataItem& names = c->_items._data[name];
  CifDataItem& codes = c->_items._data[mandatory];
  for (int r = 0; r < RowCount(names); ++r) {
    CifItemValue* n = Cell(names, r);
    CifItemValue* m = Cell(codes, r);
    // Counts is asked before the text is read, as a cell may be absent where one column is shorter
    // than the other.
    if (Counts(n) && CompareNoCase(n->_valueText, fullName) == 0 && Counts(m)) {
      if (code) *code = m;
      return 0;
    }
  }
  return kCifNoRow;
}

namespace {

// The shared start of the mandatory checks for a save-frame column.
struct MandatoryStart {
  bool found = false;      // an attribute was found
  bool hasCode = false;    // the dictionary gives a mandatory code
  CifString attribute, fullName, code;
};

// Asks the dictionary which attribute the save-frame column stands for, builds the full item name
// and looks up its mandatory code. Without a dictionary found stays false, so callers that go on
// after testing it may use the dictionary pointer.
MandatoryStart StartMandatory(CifDataBlock* dictionary, const CifCategory& c, const char* column) {
  MandatoryStart s;
  if (!dictionary) return s;
  int result = dictionary->GetIdOrItemKeyword(c._categoryName, column, &s.attribute);
  if (result != 0) return s;
  s.found = true;
  JoinCategoryItemName(c._categoryName, s.attribute, &s.fullName);
  s.fullName.ToLower();
  CifItemValue* code = nullptr;
  if (dictionary->GetMandatoryCode(s.fullName, &code) == 0 && code) {
    s.hasCode = true;
    s.code = code->_valueText;
  }
  return s;
}

void RemoveItem(CifCategory& c, int k) { c._items.DeleteAt(static_cast<unsigned int>(k), 1); }

CifString Quoted(const char* head, const CifString& name, const char* tail) {
  CifString m(head);
  m += name;
  m += tail;
  return m;
}

}  // namespace

// Replaces the save-frame columns temp.category_id and temp.name by the items they stand for. The
// mandatory code decides what happens: "no" drops the column, "implicit" uses it to supply the
// real item, and "yes" drops it and demands the real item.
void CifDataBlock::CheckIdAndItemColumns(CifDataBlock* dictionary) {
  Progress(*this, "Item name, Id, block_id is being checked ");
  if (!dictionary) return;
  if (CifCategory* datablock = CategoryNamed(*this, "datablock")) {
    int k = datablock->GetIndex("datablock_id");
    if (k >= 0) RemoveItem(*datablock, k);
  }
  const CifString categoryColumn("temp.category_id"), nameColumn("temp.name");
  for (unsigned int ci = 0; ci < _categories._count; ++ci) {
    CifCategory& c = _categories._data[ci];
    unsigned int k = 0;
    // k moves on only when the column at k stays. After a removal the next column has taken its
    // place.
    while (k < c._items._count) {
      const CifString& keyword = c._items._data[k]._keyword;
      bool frameColumn = Compare(keyword, categoryColumn) == 0 || Compare(keyword, nameColumn) == 0;
      if (!frameColumn) {
        ++k;
        continue;
      }
      // Kept apart from the item, because keyword refers into the array that the steps below
      // change.
      CifString column = keyword;
      MandatoryStart s = StartMandatory(dictionary, c, column._text);
      if (!s.found) {
        RemoveItem(c, static_cast<int>(k));
        continue;
      }
      if (!s.hasCode) {
        ++k;
        continue;
      }
      int real = c.GetIndex(s.attribute._text);
      if (CompareNoCase(s.code._text, "no") == 0) {
        RemoveItem(c, static_cast<int>(k));
      } else if (CompareNoCase(s.code._text, "implicit") == 0) {
        if (real < 0) {
          CifDataItem& item = c._items._data[k];
          // The real item is absent, so the frame column takes over its name and keeps its values.
          // GetItemInfo is called after the renaming so that it sees the new name.
          item.SetKeyword(c._categoryName._text, s.attribute._text, "");
          dictionary->GetItemInfo(&item);
          ++k;
        } else {
          CifDataItem& realItem = c._items._data[real];
          CifDataItem& frame = c._items._data[k];
          for (int r = 0; r < RowCount(realItem); ++r) {
            int status = realItem._itemValues._data[r]._status;
            if (status == kCifNotAppropriate) {
              ErrorMessage(1, -1, Quoted("Value for implicit mandatory item '", s.fullName, "' specified as n.a.")._text);
            } else if (status == kCifNull) {
              // A null cell of the real item takes the frame's value in the same row. Rows beyond
              // the end of the frame column stay null.
              if (CifItemValue* v = Cell(frame, r)) realItem.UpdateItemValue(r, v, 0);
            }
          }
          // Removed only after the loop, which still reads from the frame column.
          RemoveItem(c, static_cast<int>(k));
        }
      } else if (CompareNoCase(s.code._text, "yes") == 0) {
        RemoveItem(c, static_cast<int>(k));
        // Removing column k moves the later columns down by one: with k = 2 and real = 5 the real
        // item is now at 4.
        if (real > static_cast<int>(k)) --real;
        if (real < 0) {
          ErrorMessage(1, -1, Quoted("Value for mandatory item '", s.fullName, "' is missing")._text);
        } else {
          CifDataItem& realItem = c._items._data[real];
          for (int r = 0; r < RowCount(realItem); ++r) {
            int status = realItem._itemValues._data[r]._status;
            if (status == kCifPresent) continue;
            CifString m = Quoted("Value for mandatory item '", s.fullName,
                                 status == kCifNotAppropriate ? "' specified as an n.a. at row" : "' is missing at row");
            m += r;
            ErrorMessage(1, -1, m._text);
          }
        }
      } else {
        CifString m("Mandatory code '");
        m += s.code;
        m += "' for item '";
        m += s.fullName;
        m += "' is not recognized";
        ErrorMessage(1, -1, m._text);
        // The column stays at k, so going on would meet it again without end. The remaining
        // columns of this category are left as they are and the next category follows.
        break;
      }
    }
  }
  DropTables(*this);
  DropKeyIndexes(*this);
}

// Applies the mandatory code to a category read inside a save frame. For an implicit item the
// frame name fills in what is absent; for a required item problems are only reported and no value
// changes.
void CifCategory::AddImplicitItem(CifDataBlock* dictionary, CifDataBlock* block, const char* columnName,
                                  CifString frameName, int line) {
  if (!columnName || !block) return;
  MandatoryStart s = StartMandatory(dictionary, *this, columnName);
  if (!s.found || !s.hasCode || CompareNoCase(s.code._text, "no") == 0) return;
  int real = GetIndex(s.attribute._text);
  if (CompareNoCase(s.code._text, "implicit") == 0) {
    if (real < 0) {
      CifDataItem item;
      item.SetKeyword(_categoryName._text, s.attribute._text, "");
      int rows = CountRows();
      CifItemValue value(kCifText, 1, kCifPresent, frameName._text);
      // One value for each existing row, so the new column is as long as the category has rows.
      for (int r = 0; r < rows; ++r) item.AppendItemValue(&value);
      dictionary->GetItemInfo(&item);
      _items.Append(item);
    } else {
      CifDataItem& realItem = _items._data[real];
      // The values below are changed in place, which the stamp of the index would miss in a middle
      // row.
      DropKeyIndex(*this);
      for (int r = 0; r < RowCount(realItem); ++r) {
        CifItemValue& v = realItem._itemValues._data[r];
        if (v._status == kCifNull)
          v.UpdateItemValue(kCifText, kCifPresent, frameName._text);
        else if (v._status != kCifPresent)
          block->ErrorMessage(2, line, Quoted("Value for implicit mandatory item '", s.fullName, "' specified as n.a.")._text);
      }
    }
  } else if (CompareNoCase(s.code._text, "yes") == 0) {
    if (real < 0) {
      block->ErrorMessage(1, line, Quoted("Value for mandatory item '", s.fullName, "' is missing")._text);
    } else {
      CifDataItem& realItem = _items._data[real];
      for (int r = 0; r < RowCount(realItem); ++r) {
        int status = realItem._itemValues._data[r]._status;
        // Not applicable is reported at level 2, while other values that are not present are
        // reported at level 1.
        if (status == kCifNotAppropriate)
          block->ErrorMessage(2, line, Quoted("Value for mandatory item '", s.fullName, "' specified as n.a.")._text);
        else if (status != kCifPresent)
          block->ErrorMessage(1, line, Quoted("Value for mandatory item '", s.fullName, "' is missing")._text);
      }
    }
  } else {
    CifString m("Mandatory value '");
    m += s.code;
    m += "' of data item '";
    m += s.fullName;
    m += "' is not recognized";
    block->ErrorMessage(2, line, m._text);
  }
}

// Looks for an item of this category that comes from another dictionary than the given one.
// Returns 0 after reporting the first such item and 1 when there is none or the item or block is
// null.
int CifCategory::CheckDictionaryVersion(CifDataItem* item, CifDataBlock* block, const CifString* dictionaryName,
                                        int line) {
  if (!item || !block) return 1;
  CifString dictName = dictionaryName ? *dictionaryName : CifString();
  const CifDataItem* found = nullptr;
  if (item->_alias) {
    const CifAlias& mine = *item->_alias;
    // With no dictionary or no version there is nothing to compare, so the first item that is not
    // bookkeeping is taken as different.
    bool takeFirst = mine.dictionary._length == 0 || mine.version._length == 0;
    for (unsigned int k = 0; k < _items._count && !found; ++k) {
      const CifDataItem& x = _items._data[k];
      if (Compare(x._keyword, CifString("datablock_id")) == 0 || Compare(x._keyword, CifString("file_offset")) == 0)
        continue;
      // An item without an alias also counts as different. If both aliases name the same
      // dictionary, version 1.0 against 1.1 is enough for a report.
      if (takeFirst || !x._alias || CompareNoCase(x._alias->dictionary, mine.dictionary) != 0 ||
          CompareNoCase(x._alias->version, mine.version) != 0)
        found = &x;
    }
  } else {
    // An item without an alias conflicts with the first item that has one.
    for (unsigned int k = 0; k < _items._count && !found; ++k)
      if (_items._data[k]._alias) found = &_items._data[k];
  }
  if (!found) return 1;
  CifString m("Item name '");
  m += item->_alias ? item->_alias->aliasName : item->_name;
  m += "' exists in different dictionary '";
  if (item->_alias) {
    m += item->_alias->dictionary;
    m += "'(";
    m += item->_alias->version;
    m += ") ";
  } else {
    m += dictName;
    m += "'";
  }
  m += " from item '";
  m += found->_alias ? found->_alias->aliasName : found->_name;
  m += "' dictionary '";
  if (found->_alias) {
    m += found->_alias->dictionary;
    m += "'(";
    m += found->_alias->version;
    m += ")";
  } else {
    m += dictName;
    m += "'";
  }
  block->ErrorMessage(2, line, m._text);
  return 0;
}
