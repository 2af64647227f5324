#pragma once
// The flat interface of free functions over one process-wide file object.
// Ownership: every text and list returned belongs to the caller, made with the
// C allocator and released with free() (each text of a list first, then the
// list); only the two file-name getters return the library's own text.
// Every index is checked; no C++ exception leaves these functions: a failure
// gives the function's failure value (0, -1, null or a status of 10050 up).
#include <cstddef>

extern "C" {

struct CifSchemaItem {
  char* name;
  int index;  // counted from 1
};
struct CifSchemaCategory {
  char* name;
  int itemCount;
  CifSchemaItem* items;
};
struct CifSchema {
  int categoryCount;
  CifSchemaCategory* categories;
  char dataBlockName[80];
};

// Files and data blocks.
int cifInit(const char* path, int checkFlag);
void cifFree(void);
int cifReadFile(const char* path, const char* dictionaryBlockName);
int cifCloseFile(const char* path);
int cifWriteFile(const char* fileName, const char* outputPath, char mode, int comments, int plain,
                 const char* aliasDictionary, const char* aliasVersion);
int cifWriteDataBlock(const char* outputPath, char mode, const char* blockName, int comments, int plain,
                      const char* aliasDictionary, const char* aliasVersion);
void cifSaveFile(const char* fileName);
int cifCountDataBlocks(void);
char** cifGetDataBlockNames(int* count);
char* cifGetDataBlockName(int block);
int cifGetDataBlockIndex(const char* name);
int cifGetDataBlockDictionaryIndex(const char* name);
int cifGetDataBlockDictionaryIndexByIndex(int block);
char* cifGetDataBlockDictionaryName(const char* name);
char* cifGetDataBlockDictionaryNameByIndex(int block);
const char* cifGetDataBlockFileName(const char* name);
const char* cifGetDataBlockFileNameByIndex(int block);
long cifGetDataBlockFileOffset(const char* name);
long cifGetDataBlockFileOffsetByIndex(int block);
int cifMergeDataBlocks(const char* newName, const char* first, const char* second);
int cifMergeDataBlocksByIndex(const char* newName, int first, int second);
void cifDeleteDataBlock(const char* name);
void cifDeleteDataBlockByIndex(int block);
void cifCheckDataBlock(const char* name);
void cifCheckDataBlockByIndex(int block);

// Schemas.
CifSchema* cifConstructSchema(int block);
CifSchema* cifConstructSchemaByAlias(int block);
CifSchema** cifConstructSchemas(int* count);
CifSchema** cifConstructSchemasByAlias(int* count);
void cifFreeSchema(CifSchema* schema);
void cifFreeSchemas(CifSchema** schemas, unsigned int count);
void cifPrintSchema(CifSchema* schema);
void cifPrintSchemas(CifSchema** schemas, int count);

// Categories.
int cifCountCategories(const char* block);
int cifCountCategoriesByIndex(int block);
char* cifGetCategoryName(const char* block, int category);
char* cifGetCategoryNameByIndex(int block, int category);
char** cifGetCategoryNames(const char* block, int* count);
char** cifGetCategoryNamesByIndex(int block, int* count);
int cifGetCategoryIndex(const char* block, const char* category);
int cifGetCategoryIndexByIndex(int block, const char* category);
char** cifGetCategoryKeys(const char* block, const char* category, unsigned int* count);
char** cifGetCategoryKeysByIndex(int block, int category, unsigned int* count);
int cifCountRows(const char* block, const char* category);
int cifCountRowsByIndex(int block, int category);
int cifCountColumns(const char* block, const char* category);
int cifCountColumnsByIndex(int block, int category);

// Items.
char* cifGetItemKeyword(const char* block, const char* category, int item);
char* cifGetItemKeywordByIndex(int block, int category, int item);
char** cifGetItemKeywords(const char* block, const char* category, int* count);
char** cifGetItemKeywordsByIndex(int block, int category, int* count);
char* cifGetItemName(const char* block, const char* category, int item);
char* cifGetItemNameByIndex(int block, int category, int item);
char** cifGetItemNames(const char* block, const char* category, int* count);
char** cifGetItemNamesByIndex(int block, int category, int* count);
int cifGetItemIndex(const char* block, const char* category, const char* keyword);
int cifGetItemIndexByName(const char* block, const char* name);

char* cifGetItemAliasName(const char* block, const char* category, const char* keyword);
char* cifGetItemAliasNameByIndex(int block, int category, int item);
char** cifGetItemAliasNames(const char* block, const char* category, int* count);
char** cifGetItemAliasNamesByIndex(int block, int category, int* count);

// Values (rows from 0).
int cifGetItemValueByAlias(char** text, int block, const char* name, int row);
int cifUpdateItemValueByAlias(const char* text, int block, const char* name, int row);
int cifGetItemValueByIndex(char** text, int block, int category, int item, int row);
int cifGetItemValue(char** text, const char* block, const char* category, const char* keyword, int row);
int* cifGetRowByIndex(char*** texts, int block, int category, int row, unsigned int* count);
int* cifGetRow(char*** texts, const char* block, const char* category, int row, unsigned int* count);
int* cifGetColumnByIndex(char*** texts, int block, int category, int item, int* count);
int* cifGetColumn(char*** texts, const char* block, const char* category, const char* keyword, int* count);
int cifUpdateItemValueByIndex(const char* text, int block, int category, int item, int row);
int cifUpdateItemValue(const char* text, const char* block, const char* category, const char* keyword, int row);
// Matrix values: the elements of one cell (a list of exactly count texts, no
// closing null slot); the update takes at most the item's number of elements.
int cifGetMatrixItemValuesByIndex(char*** texts, int block, int category, int item, int row, int* count);
int cifGetMatrixItemValues(char*** texts, const char* block, const char* category, const char* keyword, int row,
                           int* count);
int cifUpdateMatrixItemValuesByIndex(const char* const* texts, int block, int category, int item, int row, int n);
int cifUpdateMatrixItemValues(const char* const* texts, const char* block, const char* category, const char* keyword,
                              int row, int n);

// Dictionary information about items (3 indexes, or block, category and keyword by name).
int cifGetItemCaseSensitivity(const char* block, const char* category, const char* keyword);
int cifGetItemCaseSensitivityByIndex(int block, int category, int item);
char* cifGetItemDefaultValue(const char* block, const char* category, const char* keyword);
char* cifGetItemDefaultValueByIndex(int block, int category, int item);
char* cifGetItemDataTypeCode(const char* block, const char* category, const char* keyword);
char* cifGetItemDataTypeCodeByIndex(int block, int category, int item);
char* cifGetItemPrimitiveCode(const char* block, const char* category, const char* keyword);
char* cifGetItemPrimitiveCodeByIndex(int block, int category, int item);
int cifGetItemStructureIndex(const char* block, const char* category, const char* keyword);
int cifGetItemStructureIndexByIndex(int block, int category, int item);
int cifGetItemStructureNumValue(const char* block, const char* category, const char* keyword);
int cifGetItemStructureNumValueByIndex(int block, int category, int item);
int cifGetItemStructureDimension(const char* block, const char* category, const char* keyword);
int cifGetItemStructureDimensionByIndex(int block, int category, int item);
int cifGetItemStructureOrganization(const char* block, const char* category, const char* keyword);
int cifGetItemStructureOrganizationByIndex(int block, int category, int item);
long cifGetItemFileOffset(int block, const char* name);

// Category groups and subcategories of a dictionary block: lists of exactly
// count texts, without a closing null slot.
char** cifGetCategoryGroups(const char* block, int* count);
char** cifGetCategoryGroupsByIndex(int block, int* count);
char** cifGetCategoriesInCategoryGroup(const char* block, const char* group, int* count);
char** cifGetSubcategories(const char* block, const char* category, int* count);
char** cifGetItemNamesInSubcategory(const char* block, const char* category, const char* subcategory, int* count);
char** cifGetItemKeywordsInSubcategory(const char* block, const char* category, const char* subcategory, int* count);

// Dictionary relations of an item: names (a list with a null last slot) and index lists (1 when found).
char** cifGetParentItemNames(const char* block, const char* category, const char* keyword, unsigned int* count);
char** cifGetChildItemNames(const char* block, const char* category, const char* keyword, unsigned int* count);
char** cifGetDependentItemNames(const char* block, const char* category, const char* keyword, unsigned int* count);
char** cifGetRelatedItemNames(const char* block, const char* category, const char* keyword, unsigned int* count);
int cifGetParentIndexList(const char* block, const char* category, const char* keyword, int** categories,
                          int** items, unsigned int* count);
int cifGetChildIndexList(const char* block, const char* category, const char* keyword, int** categories, int** items,
                         unsigned int* count);
int cifGetDependentItemIndexList(const char* block, const char* category, const char* keyword, int** categories,
                                 int** items, unsigned int* count);
int cifGetRelatedItemIndexList(const char* block, const char* category, const char* keyword, int** categories,
                               int** items, unsigned int* count);
// The function code of a related item ("associated_esd"), found by the related
// item's name in any letter case or by its position.
char* cifGetRelatedItemFunctionCode(const char* block, const char* category, const char* keyword,
                                    const char* relatedName);
char* cifGetRelatedItemFunctionCodeByIndex(int block, int category, int item, int position);
// The row of the parent (child) item at link position n whose value equals the
// given one: the row's statuses and texts as cifGetRowByIndex gives them. No
// such row: row -1 and the linked category's shape with every status 10051
// (for children only when the value occurs, but fewer times than occurrence).
int* cifGetParentRow(char*** texts, int* parentCategory, int* parentItem, int* row, const char* block,
                     const char* category, const char* keyword, int n, const char* value, unsigned int* count);
int* cifGetChildRow(char*** texts, int* childCategory, int* childItem, int* row, int occurrence, const char* block,
                    const char* category, const char* keyword, int n, const char* value, unsigned int* count);

// Errors and warnings of a block.
int cifCountDataBlockErrors(const char* block);
int cifCountDataBlockErrorsByIndex(int block);
char* cifGetDataBlockError(const char* block, int line);
char* cifGetDataBlockErrorByIndex(int block, int line);
char** cifGetDataBlockErrors(const char* block, unsigned int* count);
char** cifGetDataBlockErrorsByIndex(int block, unsigned int* count);
void cifFreeDataBlockError(const char* block, int line);
void cifFreeDataBlockErrorByIndex(int block, int line);
void cifFreeDataBlockErrors(const char* block);
void cifFreeDataBlockErrorsByIndex(int block);
int cifCountDataBlockWarnings(const char* block);
int cifCountDataBlockWarningsByIndex(int block);
char* cifGetDataBlockWarning(const char* block, int line);
char* cifGetDataBlockWarningByIndex(int block, int line);
char** cifGetDataBlockWarnings(const char* block, unsigned int* count);
char** cifGetDataBlockWarningsByIndex(int block, unsigned int* count);
void cifFreeDataBlockWarning(const char* block, int line);
void cifFreeDataBlockWarningByIndex(int block, int line);
void cifFreeDataBlockWarnings(const char* block);
void cifFreeDataBlockWarningsByIndex(int block);

// Printing (to the library's message sink) and adders.
void cifPrintDataBlock(const char* block);
void cifPrintDataBlockByIndex(int block);
void cifPrintDataBlockDetails(int block);
int cifAddDataBlock(const char* name, const char* dictionaryBlock);
int cifAddDataBlockByIndex(const char* name, int dictionaryBlock);
int cifAddCategory(const char* name, const char* block);
int cifAddCategoryByIndex(const char* name, int block);
int cifAddDataItem(const char* name, const char* block, const char* category);
int cifAddDataItemByIndex(const char* name, int block, int category);
int cifAddRow(const char* block, const char* category);
int cifAddRowByIndex(int block, int category);
}

// Exported under the overloadable linkage with exactly these parameters.
int cifGetItemIndexByIndex(int block, int category, const char* keyword);
void cifPrintDataBlockTable(int block);
