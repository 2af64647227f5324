/*
 * Holds one category's name, order, keys and items, the items being columns whose values are
 * addressed by row. Access by name goes through GetIndex, which also accepts a bracketed name for
 * a structured item; StructuredElement then turns the indexes into an element number.
 * PermanentWrite and PermanentRead must agree on the layout of the record. The free functions at
 * the end build item names and take them apart.
 */
#include "cif/CifCategory.h"

#include <cstdlib>
#include <cstring>

#include "cif/CifCacheFormat.h"
#include "cif/CifNumber.h"

CifCategory::CifCategory() : _order(0) {}

CifCategory::CifCategory(const CifCategory& source) : _order(source._order), _categoryName(source._categoryName) {
  _items.Reserve(source._items._count);
  for (unsigned int i = 0; i < source._items._count; ++i) _items.Append(source._items._data[i]);
  for (unsigned int i = 0; i < source._keys._count; ++i) _keys.Append(source._keys._data[i]);
}

CifCategory::~CifCategory() { DeleteElement(); }

CifCategory& CifCategory::Copy(const CifCategory& source) {
  // DeleteElement below would empty the source if it were this same object.
  if (&source == this) return *this;
  DeleteElement();
  _order = source._order;
  _categoryName = source._categoryName;
  _items.Reserve(source._items._count);
  for (unsigned int i = 0; i < source._items._count; ++i) _items.Append(source._items._data[i]);
  for (unsigned int i = 0; i < source._keys._count; ++i) _keys.Append(source._keys._data[i]);
  return *this;
}

// Empties the items and keys but leaves _order and _categoryName as they were; Copy and
// PermanentRead set those themselves.
void CifCategory::DeleteElement() {
  _items.DeleteAt(0, _items._count);
  _keys.DeleteAt(0, _keys._count);
}

// Keeps what lies between an optional leading underscore and the first dot, and returns its
// length: "_cell.length_a" gives "cell" and 4, as does plain "cell". A null name returns 0 and
// leaves the old name in place.
int CifCategory::SetCategoryName(const char* name) {
  if (!name) return 0;
  const char* start = name[0] == '_' ? name + 1 : name;
  const char* dot = std::strchr(name, '.');
  unsigned int n = dot ? static_cast<unsigned int>(dot - start) : static_cast<unsigned int>(std::strlen(start));
  if (dot && dot < start) n = 0;  // "." as the first character
  CifString fresh(start, n, 1);
  _categoryName = fresh;
  return static_cast<int>(n);
}

int CifCategory::GetIndex(const char* name) const {
  if (!name) return -1;
  // A keyword shorter than the name cannot equal it (its text ends first), and
  // is passed over without reading its text: a loop may have many thousands.
  const std::size_t wanted = std::strlen(name);
  for (unsigned int i = 0; i < _items._count; ++i) {
    const CifString& keyword = _items._data[i]._keyword;
    if (keyword._length < wanted) continue;
    if (CompareNoCase(keyword._text, name) == 0) return static_cast<int>(i);
  }
  // No keyword equals the whole name, so a bracketed one is tried as a structured item: for
  // "vector[2]" p is 6, and a structured item with the keyword "vector" matches. A keyword spelled
  // "vector[2]" itself was found above and wins.
  const char* bracket = std::strchr(name, '[');
  if (!bracket || _items._count == 0) return -1;
  unsigned int p = static_cast<unsigned int>(bracket - name);
  for (unsigned int i = 0; i < _items._count; ++i) {
    const CifDataItem& item = _items._data[i];
    if (static_cast<unsigned int>(item._structureNumValue) < 2 || item._keyword._length != p) continue;
    CifString head(name, p, 1);
    if (CompareNoCase(item._keyword, head) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Columns may differ in length. The longest one sets the row count, so a row below that count can
// still be missing from a shorter column.
int CifCategory::CountRows() const {
  unsigned int rows = 0;
  for (unsigned int i = 0; i < _items._count; ++i)
    if (_items._data[i]._itemValues._count > rows) rows = _items._data[i]._itemValues._count;
  return static_cast<int>(rows);
}

CifString* CifCategory::GetItemDataTypeCode(int item) {
  if (item < 0 || static_cast<unsigned int>(item) >= _items._count) return nullptr;
  return _items[static_cast<unsigned int>(item)].GetItemDataTypeCode();
}

CifString* CifCategory::GetItemDataTypeCode(CifString item) { return GetItemDataTypeCode(GetIndex(item._text)); }

CifString* CifCategory::GetItemPrimitiveCode(int item) {
  if (item < 0 || static_cast<unsigned int>(item) >= _items._count) return nullptr;
  return _items[static_cast<unsigned int>(item)].GetItemPrimitiveCode();
}

CifString* CifCategory::GetItemPrimitiveCode(CifString item) { return GetItemPrimitiveCode(GetIndex(item._text)); }

namespace {
// The element of a structured item that a bracketed name such as "vector[2]" picks.
// Answers 0 with the element, kCifNoItem for a name without indexes, or the status of
// the failed look-up (the caller then falls back to element 0).
int StructuredElement(CifDataItem& item, CifString name, int* element) {
  int* indexes = nullptr;
  int count = 0;
  CifString base;
  GetDataItemIndexes(name, &indexes, &count, &base);
  if (count == 0) {
    delete[] indexes;
    return kCifNoItem;
  }
  *element = 0;
  int r = item.GetItemValueOrder(indexes, count, element);
  delete[] indexes;
  return r;
}
}  // namespace

int CifCategory::GetItemValue(CifString** text, CifString name, int row) {
  int d = GetIndex(name._text);
  if (d < 0) return kCifNoItem;
  CifDataItem& item = _items[static_cast<unsigned int>(d)];
  if (item._structureNumValue < 2) return item.GetItemValue(row, text, 0);
  int element = 0;
  int r = StructuredElement(item, name, &element);
  if (r == kCifNoItem) return r;
  if (r != 0) {
    // The caller gets element 0 together with the status of the failed look-up, so the text may be
    // set although the result is not 0.
    item.GetItemValue(row, text, 0);
    return r;
  }
  return item.GetItemValue(row, text, element);
}

int CifCategory::UpdateItemValue(const CifItemValue* value, CifString name, int row) {
  int d = GetIndex(name._text);
  if (d < 0) return kCifNoItem;
  CifDataItem& item = _items[static_cast<unsigned int>(d)];
  if (item._structureNumValue < 2) return item.UpdateItemValue(row, value, 0);
  // GetIndex matched the name, so equal lengths mean it is the bare keyword: no element was
  // picked, which is passed on as -1. A longer name carries indexes.
  if (name._length == item._keyword._length) return item.UpdateItemValue(row, value, -1);
  int element = 0;
  int r = StructuredElement(item, name, &element);
  if (r == kCifNoItem) return r;
  if (r != 0) {
    item.UpdateItemValue(row, value, 0);
    return r;
  }
  return item.UpdateItemValue(row, value, element);
}

void CifCategory::GetItemAttribute(CifString value, int keyItem, int valueItem, ReVarCifArray<CifString>* list) {
  if (!list) return;
  // Cleared before the column numbers are checked, so bad numbers leave an empty list and not the
  // results of an earlier call.
  list->DeleteAt(0, list->_count);
  int n = static_cast<int>(_items._count);
  if (keyItem < 0 || keyItem >= n || valueItem < 0 || valueItem >= n) return;
  CifDataItem& key = _items[static_cast<unsigned int>(keyItem)];
  CifDataItem& selected = _items[static_cast<unsigned int>(valueItem)];
  int rows = CountRows();
  for (int r = 0; r < rows; ++r) {
    // Rows past the end of a shorter column hold no value and are skipped.
    if (static_cast<unsigned int>(r) >= key._itemValues._count || static_cast<unsigned int>(r) >= selected._itemValues._count)
      continue;
    const CifString& text = key._itemValues._data[r]._valueText;
    // The key column's own _case decides whether case counts. Each matching row adds its value, so
    // equal values can appear more than once.
    int c = key._case ? Compare(text, value) : CompareNoCase(text, value);
    if (c == 0) list->Append(selected._itemValues._data[r]._valueText);
  }
}

void CifCategory::PermanentWrite(FILE* f) const {
  std::fprintf(f, "%d", _order);
  _categoryName.PermanentWrite(f);
  std::fprintf(f, "%d\n", static_cast<int>(_keys._count));
  for (unsigned int i = 0; i < _keys._count; ++i) {
    std::fprintf(f, "%d ", static_cast<int>(_keys._data[i]._length));
    std::fwrite(_keys._data[i]._text, 1, _keys._data[i]._length, f);
    std::fputc('\n', f);
  }
  std::fprintf(f, "%d\n", static_cast<int>(_items._count));
  for (unsigned int i = 0; i < _items._count; ++i) _items._data[i].PermanentWrite(f);
}

// Returns 0 at the first part that does not read, with what was read so far left in place. Keys
// and items are appended, so the object should hold none beforehand.
int CifCategory::PermanentRead(FILE* f) {
  if (std::fscanf(f, "%d", &_order) != 1) return 0;
  if (!_categoryName.PermanentRead(f)) return 0;
  int n = 0;
  if (std::fscanf(f, "%d ", &n) != 1 || !CifCacheCountOk(n)) return 0;
  _keys.Reserve(CifCacheReserveCount(n));
  for (int i = 0; i < n; ++i) {
    // A key is written "%d %s\n" without a leading blank: read its length, the blank, the text.
    int length = 0;
    // No blank follows the %d: it would swallow blanks that the key itself begins with.
    if (std::fscanf(f, "%d", &length) != 1 || length < 0) return 0;
    CifString key;
    // An empty key leaves its blank and line end unread; the next %d skips them.
    if (length > 0) {
      if (std::fgetc(f) != ' ') return 0;
      // The key grows byte by byte, so a damaged length runs into the end of the file instead of
      // allocating that much up front.
      for (int k = 0; k < length; ++k) {
        int c = std::fgetc(f);
        if (c == EOF) return 0;
        key += static_cast<char>(c);
      }
    }
    _keys.Append(key);
  }
  if (std::fscanf(f, "%d ", &n) != 1 || !CifCacheCountOk(n)) return 0;
  return CifCacheReadElements(f, n, &_items) ? 1 : 0;
}

// Joins "cell" and "length_a" into "_cell.length_a". The category is passed without its
// underscore, which is added here regardless.
int JoinCategoryItemName(CifString category, CifString item, CifString* out) {
  if (!out) return 0;
  CifString r("_", 1);
  r += category;
  r += ".";
  r += item;
  *out = r;
  return 1;
}

int JoinCategoryItemName(const char* category, const char* item, CifString* out) {
  if (!category || !item || !out) return 0;
  return JoinCategoryItemName(CifString(category, 1), CifString(item, 1), out);
}

// For "matrix[1][2]" the indexes are 1 and 2, the count 2, the base "matrix" and the result 6. The
// caller must free the index array with delete[]. Any of the three outputs may be null, but the
// count stays 0 when indexes is null.
int GetDataItemIndexes(CifString name, int** indexes, int* count, CifString* base) {
  if (indexes) *indexes = nullptr;
  if (count) *count = 0;
  int n = 0;
  for (unsigned int i = 1; i < name._length; ++i)
    if (name._text[i] == '[') ++n;
  if (n > 0 && indexes) {
    *indexes = new int[static_cast<unsigned int>(n)];
    int k = 0;
    for (unsigned int i = 1; i < name._length; ++i)
      if (name._text[i] == '[') (*indexes)[k++] = CifAtoi(name._text + i + 1);
    if (count) *count = n;
  }
  const char* bracket = std::strchr(name._text, '[');
  unsigned int length = bracket ? static_cast<unsigned int>(bracket - name._text) : name._length;
  if (base) *base = CifString(name._text, length, 1);
  return static_cast<int>(length);
}
