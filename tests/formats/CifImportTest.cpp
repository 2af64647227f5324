// CIF files through the CIF library into the structure-file record: cell,
// space group, operators, atom sites with their elements, B from U, Cartesian
// coordinates, the last data block, and the failures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "core/KeyState.h"
#include "formats/AtomData.h"
#include "formats/CifImport.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifImportFixture.h"
#include "tests/formats/CifTestFiles.h"

namespace {

// Each test builds a TStrandelDataRec from CIF text or from a path, then checks the record and, in
// most tests, the messages the import raised. Those messages collect in ScriptedMessages(), which
// outlives a single import: the base SetUp empties it once per test, and a test that checks the
// messages of a later import must clear it again first. Otherwise the counts and FirstMessage()
// would still show the earlier import.
class CifImportTest : public CifImportFixture {
 protected:
  // The key state outlives a test, so it is released here even when an ASSERT has returned early.
  // The base call must stay, since it puts back the dictionary folder saved in SetUp.
  void TearDown() override {
    SetOptionKeyDown(false);
    CifImportFixture::TearDown();
  }
  static std::vector<QString> Messages() { return ScriptedMessages().messages(); }
  // With no message this gives an empty string, so assertions can stream it into their failure
  // output without indexing an empty list.
  static QString FirstMessage() { return Messages().empty() ? QString() : Messages()[0]; }
};

TEST_F(CifImportTest, RockSaltByNumberAndSymbolGetsTheOperatorsOfItsGroup) {
  TStrandelDataRec r(ciftest::kRockSalt, kCIFFile);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  EXPECT_FLOAT_EQ(r.a, 5.6402f);
  EXPECT_FLOAT_EQ(r.c, 5.6402f);
  EXPECT_FLOAT_EQ(r.beta, 90.0f);
  EXPECT_EQ(r.spaceGroup, 225);
  // 192 is the 48 operations of m-3m times the 4 face-centring translations, so the count shows
  // that the group was generated in full.
  EXPECT_EQ(r.symmetryOperatorCount, 192);
  ASSERT_EQ(r.atomCount, 2);
  EXPECT_STREQ(r.atoms[0].symbol, "Na");
  EXPECT_STREQ(r.atoms[1].symbol, "Cl");
  EXPECT_DOUBLE_EQ(r.atoms[1].x, 0.5);
  // U = 0.0120 A^2 is B = 8 pi^2 U = 0.947 A^2.
  EXPECT_NEAR(r.atoms[0].debyeWaller, 8 * M_PI * M_PI * 0.0120, 1e-9);
  EXPECT_NEAR(r.atoms[0].debyeWaller, 0.947, 1e-3);
  EXPECT_DOUBLE_EQ(r.atoms[1].occupancy, 1.0);
  EXPECT_TRUE(Messages().empty()) << FirstMessage().toStdString();
  EXPECT_TRUE(ScriptedMessages().log.contains("Attempting to read file"));
}

TEST_F(CifImportTest, OrganicP21cKeepsItsListedOperatorsAndLabelsGiveElements) {
  TStrandelDataRec r(ciftest::kOrganicP21c, kCIFFile);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  EXPECT_EQ(r.spaceGroup, 14);
  EXPECT_FLOAT_EQ(r.a, 7.1234f);
  EXPECT_FLOAT_EQ(r.beta, 101.23f);
  ASSERT_EQ(r.symmetryOperatorCount, 4);
  // The exact text, with 0.5 and 1/2 side by side, tells a kept operator from one rebuilt out of
  // the table of group 14.
  EXPECT_STREQ(r.symmetryOperators[1], "-X,Y+0.5,-Z+1/2");
  ASSERT_EQ(r.atomCount, 6);
  // Indexed by atomic number, so nine entries reach as far as oxygen (8); a heavier element in the
  // fixture would need a larger array. The four counts below add up to the six atoms.
  int counts[9] = {};
  for (int i = 0; i < r.atomCount; ++i) ++counts[r.atoms[i].atomicNumber];
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[6], 2);
  EXPECT_EQ(counts[7], 1);
  EXPECT_EQ(counts[8], 1);
  EXPECT_DOUBLE_EQ(r.atoms[0].x, 0.1234);
  // U = 0.025 gives B = 8 x 9.8696 x 0.025 = 1.974.
  EXPECT_NEAR(r.atoms[0].debyeWaller, 8 * M_PI * M_PI * 0.025, 1e-9);
}

TEST_F(CifImportTest, ElementsFromLabelsWithoutTypeSymbolAndUnknownOnesReported) {
  // The letters of a label give the element and the digits are ignored: O12 is oxygen, C10 carbon,
  // Fe1 iron. Q1 names no element, so four rows give three atoms and one message.
  const char* text = R"(data_labels
_cell_length_a 10
_cell_length_b 10
_cell_length_c 10
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_B_iso_or_equiv
O12 0.1 0.1 0.1 1.5
C10 0.2 0.2 0.2 1.5
Fe1 0.3 0.3 0.3 1.5
Q1 0.4 0.4 0.4 1.5
)";
  TStrandelDataRec r(text, kCIFFile);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  ASSERT_EQ(r.atomCount, 3);
  EXPECT_EQ(r.atoms[0].atomicNumber, 8);
  EXPECT_EQ(r.atoms[1].atomicNumber, 6);
  EXPECT_EQ(r.atoms[2].atomicNumber, 26);
  // The column already holds B, so 1.5 must arrive without the factor 8 pi^2 that a U value gets.
  EXPECT_DOUBLE_EQ(r.atoms[0].debyeWaller, 1.5);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].contains("Q1")) << Messages()[0].toStdString();
  // The text names no group and lists no operators, so it is read as P 1 with the identity alone.
  EXPECT_EQ(r.spaceGroup, 1);
  EXPECT_EQ(r.symmetryOperatorCount, 1);
}

TEST_F(CifImportTest, CartesianCoordinatesThroughTheMatrixOrIntoTheBoxCentre) {
  const char* withMatrix = R"(data_cartesian
_cell.length_a 10
_cell.length_b 10
_cell.length_c 10
_atom_sites.fract_transf_matrix[1][1] 0.1
_atom_sites.fract_transf_matrix[2][2] 0.1
_atom_sites.fract_transf_matrix[3][3] 0.1
_atom_sites.fract_transf_vector[1] 0.05
loop_
_atom_site.id
_atom_site.type_symbol
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
1 C 0 1 2
2 N 5 1 2
)";
  TStrandelDataRec r(withMatrix, kCIFFile);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  ASSERT_EQ(r.atomCount, 2);
  // Fractional = matrix x Cartesian + vector: 0.1 x 0 + 0.05 = 0.05 for the first atom and 0.1 x 5
  // + 0.05 = 0.55 for the second. The vector has no z part, so z is 0.1 x 2 = 0.2.
  EXPECT_NEAR(r.atoms[0].x, 0.05, 1e-12);
  EXPECT_NEAR(r.atoms[1].x, 0.55, 1e-12);
  EXPECT_NEAR(r.atoms[1].z, 0.2, 1e-12);

  std::string plain = withMatrix;
  // Each string must match a line of the text above exactly: if find came back with npos, erase
  // would throw std::out_of_range.
  for (const char* line : {"_atom_sites.fract_transf_matrix[1][1] 0.1\n", "_atom_sites.fract_transf_matrix[2][2] 0.1\n",
                           "_atom_sites.fract_transf_matrix[3][3] 0.1\n", "_atom_sites.fract_transf_vector[1] 0.05\n"})
    plain.erase(plain.find(line), std::strlen(line));
  TStrandelDataRec centred(plain.c_str(), kCIFFile);
  ASSERT_TRUE(centred.valid);
  // Without a matrix the middle of the atoms goes to the middle of the cell. In x they span 0 to
  // 5, so the midpoint 2.5 moves to 5 and the atoms land at 2.5 and 7.5 of 10. In y both are at 1,
  // which becomes 0.5.
  EXPECT_NEAR(centred.atoms[0].x, 0.25, 1e-12);
  EXPECT_NEAR(centred.atoms[1].x, 0.75, 1e-12);
  EXPECT_NEAR(centred.atoms[0].y, 0.5, 1e-12);
}

TEST_F(CifImportTest, TheBlockWithTheAtomSitesIsRead) {
  // A closing block without atoms does not hide the structure before it.
  TStrandelDataRec global(ciftest::kAtomsBeforeGlobalBlock, kCIFFile);
  ASSERT_TRUE(global.valid) << FirstMessage().toStdString();
  EXPECT_EQ(global.spaceGroup, 225);
  EXPECT_FLOAT_EQ(global.a, 5.6402f);
  EXPECT_EQ(global.atomCount, 2);
  EXPECT_TRUE(Messages().empty()) << FirstMessage().toStdString();

  // Of two blocks with atoms the first is read, and the user hears of the other.
  ScriptedMessages().clear();
  const std::string two = std::string(ciftest::kRockSalt) + ciftest::kOrganicP21c;
  TStrandelDataRec r(two.c_str(), kCIFFile);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  EXPECT_EQ(r.spaceGroup, 225);
  EXPECT_FLOAT_EQ(r.a, 5.6402f);
  EXPECT_EQ(r.atomCount, 2);
  // One message has to name both blocks, the one read and the one passed over. The values above
  // tell them apart: the organic block would give group 14 and a = 7.1234.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].contains("test_p21c")) << Messages()[0].toStdString();
  EXPECT_TRUE(Messages()[0].contains("NaCl")) << Messages()[0].toStdString();
}

TEST_F(CifImportTest, DeuteriumIsHydrogenAndKeepsItsLabel) {
  TStrandelDataRec r(ciftest::kDeuteratedAmmoniumChloride, kCIFFile);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  EXPECT_TRUE(Messages().empty()) << FirstMessage().toStdString();
  ASSERT_EQ(r.atomCount, 3);
  // The site is looked up by atomic number, so the order of the rows does not matter. The pointer
  // leads into r.atoms and is good only while r lives; the ASSERT_NE below guards its use.
  const TAtom* d = nullptr;
  for (int i = 0; i < r.atomCount; ++i)
    if (r.atoms[i].atomicNumber == 1) d = &r.atoms[i];
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->symbol, "H");
  EXPECT_STREQ(d->name, "D1");
  EXPECT_DOUBLE_EQ(d->x, 0.1557);

  // Without a type symbol the label says D as well.
  ScriptedMessages().clear();
  const char* labelsOnly = R"(data_labels
_cell_length_a 5
_cell_length_b 5
_cell_length_c 5
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
O1 0.5 0.5 0.5
D1 0.5 0.5 0.69
D2 0.68 0.5 0.45
)";
  TStrandelDataRec water(labelsOnly, kCIFFile);
  ASSERT_TRUE(water.valid) << FirstMessage().toStdString();
  EXPECT_TRUE(Messages().empty()) << FirstMessage().toStdString();
  ASSERT_EQ(water.atomCount, 3);
  EXPECT_EQ(water.atoms[1].atomicNumber, 1);
  EXPECT_EQ(water.atoms[2].atomicNumber, 1);
  EXPECT_STREQ(water.atoms[2].name, "D2");
}

TEST_F(CifImportTest, RowsThatRepeatALabelAreAllSitesWithAWarning) {
  TStrandelDataRec r(ciftest::kRepeatedLabels, kCIFFile);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  ASSERT_EQ(r.atomCount, 2);
  EXPECT_STREQ(r.atoms[0].symbol, "Cs");
  EXPECT_STREQ(r.atoms[1].symbol, "Cl");
  EXPECT_DOUBLE_EQ(r.atoms[1].x, 0.5);
  // The warning comes once for the repeated label, not once for each row that carries it.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].contains("M1")) << Messages()[0].toStdString();

  // The same from a file on disk (read through the library's cache the second time).
  QTemporaryDir dir;
  const QString path = dir.filePath("CsCl.cif");
  {
    // The inner block ends before the first import so that the destructor of QFile flushes and
    // closes the file; until then the text may not be on disk.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ciftest::kRepeatedLabels);
  }
  // Both passes must give the same sites and the same warning, so a cached read may not skip the
  // check for repeated labels.
  for (int pass = 0; pass < 2; ++pass) {
    ScriptedMessages().clear();
    TStrandelDataRec fromFile(path, kCIFFile);
    ASSERT_TRUE(fromFile.valid) << FirstMessage().toStdString();
    EXPECT_EQ(fromFile.atomCount, 2) << "pass " << pass;
    EXPECT_EQ(Messages().size(), 1u) << "pass " << pass;
  }

  // The loop of anisotropic displacements that most files carry adds no sites.
  ScriptedMessages().clear();
  // The added loop repeats M1 as well, yet the count stays at two atoms and one message.
  const std::string withAniso = std::string(ciftest::kRepeatedLabels) +
                                "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                                "_atom_site_aniso_U_33\nM1 0.02 0.02 0.02\nM1 0.03 0.03 0.03\n";
  TStrandelDataRec aniso(withAniso.c_str(), kCIFFile);
  ASSERT_TRUE(aniso.valid) << FirstMessage().toStdString();
  EXPECT_EQ(aniso.atomCount, 2);
  EXPECT_EQ(Messages().size(), 1u) << FirstMessage().toStdString();

  // Distinct labels give no warning and the same sites.
  ScriptedMessages().clear();
  std::string distinct = ciftest::kRepeatedLabels;
  // rfind takes the last M1, so one row is renamed and the other keeps its label.
  distinct.replace(distinct.rfind("M1"), 2, "M2");
  TStrandelDataRec plain(distinct.c_str(), kCIFFile);
  EXPECT_EQ(plain.atomCount, 2);
  EXPECT_TRUE(Messages().empty()) << FirstMessage().toStdString();
}

TEST_F(CifImportTest, FailuresAreMessagesAndAnInvalidRecord) {
  struct Case {
    const char* text;
    const char* start;
  } cases[] = {
      {"data_empty\n_cell_length_a 5\n", "No atom site of the file"},
      {"data_bad\n_cell_length_a 5\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nSi1 0 0 0\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,w'\n",
       "The symmetry operation \"x,y,w\""},
      {"data_unknown\n_symmetry_space_group_name_H-M 'Q 7 7'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
       "_atom_site_fract_y\n_atom_site_fract_z\nSi1 0 0 0\n",
       "The space group \"Q 7 7\""},
      // A negative edge would give a crystal without a single atom in its cell.
      {"data_negative\n_cell_length_a -5.2\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nSi1 0 0 0\n",
       "The unit cell of the file"},
  };
  // Only the start of the first message is compared, which leaves the rest of its wording free to
  // change.
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    TStrandelDataRec r(c.text, kCIFFile);
    EXPECT_FALSE(r.valid) << c.start;
    EXPECT_TRUE(FirstMessage().startsWith(c.start)) << FirstMessage().toStdString();
    // As valid is expected to be false here, this amounts to atomCount being 0. The last three
    // texts each hold a good Si1 row, which must not survive the failure.
    EXPECT_EQ(r.atomCount > 0 && !r.valid, false) << "an invalid record keeps no atoms: " << c.start;
  }
}

TEST_F(CifImportTest, MissingDictionaryAndNonRegularFilesAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The temporary folder is empty, so the dictionary cannot be found there even though the CIF
  // text itself reads well in other tests.
  SetCifDictionaryFolder(dir.path());
  TStrandelDataRec noDictionary(ciftest::kRockSalt, kCIFFile);
  EXPECT_FALSE(noDictionary.valid);
  EXPECT_EQ(FirstMessage(), "The CIF Dictionary File is not installed!");

  // The dictionaries must be back before the next import, or it would fail for want of them and
  // never reach the folder check.
  SetCifDictionaryFolder(QString::fromLatin1(QUARVEL_CIF_DICT_DIR));
  ScriptedMessages().clear();
  const QString folder = dir.filePath("folder.cif");
  ASSERT_TRUE(QDir().mkdir(folder));
  TStrandelDataRec fromFolder(folder, kCIFFile);
  EXPECT_FALSE(fromFolder.valid);
  EXPECT_TRUE(FirstMessage().startsWith("Cannot open \"folder.cif\": it is a folder")) << FirstMessage().toStdString();
}

TEST_F(CifImportTest, OptionHeldStillImportsTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("NaCl.cif");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ciftest::kRockSalt);
  }
  // Static, so that the lambda below can count without a capture.
  static int dumps = 0;
  gCifDiagnosticDump = [](const QString&) { ++dumps; };
  SetOptionKeyDown(true);
  TStrandelDataRec r(path, kCIFFile);
  // Key and hook are both put back before the ASSERT_TRUE below, which leaves the test on failure.
  // TearDown releases only the key, so the hook would stay set for later tests.
  SetOptionKeyDown(false);
  gCifDiagnosticDump = nullptr;
  EXPECT_EQ(dumps, 1);
  ASSERT_TRUE(r.valid) << FirstMessage().toStdString();
  EXPECT_EQ(r.spaceGroup, 225);
  EXPECT_EQ(r.atomCount, 2);
}

}  // namespace
