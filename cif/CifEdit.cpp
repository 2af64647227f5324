// Editing a block's rows and values under its dictionary: placing a category's
// rows into the block, inserting, replacing and deleting single values with
// the cascade to child values, and merging another block.
//
// The look-up tables a block keeps as a dictionary notice added and removed
// rows themselves; edits that change a value in place drop them.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cif/CifChecksInternal.h"
#include "cif/CifFileIo.h"
#include "cif/CifNameHash.h"

using namespace cifcheck;

namespace {

// Checks nothing, so callers test the positions first. The cascades fetch the item anew by
// position instead of keeping the reference, because an edit may move the arrays.
CifDataItem& ItemAt(CifDataBlock& b, int c, int i) { return b._categories._data[c]._items._data[i]; }

// A child link leads back to its parent through cycles of item_linked; a
// cascade deeper than this stops.
const int kMaxCascade = 256;
// Counts nested guards per thread. The delete and update cascades share it, so a chain that mixes
// both is limited as a whole.
thread_local int gCascadeDepth = 0;

struct CascadeGuard {
  bool ok;
  // The depth is tested before it is raised: at 255 the guard is ok, at 256 it is not. It is
  // raised in both cases, because the destructor lowers it in both.
  CascadeGuard() : ok(gCascadeDepth < kMaxCascade) { ++gCascadeDepth; }
  ~CascadeGuard() { --gCascadeDepth; }
};

bool SameText(const CifString& a, const CifString& b, bool caseSensitive) {
  return caseSensitive ? Compare(a, b) == 0 : CompareNoCase(a, b) == 0;
}

// The value set from the item's default when it is null or not appropriate.
void TakeDefault(CifItemValue* value, const CifDataItem& item) {
  if (!value || !item._defaultValue) return;
  if (value->_status != kCifNull && value->_status != kCifNotAppropriate) return;
  CifString text = item._defaultValue->_valueText;
  // The default's status is taken along with its text, while the value keeps its own data type.
  value->UpdateItemValue(static_cast<unsigned int>(value->_dataType), item._defaultValue->_status, text._text);
}

// InsertItemValue with the value check's look-ups done once for the item.
int InsertValue(CifDataBlock& b, CifDataBlock* dictionary, CifItemValue* value, int c, int i, int row, int verify,
                int line, const ValuePlan* plan) {
  // Checks the value, fills in a default if allowed, then inserts. The row may be the one just
  // past the last, which is how PlaceRows appends.
  if (!ValidCategory(b, c)) return kCifNoCategory;
  if (!ValidItem(b, c, i)) return kCifNoItem;
  if (verify && value) {
    if (plan && dictionary)
      VerifyWithPlan(b, dictionary, *plan, value, c, i, line);
    else
      b.VerifyItemValue(dictionary, value, c, i, line);
  }
  CifDataItem& item = ItemAt(b, c, i);
  // Only a line of -1, as Merge passes it, lets a null value turn into the item's default. With
  // any other line number nulls stay null.
  if (line == -1) TakeDefault(value, item);
  int r = item.InsertItemValue(row, value);
  // A status of 3 or more hides the insert's own result, so the caller learns of the value's state
  // although the value was already handed to the item.
  if (value && value->_status >= 3) return value->_status;
  return r;
}

int FindItemByName(CifDataBlock& b, const CifString& category, const CifString& item, int* c, int* i) {
  *c = FindCategory(b, category._text);
  // Leaves i unset when the category is not found, so callers must test the result before using
  // either position.
  if (*c < 0) return kCifNoCategory;
  *i = b._categories._data[*c].GetIndex(item._text);
  if (*i < 0) return kCifNoItem;
  return 0;
}

}  // namespace

void CifDataBlock::InsertRows(CifDataBlock* dictionary, CifCategory* category, int verify, int line) {
  // False means copy: the category and its rows remain the caller's, though its order, keys and
  // rows may be changed on the way.
  PlaceRows(dictionary, category, verify, line, false);
}

namespace {
// The first eight characters of a name as CompareNoCase orders them (upper
// case, signed, zero past the end), packed so that numbers order as names do.
std::uint64_t NameHead(const CifString& name) {
  std::uint64_t head = 0;
  for (unsigned int i = 0; i < 8; ++i) {
    int c = i < name._length ? static_cast<signed char>(std::toupper(static_cast<unsigned char>(name._text[i]))) : 0;
    // Adding 128 maps the signed range -128 to 127 onto 0 to 255, so unsigned bytes order as
    // signed characters do. "A" starts with 193 and continues with 128 for the missing second
    // character, while "AB" continues with 194, so the shorter name comes first.
    head = (head << 8) | static_cast<std::uint64_t>(static_cast<unsigned char>(c + 128));
  }
  return head;
}

}  // namespace

void CifDataBlock::PlaceAsideCategories() {
  // The name index stores positions in the list that is about to be emptied, so it cannot outlive
  // the merge.
  delete _placedAsideNames;
  _placedAsideNames = nullptr;
  const unsigned int k = _placedAside._count;
  if (k == 0) return;
  auto before = [](const CifCategory& a, const CifCategory& b) {
    return CompareNoCase(a._categoryName, b._categoryName) < 0;
  };
  // Sorted by the first characters of each name, packed into one number, and
  // by the names themselves only where those agree: the sort then stays in
  // one array instead of reaching every name's text log n times.
  struct Entry {
    std::uint64_t head;
    unsigned int index;
  };
  std::vector<Entry> entries(k);
  for (unsigned int i = 0; i < k; ++i) entries[i] = Entry{NameHead(_placedAside._data[i]._categoryName), i};
  // Stable, so categories whose names are equal stay in the order in which they were set aside.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    return before(_placedAside._data[a.index], _placedAside._data[b.index]);
  });
  std::vector<unsigned int> order(k);
  for (unsigned int i = 0; i < k; ++i) order[i] = entries[i].index;
  // One merge of two lists in name order.
  const unsigned int n = _categories._count;
  ReVarCifArray<CifCategory> merged;
  merged.Reserve(n + k);
  unsigned int i = 0, j = 0;
  while (i < n || j < k) {
    // An equal name takes the category already in place first. For A, C in place and B, D aside: A
    // goes in, then B as it comes before C, then C, and D once i has reached n. The test of j
    // comes first, so that order[j] is never read past its end.
    if (j == k || (i < n && !before(_placedAside._data[order[j]], _categories._data[i])))
      merged.Adopt(_categories._data[i++]);
    else
      merged.Adopt(_placedAside._data[order[j++]]);
  }
  // What Adopt left behind is removed from both lists before the merged categories move back.
  // Category positions found before this call may no longer fit.
  _placedAside.DeleteAt(0, k);
  _categories.DeleteAt(0, n);
  _categories.Reserve(n + k);
  for (unsigned int m = 0; m < merged._count; ++m) _categories.Adopt(merged._data[m]);
}

// Ends in one of three ways: rows appended to a category of the same name, a new category kept
// aside for a later merge, or a new category put in at its place in name order. With takeOver a
// new category is adopted and not copied.
void CifDataBlock::PlaceRows(CifDataBlock* dictionary, CifCategory* category, int verify, int line, bool takeOver) {
  if (!category || category->_items._count == 0) return;
  // Checked values are addressed by their category's position in _categories, so a read that
  // checks places its categories at once.
  const bool deferring = _deferPlacing && !(verify && dictionary);
  std::uint64_t nameHash = 0;
  if (deferring) {
    const CifString& name = category->_categoryName;
    nameHash = CifLowerHash(name._text, name._length);
    auto sameName = [&](int i) {
      const CifString& aside = _placedAside._data[i]._categoryName;
      return CifSameLower(aside._text, aside._length, name._text, name._length);
    };
    // A category kept aside meets more rows: the list is put in order first.
    if (_placedAsideNames && _placedAsideNames->Find(nameHash, sameName) >= 0) PlaceAsideCategories();
  }
  // Searched after the list may have been put in order above, which shifts positions. The result
  // is a place to insert whether or not the name is there, hence the comparison that follows.
  int p = GetInsertIndex(category->_categoryName._text);
  bool existing = static_cast<unsigned int>(p) < _categories._count &&
                  CompareNoCase(_categories._data[p]._categoryName, category->_categoryName) == 0;
  // A block that serves as its own dictionary gets no keys built and no key checks while it is
  // being filled.
  const bool ownDictionary = dictionary == this;
  const bool checking = verify && dictionary;
  // Rows that repeat a key are merged (and said to be) only when the read checks.
  if (existing && !ownDictionary && checking) {
    // Both sides are checked against the keys of the category in place, the incoming rows first.
    category->CheckKeys(category, &_categories._data[p]._keys, this, line);
    category->CheckKeys(&_categories._data[p], &_categories._data[p]._keys, this, line);
  }

  if (existing) {
    CifCategory& target = _categories._data[p];
    // Counted after the key checks, as these may merge rows. n is the row at which the incoming
    // values begin.
    int n = target.CountRows();
    // The key index just used by the key checks learns the appended rows.
    const bool indexed = !ownDictionary && KeyIndexFits(target);
    // One mark per column of the target; a column appended below adds its own, so the marks stay
    // in step with the items. Columns still unmarked at the end had no incoming values.
    std::vector<char> flagged(target._items._count, 0);
    for (unsigned int k = 0; k < category->_items._count; ++k) {
      CifDataItem& incoming = category->_items._data[k];
      int f = target.GetIndex(incoming._keyword._text);
      if (f < 0) {
        _categories._data[p]._items.Append(incoming);
        int added = static_cast<int>(_categories._data[p]._items._count) - 1;
        flagged.push_back(1);
        // n null values ahead of the incoming ones; the fill values are all
        // alike, so each goes in at its final row instead of at row 0.
        for (int r = 0; r < n; ++r) {
          // With 3 rows in place and 2 incoming values x, y, the column grows from x, y to three
          // nulls followed by x, y. The incoming values end up at rows 3 and 4, level with the
          // other columns.
          CifItemValue fill(kCifText, 1, 1);
          InsertValue(*this, dictionary, &fill, p, added, r, verify, line, nullptr);
        }
        continue;
      }
      flagged[f] = 1;
      ValuePlan plan;
      // Made once per column, so the dictionary look-ups are not repeated for each value.
      if (checking) plan = PlanFor(*dictionary, _categories._data[p]._items._data[f]);
      for (unsigned int r = 0; r < incoming._itemValues._count; ++r)
        InsertValue(*this, dictionary, &incoming._itemValues._data[r], p, f, n + static_cast<int>(r), verify,
                    _valueLines ? _valueLines->LineOf(k, r, line) : line, checking ? &plan : nullptr);
    }
    // Columns the incoming category lacks get one null per incoming row, at rows n to n + k - 1,
    // so the columns of the category keep equal length.
    int k = category->CountRows();
    for (unsigned int x = 0; x < _categories._data[p]._items._count; ++x) {
      if (flagged[x]) continue;
      for (int t = 0; t < k; ++t) {
        CifItemValue fill(kCifText, 1, 1);
        InsertValue(*this, dictionary, &fill, p, static_cast<int>(x), n + t, verify, line, nullptr);
      }
    }
    // The index is extended from row n only if it fitted the rows before; otherwise it is dropped.
    if (indexed)
      ExtendKeyIndex(_categories._data[p], n);
    else
      DropKeyIndex(_categories._data[p]);
    return;
  }

  // Remembers the order of arrival, which the placing by name would lose.
  category->_order = static_cast<int>(_categories._count);
  if (!ownDictionary) {
    if (dictionary) {
      // The list returned is owned here and freed at the end of the block. A null list leaves the
      // keys the category came with.
      std::unique_ptr<ReVarCifArray<CifString>> keys(dictionary->BuildCategoryKeys(category->_categoryName));
      if (keys) {
        category->_keys.DeleteAt(0, category->_keys._count);
        for (unsigned int k = 0; k < keys->_count; ++k) category->_keys.Append(keys->_data[k]);
      }
    }
    if (checking) category->CheckKeys(category, &category->_keys, this, line);
  }
  if (deferring) {
    // Categories aside have arrived too but are not yet counted in _categories: with 5 placed and
    // 2 aside, the next one gets 7.
    category->_order += static_cast<int>(_placedAside._count);
    if (!_placedAsideNames) _placedAsideNames = new CifHashIndex;
    // Has to come before Adopt: the present count is the position the category is about to take.
    _placedAsideNames->Insert(nameHash, static_cast<int>(_placedAside._count));
    if (takeOver) {
      _placedAside.Adopt(*category);
    } else {
      // Adopt takes the contents of what it is given, so a copy is offered when the category is to
      // stay the caller's.
      CifCategory copy(*category);
      _placedAside.Adopt(copy);
    }
    return;
  }
  if (takeOver)
    _categories.AdoptAt(static_cast<unsigned int>(p), *category);
  else
    _categories.InsertAt(static_cast<unsigned int>(p), category, 1);
  // Values are checked after placing, since the check needs the final category position p.
  if (!checking) return;
  CifCategory& placed = _categories._data[p];
  int rows = placed.CountRows();
  for (unsigned int k = 0; k < placed._items._count; ++k) {
    ValuePlan plan = PlanFor(*dictionary, _categories._data[p]._items._data[k]);
    for (int r = 0; r < rows; ++r) {
      // Rows past a shorter column hold no value there and are skipped.
      CifItemValue* v = Cell(_categories._data[p]._items._data[k], r);
      if (v)
        VerifyWithPlan(*this, dictionary, plan, v, p, static_cast<int>(k),
                       _valueLines ? _valueLines->LineOf(k, static_cast<unsigned int>(r), line) : line);
    }
  }
}

int CifDataBlock::InsertItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item, int row,
                                  int verify, int line) {
  return InsertValue(*this, dictionary, value, category, item, row, verify, line, nullptr);
}

int CifDataBlock::InsertItemValue(CifDataBlock* dictionary, CifItemValue* value, CifString category, CifString item,
                                  int row, int verify, int line) {
  int c, i;
  int found = FindItemByName(*this, category, item, &c, &i);
  if (found) return found;
  return InsertItemValue(dictionary, value, c, i, row, verify, line);
}

int CifDataBlock::DeleteItemValue(int category, int item, int row, int childMode) {
  if (!ValidCategory(*this, category)) return kCifNoCategory;
  if (!ValidItem(*this, category, item)) return kCifNoItem;
  // The children are handled while the parent's value is still in its row, because the cascade
  // reads that value to find them. Mode 0 leaves them alone.
  int e = childMode == 0 ? 0 : CheckChildrenItemValueBeforeDelete(category, item, row, childMode);
  int d = ItemAt(*this, category, item).DeleteItemValue(row);
  DropTables(*this);
  DropKeyIndex(_categories._data[category]);
  // A result of the cascade goes before that of the deletion itself.
  return e ? e : d;
}

int CifDataBlock::DeleteItemValue(CifString category, CifString item, int row, int childMode) {
  int c, i;
  int found = FindItemByName(*this, category, item, &c, &i);
  if (found) return found;
  return DeleteItemValue(c, i, row, childMode);
}

int CifDataBlock::CheckChildrenItemValueBeforeDelete(int category, int item, int row, int childMode) {
  if (!ValidItem(*this, category, item)) return 0;
  CascadeGuard guard;
  if (!guard.ok) return 0;
  // A row that is missing, failed, null or not appropriate has no value a child could refer to, so
  // the cascade ends there.
  const CifItemValue* current = Cell(ItemAt(*this, category, item), row);
  if (!current || current->_status >= kCifFailedAccess || current->_status == kCifNull ||
      current->_status == kCifNotAppropriate)
    return 0;
  CifItemValue value(*current);  // the cascade may move the column
  if (ItemValueExist(&value, category, item)) return 0;
  bool caseSensitive = ItemAt(*this, category, item)._case;
  std::vector<CifCategoryIndex> children;
  // The links are copied out first, as the deletions in the loop below may change the arrays they
  // live in.
  const ReVarCifArray<CifCategoryIndex>& links = ItemAt(*this, category, item)._linkChildren;
  for (unsigned int k = 0; k < links._count; ++k) children.push_back(links._data[k]);
  int result = 0;
  for (const CifCategoryIndex& child : children) {
    // A link that no longer leads to an item of the block is skipped.
    if (!ValidItem(*this, child.categoryIndex, child.itemIndex)) continue;
    int count = RowCount(ItemAt(*this, child.categoryIndex, child.itemIndex));
    for (int j = 0; j < count; ++j) {
      CifItemValue* cv = Cell(ItemAt(*this, child.categoryIndex, child.itemIndex), j);
      if (!cv || cv->_status != kCifPresent) continue;
      if (result == 0) result = kCifParentChanged;
      if (!SameText(cv->_valueText, value._valueText, caseSensitive)) continue;
      // Mode 1 keeps the child's row and only marks its value. Other modes delete it through
      // DeleteItemValue, which carries the cascade on to the child's own children.
      if (childMode == 1)
        cv->SetDataStatus(kCifParentChanged);
      else
        DeleteItemValue(child.categoryIndex, child.itemIndex, j, childMode);
    }
  }
  return result;
}

int CifDataBlock::UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item, int row,
                                  int childMode) {
  if (!ValidCategory(*this, category)) return kCifNoCategory;
  if (!ValidItem(*this, category, item)) return kCifNoItem;
  int result = 0;
  if (childMode != 0) {
    CascadeGuard guard;
    // The default goes in before the check, so the check sees the value that will be written.
    TakeDefault(value, ItemAt(*this, category, item));
    if (value) VerifyItemValue(dictionary, value, category, item, 0);
    const CifItemValue* current = Cell(ItemAt(*this, category, item), row);
    int h = current ? static_cast<int>(current->_status) : static_cast<int>(kCifNoRow);
    // Keeps the former value, because the cascade compares child values with it and may itself
    // alter the row.
    CifItemValue old;
    if (current) old.Copy(*current);
    result = CheckChildrenItemValueBeforeDelete(category, item, row, childMode);
    // When the depth limit is reached, the children are left out, but the row's own value is still
    // written below.
    if (guard.ok && h < kCifFailedAccess && h != kCifNull && h != kCifNotAppropriate) {
      bool caseSensitive = ItemAt(*this, category, item)._case;
      std::vector<CifCategoryIndex> children;
      const ReVarCifArray<CifCategoryIndex>& links = ItemAt(*this, category, item)._linkChildren;
      for (unsigned int k = 0; k < links._count; ++k) children.push_back(links._data[k]);
      for (const CifCategoryIndex& child : children) {
        if (!ValidItem(*this, child.categoryIndex, child.itemIndex)) continue;
        int count = RowCount(ItemAt(*this, child.categoryIndex, child.itemIndex));
        for (int j = 0; j < count; ++j) {
          CifItemValue* cv = Cell(ItemAt(*this, child.categoryIndex, child.itemIndex), j);
          if (!cv || cv->_status >= kCifFailedAccess || cv->_status == kCifNull || cv->_status == kCifNotAppropriate)
            continue;
          if (!SameText(cv->_valueText, old._valueText, caseSensitive)) continue;
          if (ItemValueExist(&old, category, item)) continue;
          if (childMode == 2)
            UpdateItemValue(dictionary, value, child.categoryIndex, child.itemIndex, j, 2);
          else
            cv->SetDataStatus(kCifParentChanged);
        }
      }
    }
  }
  int u = ItemAt(*this, category, item).UpdateItemValue(row, value, 0);
  DropTables(*this);
  // Drops the key indexes of all categories, not just this one, because the cascade may have
  // changed values in others.
  DropKeyIndexes(*this);
  return result ? result : u;
}

int CifDataBlock::UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value, CifString category, CifString item,
                                  int row, int childMode) {
  int c, i;
  int found = FindItemByName(*this, category, item, &c, &i);
  if (found) return found;
  return UpdateItemValue(dictionary, value, c, i, row, childMode);
}

void CifDataBlock::Merge(CifDataBlock* dictionary, CifDataBlock* other) {
  // Blocks with different dictionary indexes are not merged, and nothing is reported.
  if (!other || other->_dictionaryIndex != _dictionaryIndex) return;
  if (other == this) {
    // Merged with itself, the block would grow the very arrays the loops run over. The snapshot
    // gives them a fixed source and also stands in as dictionary if the block was its own.
    CifDataBlock snapshot(*this);
    Merge(dictionary == this ? &snapshot : dictionary, &snapshot);
    return;
  }
  for (unsigned int k = 0; k < other->_categories._count; ++k) {
    // InsertRows may set the order and keys of the category it is given, so it works on a copy and
    // the other block stays as it was.
    CifCategory incoming(other->_categories._data[k]);
    InsertRows(dictionary, &incoming, 0, -1);
  }
  // Taken before the other block's constructs are appended. With 4 constructs here, index 2 of the
  // other block becomes 6, where that construct will stand. An index of -1 means none and is not
  // shifted.
  int shift = static_cast<int>(_constructs._count);
  for (unsigned int k = 0; k < other->_nameAttributes._count; ++k) {
    CifNameAttribute copy(other->_nameAttributes._data[k]);
    if (copy._constructIndex != -1) copy._constructIndex += shift;
    _nameAttributes.Append(copy);
  }
  for (unsigned int k = 0; k < other->_constructs._count; ++k) _constructs.Append(other->_constructs._data[k]);
  for (unsigned int k = 0; k < other->_errors._count; ++k) _errors.Append(other->_errors._data[k]);
  for (unsigned int k = 0; k < other->_warnings._count; ++k) _warnings.Append(other->_warnings._data[k]);
}
