// The flat interface. Each function checks every index it is given and keeps
// C++ exceptions (an allocation failure, a range error) inside: they become the
// function's failure value.

#include "cif/CifCApi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"
#include "cif/CifMessages.h"
#include "cif/FileIo.h"

namespace {
// The block is out of range or the full or alias item name is not found.
const int kCifNoAlias = 10055;

// The set of blocks that the functions of this interface work on. It is null until cifInit creates
// it and null again after cifFree, and the helpers below turn that null into a count of 0, an
// index of -1 or a null pointer. It is plain shared state with no lock, so calls from several
// threads need ordering by the caller.
CifFile* theCifFiles = nullptr;
// Set by cifInit and used again by cifReadFile and cifSaveFile, which take no flag of their own. A
// file read later is therefore handled with the setting of the last cifInit.
int theCifCheckFlag = 0;

// Runs the body and gives back the failure value if anything is thrown. R is deduced from the
// failure value unless named: callers cast their status constants to int to fix it, and pointer
// functions write the type out, because a bare nullptr would make R std::nullptr_t. What the body
// returns is converted to R.
template <class R, class F>
R Guard(R failure, F body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// The form for functions with no result. What the body did before the throw stays done, and the
// caller gets no sign that it stopped early.
template <class F>
void GuardVoid(F body) {
  try {
    body();
  } catch (...) {
  }
}

// Makes the copy that the interface hands to its caller, who owns it and releases it with free.
// calloc clears n + 1 bytes, so the byte after the copied ones ends the text without being
// written: a text of 3 characters takes 4 bytes. An empty text gives an allocated "", which keeps
// null for a missing item or a failed allocation.
char* Dup(const char* text, std::size_t n) {
  char* p = static_cast<char*>(std::calloc(n + 1, 1));
  if (p && n) std::memcpy(p, text, n);
  return p;
}
// Uses the stored length instead of searching for the end, so a string of length 0 is copied
// without reading its text pointer.
char* Dup(const CifString& s) { return Dup(s._text, s._length); }


// Copies of every text of an array, with one more null slot.
char** CopyList(const ReVarCifArray<CifString>& lines) {
  // The extra slot stays null from calloc and closes the list: 3 texts take 4 slots. The caller
  // frees each text and then the list.
  char** list = static_cast<char**>(std::calloc(lines._count + 1, sizeof(char*)));
  if (!list) return nullptr;
  for (unsigned int i = 0; i < lines._count; ++i) list[i] = Dup(lines._data[i]);
  return list;
}

// Without a set the count is 0, so every block index fails the range check in Block and the
// functions need no separate test for a missing cifInit.
int BlockCount() { return theCifFiles ? static_cast<int>(theCifFiles->_datablocks._count) : 0; }

// The base of all index checks: Category and Item go through it. The pointer leads into the block
// array itself, not to a copy, so take it again after a call that adds or deletes blocks.
CifDataBlock* Block(int block) {
  if (!theCifFiles || block < 0 || block >= BlockCount()) return nullptr;
  return &theCifFiles->_datablocks._data[block];
}

// An index of -1, which the name look-ups give for an unknown name, ends here as null. By-name
// functions rely on this when they pass a look-up result straight to their by-index counterpart.
CifCategory* Category(int block, int category) {
  CifDataBlock* b = Block(block);
  if (!b || category < 0 || static_cast<unsigned int>(category) >= b->_categories._count) return nullptr;
  return &b->_categories._data[category];
}

// Null covers a bad block, a bad category and a bad item alike. Functions that must tell their
// caller which of them failed call Block and Category first.
CifDataItem* Item(int block, int category, int item) {
  CifCategory* c = Category(block, category);
  if (!c || item < 0 || static_cast<unsigned int>(item) >= c->_items._count) return nullptr;
  return &c->_items._data[item];
}

// Gives -1 for a null name or a missing set as well as for an unknown name. Block refuses -1, so
// the result can be passed on unchecked.
int BlockIndex(const char* name) { return theCifFiles && name ? theCifFiles->GetIndex(name) : -1; }

// Category and item indexes of a category name and keyword in a block, via the block's look-up.
bool TableIndex(int block, const char* category, const char* keyword, int* c, int* i) {
  // The look-up hands back an object that is owned here and deleted on every path by the
  // unique_ptr. The outputs are written only when both indexes are valid, so callers that start
  // them at -1 still have -1 after a failure.
  CifDataBlock* b = Block(block);
  if (!b || !category || !keyword) return false;
  std::unique_ptr<CifCategoryIndex> index(b->GetTableIndex(category, keyword));
  if (!index || index->categoryIndex < 0 || index->itemIndex < 0) return false;
  *c = index->categoryIndex;
  *i = index->itemIndex;
  return true;
}

// Looks a category up by name and passes a failure to the block's ErrorMessage. A by-name query
// for an unknown category is therefore more than a plain read: it also reports to the block. Use
// the block's GetIndex where a miss is an ordinary outcome, as ItemByName does.
int CategoryIndexRecording(int block, const char* name) {
  CifDataBlock* b = Block(block);
  int c = b && name ? b->GetIndex(name) : -1;
  if (c >= 0) return c;
  // Without a block there is nowhere to report to, and the result is just -1. With a block, a null
  // name is reported as an empty one: Category '' does not exist.
  if (b) {
    CifString m("Category '", 1);
    m += name ? name : "";
    m += "' does not exist";
    b->ErrorMessage(1, -1, m._text);
  }
  return -1;
}
}  // namespace

// ---- files and data blocks ----

int cifInit(const char* path, int checkFlag) {
  // Starts over with a new set. The blocks of earlier reads are dropped before the path is read,
  // so a file that cannot be read still costs the caller the old ones; use cifReadFile to read
  // into the existing set. The result is the status of ReadFile, or kCifCannotOpen if something
  // was thrown.
  return Guard(static_cast<int>(kCifCannotOpen), [&] {
    theCifCheckFlag = checkFlag;
    delete theCifFiles;
    theCifFiles = new CifFile;
    return theCifFiles->ReadFile(path, nullptr, checkFlag);
  });
}

// Clearing the pointer after the delete makes a second cifFree harmless, since deleting null does
// nothing, and makes later queries return their failure values. Pointers from
// cifGetDataBlockFileName end here, while copied texts and lists remain the caller's to free.
void cifFree(void) {
  GuardVoid([] {
    delete theCifFiles;
    theCifFiles = nullptr;
  });
}

// Needs an earlier cifInit: without a set it answers kCifCannotOpen and leaves the path untouched.
// The named dictionary block is passed on as given, null included.
int cifReadFile(const char* path, const char* dictionaryBlockName) {
  return Guard(static_cast<int>(kCifCannotOpen), [&] {
    if (!theCifFiles) return static_cast<int>(kCifCannotOpen);
    return theCifFiles->ReadFile(path, dictionaryBlockName, theCifCheckFlag);
  });
}

// Drops the blocks whose stored file name equals the path byte for byte, so the path must be
// spelled as the blocks have it; another spelling of the same file does not match. The result is 1
// if at least one block went and 0 otherwise.
int cifCloseFile(const char* path) {
  return Guard(0, [&] {
    if (!theCifFiles || !path) return 0;
    int removed = 0;
    // Runs from the last block to the first because a deletion moves the later ones down. If
    // blocks 1 and 2 both match, 2 goes and then 1; counting upwards, deleting 1 would move the
    // other into place 1 just as the loop went on to 2.
    for (int i = BlockCount() - 1; i >= 0; --i)
      if (std::strcmp(theCifFiles->_datablocks._data[i]._fileName._text, path) == 0) {
        theCifFiles->DeleteDataBlock(i);
        removed = 1;
      }
    return removed;
  });
}

int cifWriteFile(const char* fileName, const char* outputPath, char mode, int comments, int plain,
                 const char* aliasDictionary, const char* aliasVersion) {
  // A missing set is reported as kCifNoDatablock, while kCifCannotWrite also stands for an
  // exception thrown during the write.
  return Guard(static_cast<int>(kCifCannotWrite), [&] {
    if (!theCifFiles) return static_cast<int>(kCifNoDatablock);
    // Either name may be left out and the other then serves for both: with only a file name the
    // output goes to that same path, and with only an output path that path also selects the
    // source.
    const char* source = fileName ? fileName : outputPath;
    const char* output = outputPath ? outputPath : fileName;
    return theCifFiles->WriteFile(source, output, mode, comments, plain, aliasDictionary, aliasVersion);
  });
}

int cifWriteDataBlock(const char* outputPath, char mode, const char* blockName, int comments, int plain,
                      const char* aliasDictionary, const char* aliasVersion) {
  return Guard(static_cast<int>(kCifCannotWrite), [&] {
    if (!theCifFiles) return static_cast<int>(kCifNoDatablock);
    return theCifFiles->WriteDataBlock(outputPath, mode, blockName, comments, plain, aliasDictionary, aliasVersion);
  });
}

void cifSaveFile(const char* fileName) {
  // There is no status here: a null name, a missing set and an exception during the write all end
  // silently. Callers that need to know the outcome use cifWriteFile.
  GuardVoid([&] {
    if (theCifFiles && fileName) theCifFiles->PermanentWrite(fileName, theCifCheckFlag);
  });
}

int cifCountDataBlocks(void) { return BlockCount(); }

char** cifGetDataBlockNames(int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    // The count is cleared before the first test, so the early returns leave a defined 0 behind. A
    // null count gets no list at all, although the list also ends with a null slot.
    if (count) *count = 0;
    int n = BlockCount();
    if (!n || !count) return nullptr;
    char** list = static_cast<char**>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof(char*)));
    for (int i = 0; list && i < n; ++i) list[i] = Dup(theCifFiles->_datablocks._data[i]._datablockName);
    *count = n;
    return list;
  });
}

char* cifGetDataBlockName(int block) {
  return Guard<char*>(nullptr, [&]() -> char* {
    CifDataBlock* b = Block(block);
    return b ? Dup(b->_datablockName) : nullptr;
  });
}

int cifGetDataBlockIndex(const char* name) { return Guard(-1, [&] { return BlockIndex(name); }); }

// Runs without Guard because it only checks a range and reads a field, neither of which throws.
// The result -1 stands for a missing block, but the field is returned as stored, so check it as an
// index before use.
int cifGetDataBlockDictionaryIndexByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? b->_dictionaryIndex : -1;
}
int cifGetDataBlockDictionaryIndex(const char* name) {
  return Guard(-1, [&] { return cifGetDataBlockDictionaryIndexByIndex(BlockIndex(name)); });
}

char* cifGetDataBlockDictionaryNameByIndex(int block) {
  return Guard<char*>(nullptr, [&]() -> char* {
    CifDataBlock* b = Block(block);
    // The stored dictionary index goes through Block like an index from outside. A block whose
    // index leads nowhere therefore gives a null name instead of a read outside the array.
    CifDataBlock* d = b ? Block(b->_dictionaryIndex) : nullptr;
    return d ? Dup(d->_datablockName) : nullptr;
  });
}
char* cifGetDataBlockDictionaryName(const char* name) {
  return Guard<char*>(nullptr, [&] { return cifGetDataBlockDictionaryNameByIndex(BlockIndex(name)); });
}

// Hands out the block's own text, unlike the name functions, which return copies. The caller must
// not free it and must not use it after the block is deleted, the file closed, or cifInit or
// cifFree called.
const char* cifGetDataBlockFileNameByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? b->_fileName._text : nullptr;
}
const char* cifGetDataBlockFileName(const char* name) {
  return Guard<const char*>(nullptr, [&] { return cifGetDataBlockFileNameByIndex(BlockIndex(name)); });
}

// The result -1 means no such block, so compare with -1 and not with 0, which can be a proper
// offset.
long cifGetDataBlockFileOffsetByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? static_cast<long>(b->_fileOffset) : -1;
}
long cifGetDataBlockFileOffset(const char* name) {
  return Guard(-1L, [&] { return cifGetDataBlockFileOffsetByIndex(BlockIndex(name)); });
}

int cifMergeDataBlocksByIndex(const char* newName, int first, int second) {
  return Guard(-1, [&] {
    // Both indexes are checked before the merge, which also covers a missing set, since Block
    // returns null then. cifMergeDataBlocks relies on this: an unknown block name arrives here as
    // -1.
    if (!Block(first) || !Block(second) || !newName) return -1;
    return theCifFiles->MergeDataBlock(newName, first, second);
  });
}
int cifMergeDataBlocks(const char* newName, const char* first, const char* second) {
  return Guard(-1, [&] { return cifMergeDataBlocksByIndex(newName, BlockIndex(first), BlockIndex(second)); });
}

void cifDeleteDataBlockByIndex(int block) {
  GuardVoid([&] {
    // Block serves as the range check only; its pointer is not kept. Take the indexes of the
    // remaining blocks again afterwards, as those behind the deleted one may have changed.
    if (Block(block)) theCifFiles->DeleteDataBlock(block);
  });
}
void cifDeleteDataBlock(const char* name) {
  GuardVoid([&] { cifDeleteDataBlockByIndex(BlockIndex(name)); });
}

void cifCheckDataBlockByIndex(int block) {
  GuardVoid([&] {
    if (Block(block)) theCifFiles->CheckDataBlock(block);
  });
}
void cifCheckDataBlock(const char* name) {
  GuardVoid([&] { cifCheckDataBlockByIndex(BlockIndex(name)); });
}

// ---- categories ----

int cifCountCategoriesByIndex(int block) {
  CifDataBlock* b = Block(block);
  return b ? static_cast<int>(b->_categories._count) : 0;
}
int cifCountCategories(const char* block) {
  return Guard(0, [&] { return cifCountCategoriesByIndex(BlockIndex(block)); });
}

char* cifGetCategoryNameByIndex(int block, int category) {
  return Guard<char*>(nullptr, [&]() -> char* {
    CifCategory* c = Category(block, category);
    return c ? Dup(c->_categoryName) : nullptr;
  });
}
char* cifGetCategoryName(const char* block, int category) {
  return Guard<char*>(nullptr, [&] { return cifGetCategoryNameByIndex(BlockIndex(block), category); });
}

char** cifGetCategoryNamesByIndex(int block, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    if (count) *count = 0;
    CifDataBlock* b = Block(block);
    // An empty block and an unknown one both give null with a count of 0. Otherwise position k in
    // the list is the category index that the by-index functions take.
    if (!b || !count || b->_categories._count == 0) return nullptr;
    char** list = static_cast<char**>(std::calloc(b->_categories._count + 1, sizeof(char*)));
    for (unsigned int i = 0; list && i < b->_categories._count; ++i) list[i] = Dup(b->_categories._data[i]._categoryName);
    *count = static_cast<int>(b->_categories._count);
    return list;
  });
}
char** cifGetCategoryNames(const char* block, int* count) {
  return Guard<char**>(nullptr, [&] { return cifGetCategoryNamesByIndex(BlockIndex(block), count); });
}

// Goes through the recording look-up, so asking for a category that does not exist also reports
// the miss to the block. A program that probes for optional categories gathers such reports.
int cifGetCategoryIndexByIndex(int block, const char* category) {
  return Guard(-1, [&] { return CategoryIndexRecording(block, category); });
}
int cifGetCategoryIndex(const char* block, const char* category) {
  return Guard(-1, [&] { return CategoryIndexRecording(BlockIndex(block), category); });
}

char** cifGetCategoryKeysByIndex(int block, int category, unsigned int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    if (count) *count = 0;
    CifCategory* c = Category(block, category);
    // A category without keys gives null with a count of 0, the same answer as an unknown
    // category.
    if (!c || !count || c->_keys._count == 0) return nullptr;
    *count = c->_keys._count;
    return CopyList(c->_keys);
  });
}
char** cifGetCategoryKeys(const char* block, const char* category, unsigned int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    if (count) *count = 0;
    int b = BlockIndex(block);
    // The category index is used unchecked: if the name is unknown, -1 reaches Category in the
    // by-index function and comes back as null with a count of 0.
    return cifGetCategoryKeysByIndex(b, CategoryIndexRecording(b, category), count);
  });
}

int cifCountRowsByIndex(int block, int category) {
  CifCategory* c = Category(block, category);
  return c ? c->CountRows() : 0;
}
int cifCountRows(const char* block, const char* category) {
  return Guard(0, [&] {
    int b = BlockIndex(block);
    // Stops before the category look-up when the block name is unknown. The answer 0 also stands
    // for an unknown category and for one without rows.
    if (b < 0) return 0;
    return cifCountRowsByIndex(b, CategoryIndexRecording(b, category));
  });
}

int cifCountColumnsByIndex(int block, int category) {
  CifCategory* c = Category(block, category);
  return c ? static_cast<int>(c->_items._count) : 0;
}
int cifCountColumns(const char* block, const char* category) {
  return Guard(0, [&] {
    int b = BlockIndex(block);
    return cifCountColumnsByIndex(b, CategoryIndexRecording(b, category));
  });
}

// ---- items ----

char* cifGetItemKeywordByIndex(int block, int category, int item) {
  // The keyword is the item's _keyword field and the name its _name field; cifGetItemNameByIndex
  // differs from this function in that field alone. Both return a copy that the caller frees.
  return Guard<char*>(nullptr, [&]() -> char* {
    CifDataItem* i = Item(block, category, item);
    return i ? Dup(i->_keyword) : nullptr;
  });
}
char* cifGetItemKeyword(const char* block, const char* category, int item) {
  return Guard<char*>(nullptr, [&] {
    int b = BlockIndex(block);
    return cifGetItemKeywordByIndex(b, CategoryIndexRecording(b, category), item);
  });
}

char* cifGetItemNameByIndex(int block, int category, int item) {
  return Guard<char*>(nullptr, [&]() -> char* {
    CifDataItem* i = Item(block, category, item);
    return i ? Dup(i->_name) : nullptr;
  });
}
char* cifGetItemName(const char* block, const char* category, int item) {
  return Guard<char*>(nullptr, [&] {
    int b = BlockIndex(block);
    return cifGetItemNameByIndex(b, CategoryIndexRecording(b, category), item);
  });
}

namespace {
// Shared by the keyword and the name lists, which differ only in the field copied. Position k
// holds the text of item k, so a position in either list can be used as an item index, and one
// null slot follows the last text.
char** ItemTexts(int block, int category, int* count, bool names) {
  if (count) *count = 0;
  CifCategory* c = Category(block, category);
  if (!c || !count || c->_items._count == 0) return nullptr;
  char** list = static_cast<char**>(std::calloc(c->_items._count + 1, sizeof(char*)));
  for (unsigned int i = 0; list && i < c->_items._count; ++i)
    list[i] = Dup(names ? c->_items._data[i]._name : c->_items._data[i]._keyword);
  *count = static_cast<int>(c->_items._count);
  return list;
}
}  // namespace

char** cifGetItemKeywordsByIndex(int block, int category, int* count) {
  return Guard<char**>(nullptr, [&] { return ItemTexts(block, category, count, false); });
}
char** cifGetItemKeywords(const char* block, const char* category, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    int b = BlockIndex(block);
    int c = CategoryIndexRecording(b, category);
    return c < 0 ? nullptr : ItemTexts(b, c, count, false);
  });
}
char** cifGetItemNamesByIndex(int block, int category, int* count) {
  return Guard<char**>(nullptr, [&] { return ItemTexts(block, category, count, true); });
}
char** cifGetItemNames(const char* block, const char* category, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    int b = BlockIndex(block);
    int c = CategoryIndexRecording(b, category);
    return c < 0 ? nullptr : ItemTexts(b, c, count, true);
  });
}

int cifGetItemIndexByIndex(int block, int category, const char* keyword) {
  // Searches the given category only, through its own GetIndex, and reports nothing on a miss.
  // cifGetItemIndex goes through the block's look-up instead.
  return Guard(-1, [&] {
    CifCategory* c = Category(block, category);
    return c && keyword ? c->GetIndex(keyword) : -1;
  });
}
int cifGetItemIndex(const char* block, const char* category, const char* keyword) {
  return Guard(-1, [&] {
    int c = -1, i = -1;
    // The look-up finds a category index and an item index together, and only the second is
    // returned. Both must be valid for a result other than -1.
    return TableIndex(BlockIndex(block), category, keyword, &c, &i) ? i : -1;
  });
}
int cifGetItemIndexByName(const char* block, const char* name) {
  return Guard(-1, [&] {
    CifDataBlock* b = Block(BlockIndex(block));
    if (!b || !name) return -1;
    std::unique_ptr<CifCategoryIndex> index(b->GetTableIndex(name));
    return index ? index->itemIndex : -1;
  });
}

char* cifGetItemAliasNameByIndex(int block, int category, int item) {
  return Guard<char*>(nullptr, [&]() -> char* {
    CifDataBlock* b = Block(block);
    if (!b) return nullptr;
    // Prefers the alias and falls back on the item's own name, so a caller always has a usable
    // name for an existing item. An alias record with an empty name counts as no alias.
    CifAlias* alias = b->GetItemAliasName(category, item, nullptr, nullptr);
    if (alias && alias->aliasName._length) return Dup(alias->aliasName);
    CifDataItem* it = Item(block, category, item);
    return it ? Dup(it->_name) : nullptr;
  });
}
char* cifGetItemAliasName(const char* block, const char* category, const char* keyword) {
  return Guard<char*>(nullptr, [&]() -> char* {
    int b = BlockIndex(block), c = -1, i = -1;
    return TableIndex(b, category, keyword, &c, &i) ? cifGetItemAliasNameByIndex(b, c, i) : nullptr;
  });
}
char** cifGetItemAliasNamesByIndex(int block, int category, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    if (count) *count = 0;
    CifCategory* c = Category(block, category);
    if (!c || !count || c->_items._count == 0) return nullptr;
    char** list = static_cast<char**>(std::calloc(c->_items._count + 1, sizeof(char*)));
    for (unsigned int i = 0; list && i < c->_items._count; ++i)
      list[i] = cifGetItemAliasNameByIndex(block, category, static_cast<int>(i));
    *count = static_cast<int>(c->_items._count);
    return list;
  });
}
char** cifGetItemAliasNames(const char* block, const char* category, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    int b = BlockIndex(block);
    int c = CategoryIndexRecording(b, category);
    return c < 0 ? nullptr : cifGetItemAliasNamesByIndex(b, c, count);
  });
}

namespace {
// The category and item of a full or alias item name in a block.
bool ByAlias(int block, const char* name, int* c, int* i) {
  // Works like TableIndex but takes one whole name instead of a category and a keyword, and sets
  // both outputs only on success.
  CifDataBlock* b = Block(block);
  if (!b || !name) return false;
  std::unique_ptr<CifCategoryIndex> index(b->GetTableIndex(name));
  if (!index || index->categoryIndex < 0 || index->itemIndex < 0) return false;
  *c = index->categoryIndex;
  *i = index->itemIndex;
  return true;
}
}  // namespace

// ---- values ----

int cifGetItemValueByIndex(char** text, int block, int category, int item, int row) {
  return Guard(static_cast<int>(kCifNoItem), [&] {
    // The text is cleared first, so it is null whenever no value was copied. A null text pointer
    // is allowed and turns the call into a query of the status alone.
    if (text) *text = nullptr;
    // The checks run from the outside in, block, category, item and row, so the status names the
    // first level that failed.
    if (!Block(block)) return static_cast<int>(kCifNoDatablock);
    if (!Category(block, category)) return static_cast<int>(kCifNoCategory);
    CifDataItem* i = Item(block, category, item);
    if (!i) return static_cast<int>(kCifNoItem);
    if (row < 0 || static_cast<unsigned int>(row) >= i->_itemValues._count) return static_cast<int>(kCifNoRow);
    CifItemValue* v = nullptr;
    int status = i->GetItemValue(row, &v);
    // Any status below kCifFailedAccess lets the text through, not just kCifPresent. Callers must
    // look at the status and not take a non-null text as proof of a present value.
    if (status < kCifFailedAccess && v && text) *text = Dup(v->_valueText);
    return status;
  });
}

int cifGetItemValue(char** text, const char* block, const char* category, const char* keyword, int row) {
  return Guard(static_cast<int>(kCifNoItem), [&] {
    if (text) *text = nullptr;
    int b = BlockIndex(block), c = -1, i = -1;
    // An unknown block, category or keyword all become kCifNoItem here; the by-index function
    // tells them apart.
    if (b < 0 || !TableIndex(b, category, keyword, &c, &i)) return static_cast<int>(kCifNoItem);
    CifDataItem* it = Item(b, c, i);
    // An item with at most one value per cell is read like any other cell. For an item with
    // several values per cell the whole keyword goes to the category, which picks the one element
    // it addresses.
    if (it->_structureNumValue <= 1) return cifGetItemValueByIndex(text, b, c, i, row);
    CifString* element = nullptr;
    int status = Category(b, c)->GetItemValue(&element, CifString(keyword, 1), row);
    // Stricter than the plain path: an element's text is copied only when its status is
    // kCifPresent.
    if (status == kCifPresent && element && text) *text = Dup(*element);
    return status;
  });
}

// Returns two parallel arrays, the statuses as the result and the texts through the pointer, with
// one entry per item in item order. The caller frees the texts, the text list and the status
// array. Null means there is no row to describe, and texts and count are then null and 0 where
// they were given.
int* cifGetRowByIndex(char*** texts, int block, int category, int row, unsigned int* count) {
  return Guard<int*>(nullptr, [&]() -> int* {
    if (texts) *texts = nullptr;
    if (count) *count = 0;
    CifCategory* c = Category(block, category);
    if (!c || !texts || !count || c->_items._count == 0) return nullptr;
    unsigned int n = c->_items._count;
    char** list = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
    int* statuses = static_cast<int*>(std::calloc(n + 1, sizeof(int)));
    // Both arrays or neither: if one allocation fails, the other is released, and free accepts the
    // null one.
    if (!list || !statuses) {
      std::free(list);
      std::free(statuses);
      return nullptr;
    }
    for (unsigned int i = 0; i < n; ++i) {
      CifDataItem& item = c->_items._data[i];
      CifItemValue* v = nullptr;
      // The row is checked against each column on its own, as the columns need not be equally
      // long. With three items whose second holds only 2 values, row 2 gives that entry kCifNoRow
      // and a null text while the first and third are read as usual. A row beyond every column
      // still returns arrays, filled with kCifNoRow.
      int status = row < 0 || static_cast<unsigned int>(row) >= item._itemValues._count
                       ? static_cast<int>(kCifNoRow)
                       : item.GetItemValue(row, &v);
      if (status < kCifFailedAccess && v) list[i] = Dup(v->_valueText);
      statuses[i] = status;
    }
    *count = n;
    *texts = list;
    return statuses;
  });
}
int* cifGetRow(char*** texts, const char* block, const char* category, int row, unsigned int* count) {
  return Guard<int*>(nullptr, [&] {
    if (count) *count = 0;
    int b = BlockIndex(block);
    return cifGetRowByIndex(texts, b, CategoryIndexRecording(b, category), row, count);
  });
}

int* cifGetColumnByIndex(char*** texts, int block, int category, int item, int* count) {
  return Guard<int*>(nullptr, [&]() -> int* {
    if (count) *count = 0;
    if (texts) *texts = nullptr;
    CifDataItem* i = Item(block, category, item);
    if (!i || !texts || !count) return nullptr;
    unsigned int n = i->_itemValues._count;
    // An empty column still gets one slot, because calloc of 0 elements may return null and would
    // look like a failed allocation. An empty column therefore gives non-null arrays with a count
    // of 0. For any other the list has exactly n slots and no closing null, unlike the row and
    // name lists, so the count is needed to walk it.
    char** list = static_cast<char**>(std::calloc(n ? n : 1, sizeof(char*)));
    int* statuses = static_cast<int*>(std::calloc(n ? n : 1, sizeof(int)));
    if (!list || !statuses) {
      std::free(list);
      std::free(statuses);
      return nullptr;
    }
    for (unsigned int r = 0; r < n; ++r) {
      // Texts and statuses are taken straight from the stored values, without GetItemValue. A
      // value that is not present keeps its place, so position r is always row r.
      list[r] = Dup(i->_itemValues._data[r]._valueText);
      statuses[r] = i->_itemValues._data[r]._status;
    }
    *count = static_cast<int>(n);
    *texts = list;
    return statuses;
  });
}
int* cifGetColumn(char*** texts, const char* block, const char* category, const char* keyword, int* count) {
  return Guard<int*>(nullptr, [&]() -> int* {
    if (count) *count = 0;
    if (texts) *texts = nullptr;
    int b = BlockIndex(block), c = -1, i = -1;
    if (b < 0 || !TableIndex(b, category, keyword, &c, &i)) return nullptr;
    return cifGetColumnByIndex(texts, b, c, i, count);
  });
}

int cifUpdateItemValueByIndex(const char* text, int block, int category, int item, int row) {
  return Guard(static_cast<int>(kCifBadType), [&] {
    if (!Block(block)) return static_cast<int>(kCifNoDatablock);
    if (!Category(block, category)) return static_cast<int>(kCifNoCategory);
    CifDataItem* it = Item(block, category, item);
    if (!it) return static_cast<int>(kCifNoItem);
    // Only a negative row is refused here. A row past the end goes on to UpdateItemValue, which
    // decides about it.
    if (row < 0) return static_cast<int>(kCifNoRow);
    // The type comes from the set's GetItemDataType, not from the text given. An item of any type
    // but text, integer and real is refused before a value is built.
    int type = theCifFiles->GetItemDataType(block, category, item);
    if (type != kCifText && type != kCifInteger && type != kCifReal) return static_cast<int>(kCifBadType);
    // The status follows from the text. A null or empty text becomes kCifNull and is stored
    // without text. A single full stop becomes kCifNotAppropriate for a text item only; for an
    // integer or real item it goes to the value's constructor as a present text, like any other.
    int status = kCifPresent;
    if (!text || !*text)
      status = kCifNull;
    else if (type == kCifText && std::strcmp(text, ".") == 0)
      status = kCifNotAppropriate;
    CifItemValue value(type, it->_case, status, status == kCifNull ? nullptr : text);
    // The dictionary index may lead nowhere, in which case Block returns null and the update is
    // called with a null dictionary block.
    CifDataBlock* b = Block(block);
    return b->UpdateItemValue(Block(b->_dictionaryIndex), &value, category, item, row, 1);
  });
}
int cifUpdateItemValue(const char* text, const char* block, const char* category, const char* keyword, int row) {
  return Guard(static_cast<int>(kCifNoItem), [&] {
    int b = BlockIndex(block), c = -1, i = -1;
    if (b < 0 || !TableIndex(b, category, keyword, &c, &i)) return static_cast<int>(kCifNoItem);
    return cifUpdateItemValueByIndex(text, b, c, i, row);
  });
}

int cifGetItemValueByAlias(char** text, int block, const char* name, int row) {
  return Guard(static_cast<int>(kCifNoAlias), [&] {
    int c = -1, i = -1;
    // The by-alias functions answer kCifNoAlias when the block is out of range or the name is
    // unknown. Once the name is found, the other statuses come from the by-index function.
    if (!ByAlias(block, name, &c, &i)) return static_cast<int>(kCifNoAlias);
    return cifGetItemValueByIndex(text, block, c, i, row);
  });
}

int cifUpdateItemValueByAlias(const char* text, int block, const char* name, int row) {
  return Guard(static_cast<int>(kCifNoAlias), [&] {
    int c = -1, i = -1;
    if (!ByAlias(block, name, &c, &i)) return static_cast<int>(kCifNoAlias);
    return cifUpdateItemValueByIndex(text, block, c, i, row);
  });
}

// ---- dictionary information ----

namespace {
// The item a by-name function addresses: block by name, category by name, item by keyword.
bool ItemByName(const char* block, const char* category, const char* keyword, int* b, int* c, int* i,
                int* failure) {
  *b = BlockIndex(block);
  // Fails with the status of the first level not found: block, category, then item. It uses the
  // GetIndex of the block and of the category, so it reports no miss to the block and differs from
  // the look-up behind TableIndex.
  CifDataBlock* d = Block(*b);
  // The comma operator sets the failure status first and then returns false; the two returns
  // further down work the same way.
  if (!d) return *failure = kCifNoDatablock, false;
  *c = category ? d->GetIndex(category) : -1;
  if (*c < 0) return *failure = kCifNoCategory, false;
  *i = keyword ? d->_categories._data[*c].GetIndex(keyword) : -1;
  if (*i < 0) return *failure = kCifNoItem, false;
  return true;
}

template <class F>
int NumberAttribute(int block, int category, int item, F get) {
  // The attribute and the failure statuses share one int result. A caller must compare the result
  // with the kCifNo... constants before using it as an attribute.
  if (!Block(block)) return kCifNoDatablock;
  if (!Category(block, category)) return kCifNoCategory;
  CifDataItem* i = Item(block, category, item);
  if (!i) return kCifNoItem;
  return get(*i);
}

// Null means the item has no such text, as with an item that has no default value. An empty text
// comes back as an allocated "".
char* TextAttribute(const CifString* text) { return text ? Dup(*text) : nullptr; }
}  // namespace

// Defines a by-index function and a by-name one that resolves its names with ItemByName and then
// calls the first. The expression is placed in a lambda without captures whose parameter is called
// it, so it can use only that item and must yield something that converts to int. Every line but
// the last needs its closing backslash, so nothing may follow one, not even a space.
#define CIF_NUMBER_ATTRIBUTE(Name, expression)                                                              \
  int Name##ByIndex(int block, int category, int item) {                                                    \
    return Guard(static_cast<int>(kCifNoItem), [&] {                                                       \
      return NumberAttribute(block, category, item, [](const CifDataItem& it) { return static_cast<int>(expression); }); \
    });                                                                                                     \
  }                                                                                                         \
  int Name(const char* block, const char* category, const char* keyword) {                                  \
    return Guard(static_cast<int>(kCifNoItem), [&] {                                                       \
      int b, c, i, failure = 0;                                                                             \
      return ItemByName(block, category, keyword, &b, &c, &i, &failure) ? Name##ByIndex(b, c, i) : failure; \
    });                                                                                                     \
  }

// One line per attribute defines the whole pair: this one gives cifGetItemCaseSensitivityByIndex
// and cifGetItemCaseSensitivity. The case field read here is the one LinkedRow consults, where 0
// means that letter case is ignored.
CIF_NUMBER_ATTRIBUTE(cifGetItemCaseSensitivity, it._case)
CIF_NUMBER_ATTRIBUTE(cifGetItemStructureIndex, it._structureIndex)
CIF_NUMBER_ATTRIBUTE(cifGetItemStructureNumValue, it._structureNumValue)
CIF_NUMBER_ATTRIBUTE(cifGetItemStructureDimension, it._structureDimension)
CIF_NUMBER_ATTRIBUTE(cifGetItemStructureOrganization, it._structureOrganization)

#define CIF_TEXT_ATTRIBUTE(Name, expression)                                              \
  char* Name##ByIndex(int block, int category, int item) {                                \
    return Guard<char*>(nullptr, [&]() -> char* {                                         \
      CifDataItem* it = Item(block, category, item);                                      \
      return it ? TextAttribute(expression) : nullptr;                                    \
    });                                                                                   \
  }                                                                                       \
  char* Name(const char* block, const char* category, const char* keyword) {              \
    return Guard<char*>(nullptr, [&]() -> char* {                                         \
      int b = BlockIndex(block), c = -1, i = -1;                                          \
      return TableIndex(b, category, keyword, &c, &i) ? Name##ByIndex(b, c, i) : nullptr; \
    });                                                                                   \
  }

CIF_TEXT_ATTRIBUTE(cifGetItemDefaultValue, it->_defaultValue ? &it->_defaultValue->_valueText : nullptr)
CIF_TEXT_ATTRIBUTE(cifGetItemDataTypeCode, &it->_dataTypeCode)
CIF_TEXT_ATTRIBUTE(cifGetItemPrimitiveCode, &it->_primitiveCode)

long cifGetItemFileOffset(int block, const char* name) {
  return Guard(-1L, [&] {
    CifDataBlock* b = Block(block);
    // The failure value is written as a long in both places, so that Guard works with long and a
    // large offset is not narrowed to int on its way out.
    return b && name ? b->GetItemFileOffset(name) : -1L;
  });
}

// ---- dictionary relations ----

namespace {
// The pointer to member selects which list of the item to read, and T follows from it:
// _linkParents holds CifCategoryIndex records and _itemRelated holds CifRelatedItem. The result
// points into the item itself, so it is meant for use within one call, before anything changes the
// block.
template <class T>
const ReVarCifArray<T>* RelationOf(const char* block, const char* category, const char* keyword,
                                   ReVarCifArray<T> CifDataItem::*list) {
  int b, c, i, failure = 0;
  if (!ItemByName(block, category, keyword, &b, &c, &i, &failure)) return nullptr;
  return &(Item(b, c, i)->*list);
}

template <class T>
char** RelationNames(const ReVarCifArray<T>* list, unsigned int* count) {
  if (count) *count = 0;
  // An unknown item arrives as a null list and gives null. An item that exists but has no
  // relations gives a non-null array holding just the closing null, with a count of 0.
  if (!list || !count) return nullptr;
  char** names = static_cast<char**>(std::calloc(list->_count + 1, sizeof(char*)));
  for (unsigned int i = 0; names && i < list->_count; ++i) names[i] = Dup(list->_data[i].name);
  *count = list->_count;
  return names;
}

template <class T>
int RelationIndexes(const ReVarCifArray<T>* list, int** categories, int** items, unsigned int* count) {
  if (count) *count = 0;
  // The result tells an unknown item, 0, from an item without relations, which gives 1 and a count
  // of 0. All three outputs are required, since the arrays are useless without their length.
  if (!list || !categories || !items || !count) return 0;
  *categories = static_cast<int*>(std::calloc(list->_count + 1, sizeof(int)));
  *items = static_cast<int*>(std::calloc(list->_count + 1, sizeof(int)));
  // Entry i of both arrays describes relation i: one holds the category index and the other the
  // item index within that category.
  for (unsigned int i = 0; *categories && *items && i < list->_count; ++i) {
    (*categories)[i] = list->_data[i].categoryIndex;
    (*items)[i] = list->_data[i].itemIndex;
  }
  *count = list->_count;
  return 1;
}
}  // namespace

// Defines the name list and the index lists of one relation. Both walk the same member in the same
// order, so position k means the same relation in each. For parents and children that position is
// also the n that cifGetParentRow and cifGetChildRow take.
#define CIF_RELATION(Names, Indexes, member)                                                                      \
  char** Names(const char* block, const char* category, const char* keyword, unsigned int* count) {               \
    return Guard<char**>(nullptr, [&] {                                                                           \
      return RelationNames(RelationOf(block, category, keyword, &CifDataItem::member), count);                    \
    });                                                                                                           \
  }                                                                                                               \
  int Indexes(const char* block, const char* category, const char* keyword, int** categories, int** items,        \
              unsigned int* count) {                                                                              \
    return Guard(0, [&] {                                                                                         \
      return RelationIndexes(RelationOf(block, category, keyword, &CifDataItem::member), categories, items, count); \
    });                                                                                                           \
  }

CIF_RELATION(cifGetParentItemNames, cifGetParentIndexList, _linkParents)
CIF_RELATION(cifGetChildItemNames, cifGetChildIndexList, _linkChildren)
CIF_RELATION(cifGetDependentItemNames, cifGetDependentItemIndexList, _itemDependents)
CIF_RELATION(cifGetRelatedItemNames, cifGetRelatedItemIndexList, _itemRelated)

// ---- schemas ----

namespace {
// One block's schema, its items named by keyword or, byAlias, by alias name
// where they have one (then every category gets an item array, even an empty one).
CifSchema* BuildSchema(int block, bool byAlias) {
  CifDataBlock* b = Block(block);
  if (!b) return nullptr;
  // calloc leaves every pointer null and every count 0, so a schema given up halfway is still
  // complete enough for cifFreeSchema and cifPrintSchema.
  CifSchema* s = static_cast<CifSchema*>(std::calloc(1, sizeof(CifSchema)));
  if (!s) return nullptr;
  // At most 79 characters of the name are copied: a name of 100 keeps its first 79. The next byte
  // is still zero from calloc and ends the text, so the field must have room for at least 80.
  std::size_t n = b->_datablockName._length < 79 ? b->_datablockName._length : 79;
  std::memcpy(s->dataBlockName, b->_datablockName._text, n);
  unsigned int categories = b->_categories._count;
  if (!categories) return s;
  s->categories = static_cast<CifSchemaCategory*>(std::calloc(categories + 1, sizeof(CifSchemaCategory)));
  if (!s->categories) return s;
  // The count is set only after its array exists. The loops that free and print a schema depend on
  // this order, as does itemCount below.
  s->categoryCount = static_cast<int>(categories);
  for (unsigned int c = 0; c < categories; ++c) {
    const CifCategory& category = b->_categories._data[c];
    CifSchemaCategory& sc = s->categories[c];
    sc.name = Dup(category._categoryName);
    // By keyword, an empty category keeps a null item array. By alias it goes on and gets an array
    // of one cleared element, still with an itemCount of 0, so loops over the items behave alike
    // in both forms.
    if (!category._items._count && !byAlias) continue;
    sc.items = static_cast<CifSchemaItem*>(std::calloc(category._items._count + 1, sizeof(CifSchemaItem)));
    if (!sc.items) continue;
    sc.itemCount = static_cast<int>(category._items._count);
    for (unsigned int i = 0; i < category._items._count; ++i) {
      const CifAlias* alias =
          byAlias ? b->GetItemAliasName(static_cast<int>(c), static_cast<int>(i), nullptr, nullptr) : nullptr;
      // Only the alias form asks the block for an alias. An item without one, or with an empty
      // one, takes its bare keyword and not its full name, unlike cifGetItemAliasNameByIndex.
      sc.items[i].name = alias && alias->aliasName._length ? Dup(alias->aliasName) : Dup(category._items._data[i]._keyword);
      // Numbered from 1, while the by-index functions count items from 0: the first item has index
      // 1 here, so subtract 1 before passing it to them.
      sc.items[i].index = static_cast<int>(i) + 1;
    }
  }
  return s;
}

CifSchema** BuildSchemas(int* count, bool byAlias) {
  if (count) *count = 0;
  int n = BlockCount();
  if (!n || !count) return nullptr;
  // There is one slot per block and no closing null, so the count is the only way to find the end
  // and has to be kept for cifFreeSchemas. It stays 0 if the list could not be allocated.
  CifSchema** list = static_cast<CifSchema**>(std::calloc(static_cast<std::size_t>(n), sizeof(CifSchema*)));
  for (int i = 0; list && i < n; ++i) list[i] = BuildSchema(i, byAlias);
  if (list) *count = n;
  return list;
}
}  // namespace

CifSchema* cifConstructSchema(int block) {
  return Guard<CifSchema*>(nullptr, [&] { return BuildSchema(block, false); });
}
CifSchema* cifConstructSchemaByAlias(int block) {
  return Guard<CifSchema*>(nullptr, [&] { return BuildSchema(block, true); });
}
CifSchema** cifConstructSchemas(int* count) {
  return Guard<CifSchema**>(nullptr, [&] { return BuildSchemas(count, false); });
}
CifSchema** cifConstructSchemasByAlias(int* count) {
  return Guard<CifSchema**>(nullptr, [&] { return BuildSchemas(count, true); });
}

// Releases from the inside out: item names, then each category's name and item array, then the
// category array and last the schema, since each level is reached through the next outer one. Null
// is accepted, as are arrays that were never allocated.
void cifFreeSchema(CifSchema* schema) {
  if (!schema) return;
  for (int c = 0; schema->categories && c < schema->categoryCount; ++c) {
    CifSchemaCategory& sc = schema->categories[c];
    for (int i = 0; sc.items && i < sc.itemCount; ++i) std::free(sc.items[i].name);
    std::free(sc.name);
    std::free(sc.items);
  }
  std::free(schema->categories);
  std::free(schema);
}

// The count must be the one given when the list was built, since nothing in the list marks its
// end. Null entries are skipped by cifFreeSchema.
void cifFreeSchemas(CifSchema** schemas, unsigned int count) {
  if (!schemas) return;
  for (unsigned int i = 0; i < count; ++i) cifFreeSchema(schemas[i]);
  std::free(schemas);
}

void cifPrintSchema(CifSchema* schema) {
  GuardVoid([&] {
    if (!schema) return;
    // The whole text is put together first and emitted in one call. A block demo with a category
    // cell and an item a gives the lines "Datablock: demo", "0 cell" and, after a tab, "0 a".
    // These numbers are positions from 0, not the item's index field, which starts at 1.
    std::string o = "Datablock: " + std::string(schema->dataBlockName) + "\n";
    for (int c = 0; schema->categories && c < schema->categoryCount; ++c) {
      const CifSchemaCategory& sc = schema->categories[c];
      o += std::to_string(c) + " " + (sc.name ? sc.name : "") + "\n";
      for (int i = 0; sc.items && i < sc.itemCount; ++i)
        o += "\t" + std::to_string(i) + " " + (sc.items[i].name ? sc.items[i].name : "") + "\n";
    }
    CifEmit(o);
  });
}

void cifPrintSchemas(CifSchema** schemas, int count) {
  if (!schemas) return;
  for (int i = 0; i < count; ++i) cifPrintSchema(schemas[i]);
}

// ---- errors and warnings ----

namespace {
// Selects one of the block's two message lists, with null for an unknown block. It is the list
// itself and not a copy, so the Free functions below change the block.
ReVarCifArray<CifString>* Messages(int block, bool errors) {
  CifDataBlock* b = Block(block);
  return b ? (errors ? &b->_errors : &b->_warnings) : nullptr;
}
int CountLines(int block, bool errors) {
  ReVarCifArray<CifString>* m = Messages(block, errors);
  return m ? static_cast<int>(m->_count) : 0;
}
char* GetLine(int block, int k, bool errors) {
  ReVarCifArray<CifString>* m = Messages(block, errors);
  // An empty line gives null, just like a position out of range. Compare the position with the
  // count to tell the two apart.
  if (!m || k < 0 || static_cast<unsigned int>(k) >= m->_count || m->_data[k]._length == 0) return nullptr;
  return Dup(m->_data[k]);
}
char** GetLines(int block, unsigned int* count, bool errors) {
  if (count) *count = 0;
  ReVarCifArray<CifString>* m = Messages(block, errors);
  if (!m || !count || m->_count == 0) return nullptr;
  *count = m->_count;
  // Copies every line, including empty ones, which come back as "". Positions in this list
  // therefore agree with those that GetLine and FreeLine take.
  return CopyList(*m);
}
void FreeLine(int block, int k, bool errors) {
  ReVarCifArray<CifString>* m = Messages(block, errors);
  if (m && k >= 0 && static_cast<unsigned int>(k) < m->_count) m->DeleteAt(static_cast<unsigned int>(k), 1);
}
void FreeLines(int block, bool errors) {
  ReVarCifArray<CifString>* m = Messages(block, errors);
  // DeleteAt refuses an index at or past the count, so clearing a list that is already empty does
  // nothing. The list keeps its storage for later messages.
  if (m) m->DeleteAt(0, m->_count);
}
}  // namespace

// Defines the by-index and by-name functions that count, get and free messages, one at a time or
// all together. Kind is pasted into the names, so Error gives cifCountDataBlockErrorsByIndex and
// cifFreeDataBlockError, and errors is replaced by true or false, which picks the list in
// Messages. Keep these lines free of line comments, as the joined lines would vanish behind one.
#define CIF_MESSAGE_FAMILY(Kind, errors)                                                                          \
  int cifCountDataBlock##Kind##sByIndex(int block) { return Guard(0, [&] { return CountLines(block, errors); }); } \
  int cifCountDataBlock##Kind##s(const char* block) {                                                            \
    return Guard(0, [&] { return CountLines(BlockIndex(block), errors); });                                     \
  }                                                                                                              \
  char* cifGetDataBlock##Kind##ByIndex(int block, int k) {                                                       \
    return Guard<char*>(nullptr, [&] { return GetLine(block, k, errors); });                                    \
  }                                                                                                              \
  char* cifGetDataBlock##Kind(const char* block, int k) {                                                        \
    return Guard<char*>(nullptr, [&] { return GetLine(BlockIndex(block), k, errors); });                        \
  }                                                                                                              \
  char** cifGetDataBlock##Kind##sByIndex(int block, unsigned int* count) {                                       \
    return Guard<char**>(nullptr, [&] { return GetLines(block, count, errors); });                              \
  }                                                                                                              \
  char** cifGetDataBlock##Kind##s(const char* block, unsigned int* count) {                                      \
    return Guard<char**>(nullptr, [&] { return GetLines(BlockIndex(block), count, errors); });                  \
  }                                                                                                              \
  void cifFreeDataBlock##Kind##ByIndex(int block, int k) {                                                       \
    GuardVoid([&] { FreeLine(block, k, errors); });                                                              \
  }                                                                                                              \
  void cifFreeDataBlock##Kind(const char* block, int k) {                                                        \
    GuardVoid([&] { FreeLine(BlockIndex(block), k, errors); });                                                  \
  }                                                                                                              \
  void cifFreeDataBlock##Kind##sByIndex(int block) {                                                             \
    GuardVoid([&] { FreeLines(block, errors); });                                                                \
  }                                                                                                              \
  void cifFreeDataBlock##Kind##s(const char* block) {                                                            \
    GuardVoid([&] { FreeLines(BlockIndex(block), errors); });                                                    \
  }

// Both families come from the same text, so a change to the macro alters the error and the warning
// functions together.
CIF_MESSAGE_FAMILY(Error, true)
CIF_MESSAGE_FAMILY(Warning, false)

// ---- printing and adders ----

void cifPrintDataBlockByIndex(int block) {
  GuardVoid([&] {
    if (CifDataBlock* b = Block(block)) b->Print();
    // The blank lines are emitted even if the block does not exist, so an unknown block still
    // leaves a trace in the output.
    CifEmit("\n\n");
  });
}
void cifPrintDataBlock(const char* block) {
  GuardVoid([&] { cifPrintDataBlockByIndex(BlockIndex(block)); });
}
void cifPrintDataBlockDetails(int block) {
  GuardVoid([&] {
    if (CifDataBlock* b = Block(block)) b->PrintDetails();
    CifEmit("\n\n");
  });
}
void cifPrintDataBlockTable(int block) {
  GuardVoid([&] {
    CifEmit("\n\n");
    if (CifDataBlock* b = Block(block)) b->PrintTable();
    CifEmit("\n\n");
  });
}

int cifAddDataBlockByIndex(const char* name, int dictionaryBlock) {
  return Guard(-1, [&] {
    // The new block needs an existing block as its dictionary and a name that is not empty and not
    // yet taken. A taken name is refused because the by-name functions find a block by its name
    // alone.
    if (!theCifFiles || !name || !*name || !Block(dictionaryBlock) || BlockIndex(name) >= 0) return -1;
    // The new block is the last one, so its index is the count after the addition less one: with 3
    // blocks before, the count becomes 4 and the result is 3.
    return theCifFiles->AddDatablock(dictionaryBlock, name) ? BlockCount() - 1 : -1;
  });
}
int cifAddDataBlock(const char* name, const char* dictionaryBlock) {
  return Guard(-1, [&] { return cifAddDataBlockByIndex(name, BlockIndex(dictionaryBlock)); });
}
int cifAddCategoryByIndex(const char* name, int block) {
  return Guard(-1, [&] {
    CifDataBlock* b = Block(block);
    if (!b || !name || !theCifFiles->AddCategory(block, name)) return -1;
    // The block is looked up again after the addition instead of using the earlier pointer, so the
    // count is read from the block as it stands now. The new category is the last one.
    return static_cast<int>(Block(block)->_categories._count) - 1;
  });
}
int cifAddCategory(const char* name, const char* block) {
  return Guard(-1, [&] { return cifAddCategoryByIndex(name, BlockIndex(block)); });
}
int cifAddDataItemByIndex(const char* name, int block, int category) {
  return Guard(-1, [&] {
    // Category is checked first, which also makes sure that a set exists before theCifFiles is
    // used. As with categories, the new item is the last and its index is the new count less one.
    if (!Category(block, category) || !name || !theCifFiles->AddDataItem(block, category, name)) return -1;
    return static_cast<int>(Category(block, category)->_items._count) - 1;
  });
}
int cifAddDataItem(const char* name, const char* block, const char* category) {
  return Guard(-1, [&] {
    int b = BlockIndex(block);
    return cifAddDataItemByIndex(name, b, CategoryIndexRecording(b, category));
  });
}
int cifAddRowByIndex(int block, int category) {
  return Guard(-1, [&] {
    if (!Category(block, category)) return -1;
    // The result is whatever AddRow of the set returns; -1 from this function itself means an
    // unknown category or an exception.
    return theCifFiles->AddRow(block, category);
  });
}
int cifAddRow(const char* block, const char* category) {
  return Guard(-1, [&] {
    int b = BlockIndex(block);
    return cifAddRowByIndex(b, CategoryIndexRecording(b, category));
  });
}

// ---- matrix values ----

int cifGetMatrixItemValuesByIndex(char*** texts, int block, int category, int item, int row, int* count) {
  return Guard(static_cast<int>(kCifNoItem), [&] {
    if (texts) *texts = nullptr;
    if (!Block(block)) return static_cast<int>(kCifNoDatablock);
    if (!Category(block, category)) return static_cast<int>(kCifNoCategory);
    CifDataItem* it = Item(block, category, item);
    if (!it) return static_cast<int>(kCifNoItem);
    CifItemValue* cell = nullptr;
    int status = it->GetItemValue(row, &cell);
    // Without a present value, or without both outputs, only the status is returned. The count is
    // written only together with the list, so read it only when texts came back non-null.
    if (status != kCifPresent || !cell || !texts || !count) return status;
    const ReVarCifArray<CifItemValue>* elements = cell->IsStructured() ? cell->_value.arrayVal : nullptr;
    // There are three cases: a structured cell with 9 elements gives 9, a structured cell without
    // an element array gives 0, and a plain cell counts as a single element. In the second case
    // the list still gets one slot, so that it is not null.
    unsigned int n = cell->IsStructured() ? (elements ? elements->_count : 0u) : 1u;
    char** list = static_cast<char**>(std::calloc(n ? n : 1, sizeof(char*)));
    if (!list) return static_cast<int>(kCifNoItem);
    // Without an element array the loop runs at most once, for the plain cell, and copies the
    // cell's own text.
    for (unsigned int e = 0; e < n; ++e) list[e] = Dup(elements ? elements->_data[e]._valueText : cell->_valueText);
    *count = static_cast<int>(n);
    *texts = list;
    return static_cast<int>(kCifPresent);
  });
}
int cifGetMatrixItemValues(char*** texts, const char* block, const char* category, const char* keyword, int row,
                           int* count) {
  return Guard(static_cast<int>(kCifNoItem), [&] {
    if (texts) *texts = nullptr;
    int b = BlockIndex(block), c = -1, i = -1;
    if (b < 0 || !TableIndex(b, category, keyword, &c, &i)) return static_cast<int>(kCifNoItem);
    return cifGetMatrixItemValuesByIndex(texts, b, c, i, row, count);
  });
}

int cifUpdateMatrixItemValuesByIndex(const char* const* texts, int block, int category, int item, int row, int n) {
  return Guard(0, [&] {
    // Nothing given: nothing to store (a single-valued item would otherwise read past the caller's array).
    if (!texts || n < 1) return 0;
    CifDataItem* it = Item(block, category, item);
    // An item with a single value per cell takes the first text through the ordinary update. The
    // result is then a status of that function, whose rule for a full stop depends on the type.
    if (it && it->_structureNumValue == 1) return cifUpdateItemValueByIndex(texts[0], block, category, item, row);
    if (!it) return 0;
    int type = theCifFiles->GetItemDataType(block, category, item);
    if (type != kCifText && type != kCifInteger && type != kCifReal) return 0;
    // The size of the cell is fixed by the item and not by the caller. If the constructor made no
    // element array, nothing can be stored and the result is 0.
    int m = it->_structureNumValue;
    CifItemValue cell(type, m, it->_case);
    if (!cell._value.arrayVal) return 0;
    // Stops at the shorter of the two counts. An item of 9 values given 4 texts gets 4 elements
    // appended, and given 12 texts it takes the first 9.
    for (int e = 0; e < m && e < n; ++e) {
      const char* text = texts[e];
      // Each element gets its own status. Here a full stop means kCifNotAppropriate for integer
      // and real items too, unlike in cifUpdateItemValueByIndex.
      int status = kCifPresent;
      if (!text || !*text)
        status = kCifNull;
      else if (std::strcmp(text, ".") == 0)
        status = kCifNotAppropriate;
      CifItemValue element(type, it->_case, status, status == kCifNull ? nullptr : text);
      cell._value.arrayVal->Append(element);
    }
    // The status of the whole cell is set to present whatever its elements are, so a cell whose
    // elements are all null still counts as present. cifGetMatrixItemValuesByIndex returns the
    // elements of present cells only.
    cell._status = kCifPresent;
    CifDataBlock* b = Block(block);
    return b->UpdateItemValue(Block(b->_dictionaryIndex), &cell, category, item, row, 1);
  });
}
int cifUpdateMatrixItemValues(const char* const* texts, const char* block, const char* category, const char* keyword,
                              int row, int n) {
  return Guard(static_cast<int>(kCifNoItem), [&] {
    int b = BlockIndex(block), c = -1, i = -1;
    if (b < 0 || !TableIndex(b, category, keyword, &c, &i)) return static_cast<int>(kCifNoItem);
    return cifUpdateMatrixItemValuesByIndex(texts, b, c, i, row, n);
  });
}

// ---- related items and the rows a relation leads to ----

char* cifGetRelatedItemFunctionCodeByIndex(int block, int category, int item, int position) {
  return Guard<char*>(nullptr, [&]() -> char* {
    CifDataItem* it = Item(block, category, item);
    // The position counts the item's related items from 0, in the order of cifGetRelatedItemNames.
    if (!it || position < 0 || static_cast<unsigned int>(position) >= it->_itemRelated._count) return nullptr;
    return Dup(it->_itemRelated._data[position].functionCode);
  });
}
char* cifGetRelatedItemFunctionCode(const char* block, const char* category, const char* keyword,
                                    const char* relatedName) {
  return Guard<char*>(nullptr, [&]() -> char* {
    const ReVarCifArray<CifRelatedItem>* related =
        RelationOf(block, category, keyword, &CifDataItem::_itemRelated);
    if (!related || !relatedName) return nullptr;
    // Names are compared without regard to case. If an item is related to the same name more than
    // once, the first entry decides; the by-index function reaches the others.
    for (unsigned int k = 0; k < related->_count; ++k)
      if (CompareNoCase(related->_data[k].name._text, relatedName) == 0)
        return Dup(related->_data[k].functionCode);
    return nullptr;
  });
}

namespace {
// The row of the item at (block, linked category, linked item) whose value
// equals the given one, for the link at position n of the addressed item.
// Returns the whole row as cifGetRowByIndex gives it; occurrence counts the
// matches from 1. With matches but fewer than the occurrence, or with none
// when anyMiss is set, the linked category's shape comes back with every
// status 10051 and every text null, and the row is -1.
int* LinkedRow(const ReVarCifArray<CifCategoryIndex>* links, char*** texts, int* linkedCategory, int* linkedItem,
               int* row, int occurrence, int block, int n, const char* value, unsigned int* count, bool shapeOnNone) {
  // All outputs are required, and if one is missing the call returns before touching any of them.
  // Otherwise they are reset first, so every later early return leaves -1, a null list and a count
  // of 0.
  if (!texts || !linkedCategory || !linkedItem || !row || !count) return nullptr;
  *texts = nullptr;
  *linkedCategory = *linkedItem = *row = -1;
  *count = 0;
  if (!links || !value || n < 0 || static_cast<unsigned int>(n) >= links->_count) return nullptr;
  // Position n in the link list names the category and the item to search. The addressed item's
  // own values play no part; only the given value is compared.
  int pc = links->_data[n].categoryIndex, pi = links->_data[n].itemIndex;
  CifDataItem* linked = Item(block, pc, pi);
  // The linked item's case setting decides how values are compared, not that of the item the link
  // starts from.
  bool noCase = linked && linked->_case == 0;
  int matches = 0;
  // Has no row count as its limit: it ends when GetItemValue reports a failed access or gives no
  // value. If the link leads to no item, the loop does not run at all.
  for (int r = 0; linked; ++r) {
    CifItemValue* v = nullptr;
    if (linked->GetItemValue(r, &v) >= kCifFailedAccess || !v) break;
    bool same = noCase ? CompareNoCase(v->_valueText._text, value) == 0 : std::strcmp(v->_valueText._text, value) == 0;
    // The counter goes up only on equal values, because && skips the right side otherwise. For
    // values A, B, A and occurrence 2, row 0 counts 1, row 1 is passed over and row 2 counts 2, so
    // row 2 is returned. An occurrence below 1 can never be reached.
    if (same && ++matches == occurrence) {
      *linkedCategory = pc;
      *linkedItem = pi;
      *row = r;
      return cifGetRowByIndex(texts, block, pc, r, count);
    }
  }
  // Separates no match from too few. Asking for children 1, 2, 3 and so on with two matches gives
  // two rows and then the bare shape with row -1, while a value without any child gives null at
  // once. Parent look-ups always get the shape.
  if (!matches && !shapeOnNone) return nullptr;
  *linkedCategory = pc;
  *linkedItem = pi;
  // Row 0 is fetched only for its layout, one entry per item. A category without rows works too,
  // since cifGetRowByIndex then marks each entry as missing.
  int* statuses = cifGetRowByIndex(texts, block, pc, 0, count);
  for (unsigned int k = 0; statuses && k < *count; ++k) {
    statuses[k] = kCifNoRow;
    // The copies made for row 0 are released before their slots are cleared, as nothing else would
    // point to them afterwards.
    std::free((*texts)[k]);
    (*texts)[k] = nullptr;
  }
  return statuses;
}
}  // namespace

int* cifGetParentRow(char*** texts, int* parentCategory, int* parentItem, int* row, const char* block,
                     const char* category, const char* keyword, int n, const char* value, unsigned int* count) {
  return Guard<int*>(nullptr, [&] {
    // Takes the first matching row, occurrence 1, and asks for the shape even if nothing matches.
    // Test the row for -1 and not only the result for null.
    return LinkedRow(RelationOf(block, category, keyword, &CifDataItem::_linkParents), texts, parentCategory,
                     parentItem, row, 1, BlockIndex(block), n, value, count, true);
  });
}

int* cifGetChildRow(char*** texts, int* childCategory, int* childItem, int* row, int occurrence, const char* block,
                    const char* category, const char* keyword, int n, const char* value, unsigned int* count) {
  return Guard<int*>(nullptr, [&] {
    // The caller chooses the occurrence, counted from 1, and a value without children gives null.
    // Raise the occurrence until the result is null or the row is -1 to visit every child.
    return LinkedRow(RelationOf(block, category, keyword, &CifDataItem::_linkChildren), texts, childCategory,
                     childItem, row, occurrence, BlockIndex(block), n, value, count, false);
  });
}

// ---- category groups and subcategories of a dictionary block ----

namespace {
// A list of exactly as many copies as texts (no closing null slot); null when empty.
char** ExactList(const std::vector<std::string>& texts, int* count) {
  // The count is left alone when the list is empty or cannot be allocated, so callers set it to 0
  // beforehand.
  if (texts.empty()) return nullptr;
  char** list = static_cast<char**>(std::calloc(texts.size(), sizeof(char*)));
  if (!list) return nullptr;
  for (std::size_t k = 0; k < texts.size(); ++k) list[k] = Dup(texts[k].data(), texts[k].size());
  *count = static_cast<int>(texts.size());
  return list;
}

// The "id" and "name" columns of the block's item_sub_category, or false.
bool SubcategoryColumns(int block, CifDataItem** ids, CifDataItem** names) {
  // Both columns are needed, since a row pairs a subcategory id with an item name. If either is
  // missing the result is false and the callers work without subcategories.
  int c = -1, id = -1, name = -1;
  if (!TableIndex(block, "item_sub_category", "id", &c, &id)) return false;
  if (!TableIndex(block, "item_sub_category", "name", &c, &name)) return false;
  *ids = Item(block, c, id);
  *names = Item(block, c, name);
  return *ids && *names;
}

// An item name of the category: "_" (or any first character), the category, a full stop, a keyword.
bool NamesCategoryItem(const CifItemValue& name, const char* category, std::size_t length) {
  // For category cell, length is 4. "_cell.a" has 7 characters, more than 6, characters 1 to 4
  // match and character 5 is the full stop. "_cell." has only 6 and fails, so at least one keyword
  // character is required. The length test comes first because the later tests read up to position
  // length + 1.
  return name._status == kCifPresent && name._valueText._length > length + 2 &&
         CompareNoCase(name._valueText._text + 1, category, static_cast<unsigned int>(length)) == 0 &&
         name._valueText._text[length + 1] == '.';
}

unsigned int SubcategoryRows(const CifDataItem* ids, const CifDataItem* names) {
  // The two columns are read at the same row index, so the shorter one sets the limit.
  return ids->_itemValues._count < names->_itemValues._count ? ids->_itemValues._count : names->_itemValues._count;
}

char** ItemsInSubcategory(const char* block, const char* category, const char* subcategory, int* count,
                          bool keywords) {
  if (count) *count = 0;
  CifDataItem *ids = nullptr, *names = nullptr;
  if (!count || !category || !subcategory || !SubcategoryColumns(BlockIndex(block), &ids, &names)) return nullptr;
  std::size_t length = std::strlen(category);
  // The category's own name stands for all of its items, whatever their subcategory id. This fits
  // cifGetSubcategories, which lists the category itself first, so each entry it returns can be
  // passed back here.
  bool everyRow = std::strcmp(category, subcategory) == 0;
  std::vector<std::string> found;
  for (unsigned int r = 0, rows = SubcategoryRows(ids, names); r < rows; ++r) {
    const CifItemValue& id = ids->_itemValues._data[r];
    const CifItemValue& name = names->_itemValues._data[r];
    // The id must be present even when every row is wanted. Subcategory ids are compared with
    // case, whereas the category part of the item name is compared without.
    if (id._status != kCifPresent || (!everyRow && std::strcmp(id._valueText._text, subcategory) != 0)) continue;
    if (!NamesCategoryItem(name, category, length)) continue;
    // For keywords the first character, the category and the full stop are skipped: for cell that
    // is 4 + 2 = 6 characters, so "_cell.a" gives "a". The length test in NamesCategoryItem makes
    // sure that something is left after them.
    found.emplace_back(name._valueText._text + (keywords ? length + 2 : 0));
  }
  return ExactList(found, count);
}
}  // namespace

char** cifGetCategoryGroupsByIndex(int block, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    if (count) *count = 0;
    int c = -1, i = -1;
    if (!count || !TableIndex(block, "category_group_list", "id", &c, &i)) return nullptr;
    char** texts = nullptr;
    // The column function returns the statuses, which are not wanted here and are freed at once,
    // while the texts come through the pointer. On failure it returns null, which free accepts,
    // and texts stays null. The list has no closing null slot.
    std::free(cifGetColumnByIndex(&texts, block, c, i, count));
    return texts;
  });
}
char** cifGetCategoryGroups(const char* block, int* count) {
  return Guard<char**>(nullptr, [&] { return cifGetCategoryGroupsByIndex(BlockIndex(block), count); });
}

char** cifGetCategoriesInCategoryGroup(const char* block, const char* group, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    if (count) *count = 0;
    CifDataBlock* b = Block(BlockIndex(block));
    if (!b || !group || !count) return nullptr;
    CifItemValue value(kCifText, 0, kCifPresent, group);
    // The result is a separate category owned by this function. Its texts are copied into strings
    // before the unique_ptr deletes it on return.
    std::unique_ptr<CifCategory> result(
        b->GetItemAttribute(&value, CifString("id"), CifString("category_group"), CifString("category_id")));
    if (!result) return nullptr;
    CifString column;
    // The column is looked up in the result by the name joined from category and keyword, not by
    // the bare keyword.
    JoinCategoryItemName("category_group", "category_id", &column);
    int k = result->GetIndex(column._text);
    const CifDataItem* item =
        k >= 0 && static_cast<unsigned int>(k) < result->_items._count ? &result->_items._data[k] : nullptr;
    // One string per row, empty to begin with. Rows whose value is not present keep the empty
    // string, so 3 rows with the second null give a text, "" and a text with a count of 3. A
    // missing column leaves all of them empty.
    std::vector<std::string> categories(static_cast<std::size_t>(result->CountRows()));
    for (std::size_t r = 0; item && r < categories.size() && r < item->_itemValues._count; ++r) {
      const CifItemValue& v = item->_itemValues._data[r];
      if (v._status == kCifPresent) categories[r].assign(v._valueText._text, v._valueText._length);
    }
    return ExactList(categories, count);
  });
}

char** cifGetSubcategories(const char* block, const char* category, int* count) {
  return Guard<char**>(nullptr, [&]() -> char** {
    if (count) *count = 0;
    if (!category || !count) return nullptr;
    // The list opens with the category itself, so it is never empty: a block that is unknown or
    // has no subcategory columns still gives one entry.
    std::vector<std::string> found{category};
    CifDataItem *ids = nullptr, *names = nullptr;
    if (SubcategoryColumns(BlockIndex(block), &ids, &names)) {
      std::size_t length = std::strlen(category);
      for (unsigned int r = 0, rows = SubcategoryRows(ids, names); r < rows; ++r) {
        if (!NamesCategoryItem(names->_itemValues._data[r], category, length)) continue;
        const CifString& id = ids->_itemValues._data[r]._valueText;
        std::string text(id._text, id._length);
        // Many rows share an id, one for each item, so an id is added only the first time it is
        // seen. The order is that of first appearance and the comparison is exact, so ids that
        // differ only in case stay apart.
        if (std::find(found.begin(), found.end(), text) == found.end()) found.push_back(text);
      }
    }
    return ExactList(found, count);
  });
}

char** cifGetItemNamesInSubcategory(const char* block, const char* category, const char* subcategory, int* count) {
  // Gives the item names as stored in the name column. The keyword form below selects the same
  // rows and differs only in cutting off everything up to the full stop.
  return Guard<char**>(nullptr, [&] { return ItemsInSubcategory(block, category, subcategory, count, false); });
}
char** cifGetItemKeywordsInSubcategory(const char* block, const char* category, const char* subcategory,
                                       int* count) {
  return Guard<char**>(nullptr, [&] { return ItemsInSubcategory(block, category, subcategory, count, true); });
}
