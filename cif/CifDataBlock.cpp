/*
 * Keeps a block's contents: copying and clearing it, finding categories and items, and recording
 * messages. The category look-ups rest on _categories being sorted by name ignoring case:
 * GetInsertIndex does a binary search, and GetIndex turns the position it gives into a match or
 * -1. Copying, clearing and destroying all go through DeleteElement, which empties the lists
 * before they are refilled or dropped.
 */
#include "cif/CifDataBlock.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {
template <class T>
void AppendAll(ReVarCifArray<T>& to, const ReVarCifArray<T>& from) {
  to.Reserve(from._count);
  for (unsigned int i = 0; i < from._count; ++i) to.Append(from._data[i]);
}
template <class T>
void Empty(ReVarCifArray<T>& a) {
  a.DeleteAt(0, a._count);
}
}  // namespace

CifDataBlock::CifDataBlock() : _verbose(0), _dictionaryIndex(-1), _fileOffset(0) {}

CifDataBlock::CifDataBlock(const CifDataBlock& source) : _verbose(0), _dictionaryIndex(-1), _fileOffset(0) {
  Copy(source);
}

CifDataBlock::~CifDataBlock() {
  DeleteElement();
  // DeleteElement leaves this index alone, so it has to be freed here.
  delete _placedAsideNames;
}

CifDataBlock& CifDataBlock::Copy(const CifDataBlock& source) {
  // Copying a block onto itself must stop here, since DeleteElement would empty the source before
  // it is read.
  if (&source == this) return *this;
  DeleteElement();
  _verbose = source._verbose;
  for (unsigned int i = 0; i < source._nameAttributes._count; ++i) _nameAttributes.Append(source._nameAttributes._data[i]);
  _dictionaryIndex = source._dictionaryIndex;
  _datablockName.Copy(&source._datablockName);
  _dictionaryName.Copy(&source._dictionaryName);
  _dictionaryVersion.Copy(&source._dictionaryVersion);
  _fileName.Copy(&source._fileName);
  _fileOffset = source._fileOffset;
  AppendAll(_categories, source._categories);
  AppendAll(_constructs, source._constructs);
  AppendAll(_errors, source._errors);
  AppendAll(_warnings, source._warnings);
  return *this;
}

void CifDataBlock::ReleaseCategoriesInMadeOrder() {
  // A read makes categories in file order and keeps them in name order. Their
  // memory is given back newest first, the reverse of the order it was taken
  // in: in name order the frees would jump across the whole heap.
  const unsigned int n = _categories._count;
  // Below 64 categories nothing is done here, and the Empty call in DeleteElement releases them.
  if (n < 64) return;
  std::vector<std::pair<int, unsigned int>> made(n);
  // A pair is (making order, list position), so sorting puts the oldest first. For three entries
  // with orders 2, 0, 1 the sorted positions are 1, 2, 0, and the loop below walks them backwards:
  // 0, 2, 1.
  for (unsigned int i = 0; i < n; ++i) made[i] = {_categories._data[i]._order, i};
  std::sort(made.begin(), made.end());
  for (unsigned int k = n; k-- > 0;) {
    CifCategory& c = _categories._data[made[k].second];
    c.DeleteElement();
    // With the names blanked the list is no longer in name order, so it must be emptied before the
    // next look-up.
    c._categoryName = CifString();
  }
}

void CifDataBlock::DeleteElement() {
  _datablockName.Clear();
  _dictionaryName.Clear();
  _dictionaryVersion.Clear();
  _fileName.Clear();
  _dictionaryIndex = -1;
  _fileOffset = 0;
  Empty(_constructs);
  // Has to run while the categories are still in the list; Empty then drops the hollow entries.
  ReleaseCategoriesInMadeOrder();
  Empty(_categories);
  Empty(_errors);
  Empty(_warnings);
  Empty(_nameAttributes);
}

void CifDataBlock::FreeExtra() {
  for (unsigned int i = 0; i < _categories._count; ++i) _categories._data[i]._items.FreeExtra();
  _categories.FreeExtra();
  _constructs.FreeExtra();
  _errors.FreeExtra();
  _warnings.FreeExtra();
}

int CifDataBlock::SetDatablockName(const char* name) {
  if (!name) return 0;
  CifString fresh(name, 1);
  _datablockName = fresh;
  return static_cast<int>(fresh._length);
}

// Gives the position of the category, or the one where it would have to be inserted to keep the
// order. With atom, cell, symmetry, a search for "entity" tries position 2 (hi becomes 2), then 1
// (lo becomes 1), and returns 2.
int CifDataBlock::GetInsertIndex(const char* category) const {
  unsigned int n = _categories._count;
  if (n == 0) return 0;
  if (!category) category = "";
  unsigned int lo = 0, hi = n, mid = 0;
  while (hi > lo + 1) {
    mid = (lo + hi + 1) / 2;
    int c = CompareNoCase(category, _categories._data[mid]._categoryName._text);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0)
      hi = mid;
    else
      lo = mid;
  }
  // With a single category the loop never runs and mid is still 0, so this is the first comparison
  // made.
  if (CompareNoCase(category, _categories._data[mid]._categoryName._text) == 0) return static_cast<int>(mid);
  // Entry 0 may not have been compared yet: a name that sorts before the whole list leaves lo at 0
  // and must give 0, not 1.
  int c = CompareNoCase(category, _categories._data[lo]._categoryName._text);
  return static_cast<int>(c <= 0 ? lo : hi);
}

int CifDataBlock::GetIndex(const char* category) const {
  int p = GetInsertIndex(category);
  // The position equals the count when the name sorts after the last category, so the range test
  // must come before the entry is read.
  if (p < static_cast<int>(_categories._count) &&
      CompareNoCase(_categories._data[p]._categoryName._text, category ? category : "") == 0)
    return p;
  return -1;
}

// Tries the categories in list order and returns the first item whose full name or alias matches,
// ignoring case. The result is newly allocated and the caller must delete it; null means no match.
CifCategoryIndex* CifDataBlock::GetTableIndex(const char* name) {
  if (!name) return nullptr;
  for (unsigned int c = 0; c < _categories._count; ++c) {
    const CifCategory& category = _categories._data[c];
    for (unsigned int i = 0; i < category._items._count; ++i) {
      const CifDataItem& item = category._items._data[i];
      if (CompareNoCase(item._name._text, name) == 0 ||
          (item._alias && CompareNoCase(item._alias->aliasName._text, name) == 0)) {
        CifCategoryIndex* r = new CifCategoryIndex;
        r->categoryIndex = static_cast<int>(c);
        r->itemIndex = static_cast<int>(i);
        return r;
      }
    }
  }
  return nullptr;
}

CifCategoryIndex* CifDataBlock::GetTableIndex(const char* category, const char* item) {
  int c = GetIndex(category);
  if (c < 0 || !item) return nullptr;
  int i = _categories[static_cast<unsigned int>(c)].GetIndex(item);
  if (i < 0) return nullptr;
  CifCategoryIndex* r = new CifCategoryIndex;
  r->categoryIndex = c;
  r->itemIndex = i;
  return r;
}

// The result points into the block's own storage, so it must not be deleted, nor kept across
// changes to the categories or items.
ReVarCifArray<CifItemValue>* CifDataBlock::GetColumnItemValues(int category, int item) {
  if (category < 0 || static_cast<unsigned int>(category) >= _categories._count) return nullptr;
  CifCategory& c = _categories[static_cast<unsigned int>(category)];
  if (item < 0 || static_cast<unsigned int>(item) >= c._items._count) return nullptr;
  return &c._items[static_cast<unsigned int>(item)]._itemValues;
}

ReVarCifArray<CifItemValue>* CifDataBlock::GetColumnItemValues(CifString category, CifString item) {
  int c = GetIndex(category._text);
  if (c < 0) return nullptr;
  // An unknown item may come back as a negative index, which the range test of the other overload
  // turns into null.
  return GetColumnItemValues(c, _categories[static_cast<unsigned int>(c)].GetIndex(item._text));
}

void CifDataBlock::ErrorMessage(int kind, int line, const char* text) {
  if (kind != 1 && kind != 2) return;
  CifString m(kind == 1 ? "ERROR: " : "Warning: ", 1);
  if (_fileName._length) {
    if (line == -1) {
      m += "File(";
      m += _fileName;
      m += ") ";
    } else {
      m += "File[";
      m += _fileName;
      m += "(line ";
      m += line;
      m += ")] ";
    }
  }
  m += "Datablock(";
  m += _datablockName;
  m += ") \"";
  m += text ? text : "";
  m += "\"";
  (kind == 1 ? _errors : _warnings).Append(m);
}
