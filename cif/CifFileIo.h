#pragma once
// The CIF tokenizer on a text held whole in memory (FileIo), and the readers
// of one non-looped category or one loop into a scratch category.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifNameHash.h"
#include "cif/CifString.h"
#include "cif/FileIo.h"

class CifDataItem;
class CifItemValue;

class CifCategory;
class CifDataBlock;

// What one read has taken in through "include_", shared by the readers of the
// top file and of every file it includes: a bounded total, so that files that
// include each other many times over cannot multiply the work without end,
// and the files met, for the parse cache to tell when one of them changes.
struct CifIncludeBudget {
  static const unsigned int kMaxFiles = 256;
  static const int64_t kMaxBytes = int64_t(64) << 20;
  unsigned int files = 0;
  int64_t bytes = 0;
  bool exhausted = false;  // said once; later includes are passed over
  // Absolute paths the names met resolved to, each once, in order.
  std::vector<std::string> met;
  std::unordered_set<std::string> metIndex;
};

// The line of each value of the category just read, for the messages of its
// checks: one per row of a loop, one per item of a non-looped category.
struct CifValueLines {
  bool perItem = false;
  int first = -1;  // the line of the category's first value
  std::vector<int> lines;
  void Clear() {
    perItem = false;
    first = -1;
    lines.clear();
  }
  int LineOf(unsigned int item, unsigned int row, int fallback) const {
    unsigned int k = perItem ? item : row;
    return k < lines.size() ? lines[k] : fallback;
  }
};

// Token codes.
enum : int {
  kCifTokenEnd = -1,
  kCifTokenValue = 1,
  kCifTokenItemName = 101,
  kCifTokenGlobal = 102,
  kCifTokenData = 103,
  kCifTokenSaveEnd = 105,
  kCifTokenSaveCategory = 106,
  kCifTokenSaveItem = 107,
  kCifTokenInclude = 108,
  kCifTokenLoop = 110,
};

class CifFileIo : public FileIo {
 public:
  char _inSaveFrame;
  int64_t _saveFrameOffset;
  int _tokenCode;
  int _valueStatus;
  CifString _token;
  CifString _tokenAsWritten;
  ReVarCifArray<CifString> _categoriesSeen;
  // Canonical paths of the files that include this one, top file first, and
  // this file's own; "include_" never opens a path already on the chain.
  ReVarCifArray<CifString> _includeChain;
  // Canonical folder of the top file; included files must lie inside it.
  CifString _includeRoot;
  // The include total of the read this reader belongs to.
  std::shared_ptr<CifIncludeBudget> _includeBudget;
  // Hashes of the lower-cased names of _categoriesSeen, for a look-up that stays constant-time.
  CifHashIndex _categoriesSeenIndex;
  // The line on which the last token began.
  int _tokenLine = 0;
  // Where the last glued closing ';' was reported: a token read again after a
  // look-ahead must not say it twice.
  int64_t _gluedTextOffset = -1;
  // Lines of the values of the last category read.
  CifValueLines _valueLines;
  // Where the texts of the values read are kept.
  CifTextPool _textPool;

  CifFileIo();
  CifFileIo(char* path, char mode);
  CifFileIo(CifString path, char mode);
  ~CifFileIo() override;

  int GetNextCifToken(CifDataBlock* block, CifDataBlock* dictionary);
  void GetCifNonLoopedValue(CifDataBlock* dictionary, CifDataBlock* block, CifCategory* category);
  void GetCifLoopedValue(CifDataBlock* dictionary, CifDataBlock* block, CifCategory* category);
  // category: the category of a name without a full stop (null: the part before the ".").
  int CheckRepeatedCategoryInFile(CifString itemName, CifDataBlock* block, const CifString* category = nullptr);
  void SetSyntaxError(CifDataBlock* block, CifString message);
  void SetSyntaxError(CifDataBlock* block, const char* message);
  int CompareToken(const char* word);

  // Opens the file that an "include_" token names, for reading as part of the
  // current block. Refused (null, with an error on block) when the name leaves
  // the top file's folder, is not a regular file, is already being read, or
  // would pass the read's include total (that error is recorded once).
  CifFileIo* OpenIncluded(const CifString& name, CifDataBlock* block);
  // Records the opened file as the top of its include chain (done by the path constructors).
  void InitIncludeChain();

  // Writing CIF text (the text collects in memory; CloseFile puts it on disk).
  // "%c" a marker character, "%d"/"%ld" a 64-bit integer, "%f"/"%lf" a double
  // (shortest exact form), each on a new line when it would pass column 80;
  // "%k" a text as it is; "%s" one value through PrintStrval. Returns the
  // characters written by "%c", "%d" and "%f".
  int PrintF(const char* format, ...);
  // One text value, quoted or as a text field (out flag 1); 0 for a null text.
  int PrintStrval(const char* text, int* textField);
  int PrintStrval(const char* text, unsigned int n, int* textField);
  // A value token written as it is, on a new line when it would pass column 80.
  void PrintToken(const char* text, unsigned int n);
  // The text as comment lines of at most 80 characters after "#" and the tabs.
  int PrintComment(const char* text, int tabs);
  // A titled comment paragraph; nothing for an empty list.
  void PrintComment(CifString title, ReVarCifArray<CifString>* lines);
  void PrintSectionLine();
  // The column of the next character written: a tab advances to the next multiple of 8.
  int OutputColumn() const;

 private:
  void ReadTextField(CifDataBlock* block);
  void RemoveTextPrefix();
  void ReadQuoted(int quote, CifDataBlock* block);
  void ReadBare(int first);
  // Reads the next token into a new last value of the item (of a valid
  // type) when it is a plain word that is a value; otherwise reads nothing
  // and answers false. The token itself is left as it was.
  bool ReadPlainValue(CifDataItem& item);
  void ClearCategoriesSeen();
  // Reads the elements of a matrix value into whole, the current token being
  // the first when firstRead; returns how many were values (the token after
  // the last of them is current only when fewer than all were read).
  // Makes room in the loop's columns for the rows the rest of the text would
  // hold if they were as long as those read (rowBytes each), when that is many.
  void ReserveRows(CifCategory& c, const ReVarCifArray<int>& columns, int64_t rowBytes, int64_t bytesLeft);
  int ReadElements(CifItemValue* whole, const CifDataItem& item, CifDataBlock* block, CifDataBlock* lookup,
                   bool firstRead);
  // Moves back (or forward) to a text offset, restoring the save-frame state
  // that the tokens read since then changed.
  struct Mark {
    int64_t offset;
    char inSaveFrame;
    int64_t saveFrameOffset;
  };
  Mark GetMark() const { return Mark{_inMemoryOffset, _inSaveFrame, _saveFrameOffset}; }
  void SeekTo(const Mark& mark);
};
