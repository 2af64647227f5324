#pragma once
// One "data_" block of a CIF file, or one dictionary block: its name, origin,
// categories (sorted by name ignoring case), the dictionary tables, and the
// error and warning lines recorded while it was read, checked or edited.
//
// Members are grouped by subject; the bodies live in:
//   CifDataBlock.cpp (model), CifRead.cpp (reading), CifCache.cpp (parse cache),
//   CifAdd.cpp (adding categories, rows, columns and keys),
//   CifDictionary*/CifChecks*/CifRelations*/CifEdit*/CifJoin* (dictionary,
//   checks, relations, editing and joins), with placeholders in CifPending.cpp.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <cstdio>

#include "cif/CifArray.h"
#include "cif/CifCategory.h"
#include "cif/CifChecksCache.h"
#include "cif/CifDataItem.h"
#include "cif/CifItemValue.h"
#include "cif/CifNameHash.h"
#include "cif/CifNameAttribute.h"
#include "cif/CifString.h"

class CifFileIo;
class CifJoin;
struct CifValueLines;

class CifDataBlock {
 public:
  int _verbose;
  int _dictionaryIndex;
  int64_t _fileOffset;
  CifString _datablockName;
  CifString _dictionaryName;
  CifString _dictionaryVersion;
  CifString _fileName;
  CifNameAttributes _nameAttributes;
  ReVarCifArray<CifString> _constructs;
  ReVarCifArray<CifString> _errors;
  ReVarCifArray<CifString> _warnings;
  ReVarCifArray<CifCategory> _categories;
  // Look-up tables the checks derive from this block when it serves as a
  // dictionary (never copied, never written to the parse cache).
  CifChecksCacheSlot _checksCache;
  // While the rows of a category read from a file are placed: the lines of
  // its values, for the messages of the checks (null otherwise; never copied).
  CifValueLines* _valueLines = nullptr;
  // While a block's text is read without checks: the new categories, kept
  // aside and put into their name order once at the end (inserting each at
  // its place would move the whole list per category), with a hash index of
  // their names. Empty at any other time.
  bool _deferPlacing = false;
  ReVarCifArray<CifCategory> _placedAside;
  // (Held through a pointer: made only while a block is read.)
  CifHashIndex* _placedAsideNames = nullptr;

  CifDataBlock();
  CifDataBlock(const CifDataBlock& source);
  ~CifDataBlock();
  CifDataBlock& operator=(const CifDataBlock& source) { return Copy(source); }
  CifDataBlock& Copy(const CifDataBlock& source);
  void DeleteElement();
  void FreeExtra();
  int SetDatablockName(const char* name);

  // Look-ups.
  int GetInsertIndex(const char* category) const;
  int GetIndex(const char* category) const;
  CifCategoryIndex* GetTableIndex(const char* name);
  CifCategoryIndex* GetTableIndex(const char* category, const char* item);
  ReVarCifArray<CifItemValue>* GetColumnItemValues(int category, int item);
  ReVarCifArray<CifItemValue>* GetColumnItemValues(CifString category, CifString item);

  // Messages: kind 1 error, 2 warning; line -1 when not from a file.
  void ErrorMessage(int kind, int line, const char* text);

  // Reading.
  void ReadDatablock(CifFileIo* io, CifDataBlock* globals, CifDataBlock* dictionary, int check);
  void RefineDataBlock(CifDataBlock* dictionary, int check);
  void GetDDLItemInfo(CifDataBlock* dictionary, int check);
  // Takes the category's rows over: the caller finds it emptied or changed, and clears it.
  void InsertRowsFromFile(CifDataBlock* dictionary, int check, int line, long saveFrameOffset, CifCategory* category,
                          const CifString* blockName, const CifString* frameName, const CifString* itemFrameName);
  long GetItemFileOffset(const char* name);

  // Diagnostic print forms, sent to the message sink.
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;
  // Writer.
  void WriteDataBlock(CifFileIo* io, int comments, int plain, const CifString* aliasDictionary,
                      const CifString* aliasVersion, CifDataBlock* dictionary);
  // Parse cache records.
  void PermanentWrite(FILE* f) const;
  int PermanentRead(FILE* f);

  // Dictionary name index.
  ReVarCifArray<CifString>* GetParentsName(CifString name);
  ReVarCifArray<CifString>* GetChildrenName(CifString name);
  void BuildNameAttributes();
  void GetNameItemInfo(CifString name, ReVarCifArray<CifString>* ancestors, int index);
  void GetNameStructureInfo(CifString name, ReVarCifArray<CifString>* ancestors, int index);
  void GetNameItemDefaultValue(CifString name, int index);
  void GetNameItemAliasName(CifString name, int index);

  // Dictionary item information.
  void GetItemInfo(CifDataItem* item);
  CifString* GetItemNameFromAlias(CifString* name, CifString* out);
  CifItemValue* GetItemDefaultValue(CifString name);
  CifAlias* GetItemAliasName(int category, int item, const CifString* dictionary, const CifString* version);
  int GetIdOrItemKeyword(CifString category, const char* itemPart, CifString* out);
  void GetItemStructureInfo(CifDataItem* item, CifString category);
  CifString* GetDictionaryTitle();
  CifString* GetDictionaryVersion();

  // Dictionary item relations.
  int AddLinkParentsAndChildren(CifDataBlock* dictionary, int category, int item);
  void BuildParentsChildrenLinkList(CifDataBlock* dictionary);
  void BuildDependentItems(CifDataBlock* dictionary);
  void BuildRelatedItems(CifDataBlock* dictionary);

  // Value checks.
  void CheckDataBlock(CifDataBlock* dictionary, int skipKeys);
  int VerifyItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item, int line);
  int ItemValueConstructCheck(CifDataBlock* dictionary, CifItemValue* value, int category, int item, int line);
  int ItemValueInEnumerationList(CifDataBlock* dictionary, ReVarCifArray<CifString>* parentNames,
                                 const CifItemValue* value, int category, int item, int line);
  int ItemValueInItemRange(CifDataBlock* dictionary, ReVarCifArray<CifString>* parentNames, double x, int category,
                           int item, int line);
  void BuildItemTypeListConstruct();

  // Structural checks.
  void DeleteDuplicateRows();
  int ItemValueExist(const CifItemValue* value, int category, int item);
  int ItemValueExist(const CifItemValue* value, const char* categoryName, const char* attributeName);
  void CheckParentsChildrenRelation();
  int ItemValueInParents(const CifItemValue* value, int category, int item);
  int GetMandatoryCode(CifString fullName, CifItemValue** code);
  void CheckIdAndItemColumns(CifDataBlock* dictionary);

  // Editing rows and values.
  void InsertRows(CifDataBlock* dictionary, CifCategory* category, int verify, int line);
  int InsertItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item, int row, int verify,
                      int line);
  int InsertItemValue(CifDataBlock* dictionary, CifItemValue* value, CifString category, CifString item, int row,
                      int verify, int line);
  int DeleteItemValue(int category, int item, int row, int childMode);
  int DeleteItemValue(CifString category, CifString item, int row, int childMode);
  int CheckChildrenItemValueBeforeDelete(int category, int item, int row, int childMode);
  int UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value, int category, int item, int row, int childMode);
  int UpdateItemValue(CifDataBlock* dictionary, CifItemValue* value, CifString category, CifString item, int row,
                      int childMode);
  void Merge(CifDataBlock* dictionary, CifDataBlock* other);

  // Join queries.
  CifCategory* GetItemAttribute(const CifItemValue* value, CifString matchedItem, CifString category,
                                CifString selectedItem);
  CifCategory* JoinTable(CifJoin* join);
  CifCategory* Join(CifJoin* join);

  // Adding categories, rows and columns.
  ReVarCifArray<CifString>* BuildCategoryKeys(CifString category);
  CifCategory* AddCategory(CifDataBlock* dictionary, const char* name);
  int AddRow(int category);
  CifDataItem* AddDataItem(CifDataBlock* dictionary, int category, const char* name);

 private:
  // Reads categories from io until a token that ends the block; follows
  // "include_" files of the top file's folder.
  void ReadDatablockBody(CifFileIo* io, CifDataBlock* dictionary, int check, int* progressLine);
  // InsertRows; with takeOver a category of a new name is moved into the block
  // instead of copied, and the caller's category is left empty.
  void PlaceRows(CifDataBlock* dictionary, CifCategory* category, int verify, int line, bool takeOver);
  // Empties the categories from the last made to the first, before the list goes.
  void ReleaseCategoriesInMadeOrder();
  // Puts the categories kept aside into _categories, in name order.
  void PlaceAsideCategories();
  // GetItemInfo for a pass over many items: typeListRows holds the rows of
  // item_type_list for the codes "code", "idname" and "name", found once by
  // TypeListRows (null: looked up for the item).
  void GetItemInfo(CifDataItem* item, const int* typeListRows);
  void TypeListRows(int rows[3]);
};
CIF_RELOCATABLE(CifDataBlock);
