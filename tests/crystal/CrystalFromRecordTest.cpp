// Crystals built from structure-file records: the completion sequence (typing,
// operators from the table or from the texts, expansion, cell, flags, bonds),
// the hand-over of the atoms, and opening files by suffix.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ElementTables.h"
#include "crystal/TBondList.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystal/TMicroscope.h"
#include "formats/AtomData.h"
#include "formats/CifImport.h"
#include "formats/CrystalStructureData.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifTestFiles.h"

namespace {

// Turns structure texts into records, builds crystals from them and checks the result, either with
// the record in memory or through FromDocument with a file on disk. A record is checked for
// validity before a crystal is built from it, and a TStrandelDataRec hands its atoms over in the
// process. Later tests build from the downloaded and the line-oriented CIF records, and save a
// crystal and read it back. Atom data must be loaded before any of this: the fixture does it for
// its tests, the others call LoadAtomData themselves.
const double kSiliconA = 5.431;

// Fills a structure file around the parts that vary. The group goes in as text, so that 227-2 can
// name an origin choice. atomLines brings its own count line, atoms before types: 5 4 stands for
// five atoms of four elements. operatorCount has to agree with the number of lines in operators,
// as nothing here compares them.
std::string AtFile(const std::string& group, const std::string& atomLines, const std::string& operators,
                   int operatorCount) {
  return "Silicon\n" + group + "\n5.431 5.431 5.431 90 90 90\n2\n0 0 1\n" + std::to_string(operatorCount) +
         " 1\n" + atomLines +
         "JEM2200 1.1000 20.00 0.3000 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.0000 0.010000 0 0.00 0.010000\n"
         "200\n0 0\n100\nNO\n-600\n1.5 0\n 0 0 0 0\n" +
         operators;
}

// Smallest distance between two unit-cell atoms with periodic images, in an
// orthogonal cell of edge a.
double NearestDistance(TCrystal& crystal, double a) {
  // Tries each pair of atoms with the 27 shifts by -1, 0 or 1 cell. That is enough while the
  // positions lie within one cell, since coordinates then differ by less than 1. Without atoms the
  // starting value 1e9 comes back.
  double best = 1e9;
  for (long i = 0; i < crystal.numCellAtoms; ++i)
    for (long j = 0; j < crystal.numCellAtoms; ++j) {
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dz = -1; dz <= 1; ++dz) {
            // Only the unshifted atom itself is left out. Its own periodic images count, so a cell
            // with a single atom gives the edge a.
            if (i == j && dx == 0 && dy == 0 && dz == 0) continue;
            const TAtom& p = crystal.viewAtoms[i];
            const TAtom& q = crystal.viewAtoms[j];
            // One edge scales all three axes, so the result holds for cubic cells. For diamond, a
            // step of 0.25 along each axis gives 5.431 * 0.4330 = 2.3517 A.
            const double d = a * std::sqrt(std::pow(q.x + dx - p.x, 2) + std::pow(q.y + dy - p.y, 2) +
                                           std::pow(q.z + dz - p.z, 2));
            best = std::min(best, d);
          }
    }
  return best;
}

class CrystalFromRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The atom data are loaded once per process, by whichever test of the fixture runs first,
    // while the messages are cleared before every test.
    static bool loaded = false;
    if (!loaded) LoadAtomData(), loaded = true;
    ScriptedMessages().clear();
  }
  // Gives an empty string when there is no message, so it can be streamed into a failure text
  // without a check.
  static QString FirstMessage() {
    auto m = ScriptedMessages().messages();
    return m.empty() ? QString() : m[0];
  }
};

TEST_F(CrystalFromRecordTest, SiliconFromOneOperatorLineIsTheFullDiamondCell) {
  // The same crystal described from two origins. If the origins were mixed up, the atom would land
  // on a 16-fold site and the cell would hold 16 atoms instead of 8.
  struct Case {
    const char* group;
    const char* atom;
  } cases[] = {
      {"227", "1 1\n1 Si1 0 0 0 0.45 1\n"},              // origin choice 1
      {"227-2", "1 1\n1 Si1 0.125 0.125 0.125 0.45 1\n"},  // origin choice 2
  };
  for (const Case& c : cases) {
    TStrandelDataRec record(AtFile(c.group, c.atom, "x,y,z\n", 1).c_str(), kStructureFile);
    ASSERT_TRUE(record.valid) << FirstMessage().toStdString();
    TCrystal crystal(&record);
    EXPECT_EQ(crystal.spaceGroup, 227) << c.group;
    // The file lists x,y,z alone, yet the crystal has the full 192 operators of the table. The
    // next test shows the other case, where two listed lines are used as they stand.
    EXPECT_EQ(crystal.numSymops, 192) << c.group;
    EXPECT_EQ(crystal.numCellAtoms, 8) << c.group;
    EXPECT_NEAR(NearestDistance(crystal, kSiliconA), kSiliconA * std::sqrt(3.0) / 4, 1e-6) << c.group;
    EXPECT_NEAR(NearestDistance(crystal, kSiliconA), 2.35, 0.005);
    // Si-Si bonds at 2.35 A: one definition joins silicon to silicon over that length.
    ASSERT_TRUE(crystal.bondsCreated) << c.group;
    bool siliconBond = false;
    // GetBond returns null past the last definition, which ends the loop. The limits must enclose
    // the bond length of 2.3517 A, hence a minimum below 2.35 and a maximum above 2.352.
    for (long k = 0; TBondData* bond = crystal.bondList.GetBond(k); ++k)
      if (bond->Joins(14, 14) && bond->minimumDistance < 2.35f && bond->maximumDistance > 2.352f) siliconBond = true;
    EXPECT_TRUE(siliconBond) << c.group;
    EXPECT_DOUBLE_EQ(crystal.cosAlpha, 0.0);
    EXPECT_DOUBLE_EQ(crystal.sinGamma, 1.0);
    EXPECT_NEAR(crystal.volume, std::pow(kSiliconA, 3), 1e-3);
    // A crystal read from a structure file starts unmodified and with bonds, unlike those from the
    // downloaded and line-oriented records further down.
    EXPECT_FALSE(crystal.modified);
    EXPECT_FALSE(crystal.spaceGroupChanged);
    EXPECT_STREQ(crystal.info->text, "Crystal  Zone = [0,0,1]");
  }
}

TEST_F(CrystalFromRecordTest, ListedOperatorsAreDecodedAndTheTableIsNotRead) {
  TStrandelDataRec record(
      AtFile("225", "2 2\n1 Na1 0 0 0\n2 Cl1 0.5 0 0\n", "x,y,z\n-x+1/2,-y+1/2,z\n", 2).c_str(), kStructureFile);
  ASSERT_TRUE(record.valid) << FirstMessage().toStdString();
  TCrystal crystal(&record);
  EXPECT_EQ(crystal.spaceGroup, 225);
  EXPECT_EQ(crystal.numSymops, 2);
  EXPECT_STREQ(crystal.symopTexts[1], "-x+1/2,-y+1/2,z");
  // The second operator takes Na to 0.5 0.5 0 and Cl from 0.5 0 0 to 0 0.5 0, so two sites become
  // four atoms. The table of group 225 would have filled the cell with eight.
  EXPECT_EQ(crystal.numCellAtoms, 4);
}

TEST_F(CrystalFromRecordTest, AtomsAreTakenOverAndTypedByElement) {
  // The record is on the heap so that it can be deleted before the crystal's atoms are read.
  TStrandelDataRec* record = new TStrandelDataRec(
      AtFile("1", "5 4\n1 C1 0.1 0.1 0.1\n1 O1 0.2 0.2 0.2\n1 N1 0.3 0.3 0.3\n1 H1 0.4 0.4 0.4\n1 H2 0.6 0.6 0.6\n",
             "x,y,z\n", 1)
          .c_str(),
      kStructureFile);
  ASSERT_TRUE(record->valid);
  auto crystal = std::make_unique<TCrystal>(record);
  // The pointer is cleared at the hand-over, so the record's destructor has nothing of the
  // crystal's left to free.
  EXPECT_EQ(record->atoms, nullptr);
  delete record;  // the crystal's atoms stay
  ASSERT_EQ(crystal->numBasisAtoms, 5);
  // The basis is sorted by atomic number, not kept in the file's order C, O, N, H, H. Types then
  // count up from 1 along the sorted basis, and atoms of one element share a type.
  const char* symbols[5] = {"H", "H", "C", "N", "O"};
  const int types[5] = {1, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(crystal->basisAtoms[i].symbol, symbols[i]) << i;
    EXPECT_EQ(crystal->basisAtoms[i].atomType, types[i]) << i;
  }
  EXPECT_EQ(crystal->numCellAtoms, 5);
  // Reading the record and building the crystal also leave the file's microscope in the global
  // object, with the name and the 200 kV that AtFile writes.
  EXPECT_EQ(gGlobalMicroscope.name, "JEM2200");
  EXPECT_DOUBLE_EQ(gGlobalMicroscope.voltage, 200.0);
}

TEST_F(CrystalFromRecordTest, CifThroughTheLibraryBecomesCrystalsWithTheirCellGroupAndAtoms) {
  // The folder has to be set before the first CIF text is read, because the records below are
  // checked against the dictionaries in it.
  SetCifDictionaryFolder(QString::fromLatin1(QUARVEL_CIF_DICT_DIR));
  struct Case {
    const char* text;
    int group;
    int cellAtoms;
    double a, beta;
  } cases[] = {
      {ciftest::kRockSalt, 225, 8, 5.6402, 90},
      {ciftest::kOrganicP21c, 14, 24, 7.1234, 101.23},
      {ciftest::kSiliconOrigin2, 227, 8, 5.4307, 90},
      {ciftest::kSiliconHallOnly, 227, 8, 5.4307, 90},
      {ciftest::kCorundumHexagonal, 167, 30, 4.7589, 90},
      {ciftest::kNumberOnlyPartial, 225, 8, 4.2, 90},
      {ciftest::kP21n, 14, 4, 6.1, 95.5},
  };
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    TStrandelDataRec record(c.text, kCIFFile);
    ASSERT_TRUE(record.valid) << FirstMessage().toStdString();
    TCrystal crystal(&record);
    EXPECT_EQ(crystal.spaceGroup, c.group);
    EXPECT_NEAR(crystal.a, c.a, 1e-5);
    // The crystal keeps its angles in radians, the table above gives degrees.
    EXPECT_NEAR(crystal.beta * 180 / M_PI, c.beta, 1e-4);
    EXPECT_EQ(crystal.numCellAtoms, c.cellAtoms) << c.group;
    if (c.group == 227)  // Si-Si at a sqrt(3) / 4 = 2.35 A, whichever way the origin was named
      EXPECT_NEAR(NearestDistance(crystal, c.a), c.a * std::sqrt(3.0) / 4, 1e-4);
  }
}

TEST_F(CrystalFromRecordTest, OpeningByNameChecksTheRecordAndNamesTheCrystal) {
  QTemporaryDir dir;
  // The QFile closes when the lambda returns, which flushes the text to disk before FromDocument
  // opens the path.
  auto write = [&](const QString& name, const std::string& text) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(text.c_str(), static_cast<qint64>(text.size()));
    return dir.filePath(name);
  };
  // The suffix is in capitals on purpose: the choice of reader ignores case, and the crystal's
  // name is the file name without its suffix.
  const QString quartz = write("Quartz.AT", AtFile("227", "1 1\n1 Si1 0 0 0\n", "x,y,z\n", 1));
  // FromDocument returns a crystal that the caller owns, or null, so each result goes into a
  // unique_ptr or is compared with null.
  std::unique_ptr<TCrystal> crystal(FromDocument(quartz));
  ASSERT_TRUE(crystal);
  EXPECT_STREQ(crystal->name, "Quartz");
  EXPECT_TRUE(crystal->hasFile);
  EXPECT_EQ(crystal->fileInfo.fileName(), "Quartz.AT");
  EXPECT_EQ(crystal->numCellAtoms, 8);

  // A reader that gave up opens nothing; the user has the reader's message.
  ScriptedMessages().clear();
  const QString broken = write("broken.at", "Silicon\n300\n");
  EXPECT_EQ(FromDocument(broken), nullptr);
  // Exactly one message: the reader reports the group number 300, and FromDocument adds none of
  // its own.
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(FirstMessage(), "Error interpreting the spacegroup number");

  ScriptedMessages().clear();
  const QString xyz = write("water.xyz", "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n");
  std::unique_ptr<TCrystal> water(FromDocument(xyz));
  ASSERT_TRUE(water);
  EXPECT_EQ(water->numBasisAtoms, 3);
  // An xyz file carries neither cell nor symmetry, so the crystal falls back to group 1.
  EXPECT_EQ(water->spaceGroup, 1);

  // The same for a CIF file the reader gives up on: it has no cell.
  SetCifDictionaryFolder(QString::fromLatin1(QUARVEL_CIF_DICT_DIR));
  ScriptedMessages().clear();
  const QString unknownGroup = write("odd.cif",
                                     "data_odd\n_symmetry_space_group_name_H-M 'Q 7 7'\nloop_\n_atom_site_label\n"
                                     "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nSi1 0 0 0\n");
  EXPECT_EQ(FromDocument(unknownGroup), nullptr);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  // A group the table does not know, without operations, refuses the file first.
  EXPECT_TRUE(FirstMessage().startsWith("Line 2: the space group \"Q 7 7\" is not known")) << FirstMessage().toStdString();
  ScriptedMessages().clear();
  std::unique_ptr<TCrystal> salt(FromDocument(write("NaCl.cif", ciftest::kRockSalt)));
  ASSERT_TRUE(salt) << FirstMessage().toStdString();
  EXPECT_EQ(salt->numCellAtoms, 8);
  EXPECT_STREQ(salt->name, "NaCl");

  // PDB files take the same road: rutile, TiO2, a = 4.594 A, c = 2.959 A.
  ScriptedMessages().clear();
  std::unique_ptr<TCrystal> rutile(FromDocument(TestDataDir("crystal") + "/rutile.pdb"));
  ASSERT_TRUE(rutile) << FirstMessage().toStdString();
  EXPECT_NEAR(rutile->a, 4.594, 1e-3);
  EXPECT_NEAR(rutile->c, 2.959, 1e-3);
  EXPECT_STREQ(rutile->name, "rutile");
  // An empty path or a suffix of no structure kind opens nothing, silently.
  EXPECT_EQ(FromDocument(QString()), nullptr);
  EXPECT_EQ(FromDocument(write("cell.dat", "Silicon\n227\n")), nullptr);
  // The log was last cleared before the rutile file, so this covers that successful read as well
  // as the two silent refusals.
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  // A missing file with a known suffix is reported once, where an unknown suffix stays silent.
  EXPECT_EQ(FromDocument(dir.path() + "/missing.at"), nullptr);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

}  // namespace

namespace {

TEST(CrystalFromDownloadTest, SitesInSourceOrderComputedCosinesAndAModifiedCrystal) {
  LoadAtomData();
  CrystalStructureData data;
  data.setUnitCell(UnitCell{6, 7, 8, 60, 60, 90});
  auto site = [](const char* type, double x) {
    AtomSite s;
    s.typeSymbol = type;
    s.x = x, s.y = 0.1, s.z = 0.2;
    return s;
  };
  data.setBasisAtoms({site("C", 0.1), site("O", 0.2), site("N", 0.3)});
  data.setAttachedAtoms({site("H", 0.4), site("H", 0.5)});
  // Cell and atoms alone do not make the data valid. Without a symmetry operation createCrystal
  // returns null, and the same object works once the identity has been added.
  EXPECT_EQ(data.createCrystal(), nullptr);  // no operations: not valid
  SymmetryOperation identity;
  identity.operation = "x,y,z";
  data.addSymmetryOperation(identity);
  data.setSpaceGroupNumber(1);
  std::unique_ptr<TCrystal> crystal(data.createCrystal());
  ASSERT_TRUE(crystal);
  ASSERT_EQ(crystal->numBasisAtoms, 5);
  const char* symbols[5] = {"C", "O", "N", "H", "H"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(crystal->basisAtoms[i].symbol, symbols[i]) << i;
    // Types are given in order of first appearance, C 1, O 2, N 3, H 4, and the second H shares
    // type 4. The basis is not sorted by element here, and the attached atoms follow the basis
    // atoms.
    EXPECT_EQ(crystal->basisAtoms[i].atomType, i < 4 ? i + 1 : 4) << i;
  }
  // With two angles of 60 degrees and one of 90 the volume factor is sqrt(1 - 0.25 - 0.25) =
  // sqrt(0.5), so the volume is 336 * 0.7071 = 237.6 A^3.
  EXPECT_NEAR(crystal->volume, 6 * 7 * 8 * std::sqrt(0.5), 1e-9);
  // The cosine of a rounded pi / 2 is about 6e-17, not 0. The pair of checks pins down that the
  // cosine is computed from the angle and not set to an exact 0 for right angles.
  EXPECT_NE(crystal->cosGamma, 0.0);
  EXPECT_NEAR(crystal->cosGamma, 0.0, 1e-15);
  EXPECT_TRUE(crystal->modified);
  EXPECT_FALSE(crystal->bondsCreated);
  EXPECT_EQ(crystal->numCellAtoms, 5);
}

}  // namespace

namespace {

// A structure file the crystal wrote reads back into a crystal that writes the
// same bytes again; against the written fixture only the atom lines move (the
// crystal sorts its basis by element) and the type count is recounted.
TEST(CrystalFromRecordRoundTrip, StructureFileWrittenByTheCrystalReadsBackIdentical) {
  LoadAtomData();
  ScriptedMessages().clear();
  QTemporaryDir dir;
  // Reads a file, saves the crystal under a new name and returns the bytes written. If no crystal
  // came out, it returns an empty array, which the check for emptiness below catches.
  auto saveAgain = [&](const QString& from, const QString& name) {
    std::unique_ptr<TCrystal> crystal(FromDocument(from));
    EXPECT_TRUE(crystal) << from.toStdString();
    if (!crystal) return QByteArray();
    QString path = dir.filePath(name);
    EXPECT_TRUE(crystal->SaveAsStructureFile(path));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  };
  const QString golden = QDir(TestDataDir("crystal")).filePath("silicon.at");
  const QByteArray first = saveAgain(golden, "first.at");
  const QByteArray second = saveAgain(dir.filePath("first.at"), "second.at");
  ASSERT_FALSE(first.isEmpty());
  // Comparing the second file with the first, and not with the fixture, leaves out the one-time
  // changes from sorting and recounting.
  EXPECT_TRUE(first == second);

  QFile in(golden);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QList<QByteArray> expected = in.readAll().split('\n'), written = first.split('\n');
  // Equal line counts are required first, since the loop uses one index for both lists.
  ASSERT_EQ(expected.size(), written.size());
  // Indices 6 to 8 are the count line and the two atom lines, which differ from the fixture; they
  // are checked one by one after the loop.
  for (int i = 0; i < expected.size(); ++i)
    if (i < 6 || i > 8) EXPECT_EQ(written[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
  EXPECT_EQ(written[6].toStdString(), "2 2");
  // Oxygen, Z = 8, is sorted ahead of silicon, Z = 14, and so gets type 1.
  EXPECT_TRUE(written[7].startsWith("1 O 0.500000"));
  EXPECT_TRUE(written[8].startsWith("2 Si1 0.125000"));
}

}  // namespace

namespace {

// A record of the line-oriented CIF reader: rock salt from its two sites and its
// group, the view extent the cell, modified, no bonds; and the display starts
// along [0 0 1] where a downloaded record starts unrotated.
TEST(CrystalFromCifRecordTest, RockSaltAndATriclinicCellFromTheirRecords) {
  LoadAtomData();
  ScriptedMessages().clear();
  // Both texts list the heavier element first, Cl before Na and O before C, so a basis sorted by
  // element would fail the check of the first symbol.
  const struct {
    const char* what;
    QByteArray cif;
    double a, b, c;
    long cellAtoms;
    double volume;
  } cases[] = {
      {"rock salt",
       "data_nacl\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n_cell_angle_alpha 90\n"
       "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_IT_number 225\n"
       "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
       "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nCl1 Cl 0.5 0.5 0.5\nNa1 Na 0 0 0\n",
       5.6402, 5.6402, 5.6402, 8, std::pow(5.6402, 3)},
      {"triclinic",
       "data_t\n_cell_length_a 6\n_cell_length_b 7\n_cell_length_c 8\n_cell_angle_alpha 60\n_cell_angle_beta 60\n"
       "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
       "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "O1 O 0.2 0.1 0.2\nC1 C 0.1 0.1 0.2\n",
       6, 7, 8, 2, 6 * 7 * 8 * std::sqrt(0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TCrystalStructureData record(c.cif, QStringLiteral("test"));
    ASSERT_TRUE(record.isValid());
    TCrystal crystal(record);
    EXPECT_EQ(crystal.numCellAtoms, c.cellAtoms);
    EXPECT_NEAR(crystal.volume, c.volume, 1e-6 * c.volume);
    EXPECT_FLOAT_EQ(crystal.viewExtent[0], static_cast<float>(c.a));
    EXPECT_FLOAT_EQ(crystal.viewExtent[1], static_cast<float>(c.b));
    EXPECT_FLOAT_EQ(crystal.viewExtent[2], static_cast<float>(c.c));
    EXPECT_TRUE(crystal.modified);
    EXPECT_TRUE(crystal.spaceGroupChanged);
    EXPECT_FALSE(crystal.bondsCreated);
    EXPECT_STREQ(crystal.name, "");
    // Typed in the order of the file: the first site is type 1.
    EXPECT_STREQ(crystal.basisAtoms[0].symbol, record.allAtoms[0].typeSymbol.toLatin1().constData());
    EXPECT_EQ(crystal.basisAtoms[0].atomType, 1);

    // The same cell, sites, operations and group go through the other record type, so what differs
    // between the two crystals comes from the way they are built.
    CrystalStructureData downloaded;
    downloaded.setUnitCell(record.unitCell);
    downloaded.setBasisAtoms(record.basisAtoms);
    downloaded.setSymmetryOperations(record.symmetryOperations);
    downloaded.setSpaceGroupNumber(record.spaceGroupNumber);
    TCrystal fromDownload(downloaded);
    EXPECT_EQ(fromDownload.numCellAtoms, crystal.numCellAtoms);
    EXPECT_TRUE(fromDownload.disRotMatrix == TMatrix());
    // Turning the downloaded crystal to its own zone axis must give the rotation that the crystal
    // from the CIF record already has.
    fromDownload.SetTransformationMatrix(fromDownload.zoneAxis);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(crystal.disRotMatrix(r, k), fromDownload.disRotMatrix(r, k), 1e-12);
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

}  // namespace
