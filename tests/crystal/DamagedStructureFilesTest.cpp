// Damaged structure files opened by name: each is refused, or opens with a
// warning, and the message names the line at fault; no atom is made up at the
// origin and no default cell stands in for a damaged one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "formats/AtomData.h"
#include "tests/common/TestSupport.h"

namespace {

// A ".at" file of silicon in P 1 around the given atom lines, operators and trailer.
std::string AtFile(const std::string& atomLines, int atoms, const std::string& operators, int operatorCount,
                   const std::string& trailer = "") {
  return "Silicon\n1\n5.431 5.431 5.431 90 90 90\n2\n0 0 1\n" + std::to_string(operatorCount) + " 1\n" +
         std::to_string(atoms) + " 1\n" + atomLines +
         "JEM2200 1.1000 20.00 0.3000 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.0000 0.010000 0 0.00 0.010000\n"
         "200\n0 0\n100\nNO\n-600\n1.5 0\n 0 0 0 0\n" +
         operators + trailer;
}

const char* const kTwoSilicon = "1 Si1 0.125 0.125 0.125 0.4 1\n1 Si2 0.625 0.625 0.625 0.4 1\n";

const char* const kCifHead =
    "data_x\n_cell_length_a 5.43\n_cell_length_b 5.43\n_cell_length_c 5.43\n_cell_angle_alpha 90\n"
    "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_IT_number 1\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";

// A PDB file of two atoms, the second line given.
std::string Pdb(const std::string& second) {
  return "CRYST1   10.000   10.000   10.000  90.00  90.00  90.00 P 1           1\n"
         "ATOM      1  O   HOH A   1       2.000   3.000   4.000  1.00  0.00           O\n" +
         second + "\nEND\n";
}
const std::string kOxygen = "ATOM      2  O   HOH A   2       5.000   6.000   7.000  1.00  0.00           O";

// The 1-based line of the text on which `marker` begins.
int LineOf(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

class DamagedStructureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool loaded = false;
    if (!loaded) LoadAtomData(), loaded = true;
    ScriptedMessages().clear();
  }
  QString Write(const QString& name, const std::string& text) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    return dir.filePath(name);
  }
  QTemporaryDir dir;
};

TEST_F(DamagedStructureFilesTest, EachIsRefusedOrWarnedWithItsLine) {
  // Bytes 1 to 127 in a scrambled order; the line of the first that is no text
  // (a control character other than tab, form feed and the line breaks).
  std::string random;
  for (int i = 0; i < 600; ++i) random += static_cast<char>((i * 7919 + 13) % 127 + 1);
  std::string randomMarker;
  {
    size_t bad = 0, lineStart = 0;
    for (; bad < random.size(); ++bad) {
      const unsigned char ch = static_cast<unsigned char>(random[bad]);
      if (ch == '\n' || (ch == '\r' && random[bad + 1] != '\n')) lineStart = bad + 1;
      else if ((ch < 0x20 && ch != '\t' && ch != '\f' && ch != '\r') || ch == 0x7f) break;
    }
    // Lone carriage returns end lines too: make them line feeds so that LineOf counts them.
    for (size_t k = 0; k + 1 < random.size(); ++k)
      if (random[k] == '\r' && random[k + 1] != '\n') random[k] = '\n';
    randomMarker = random.substr(lineStart, bad + 1 - lineStart);
  }
  const struct Case {
    const char* name;  // the file name gives the reader
    std::string text;
    std::string marker;  // text at the start of the line at fault
    bool opens;          // opens with a warning (else refused)
    int atoms;           // basis atoms of a crystal that opens
  } cases[] = {
      // The line-oriented CIF reader.
      {"cut-off last row.cif", std::string(kCifHead) + "Si1 Si 0.1 0.2 0.3\nSi2 Si 0.6 0.7", "Si2", false, 0},
      {"missing middle value.cif", std::string(kCifHead) + "Si1 Si 0.1 0.2\nSi2 Si 0.6 0.7 0.8\nO1 O 0.25 0.3 0.35\n",
       "Si1", false, 0},
      {"extra value.cif", std::string(kCifHead) + "Si1 Si 0.1 0.2 0.3\nSi2 Si 0.6 0.7 0.8 0.9\n", "Si2", false, 0},
      // PDB: the unreadable atom is left out, the others open.
      {"overflow.pdb", Pdb("ATOM      2  O   HOH A   2    ********   6.000   7.000  1.00  0.00           O"), "ATOM      2",
       true, 1},
      {"cut line.pdb", Pdb(kOxygen.substr(0, 44)), "ATOM      2", true, 1},
      {"nan.pdb", Pdb("ATOM      2  O   HOH A   2         nan   6.000   7.000  1.00  0.00           O"), "ATOM      2",
       true, 1},
      {"inf.pdb", Pdb("ATOM      2  O   HOH A   2       5.000     inf   7.000  1.00  0.00           O"), "ATOM      2",
       true, 1},
      // The structure file.
      {"operator.at", AtFile(kTwoSilicon, 2, "x,y,z\nq,r,s\n", 2), "q,r,s", false, 0},
      {"nan.at", AtFile("1 Si1 0.125 0.125 0.125 0.4 1\n1 Si2 nan 0.625 0.625 0.4 1\n", 2, "x,y,z\n", 1), "1 Si2",
       false, 0},
      {"negative occupancy.at", AtFile("1 Si1 0.125 0.125 0.125 0.4 1\n1 Si2 0.6 0.6 0.6 0.4 -0.5\n", 2, "x,y,z\n", 1),
       "1 Si2", false, 0},
      {"huge radius.at",
       AtFile("1 Si1 0.125 0.125 0.125 0.4 1 0.5 0.5 0.5 1e30\n1 Si2 0.6 0.6 0.6 0.4 1\n", 2, "x,y,z\n", 1), "1 Si1",
       false, 0},
      {"connector type.at",
       AtFile(kTwoSilicon, 2, "x,y,z\n", 1, "Annotations:\nTLineConnect:\t0 1 0,0,0\t1,1,1 99999 0 0 0.1 1.5\n"),
       "TLineConnect", true, 2},
      {"connector radius.at",
       AtFile(kTwoSilicon, 2, "x,y,z\n", 1, "Annotations:\nTLineConnect:\t0 1 0,0,0\t1,1,1 1 0 0 0.1 1e30\n"),
       "TLineConnect", true, 2},
      // XYZ: a non-finite coordinate.
      {"nan.xyz", "2\nwater\nO 0 0 0\nH nan 0 0\n", "H nan", false, 0},
      // EMS: random bytes, and text without a record.
      {"random.ems", random, randomMarker, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    std::unique_ptr<TCrystal> crystal(FromDocument(Write(c.name, c.text)));
    const std::vector<QString> messages = ScriptedMessages().messages();
    ASSERT_EQ(messages.size(), 1u);
    const int line = LineOf(c.text, c.marker);
    EXPECT_TRUE(messages[0].contains(QRegularExpression(QString("[Ll]ines? %1\\b").arg(line))))
        << "line " << line << ": " << messages[0].toStdString();
    EXPECT_EQ(crystal != nullptr, c.opens) << messages[0].toStdString();
    if (!crystal) continue;
    EXPECT_EQ(crystal->numBasisAtoms, c.atoms);
    EXPECT_NE(crystal->a, 4.0);  // not the default cell
    for (long i = 0; i < crystal->numBasisAtoms; ++i) {
      const TAtom& atom = crystal->basisAtoms[i];
      EXPECT_FALSE(atom.x == 0 && atom.y == 0 && atom.z == 0) << "atom " << i << " at the origin";
    }
  }
}

TEST_F(DamagedStructureFilesTest, AnEmsFileOfTextWithoutRecordsIsRefused) {
  EXPECT_EQ(FromDocument(Write("words.ems", "just some words\nand more words\n")), nullptr);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("no EMS structure records"));
  ScriptedMessages().clear();
  // A file of numbered lines still opens as the default record.
  std::unique_ptr<TCrystal> crystal(FromDocument(Write("cell.ems", "Silicon\n227\n5.431 5.431 5.431 90 90 90\n")));
  EXPECT_NE(crystal, nullptr);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(DamagedStructureFilesTest, AnXyzCommentThatLooksLikeAnAtomStaysTheComment) {
  const struct {
    const char* text;
    int atoms;
    int hydrogens;
  } cases[] = {
      {"3\nFrame 1 2.0 3.0\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n", 3, 2},  // no Fr, the last H kept
      {"3\n\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n", 3, 2},               // an empty comment
      {"2\nO 0 0 0\nH 0.96 0 0\n", 2, 1},                                  // no room for a comment
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedMessages().clear();
    std::unique_ptr<TCrystal> crystal(FromDocument(Write("water.xyz", c.text)));
    ASSERT_NE(crystal, nullptr);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    ASSERT_EQ(crystal->numBasisAtoms, c.atoms);
    int hydrogens = 0;
    for (long i = 0; i < crystal->numBasisAtoms; ++i) {
      EXPECT_NE(crystal->basisAtoms[i].atomicNumber, 87);  // francium
      hydrogens += crystal->basisAtoms[i].atomicNumber == 1;
    }
    EXPECT_EQ(hydrogens, c.hydrogens);
  }
}

}  // namespace
