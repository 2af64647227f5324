#pragma once
// The file object: every data block read or added, dictionary blocks and data
// blocks side by side, and the blocks of a "global_" section.
//
// Callers: ReadFile(ddl, nullptr, 1); ReadFile(dictionary, <block 0 name>, 1);
// ReadFile(cif, <block 1 name>, 0 or 1); a result of 0 means reading stopped
// early; PrintDiagnostics(); then walk _datablocks.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifDataItem.h"
#include "cif/CifItemValue.h"
#include "cif/CifString.h"

// What identifies one version of a file for the parse cache: its size and its
// modification time to the nanosecond.
struct CifFileStamp {
  long long size = -1;
  long long seconds = -1;
  long nanoseconds = -1;
  bool Exists() const { return size >= 0; }
  bool operator==(const CifFileStamp& o) const {
    return size == o.size && seconds == o.seconds && nanoseconds == o.nanoseconds;
  }
  bool operator!=(const CifFileStamp& o) const { return !(*this == o); }
  // True when this modification time is later than o's.
  bool LaterThan(const CifFileStamp& o) const {
    return seconds != o.seconds ? seconds > o.seconds : nanoseconds > o.nanoseconds;
  }
};
// The stamp of a path; Exists() is false when it cannot be examined.
CifFileStamp CifStampOf(const char* path);

class CifFileIo;

// A file that a read met through "include_", and its stamp then (none when it
// could not be examined).
struct CifIncludedFile {
  std::string path;
  CifFileStamp stamp;
};

class CifFile {
 public:
  CifDataBlock _globals;
  ReVarCifArray<CifDataBlock> _datablocks;
  // The included files of each file read from its text, by the path as read:
  // the cache of that file records their stamps.
  std::map<std::string, std::vector<CifIncludedFile>> _includedFiles;

  CifFile();
  ~CifFile();
  CifFile(const CifFile&) = delete;
  CifFile& operator=(const CifFile&) = delete;

  // 1: loaded from the cache or read to the end of the text; 0: stopped at a
  // token that can neither begin nor continue a block; 10003: cannot be opened.
  int ReadFile(const char* path, const char* dictionaryBlockName, int check);
  // Reads a text held in memory as if it were the file called name (which
  // labels its blocks and messages); never cached. Results as ReadFile.
  int ReadBuffer(const char* data, std::size_t size, const char* name, const char* dictionaryBlockName, int check);

  int GetIndex(const char* name) const;
  int GetItemDataType(int block, int category, int item);
  int GetItemDataType(int block, CifString category, CifString item);
  CifString* GetItemDataTypeCode(int block, int category, int item);
  CifString* GetItemDataTypeCode(int block, CifString category, CifString item);
  CifString* GetItemPrimitiveCode(int block, int category, int item);
  CifString* GetItemPrimitiveCode(int block, CifString category, CifString item);
  int MergeDataBlock(const char* name, int first, int second);
  void DeleteDataBlock(int index);
  void CheckDataBlock(int index);
  CifDataBlock* GetDictionaryDataBlock(int index);
  CifDataBlock* AddDatablock(int dictionaryIndex, const char* name);
  CifCategory* AddCategory(int block, const char* name);
  CifDataItem* AddDataItem(int block, int category, const char* name);
  int AddRow(int block, int category);
  CifFile& Copy(const CifFile& other);

  // Writer. Mode "w"/"W" replaces the output, "a"/"A" appends. WriteFile writes
  // the global section and every block read from source; WriteDataBlock the
  // one named block. 1; 10001 a bad mode; 10003 no output path; 10054 no such
  // block; 10002 the text did not reach the disk.
  int WriteFile(const char* source, const char* output, char mode, int comments, int plain,
                const char* aliasDictionary, const char* aliasVersion);
  int WriteDataBlock(const char* output, char mode, const char* name, int comments, int plain,
                     const char* aliasDictionary, const char* aliasVersion);
  void PrintDiagnostics();
  // Diagnostic print forms, sent to the message sink.
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;


  // Parse cache, in the user's cache folder. A cache is used only when it was
  // written with the same check flag, the stamps of the CIF file and of the
  // dictionary file that it records are those of the files now, it was written
  // after the dictionary's own cache, and it parses to its end mark.
  int PermanentRead(const char* path, const char* dictionaryPath, const char* dictionaryBlockName, int check);
  // The cache's bytes are made before this returns; a thread of the library's
  // own puts them on disk, so a first read does not wait for the disk.
  void PermanentWrite(const char* path, int check);

 private:
  CifDataBlock* BlockAt(int index);
  // Reads the text that io holds into blocks appended to _datablocks.
  int ReadText(CifFileIo* io, int dictionaryIndex, int check);
  // Writes the cache of path's blocks, recording sourceStamp as the CIF file's stamp.
  void WriteCache(const char* path, const CifFileStamp& sourceStamp, int check);
};

// Cache file and folder of a CIF file read against a dictionary file (empty:
// none) with a check flag: a folder "cif" in the user's cache location, and a
// file named from the source's absolute path, the dictionary's and the flag.
void GetPermanentFileName(CifString path, CifString dictionaryPath, int check, CifString* cacheFile,
                          CifString* cacheFolder);

// Returns once every cache file handed to the writing thread is on disk (or
// has failed), then reports the failures here. A cache read waits so by itself;
// the writes still pending at exit are finished first.
void CifWaitForCacheWrites();
