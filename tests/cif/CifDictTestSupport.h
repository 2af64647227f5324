#pragma once
// Helpers of the dictionary, check, edit and join tests: texts written into a
// temporary folder (so every read parses text and writes its parse cache
// there), the dictionaries of the build, and short views of blocks.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/common/TestSupport.h"

namespace cifdict {

// The folder holding the build's copies of ddl_core and cif_mm.dic.
inline std::string DictionaryFolder() { return QUARVEL_CIF_DICT_DIR; }

// Source tree fixtures of these tests.
inline std::string Fixture(const std::string& name) {
  return QDir(TestDataDir("cif")).filePath(QString::fromStdString(name)).toStdString();
}

class Scratch {
 public:
  Scratch() { dir_.setAutoRemove(true); }
  std::string Path(const std::string& name) const {
    return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = Path(name);
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  // Copies a file into the folder (a fresh copy has no parse cache beside it).
  std::string Copy(const std::string& from, const std::string& name) const {
    std::string path = Path(name);
    QFile::copy(QString::fromStdString(from), QString::fromStdString(path));
    return path;
  }

 private:
  QTemporaryDir dir_;
};

inline std::string Text(const CifString& s) { return std::string(s._text, s._length); }

inline std::vector<std::string> Lines(const ReVarCifArray<CifString>& list) {
  std::vector<std::string> out;
  for (unsigned int i = 0; i < list._count; ++i) out.push_back(Text(list._data[i]));
  return out;
}

// The quoted message texts of a list, without the "ERROR: File[...] Datablock(...)" prefix.
inline std::vector<std::string> Messages(const ReVarCifArray<CifString>& list) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(list)) {
    std::size_t open = line.find('"');
    out.push_back(open == std::string::npos ? line : line.substr(open + 1, line.size() - open - 2));
  }
  return out;
}

inline CifCategory* CategoryOf(CifDataBlock& b, const char* name) {
  int i = b.GetIndex(name);
  return i < 0 ? nullptr : &b._categories._data[i];
}

inline CifDataItem* ItemOf(CifDataBlock& b, const char* category, const char* item) {
  CifCategory* c = CategoryOf(b, category);
  if (!c) return nullptr;
  int i = c->GetIndex(item);
  return i < 0 ? nullptr : &c->_items._data[i];
}

// Texts of a column, "?" for null and "." for not appropriate; {"<none>"} without the item.
inline std::vector<std::string> Column(CifDataBlock& b, const char* category, const char* item) {
  CifDataItem* it = ItemOf(b, category, item);
  if (!it) return {"<none>"};
  std::vector<std::string> out;
  for (unsigned int r = 0; r < it->_itemValues._count; ++r) {
    const CifItemValue& v = it->_itemValues._data[r];
    out.push_back(v._status == kCifNull ? "?" : v._status == kCifNotAppropriate ? "." : Text(v._valueText));
  }
  return out;
}

inline std::vector<int> Statuses(CifDataBlock& b, const char* category, const char* item) {
  CifDataItem* it = ItemOf(b, category, item);
  std::vector<int> out;
  if (it)
    for (unsigned int r = 0; r < it->_itemValues._count; ++r) out.push_back(it->_itemValues._data[r]._status);
  return out;
}

// ddl_core, then a dictionary against it, then data against the dictionary,
// each from text in one scratch folder. Returns the file; block 2 is the data.
struct Road {
  Scratch scratch;
  CifFile file;
  int ddl = 0, dictionary = 0, data = 0;

  Road(const std::string& dictionaryPath, const std::string& dataText, int check = 1) {
    ddl = file.ReadFile(scratch.Copy(DictionaryFolder() + "/ddl_core", "ddl_core").c_str(), nullptr, 1);
    std::string dic = scratch.Copy(dictionaryPath, "dictionary.dic");
    dictionary = file.ReadFile(dic.c_str(), file._datablocks._data[0]._datablockName._text, 1);
    if (!dataText.empty()) {
      std::string path = scratch.Write("data.cif", dataText);
      data = file.ReadFile(path.c_str(), file._datablocks._data[1]._datablockName._text, check);
    }
  }
  CifDataBlock& Dictionary() { return file._datablocks._data[1]; }
  CifDataBlock& Data() { return file._datablocks._data[2]; }
};

// The program's dictionaries read into a file: ddl_core (block 0), then
// cif_mm.dic against it (block 1), from copies in the scratch folder.
inline void ReadProgramDictionaries(Scratch& scratch, CifFile& file) {
  ASSERT_EQ(file.ReadFile(scratch.Copy(DictionaryFolder() + "/ddl_core", "ddl_core").c_str(), nullptr, 1), 1);
  ASSERT_EQ(file.ReadFile(scratch.Copy(DictionaryFolder() + "/cif_mm.dic", "cif_mm.dic").c_str(),
                          file._datablocks._data[0]._datablockName._text, 1),
            1);
}

// A block read from text without a dictionary (its own dictionary), no checks.
struct OwnBlock {
  Scratch scratch;
  CifFile file;
  int result = 0;
  explicit OwnBlock(const std::string& text, int check = 0) {
    result = file.ReadFile(scratch.Write("own.cif", text).c_str(), nullptr, check);
  }
  CifDataBlock& Block(unsigned int i = 0) { return file._datablocks._data[i]; }
};

}  // namespace cifdict
