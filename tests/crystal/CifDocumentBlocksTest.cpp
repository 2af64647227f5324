// A CIF file of several data blocks opened as File > Open reads it: one crystal
// per block that lists atom sites, each with its own cell and atoms; a
// publication block beside a single structure still gives that structure
// alone, as the file's own document. The Log names the blocks read.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/TwoStructureCif.h"

namespace {

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
  QFile f(dir.filePath(QLatin1String(name)));
  if (!f.open(QIODevice::WriteOnly)) return QString();
  f.write(text);
  return f.fileName();
}

int CountOf(const TCrystal& crystal, int atomicNumber) {
  int n = 0;
  for (long i = 0; i < crystal.numCellAtoms; ++i) n += crystal.viewAtoms[i].atomicNumber == atomicNumber;
  return n;
}

TEST(CifDocumentBlocks, EachStructureBlockGivesItsOwnCrystal) {
  const QByteArray rutile(twocif::kRutile), calcite(twocif::kCalcite), publ(twocif::kPublication);
  const struct {
    const char* what;
    QByteArray text;
    std::vector<const char*> names;  // crystal names; "file" for the file's own
    const char* log;                 // expected in the Log; empty: nothing logged
  } cases[] = {
      {"one block", rutile, {"file"}, ""},
      {"publication, then the structure", publ + "\n" + rutile, {"file"},
       "Read data block \"rutile\" of blocks.cif. Data block \"publ\" lists no atom sites."},
      {"two structures", rutile + "\n" + calcite, {"rutile", "calcite"},
       "Read 2 structures from blocks.cif: data blocks \"rutile\", \"calcite\"."},
      {"publication and two structures", publ + "\n" + calcite + "\n" + rutile, {"calcite", "rutile"},
       "Read 2 structures from blocks.cif: data blocks \"calcite\", \"rutile\". Data block \"publ\" lists no atom "
       "sites."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessages().clear();
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "blocks.cif", c.text);
    std::vector<std::unique_ptr<TCrystal>> crystals = FromCifDocument(path);
    ASSERT_EQ(crystals.size(), c.names.size());
    for (size_t k = 0; k < crystals.size(); ++k) {
      const TCrystal& x = *crystals[k];
      const bool own = QByteArray(c.names[k]) == "file";
      EXPECT_EQ(x.hasFile, own);  // one of several must never be saved over the file of all
      EXPECT_STREQ(x.name, own ? "blocks" : c.names[k]);
      const bool isCalcite = QByteArray(c.names[k]) == "calcite";
      if (isCalcite) {
        EXPECT_NEAR(x.a, 4.9896, 1e-4);
        EXPECT_NEAR(x.c, 17.061, 1e-4);
        EXPECT_NEAR(x.gamma, 2 * M_PI / 3, 1e-6);
        EXPECT_EQ(x.spaceGroup, 167);
        // Z = 6 formula units of CaCO3 in the hexagonal cell.
        EXPECT_EQ(CountOf(x, 20), 6);
        EXPECT_EQ(CountOf(x, 6), 6);
        EXPECT_EQ(CountOf(x, 8), 18);
      } else {
        EXPECT_NEAR(x.a, 4.5937, 1e-4);
        EXPECT_NEAR(x.c, 2.9587, 1e-4);
        EXPECT_EQ(x.spaceGroup, 136);
        EXPECT_EQ(CountOf(x, 22), 2);
        EXPECT_EQ(CountOf(x, 8), 4);
      }
    }
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    if (*c.log) EXPECT_TRUE(ScriptedMessages().log.contains(QLatin1String(c.log))) << ScriptedMessages().log.toStdString();
    else EXPECT_FALSE(ScriptedMessages().log.contains(QLatin1String("data block")));
  }
}

// A block that cannot be read says why and leaves the others readable.
TEST(CifDocumentBlocks, ABrokenBlockDoesNotTakeTheOthersWithIt) {
  QTemporaryDir dir;
  QByteArray broken(twocif::kCalcite);
  broken.replace("_cell_length_a                    4.9896\n", "");
  const QString path = WriteFile(dir, "blocks.cif", QByteArray(twocif::kRutile) + "\n" + broken);
  ScriptedMessages().clear();
  std::vector<std::unique_ptr<TCrystal>> crystals = FromCifDocument(path);
  ASSERT_EQ(crystals.size(), 1u);
  EXPECT_STREQ(crystals[0]->name, "rutile");
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().log.contains(QLatin1String("Read data block \"rutile\" of blocks.cif.")));
  EXPECT_TRUE(FromCifDocument(dir.filePath("missing.cif")).empty());
}

}  // namespace
