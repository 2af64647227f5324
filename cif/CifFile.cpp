/*
 * Looks up, adds, merges, deletes and copies the data blocks of a file object, all held in one
 * list and addressed by position. A block refers to its dictionary by that dictionary's position
 * in the same list, so removing a block means renumbering these references. Calls that take block,
 * category and item go down one level at a time and stop at the first level that fails. Errors
 * about blocks are stored in a block's own messages, which PrintDiagnostics later sends out.
 */
#include "cif/CifFile.h"
#include "cif/CifMessages.h"

#include <cstdio>

CifFile::CifFile() {}

CifFile::~CifFile() {}

// Null for an index out of range, including the -1 that marks a block without a dictionary; other
// methods pass _dictionaryIndex here without testing it first. The pointer is good only until the
// list grows or shrinks.
CifDataBlock* CifFile::BlockAt(int index) {
  if (index < 0 || static_cast<unsigned int>(index) >= _datablocks._count) return nullptr;
  return &_datablocks[static_cast<unsigned int>(index)];
}

int CifFile::GetIndex(const char* name) const {
  if (!name) return -1;
  CifString lower(name, 1);
  lower.ToLower();
  // The first match wins, so with two blocks of one name the later one can be reached only by its
  // index.
  for (unsigned int i = 0; i < _datablocks._count; ++i)
    if (CompareNoCase(lower, _datablocks._data[i]._datablockName) == 0) return static_cast<int>(i);
  return -1;
}

// Type and failure share the return value: a separate code tells whether the block, the category
// or the item was not found.
int CifFile::GetItemDataType(int block, int category, int item) {
  CifDataBlock* b = BlockAt(block);
  if (!b) return kCifNoDatablock;
  if (category < 0 || static_cast<unsigned int>(category) >= b->_categories._count) return kCifNoCategory;
  CifCategory& c = b->_categories[static_cast<unsigned int>(category)];
  if (item < 0 || static_cast<unsigned int>(item) >= c._items._count) return kCifNoItem;
  return c._items[static_cast<unsigned int>(item)]._dataType;
}

int CifFile::GetItemDataType(int block, CifString category, CifString item) {
  CifDataBlock* b = BlockAt(block);
  if (!b) return kCifNoDatablock;
  int c = b->GetIndex(category._text);
  if (c < 0) return kCifNoCategory;
  int i = b->_categories[static_cast<unsigned int>(c)].GetIndex(item._text);
  if (i < 0) return kCifNoItem;
  return GetItemDataType(block, c, i);
}

CifString* CifFile::GetItemDataTypeCode(int block, int category, int item) {
  CifDataBlock* b = BlockAt(block);
  if (!b || category < 0 || static_cast<unsigned int>(category) >= b->_categories._count) return nullptr;
  // Only block and category are range-checked here; the item index goes on to the category as
  // given.
  return b->_categories[static_cast<unsigned int>(category)].GetItemDataTypeCode(item);
}

CifString* CifFile::GetItemDataTypeCode(int block, CifString category, CifString item) {
  CifDataBlock* b = BlockAt(block);
  if (!b) return nullptr;
  int c = b->GetIndex(category._text);
  if (c < 0) return nullptr;
  return b->_categories[static_cast<unsigned int>(c)].GetItemDataTypeCode(item);
}

CifString* CifFile::GetItemPrimitiveCode(int block, int category, int item) {
  CifDataBlock* b = BlockAt(block);
  if (!b || category < 0 || static_cast<unsigned int>(category) >= b->_categories._count) return nullptr;
  return b->_categories[static_cast<unsigned int>(category)].GetItemPrimitiveCode(item);
}

CifString* CifFile::GetItemPrimitiveCode(int block, CifString category, CifString item) {
  CifDataBlock* b = BlockAt(block);
  if (!b) return nullptr;
  int c = b->GetIndex(category._text);
  if (c < 0) return nullptr;
  return b->_categories[static_cast<unsigned int>(c)].GetItemPrimitiveCode(item);
}

// Appends the merged block and returns its index, or -1 when either index is out of range or the
// two blocks refer to different dictionaries. The merge goes into a copy, not into block first.
int CifFile::MergeDataBlock(const char* name, int first, int second) {
  CifDataBlock* a = BlockAt(first);
  CifDataBlock* b = BlockAt(second);
  if (!a || !b || a->_dictionaryIndex != b->_dictionaryIndex) return -1;
  CifDataBlock copy(*a);
  int g = GetIndex(name);
  // A name already in use does not stop the merge: the error goes to the block that holds the
  // name, and the list then has two blocks so named.
  if (g >= 0) {
    CifDataBlock& existing = _datablocks[static_cast<unsigned int>(g)];
    CifString m("Repeated datablock name at index ", 1);
    m += g;
    m += "in file '";
    m += existing._fileName;
    m += "'";
    existing.ErrorMessage(1, -1, m._text);
  }
  copy.SetDatablockName(name ? name : "");
  // The blocks may move when the list grows: take the pieces by index again.
  copy.Merge(BlockAt(a->_dictionaryIndex), BlockAt(second));
  // The merged block keeps a file name only when both sources carry the same one.
  if (Compare(_datablocks[static_cast<unsigned int>(first)]._fileName, _datablocks[static_cast<unsigned int>(second)]._fileName) != 0)
    copy._fileName.Clear();
  copy._fileOffset = 0;
  _datablocks.Append(copy);
  return static_cast<int>(_datablocks._count) - 1;
}

void CifFile::DeleteDataBlock(int index) {
  if (!BlockAt(index)) return;
  _datablocks.DeleteAt(static_cast<unsigned int>(index), 1);
  // Positions after the deleted one have moved down by one. After deleting block 1, a reference to
  // 1 becomes -1 and its name is cleared, a reference to 2 becomes 1, and 0 stays.
  for (unsigned int i = 0; i < _datablocks._count; ++i) {
    CifDataBlock& b = _datablocks[i];
    if (b._dictionaryIndex == index) {
      b._dictionaryIndex = -1;
      b._dictionaryName.Clear();
    } else if (b._dictionaryIndex > index) {
      --b._dictionaryIndex;
    }
  }
}

CifDataBlock* CifFile::GetDictionaryDataBlock(int index) {
  CifDataBlock* b = BlockAt(index);
  if (!b) return nullptr;
  CifDataBlock* d = BlockAt(b->_dictionaryIndex);
  // The index alone is not enough: the block found there must also bear the recorded dictionary
  // name, ignoring case.
  if (!d || CompareNoCase(d->_datablockName, b->_dictionaryName) != 0) return nullptr;
  return d;
}

void CifFile::CheckDataBlock(int index) {
  CifDataBlock* b = BlockAt(index);
  CifDataBlock* d = GetDictionaryDataBlock(index);
  if (b && d) b->CheckDataBlock(d, 0);
}

CifDataBlock* CifFile::AddDatablock(int dictionaryIndex, const char* name) {
  if (!name || !*name || GetIndex(name) >= 0) return nullptr;
  CifDataBlock* dictionary = BlockAt(dictionaryIndex);
  if (!dictionary) {
    // With no new block to hold the message, it goes to block 0; in an empty list the only sign of
    // failure is the null result.
    if (_datablocks._count) _datablocks[0].ErrorMessage(1, -1, "Dictionary does not exist");
    return nullptr;
  }
  CifDataBlock fresh;
  fresh.SetDatablockName(name);
  fresh._dictionaryIndex = dictionaryIndex;
  if (CifString* title = dictionary->GetDictionaryTitle()) fresh._dictionaryName = CifString(title->_text, 1);
  if (CifString* version = dictionary->GetDictionaryVersion()) fresh._dictionaryVersion = CifString(version->_text, 1);
  _datablocks.Append(fresh);
  // Points into the list, so a later append may leave it dangling; keep the index instead.
  return &_datablocks[_datablocks._count - 1];
}

CifCategory* CifFile::AddCategory(int block, const char* name) {
  CifDataBlock* b = BlockAt(block);
  if (!b || !name || !*name) return nullptr;
  return b->AddCategory(BlockAt(b->_dictionaryIndex), name);
}

CifDataItem* CifFile::AddDataItem(int block, int category, const char* name) {
  CifDataBlock* b = BlockAt(block);
  if (!b || !name || !*name) return nullptr;
  return b->AddDataItem(BlockAt(b->_dictionaryIndex), category, name);
}

int CifFile::AddRow(int block, int category) {
  CifDataBlock* b = BlockAt(block);
  if (!b) return -1;
  return b->AddRow(category);
}

CifFile& CifFile::Copy(const CifFile& other) {
  // Without this test, copying a file to itself would empty the list before reading from it.
  if (&other == this) return *this;
  _globals.Copy(other._globals);
  _datablocks.DeleteAt(0, _datablocks._count);
  for (unsigned int i = 0; i < other._datablocks._count; ++i) _datablocks.Append(other._datablocks._data[i]);
  return *this;
}

void CifFile::PrintDiagnostics() {
  for (unsigned int i = 0; i < _datablocks._count; ++i) {
    CifDataBlock& b = _datablocks[i];
    CifEmitF("\nThere are %u errors in block %s [%u]\n\n", b._errors._count, b._datablockName._text, i);
    for (unsigned int k = 0; k < b._errors._count; ++k) CifEmitF("%s\n", b._errors[k]._text);
    CifEmitF("\nThere are %u warnings in block %s [%u]\n\n", b._warnings._count, b._datablockName._text, i);
    for (unsigned int k = 0; k < b._warnings._count; ++k) CifEmitF("%s\n", b._warnings[k]._text);
  }
}
