// The diagnostic dump of a CIF file into the log, against the build's dictionaries.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/CifDump.h"
#include "formats/CifImport.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifImportFixture.h"

namespace {

class CifDumpTest : public CifImportFixture {
 protected:
  // Returns the path even if the file could not be opened; the dump would then report it as not
  // found.
  QString Write(const char* name, const char* text) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    return path;
  }

  // Each test gets its own folder, removed with the fixture.
  QTemporaryDir dir_;
};

TEST_F(CifDumpTest, WritesBlocksCategoriesItemsAndTypedValues) {
  const QString path = Write("nacl.cif",
                             "data_NaCl\n_cell.entry_id NaCl\n_cell.length_a 5.64\n_cell.length_b 5.64\n"
                             "_cell.length_c 5.64\n_cell.Z_PDB 4\n");
  DumpCifFile(path);
  const QString& log = ScriptedMessages().log;
  // The streamed front() is evaluated only when the expectation fails, so an empty list is no
  // problem here.
  EXPECT_TRUE(ScriptedMessages().messages().empty()) << ScriptedMessages().messages().front().toStdString();
  EXPECT_TRUE(log.contains("\nNumber of data blocks: 1\n\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("Block Data Name: NaCl\n\n"));
  EXPECT_TRUE(log.contains("\nNumber of categories: 1\n\n"));
  EXPECT_TRUE(log.contains("\nCategory # 1: cell\n"));
  // Reals are printed in single precision with six decimals, integers as they are.
  EXPECT_TRUE(log.contains("\t\t\t 1\t  5.640000\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("\t\t\t 1\t  4\n")) << log.toStdString();
}

TEST_F(CifDumpTest, MissingPiecesAreNamed) {
  DumpCifFile(dir_.filePath("absent.cif"));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages().front(), "The file " + dir_.filePath("absent.cif") + " is not found");

  // Drops the first message, so that the count of 1 below belongs to the second dump alone.
  ScriptedMessages().clear();
  // The temporary folder holds no dictionaries. The CIF file itself exists this time, so the
  // dictionary is the only missing piece.
  SetCifDictionaryFolder(dir_.path());
  DumpCifFile(Write("x.cif", "data_x\n_cell.length_a 1\n"));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages().front(), "The CIF Dictionary File is not installed!");
}

TEST_F(CifDumpTest, TheRecordAsksForTheDumpOnceInstalled) {
  InstallCifDiagnosticDump();
  // Compares the installed function pointer without calling it, so no file is needed.
  EXPECT_EQ(gCifDiagnosticDump, &DumpCifFile);
}

}  // namespace
