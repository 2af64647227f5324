/*
 * Describes one column as an inherited set of dictionary attributes plus the state that belongs to
 * the column itself. The edit code reaches values by row number and follows the links to carry a
 * change into child columns. A link is a pair of positions, category and item, not a pointer, so
 * it has a meaning only for the order the block's categories have at that time.
 */
#pragma once
// One item (column) of a category: its names, the dictionary attributes it
// inherits from CifNameAttribute, one value per row, and its links.

#include <cstdio>

#include "cif/CifArray.h"
#include "cif/CifItemValue.h"
#include "cif/CifNameAttribute.h"
#include "cif/CifString.h"

class CifDataItem : public CifNameAttribute {
 public:
  CifString _keyword;
  // May be null. When set, GetItemInfo of a dictionary block looks its aliasName up among the
  // inherited aliases and fills in the dictionary and version.
  CifAlias* _alias;
  ReVarCifArray<CifItemValue> _itemValues;
  ReVarCifArray<CifCategoryIndex> _linkParents;
  ReVarCifArray<CifCategoryIndex> _linkChildren;
  ReVarCifArray<CifCategoryIndex> _itemDependents;
  ReVarCifArray<CifRelatedItem> _itemRelated;

  CifDataItem();
  CifDataItem(int dataType, int constructIndex, int caseSensitive);
  CifDataItem(const CifDataItem& source);
  ~CifDataItem();
  CifDataItem& operator=(const CifDataItem& source) { return Copy(source); }

  void Initial();
  void DeleteElement();
  CifDataItem& CopyHeader(const CifDataItem& source);
  CifDataItem& Copy(const CifDataItem& source);

  void SetKeyword(const char* category, const char* item, const char* alias);
  void SetKeyword(const char* name, const char* alias);
  void SetCaseSensitivity(unsigned int flag);
  CifString* GetItemDataTypeCode() { return &_dataTypeCode; }
  CifString* GetItemPrimitiveCode() { return &_primitiveCode; }
  CifAlias* GetItemAliasName(const CifString* dictionary, const CifString* version);
  int GetItemValueOrder(int* indexes, int count, int* order);

  int GetItemValue(int row, CifString** out, int element);
  int GetItemValue(int row, CifItemValue** out);
  int GetDataStatus(int row);
  int AppendItemValue(CifItemValue* value);
  int InsertItemValue(int row, CifItemValue* value);
  int DeleteItemValue(int row);
  int UpdateItemValue(int row, const CifItemValue* value, int element);
  int GetInsertIndex(CifString text);
  int GetIndex(CifString text);

  // The array counts in unsigned numbers; the cast lets row loops compare with signed row numbers.
  int ValueCount() const { return static_cast<int>(_itemValues._count); }

  // Diagnostic print forms, sent to the message sink.
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;
  void PermanentWrite(FILE* f) const;
  int PermanentRead(FILE* f);

 private:
  void SetAlias(const char* alias);
  void ClearLinks();
};
CIF_RELOCATABLE(CifDataItem);
