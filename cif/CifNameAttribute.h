#pragma once
// Records shared by data items and dictionaries: what a dictionary says about
// one item name, aliases, the sorted name index of a block, and references to
// items by category index, item index and name.

#include <cstdint>
#include <cstdio>

#include "cif/CifArray.h"
#include "cif/CifItemValue.h"
#include "cif/CifString.h"

class CifAlias {
 public:
  CifString aliasName;
  CifString dictionary;
  CifString version;

  CifAlias() {}
  CifAlias(const CifAlias& o);
  CifAlias& operator=(const CifAlias& o);
  ~CifAlias();
};
CIF_RELOCATABLE(CifAlias);

class CifNameAttribute {
 public:
  CifString _name;
  CifString _dataTypeCode;
  CifString _primitiveCode;
  unsigned int _case : 1;
  int _dataType;
  int _structureNumValue;
  int _structureDimension;
  int _structureIndex;
  int _structureOrganization;
  int _constructIndex;
  int64_t _fileOffset;
  ReVarCifArray<CifAlias>* _aliasNames;
  CifItemValue* _defaultValue;

  CifNameAttribute();
  CifNameAttribute(const CifNameAttribute& source);
  ~CifNameAttribute();
  CifNameAttribute& operator=(const CifNameAttribute& source) { return Copy(source); }

  CifNameAttribute& Copy(const CifNameAttribute& source);
  CifNameAttribute& CopyHeader(const CifNameAttribute& source);
  void DeleteElement();
  // One row of a dictionary block's name table, sent to the message sink.
  void Print() const;

  void PermanentWrite(FILE* f) const;
  int PermanentRead(FILE* f);

 protected:
  void ResetAttributes();
};
CIF_RELOCATABLE(CifNameAttribute);

// Name records sorted by CompareNoCase of _name.
class CifNameAttributes : public ReVarCifArray<CifNameAttribute> {
 public:
  int GetInsertIndex(const char* name) const;
  int GetIndex(const char* name) const;

  void PermanentWrite(FILE* f) const;
  int PermanentRead(FILE* f);
};

class CifCategoryIndex {
 public:
  int categoryIndex;
  int itemIndex;
  CifString name;

  CifCategoryIndex() : categoryIndex(-1), itemIndex(-1) {}
  CifCategoryIndex(const CifCategoryIndex& o) : categoryIndex(o.categoryIndex), itemIndex(o.itemIndex), name(o.name) {}
  CifCategoryIndex& operator=(const CifCategoryIndex& o) {
    categoryIndex = o.categoryIndex;
    itemIndex = o.itemIndex;
    name = o.name;
    return *this;
  }
  virtual ~CifCategoryIndex();
};
// The vtable pointer is the same for every object of the class: moving bytes keeps it.
CIF_RELOCATABLE(CifCategoryIndex);

class CifRelatedItem : public CifCategoryIndex {
 public:
  CifString functionCode;

  CifRelatedItem() {}
  CifRelatedItem(const CifRelatedItem& o) : CifCategoryIndex(o), functionCode(o.functionCode) {}
  CifRelatedItem& operator=(const CifRelatedItem& o) {
    categoryIndex = o.categoryIndex;
    itemIndex = o.itemIndex;
    functionCode = o.functionCode;
    name = o.name;
    return *this;
  }
  ~CifRelatedItem() override {}
};
CIF_RELOCATABLE(CifRelatedItem);
