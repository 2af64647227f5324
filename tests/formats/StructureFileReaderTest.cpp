// The structure-file record and its ".at", XYZ and EMS readers: formats, limits,
// messages, files that are not regular files, and numbers in the C locale.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "core/ElementTables.h"
#include "formats/AtomData.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"

namespace {

// Title, group, cell, g-max, zone, counts, atom count; then atoms, the
// microscope block and the operators follow.
std::string AtFile(const std::string& group, const std::string& zone, const std::string& counts,
                   const std::string& atomLines, const std::string& operators, const std::string& trailer = "") {
  return "Test Structure\n" + group + "\n5.431 5.431 5.431 90 90 90\n2.5\n" + zone + "\n" + counts + "\n" +
         atomLines +
         "CM200 1.2000 20.00 0.5000 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.0000 0.010000 0 0.00 0.010000\n"
         "200\n0 0\n50,150,10\nNO\n-100\n1.5 0\n 0 0 0 0\n" +
         operators + trailer;
}

// The first line is the atom count with a second number. Each atom line then holds a leading
// number, a label, x, y, z, the Debye-Waller factor and the occupancy. The digits of the label
// become the atom's name, so "Si2" gives symbol "Si" and name "2".
const char* kSiliconAtoms = "2 1\n1 Si1 0 0 0 0.45 1\n1 Si2 0.25 0.25 0.25 0.45 1\n";

// Returns a copy of the messages collected so far, so a result fetched before a later read does
// not show what that read adds.
std::vector<QString> Messages() { return ScriptedMessages().messages(); }

// Base of every test here. Readers report through one shared message list, so the list has to be
// emptied before each test or the checks on its size would count messages of an earlier one.
class StructureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool loaded = false;
    // The flag is static, so the atom data is loaded once per process however many tests run. The
    // comma puts both the load and the setting of the flag under the if.
    if (!loaded) LoadAtomData(), loaded = true;
    ScriptedMessages().clear();
  }
};

TEST_F(StructureFileTest, DefaultRecordIsValidP1CubeWithMicroscope) {
  TStrandelDataRec r;
  EXPECT_TRUE(r.valid);
  EXPECT_STREQ(r.title, "Pellum Structure File");
  EXPECT_EQ(r.spaceGroup, 1);
  EXPECT_EQ(r.symmetryOperatorCount, 1);
  EXPECT_STREQ(r.symmetryOperators[0], "x,y,z");
  EXPECT_EQ(r.a, 4.0f);
  EXPECT_EQ(r.gamma, 90.0f);
  EXPECT_EQ(r.zoneAxis[2], 1.0);
  EXPECT_EQ(r.atomCount, 0);
  EXPECT_EQ(r.atoms, nullptr);
  EXPECT_STREQ(r.microscopeName, "CM300");
  EXPECT_EQ(r.voltage, 300.0f);
  // The default orientation matrix is not the identity: element (0, 1) is 0.5. A trailer that
  // holds a matrix replaces it, which the hand-written file shows by ending with 0 there.
  EXPECT_EQ(r.orientationMatrix(0, 1), 0.5);
  EXPECT_EQ(r.orientationMatrix(3, 3), 1.0);

  // (Text without a line of numbers is refused: see DamagedFilesAreRefusedWithTheirLine.)
  TStrandelDataRec ems("anything at all\n225\n4.05 4.05 4.05 90 90 90\n", kEMSFile);
  // An EMS text with a line of numbers gives a valid record, but one without atoms that keeps the
  // default operators and microscope.
  EXPECT_TRUE(ems.valid);
  EXPECT_EQ(ems.atomCount, 0);
  // This compares the whole operator array byte for byte, unused slots included, so every slot
  // must be initialised the same way in both records and not only the first.
  EXPECT_EQ(std::memcmp(ems.symmetryOperators, r.symmetryOperators, sizeof r.symmetryOperators), 0);
  EXPECT_STREQ(ems.microscopeName, r.microscopeName);
}

TEST_F(StructureFileTest, HandWrittenFileFillsEveryLine) {
  // The counts "1 3 4 5 6" mean one operator, three slices and the slice settings 4, 5 and 6. The
  // suffix in "227-2" selects the second origin choice. The operator is written with spaces to
  // show that they are removed before it is stored.
  const std::string text = AtFile("227-2", "1 1 0", "1 3 4 5 6", kSiliconAtoms, "x, y, z\n",
                                  "15\n1 2 3\n3 0.1 0.2 0.3 1\n0 1 0 0 0 1 0 0 0 1 1 5 6 7\n4\n");
  TStrandelDataRec r(text.c_str(), kStructureFile);
  ASSERT_TRUE(r.valid) << (Messages().empty() ? "" : Messages()[0].toStdString());
  EXPECT_STREQ(r.title, "Test Structure");
  EXPECT_EQ(r.spaceGroup, 227);
  EXPECT_TRUE(r.originChoice2);
  EXPECT_FALSE(r.hexagonalAxes);
  EXPECT_FLOAT_EQ(r.a, 5.431f);
  EXPECT_FLOAT_EQ(r.gMax, 2.5f);
  EXPECT_EQ(r.zoneAxis[0], 1.0);
  EXPECT_EQ(r.zoneAxis[2], 0.0);
  EXPECT_EQ(r.sliceCount, 3);
  EXPECT_EQ(r.sliceSettings[2], 6);
  ASSERT_EQ(r.atomCount, 2);
  EXPECT_EQ(r.atoms[0].atomicNumber, 14);
  EXPECT_STREQ(r.atoms[0].symbol, "Si");
  EXPECT_STREQ(r.atoms[1].name, "2");
  EXPECT_DOUBLE_EQ(r.atoms[1].x, 0.25);
  EXPECT_DOUBLE_EQ(r.atoms[0].debyeWaller, 0.45);
  EXPECT_STREQ(r.microscopeName, "CM200");
  EXPECT_FLOAT_EQ(r.sphericalAberration, 1.2f);
  // The value 0.01 is the fourteenth item of the microscope line when the name CM200 counts as the
  // first.
  EXPECT_FLOAT_EQ(r.microscopeValue14, 0.01f);
  EXPECT_FLOAT_EQ(r.voltage, 200.0f);
  EXPECT_FLOAT_EQ(r.thickness[0], 50.0f);
  EXPECT_FLOAT_EQ(r.thickness[2], 10.0f);
  // The thickness line gives three numbers, but the defocus line only -100. A single number fills
  // both the first and the second entry and leaves the third at 0.
  EXPECT_FLOAT_EQ(r.defocus[0], -100.0f);
  EXPECT_FLOAT_EQ(r.defocus[1], -100.0f);
  EXPECT_EQ(r.defocus[2], 0.0f);
  EXPECT_FLOAT_EQ(r.objectiveAperture, 1.5f);
  EXPECT_EQ(r.symmetryOperatorCount, 1);
  EXPECT_STREQ(r.symmetryOperators[0], "x,y,z");
  // The trailer line holds 15 while the record holds 31, so this field is not the raw number from
  // the file.
  EXPECT_EQ(r.trailerCode, 31);
  EXPECT_FLOAT_EQ(r.trailerTriple[2], 3.0f);
  EXPECT_EQ(r.trailerMode, 3);
  EXPECT_FLOAT_EQ(r.trailerModeTriple[1], 0.2f);
  EXPECT_TRUE(r.trailerModeFlag);
  // The matrix line has 14 numbers: a leading 0, nine matrix elements (here the identity), the
  // switch 1 and the vector 5 6 7.
  EXPECT_EQ(r.orientationMatrix(1, 1), 1.0);
  EXPECT_EQ(r.orientationMatrix(0, 1), 0.0);
  EXPECT_TRUE(r.trailerMatrixSwitch);
  EXPECT_FLOAT_EQ(r.trailerVector[2], 7.0f);
  EXPECT_FLOAT_EQ(r.trailerScale, 4.0f);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StructureFileTest, SpaceGroupLineAndZoneAxis) {
  // Each row pairs a space group line with a zone axis line. A zero axis becomes 0 0 1, and both
  // "0" and "P1" mean group 1. With "-h" the axis needs four numbers: in 1 0 0 -1 the last is
  // minus the sum of the first two, and taking it away from them gives 1 + 1 = 2 and 0 + 1 = 1,
  // hence 2 1 0.
  struct Case {
    const char* group;
    const char* zone;
    bool valid;
    int number;
    bool hexagonal;
    double zoneAxis[3];
  } cases[] = {
      {"225", "0 0 0", true, 225, false, {0, 0, 1}},
      {"194-h", "1 0 0 -1", true, 194, true, {2, 1, 0}},
      {"194-h", "1 0 0", false, 0, true, {0, 0, 0}},
      {"0", "1 1 1", true, 1, false, {1, 1, 1}},
      {"P1", "1 1 1", true, 1, false, {1, 1, 1}},
      {"300", "1 1 1", false, 0, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    TStrandelDataRec r(AtFile(c.group, c.zone, "1 1", kSiliconAtoms, "x,y,z\n").c_str(), kStructureFile);
    EXPECT_EQ(r.valid, c.valid) << c.group << " / " << c.zone;
    // A refused row must leave exactly one message. Its number, hexagonal and zoneAxis entries are
    // placeholders that are not compared.
    if (!c.valid) {
      ASSERT_EQ(Messages().size(), 1u);
      continue;
    }
    EXPECT_EQ(r.spaceGroup, c.number) << c.group;
    EXPECT_EQ(r.hexagonalAxes, c.hexagonal);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.zoneAxis[k], c.zoneAxis[k]) << c.group << " axis " << k;
    // The counts "1 1" name one slice and no settings, so the first setting must be 0.
    EXPECT_EQ(r.sliceSettings[0], 0);
  }
  TStrandelDataRec bad(AtFile("300", "1 1 1", "1 1", kSiliconAtoms, "x,y,z\n").c_str(), kStructureFile);
  EXPECT_EQ(Messages().back(), "Error interpreting the spacegroup number");
}

// (A negative occupancy refuses the file: see DamagedFilesAreRefusedWithTheirLine.)
TEST_F(StructureFileTest, AtomLinesKeepValuesAndDropZeroPlaneDuplicates) {
  const char* atoms =
      "3 1\n"
      "1 O1 0.1 0.2 0 0.7 0.5\n"
      "1 O2 0.3 0.2 0.4\n"       // keeps B 0.7 and occupancy 0.5
      "1 O3 0.1 0.2 0\n";        // same x, y and element on z = 0: dropped
  TStrandelDataRec r(AtFile("1", "0 0 1", "1 1", atoms, "x,y,z\n").c_str(), kStructureFile);
  ASSERT_TRUE(r.valid);
  // The file declares three atoms and the record counts two, so atomCount is the number kept and
  // not the number declared.
  ASSERT_EQ(r.atomCount, 2);
  EXPECT_STREQ(r.atoms[0].name, "1");
  EXPECT_STREQ(r.atoms[1].name, "2");
  EXPECT_DOUBLE_EQ(r.atoms[1].debyeWaller, 0.7);
  EXPECT_DOUBLE_EQ(r.atoms[1].occupancy, 0.5);
}

TEST_F(StructureFileTest, LabelsGiveTheirElementAndUnknownOnesAreNamed) {
  const char* atoms =
      "5 3\n"
      "1 O12 0.1 0.1 0.1\n"
      "1 C10 0.2 0.2 0.2\n"
      "1 Ca1 0.3 0.3 0.3\n"
      "1 Q7 0.4 0.4 0.4\n"
      "1 Xx9 0.6 0.6 0.6\n";
  TStrandelDataRec r(AtFile("1", "0 0 1", "1 1", atoms, "x,y,z\n").c_str(), kStructureFile);
  // Labels without a known element do not refuse the file. Five atoms are declared, Q7 and Xx9 are
  // left out, and the other three are kept in file order.
  ASSERT_TRUE(r.valid);
  ASSERT_EQ(r.atomCount, 3);
  EXPECT_EQ(r.atoms[0].atomicNumber, 8);
  EXPECT_STREQ(r.atoms[0].name, "12");
  EXPECT_EQ(r.atoms[1].atomicNumber, 6);
  EXPECT_EQ(r.atoms[2].atomicNumber, 20);
  // 29 is copper, which none of the labels names, so an unknown label must not turn into it.
  for (int i = 0; i < r.atomCount; ++i) EXPECT_NE(r.atoms[i].atomicNumber, 29);
  // Both unknown labels are reported together in one message, not in one message each.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].contains("Q7")) << Messages()[0].toStdString();
  EXPECT_TRUE(Messages()[0].contains("Xx9"));
}

TEST_F(StructureFileTest, LimitsGiveClearErrors) {
  struct Case {
    std::string text;
    const char* message;
  };
  std::string longName(40, 'M');
  // Only one operator line follows the count of 201. The expected message is about the limit and
  // not about a missing operator, so the count has to be checked before the operators are read.
  std::string tooManyOps = AtFile("1", "0 0 1", "201 1", kSiliconAtoms, "x,y,z\n");
  std::string longOp = AtFile("1", "0 0 1", "1 1", kSiliconAtoms, std::string(70, 'x') + "\n");
  std::string longMicroscope = AtFile("1", "0 0 1", "1 1", kSiliconAtoms, "x,y,z\n");
  // Only the name is exchanged, so the numbers after it stay valid and its length of 40 is the one
  // thing wrong. If AtFile stopped writing "CM200", find would return npos and replace would
  // throw.
  longMicroscope.replace(longMicroscope.find("CM200"), 5, longName);
  const Case cases[] = {
      {tooManyOps, "The file lists 201 symmetry operators; at most 200 can be read"},
      {longOp, "Symmetry operator # 1 is longer than 63 characters"},
      {longMicroscope, "Error reading the microscope information: the microscope name is longer than 31 characters"},
      {AtFile("1", "0 0 1", "1 1", "2000000000 1\n1 Si 0 0 0\n", ""),
       "The file does not contain sufficient number of atams"},
      {AtFile("1", "0 0 1", "1 1", "0 1\n", ""), "The file contains no atoms"},
      {AtFile("1", "0 0 1", "1", kSiliconAtoms, ""), "Error reading number of symmetry operators and number of slices"},
      {AtFile("1", "0 0 1", "2 1", kSiliconAtoms, "x,y,z\n"), "Error reading symmetry operator # 2"},
      {"Title\n", "Error reading the space group number"},
  };
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    TStrandelDataRec r(c.text.c_str(), kStructureFile);
    EXPECT_FALSE(r.valid) << c.message;
    ASSERT_FALSE(Messages().empty()) << c.message;
    // The last message is compared in full, so rewording one in the reader breaks its row here.
    // Earlier messages are allowed.
    EXPECT_EQ(Messages().back().toStdString(), c.message);
  }
}

TEST_F(StructureFileTest, FileEndingAfterOperatorsKeepsTrailerDefaultsAndScaleIsBounded) {
  TStrandelDataRec r(AtFile("1", "0 0 1", "1 1", kSiliconAtoms, "x,y,z\n").c_str(), kStructureFile);
  ASSERT_TRUE(r.valid);
  // With nothing after the operators, the trailer fields keep their defaults: code 1, scale 8 and
  // a vector that starts with 4.
  EXPECT_EQ(r.trailerCode, 1);
  EXPECT_EQ(r.trailerScale, 8.0f);
  EXPECT_EQ(r.trailerVector[0], 4.0f);
  TStrandelDataRec scaled(
      AtFile("1", "0 0 1", "1 1", kSiliconAtoms, "x,y,z\n", "1\n0 0 0\n1\n0 1 0 0 0 1 0 0 0 1 0 4 4 4\n20\n").c_str(),
      kStructureFile);
  ASSERT_TRUE(scaled.valid);
  // The file gives a scale of 20 and is still accepted, but the record holds 8.
  EXPECT_EQ(scaled.trailerScale, 8.0f);
}

TEST_F(StructureFileTest, LineListFormReadsTheSameFile) {
  const std::string text = AtFile("225", "0 0 1", "1 1", kSiliconAtoms, "x,y,z\n");
  QList<QString> lines = QString::fromLatin1(text.c_str()).split('\n');
  TStrandelDataRec r(lines, kStructureFile);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.spaceGroup, 225);
  EXPECT_EQ(r.atomCount, 2);
  EXPECT_FLOAT_EQ(r.voltage, 200.0f);

  // Index 2 is the third line, the cell. Two of its six numbers are left, so the reader must
  // refuse it and not fill in the rest.
  lines[2] = "5.431 5.431";
  ScriptedMessages().clear();
  TStrandelDataRec shortCell(lines, kStructureFile);
  EXPECT_FALSE(shortCell.valid);
  EXPECT_EQ(Messages().back(), "Error reading a,b,c,alpha,beta,gamma");
}

TEST_F(StructureFileTest, NumbersReadTheSameUnderACommaLocale) {
  // In this locale the decimal separator is a comma, so a conversion that followed the locale
  // would stop at the point and read 5.431 as 5.
  LocaleScope german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "the de_DE.UTF-8 locale is missing: run scripts/install-deps";
  TStrandelDataRec r(AtFile("1", "0 0 1", "1 1", kSiliconAtoms, "x,y,z\n").c_str(), kStructureFile);
  ASSERT_TRUE(r.valid);
  EXPECT_FLOAT_EQ(r.a, 5.431f);
  EXPECT_DOUBLE_EQ(r.atoms[1].y, 0.25);
  TStrandelDataRec xyz("2\nc\nNa 0 0 0\nCl 2.5 0.25 0\n", kXYZFile);
  ASSERT_TRUE(xyz.valid);
  // The atoms span 2.5 in x and 0.25 in y, and the box adds 4 to each. Lost fractions would give 6
  // and 4 instead of 6.5 and 4.25.
  EXPECT_FLOAT_EQ(xyz.a, 6.5f);
  EXPECT_FLOAT_EQ(xyz.b, 4.25f);
}

TEST_F(StructureFileTest, XYZBoxAroundTheAtoms) {
  TStrandelDataRec r("3\nwater and a carbon\nO 0 0 0\nH12 0.96 0 0\nC -1 2 3\n", kXYZFile);
  ASSERT_TRUE(r.valid);
  ASSERT_EQ(r.atomCount, 3);
  // The box is the extent of the atoms plus 2 on each side. In x they reach from -1 to 0.96, which
  // gives 1.96 + 4.
  EXPECT_FLOAT_EQ(r.a, 1.96f + 4.0f);
  EXPECT_FLOAT_EQ(r.b, 2.0f + 4.0f);
  EXPECT_FLOAT_EQ(r.c, 3.0f + 4.0f);
  EXPECT_EQ(r.spaceGroup, 1);
  EXPECT_EQ(r.symmetryOperatorCount, 1);
  EXPECT_EQ(r.atomTypeCount, 3);
  for (int i = 0; i < 3; ++i) {
    const TAtom& atom = r.atoms[i];
    // Stored coordinates are fractions of the box, so multiplying by the edge gives the distance
    // from its wall. The small tolerance absorbs rounding, as the edges are held in single
    // precision.
    EXPECT_GE(atom.x * r.a, 2.0 - 1e-5);
    EXPECT_LE(atom.x * r.a, r.a - 2.0 + 1e-5);
    EXPECT_GE(atom.z * r.c, 2.0 - 1e-5);
    if (atom.atomicNumber == 1) EXPECT_STREQ(atom.name, "12");
  }

  // This file has no comment line, yet its only line after the count is read as the atom. One atom
  // has no extent, so the box is just the 4 of margin and the atom sits at its middle, 0.5.
  TStrandelDataRec single("1\nNa 5 5 5\n", kXYZFile);
  ASSERT_TRUE(single.valid);
  EXPECT_FLOAT_EQ(single.a, 4.0f);
  EXPECT_DOUBLE_EQ(single.atoms[0].x, 0.5);
  EXPECT_DOUBLE_EQ(single.atoms[0].z, 0.5);
}

TEST_F(StructureFileTest, XYZErrorsAndBounds) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"0\ncomment\n", "The file contains no atoms"},
      {"", "Error reading number of atoms"},
      {"2\n", "Error reading the File. EOF found"},
      {"3\ncomment\nO 0 0 0\n", "The file holds fewer atom lines than its atom count"},
      {"2\ncomment\nO 0 0 0\nC 1 x 2\n", "Error reading atom coordinates for atom # 2"},
  };
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    TStrandelDataRec r(c.text, kXYZFile);
    EXPECT_FALSE(r.valid) << c.message;
    ASSERT_FALSE(Messages().empty()) << c.message;
    EXPECT_EQ(Messages().back().toStdString(), c.message);
  }

  // The list form reads no more than the declared atoms and says so.
  ScriptedMessages().clear();
  // Three atom lines follow a count of 2. The surplus one is ignored with a message and the record
  // stays valid. The extra numbers after the first hydrogen's coordinates do no harm either.
  QList<QString> lines = {"2", "comment", "O 0 0 0", "H 1 0 0 1 1 1", "H 0 1 0"};
  TStrandelDataRec listed(lines, kXYZFile);
  ASSERT_TRUE(listed.valid);
  EXPECT_EQ(listed.atomCount, 2);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].contains("declares 2 atoms")) << Messages()[0].toStdString();
}

TEST_F(StructureFileTest, FilesThatAreNotRegularAreRefusedWithoutBlocking) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath("pipe.at");
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here. The reader must look at the file type first, or this test would hang instead of failing.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString regular = dir.filePath("Si.at");
  {
    // The inner block closes the file, which flushes its contents to disk before the record reads
    // it by path.
    QFile f(regular);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AtFile("1", "0 0 1", "1 1", kSiliconAtoms, "x,y,z\n").c_str());
  }
  const std::pair<QString, QString> rows[] = {
      {dir.path(), "Cannot open \"" + QFileInfo(dir.path()).fileName() + "\": it is a folder"},
      {fifo, "Cannot open \"pipe.at\": it is not a regular file"},
      {dir.filePath("missing.at"), "Cannot open \"missing.at\": there is no such file"}};
  for (const auto& [path, message] : rows) {
    ScriptedMessages().clear();
    // A QString as first argument is the path of a file, while a const char* is the text itself.
    TStrandelDataRec r(path, kStructureFile);
    EXPECT_FALSE(r.valid) << path.toStdString();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].startsWith(message)) << Messages()[0].toStdString();
  }
  ScriptedMessages().clear();
  TStrandelDataRec fromFile(regular, kStructureFile);
  EXPECT_TRUE(fromFile.valid);
  EXPECT_EQ(fromFile.atomCount, 2);
}

}  // namespace

// Values no structure has are refused with the line of the file they stand on,
// counted with empty lines and any line ending; the list form counts elements.
TEST_F(StructureFileTest, DamagedFilesAreRefusedWithTheirLine) {
  const struct {
    const char* name;
    std::string text;
    CrystalInputFileType type;
    const char* message;
  } cases[] = {
      {"undecodable operator", AtFile("1", "0 0 1", "2 1", kSiliconAtoms, "x,y,z\nq,r,s\n"), kStructureFile,
       "Line 19: the symmetry operator \"q,r,s\" cannot be read"},
      {"nan coordinate", AtFile("1", "0 0 1", "1 1", "2 1\n1 Si1 0 0 0 0.45 1\n1 Si2 0.25 nan 0.25 0.45 1\n", "x,y,z\n"),
       kStructureFile, "Line 9: the atom \"Si2\" has a coordinate"},
      {"infinite Debye-Waller factor", AtFile("1", "0 0 1", "1 1", "1 1\n1 Si1 0 0 0 inf 1\n", "x,y,z\n"),
       kStructureFile, "Line 8: the atom \"Si1\" has a coordinate, Debye-Waller factor"},
      {"negative occupancy", AtFile("1", "0 0 1", "1 1", "2 1\n1 Si1 0 0 0 0.45 1\n1 Si2 0.5 0.5 0.5 1 -1\n", "x,y,z\n"),
       kStructureFile, "Line 9: the atom \"Si2\" has a negative occupancy"},
      {"radius 1e30", AtFile("1", "0 0 1", "1 1", "1 1\n1 Si1 0 0 0 0.4 1 0.5 0.5 0.5 1e30\n", "x,y,z\n"),
       kStructureFile, "Line 8: the radius of the atom \"Si1\" is not between 0 and 10 A"},
      // Empty lines and carriage returns, alone or before line feeds, count as the file has them.
      {"line breaks", "Test\r\n\r\n1\r5.431 5.431 5.431 90 90 90\n\n\n2.5\r\n0 0 1\n1 1\n1 1\n1 Si1 0 0 0 0.45 -1\n",
       kStructureFile, "Line 11: the atom \"Si1\" has a negative occupancy"},
      {"xyz nan", "3\nwater\n\nO 0 0 0\nH 0.96 0 0\nH nan 0 0\n", kXYZFile,
       "Line 6: the coordinates of atom # 3 are not finite numbers"},
      {"ems bytes", std::string("EMS\n1 2 3\n\x01\x02\x03\n"), kEMSFile,
       "Line 3: the file holds bytes that are not text; it is not an EMS structure file"},
      {"ems words", "Silicon\nno numbers here\n", kEMSFile, "The file holds no EMS structure records (no line of numbers)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    TStrandelDataRec r(c.text.c_str(), c.type);
    EXPECT_FALSE(r.valid);
    // Reading stops with a single message, so one damaged value must not set off further
    // complaints.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].startsWith(c.message)) << Messages()[0].toStdString();
  }

  // The list form names the element by its number.
  QList<QString> lines = QString::fromStdString(AtFile("1", "0 0 1", "2 1", kSiliconAtoms, "x,y,z\nx,y,w\n")).split('\n');
  ScriptedMessages().clear();
  TStrandelDataRec listed(lines, kStructureFile);
  EXPECT_FALSE(listed.valid);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].startsWith("Line 19: the symmetry operator \"x,y,w\"")) << Messages()[0].toStdString();
  ScriptedMessages().clear();
  TStrandelDataRec ems(QList<QString>{"random", "words"}, kEMSFile);
  EXPECT_FALSE(ems.valid);
}

// The line after the count is the comment even when it reads like an atom:
// "Frame 1 2.0 3.0" is no francium, and the last atom is kept.
TEST_F(StructureFileTest, XYZCommentLineThatLooksLikeAnAtom) {
  const std::string text = "3\nFrame 1 2.0 3.0\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n";
  TStrandelDataRec r(text.c_str(), kXYZFile);
  ASSERT_TRUE(r.valid);
  ASSERT_EQ(r.atomCount, 3);
  int hydrogens = 0;
  for (int i = 0; i < r.atomCount; ++i) {
    EXPECT_NE(r.atoms[i].atomicNumber, 87);
    hydrogens += r.atoms[i].atomicNumber == 1;
  }
  // Had the comment been taken as the first atom, the count of 3 would have been used up before
  // the last line and only one hydrogen would remain.
  EXPECT_EQ(hydrogens, 2);
  EXPECT_FLOAT_EQ(r.a, 0.96f + 0.24f + 4.0f);  // the box of the three real atoms
  QList<QString> lines = QString::fromStdString(text).split('\n');
  // Splitting at line feeds leaves an empty element after the last atom, which must be neither
  // counted nor refused.
  TStrandelDataRec listed(lines, kXYZFile);
  ASSERT_TRUE(listed.valid);
  EXPECT_EQ(listed.atomCount, 3);
  EXPECT_FLOAT_EQ(listed.a, r.a);
}
