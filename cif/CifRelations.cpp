// Relation lists of the items of a data block (parents and children from the
// dictionary's item_linked, dependents from item_dependent, related items from
// item_related) and the standard uncertainties that numbers carry in
// parentheses, copied into their "associated_esd" items.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "cif/CifChecksInternal.h"
#include "cif/CifNumber.h"

using namespace cifcheck;

namespace {

// The entry of a list that names the item (ignoring case) takes the new
// entry's indexes and name; without one the new entry is appended.
template <class Entry>
void PutEntry(ReVarCifArray<Entry>& list, const CifCategoryIndex& entry) {
  for (unsigned int k = 0; k < list._count; ++k) {
    Entry& e = list._data[k];
    // Lists hold at most one entry per name through this function: a repeated link overwrites the
    // indexes and takes the newer spelling of the name.
    if (CompareNoCase(e.name, entry.name) != 0) continue;
    e.categoryIndex = entry.categoryIndex;
    e.itemIndex = entry.itemIndex;
    e.name = entry.name;
    return;
  }
  Entry fresh;
  fresh.categoryIndex = entry.categoryIndex;
  fresh.itemIndex = entry.itemIndex;
  fresh.name = entry.name;
  list.Append(fresh);
}

// An entry for the item of the block with that name or alias, or indexes -1.
CifCategoryIndex EntryFor(CifDataBlock& block, const CifString& name) {
  CifCategoryIndex e;
  std::unique_ptr<CifCategoryIndex> found(block.GetTableIndex(name._text));
  if (found) {
    e.categoryIndex = found->categoryIndex;
    e.itemIndex = found->itemIndex;
  }
  // The name stays as the caller wrote it even when an alias led to the item, so names in a list
  // can differ from the item's own name.
  e.name = name;
  return e;
}

// Rows of a dictionary table whose name column matches a key, ascending.
std::unordered_map<std::string, std::vector<int>> RowsByName(const CifDataItem& column, bool exact) {
  // Lookups must build their key with the function chosen by exact here: BuildDependentItems
  // searches with ExactKey, BuildRelatedItems with NoCaseKey.
  std::unordered_map<std::string, std::vector<int>> rows;
  for (int r = 0; r < RowCount(column); ++r) {
    const CifItemValue* v = Cell(column, r);
    if (Counts(v)) rows[exact ? ExactKey(v->_valueText) : NoCaseKey(v->_valueText)].push_back(r);
  }
  return rows;
}

}  // namespace

// Returns the number of links stored, not of new entries: a row that only overwrites an entry
// counts too, and one naming the item on both sides counts twice. A null dictionary, an index out
// of range or a missing table or column gives 0.
int CifDataBlock::AddLinkParentsAndChildren(CifDataBlock* dictionary, int category, int itemIndex) {
  if (!dictionary) return 0;
  if (category < 0 || static_cast<unsigned int>(category) >= _categories._count) return 0;
  if (itemIndex < 0 || static_cast<unsigned int>(itemIndex) >= _categories._data[category]._items._count) return 0;
  CifCategory* linked = CategoryNamed(*dictionary, "item_linked");
  if (!linked) return 0;
  int childItem = FindItem(*linked, "child_name"), parentItem = FindItem(*linked, "parent_name");
  if (childItem < 0 || parentItem < 0) return 0;
  DictionaryTables& t = Tables(*dictionary);
  // Comes before the lookups below, which read linkedByChild and linkedByParent from t.
  RefreshLinked(*dictionary, t);

  CifString n = _categories._data[category]._items._data[itemIndex]._name;
  // The key only gathers candidate rows. The Compare calls in the loop respect case and decide
  // which of them really name this item.
  std::string key = NoCaseKey(n);
  std::vector<int> rows;
  if (const std::vector<int>* r = t.linkedByChild.Find(key)) rows.insert(rows.end(), r->begin(), r->end());
  if (const std::vector<int>* r = t.linkedByParent.Find(key)) rows.insert(rows.end(), r->begin(), r->end());
  // A row found under both child and parent would otherwise be handled twice: 3, 7 and 3, 5 become
  // 3, 5, 7. Sorting brings equal rows together for unique and makes new entries follow the order
  // of the dictionary table.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  const CifDataItem& children = linked->_items._data[childItem];
  const CifDataItem& parents = linked->_items._data[parentItem];
  int made = 0;
  for (int r : rows) {
    const CifItemValue* child = Cell(children, r);
    const CifItemValue* parent = Cell(parents, r);
    // Rows ascend, so the first one that lacks a cell in either column ends the walk. Links stored
    // before it stay and are counted.
    if (!child || !parent) break;
    if (child->_status != kCifNotAppropriate && parent->_status != kCifNull && Compare(child->_valueText, n) == 0) {
      CifCategoryIndex e = EntryFor(*this, parent->_valueText);
      PutEntry(_categories._data[category]._items._data[itemIndex]._linkParents, e);
      ++made;
    }
    // Not an else: a row that names the item as its own parent gives both a parent and a child
    // entry.
    if (parent->_status != kCifNull && parent->_status != kCifNotAppropriate && Compare(parent->_valueText, n) == 0) {
      CifCategoryIndex e = EntryFor(*this, child->_valueText);
      PutEntry(_categories._data[category]._items._data[itemIndex]._linkChildren, e);
      ++made;
    }
  }
  return made;
}

// With a null dictionary the first loop adds nothing, but the links between "datablock_id" items
// and the datablock's id are still made.
void CifDataBlock::BuildParentsChildrenLinkList(CifDataBlock* dictionary) {
  for (unsigned int i = 0; i < _categories._count; ++i)
    for (unsigned int k = 0; k < _categories._data[i]._items._count; ++k)
      AddLinkParentsAndChildren(dictionary, static_cast<int>(i), static_cast<int>(k));

  CifString datablockName;
  JoinCategoryItemName("datablock", "id", &datablockName);
  int dc = FindCategory(*this, "datablock");
  int di = dc >= 0 ? _categories._data[dc].GetIndex("id") : -1;
  for (unsigned int i = 0; i < _categories._count; ++i)
    for (unsigned int j = 0; j < _categories._data[i]._items._count; ++j) {
      if (Compare(_categories._data[i]._items._data[j]._keyword, CifString("datablock_id")) != 0) continue;
      CifCategoryIndex up;
      // Without a datablock category the parent entry is kept by name alone, with both indexes -1.
      // With the category but no id item, only the item index is -1.
      up.categoryIndex = dc;
      up.itemIndex = dc >= 0 ? di : -1;
      up.name = datablockName;
      PutEntry(_categories._data[i]._items._data[j]._linkParents, up);
      // The link back is stored in the id item itself, so it needs both the category and the item
      // to exist.
      if (dc >= 0 && di >= 0) {
        CifCategoryIndex down;
        down.categoryIndex = static_cast<int>(i);
        down.itemIndex = static_cast<int>(j);
        down.name = _categories._data[i]._items._data[j]._name;
        PutEntry(_categories._data[dc]._items._data[di]._linkChildren, down);
      }
    }
}

void CifDataBlock::BuildDependentItems(CifDataBlock* dictionary) {
  if (!dictionary) return;
  CifCategory* dependent = CategoryNamed(*dictionary, "item_dependent");
  if (!dependent) return;
  int nameItem = FindItem(*dependent, "name"), dependentItem = FindItem(*dependent, "dependent_name");
  if (nameItem < 0 || dependentItem < 0) return;
  // Names must match in case here, unlike in BuildRelatedItems.
  auto byName = RowsByName(dependent->_items._data[nameItem], true);
  for (unsigned int i = 0; i < _categories._count; ++i)
    for (unsigned int j = 0; j < _categories._data[i]._items._count; ++j) {
      auto it = byName.find(ExactKey(_categories._data[i]._items._data[j]._name));
      if (it == byName.end()) continue;
      for (int r : it->second) {
        const CifItemValue* d = Cell(dependent->_items._data[dependentItem], r);
        CifCategoryIndex e;
        // A row without a usable dependent name still gets an entry, not resolved to an item, so
        // the list has one entry for each matching row.
        if (Counts(d)) e = EntryFor(*this, d->_valueText);
        e.name = d ? d->_valueText : CifString();
        // Append does not look for an equal name as PutEntry does: two rows with the same
        // dependent give two entries, and calling the method again adds them again.
        _categories._data[i]._items._data[j]._itemDependents.Append(e);
      }
    }
}

// Works in two passes. The first collects related names and moves uncertainties into their esd
// items, which can insert items. The second resolves names to indexes once the positions are
// final.
void CifDataBlock::BuildRelatedItems(CifDataBlock* dictionary) {
  if (!dictionary) return;
  CifCategory* related = CategoryNamed(*dictionary, "item_related");
  if (!related) return;
  int nameItem = FindItem(*related, "name"), relatedItem = FindItem(*related, "related_name");
  int functionItem = FindItem(*related, "function_code");
  if (nameItem < 0 || relatedItem < 0 || functionItem < 0) return;
  auto byName = RowsByName(related->_items._data[nameItem], false);
  for (unsigned int i = 0; i < _categories._count; ++i) {
    // The esd items that AddEsdDataItem inserts come right after their item
    // and are visited in turn.
    for (unsigned int j = 0; j < _categories._data[i]._items._count; ++j) {
      CifDataItem& x = _categories._data[i]._items._data[j];
      auto it = byName.find(NoCaseKey(x._name));
      if (it != byName.end())
        for (int r : it->second) {
          const CifItemValue* rel = Cell(related->_items._data[relatedItem], r);
          if (!Counts(rel)) continue;
          bool known = false;
          // The first row for a related name wins: a later row with the same name and another
          // function code is dropped. This also keeps a repeated call from adding entries twice.
          for (unsigned int k = 0; k < x._itemRelated._count && !known; ++k)
            known = CompareNoCase(x._itemRelated._data[k].name, rel->_valueText) == 0;
          if (known) continue;
          CifRelatedItem entry;
          entry.name = rel->_valueText;
          const CifItemValue* f = Cell(related->_items._data[functionItem], r);
          // A missing function code leaves the field empty, and the related item is still listed.
          if (Counts(f)) entry.functionCode = f->_valueText;
          x._itemRelated.Append(entry);
        }
      if (x._dataType != kCifInteger && x._dataType != kCifReal) continue;
      const CifRelatedItem* esd = nullptr;
      for (unsigned int k = 0; k < x._itemRelated._count && !esd; ++k)
        if (EqualNoCase(x._itemRelated._data[k].functionCode, "associated_esd")) esd = &x._itemRelated._data[k];
      if (esd) {
        // The call can insert into the item array that x and esd point into, so the name is copied
        // first and neither is used after the call.
        CifString esdName = esd->name;
        _categories._data[i].AddEsdDataItem(dictionary, this, &esdName, static_cast<int>(j));
        continue;
      }
      for (unsigned int r = 0; r < x._itemValues._count; ++r) {
        const CifString& text = x._itemValues._data[r]._valueText;
        // Any "(" is reported here, while CarriesEsd also asks for a digit after it.
        if (!std::memchr(text._text, '(', text._length)) continue;
        CifString m("Value '");
        m += text;
        m += "' of '";
        m += x._name;
        m += "' does not have 'associated_esd' related item";
        ErrorMessage(2, -1, m._text);
      }
    }
  }
  // Indexes taken during the first pass could be stale: an esd item inserted at 5 moves the former
  // item 5 to 6.
  for (unsigned int i = 0; i < _categories._count; ++i)
    for (unsigned int j = 0; j < _categories._data[i]._items._count; ++j) {
      ReVarCifArray<CifRelatedItem>& list = _categories._data[i]._items._data[j]._itemRelated;
      for (unsigned int k = 0; k < list._count; ++k) {
        std::unique_ptr<CifCategoryIndex> found(GetTableIndex(list._data[k].name._text));
        // Only a related item in the same category gets its indexes; for others the entry keeps
        // just the name and function code.
        if (found && found->categoryIndex == static_cast<int>(i)) {
          list._data[k].categoryIndex = found->categoryIndex;
          list._data[k].itemIndex = found->itemIndex;
        }
      }
    }
}

namespace {

// A "(" followed by a digit: the value carries an uncertainty.
bool CarriesEsd(const CifString& value) {
  const char* open = static_cast<const char*>(std::memchr(value._text, '(', value._length));
  // Only the first "(" counts. When it ends the text, open[1] is the terminating zero, so "12("
  // carries no uncertainty, and neither does "12(a)".
  return open && std::isdigit(static_cast<unsigned char>(open[1]));
}

// The uncertainty in parentheses after a number, in the units of the number:
// "1.23(4)" gives 0.04, "1230(40)" 40, "1.5e3(2)" 200. Empty when the value
// carries none. A text that is not a plain number keeps the digits as written.
CifString EsdText(const CifString& value) {
  if (!CarriesEsd(value)) return CifString();
  const char* text = value._text;
  const char* open = static_cast<const char*>(std::memchr(text, '(', value._length));
  const char* close = std::strchr(open + 1, ')');
  // Without a ")" the digits run to the end of the text, so "1.23(4" still gives "4".
  CifString digits(open + 1, close ? static_cast<unsigned int>(close - open - 1) : static_cast<unsigned int>(std::strlen(open + 1)), 1);
  digits.RemoveBlanks();
  double scaled;
  // The call serves as a test only. The result is built from the digits as text, so scaled is not
  // used and no rounding enters.
  if (!CifEsdFromText(text, &scaled)) return digits;
  // The number's decimals and exponent place the uncertainty's last digit.
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  int places = 0;
  if (*p == '.')
    for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p) ++places;
  // atoi reads the sign and stops at "(". For "1.5e3(2)" places is 1 - 3 = -2, for "1.5e-3(2)" it
  // is 1 + 3 = 4.
  if (*p == 'e' || *p == 'E') places -= std::atoi(p + 1);
  std::string d(digits._text);
  // Leading zeros would upset the length test below, which decides where the point goes. "004"
  // becomes "4", and zeros alone become a single "0".
  std::size_t lead = d.find_first_not_of('0');
  d = lead == std::string::npos ? "0" : d.substr(lead);
  std::string out;
  if (d == "0") {
    out = "0";
  } else if (places > 30 || places < -30) {
    // Beyond 30 places either way an exponent replaces a long run of zeros: "4" with 32 places
    // gives "4e-32".
    out = d + "e" + std::to_string(-places);
  } else if (places <= 0) {
    out = d + std::string(static_cast<std::size_t>(-places), '0');
  } else if (d.size() > static_cast<std::size_t>(places)) {
    // More digits than places, so the point falls inside them: "12.3(15)" has 1 place and gives
    // "1.5".
    out = d.substr(0, d.size() - places) + "." + d.substr(d.size() - places);
  } else {
    // Zeros fill the gap after the point: "1.234(12)" has 3 places and 2 digits, so one zero is
    // added and the result is "0.012".
    out = "0." + std::string(places - d.size(), '0') + d;
  }
  return CifString(out.c_str(), 1);
}

}  // namespace

// Leaves the measured values as they are, parentheses included. A null dictionary means the new
// item gets no dictionary information, and a null block means duplicates go unreported.
void CifCategory::AddEsdDataItem(CifDataBlock* dictionary, CifDataBlock* block, const CifString* esdName, int i) {
  if (!esdName || i < 0 || static_cast<unsigned int>(i) >= _items._count) return;
  if (_items._data[i]._dataType != kCifInteger && _items._data[i]._dataType != kCifReal) return;
  int rows = CountRows();
  // Most columns carry no uncertainty, and then nothing is made.
  bool any = false;
  for (int m = 0; m < rows && !any; ++m)
    if (const CifItemValue* measured = Cell(_items._data[i], m)) any = CarriesEsd(measured->_valueText);
  if (!any) return;
  int existing = -1;
  // The esd item may stand anywhere in the category. If found, it is filled in place and nothing
  // is inserted.
  for (unsigned int k = 0; k < _items._count && existing < 0; ++k)
    if (CompareNoCase(_items._data[k]._name, *esdName) == 0) existing = static_cast<int>(k);
  CifDataItem fresh;
  if (existing < 0) {
    fresh.SetKeyword(esdName->_text, "");
    // Must precede the making of none, which takes its type and case from what fresh holds by
    // then.
    if (dictionary) dictionary->GetItemInfo(&fresh);
    CifItemValue none(fresh._dataType, 1, fresh._case);
    fresh._itemValues.Reserve(static_cast<unsigned int>(rows));
    // One placeholder per row gives the loop below a target for every row and keeps the new column
    // as long as the category.
    for (int r = 0; r < rows; ++r) fresh.AppendItemValue(&none);
  }
  // Stays valid through the loop because _items is not changed until the insertion at the end.
  CifDataItem& esd = existing < 0 ? fresh : _items._data[existing];
  bool filled = false;
  for (int m = 0; m < rows; ++m) {
    const CifItemValue* measured = Cell(_items._data[i], m);
    CifItemValue* target = Cell(esd, m);
    // An existing esd column may be shorter than the category; rows without a cell there are
    // passed over.
    if (!measured || !target) continue;
    CifString text = EsdText(measured->_valueText);
    if (text._length == 0) continue;
    // A value already present is never overwritten. It is reported with the one in parentheses,
    // even if the two texts are equal.
    if (target->_status != kCifPresent) {
      target->UpdateItemValue(static_cast<unsigned int>(esd._dataType), kCifPresent, text._text);
      filled = true;
    } else if (block) {
      CifString w("Duplicate Values '");
      w += target->_valueText;
      w += "' and '";
      w += text;
      w += "' of item '";
      w += esd._name;
      w += "'";
      block->ErrorMessage(2, -1, w._text);
    }
  }
  // Items after i move up by one, so indexes held by a caller must be looked up again. A new
  // column in which no row was filled is discarded.
  if (existing < 0 && filled) _items.InsertAt(static_cast<unsigned int>(i) + 1, &fresh, 1);
}
