// The parse cache: a folder "cif" in the user's cache location holding one
// ".cifsav" file per CIF file, dictionary file and check flag. A read never
// writes beside the user's file.
//
// Layout of a cache file:
//   "#cifsav 5\n"
//   CIF file path         string record (absolute)
//   check flag            "%d\n"
//   CIF file stamp        "%lld %lld %ld\n"  (size, seconds, nanoseconds)
//   dictionary path       string record (empty: none)
//   dictionary block name string record (empty: none)
//   dictionary stamp      "%lld %lld %ld\n"  (-1 -1 -1: none)
//   included file count   "%d\n", then for each file met through "include_"
//                         its path (string record) and its stamp (-1 -1 -1:
//                         it did not exist)
//   block count           "%d\n", then the block records (the values of
//                         each item in one binary block: CifCacheColumns.cpp)
//   "#end\n"
// A cache whose stamps differ from the files, that is cut short, or that does
// not parse is not used, and the next read of the text rewrites it.

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "cif/CifCacheFormat.h"
#include "cif/CifCacheWriter.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"
#include "cif/CifMessages.h"

namespace {
const char* const kMagic = "#cifsav 5";
const char* const kEndMark = "#end";

QString AbsolutePath(const CifString& path) {
  if (path._length == 0) return QString();
  return QFileInfo(QString::fromUtf8(path._text, static_cast<int>(path._length))).absoluteFilePath();
}

void WriteStamp(FILE* f, const CifFileStamp& s) { std::fprintf(f, "%lld %lld %ld\n", s.size, s.seconds, s.nanoseconds); }

bool ReadStamp(FILE* f, CifFileStamp* s) {
  return std::fscanf(f, "%lld %lld %ld", &s->size, &s->seconds, &s->nanoseconds) == 3;
}

bool ReadMark(FILE* f, const char* mark) {
  char word[32] = {0};
  if (std::fscanf(f, " %31s", word) != 1) return false;
  return std::strcmp(word, mark) == 0;
}

// A cache file's bytes while its records are written: the records, and the
// places of the blocks of the large items, which are made afterwards, several
// at once, while the writer puts the pieces before them on disk.
struct Gathered {
  std::shared_ptr<CifCacheJob> job;
  FILE* file = nullptr;      // the stream of the records
  std::size_t deferred = 0;  // values in the blocks still to make
  bool failed = false;
};
thread_local Gathered* tGathered = nullptr;

// Items of fewer values are written at once: the hand-over would cost more.
const unsigned int kDeferFrom = 4096;
// Values worth a thread of their own.
const std::size_t kValuesPerThread = 100000;
// Blocks made ahead of the writer, at most (one block may pass it alone).
const std::size_t kPendingBytes = std::size_t(32) << 20;

ssize_t GatherWrite(void* cookie, const char* data, size_t size) {
  Gathered* g = static_cast<Gathered*>(cookie);
  std::vector<CifCacheJob::Piece>& pieces = g->job->pieces;
  try {
    if (pieces.empty() || pieces.back().values) pieces.emplace_back();
    std::memcpy(pieces.back().bytes.Extend(size), data, size);
  } catch (const std::bad_alloc&) {
    g->failed = true;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

ssize_t AppendWrite(void* cookie, const char* data, size_t size) {
  try {
    std::memcpy(static_cast<CifCacheBytes*>(cookie)->Extend(size), data, size);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<ssize_t>(size);
}

// The block of one item; a matrix value makes them records of their own.
bool MakeBlock(CifCacheJob::Piece& piece) {
  if (CifCacheAppendValues(&piece.bytes, *piece.values)) return true;
  cookie_io_functions_t append = {nullptr, AppendWrite, nullptr, nullptr};
  FILE* f = fopencookie(&piece.bytes, "w", append);
  if (!f) return false;
  CifCacheWriteMatrixValues(f, *piece.values);
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}

// Makes the blocks in file order, on as many threads as their values are
// worth (this one among them), keeping at most a budget of bytes ahead of the
// writer. The piece the writer waits for is always made: no thread holds a
// piece while another waits for the writer to pass it.
void MakeDeferredBlocks(CifCacheJob& job, std::size_t deferred) {
  std::vector<std::size_t> tasks;
  for (std::size_t i = 0; i < job.pieces.size(); ++i)
    if (job.pieces[i].values) tasks.push_back(i);
  if (tasks.empty()) return;
  std::atomic<std::size_t> next{0};
  // Threads only read the values.
  auto work = [&] {
    for (std::size_t t; (t = next++) < tasks.size();) {
      const std::size_t i = tasks[t];
      CifCacheJob::Piece& piece = job.pieces[i];
      {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.changed.wait(lock, [&] {
          return job.failed || job.unbounded || job.pending <= kPendingBytes || job.writing == i;
        });
        if (job.failed) return;
      }
      bool ok = false;
      try {
        ok = MakeBlock(piece);
      } catch (const std::bad_alloc&) {
      }
      std::lock_guard<std::mutex> lock(job.mutex);
      if (ok) {
        piece.ready = true;
        job.pending += piece.bytes.size;
      } else {
        job.failed = true;
      }
      job.changed.notify_all();
    }
  };
  std::size_t threads = std::min<std::size_t>(
      {std::max(1u, std::thread::hardware_concurrency()), tasks.size(), deferred / kValuesPerThread});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads, same result
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
}

void ReportFailedWrites() {
  for (const std::string& target : CifCacheTakeFailures())
    CifEmitF("Writing permanent file %s failed\n", target.c_str());
}

// Blocks read from one cache file, in order.
bool ReadBlocks(FILE* f, ReVarCifArray<CifDataBlock>* blocks) {
  int count = 0;
  if (std::fscanf(f, "%d", &count) != 1 || !CifCacheCountOk(count)) return false;
  return CifCacheReadElements(f, count, blocks) && ReadMark(f, kEndMark);
}
}  // namespace

bool CifCacheDeferValues(FILE* f, const ReVarCifArray<CifItemValue>& values) {
  Gathered* g = tGathered;
  if (!g || g->file != f || values._count < kDeferFrom) return false;
  if (std::fflush(f) != 0) return false;
  std::vector<CifCacheJob::Piece>& pieces = g->job->pieces;
  pieces.emplace_back();
  pieces.back().values = &values;
  pieces.back().ready = false;
  g->deferred += values._count;
  return true;
}

void CifWaitForCacheWrites() {
  CifCacheWaitForWriter();
  ReportFailedWrites();
}

CifFileStamp CifStampOf(const char* path) {
  CifFileStamp s;
  struct stat st;
  if (!path || !*path || ::stat(path, &st) != 0) return s;
  s.size = static_cast<long long>(st.st_size);
  s.seconds = static_cast<long long>(st.st_mtim.tv_sec);
  s.nanoseconds = static_cast<long>(st.st_mtim.tv_nsec);
  return s;
}

void GetPermanentFileName(CifString path, CifString dictionaryPath, int check, CifString* cacheFile,
                          CifString* cacheFolder) {
  if (!cacheFile || !cacheFolder) return;
  *cacheFile = CifString();
  *cacheFolder = CifString();
  QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (location.isEmpty() || path._length == 0) return;
  QString source = AbsolutePath(path);
  QByteArray key = source.toUtf8();
  key.append('\0');
  key.append(AbsolutePath(dictionaryPath).toUtf8());
  key.append('\0');
  key.append(check ? '1' : '0');
  QString folder = QDir(location).filePath(QStringLiteral("cif"));
  QString name = QFileInfo(source).fileName() + QLatin1Char('-') +
                 QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
                 QStringLiteral(".cifsav");
  *cacheFolder = CifString(QFile::encodeName(folder).constData(), 1);
  *cacheFile = CifString(QFile::encodeName(QDir(folder).filePath(name)).constData(), 1);
}

// ---- block records ----

void CifDataBlock::PermanentWrite(FILE* f) const {
  _dictionaryName.PermanentWrite(f);
  _dictionaryVersion.PermanentWrite(f);
  _datablockName.PermanentWrite(f);
  _fileName.PermanentWrite(f);
  std::fprintf(f, "%ld\n", static_cast<long>(_fileOffset));
  _nameAttributes.PermanentWrite(f);
  std::fprintf(f, "%d\n", static_cast<int>(_categories._count));
  for (unsigned int i = 0; i < _categories._count; ++i) _categories._data[i].PermanentWrite(f);
  std::fprintf(f, "%d\n", static_cast<int>(_errors._count));
  for (unsigned int i = 0; i < _errors._count; ++i) _errors._data[i].PermanentWrite(f);
  std::fprintf(f, "%d\n", static_cast<int>(_warnings._count));
  for (unsigned int i = 0; i < _warnings._count; ++i) _warnings._data[i].PermanentWrite(f);
}

int CifDataBlock::PermanentRead(FILE* f) {
  if (!_dictionaryName.PermanentRead(f) || !_dictionaryVersion.PermanentRead(f) || !_datablockName.PermanentRead(f) ||
      !_fileName.PermanentRead(f))
    return 0;
  long offset = 0;
  if (std::fscanf(f, "%ld ", &offset) != 1) return 0;
  _fileOffset = offset;
  if (!_nameAttributes.PermanentRead(f)) return 0;
  if (_verbose) {
    CifEmitF("Please be patient, processing file '%s' datablock '%s'\n", _fileName._text, _datablockName._text);
  }
  int n = 0;
  if (std::fscanf(f, "%d ", &n) != 1 || !CifCacheCountOk(n)) return 0;
  if (n >= 1) _categories._step = CifCacheReserveCount(n);
  CifCategory category;
  for (int i = 0; i < n; ++i) {
    category.DeleteElement();
    if (!category.PermanentRead(f)) return 0;
    _categories.Adopt(category);
  }
  for (ReVarCifArray<CifString>* lines : {&_errors, &_warnings}) {
    if (std::fscanf(f, "%d ", &n) != 1 || !CifCacheCountOk(n)) return 0;
    lines->Reserve(CifCacheReserveCount(n));
    for (int i = 0; i < n; ++i) {
      CifString line;
      if (!line.PermanentRead(f)) return 0;
      lines->Append(line);
    }
  }
  BuildItemTypeListConstruct();
  return 1;
}

// ---- file ----

int CifFile::PermanentRead(const char* path, const char* dictionaryPath, const char* dictionaryBlockName,
                           int check) {
  if (!path) return 0;
  // A cache still being written, of this file or of its dictionary, is waited for.
  CifWaitForCacheWrites();
  check = check ? 1 : 0;
  CifString dictionary(dictionaryPath && *dictionaryPath ? dictionaryPath : "", 1);
  CifString cacheFile, cacheFolder;
  GetPermanentFileName(CifString(path, 1), dictionary, check, &cacheFile, &cacheFolder);
  if (cacheFile._length == 0) return 0;
  CifFileStamp cache = CifStampOf(cacheFile._text);
  CifFileStamp source = CifStampOf(path);
  if (!cache.Exists() || !source.Exists()) return 0;

  CifFileStamp dictionaryStamp;
  if (dictionaryBlockName) {
    if (!*dictionaryBlockName) return 0;
    int d = GetIndex(dictionaryBlockName);
    if (d < 0) return 0;
    CifDataBlock& block = _datablocks[static_cast<unsigned int>(d)];
    dictionaryStamp = CifStampOf(block._fileName._text);
    // Its exact stamp is compared with the recorded one below.
    if (!dictionaryStamp.Exists()) return 0;
    // The dictionary's own cache must be older than this one: a dictionary read
    // again (its own dictionary changed) makes every cache built on it stale.
    int own = GetIndex(block._dictionaryName._text);
    if (own < 0) return 0;
    // The dictionary may have been read with either check flag: the newer of its caches counts.
    const CifString& ownDictionary = _datablocks[static_cast<unsigned int>(own)]._fileName;
    bool ownDictionaryIsItself = Compare(ownDictionary, block._fileName) == 0;
    CifFileStamp ownStamp;
    for (int flag = 0; flag < 2; ++flag) {
      CifString ownCache, ownFolder;
      GetPermanentFileName(block._fileName, ownDictionaryIsItself ? CifString() : ownDictionary, flag, &ownCache,
                           &ownFolder);
      CifFileStamp stamp = CifStampOf(ownCache._text);
      if (stamp.Exists() && (!ownStamp.Exists() || stamp.LaterThan(ownStamp))) ownStamp = stamp;
    }
    if (!ownStamp.Exists() || ownStamp.LaterThan(cache)) return 0;
  }

  FILE* f = std::fopen(cacheFile._text, "rb");
  if (!f) return 0;
  ReVarCifArray<CifDataBlock> loaded;
  bool ok = false;
  {
    char magic[32] = {0};
    CifFileStamp recordedSource, recordedDictionary;
    CifString recordedPath, recordedDictionaryPath, recordedBlockName;
    int recordedCheck = -1;
    ok = std::fgets(magic, sizeof magic, f) && std::strncmp(magic, kMagic, std::strlen(kMagic)) == 0 &&
         magic[std::strlen(kMagic)] == '\n' && recordedPath.PermanentRead(f) &&
         std::fscanf(f, "%d", &recordedCheck) == 1 && ReadStamp(f, &recordedSource) &&
         recordedDictionaryPath.PermanentRead(f) && recordedBlockName.PermanentRead(f) &&
         ReadStamp(f, &recordedDictionary);
    ok = ok && recordedCheck == check && recordedSource == source;
    ok = ok && QString::fromUtf8(recordedPath._text, static_cast<int>(recordedPath._length)) ==
                   AbsolutePath(CifString(path, 1));
    ok = ok && Compare(recordedDictionaryPath, dictionary) == 0;
    ok = ok && CompareNoCase(recordedBlockName._text, dictionaryBlockName ? dictionaryBlockName : "") == 0;
    ok = ok && (dictionaryBlockName ? recordedDictionary == dictionaryStamp : !recordedDictionary.Exists());
    // Every file the text included must be as it was (and one that was
    // missing must still be missing).
    int includedCount = -1;
    ok = ok && std::fscanf(f, "%d", &includedCount) == 1 && CifCacheCountOk(includedCount);
    for (int i = 0; ok && i < includedCount; ++i) {
      CifString includedPath;
      CifFileStamp recorded;
      ok = includedPath.PermanentRead(f) && ReadStamp(f, &recorded) && recorded == CifStampOf(includedPath._text);
    }
    ok = ok && ReadBlocks(f, &loaded);
  }
  std::fclose(f);
  if (!ok) return 0;

  // Link each loaded block to the first block named as its dictionary; the
  // loaded blocks take the places after the blocks already present.
  unsigned int base = _datablocks._count;
  for (unsigned int i = 0; i < loaded._count; ++i) {
    CifDataBlock& b = loaded[i];
    // Read against a dictionary block: the first block of that name. Read
    // without one: the loaded block of that name (the block itself as a rule).
    int link = dictionaryBlockName ? GetIndex(b._dictionaryName._text) : -1;
    for (unsigned int j = 0; link < 0 && j < loaded._count; ++j)
      if (CompareNoCase(loaded[j]._datablockName, b._dictionaryName) == 0) link = static_cast<int>(base + j);
    if (link < 0) link = GetIndex(b._dictionaryName._text);
    if (link < 0) return 0;  // nothing has been appended yet
    b._dictionaryIndex = link;
  }
  _datablocks.Reserve(loaded._count);
  for (unsigned int i = 0; i < loaded._count; ++i) _datablocks.Adopt(loaded[i]);
  return 1;
}

void CifFile::PermanentWrite(const char* path, int check) { WriteCache(path, CifStampOf(path), check ? 1 : 0); }

void CifFile::WriteCache(const char* path, const CifFileStamp& sourceStamp, int check) {
  ReportFailedWrites();
  if (!path || !sourceStamp.Exists()) return;
  CifString dictionaryName;
  bool named = false;
  int count = 0;
  for (unsigned int i = 0; i < _datablocks._count; ++i) {
    CifDataBlock& b = _datablocks[i];
    if (std::strcmp(b._fileName._text, path) != 0) continue;
    ++count;
    // A block that is its own dictionary (a file read without one) agrees with any other.
    if (b._dictionaryIndex == static_cast<int>(i)) continue;
    if (!named || dictionaryName._length == 0) {
      dictionaryName = b._dictionaryName;
      named = true;
    } else if (CompareNoCase(b._dictionaryName, dictionaryName) != 0) {
      b.ErrorMessage(1, -1, "Different dictionary name from the other datablock with the same file name");
      return;
    }
  }
  int d = named ? GetIndex(dictionaryName._text) : -1;
  CifString dictionaryFile;
  CifString dictionaryBlock;
  if (d >= 0) {
    dictionaryFile = _datablocks[static_cast<unsigned int>(d)]._fileName;
    dictionaryBlock = _datablocks[static_cast<unsigned int>(d)]._datablockName;
  }
  // A file read as its own dictionary records none.
  bool ownDictionary = dictionaryFile._length == 0 || std::strcmp(dictionaryFile._text, path) == 0;
  CifString cacheFile, cacheFolder;
  GetPermanentFileName(CifString(path, 1), ownDictionary ? CifString() : dictionaryFile, check, &cacheFile,
                       &cacheFolder);
  if (cacheFile._length == 0) return;

  QString folder = QFile::decodeName(cacheFolder._text);
  QFileInfo folderInfo(folder);
  if (!folderInfo.isDir() && !QDir().mkpath(folder)) {
    CifEmitF("Creating directory %s failed\n", cacheFolder._text);
    return;
  }
  // Written under a temporary name and renamed, so that a reader never sees a half-written cache.
  CifString temporary(cacheFile._text, 1);
  temporary += ".XXXXXX";
  int fd = ::mkstemp(temporary._text);
  Gathered gathered;
  gathered.job = std::make_shared<CifCacheJob>();
  cookie_io_functions_t gather = {nullptr, GatherWrite, nullptr, nullptr};
  FILE* f = fd >= 0 ? fopencookie(&gathered, "w", gather) : nullptr;
  auto fail = [&] {
    if (fd >= 0) {
      ::close(fd);
      std::remove(temporary._text);
    }
    CifEmitF("Writing permanent file %s failed\n", cacheFile._text);
  };
  if (!f) {
    fail();
    return;
  }
  gathered.file = f;
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  // The large items' values are taken while the records are written.
  struct Taking {
    Gathered* outer = tGathered;
    explicit Taking(Gathered* g) { tGathered = g; }
    ~Taking() { tGathered = outer; }
  };
  std::unique_ptr<Taking> taking(new Taking(&gathered));
  std::fprintf(f, "%s\n", kMagic);
  CifString(AbsolutePath(CifString(path, 1)).toUtf8().constData(), 1).PermanentWrite(f);
  std::fprintf(f, "%d\n", check);
  WriteStamp(f, sourceStamp);
  if (ownDictionary) {
    CifString().PermanentWrite(f);
    CifString().PermanentWrite(f);
    WriteStamp(f, CifFileStamp());
  } else {
    dictionaryFile.PermanentWrite(f);
    dictionaryBlock.PermanentWrite(f);
    WriteStamp(f, CifStampOf(dictionaryFile._text));
  }
  auto included = _includedFiles.find(path);
  if (included == _includedFiles.end()) {
    std::fprintf(f, "0\n");
  } else {
    std::fprintf(f, "%d\n", static_cast<int>(included->second.size()));
    for (const CifIncludedFile& file : included->second) {
      CifString(file.path.c_str(), 1).PermanentWrite(f);
      WriteStamp(f, file.stamp);
    }
  }
  std::fprintf(f, "%d\n", count);
  for (unsigned int i = 0; i < _datablocks._count; ++i)
    if (std::strcmp(_datablocks[i]._fileName._text, path) == 0) _datablocks[i].PermanentWrite(f);
  std::fprintf(f, "%s\n", kEndMark);
  taking.reset();
  CifCacheReleaseScratch();
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  ok = (std::fclose(f) == 0) && ok && !gathered.failed;
  if (!ok) {
    fail();
    return;
  }
  // The writer takes the file now and writes the records while the blocks
  // after them are made; this returns once every block is made.
  CifCacheJob& job = *gathered.job;
  job.fd = fd;
  job.temporary = temporary._text;
  job.target = cacheFile._text;
  bool handedOver = CifCacheSubmit(gathered.job);
  if (!handedOver) job.unbounded = true;
  MakeDeferredBlocks(job, gathered.deferred);
  if (!handedOver) CifCacheWriteNow(job);
}
