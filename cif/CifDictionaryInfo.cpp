// Per-item questions answered by a dictionary block once its name index
// exists: the attributes an item takes from the dictionary, the dictionary's
// name of an alias, default values, the identifier item of a category, the
// structure of structured items, and the dictionary's title and version.

#include <cstring>

#include "cif/CifChecksInternal.h"
#include "cif/CifNumber.h"

using namespace cifcheck;

namespace {

CifNameAttribute* RecordNamed(CifDataBlock& dictionary, const char* name) {
  // The pointer leads into the name index of the block and holds only until that index is changed
  // or rebuilt.
  int i = dictionary._nameAttributes.GetIndex(name);
  return i < 0 ? nullptr : &dictionary._nameAttributes._data[i];
}

// First item_type_list row whose code equals the text (ignoring case), or -1.
int TypeListRow(CifDataBlock& dictionary, const char* code) {
  CifCategory* c = CategoryNamed(dictionary, "item_type_list");
  int codeItem = c ? FindItem(*c, "code") : -1;
  // A missing table or column gives the same -1 as a code that is not there.
  if (codeItem < 0) return -1;
  const CifDataItem& codes = c->_items._data[codeItem];
  for (int r = 0; r < RowCount(codes); ++r)
    if (CompareNoCase(codes._itemValues._data[r]._valueText._text, code) == 0) return r;
  return -1;
}

CifString* FirstValueText(CifDataBlock& block, const char* category, const char* item) {
  CifCategory* c = CategoryNamed(block, category);
  if (!c || c->CountRows() == 0) return nullptr;
  int k = FindItem(*c, item);
  // The column is tested as well as the category, because a column may be shorter than its
  // category's row count. The result points into the table itself: the caller must not delete it,
  // and a change made through it changes the block.
  if (k < 0 || c->_items._data[k]._itemValues._count == 0) return nullptr;
  return &c->_items._data[k]._itemValues._data[0]._valueText;
}

// EqualNoCase for a keyword met on every item: a keyword shorter than the
// word cannot equal it, and its text is then not read.
bool KeywordIs(const CifString& keyword, const char* word) {
  return keyword._length >= std::strlen(word) && EqualNoCase(keyword, word);
}

bool IsFrameColumn(const CifString& keyword) {
  return EqualNoCase(keyword, "temp.category_id") || EqualNoCase(keyword, "temp.name");
}

}  // namespace

// With null in place of the rows, each item that needs a type row has it searched for on the spot.
void CifDataBlock::GetItemInfo(CifDataItem* item) { GetItemInfo(item, nullptr); }

void CifDataBlock::TypeListRows(int rows[3]) {
  // The positions must match the variable which in GetItemInfo: 0 for "code", 1 for "idname", 2
  // for "name". Calling this once and passing the array on saves a scan of item_type_list per
  // item.
  rows[0] = TypeListRow(*this, "code");
  rows[1] = TypeListRow(*this, "idname");
  rows[2] = TypeListRow(*this, "name");
}

// The name index is asked first, and a record found there settles the matter. Items without a
// record get attributes only if their keyword is one of four known ones; any other item is left
// unchanged.
void CifDataBlock::GetItemInfo(CifDataItem* item, const int* typeListRows) {
  if (!item) return;
  if (CifNameAttribute* rec = RecordNamed(*this, item->_name._text)) {
    // The cast picks the Copy of the base class, which CifDataItem's own Copy hides. Only the
    // dictionary attributes are taken over; the column's values and links stay.
    static_cast<CifNameAttribute&>(*item).Copy(*rec);
    // Read after the copy, because the alias list now comes from the dictionary's record. The
    // first alias with the same name, ignoring case, supplies dictionary and version.
    if (item->_alias && item->_aliasNames)
      for (unsigned int k = 0; k < item->_aliasNames->_count; ++k) {
        const CifAlias& a = item->_aliasNames->_data[k];
        if (CompareNoCase(a.aliasName, item->_alias->aliasName) != 0) continue;
        item->_alias->dictionary = a.dictionary;
        item->_alias->version = a.version;
        break;
      }
    return;
  }
  const CifString& keyword = item->_keyword;
  if (KeywordIs(keyword, "file_offset")) {
    item->_dataType = kCifInteger;
    // The construct index is borrowed from the first record of integer type. Without such a record
    // the item is still an integer and its construct index stays as it was.
    for (unsigned int k = 0; k < _nameAttributes._count; ++k)
      if (_nameAttributes._data[k]._dataType == kCifInteger) {
        item->_constructIndex = _nameAttributes._data[k]._constructIndex;
        break;
      }
    return;
  }
  const char* code = nullptr;
  int which = 0;
  if (KeywordIs(keyword, "datablock_id")) {
    code = "code";
  } else if (KeywordIs(keyword, "temp.category_id")) {
    code = "idname";
    which = 1;
  } else if (KeywordIs(keyword, "temp.name")) {
    code = "name";
    which = 2;
  }
  if (!code) return;
  // Case and type are set even when no row of item_type_list is found; only the construct index
  // depends on the row.
  item->_case = 0;
  item->_dataType = kCifText;
  // The rows passed in may hold -1 for a code the dictionary lacks, so the test below serves both
  // sources.
  int row = typeListRows ? typeListRows[which] : TypeListRow(*this, code);
  if (row >= 0) item->_constructIndex = row;
}

// With no name or no record, out comes back untouched, which may be null. Only a hit with a null
// out allocates a string, and the caller then owns it.
CifString* CifDataBlock::GetItemNameFromAlias(CifString* name, CifString* out) {
  if (!name) return out;
  CifNameAttribute* rec = RecordNamed(*this, name->_text);
  if (!rec) return out;
  if (!out) out = new CifString;
  *out = rec->_name;
  return out;
}

CifItemValue* CifDataBlock::GetItemDefaultValue(CifString name) {
  CifNameAttribute* rec = RecordNamed(*this, name._text);
  // The value still belongs to the record, so the caller must not delete it. Null means either an
  // unknown name or a name without a default.
  return rec ? rec->_defaultValue : nullptr;
}

CifAlias* CifDataBlock::GetItemAliasName(int category, int item, const CifString* dictionary,
                                         const CifString* version) {
  if (category < 0 || static_cast<unsigned int>(category) >= _categories._count) return nullptr;
  CifCategory& c = _categories._data[category];
  if (item < 0 || static_cast<unsigned int>(item) >= c._items._count) return nullptr;
  return c._items._data[item].GetItemAliasName(dictionary, version);
}

// Answers which item of the category plays the part of the keyword. A result of 0 means found;
// otherwise the code tells a missing table, a missing column and a missing row apart, and out is
// not written. A caller may pass a null out to ask only whether there is an answer.
int CifDataBlock::GetIdOrItemKeyword(CifString category, const char* keyword, CifString* out) {
  if (!keyword) return kCifNoRow;
  // The two categories that hold the ids and names themselves are answered directly, with no need
  // for item_linked. These comparisons respect case, unlike those further down.
  if (std::strcmp(category._text, "category") == 0 && std::strcmp(keyword, "temp.category_id") == 0) {
    if (out) *out = "id";
    return 0;
  }
  if (std::strcmp(category._text, "item") == 0 && std::strcmp(keyword, "temp.name") == 0) {
    if (out) *out = "name";
    return 0;
  }
  CifCategory* linked = CategoryNamed(*this, "item_linked");
  if (!linked) return kCifNoCategory;
  int childItem = FindItem(*linked, "child_name"), parentItem = FindItem(*linked, "parent_name");
  if (childItem < 0 || parentItem < 0) return kCifNoItem;
  bool categoryId = CompareNoCase(keyword, "temp.category_id") == 0;
  bool itemName = CompareNoCase(keyword, "temp.name") == 0;
  if (!categoryId && !itemName) return kCifNoRow;
  DictionaryTables& t = Tables(*this);
  // Runs before the search below, which reads the rows of item_linked grouped by the category of
  // the child.
  RefreshLinked(*this, t);
  const std::vector<int>* rows = t.linkedByChildCategory.Find(NoCaseKey(category));
  if (!rows) return kCifNoRow;
  const CifDataItem& children = linked->_items._data[childItem];
  const CifDataItem& parents = linked->_items._data[parentItem];
  for (int r : *rows) {
    const CifItemValue* child = Cell(children, r);
    const CifItemValue* parent = Cell(parents, r);
    if (!Counts(child) || !Counts(parent)) continue;
    // The parent decides, the child gives the answer. For category item_type and keyword
    // temp.name, a row with child _item_type.name and parent _item.name matches, and the text
    // after the dot, "name", goes to out.
    bool wanted = categoryId ? EqualNoCase(parent->_valueText, "_category.id") : EqualNoCase(parent->_valueText, "_item.name");
    if (!wanted) continue;
    const char* dot = std::strchr(child->_valueText._text, '.');
    // A child name without a dot still counts as found, with an empty text.
    if (out) *out = dot ? dot + 1 : "";
    return 0;
  }
  return kCifNoRow;
}

void CifDataBlock::GetItemStructureInfo(CifDataItem* item, CifString category) {
  if (!item) return;
  // The name to look up depends on the column: the two frame columns use the category's own id or
  // name item, datablock_id a fixed name, and the rest the item's full name.
  CifString lookup;
  if (IsFrameColumn(item->_keyword)) {
    CifString part;
    if (GetIdOrItemKeyword(category, item->_keyword._text, &part) != 0) part = "";
    JoinCategoryItemName(category, part, &lookup);
    lookup.ToLower();
  } else if (EqualNoCase(item->_keyword, "datablock_id")) {
    JoinCategoryItemName("datablock", "id", &lookup);
  } else {
    lookup = item->_name;
  }
  CifCategory* structure = CategoryNamed(*this, "item_structure");
  CifCategory* list = CategoryNamed(*this, "item_structure_list");
  if (!structure || !list) return;
  int name = FindItem(*structure, "name"), code = FindItem(*structure, "code");
  int organization = FindItem(*structure, "organization");
  int listCode = FindItem(*list, "code"), dimension = FindItem(*list, "dimension"), index = FindItem(*list, "index");
  // Only the searched columns and the code are required. Organization, dimension and index may be
  // missing, and their fields then keep their values.
  if (name < 0 || code < 0 || listCode < 0) return;
  const CifDataItem& names = structure->_items._data[name];
  int row = -1;
  // The condition row < 0 ends the scan at the first match, so later rows for the same name are
  // not read.
  for (int r = 0; r < RowCount(names) && row < 0; ++r) {
    const CifItemValue* v = Cell(names, r);
    if (Counts(v) && CompareNoCase(v->_valueText, lookup) == 0) row = r;
  }
  if (row < 0) return;
  // Done before the code is examined, so an item can receive an organization even if its dimension
  // and index cannot be found.
  if (organization >= 0)
    if (const CifItemValue* v = Cell(structure->_items._data[organization], row))
      if (Counts(v)) {
        if (EqualNoCase(v->_valueText, "rowwise"))
          item->_structureOrganization = 0;
        else if (EqualNoCase(v->_valueText, "columnwise"))
          item->_structureOrganization = 1;
      }
  const CifItemValue* codeCell = Cell(structure->_items._data[code], row);
  if (!Counts(codeCell)) return;
  const CifDataItem& codes = list->_items._data[listCode];
  for (int r = 0; r < RowCount(codes); ++r) {
    const CifItemValue* v = Cell(codes, r);
    if (!Counts(v) || CompareNoCase(v->_valueText, codeCell->_valueText) != 0) continue;
    if (dimension >= 0)
      if (const CifItemValue* d = Cell(list->_items._data[dimension], r))
        if (Counts(d)) item->_structureDimension = CifAtoi(d->_valueText._text);
    if (index >= 0)
      if (const CifItemValue* i = Cell(list->_items._data[index], r))
        if (Counts(i)) item->_structureIndex = CifAtoi(i->_valueText._text);
    // Must follow both assignments, since the number of values is derived from dimension and index
    // together.
    item->_structureNumValue = StructureValueCount(item->_structureDimension, item->_structureIndex);
    return;
  }
}

// Null when the category, the item or its first value is missing; otherwise a pointer into the
// table, not a copy.
CifString* CifDataBlock::GetDictionaryTitle() { return FirstValueText(*this, "dictionary", "title"); }

CifString* CifDataBlock::GetDictionaryVersion() { return FirstValueText(*this, "dictionary", "version"); }
