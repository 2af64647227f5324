// CIF text from memory checked against a dictionary (the DDL and a small
// dictionary of the tests): the dictionary checks of items, types, keys and
// relations run on every block.
#include "cif/CifFile.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <string>

namespace {
std::string gDdl, gDictionary;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  gDdl = QFile::encodeName(QStringLiteral(QUARVEL_CIF_DICT_DIR) + QStringLiteral("/ddl_core")).toStdString();
  gDictionary = QFile::encodeName(FuzzSourcePath("tests/cif/data/dict_mini.dic")).toStdString();
  // The first reads write the dictionaries' parse caches; later ones load them.
  CifFile file;
  file.ReadFile(gDdl.c_str(), nullptr, 1);
  if (file._datablocks._count > 0) file.ReadFile(gDictionary.c_str(), file._datablocks._data[0]._datablockName._text, 1);
  CifWaitForCacheWrites();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CifFile file;
  if (file.ReadFile(gDdl.c_str(), nullptr, 1) != 1 || file._datablocks._count < 1) return 0;
  if (file.ReadFile(gDictionary.c_str(), file._datablocks._data[0]._datablockName._text, 1) != 1 ||
      file._datablocks._count < 2)
    return 0;
  file.ReadBuffer(reinterpret_cast<const char*>(data), size, "fuzz.cif", file._datablocks._data[1]._datablockName._text,
                  1);
  file.PrintDiagnostics();
  return 0;
}
