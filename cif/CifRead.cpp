// Reading a CIF file into a CifFile: the block loop, the block reader, the
// refinement of a finished block and the insertion of the categories read.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"
#include "cif/CifFileIo.h"
#include "cif/CifMessages.h"

namespace {
// Deepest chain of "include_" files followed.
const unsigned int kMaxIncludeDepth = 16;

// Ignores case; CompareNoCase gives 0 for equal names.
bool SameName(const CifString& a, const char* b) { return CompareNoCase(a._text, b) == 0; }
}  // namespace

// Tries PermanentRead first and parses the text only if that yields nothing. Returns 1 on success,
// 0 if parsing stopped before the end of the text, and otherwise the code of the failed open.
int CifFile::ReadFile(const char* path, const char* dictionaryBlockName, int check) {
  // A negative index means that the file is read without a separate dictionary; each block then
  // describes itself.
  int dictionaryIndex = dictionaryBlockName ? GetIndex(dictionaryBlockName) : -1;
  if (dictionaryIndex >= 0) {
    CifDataBlock& d = _datablocks[static_cast<unsigned int>(dictionaryIndex)];
    // Copies keep both texts valid on their own, so they do not depend on the block staying in
    // place in _datablocks during the call.
    CifString file(d._fileName), name(d._datablockName);
    if (PermanentRead(path, file._text, name._text, check)) return 1;
  } else if (PermanentRead(path, nullptr, nullptr, check)) {
    return 1;
  }

  CifFileIo io;
  // A null path never reaches OpenFile; the caller gets 10003 back after the message.
  int opened = path ? io.OpenFile(path, 'r') : 10003;
  if (opened != 1) {
    CifEmitF("%s can not be opened\n", path ? path : "(null)");
    return opened;
  }
  // Comes before ReadText, whose block reader consults the include chain to limit nesting.
  io.InitIncludeChain();
  int result = ReadText(&io, dictionaryIndex, check);
  std::vector<CifIncludedFile>& included = _includedFiles[io.GetFileName()._text];
  // The list is replaced, not extended, so reading the same file again does not pile up entries.
  // It is filled even if parsing stopped early, and before PermanentWrite runs.
  included.clear();
  for (const std::string& met : io._includeBudget->met) included.push_back(CifIncludedFile{met, CifStampOf(met.c_str())});
  // Only a read that reached the end of the text is cached.
  if (result == 1) PermanentWrite(io.GetFileName()._text, check);
  return result;
}

// Reads text from memory through the same ReadText. Neither PermanentRead nor PermanentWrite is
// involved, and a null name becomes an empty one.
int CifFile::ReadBuffer(const char* data, std::size_t size, const char* name, const char* dictionaryBlockName,
                        int check) {
  CifFileIo io;
  int opened = io.OpenBuffer(data, size, name ? name : "");
  if (opened != 1) return opened;
  return ReadText(&io, dictionaryBlockName ? GetIndex(dictionaryBlockName) : -1, check);
}

// Works on one token of lookahead: each step leaves the next unread token in io->_tokenCode, and
// the loop picks its branch from that. Blocks are built in scratch and then moved into
// _datablocks. The result is 1 only if the last token is the end of the text.
int CifFile::ReadText(CifFileIo* reader, int dictionaryIndex, int check) {
  CifFileIo* io = reader;
  // The dictionary block may move whenever a block is appended: fetch it by index.
  auto dictionary = [&]() -> CifDataBlock* {
    return dictionaryIndex >= 0 ? &_datablocks[static_cast<unsigned int>(dictionaryIndex)] : nullptr;
  };

  CifDataBlock scratch;
  scratch._fileName = io->GetFileName();
  scratch._fileOffset = io->GetInMemoryOffset();
  int code = io->GetNextCifToken(&scratch, dictionary());
  if (code == kCifTokenData) {
    // Skips the five characters of "data_", so "data_ABC" gives "ABC".
    const char* name = io->_token._text + 5;
    int existing = GetIndex(name);
    // A repeated name is recorded as a message on the new block, which is still read and kept
    // beside the earlier one.
    if (existing >= 0) {
      CifString m("Repeated datablock name at index ", 1);
      m += existing;
      m += " in file '";
      m += _datablocks[static_cast<unsigned int>(existing)]._fileName;
      m += "'";
      scratch.ErrorMessage(1, io->GetCurrLineNo(), m._text);
    }
    scratch.SetDatablockName(name);
    code = io->GetNextCifToken(&scratch, dictionary());
  }

  while (code >= kCifTokenItemName && code <= kCifTokenLoop) {
    if (code == kCifTokenItemName || code == kCifTokenData || code == kCifTokenSaveCategory ||
        code == kCifTokenSaveItem || code == kCifTokenInclude || code == kCifTokenLoop) {
      CifDataBlock* d = dictionary();
      // Without a dictionary the block is passed as its own dictionary.
      scratch.ReadDatablock(io, &_globals, d ? d : &scratch, check);
      // Has to be set before Adopt. Without a dictionary the current count is the position the
      // block is about to take: with two blocks stored, the third records 2, its own index.
      scratch._dictionaryIndex = dictionaryIndex >= 0 ? dictionaryIndex : static_cast<int>(_datablocks._count);
      _datablocks.Adopt(scratch);  // moved in, not copied; scratch is a new block again
      scratch._fileName = io->GetFileName();
      // The first token of the next block has already been read, so its length is taken off to get
      // back to its start: offset 120 after an 8-character token records 112.
      scratch._fileOffset = io->GetInMemoryOffset() - io->_token._length;
      code = io->_tokenCode;
    } else if (code == kCifTokenGlobal) {
      CifDataBlock* d = dictionary();
      // Without a dictionary the global block describes itself.
      CifDataBlock* described = d ? d : &_globals;
      code = io->GetNextCifToken(&_globals, d);
      CifCategory category;
      while (code == kCifTokenItemName || code == kCifTokenLoop) {
        if (code == kCifTokenItemName)
          io->GetCifNonLoopedValue(described, &_globals, &category);
        else
          io->GetCifLoopedValue(described, &_globals, &category);
        // The null block name keeps InsertRowsFromFile from adding a datablock_id column, and the
        // null frame names keep out the frame columns.
        _globals.InsertRowsFromFile(described, check, io->GetCurrLineNo(), static_cast<long>(io->_saveFrameOffset),
                                    &category, nullptr, nullptr, nullptr);
        category.DeleteElement();
        code = io->_tokenCode;
      }
    } else {
      break;
    }
  }

  return code == kCifTokenEnd ? 1 : 0;
}

// Fills this block from the current token on: global rows first, then the block's own text, then
// refinement. A null dictionary means the block itself.
void CifDataBlock::ReadDatablock(CifFileIo* io, CifDataBlock* globals, CifDataBlock* dictionary, int check) {
  if (!dictionary) dictionary = this;
  // The tokenizer gets null instead of the block when the block is its own dictionary.
  CifDataBlock* lookup = dictionary != this ? dictionary : nullptr;
  // The header is consumed only while the block has no name. If data_A is directly followed by
  // data_B, ReadText has already named block A, so data_B stays current, A takes no rows from the
  // text, and the next block gets the name B.
  if (io->_tokenCode == kCifTokenData && _datablockName._length == 0) {
    SetDatablockName(io->_token._text + 5);
    io->GetNextCifToken(this, lookup);
  }
  if (_verbose) {
    CifEmitF("Be patient, processing file '%s' datablock '%s'\n", _fileName._text, _datablockName._text);
  }
  // Every block receives its own copy of the global rows before its text is read. The pointer test
  // keeps the global block from being inserted into itself.
  if (globals && globals != this) {
    for (unsigned int i = 0; i < globals->_categories._count; ++i)
      InsertRows(dictionary, &globals->_categories[i], check, io->GetCurrLineNo());
  }
  int progressLine = 5000;
  // The flag is up only while the text is read. PlaceAsideCategories has to run before
  // RefineDataBlock, which works on the categories of the block.
  _deferPlacing = true;
  ReadDatablockBody(io, dictionary, check, &progressLine);
  _deferPlacing = false;
  PlaceAsideCategories();
  RefineDataBlock(dictionary, check);
  FreeExtra();
}

// Reads items, loops, save frames and includes until a token it does not handle. An included file
// is read by recursion into the same block, and progressLine is shared so that the message
// threshold carries over.
void CifDataBlock::ReadDatablockBody(CifFileIo* io, CifDataBlock* dictionary, int check, int* progressLine) {
  CifDataBlock* lookup = dictionary != this ? dictionary : nullptr;
  // The frame names outlive one pass of the loop: a category frame's name still applies to the
  // item frames after it. Each included file starts with names of its own.
  CifString frameName, itemFrameName;
  bool haveFrame = false;
  CifCategory category;
  while (io->_tokenCode != kCifTokenEnd) {
    int code = io->_tokenCode;
    // Remembers how this pass began, because io->_tokenCode has moved on by the time the frame
    // names are chosen.
    int entered = code;
    if (code == kCifTokenSaveCategory || code == kCifTokenSaveItem) {
      // Cuts after the first underscore only: "save_atom_site" gives "atom_site", while
      // "save__atom_site.id" gives "_atom_site.id" with its leading underscore intact.
      const char* underscore = std::strchr(io->_token._text, '_');
      CifString name(underscore ? underscore + 1 : "", 1);
      if (code == kCifTokenSaveCategory) {
        frameName = name;
        haveFrame = true;
      } else {
        itemFrameName = name;
      }
      io->GetNextCifToken(this, lookup);
    } else if (code == kCifTokenInclude) {
      io->GetNextCifToken(this, lookup);
      CifString name(io->_token._text, io->_token._length, 1);
      CifFileIo* included = nullptr;
      if (io->_includeBudget && io->_includeBudget->exhausted) {
        // Past the read's include total: said once already.
      } else if (io->_includeChain._count >= kMaxIncludeDepth) {
        CifString m("Include file '", 1);
        m += name;
        m += "' is nested too deeply";
        io->SetSyntaxError(this, m);
      } else {
        included = io->OpenIncluded(name, this);
      }
      // The included reader belongs to this method and is deleted once its text is read. Null
      // means nothing was opened, and the include is passed over.
      if (included) {
        included->GetNextCifToken(this, lookup);
        ReadDatablockBody(included, dictionary, check, progressLine);
        delete included;
      }
      // This reader still stands on the file name, so it has to step past it before the loop goes
      // on.
      io->GetNextCifToken(this, lookup);
      continue;
    } else if (code != kCifTokenItemName && code != kCifTokenLoop) {
      // The token stays current, so that ReadText can start the next block or handle the global
      // section with it.
      break;
    }

    const CifString* f = nullptr;
    const CifString* g = nullptr;
    // Items and loops outside a frame leave both names null. A category frame sets f; an item
    // frame sets g, and f as well if a category frame came before it.
    if (entered == kCifTokenSaveCategory) f = haveFrame ? &frameName : nullptr;
    if (entered == kCifTokenSaveItem) {
      f = haveFrame ? &frameName : nullptr;
      g = &itemFrameName;
    }
    // One frame may hold several items and loops; each is inserted separately with the same frame
    // names.
    do {
      if (io->_tokenCode == kCifTokenItemName) {
        io->GetCifNonLoopedValue(dictionary, this, &category);
      } else if (io->_tokenCode == kCifTokenLoop) {
        io->GetCifLoopedValue(dictionary, this, &category);
      } else {
        // An empty save frame also ends up here; its closing token is then consumed below.
        io->SetSyntaxError(this, "Item name or reserved word 'loop_' is expected");
        break;
      }
      if (category._items._count) {
        // Messages point to the line of the first value if it is known, otherwise to the reader's
        // current line.
        int line = io->_valueLines.first >= 0 ? io->_valueLines.first : io->GetCurrLineNo();
        // Borrowed from the reader for this one call. It is reset right after, because an included
        // reader is deleted while the block lives on.
        _valueLines = &io->_valueLines;
        InsertRowsFromFile(dictionary, check, line, static_cast<long>(io->_saveFrameOffset), &category,
                           &_datablockName, f, g);
        _valueLines = nullptr;
        if (_verbose && io->GetCurrLineNo() > *progressLine) {
          CifEmitF("%d lines are processed!\n", io->GetCurrLineNo());
                *progressLine += 5000;
        }
      }
      category.DeleteElement();
    } while (io->_tokenCode == kCifTokenItemName || io->_tokenCode == kCifTokenLoop);
    if (io->_tokenCode == kCifTokenSaveEnd) io->GetNextCifToken(this, lookup);
  }
}

// Records the dictionary's title and version, then builds the type, attribute and link data of the
// block. A missing title falls back to the dictionary block's name without blanks, a missing
// version to an empty string.
void CifDataBlock::RefineDataBlock(CifDataBlock* dictionary, int check) {
  if (!dictionary) dictionary = this;
  CifString* title = dictionary->GetDictionaryTitle();
  if (title) {
    _dictionaryName = CifString(title->_text, title->_length, 1);
  } else {
    CifString name(dictionary->_datablockName._text, dictionary->_datablockName._length, 1);
    name.RemoveBlanks();
    _dictionaryName = name;
  }
  CifString* version = dictionary->GetDictionaryVersion();
  if (version) {
    CifString v(version->_text, version->_length, 1);
    v.RemoveBlanks();
    _dictionaryVersion = v;
  } else {
    _dictionaryVersion = CifString();
  }
  // A block that is its own dictionary gets two extra steps, the check of its columns first and
  // GetDDLItemInfo last, after the type list and name attributes are built.
  if (dictionary == this) {
    CheckIdAndItemColumns(this);
    BuildItemTypeListConstruct();
    BuildNameAttributes();
    if (_verbose) CifEmitF("Getting item structure, item case-sensitive \n");
    GetDDLItemInfo(this, check);
  } else {
    BuildItemTypeListConstruct();
    BuildNameAttributes();
  }
  // Parent, child and dependent links are built here only when checking is on; the related items
  // below are built either way.
  if (check) {
    if (_verbose) CifEmitF("Building parents and children list\n");
    BuildParentsChildrenLinkList(dictionary);
    if (_verbose) CifEmitF("Building item_dependent list\n");
    BuildDependentItems(dictionary);
    CheckDataBlock(dictionary, 1);
  }
  if (_verbose) CifEmitF("Building item_related list\n");
  BuildRelatedItems(dictionary);
}

void CifDataBlock::GetDDLItemInfo(CifDataBlock* dictionary, int check) {
  if (!dictionary) dictionary = this;
  // Without category_key every category's keys are the block name alone,
  // which are not kept: the pass would only look each name up again.
  const bool dictionaryKeys = dictionary->GetIndex("category_key") >= 0;
  for (unsigned int i = 0; dictionaryKeys && i < _categories._count; ++i) {
    // The returned list belongs to this method, so both ways out of the pass delete it.
    ReVarCifArray<CifString>* keys = dictionary->BuildCategoryKeys(_categories[i]._categoryName);
    if (!keys) continue;
    if (OnlyBlockNameKey(keys)) {
      delete keys;
      continue;
    }
    CifCategory& c = _categories[i];
    // Old keys are dropped first, so the new list replaces them instead of adding to them. This is
    // done before the duplicate rows are removed.
    c._keys.DeleteAt(0, c._keys._count);
    for (unsigned int k = 0; k < keys->_count; ++k) c._keys.Append(CifString((*keys)[k]._text, 1));
    delete keys;
  }
  DeleteDuplicateRows();
  // Looked up once and handed to every GetItemInfo call, instead of being searched for again per
  // item.
  int typeListRows[3];
  dictionary->TypeListRows(typeListRows);
  for (unsigned int i = 0; i < _categories._count; ++i)
    for (unsigned int j = 0; j < _categories[i]._items._count; ++j)
      dictionary->GetItemInfo(&_categories[i]._items[j], typeListRows);
  if (!check) return;
  for (unsigned int i = 0; i < _categories._count; ++i)
    for (unsigned int j = 0; j < _categories[i]._items._count; ++j) {
      // Count and values are re-read each time: a check may change the column.
      for (unsigned int r = 0; r < _categories[i]._items[j]._itemValues._count; ++r)
        VerifyItemValue(dictionary, &_categories[i]._items[j]._itemValues[r], static_cast<int>(i),
                        static_cast<int>(j), -1);
    }
}

// Prepares the rows just read and hands them to PlaceRows. The category is changed in place: an
// empty row may go, and columns for the frame names, block name and file offset may be added.
void CifDataBlock::InsertRowsFromFile(CifDataBlock* dictionary, int check, int line, long saveFrameOffset,
                                      CifCategory* category, const CifString* blockName, const CifString* frameName,
                                      const CifString* itemFrameName) {
  if (!category) return;
  if (!dictionary) dictionary = this;
  CifCategory& c = *category;
  int rows = c.CountRows();
  for (int r = 0; r < rows; ++r) {
    // A row counts as empty if no column holds a real value; the scan stops at the first one that
    // does.
    bool empty = true;
    for (unsigned int i = 0; i < c._items._count && empty; ++i) {
      int s = c._items[i].GetDataStatus(r);
      if (!(s == kCifNull || s == kCifNotAppropriate || s >= kCifFailedAccess)) empty = false;
    }
    if (!empty) continue;
    for (unsigned int i = 0; i < c._items._count; ++i)
      if (static_cast<unsigned int>(r) < c._items[i]._itemValues._count) c._items[i].DeleteItemValue(r);
    // When lines are kept per row, the entry has to go with the row, or each later row would be
    // reported with the line of the one before it.
    if (_valueLines && !_valueLines->perItem && static_cast<unsigned int>(r) < _valueLines->lines.size())
      _valueLines->lines.erase(_valueLines->lines.begin() + r);
    // Deleting moves later rows down and leaves r and rows out of date, so the loop ends after one
    // removal.
    break;
  }
  if (c._items._count == 0 || c.CountRows() == 0) return;

  bool ownDictionary = dictionary == this;
  auto addFrameColumn = [&](const char* column, const CifString& value) {
    // A block with a separate dictionary also passes itself and the line number along for the
    // added column.
    if (ownDictionary)
      c.AddDataItem(dictionary, column, value);
    else
      c.AddImplicitItem(dictionary, this, column, value, line);
  };
  // The columns added below take one step of room: growing the list by
  // doubling would move a category's items two or three times.
  auto needsBlockColumn = [&] {
    // The block name is left out in three cases: no name was given, the category is "datablock"
    // with an id column, or a datablock_id column is already there.
    bool datablockWithId = SameName(c._categoryName, "datablock") && c.GetIndex("id") >= 0;
    return blockName && !datablockWithId && c.GetIndex("datablock_id") < 0;
  };
  const bool addOffsetColumn = SameName(c._categoryName, "category") || SameName(c._categoryName, "item");
  bool addBlockColumn = needsBlockColumn();
  // An item frame in category "item" with both names and a block column asks for 1 + 1 + 1 + 1 =
  // 4.
  c._items.Reserve((itemFrameName ? 1u : 0u) + (frameName ? 1u : 0u) + (addBlockColumn ? 1u : 0u) +
                   (addOffsetColumn ? 1u : 0u));
  if (itemFrameName) addFrameColumn("temp.name", *itemFrameName);
  if (frameName) addFrameColumn("temp.category_id", *frameName);
  // Asked again after a frame column: it may have been named "id" or "datablock_id".
  if (itemFrameName || frameName) addBlockColumn = needsBlockColumn();
  if (addBlockColumn) c.AddDataItem(dictionary, "datablock_id", *blockName);
  // GetItemFileOffset later reads this column to find where a definition starts in the file.
  if (addOffsetColumn) c.AddDataItem(dictionary, "file_offset", saveFrameOffset);
  PlaceRows(dictionary, &c, check, line, true);
}

// A name with a dot is looked up in category "item" by its name column, any other in "category" by
// id. "_atom_site.id" is searched as it stands, "_atom_site" as "atom_site". Returns -1 if the
// name, category, row or offset is missing.
long CifDataBlock::GetItemFileOffset(const char* name) {
  if (!name) return -1;
  bool dotted = std::strchr(name, '.') != nullptr;
  const char* categoryName = dotted ? "item" : "category";
  const char* keyColumn = dotted ? "name" : "id";
  const char* key = (!dotted && name[0] == '_') ? name + 1 : name;
  int c = GetInsertIndex(categoryName);
  // The index is a place for insertion and may point past the end or at another category, so both
  // are tested before it is used.
  if (c >= static_cast<int>(_categories._count) || !SameName(_categories[static_cast<unsigned int>(c)]._categoryName, categoryName))
    return -1;
  CifCategory& category = _categories[static_cast<unsigned int>(c)];
  int k = category.GetIndex(keyColumn);
  int o = category.GetIndex("file_offset");
  if (k < 0 || o < 0) return -1;
  CifDataItem& keys = category._items[static_cast<unsigned int>(k)];
  CifDataItem& offsets = category._items[static_cast<unsigned int>(o)];
  int rows = category.CountRows();
  for (int r = 0; r < rows; ++r) {
    CifItemValue* v = nullptr;
    // Unlike the category name, the key is compared with case. The first matching row decides,
    // even if its offset turns out to be absent.
    if (keys.GetItemValue(r, &v) != kCifPresent || std::strcmp(v->_valueText._text, key) != 0) continue;
    CifItemValue* offset = nullptr;
    if (offsets.GetItemValue(r, &offset) != kCifPresent) return -1;
    // The offset may be held as an integer, a real or plain text, depending on the column's type.
    // Text goes through strtol, which gives 0 if it does not start with a number.
    if (offset->_dataType == kCifInteger) return static_cast<long>(offset->_value.intVal);
    if (offset->_dataType == kCifReal) return static_cast<long>(offset->_value.realVal);
    return std::strtol(offset->_valueText._text, nullptr, 10);
  }
  return -1;
}
