// The name index of a dictionary block: one record per item name that the
// dictionary defines, with its type, case, structure, construct row, file
// offset, default value and aliases, and the ancestors and descendants of a
// name in the dictionary's item_linked.
//
// The dictionary tables are read through hash tables built once per build,
// and the records are ordered through a list of positions, so the index of a
// large dictionary builds in time close to the number of its rows.

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <memory>
#include <unordered_set>

#include "cif/CifChecksInternal.h"
#include "cif/CifNumber.h"

using namespace cifcheck;

namespace {

// A dictionary table with the columns one step reads.
struct Table {
  CifCategory* category = nullptr;
  std::vector<int> columns;  // item indexes, -1 when missing
  // k is the position of the name in the list given to Open, not an item index of the category. A
  // missing category and a missing item both give null, so callers test one pointer for either
  // case. The pointer leads into the category's item array and must not be kept across a change to
  // that array.
  CifDataItem* Column(std::size_t k) const {
    return category && columns[k] >= 0 ? &category->_items._data[columns[k]] : nullptr;
  }
};

Table Open(CifDataBlock& block, const char* name, std::initializer_list<const char*> items) {
  Table t;
  t.category = CategoryNamed(block, name);
  // One entry is pushed per requested name even when the category is missing, so that Column can
  // index the list without a range check.
  for (const char* item : items) t.columns.push_back(t.category ? FindItem(*t.category, item) : -1);
  return t;
}

// Rows of a table grouped by the NoCaseKey of a counting cell of one column.
RowIndex IndexBy(const CifDataItem* column) {
  RowIndex index;
  // A missing column gives an empty index, so later searches find no row and need no case of their
  // own.
  if (!column) return index;
  for (int r = 0; r < RowCount(*column); ++r) {
    const CifItemValue* v = Cell(*column, r);
    // Rows go in from low to high, and FirstRow relies on it. A name met in rows 4 and 9 is stored
    // as {4, 9}, and its front is row 4.
    if (Counts(v)) index.rows[NoCaseKey(v->_valueText)].push_back(r);
  }
  return index;
}

int FirstRow(const RowIndex& index, const CifString& name) {
  const std::vector<int>* rows = index.Find(NoCaseKey(name));
  return rows ? rows->front() : -1;
}

// The first row naming the item or one of its ancestors.
int FirstRowOf(const RowIndex& index, const CifString& name, const std::vector<CifString>* ancestors) {
  // The lowest row number wins, not the closest relative: with the name itself in row 7 and an
  // ancestor in row 3, the answer is 3. The test best < 0 lets an ancestor's row stand in when the
  // name has none.
  int best = FirstRow(index, name);
  if (ancestors)
    for (const CifString& a : *ancestors) {
      int r = FirstRow(index, a);
      if (r >= 0 && (best < 0 || r < best)) best = r;
    }
  return best;
}

long IntegerOf(const CifItemValue& v) {
  // The binary value is read only for a present, unstructured cell, and by the member that matches
  // its type. Other cells are parsed from their text. A real is cut toward zero, so 3.9 gives 3.
  if (v._status == kCifPresent && !v.IsStructured()) {
    if (v._dataType == kCifInteger) return static_cast<long>(v._value.intVal);
    if (v._dataType == kCifReal) return static_cast<long>(v._value.realVal);
  }
  return CifAtoi(v._valueText._text);
}

int TypeOfCode(const CifString& code) {
  if (EqualNoCase(code, "int") || EqualNoCase(code, "integer")) return kCifInteger;
  if (EqualNoCase(code, "real") || EqualNoCase(code, "float") || EqualNoCase(code, "double")) return kCifReal;
  // A code outside the two groups counts as text, so an unknown code is no failure here. ItemInfo
  // reports it when the type list has no row for it.
  return kCifText;
}

// Names that the walks of item_linked of one build may list in all.
const std::size_t kLinkedNameBudget = std::size_t(1) << 20;

}  // namespace

// Everything the build of the name index reads from the dictionary block.
struct CifNameTables {
  // Column numbers used below are positions in the name lists of the constructor:
  // itemType.Column(1) is the code because "code" stands second there. Adding a name in the middle
  // of a list shifts the numbers after it.
  Table itemType, typeList, structure, structureList, itemDefault, aliases;
  RowIndex typeByName, listByCode, structureByName, structureListByCode, defaultByName, aliasesByName;

  explicit CifNameTables(CifDataBlock& b)
      : itemType(Open(b, "item_type", {"name", "code"})),
        typeList(Open(b, "item_type_list", {"code", "primitive_code"})),
        structure(Open(b, "item_structure", {"name", "organization", "code"})),
        structureList(Open(b, "item_structure_list", {"code", "dimension", "index"})),
        itemDefault(Open(b, "item_default", {"name", "value"})),
        aliases(Open(b, "item_aliases", {"name", "alias_name", "dictionary", "version"})) {
    // Column 0 of each table is the one searched by, so the searched name has to stay first in
    // each list above.
    typeByName = IndexBy(itemType.Column(0));
    listByCode = IndexBy(typeList.Column(0));
    structureByName = IndexBy(structure.Column(0));
    structureListByCode = IndexBy(structureList.Column(0));
    defaultByName = IndexBy(itemDefault.Column(0));
    aliasesByName = IndexBy(aliases.Column(0));
  }

  // Goes from the name to its first item_type row, from there to the code, and from the code to
  // the rows of item_type_list. The construct index is the row number in item_type_list. A missing
  // table or no row for the name leaves the record as it was, without a message.
  void ItemInfo(CifDataBlock& b, const CifString& name, const std::vector<CifString>* ancestors,
                CifNameAttribute& rec) const {
    CifDataItem* codes = itemType.Column(1);
    if (!itemType.Column(0) || !codes) return;
    int row = FirstRowOf(typeByName, name, ancestors);
    if (row < 0) return;
    const CifItemValue* code = Cell(*codes, row);
    if (Counts(code)) {
      rec._dataTypeCode = code->_valueText.Clone();
      // The data type follows from the code alone and is set even when item_type_list does not
      // hold that code.
      rec._dataType = TypeOfCode(code->_valueText);
      CifDataItem* primitives = typeList.Column(1);
      if (!typeList.Column(0) || !primitives) return;
      if (const std::vector<int>* rows = listByCode.Find(NoCaseKey(rec._dataTypeCode)))
        for (int j : *rows) {
          // Set before the primitive code is looked at, so a row without one still counts as
          // found. With the code in rows 2 and 6, a primitive code in row 2 ends the search at 2;
          // if neither row has one, the index stays at 6.
          rec._constructIndex = j;
          const CifItemValue* primitive = Cell(*primitives, j);
          if (Counts(primitive)) {
            rec._primitiveCode = primitive->_valueText.Clone();
            // The edit code reads this flag as "case sensitive": 0 makes values of the item
            // compare without regard to case.
            rec._case = EqualNoCase(primitive->_valueText, "uchar") ? 0 : 1;
            break;
          }
        }
    } else {
      rec._dataType = kCifText;
    }
    // Reached with -1 when the cell held no usable code or the type list has no such code. A
    // record that came in with a construct index of its own keeps it and is not reported.
    if (rec._constructIndex == -1) {
      CifString m("Value '");
      if (code) m += code->_valueText;
      m += "' of item_type.code for item '";
      m += name;
      m += "' is not recognized";
      b.ErrorMessage(1, -1, m._text);
    }
  }

  void StructureInfo(const CifString& name, const std::vector<CifString>* ancestors, CifNameAttribute& rec) const {
    CifDataItem* organization = structure.Column(1);
    CifDataItem* codes = structure.Column(2);
    if (!structure.Column(0) || !organization || !codes) return;
    int row = FirstRowOf(structureByName, name, ancestors);
    if (row < 0) return;
    const CifItemValue* org = Cell(*organization, row);
    // Any organization other than columnwise is stored as 0. A cell that does not count leaves the
    // field alone.
    if (Counts(org)) rec._structureOrganization = EqualNoCase(org->_valueText, "columnwise") ? 1 : 0;
    const CifItemValue* code = Cell(*codes, row);
    if (!Counts(code) || !structureList.category) return;
    // Only the first list row with this code is read, even if the code has several.
    int listRow = FirstRow(structureListByCode, code->_valueText);
    if (listRow < 0) return;
    if (CifDataItem* d = structureList.Column(1))
      if (const CifItemValue* v = Cell(*d, listRow))
        if (Counts(v)) rec._structureDimension = static_cast<int>(IntegerOf(*v));
    if (CifDataItem* i = structureList.Column(2))
      if (const CifItemValue* v = Cell(*i, listRow))
        if (Counts(v)) rec._structureIndex = static_cast<int>(IntegerOf(*v));
    // Computed after both fields, from what the record now holds; where a cell was missing, the
    // earlier value of that field takes part.
    rec._structureNumValue = StructureValueCount(rec._structureDimension, rec._structureIndex);
  }

  // Looks up the name alone, without its ancestors: a default is not inherited through item_linked
  // as type and structure are.
  void DefaultValue(const CifString& name, CifNameAttribute& rec) const {
    CifDataItem* values = itemDefault.Column(1);
    if (!itemDefault.Column(0) || !values) return;
    int row = FirstRow(defaultByName, name);
    if (row < 0) return;
    const CifItemValue* v = Cell(*values, row);
    if (!Counts(v)) return;
    // The record owns its default, so an earlier one is freed before the new copy takes its place.
    delete rec._defaultValue;
    rec._defaultValue = new CifItemValue(*v);
  }

  void AliasNames(const CifString& name, CifNameAttribute& rec) const {
    CifDataItem* aliasNames = aliases.Column(1);
    if (!aliases.Column(0) || !aliasNames) return;
    const std::vector<int>* rows = aliasesByName.Find(NoCaseKey(name));
    if (!rows) return;
    // Aliases are appended to whatever list the record has. Running this twice on one record lists
    // each alias twice.
    for (int r : *rows) {
      const CifItemValue* alias = Cell(*aliasNames, r);
      if (!Counts(alias)) continue;
      CifAlias a;
      a.aliasName = alias->_valueText.Clone();
      if (CifDataItem* d = aliases.Column(2))
        if (const CifItemValue* v = Cell(*d, r))
          if (Counts(v)) a.dictionary = v->_valueText.Clone();
      if (CifDataItem* d = aliases.Column(3))
        if (const CifItemValue* v = Cell(*d, r))
          if (Counts(v)) a.version = v->_valueText.Clone();
      // Created with the first usable alias, so a null list stands for a name without aliases.
      if (!rec._aliasNames) rec._aliasNames = new ReVarCifArray<CifAlias>;
      rec._aliasNames->Append(a);
    }
  }
};

namespace {
std::vector<CifString> Names(const std::vector<CifString>* list) { return list ? *list : std::vector<CifString>(); }

ReVarCifArray<CifString>* NewList(const std::vector<CifString>* names) {
  // An empty result is handed out as null, not as an empty list. Otherwise the caller owns the new
  // list and has to delete it.
  if (!names || names->empty()) return nullptr;
  ReVarCifArray<CifString>* list = new ReVarCifArray<CifString>;
  for (const CifString& n : *names) list->Append(n);
  return list;
}

std::vector<CifString> FromList(const ReVarCifArray<CifString>* list) {
  std::vector<CifString> out;
  if (list)
    for (unsigned int i = 0; i < list->_count; ++i) out.push_back(list->_data[i]);
  return out;
}

CifNameAttribute* Record(CifDataBlock& b, int index) {
  // The sign is tested before the cast; a negative index would otherwise turn into a huge unsigned
  // number.
  if (index < 0 || static_cast<unsigned int>(index) >= b._nameAttributes._count) return nullptr;
  return &b._nameAttributes._data[index];
}
}  // namespace

// The flag passed to LinkedNames picks the direction: true goes up to the ancestors, false down to
// the descendants. The result is null or a list the caller must delete.
ReVarCifArray<CifString>* CifDataBlock::GetParentsName(CifString name) { return NewList(LinkedNames(*this, name, true)); }

ReVarCifArray<CifString>* CifDataBlock::GetChildrenName(CifString name) {
  return NewList(LinkedNames(*this, name, false));
}

void CifDataBlock::GetNameItemInfo(CifString name, ReVarCifArray<CifString>* ancestors, int index) {
  CifNameAttribute* rec = Record(*this, index);
  if (!rec) return;
  std::vector<CifString> a = FromList(ancestors);
  // Builds the hash tables of all six dictionary tables for one record. The three functions below
  // do the same, so a loop over many names should build CifNameTables once, as BuildNameAttributes
  // does.
  CifNameTables(*this).ItemInfo(*this, name, &a, *rec);
}

void CifDataBlock::GetNameStructureInfo(CifString name, ReVarCifArray<CifString>* ancestors, int index) {
  CifNameAttribute* rec = Record(*this, index);
  if (!rec) return;
  std::vector<CifString> a = FromList(ancestors);
  CifNameTables(*this).StructureInfo(name, &a, *rec);
}

void CifDataBlock::GetNameItemDefaultValue(CifString name, int index) {
  if (CifNameAttribute* rec = Record(*this, index)) CifNameTables(*this).DefaultValue(name, *rec);
}

void CifDataBlock::GetNameItemAliasName(CifString name, int index) {
  if (CifNameAttribute* rec = Record(*this, index)) CifNameTables(*this).AliasNames(name, *rec);
}

// Gathers records in memory first, ordered by a list of their numbers, and copies them into the
// block at the end. Each name of item.name gets a record, and its attributes are then passed on to
// the descendants that have none yet.
void CifDataBlock::BuildNameAttributes() {
  Progress(*this, "Building item name attributes ");
  CifCategory* item = CategoryNamed(*this, "item");
  int nameItem = item ? FindItem(*item, "name") : -1;
  // Leaves before the old index is cleared, so a block without item.name keeps the records it had.
  if (nameItem < 0) return;
  int offsetItem = FindItem(*item, "file_offset");
  _nameAttributes.DeleteAt(0, _nameAttributes._count);

  CifNameTables tables(*this);
  // Records are held by pointer so that the references returned by add stay good while the vector
  // grows. They are freed when the build ends.
  std::vector<std::unique_ptr<CifNameAttribute>> records;
  std::vector<int> order;  // record numbers in index order
  std::unordered_set<std::string> names;  // ExactKey of every record's name

  // Position of a name among the records in index order, as
  // CifNameAttributes::GetInsertIndex finds it.
  auto insertIndex = [&](const char* name) -> std::size_t {
    // Binary search between lo and hi. For "e" among b, d, f it probes f (hi = 2), then d (lo =
    // 1), and answers 2, the place before f. An equal name answers its own position, so the
    // newcomer goes in front of it.
    std::size_t n = order.size();
    if (n == 0) return 0;
    std::size_t lo = 0, hi = n, mid = 0;
    while (hi > lo + 1) {
      mid = (lo + hi + 1) / 2;
      int c = CompareNoCase(name, records[order[mid]]->_name._text);
      if (c == 0) return mid;
      if (c < 0)
        hi = mid;
      else
        lo = mid;
    }
    if (CompareNoCase(name, records[order[mid]]->_name._text) == 0) return mid;
    // The loop never probes position 0, because mid is at least lo + 1. This last comparison
    // decides whether a name goes before the first entry: "a" among b, d, f ends with lo = 0 and
    // is put there.
    return CompareNoCase(name, records[order[lo]]->_name._text) <= 0 ? lo : hi;
  };
  auto add = [&](CifNameAttribute* rec) -> CifNameAttribute& {
    // Takes ownership of rec. The position is found before the record is registered, and the
    // number is stored after the record joins the vector, because it is that record's index. An
    // insertion in the middle moves only integers.
    std::size_t p = insertIndex(rec->_name._text);
    names.insert(ExactKey(rec->_name));
    records.emplace_back(rec);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(p), static_cast<int>(records.size() - 1));
    return *rec;
  };

  // All walks of item_linked of one build share a budget of names, so a table
  // whose paths multiply (or a very long chain) cannot stall the build.
  std::size_t budget = kLinkedNameBudget;
  // Keeps the message about the spent budget to one per build, since the budget stays at 0 for the
  // items that follow.
  bool budgetSpent = false;
  CifDataItem& nameColumn = item->_items._data[nameItem];
  for (int r = 0; r < RowCount(nameColumn); ++r) {
    const CifItemValue* cell = Cell(nameColumn, r);
    if (!Counts(cell)) continue;
    CifString text = cell->_valueText;
    // A name already added as a descendant of an earlier item is passed over, so it keeps the
    // type, structure and file offset copied from that item.
    if (names.count(ExactKey(text))) continue;
    CifNameAttribute* fresh = new CifNameAttribute;
    fresh->_name = text.Clone();
    fresh->_name.ToLower();
    CifNameAttribute& rec = add(fresh);
    rec._fileOffset = -1;
    if (offsetItem >= 0)
      if (const CifItemValue* offset = Cell(item->_items._data[offsetItem], r))
        if (Counts(offset)) rec._fileOffset = IntegerOf(*offset);

    bool cyclicUp = false, cyclicDown = false;
    // The ancestors have to be known first: type and structure fall back on their rows. The walk
    // draws on the shared budget, as does the one for the descendants below.
    std::vector<CifString> ancestors = Names(LinkedNames(*this, text, true, &cyclicUp, &budget));
    tables.ItemInfo(*this, text, &ancestors, rec);
    tables.StructureInfo(text, &ancestors, rec);
    tables.DefaultValue(text, rec);
    tables.AliasNames(text, rec);

    std::vector<CifString> descendants = Names(LinkedNames(*this, text, false, &cyclicDown, &budget));
    if (budget == 0 && !budgetSpent) {
      budgetSpent = true;
      CifString m("The paths of item_linked exceed ");
      m += static_cast<long>(kLinkedNameBudget);
      m += " names; the index follows no more of them from item '";
      m += text;
      m += "' on";
      ErrorMessage(1, -1, m._text);
    }
    if (cyclicUp || cyclicDown) {
      CifString m("Item '");
      m += text;
      m += "' takes part in a cycle of item_linked; the cycle is followed once";
      ErrorMessage(1, -1, m._text);
    }
    if (descendants.empty()) continue;
    // The default and the aliases belong to one name only, so they are taken out of the pattern.
    // AliasNames appends, and a list left in place would give each descendant the aliases of this
    // item as well.
    CifNameAttribute pattern(rec);
    delete pattern._defaultValue;
    pattern._defaultValue = nullptr;
    delete pattern._aliasNames;
    pattern._aliasNames = nullptr;
    for (const CifString& d : descendants) {
      if (names.count(ExactKey(d))) continue;
      CifNameAttribute* copy = new CifNameAttribute(pattern);
      copy->_name = d.Clone();
      CifNameAttribute& child = add(copy);
      // Fills in what the pattern left out, from the descendant's own rows. Type and structure are
      // not looked up again.
      tables.AliasNames(d, child);
      tables.DefaultValue(d, child);
    }
  }

  _nameAttributes.Reserve(static_cast<unsigned int>(order.size()));
  // The records are copied in index order, so each one is simply appended at the end.
  for (int k : order) _nameAttributes.Append(*records[k]);
}
