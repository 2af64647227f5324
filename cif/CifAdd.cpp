// Adding structure to a data block under its dictionary: category keys, new
// categories, rows of null values and new columns.

#include <cstring>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"

namespace {
// Category and item names are matched without regard to case.
bool SameName(const CifString& a, const char* b) { return CompareNoCase(a._text, b) == 0; }
}  // namespace

// Called on the dictionary block: selects the category_key rows whose id is the category and
// returns their item names without the category prefix. The caller deletes the list. Null comes
// back only for the datablock category when no key table was obtained; other categories get at
// least datablock_id.
ReVarCifArray<CifString>* CifDataBlock::BuildCategoryKeys(CifString category) {
  ReVarCifArray<CifString>* list = nullptr;
  CifCategory* keys = nullptr;
  // A block without category_key (every data block read without a dictionary)
  // answers at once: a join over a missing table is empty anyway.
  if (GetIndex("category_key") >= 0) {
    // The lookup uses a lower-case copy, so the caller's capitals do not matter for the id.
    CifString lower(category._text, category._length, 1);
    lower.ToLower();
    CifItemValue value(0, lower);
    keys = GetItemAttribute(&value, "id", "category_key", "name");
  }
  if (keys) {
    list = new ReVarCifArray<CifString>;
    int column = keys->GetIndex("_category_key.name");
    // Covers the leading underscore and the dot around the category name: for atom_site, 9 + 2 =
    // 11 characters go, and "_atom_site.id" leaves "id".
    unsigned int skip = category._length + 2;
    int rows = keys->CountRows();
    for (int r = 0; column >= 0 && r < rows; ++r) {
      CifItemValue* v = nullptr;
      // Rows without a present name give no key.
      if (keys->_items[static_cast<unsigned int>(column)].GetItemValue(r, &v) != kCifPresent) continue;
      const CifString& text = v->_valueText;
      // A name shorter than the prefix yields an empty key; without the limit the unsigned length
      // below would wrap around.
      unsigned int from = skip < text._length ? skip : text._length;
      list->Append(CifString(text._text + from, text._length - from, 1));
    }
    delete keys;
  }
  // The datablock category is identified by its own id, so it gets no datablock_id key.
  if (!SameName(category, "datablock")) {
    if (!list) list = new ReVarCifArray<CifString>;
    list->Append(CifString("datablock_id", 1));
  }
  return list;
}

// Refuses a name the block already has or the dictionary lacks, then builds the category in a
// local object and appends it complete with its block column and keys. The result points at the
// element inside _categories, so the caller must not delete it.
CifCategory* CifDataBlock::AddCategory(CifDataBlock* dictionary, const char* name) {
  if (!name) return nullptr;
  int p = GetInsertIndex(name);
  // The insert index can equal the count, so the bound is tested before the subscript.
  if (p < static_cast<int>(_categories._count) && SameName(_categories[static_cast<unsigned int>(p)]._categoryName, name)) {
    CifString m("Category name '", 1);
    m += name;
    m += "' already exists in the current datablock '";
    m += _datablockName;
    m += "'";
    ErrorMessage(1, -1, m._text);
    return nullptr;
  }
  // A missing dictionary, or one without category.id, gives null with no message, unlike the two
  // name errors.
  if (!dictionary) return nullptr;
  int c = dictionary->GetIndex("category");
  if (c < 0 || dictionary->_categories[static_cast<unsigned int>(c)].GetIndex("id") < 0) return nullptr;
  CifItemValue wanted(0, CifString(name, 1));
  if (!dictionary->ItemValueExist(&wanted, "category", "id")) {
    CifString m("Category name '", 1);
    m += name;
    m += "' does not exist in dictionary '";
    m += dictionary->_datablockName;
    m += "'";
    ErrorMessage(1, -1, m._text);
    return nullptr;
  }
  CifCategory fresh;
  fresh.SetCategoryName(name);
  // Counts from 1: a category added to a block that holds two gets 3.
  fresh._order = static_cast<int>(_categories._count) + 1;
  // The category name must be set by now, because AddDataItem joins it with the bare item name.
  fresh.AddDataItem(dictionary, this, SameName(fresh._categoryName, "datablock") ? "id" : "datablock_id");
  if (ReVarCifArray<CifString>* keys = dictionary->BuildCategoryKeys(fresh._categoryName)) {
    for (unsigned int k = 0; k < keys->_count; ++k) fresh._keys.Append((*keys)[k]);
    delete keys;
  }
  _categories.Append(fresh);
  return &_categories[_categories._count - 1];
}

// Appends one value to each column, which keeps the columns equally long. An index outside the
// block gives -1 and changes nothing.
int CifDataBlock::AddRow(int category) {
  if (category < 0 || static_cast<unsigned int>(category) >= _categories._count) return -1;
  CifCategory& c = _categories[static_cast<unsigned int>(category)];
  bool isDatablock = SameName(c._categoryName, "datablock");
  for (unsigned int i = 0; i < c._items._count; ++i) {
    CifDataItem& item = c._items[i];
    // The column that names the block is filled with the block's own name, since a null there
    // would leave the row tied to no block.
    bool blockColumn = isDatablock ? SameName(item._keyword, "id") : SameName(item._keyword, "datablock_id");
    if (blockColumn) {
      CifItemValue v(item._dataType, item._case, kCifPresent, _datablockName._text);
      item.AppendItemValue(&v);
    } else {
      CifItemValue v(item._dataType, item._structureNumValue, item._case);
      item.AppendItemValue(&v);
    }
  }
  return static_cast<int>(c._items._count) - 1;
}

CifDataItem* CifDataBlock::AddDataItem(CifDataBlock* dictionary, int category, const char* name) {
  if (category < 0 || static_cast<unsigned int>(category) >= _categories._count) return nullptr;
  CifDataItem* item = _categories[static_cast<unsigned int>(category)].AddDataItem(dictionary, this, name);
  // The relation lists are rebuilt even when nothing was added; the item is
  // found again afterwards by its place, the last of the category.
  int index = item ? static_cast<int>(_categories[static_cast<unsigned int>(category)]._items._count) - 1 : -1;
  // All three lists are derived from the dictionary, so without one they are left alone.
  if (dictionary) {
    BuildParentsChildrenLinkList(dictionary);
    BuildDependentItems(dictionary);
    BuildRelatedItems(dictionary);
  }
  if (index < 0) return nullptr;
  CifCategory& c = _categories[static_cast<unsigned int>(category)];
  return static_cast<unsigned int>(index) < c._items._count ? &c._items[static_cast<unsigned int>(index)] : nullptr;
}

// ---- columns of a category ----

namespace {
// Shared by the two filling overloads below. A column that already exists is left as it is,
// without a message and without being refilled.
void AddFilledItem(CifCategory& c, CifDataBlock* dictionary, const char* itemPart, CifItemValue& fill) {
  if (!itemPart || c.GetIndex(itemPart) >= 0) return;
  CifDataItem item;
  item.SetKeyword(c._categoryName._text, itemPart, "");
  // The keyword is set first because the item is all that GetItemInfo is given to find the entry
  // by.
  if (dictionary) dictionary->GetItemInfo(&item);
  // Counted before the column joins the category, so it matches the others: with three rows, fill
  // is appended three times.
  int rows = c.CountRows();
  item._itemValues.Reserve(static_cast<unsigned int>(rows));
  for (int r = 0; r < rows; ++r) item.AppendItemValue(&fill);
  c._items.Adopt(item);  // moved in: a column of a large loop is not copied
}
}  // namespace

// Puts the same text in every row. Unlike the overload that takes a block, it does not require the
// name to be in the dictionary.
void CifCategory::AddDataItem(CifDataBlock* dictionary, const char* itemPart, CifString text) {
  CifItemValue fill(0, text);
  AddFilledItem(*this, dictionary, itemPart, fill);
}

void CifCategory::AddDataItem(CifDataBlock* dictionary, const char* itemPart, long number) {
  CifItemValue fill(number);
  AddFilledItem(*this, dictionary, itemPart, fill);
}

// Resolves the name to a full item name, refuses unknown and duplicate items, and appends a column
// of nulls as long as the existing ones. Errors are reported through block; when it is null the
// refusal is silent.
CifDataItem* CifCategory::AddDataItem(CifDataBlock* dictionary, CifDataBlock* block, const char* name) {
  if (!name) return nullptr;
  CifString full;
  CifString alias;
  bool dotted = std::strchr(name, '.') != nullptr;
  int found = dictionary ? dictionary->_nameAttributes.GetIndex(name) : -1;
  bool known = false;
  // A bare name not found as given is tried again joined to the category name. A dotted name gets
  // no second try and is refused below.
  if (found < 0 && !dotted) {
    JoinCategoryItemName(_categoryName._text, name, &full);
    bool isDatablock = SameName(_categoryName, "datablock");
    // The block column is accepted even without a dictionary; no other name is.
    if ((isDatablock && CompareNoCase(name, "id") == 0) || (!isDatablock && CompareNoCase(name, "datablock_id") == 0))
      known = true;
    else
      known = dictionary && dictionary->_nameAttributes.GetIndex(full._text) >= 0;
  } else if (found >= 0) {
    // An undotted name found as it stands is kept as the alias, while the dictionary's own name
    // becomes the full one.
    if (!dotted) alias = CifString(name, 1);
    full = dictionary->_nameAttributes[static_cast<unsigned int>(found)]._name;
    known = true;
  }
  if (!known) {
    if (block) {
      CifString m("Add new column error: Item name '", 1);
      m += name;
      m += "' does not exist in dictionary '";
      m += dictionary ? dictionary->_datablockName : CifString();
      m += "'";
      block->ErrorMessage(1, -1, m._text);
    }
    return nullptr;
  }
  // The resolved name is compared, so a bare, dotted or alias spelling of a column already here is
  // caught.
  for (unsigned int i = 0; i < _items._count; ++i) {
    if (CompareNoCase(_items[i]._name, full) != 0) continue;
    if (block) {
      CifString m("Add new column error: Item name '", 1);
      m += name;
      m += "' exists in the current category '";
      m += _categoryName;
      m += "'";
      block->ErrorMessage(1, -1, m._text);
    }
    return nullptr;
  }
  CifDataItem item;
  item.SetKeyword(full._text, alias._text);
  if (dictionary) dictionary->GetItemInfo(&item);
  int rows = CountRows();
  item._itemValues.Reserve(static_cast<unsigned int>(rows));
  CifItemValue none(1, 1, 1);
  for (int r = 0; r < rows; ++r) item.AppendItemValue(&none);
  // The new column goes last, and CifDataBlock::AddDataItem relies on that place to find it again.
  // The pointer returned is to the array's element, as the local item ends here.
  _items.Append(item);
  return &_items[_items._count - 1];
}
