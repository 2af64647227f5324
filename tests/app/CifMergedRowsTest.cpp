// A checked read of a CIF file merges rows that repeat a key: the user is told,
// and the log names each; an unchecked read keeps every row and says nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/CifDump.h"
#include "cif/CifFile.h"
#include "formats/CifImport.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifImportFixture.h"

namespace {

class CifMergedRowsTest : public CifImportFixture {
 protected:
  QTemporaryDir dir_;
};

int AtomSiteRows(CifFile& file) {
  CifDataBlock& b = file._datablocks._data[2];
  int c = b.GetIndex("atom_site");
  return c < 0 ? -1 : b._categories._data[c].CountRows();
}

}  // namespace

TEST_F(CifMergedRowsTest, ACheckedReadSaysItMergedRows) {
  const QString path = dir_.filePath("twice.cif");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data_twice\nloop_\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.Cartn_x\n"
            "1 C 0.5\n2 N 1.5\n1 C 0.5\n");
  }
  for (int check : {1, 0}) {
    ScriptedMessages().clear();
    CifFile file;
    ASSERT_TRUE(ReadCifAgainstDictionaries(file, path, false, check)) << check;
    const auto messages = ScriptedMessages().messages();
    if (check) {
      EXPECT_EQ(AtomSiteRows(file), 2);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
      EXPECT_TRUE(messages[0].contains("merged")) << messages[0].toStdString();
      EXPECT_TRUE(ScriptedMessages().log.contains("Duplicate key values '1' of item 'id' are detected"))
          << ScriptedMessages().log.toStdString();
    } else {
      EXPECT_EQ(AtomSiteRows(file), 3);
      EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    }
  }
}
