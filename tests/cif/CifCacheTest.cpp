// The parse cache: second reads come from it, changed files and damaged or
// foreign caches are not trusted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/time.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "cif/CifFile.h"
#include "cif/CifMessages.h"
#include "tests/cif/CifTestSupport.h"

namespace {
const char* const kSample =
    "data_s\n_cell.length_a 5.431(2)\n_cell.note 'two words'\n"
    "loop_\n_atom.id\n_atom.label\n_atom.text\n"
    "1 Si ;\nfirst line\nsecond line\n;\n2 'O 1' ?\n3 . 'x''y'\n"
    "_bad.x\n"  // a value is missing: an error line that the cache keeps
    "data_t\n_other.v 1\n";

// Everything a caller can see of the blocks read from one file.
std::string Dump(CifFile& file) {
  std::ostringstream os;
  for (unsigned int b = 0; b < file._datablocks._count; ++b) {
    CifDataBlock& block = file._datablocks[b];
    os << "block " << Text(block._datablockName) << " file " << Text(block._fileName) << " offset " << block._fileOffset
       << " dict " << block._dictionaryIndex << " " << Text(block._dictionaryName) << "\n";
    for (const std::string& e : Lines(block._errors)) os << "E " << e << "\n";
    for (const std::string& w : Lines(block._warnings)) os << "W " << w << "\n";
    for (unsigned int c = 0; c < block._categories._count; ++c) {
      CifCategory& category = block._categories[c];
      os << " category " << Text(category._categoryName) << " order " << category._order << " keys "
         << Lines(category._keys).size() << "\n";
      for (unsigned int i = 0; i < category._items._count; ++i) {
        CifDataItem& item = category._items[i];
        os << "  item " << Text(item._name) << " " << Text(item._keyword) << " type " << item._dataType << " case "
           << item._case << " alias " << (item._alias ? Text(item._alias->aliasName) : "-") << ":";
        for (unsigned int r = 0; r < item._itemValues._count; ++r) {
          CifItemValue& v = item._itemValues[r];
          os << " [" << v._status << "," << v._dataType << "," << Text(v._valueText) << "]";
        }
        os << "\n";
      }
    }
  }
  return os.str();
}

// A cache file reaches the disk after the read that made it returns: what is
// looked at on disk is waited for.
std::string ReadBytes(const std::string& path) {
  CifWaitForCacheWrites();
  QFile f(QString::fromStdString(path));
  f.open(QIODevice::ReadOnly);
  return f.readAll().toStdString();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  QFile f(QString::fromStdString(path));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Gives a file a new modification time without changing its bytes.
void Touch(const std::string& path, long long secondsAhead) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += secondsAhead;
  times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

bool Exists(const std::string& path) {
  CifWaitForCacheWrites();
  return QFileInfo::exists(QString::fromStdString(path));
}
}  // namespace

// The cache file of a CIF file read against a dictionary (empty: none) with a check flag.
std::string CacheOf(const std::string& path, const std::string& dictionary = "", int check = 0) {
  CifString file, folder;
  GetPermanentFileName(CifString(path.c_str(), 1), CifString(dictionary.c_str(), 1), check, &file, &folder);
  return Text(file);
}

TEST(CifCache, LivesInTheUsersCacheFolderKeyedByAbsolutePathDictionaryAndCheckFlag) {
  QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  ASSERT_FALSE(location.isEmpty());
  std::string folder = QDir(location).filePath("cif").toStdString();
  CifScratchFolder scratch;
  std::string path = scratch.Path("s.cif");
  std::string file = CacheOf(path, "/dict/cif_mm.dic", 1);
  EXPECT_EQ(file.rfind(folder + "/s.cif-", 0), 0u) << file;
  EXPECT_EQ(file.substr(file.size() - 7), ".cifsav");
  // Never beside the user's file.
  EXPECT_EQ(file.find(scratch.Folder()), std::string::npos);
  // Every part of the key changes the name; a relative path means its absolute one.
  std::set<std::string> names = {file, CacheOf(path, "/dict/cif_mm.dic", 0), CacheOf(path, "", 1),
                                 CacheOf(path, "/other/cif_mm.dic", 1), CacheOf(scratch.Path("t/s.cif"), "/dict/cif_mm.dic", 1)};
  EXPECT_EQ(names.size(), 5u);
  QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(scratch.Folder())));
  EXPECT_EQ(CacheOf("s.cif", "/dict/cif_mm.dic", 1), file);
  QDir::setCurrent(here);
}

TEST(CifCache, SecondReadComesFromTheCacheAndIsIdentical) {
  CifScratchFolder folder;
  std::string path = folder.Write("s.cif", kSample);
  std::string cache = CacheOf(path);
  CifFile text;
  ASSERT_EQ(text.ReadFile(path.c_str(), nullptr, 0), 1);
  ASSERT_TRUE(Exists(cache));
  std::string fromText = Dump(text);
  EXPECT_NE(fromText.find("first line\nsecond line"), std::string::npos);
  EXPECT_NE(fromText.find("Item value expected"), std::string::npos);

  CifFile cached;
  ASSERT_EQ(cached.PermanentRead(path.c_str(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(Dump(cached), fromText);

  // An edit of the cache shows in the next read: that read used the cache.
  std::string bytes = ReadBytes(cache);
  std::size_t at = bytes.find("5.431(2)");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, "7.777(7)");
  WriteBytes(cache, bytes);
  CifFile again;
  ASSERT_EQ(again.ReadFile(path.c_str(), nullptr, 0), 1);
  EXPECT_NE(Dump(again).find("7.777(7)"), std::string::npos);

  // Touching the CIF file forces a new parse, which rewrites the cache.
  Touch(path, 5);
  CifFile touched;
  ASSERT_EQ(touched.ReadFile(path.c_str(), nullptr, 0), 1);
  EXPECT_EQ(Dump(touched), fromText);
  EXPECT_EQ(ReadBytes(cache).find("7.777(7)"), std::string::npos);
}

TEST(CifCache, DamagedOrForeignCachesAreIgnoredAndRewritten) {
  struct Case {
    const char* name;
    std::string (*damage)(const std::string& good, const std::string& foreign);
  } cases[] = {
      {"cut in half", [](const std::string& good, const std::string&) { return good.substr(0, good.size() / 2); }},
      {"end mark missing", [](const std::string& good, const std::string&) { return good.substr(0, good.rfind("#end")); }},
      {"empty", [](const std::string&, const std::string&) { return std::string(); }},
      {"garbage", [](const std::string&, const std::string&) { return std::string("#cifsav 4\n1 2 3\n 99999999 x"); }},
      {"huge counts", [](const std::string& good, const std::string&) {
         std::string s = good;
         std::size_t at = s.find("\n2\n");  // the block count
         if (at != std::string::npos) s.replace(at, 3, "\n2000000000\n");
         return s;
       }},
      {"planted from another file", [](const std::string&, const std::string& foreign) { return foreign; }},
      // A value's shape stored as -1 would read as a matrix whose number is then freed as one.
      {"negative shape", [](const std::string& good, const std::string&) {
         std::string s = good;
         for (std::size_t p = 1; p + 15 < s.size(); ++p) {
           uint32_t runs;
           int16_t shape;
           std::memcpy(&runs, &s[p + 1], sizeof runs);
           std::memcpy(&shape, &s[p + 13], sizeof shape);
           if (s[p - 1] != '\n' || s[p] != 'B' || runs == 0 || runs > 1000 || shape != 1) continue;
           shape = -1;
           std::memcpy(&s[p + 13], &shape, sizeof shape);
           return s;
         }
         return std::string("no value block");
       }},
  };
  for (const Case& c : cases) {
    CifScratchFolder folder;
    std::string path = folder.Write("s.cif", kSample);
    std::string other = folder.Write("o.cif", "data_s\n_cell.length_a 9.9\n");
    std::string cache = CacheOf(path);
    CifFile first, foreign;
    first.ReadFile(path.c_str(), nullptr, 0);
    foreign.ReadFile(other.c_str(), nullptr, 0);
    std::string good = ReadBytes(cache);
    std::string planted = ReadBytes(CacheOf(other));
    WriteBytes(cache, c.damage(good, planted));

    CifFile file;
    ASSERT_EQ(file.ReadFile(path.c_str(), nullptr, 0), 1) << c.name;
    EXPECT_EQ(Dump(file), Dump(first)) << c.name;
    EXPECT_EQ(ReadBytes(cache), good) << c.name;  // written again from the text
  }
}

TEST(CifCache, EarlyStopsAreNotCachedAndUnwritableFoldersMeanNoCache) {
  CifScratchFolder folder;
  std::string stopped = folder.Write("stop.cif", "data_b\n_a.x 1\nstray\n");
  CifFile file;
  EXPECT_EQ(file.ReadFile(stopped.c_str(), nullptr, 0), 0);
  EXPECT_FALSE(Exists(CacheOf(stopped)));

  // A file where the cache folder should be: reads work, uncached, with a message.
  CifScratchFolder blocked;
  std::string path = blocked.Write("s.cif", kSample);
  QString cacheFolder = QFileInfo(QString::fromStdString(CacheOf(path))).absolutePath();
  QDir(cacheFolder).removeRecursively();
  blocked.Write("unused", "");
  // Its parent exists whether or not an earlier test of this process cached a file.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(cacheFolder).absolutePath()));
  {
    QFile f(cacheFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  CifCapture capture;
  CifFile a;
  EXPECT_EQ(a.ReadFile(path.c_str(), nullptr, 0), 1);
  EXPECT_NE(capture.Text().find("Creating directory"), std::string::npos);
  CifFile b;
  EXPECT_EQ(b.ReadFile(path.c_str(), nullptr, 0), 1);
  EXPECT_EQ(Dump(a), Dump(b));
  QFile::remove(cacheFolder);
}

// A checked read after an unchecked one (and the other way round) gives what
// a read of the text with that flag gives, never the other flag's result.
TEST(CifCache, TheCheckFlagIsPartOfTheKey) {
  CifScratchFolder folder;
  std::string dictionary = folder.Write("d.dic",
      "data_dict\n_dictionary.title dict\n"
      "loop_\n_item_type_list.code\n_item_type_list.primitive_code\n_item_type_list.construct\n"
      "int numb '[0-9]+'\n"
      "loop_\n_item.name\n_item.category_id\n_item.mandatory_code\n'_atom.n' atom no\n"
      "loop_\n_item_type.name\n_item_type.code\n'_atom.n' int\n");
  std::string data = folder.Write("s.cif", "data_s\nloop_\n_atom.n\nx\ny\n3\nz\n");
  auto errors = [&](int check) {
    CifFile file;
    file.ReadFile(dictionary.c_str(), nullptr, 1);
    EXPECT_EQ(file.ReadFile(data.c_str(), "dict", check), 1);
    return file._datablocks[1]._errors._count;
  };
  unsigned int unchecked = errors(0), checked = errors(1);
  EXPECT_LT(unchecked, checked);
  EXPECT_GE(checked, 3u);  // x, y and z are not integers
  // Now both caches exist: each flag still gets its own result.
  EXPECT_EQ(errors(1), checked);
  EXPECT_EQ(errors(0), unchecked);
  EXPECT_EQ(errors(1), checked);
  EXPECT_TRUE(Exists(CacheOf(data, dictionary, 0)));
  EXPECT_TRUE(Exists(CacheOf(data, dictionary, 1)));
}

TEST(CifCache, DictionaryChangesInvalidateTheDataCache) {
  CifScratchFolder folder;
  std::string dictionary = folder.Write("d.dic", "data_dict\n_category.id atom\n");
  std::string data = folder.Write("s.cif", kSample);
  std::string cache = CacheOf(data, dictionary);
  {
    CifFile file;
    ASSERT_EQ(file.ReadFile(dictionary.c_str(), nullptr, 1), 1);
    ASSERT_EQ(file.ReadFile(data.c_str(), "dict", 0), 1);
    ASSERT_TRUE(Exists(cache));
    EXPECT_EQ(file._datablocks[1]._dictionaryIndex, 0);
  }
  auto cachedRead = [&]() {
    CifFile file;
    file.ReadFile(dictionary.c_str(), nullptr, 1);
    int n = file.PermanentRead(data.c_str(), dictionary.c_str(), "dict", 0);
    if (n) EXPECT_EQ(file._datablocks[1]._dictionaryIndex, 0);
    return n;
  };
  EXPECT_EQ(cachedRead(), 1);
  Touch(dictionary, 5);
  EXPECT_EQ(cachedRead(), 0);
  {
    CifFile file;  // reads the dictionary and the data text again, rewriting both caches
    file.ReadFile(dictionary.c_str(), nullptr, 1);
    file.ReadFile(data.c_str(), "dict", 0);
  }
  EXPECT_EQ(cachedRead(), 1);
  // The same data file read without the dictionary has a cache of its own.
  CifFile alone;
  alone.ReadFile(data.c_str(), nullptr, 0);
  EXPECT_TRUE(Exists(CacheOf(data)));
  // Nothing was written beside the user's files.
  EXPECT_FALSE(Exists(folder.Path(".ciflib")));
}

// The values of an item come back from the cache as they were: long runs of
// one text (stored once), nulls, empty texts, text fields, texts holding a zero
// byte, a matrix value among plain ones; and the cache of a file of atom rows is
// no larger than the file. Large items have their blocks made on several
// threads, small ones in line: both must land in order.
TEST(CifCache, ValueColumnsComeBackAsReadAndTheCacheIsSmall) {
  for (int rows : {2000, 60000}) {
    SCOPED_TRACE(rows);
    std::string text = "data_c\nloop_\n_atom_site.group\n_atom_site.id\n_atom_site.label\n_atom_site.x\n_atom_site.note\n";
    const char* notes[] = {"?", ".", "''", "'two words'", ";\nline one\nline two\n;", "plain"};
    char row[160];
    for (int i = 0; i < rows; ++i) {
      std::snprintf(row, sizeof row, "ATOM %d %s %.3f %s\n", i + 1, i % 50 < 20 ? "CA" : "N", 10.0 + (i % 97) * 0.013,
                    i < 1500 ? "?" : notes[i % 6]);
      text += row;
    }
    CifScratchFolder folder;
    std::string path = folder.Write("c.cif", text);
    CifFile read;
    ASSERT_EQ(read.ReadFile(path.c_str(), nullptr, 0), 1);
    std::string fromText = Dump(read);
    EXPECT_NE(fromText.find("[0,1,line one\nline two]"), std::string::npos);
    EXPECT_NE(fromText.find("[1,1,]"), std::string::npos);
    long long cifSize = static_cast<long long>(text.size());
    long long cacheSize = static_cast<long long>(ReadBytes(CacheOf(path)).size());
    EXPECT_LE(cacheSize, cifSize);
    EXPECT_GT(cacheSize, cifSize / 4);  // the varying columns are all there

    CifFile cached;
    ASSERT_EQ(cached.PermanentRead(path.c_str(), nullptr, nullptr, 0), 1);
    EXPECT_EQ(Dump(cached), fromText);

    ReVarCifArray<CifItemValue>& notesRead = read._datablocks[0]._categories[0]._items[4]._itemValues;
    // A text with a zero byte in it (set in memory) is stored with its length.
    notesRead[rows - 1]._valueText = CifString("a\0b", 3u, 1);
    // So is a long one, whose zero sits past the first bytes.
    std::string longText(40, 'x');
    longText[33] = '\0';
    notesRead[rows - 10]._valueText = CifString(longText.data(), 40u, 1);
    // A matrix value makes its item's values records of their own.
    read._datablocks[0]._categories[0]._items[3]._itemValues[5] = CifItemValue(kCifReal, 3, 0);
    read.PermanentWrite(path.c_str(), 0);
    CifFile zero;
    ASSERT_EQ(zero.PermanentRead(path.c_str(), nullptr, nullptr, 0), 1);
    std::string withZero = Dump(read);
    ASSERT_NE(withZero.find(std::string("a\0b", 3)), std::string::npos);
    ASSERT_NE(withZero.find(longText), std::string::npos);
    EXPECT_EQ(Dump(zero), withZero);
    EXPECT_TRUE(zero._datablocks[0]._categories[0]._items[3]._itemValues[5].IsStructured());
  }
}

// The read returns before its cache is on disk; the next read of the file
// still finds the cache, without being told to wait.
TEST(CifCache, TheReadAfterAFirstReadFindsItsCache) {
  CifScratchFolder folder;
  std::string text = "data_w\nloop_\n_w.id\n_w.x\n";
  for (int i = 0; i < 50000; ++i) text += std::to_string(i) + " " + std::to_string(i * 0.5) + "\n";
  std::string path = folder.Write("w.cif", text);
  for (int round = 0; round < 3; ++round) {
    CifFile first;
    ASSERT_EQ(first.ReadFile(path.c_str(), nullptr, 0), 1);
    CifFile second;
    EXPECT_EQ(second.PermanentRead(path.c_str(), nullptr, nullptr, 0), 1) << round;
    EXPECT_EQ(Dump(second), Dump(first));
    Touch(path, 1);  // the next round parses the text again
  }
}

// A cache file that cannot be put in place is reported once the write ends,
// leaves no temporary file, and costs the reads nothing but the cache.
TEST(CifCache, AFailedBackgroundWriteIsReportedAndLeavesNoTemporaryFile) {
  CifScratchFolder folder;
  std::string path = folder.Write("s.cif", kSample);
  std::string cache = CacheOf(path);
  QString cacheFolder = QFileInfo(QString::fromStdString(cache)).absolutePath();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(cache)));  // a folder where the file goes: the rename fails
  CifCapture capture;
  CifFile a;
  EXPECT_EQ(a.ReadFile(path.c_str(), nullptr, 0), 1);
  CifWaitForCacheWrites();
  EXPECT_NE(capture.Text().find("Writing permanent file " + cache + " failed"), std::string::npos) << capture.Text();
  capture.Clear();
  CifWaitForCacheWrites();
  EXPECT_EQ(capture.Text(), "");  // reported once
  QStringList left = QDir(cacheFolder).entryList({QFileInfo(QString::fromStdString(cache)).fileName() + ".*"},
                                                 QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
  CifFile b;
  EXPECT_EQ(b.ReadFile(path.c_str(), nullptr, 0), 1);
  EXPECT_EQ(Dump(a), Dump(b));
  ASSERT_TRUE(QDir(QString::fromStdString(cache)).removeRecursively());
  CifWaitForCacheWrites();
}

// A program that ends right after a read still leaves the cache complete.
TEST(CifCacheDeathTest, WritesStillPendingAtExitAreFinished) {
  // The reading child runs this body again in a process of its own, whose
  // cache folder is another: it takes the parent's file and cache folder.
  const char* const kFile = "QUARVEL_TEST_EXIT_FILE";
  const char* const kCache = "QUARVEL_TEST_EXIT_CACHE";
  std::unique_ptr<CifScratchFolder> folder;
  std::string text = "data_x\nloop_\n_x.id\n_x.y\n";
  for (int i = 0; i < 40000; ++i) text += std::to_string(i) + " y" + std::to_string(i % 7) + "\n";
  std::string path;
  if (const char* inherited = std::getenv(kFile)) {
    path = inherited;
    ::setenv("XDG_CACHE_HOME", std::getenv(kCache), 1);
  } else {
    folder.reset(new CifScratchFolder);
    path = folder->Write("x.cif", text);
    ::setenv(kFile, path.c_str(), 1);
    ::setenv(kCache, std::getenv("XDG_CACHE_HOME"), 1);
  }
  std::string cache = CacheOf(path);
  ASSERT_FALSE(Exists(cache));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CifFile file;
        std::exit(file.ReadFile(path.c_str(), nullptr, 0) == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::unsetenv(kFile);
  ::unsetenv(kCache);
  ASSERT_TRUE(Exists(cache));
  CifFile cached;
  EXPECT_EQ(cached.PermanentRead(path.c_str(), nullptr, nullptr, 0), 1);
  CifFile read;
  ASSERT_EQ(read.ReadBuffer(text.data(), text.size(), path.c_str(), nullptr, 0), 1);
  EXPECT_EQ(Dump(cached), Dump(read));
}
