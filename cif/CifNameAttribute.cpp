/*
 * Copies, saves and restores the records held about item names, and finds a record by name or
 * alias. A CifNameAttribute owns its default value and alias list, both optional, so null is a
 * normal state that copying, clearing and saving each handle. PermanentWrite and PermanentRead
 * walk the same text layout in the same order and have to be changed together. CifNameAttributes
 * looks names up by binary search, which gives right answers only while its records stay sorted by
 * CompareNoCase.
 */
#include "cif/CifNameAttribute.h"

#include "cif/CifCacheFormat.h"

// ---- CifAlias ----

CifAlias::CifAlias(const CifAlias& o)
    : aliasName(o.aliasName._text, o.aliasName._length, 1),
      dictionary(o.dictionary._text, o.dictionary._length, 1),
      version(o.version._text, o.version._length, 1) {}

CifAlias& CifAlias::operator=(const CifAlias& o) {
  if (this != &o) {
    aliasName.Copy(&o.aliasName);
    dictionary.Copy(&o.dictionary);
    version.Copy(&o.version);
  }
  return *this;
}

CifAlias::~CifAlias() {
  aliasName.Clear();
  dictionary.Clear();
  version.Clear();
}

// ---- CifCategoryIndex ----

CifCategoryIndex::~CifCategoryIndex() {
  categoryIndex = -1;
  itemIndex = -1;
  name.Clear();
}

// ---- CifNameAttribute ----

CifNameAttribute::CifNameAttribute() : _fileOffset(-1), _aliasNames(nullptr), _defaultValue(nullptr) {
  ResetAttributes();
}

// The two pointers start null because Copy tests them to choose between reusing an object and
// allocating one.
CifNameAttribute::CifNameAttribute(const CifNameAttribute& source)
    : _fileOffset(-1), _aliasNames(nullptr), _defaultValue(nullptr) {
  ResetAttributes();
  Copy(source);
}

CifNameAttribute::~CifNameAttribute() { DeleteElement(); }

void CifNameAttribute::ResetAttributes() {
  _case = 1;
  _dataType = 1;
  _structureNumValue = 1;
  _structureDimension = 1;
  _structureIndex = 1;
  _structureOrganization = 0;
  _constructIndex = -1;
}

void CifNameAttribute::DeleteElement() {
  _name.Clear();
  _dataTypeCode.Clear();
  _primitiveCode.Clear();
  ResetAttributes();
  delete _defaultValue;
  _defaultValue = nullptr;
  delete _aliasNames;
  _aliasNames = nullptr;
}

// Takes over everything but the default value and the aliases; this record keeps its own.
CifNameAttribute& CifNameAttribute::CopyHeader(const CifNameAttribute& source) {
  if (&source == this) return *this;
  _name.Copy(&source._name);
  _dataTypeCode.Copy(&source._dataTypeCode);
  _primitiveCode.Copy(&source._primitiveCode);
  _fileOffset = source._fileOffset;
  _case = source._case;
  _dataType = source._dataType;
  _structureNumValue = source._structureNumValue;
  _structureDimension = source._structureDimension;
  _structureIndex = source._structureIndex;
  _structureOrganization = source._structureOrganization;
  _constructIndex = source._constructIndex;
  return *this;
}

CifNameAttribute& CifNameAttribute::Copy(const CifNameAttribute& source) {
  if (&source == this) return *this;
  CopyHeader(source);
  if (!source._defaultValue) {
    delete _defaultValue;
    _defaultValue = nullptr;
  } else if (_defaultValue) {
    _defaultValue->Copy(*source._defaultValue);
  } else {
    _defaultValue = new CifItemValue(*source._defaultValue);
  }
  if (!source._aliasNames) {
    delete _aliasNames;
    _aliasNames = nullptr;
  } else {
    if (!_aliasNames) _aliasNames = new ReVarCifArray<CifAlias>;
    _aliasNames->DeleteAt(0, _aliasNames->_count);
    for (unsigned int i = 0; i < source._aliasNames->_count; ++i) _aliasNames->Append(source._aliasNames->_data[i]);
  }
  return *this;
}

void CifNameAttribute::PermanentWrite(FILE* f) const {
  _name.PermanentWrite(f);
  _primitiveCode.PermanentWrite(f);
  _dataTypeCode.PermanentWrite(f);
  // The last two numbers are 1 or 0 and tell the reader whether a default value and an alias block
  // follow. With aliases but no default the line ends in "0 1" and the alias count comes next.
  std::fprintf(f, "%d %d %d %d %d %d %d %ld %ld %ld\n", static_cast<int>(_case), _dataType, _structureNumValue,
               _structureDimension, _structureIndex, _structureOrganization, _constructIndex,
               static_cast<long>(_fileOffset), _defaultValue ? 1L : 0L, _aliasNames ? 1L : 0L);
  if (_defaultValue) _defaultValue->PermanentWrite(f);
  if (_aliasNames) {
    std::fprintf(f, "%d\n", static_cast<int>(_aliasNames->_count));
    for (unsigned int i = 0; i < _aliasNames->_count; ++i) {
      const CifAlias& a = _aliasNames->_data[i];
      a.aliasName.PermanentWrite(f);
      a.dictionary.PermanentWrite(f);
      a.version.PermanentWrite(f);
    }
  }
}

int CifNameAttribute::PermanentRead(FILE* f) {
  DeleteElement();
  // The primitive code comes before the data type code, as PermanentWrite puts them and unlike the
  // order of the fields in the class. A return of 0 may leave the record partly filled.
  if (!_name.PermanentRead(f) || !_primitiveCode.PermanentRead(f) || !_dataTypeCode.PermanentRead(f)) return 0;
  int flag = 0;
  long offset = 0, hasDefault = 0, hasAliases = 0;
  if (std::fscanf(f, "%d ", &flag) != 1) return 0;
  if (std::fscanf(f, "%d %d %d %d %d %d %ld %ld %ld", &_dataType, &_structureNumValue, &_structureDimension,
                  &_structureIndex, &_structureOrganization, &_constructIndex, &offset, &hasDefault,
                  &hasAliases) != 9)
    return 0;
  // _case is a one-bit field, so it is read through an int and only the lowest bit is kept.
  _case = flag & 1;
  _fileOffset = offset;
  if (hasDefault) {
    _defaultValue = new CifItemValue;
    if (!_defaultValue->PermanentRead(f)) return 0;
  }
  if (hasAliases) {
    int n = 0;
    if (std::fscanf(f, "%d", &n) != 1 || !CifCacheCountOk(n)) return 0;
    _aliasNames = new ReVarCifArray<CifAlias>;
    _aliasNames->Reserve(CifCacheReserveCount(n));
    CifAlias scratch;
    for (int i = 0; i < n; ++i) {
      if (!scratch.aliasName.PermanentRead(f) || !scratch.dictionary.PermanentRead(f) ||
          !scratch.version.PermanentRead(f))
        return 0;
      _aliasNames->Append(scratch);
    }
  }
  return 1;
}

// ---- CifNameAttributes ----

int CifNameAttributes::GetInsertIndex(const char* name) const {
  // Gives the position of a match, or the place where name would have to be inserted, from 0 to
  // _count. For "d" among "a", "c", "e" the search tests "e" (hi becomes 2), then "c" (lo becomes
  // 1), and returns hi, 2.
  unsigned int n = _count;
  if (n == 0) return 0;
  unsigned int lo = 0, hi = n, mid = 0;
  while (hi > lo + 1) {
    mid = (lo + hi + 1) / 2;
    int c = CompareNoCase(name, _data[mid]._name._text);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0)
      hi = mid;
    else
      lo = mid;
  }
  if (CompareNoCase(name, _data[mid]._name._text) == 0) return static_cast<int>(mid);
  // The loop never compares record 0, so a name that sorts before it is only caught here.
  int c = CompareNoCase(name, _data[lo]._name._text);
  if (c <= 0) return static_cast<int>(lo);
  return static_cast<int>(hi);
}

int CifNameAttributes::GetIndex(const char* name) const {
  int p = GetInsertIndex(name);
  // p equals _count when name sorts after the last record or the list is empty, so the bound is
  // tested before _data[p] is read.
  if (p < static_cast<int>(_count) && CompareNoCase(_data[p]._name._text, name) == 0) return p;
  // Aliases play no part in the sort order, so they take a full scan; the first record holding the
  // alias wins.
  for (unsigned int i = 0; i < _count; ++i) {
    const ReVarCifArray<CifAlias>* aliases = _data[i]._aliasNames;
    if (!aliases) continue;
    for (unsigned int j = 0; j < aliases->_count; ++j)
      if (CompareNoCase(aliases->_data[j].aliasName._text, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

void CifNameAttributes::PermanentWrite(FILE* f) const {
  std::fprintf(f, "%d\n", static_cast<int>(_count));
  for (unsigned int i = 0; i < _count; ++i) _data[i].PermanentWrite(f);
}

int CifNameAttributes::PermanentRead(FILE* f) {
  int n = 0;
  if (std::fscanf(f, "%d ", &n) != 1 || !CifCacheCountOk(n)) return 0;
  Reserve(CifCacheReserveCount(n));
  CifNameAttribute scratch;
  for (int i = 0; i < n; ++i) {
    scratch.DeleteElement();
    if (!scratch.PermanentRead(f)) return 0;
    Append(scratch);
  }
  return 1;
}
