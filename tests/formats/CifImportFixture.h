#pragma once
// Tests that read CIF files through the import road: the atom table loaded
// once, the build's dictionaries (the folder before is given back), and no
// scripted answers left over from an earlier test.
#include <gtest/gtest.h>

#include <QString>

#include "formats/AtomData.h"
#include "formats/CifImport.h"
#include "tests/common/TestSupport.h"

class CifImportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool loaded = false;
    if (!loaded) LoadAtomData(), loaded = true;
    savedDictionaryFolder_ = CifDictionaryFolder();
    SetCifDictionaryFolder(QString::fromLatin1(QUARVEL_CIF_DICT_DIR));
    ScriptedMessages().clear();
  }
  void TearDown() override { SetCifDictionaryFolder(savedDictionaryFolder_); }

 private:
  QString savedDictionaryFolder_;
};
