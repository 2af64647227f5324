/*
 * Implements one column of a category: its names, its values by row, and the index lists that link
 * it to parent, child, dependent and related items. The row methods check the row and report
 * through kCif status codes instead of failing, and the type, case flag and structure fields of
 * the column decide how a value is treated. Changes to the type or case flag made through
 * CopyHeader or SetCaseSensitivity are pushed down to the stored values, so the two stay in step.
 * PermanentWrite and PermanentRead mirror each other field by field for the parse cache.
 */
#include "cif/CifDataItem.h"

#include <cctype>
#include <cstring>

#include "cif/CifCacheFormat.h"

namespace {
template <class T>
void AppendAll(ReVarCifArray<T>& to, const ReVarCifArray<T>& from) {
  to.Reserve(from._count);
  for (unsigned int i = 0; i < from._count; ++i) to.Append(from._data[i]);
}

void WriteIndexList(FILE* f, const ReVarCifArray<CifCategoryIndex>& list) {
  std::fprintf(f, "%d\n", static_cast<int>(list._count));
  for (unsigned int i = 0; i < list._count; ++i) {
    std::fprintf(f, "%d %d\n", list._data[i].categoryIndex, list._data[i].itemIndex);
    list._data[i].name.PermanentWrite(f);
  }
}

// Returns 0 on a short or malformed record, and entries read before the failure stay in the list.
// Entries are appended, so the list should be empty beforehand. The count is tested before it is
// used to reserve space.
int ReadIndexList(FILE* f, ReVarCifArray<CifCategoryIndex>& list) {
  int n = 0;
  if (std::fscanf(f, "%d ", &n) != 1 || !CifCacheCountOk(n)) return 0;
  list.Reserve(CifCacheReserveCount(n));
  CifCategoryIndex scratch;
  for (int i = 0; i < n; ++i) {
    if (std::fscanf(f, "%d %d", &scratch.categoryIndex, &scratch.itemIndex) != 2) return 0;
    if (!scratch.name.PermanentRead(f)) return 0;
    list.Append(scratch);
  }
  return 1;
}
}  // namespace

CifDataItem::CifDataItem() : _alias(nullptr) {}

CifDataItem::CifDataItem(int dataType, int constructIndex, int caseSensitive) : _alias(nullptr) {
  _dataType = dataType;
  _constructIndex = constructIndex;
  // Just the lowest bit counts here: 3 gives 1 and 2 gives 0, whereas SetCaseSensitivity takes any
  // nonzero flag as 1.
  _case = caseSensitive & 1;
}

CifDataItem::CifDataItem(const CifDataItem& source) : CifNameAttribute(), _alias(nullptr) {
  // Runs while _itemValues is still empty, so its loops over the values do nothing and the values
  // are copied afterwards as the source holds them.
  CopyHeader(source);
  AppendAll(_itemValues, source._itemValues);
  AppendAll(_linkParents, source._linkParents);
  AppendAll(_linkChildren, source._linkChildren);
  AppendAll(_itemDependents, source._itemDependents);
  AppendAll(_itemRelated, source._itemRelated);
}

CifDataItem::~CifDataItem() { DeleteElement(); }

// Empties the values too, not just the links.
void CifDataItem::ClearLinks() {
  _itemValues.DeleteAt(0, _itemValues._count);
  _linkParents.DeleteAt(0, _linkParents._count);
  _linkChildren.DeleteAt(0, _linkChildren._count);
  _itemDependents.DeleteAt(0, _itemDependents._count);
  _itemRelated.DeleteAt(0, _itemRelated._count);
}

// Drops the alias pointer without freeing it, so whoever calls this must have deleted or handed
// over the alias first, as DeleteElement does.
void CifDataItem::Initial() {
  CifNameAttribute::DeleteElement();
  _keyword.Clear();
  _alias = nullptr;
  ClearLinks();
}

void CifDataItem::DeleteElement() {
  delete _alias;
  Initial();
}

// Copies everything but the values and index lists. Values already in this column stay, but are
// switched to the source's data type and case flag.
CifDataItem& CifDataItem::CopyHeader(const CifDataItem& source) {
  if (&source == this) return *this;
  _keyword.Copy(&source._keyword);
  if (source._alias) {
    // The copy is made before the old alias is deleted, so the item keeps its alias if the
    // allocation throws.
    CifAlias* fresh = new CifAlias(*source._alias);
    delete _alias;
    _alias = fresh;
  } else {
    delete _alias;
    _alias = nullptr;
  }
  CifNameAttribute::Copy(source);
  for (unsigned int i = 0; i < _itemValues._count; ++i) _itemValues._data[i].SetDataType(source._dataType);
  _dataType = source._dataType;
  _case = source._case;
  for (unsigned int i = 0; i < _itemValues._count; ++i) _itemValues._data[i].case_sensitive = _case;
  return *this;
}

CifDataItem& CifDataItem::Copy(const CifDataItem& source) {
  if (&source == this) return *this;
  DeleteElement();
  CopyHeader(source);
  AppendAll(_itemValues, source._itemValues);
  AppendAll(_linkParents, source._linkParents);
  AppendAll(_linkChildren, source._linkChildren);
  AppendAll(_itemDependents, source._itemDependents);
  AppendAll(_itemRelated, source._itemRelated);
  return *this;
}

// Leaves _alias non-null in either case. A given name changes only aliasName and keeps the
// dictionary and version of an existing alias; a null or empty name replaces the whole alias with
// a blank one.
void CifDataItem::SetAlias(const char* alias) {
  if (alias && *alias) {
    if (!_alias) _alias = new CifAlias;
    _alias->aliasName = alias;
  } else {
    delete _alias;
    _alias = new CifAlias;
  }
}

void CifDataItem::SetKeyword(const char* category, const char* item, const char* alias) {
  if (!item) return;
  CifString keyword(item, 1);  // the item part may be this item's own text
  _keyword = keyword;
  SetAlias(alias);
  // "_category.item" lower-cased, written once into a buffer of its size.
  const unsigned int lc = category ? static_cast<unsigned int>(std::strlen(category)) : 0u;
  // For category "cell" and item "Length_A" this is 1 + 4 + 1 + 8 = 14, the length of
  // "_cell.length_a". The dot lands at index 1 + 4 = 5 and the item part starts at 6. One more
  // byte is requested for the end of the text.
  const unsigned int n = 1 + lc + 1 + keyword._length;
  CifString name = CifString::Unfilled(n + 1);
  char* out = name._text;
  out[0] = '_';
  if (lc) std::memcpy(out + 1, category, lc);
  out[1 + lc] = '.';
  if (keyword._length) std::memcpy(out + 2 + lc, keyword._text, keyword._length);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  for (unsigned int i = 0; i < n; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  name.EndFill(n);
  _name = name;
}

// Splits a full name at its first dot: "_cell.Length_A" gives the keyword "Length_A" and the name
// "_cell.length_a". A name without a dot becomes the keyword as a whole.
void CifDataItem::SetKeyword(const char* name, const char* alias) {
  if (!name) return;
  CifString full(name, 1);
  SetAlias(alias);
  const char* dot = std::strchr(full._text, '.');
  // Must come before ToLower, so that the keyword keeps the letter case it was given.
  _keyword = CifString(dot ? dot + 1 : full._text, 1);
  full.ToLower();
  _name = full;
}

void CifDataItem::SetCaseSensitivity(unsigned int flag) {
  _case = flag ? 1 : 0;
  for (unsigned int i = 0; i < _itemValues._count; ++i) _itemValues._data[i].case_sensitive = _case;
}

// Without a dictionary the item's own alias wins, then the first entry of _aliasNames. With one,
// only _aliasNames is searched, ignoring case, and a null version accepts any version. The item's
// data still owns the result.
CifAlias* CifDataItem::GetItemAliasName(const CifString* dictionary, const CifString* version) {
  if (!dictionary && _alias) return _alias;
  if (!_aliasNames || _aliasNames->_count == 0) return nullptr;
  if (!dictionary) return &(*_aliasNames)[0];
  for (unsigned int i = 0; i < _aliasNames->_count; ++i) {
    CifAlias& a = (*_aliasNames)[i];
    if (CompareNoCase(a.dictionary, *dictionary) != 0) continue;
    if (version && CompareNoCase(a.version, *version) != 0) continue;
    return &a;
  }
  return nullptr;
}

// Turns a one-based index into a zero-based element position: with one index of value 3 and a
// dimension of at least 3, order becomes 2. The count must equal _structureIndex; a matching count
// other than 1 succeeds with order left at 0.
int CifDataItem::GetItemValueOrder(int* indexes, int count, int* order) {
  if (order) *order = 0;
  if (count != _structureIndex) return kCifStructured;
  if (count != 1) return 0;
  if (!indexes) return kCifStructured;
  unsigned int first = static_cast<unsigned int>(indexes[0]);
  if (first > static_cast<unsigned int>(_structureDimension)) return kCifStructured;
  if (order) *order = indexes[0] - 1;
  return 0;
}

int CifDataItem::GetItemValue(int row, CifString** out, int element) {
  // The cast makes a negative row a huge number, so one comparison rejects both ends of the range.
  // The other row methods rely on the same trick.
  if (static_cast<unsigned int>(row) >= _itemValues._count) return kCifNoRow;
  return _itemValues[static_cast<unsigned int>(row)].GetItemValue(out, element);
}

int CifDataItem::GetItemValue(int row, CifItemValue** out) {
  if (static_cast<unsigned int>(row) >= _itemValues._count) return kCifNoRow;
  CifItemValue& v = _itemValues[static_cast<unsigned int>(row)];
  // Hands out the stored value itself, not a copy: writing through it changes the column, and
  // inserting or deleting rows can leave it dangling.
  if (out) *out = &v;
  return v._status;
}

int CifDataItem::GetDataStatus(int row) {
  if (static_cast<unsigned int>(row) >= _itemValues._count) return kCifNoRow;
  return _itemValues[static_cast<unsigned int>(row)]._status;
}

// The value is stored even when its type differs from the column's; kCifBadType then reports the
// mismatch, not a refusal. InsertItemValue does the same.
int CifDataItem::AppendItemValue(CifItemValue* value) {
  if (!value) return kCifNoRow;
  _itemValues.Append(*value);
  return value->_dataType == _dataType ? kCifInserted : kCifBadType;
}

int CifDataItem::InsertItemValue(int row, CifItemValue* value) {
  // A row equal to the count is allowed and adds the value at the end.
  if (!value || row < 0 || static_cast<unsigned int>(row) > _itemValues._count) return kCifNoRow;
  _itemValues.InsertAt(static_cast<unsigned int>(row), value, 1);
  return value->_dataType == _dataType ? kCifInserted : kCifBadType;
}

int CifDataItem::DeleteItemValue(int row) {
  if (static_cast<unsigned int>(row) >= _itemValues._count) return kCifNoRow;
  // Later rows move up by one in this column alone, so a caller that wants to remove a whole row
  // must do the same in the category's other items.
  _itemValues.DeleteAt(static_cast<unsigned int>(row), 1);
  return kCifInserted;
}

// Replaces the whole cell when the column holds single values or the new value has as many
// elements as the column calls for; otherwise it changes one element. If 9 elements are called for
// and the cell holds 3, element 2 is updated, element 3 is appended, and element 5 is refused
// because it would leave a gap.
int CifDataItem::UpdateItemValue(int row, const CifItemValue* value, int element) {
  if (!value || static_cast<unsigned int>(row) >= _itemValues._count) return kCifNoRow;
  CifItemValue& cell = _itemValues[static_cast<unsigned int>(row)];
  if (_structureNumValue == 1 || CifItemValue::ElementCount(_structureNumValue) == value->_structureNumValue)
    return cell.UpdateItemValue(value);
  ReVarCifArray<CifItemValue>* elements = cell.IsStructured() ? cell._value.arrayVal : nullptr;
  if (element >= 0 && elements && static_cast<unsigned int>(element) < elements->_count)
    return (*elements)[static_cast<unsigned int>(element)].UpdateItemValue(value);
  // A negative element turns into a huge number here and is refused as well.
  if (static_cast<unsigned int>(element) >= static_cast<unsigned int>(CifItemValue::ElementCount(_structureNumValue)))
    return kCifNoRow;
  if (cell.IsStructured() && (elements ? elements->_count : 0u) == static_cast<unsigned int>(element)) {
    // A structured cell may have no element array yet; it counts as holding 0 elements, so only
    // element 0 can start it.
    if (!elements) elements = cell._value.arrayVal = new ReVarCifArray<CifItemValue>;
    elements->Append(*value);
    return kCifInserted;
  }
  return kCifNoRow;
}

// Binary search that needs the values sorted by byte order, in which "Z" comes before "a". Among
// "1", "2", "4", "5" a search for "3" tries position 2, then 1, and returns 2, the place to insert
// it.
int CifDataItem::GetInsertIndex(CifString text) {
  unsigned int n = _itemValues._count;
  if (n == 0) return 0;
  unsigned int lo = 0, hi = n, mid = 0;
  while (hi > lo + 1) {
    mid = (lo + hi + 1) / 2;
    int c = std::strcmp(text._text, _itemValues._data[mid]._valueText._text);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0)
      hi = mid;
    else
      lo = mid;
  }
  if (std::strcmp(text._text, _itemValues._data[mid]._valueText._text) == 0) return static_cast<int>(mid);
  int c = std::strcmp(text._text, _itemValues._data[lo]._valueText._text);
  return static_cast<int>(c <= 0 ? lo : hi);
}

int CifDataItem::GetIndex(CifString text) {
  int p = GetInsertIndex(text);
  // The position can be one past the last value when the text sorts after all of them.
  if (p < 0 || static_cast<unsigned int>(p) >= _itemValues._count) return -1;
  const CifString& v = _itemValues._data[p]._valueText;
  int c = _case ? Compare(v, text) : CompareNoCase(v, text);
  return c == 0 ? p : -1;
}

void CifDataItem::PermanentWrite(FILE* f) const {
  CifNameAttribute::PermanentWrite(f);
  _keyword.PermanentWrite(f);
  std::fprintf(f, "%d\n", _alias ? 1 : 0);
  if (_alias) {
    _alias->aliasName.PermanentWrite(f);
    _alias->dictionary.PermanentWrite(f);
    _alias->version.PermanentWrite(f);
  }
  std::fprintf(f, "%d\n", static_cast<int>(_itemValues._count));
  // The values follow the count's newline directly, and PermanentRead depends on that: it takes
  // exactly one newline before reading them.
  CifCacheWriteValues(f, _itemValues);
  WriteIndexList(f, _linkParents);
  WriteIndexList(f, _linkChildren);
  WriteIndexList(f, _itemDependents);
  // Written separately from the other lists because these entries also carry a function code.
  std::fprintf(f, "%d\n", static_cast<int>(_itemRelated._count));
  for (unsigned int i = 0; i < _itemRelated._count; ++i) {
    const CifRelatedItem& r = _itemRelated._data[i];
    std::fprintf(f, "%d %d\n", r.categoryIndex, r.itemIndex);
    r.name.PermanentWrite(f);
    r.functionCode.PermanentWrite(f);
  }
}

// Reads the fields in the order PermanentWrite puts them out, so a change to one must be made in
// the other. Returns 0 at the first bad field and leaves the item partly filled, so the caller
// should discard it.
int CifDataItem::PermanentRead(FILE* f) {
  if (!CifNameAttribute::PermanentRead(f)) return 0;
  if (!_keyword.PermanentRead(f)) return 0;
  int hasAlias = 0;
  if (std::fscanf(f, "%d ", &hasAlias) != 1) return 0;
  // The item may already have an alias, which would leak if the pointer were just overwritten.
  delete _alias;
  _alias = nullptr;
  if (hasAlias) {
    _alias = new CifAlias;
    if (!_alias->aliasName.PermanentRead(f) || !_alias->dictionary.PermanentRead(f) ||
        !_alias->version.PermanentRead(f))
      return 0;
  }
  int n = 0;
  // The count's line ends right before the binary block: no blanks skipped past it.
  if (std::fscanf(f, "%d", &n) != 1 || std::fgetc(f) != '\n' || !CifCacheReadValues(f, n, &_itemValues)) return 0;
  if (!ReadIndexList(f, _linkParents) || !ReadIndexList(f, _linkChildren) || !ReadIndexList(f, _itemDependents))
    return 0;
  if (std::fscanf(f, "%d ", &n) != 1 || !CifCacheCountOk(n)) return 0;
  _itemRelated.Reserve(CifCacheReserveCount(n));
  CifRelatedItem related;
  for (int i = 0; i < n; ++i) {
    if (std::fscanf(f, "%d %d", &related.categoryIndex, &related.itemIndex) != 2) return 0;
    if (!related.name.PermanentRead(f) || !related.functionCode.PermanentRead(f)) return 0;
    _itemRelated.Append(related);
  }
  return 1;
}
