#pragma once
// One table of a data block: a named list of items (columns) whose values are
// the rows, with the item parts of its key items.

#include <cstdio>

#include "cif/CifArray.h"
#include "cif/CifChecksCache.h"
#include "cif/CifDataItem.h"
#include "cif/CifString.h"

class CifDataBlock;
class CifFileIo;
class CifJoin;
class CifJoinCondition;

class CifCategory {
 public:
  int _order;
  CifString _categoryName;
  ReVarCifArray<CifDataItem> _items;
  ReVarCifArray<CifString> _keys;
  // Hash index of the rows' key values that the key checks keep between row
  // insertions (never copied, never written to the parse cache).
  CifChecksCacheSlot _keyCache;

  CifCategory();
  CifCategory(const CifCategory& source);
  ~CifCategory();
  CifCategory& operator=(const CifCategory& source) { return Copy(source); }
  CifCategory& Copy(const CifCategory& source);
  void DeleteElement();
  int SetCategoryName(const char* name);

  // Names and values.
  int GetIndex(const char* name) const;
  int CountRows() const;
  CifString* GetItemDataTypeCode(int item);
  CifString* GetItemDataTypeCode(CifString item);
  CifString* GetItemPrimitiveCode(int item);
  CifString* GetItemPrimitiveCode(CifString item);
  int GetItemValue(CifString** text, CifString name, int row);
  int UpdateItemValue(const CifItemValue* value, CifString name, int row);
  void GetItemAttribute(CifString value, int keyItem, int valueItem, ReVarCifArray<CifString>* list);

  // Adding columns.
  void AddDataItem(CifDataBlock* dictionary, const char* itemPart, CifString text);
  void AddDataItem(CifDataBlock* dictionary, const char* itemPart, long number);
  CifDataItem* AddDataItem(CifDataBlock* dictionary, CifDataBlock* block, const char* name);

  // Standard uncertainties.
  void AddEsdDataItem(CifDataBlock* dictionary, CifDataBlock* block, const CifString* esdName, int item);

  // Structural checks.
  void CheckKeys(CifCategory* other, const ReVarCifArray<CifString>* keys, CifDataBlock* block, int line);
  void AddImplicitItem(CifDataBlock* dictionary, CifDataBlock* block, const char* columnName, CifString frameName,
                       int line);
  int CheckDictionaryVersion(CifDataItem* item, CifDataBlock* block, const CifString* dictionaryName, int line);

  // Join results.
  void JoinConditionCalculation(CifJoin* join);
  int JoinComparsion(int row, ReVarCifArray<CifString>* tables, CifJoinCondition* condition);
  int GetItemValue(CifItemValue** value, CifString name, CifJoin* join, int n, int* row);
  int GetItemValue(CifString** text, CifString name, CifJoin* join, int n, int* row);

  // Diagnostic print forms, sent to the message sink.
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;
  // Writer.
  void WriteCategory(CifFileIo* io, CifDataBlock* dictionary, CifDataBlock* block, int comments, int plain,
                     const CifString* aliasDictionary, const CifString* aliasVersion);
  void WriteComment(CifFileIo* io, CifDataBlock* dictionary, const CifString* aliasDictionary,
                    const CifString* aliasVersion, int plain);
  void WriteNonLoopedCategory(CifFileIo* io, CifDataBlock* block, const CifString* aliasDictionary,
                              const CifString* aliasVersion, int plain);
  void WriteLoopedCategory(CifFileIo* io, CifDataBlock* block, const CifString* aliasDictionary,
                           const CifString* aliasVersion, int plain);
  void PermanentWrite(FILE* f) const;
  int PermanentRead(FILE* f);
};
CIF_RELOCATABLE(CifCategory);

// True for a key list that holds nothing but the block-name column that every
// category's list ends with: the dictionary gave the category no keys, so its
// rows are never compared as duplicates.
bool OnlyBlockNameKey(const ReVarCifArray<CifString>* keys);

int JoinCategoryItemName(CifString category, CifString item, CifString* out);
int JoinCategoryItemName(const char* category, const char* item, CifString* out);
// Reads the bracketed indexes of a name; the caller releases *indexes with delete[].
int GetDataItemIndexes(CifString name, int** indexes, int* count, CifString* base);
