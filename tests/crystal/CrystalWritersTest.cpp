// The structure-file, CIF and XYZ writers: the text of a known crystal against
// golden files, write -> read giving back cell, space group, operators and
// atoms, the path rules, and saves that fail without touching the old file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/TCrystalFromRecord.h"
#include "formats/AtomData.h"
#include "formats/CifImport.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/formats/CifFixtures.h"

using namespace crystaltest;

namespace {

// Crystals are saved into a temporary folder, and the tests then check the bytes on disk, the path
// the save call hands back and the messages shown to the user. The save calls may change the path
// they are given, so the file is read from that variable after the call. ReadStructureFile and
// ReadCif are small parsers kept apart from the program's own readers; both fill a ReadBack, which
// ExpectSameCrystal holds against the crystal in memory. ExpectGolden pins the exact text as well,
// since a tolerant parser would miss a change of layout. ScriptedMessages collects messages across
// calls, so a test that expects several indexes them in order.
const QString kData = TestDataDir("crystal") + "/";

// Silicon with an oxygen site of half occupancy and one of none (never written).
std::unique_ptr<TCrystal> KnownCrystal() {
  // Each row is atomic number, x, y, z, B and occupancy. The silicon row leaves the occupancy out
  // and is written as 1.00, so two of the three sites reach a file.
  auto crystal = MakeCrystal(Cell{5.4307, 5.4307, 5.4307, 90, 90, 90}, 227,
                             {{14, 0.125, 0.125, 0.125, 0.4}, {8, 0.5, 0.5, 0.5, 1.2, 0.5}, {6, 0.3, 0.1, 0.2, 0.5, 0.0}});
  crystal->SetName("Silicon test");
  // Only silicon gets a name. The oxygen stays without one, which lets the CIF test see both a
  // kept label and a numbered one.
  std::strcpy(crystal->basisAtoms[0].name, "1");
  return crystal;
}

// A file that cannot be opened gives the same empty array as an empty file; ExpectGolden counts on
// that to notice a missing golden file.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A final line break adds no empty last entry, so the size is the number of written lines. The XYZ
// test relies on this when it expects the atom count plus two.
std::vector<std::string> Lines(const QByteArray& text) {
  std::vector<std::string> out;
  std::istringstream in(text.toStdString());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// With QUARVEL_WRITE_GOLDEN=1 a missing golden file is written from the text.
void ExpectGolden(const QByteArray& text, const QString& golden) {
  QByteArray expected = Read(kData + golden);
  // An existing golden file that holds text is not overwritten, even with the variable set. To
  // take over a wanted change of format, delete the old file first and run again.
  if (expected.isEmpty() && qEnvironmentVariableIntValue("QUARVEL_WRITE_GOLDEN") == 1) {
    QDir().mkpath(kData);
    QFile out(kData + golden);
    if (out.open(QIODevice::WriteOnly)) out.write(text);
    // The comparison below then passes on the run that creates the file, unless the text itself
    // was empty.
    expected = text;
  }
  // A fatal assertion leaves only this helper, so the calling test goes on with its other checks.
  ASSERT_FALSE(expected.isEmpty()) << "missing golden file " << golden.toStdString();
  EXPECT_EQ(text.toStdString(), expected.toStdString());
}

// Common form for both file types. Lengths and angles stand as in the file, with angles in
// degrees, while TCrystal holds radians. Only ReadCif fills the label; a structure file joins
// symbol and name in one word, which lands in symbol.
struct ReadBack {
  int spaceGroup = 0;
  double cell[6] = {};
  std::vector<std::string> operators;
  struct Atom {
    std::string symbol, label;
    double x, y, z, debyeWaller, occupancy;
  };
  std::vector<Atom> atoms;
};

// The structure file's lines as the structure-file reader takes them.
ReadBack ReadStructureFile(const QByteArray& text) {
  ReadBack r;
  auto lines = Lines(text);
  size_t n = 1;
  r.spaceGroup = std::atoi(lines.at(n++).c_str());
  std::sscanf(lines.at(n++).c_str(), "%lf %lf %lf %lf %lf %lf", &r.cell[0], &r.cell[1], &r.cell[2], &r.cell[3],
              &r.cell[4], &r.cell[5]);
  n += 2;  // g-max, zone
  // atoi stops after the first number, so the further numbers on the operator and atom count lines
  // are ignored.
  int operators = std::atoi(lines.at(n++).c_str());
  int atoms = std::atoi(lines.at(n++).c_str());
  for (int i = 0; i < atoms; ++i) {
    int type;
    char name[64];
    ReadBack::Atom a;
    // The second word is symbol and name together, such as "Si1". The width 63 leaves room for the
    // terminating zero in the 64-byte buffer.
    std::sscanf(lines.at(n++).c_str(), "%d %63s %lf %lf %lf %lf %lf", &type, name, &a.x, &a.y, &a.z, &a.debyeWaller,
                &a.occupancy);
    a.symbol = name;
    r.atoms.push_back(a);
  }
  // Eight lines lie between the last atom and the first operator. With two atoms n is 7 + 2 = 9
  // here, so the operators begin at index 17. A line added to the microscope block must be counted
  // here too.
  n += 1 + 1 + 1 + 1 + 1 + 1 + 2;  // microscope .. defocus, aperture and optic-axis lines
  for (int k = 0; k < operators; ++k) r.operators.push_back(lines.at(n++));
  return r;
}

// Lines are recognised by their shape alone, without following the loop headers. It suits the
// layout our writer produces and is no general CIF parser.
ReadBack ReadCif(const QByteArray& text) {
  ReadBack r;
  auto lines = Lines(text);
  const char* cellTags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    // The tab after the tag is part of the match, so the whole tag must agree, and atof then skips
    // it as white space.
    for (int k = 0; k < 6; ++k)
      if (line.rfind(std::string(cellTags[k]) + "\t", 0) == 0) r.cell[k] = std::atof(line.c_str() + std::strlen(cellTags[k]));
    // 27 is the length of the tag; atoi skips the white space that follows it.
    if (line.rfind("_symmetry_Int_Tables_number", 0) == 0) r.spaceGroup = std::atoi(line.c_str() + 27);
    char quoted[128];
    int id;
    // An operator row is a number and a quoted text, such as 1 'x,y,z'. The quotes are dropped so
    // that the text compares directly with symopTexts. Atom rows start with a letter and fail at
    // the number.
    if (std::sscanf(line.c_str(), "%d '%127[^']'", &id, quoted) == 2) r.operators.push_back(quoted);
    char label[32], symbol[16];
    ReadBack::Atom a;
    double u;
    // All seven values and the literal word Uiso must be there. A row with "?" for its
    // displacement, or from a file without that column, is therefore not collected.
    if (std::sscanf(line.c_str(), "%31s %15s %lf %lf %lf %lf Uiso %lf", label, symbol, &a.x, &a.y, &a.z, &u,
                    &a.occupancy) == 7) {
      a.symbol = symbol;
      a.label = label;
      // B = 8 pi^2 U, and 8 pi^2 is about 78.96. U has six decimals, so rounding shifts B by at
      // most 0.0000005 * 78.96, about 0.00004, which stays inside the 1e-4 allowed in
      // ExpectSameCrystal.
      a.debyeWaller = u * 8 * M_PI * M_PI;
      r.atoms.push_back(a);
    }
  }
  return r;
}

// Set labelsInSymbol for a structure file, where silicon reads back as "Si1", and clear it for a
// CIF, which has a symbol column of its own and gives "Si".
void ExpectSameCrystal(const ReadBack& r, const TCrystal& crystal, bool labelsInSymbol) {
  EXPECT_EQ(r.spaceGroup, crystal.spaceGroup);
  EXPECT_NEAR(r.cell[0], crystal.a, 1e-4);
  EXPECT_NEAR(r.cell[1], crystal.b, 1e-4);
  EXPECT_NEAR(r.cell[2], crystal.c, 1e-4);
  EXPECT_NEAR(r.cell[3], crystal.alpha * 180 / M_PI, 1e-2);
  EXPECT_NEAR(r.cell[4], crystal.beta * 180 / M_PI, 1e-2);
  EXPECT_NEAR(r.cell[5], crystal.gamma * 180 / M_PI, 1e-2);
  // The sizes must agree before the loop below indexes both lists with the same k.
  ASSERT_EQ(r.operators.size(), static_cast<size_t>(crystal.numSymops));
  for (int k = 0; k < crystal.numSymops; ++k) EXPECT_EQ(r.operators[k], crystal.symopTexts[k]);
  size_t next = 0;
  for (long i = 0; i < crystal.numBasisAtoms; ++i) {
    const TAtom& atom = crystal.basisAtoms[i];
    // Sites without occupancy are not in the file, so next moves on only for written atoms. The
    // atoms must come in basis order, since they are paired by position and not by name.
    if (!(atom.occupancy > 0)) continue;
    ASSERT_LT(next, r.atoms.size());
    const ReadBack::Atom& got = r.atoms[next++];
    EXPECT_EQ(got.symbol, std::string(atom.symbol) + (labelsInSymbol ? atom.name : ""));
    EXPECT_NEAR(got.x, atom.x, 1e-6);
    EXPECT_NEAR(got.y, atom.y, 1e-6);
    EXPECT_NEAR(got.z, atom.z, 1e-6);
    EXPECT_NEAR(got.debyeWaller, atom.debyeWaller, 1e-4);
    // The CIF writer gives occupancy two decimals, hence the wider tolerance.
    EXPECT_NEAR(got.occupancy, atom.occupancy, 1e-2);
  }
  // Catches surplus atoms in the file, which the loop alone would not notice.
  EXPECT_EQ(next, r.atoms.size());
}

TEST(CrystalWriters, StructureFileMatchesGoldenAndReadsBack) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  QString path = dir.filePath("silicon");
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  // The save call takes the path by reference and adds the suffix, so the caller learns the name
  // really used.
  EXPECT_EQ(path, dir.filePath("silicon.at"));
  const QByteArray text = Read(path);
  ExpectGolden(text, "silicon.at");
  ExpectSameCrystal(ReadStructureFile(text), *crystal, true);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(CrystalWriters, StructureFileWritesTheCrystalsOwnMicroscopeBlock) {
  auto first = KnownCrystal();
  auto second = KnownCrystal();
  auto* record = new TStrandelDataRec;
  std::strcpy(record->microscopeName, "JEM2100");
  record->voltage = 200.0f;
  record->gMax = 1.5f;
  record->zoneAxis[0] = 1;
  record->zoneAxis[1] = 1;
  record->zoneAxis[2] = 0;
  record->laueCircleCentre[0] = 0.25f;
  record->thickness[0] = 50;
  record->thickness[1] = 150;
  record->thickness[2] = 10;
  record->defocus[0] = -600;
  record->defocus[1] = -600;
  record->defocus[2] = 20;  // a step with equal ends: still three values
  // The crystal owns the record from here on, so the test must not delete it.
  first->structureRecord.reset(record);
  QTemporaryDir dir;
  QString withRecord = dir.filePath("a.at"), without = dir.filePath("b.at");
  // The crystal with its own record is saved first, so settings carried over into the next save
  // would show up in b.
  ASSERT_TRUE(first->SaveAsStructureFile(withRecord));
  ASSERT_TRUE(second->SaveAsStructureFile(without));
  auto a = Lines(Read(withRecord)), b = Lines(Read(without));
  const size_t microscope = 7 + 2;  // seven header lines and the two atoms written
  EXPECT_EQ(a[3], "1.5");
  EXPECT_EQ(a[4], "1 1 0");
  // rfind with position 0 tests for a prefix, and the blank after the name makes sure that the
  // whole word matches.
  EXPECT_EQ(a[microscope].rfind("JEM2100 ", 0), 0u) << a[microscope];
  EXPECT_EQ(a[microscope + 1], "200.000000");
  EXPECT_EQ(a[microscope + 2], "0.25 0.0");
  // A range is written as start, end and step joined by commas. The default thickness further down
  // is a single value, "100.00".
  EXPECT_EQ(a[microscope + 3], "50.000000,150.000000,10.000000");
  EXPECT_EQ(a[microscope + 5], "-600.000000,-600.000000,20.000000");
  // The other crystal keeps the defaults.
  EXPECT_EQ(b[3], "2.0");
  EXPECT_EQ(b[4], "0 0 1");
  EXPECT_EQ(b[microscope].rfind("CM300 ", 0), 0u);
  EXPECT_EQ(b[microscope + 2], "0.0 0.0");
  EXPECT_EQ(b[microscope + 3], "100.00");
}

TEST(CrystalWriters, EditedViewWritesTheCellAtomsInP1) {
  auto crystal = KnownCrystal();
  // With this flag set the writer takes the atoms from viewAtoms instead of the basis atoms. They
  // already fill the cell, so the file must say space group 1 with the identity as its one
  // operator; keeping group 227 would multiply them again.
  crystal->viewAtomsEdited = true;
  QTemporaryDir dir;
  QString path = dir.filePath("edited.at");
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  auto lines = Lines(Read(path));
  EXPECT_EQ(lines[1], "1");
  EXPECT_EQ(lines[5], "1 1 0");
  int written = 0;
  // The comparison adds 0 or 1, counting the atoms that have some occupancy, as the writer leaves
  // out the rest.
  for (int i = 0; i < crystal->numAtoms; ++i) written += crystal->viewAtoms[i].occupancy > 0;
  EXPECT_EQ(lines[6], std::to_string(written) + " " + std::to_string(crystal->atomTypeCount));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "x,y,z"), lines.end());
}

TEST(CrystalWriters, CifMatchesGoldenWithUFromBAndElementTypeSymbols) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  QString path = dir.filePath("silicon.txt");
  ASSERT_TRUE(crystal->SaveAsCIFFile(path));
  // The CIF writer replaces a foreign suffix, here .txt, where the structure-file writer would
  // keep it.
  EXPECT_EQ(path, dir.filePath("silicon.cif"));
  const QByteArray text = Read(path);
  ExpectGolden(text, "silicon.cif");
  // "Silicon test": a block name has no blank, so it becomes "_".
  EXPECT_TRUE(text.startsWith("data_Silicon_test\n\n"));
  ReadBack r = ReadCif(text);
  ExpectSameCrystal(r, *crystal, false);
  // B = 0.4 A^2 is U = 0.4 / (8 pi^2) = 0.005066 A^2.
  EXPECT_TRUE(text.contains("\nSi1  Si  0.125000  0.125000  0.125000  0.005066  Uiso  1.00\n"));
  // The name the atom keeps makes its label; one without gets the next number.
  ASSERT_EQ(r.atoms.size(), 2u);
  EXPECT_EQ(r.atoms[0].label, "Si1");
  EXPECT_EQ(r.atoms[1].label, "O1");
}

// A CIF read from a file and written back keeps its labels, a block name made
// of the file's name, its group and cell and what the file said of its source,
// and reads back through both CIF readers to the same atoms.
TEST(CrystalWriters, CifReadAndWrittenBackKeepsWhatTheFileHeld) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QString::fromUtf8("Rutil \u00e9 \u00fc \u03a9mega.cif"));
  {
    // The inner block closes the file, and so flushes it, before FromDocument opens it by name.
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kRutileCod);
  }
  std::unique_ptr<TCrystal> crystal(FromDocument(source));
  ASSERT_TRUE(crystal);
  QString path = dir.filePath("saved.cif");
  ASSERT_TRUE(crystal->SaveAsCIFFile(path));
  const QByteArray text = Read(path);
  // The blank becomes "_" while the accented and Greek letters stay as UTF-8, and the suffix is
  // dropped. CIF 1.1 allows only ASCII, so this text opens with the CIF 2.0 line; the silicon
  // file, with its plain name, starts straight at data_.
  EXPECT_TRUE(text.startsWith("#\\#CIF_2.0\ndata_Rutil_\xc3\xa9_\xc3\xbc_\xce\xa9mega\n\n")) << text.left(60).toStdString();
  // The second entry lies inside a semicolon-delimited text field. Its lines look like a tag and a
  // loop, but must be carried over as prose.
  for (const char* kept : {"_publ_author_name\n'Burdett, J. K.'\n'Hughbanks, T.'\n",
                           "\n at 15 and 295 K\n_atom_site_label this line is prose, not a tag\nloop_\n;\n",
                           "_journal_name_full               'Journal of the American Chemical Society'\n",
                           "_symmetry_space_group_name_H-M\t'P 42/m n m'\n_symmetry_Int_Tables_number\t136\n",
                           "_cell_length_a\t4.5937\n", "_cell_length_c\t2.9587\n",
                           // U as the file gave it: 0.00380 and 0.00510 A^2.
                           "\nTi1  Ti  0.000000  0.000000  0.000000  0.003800  Uiso  1.00\n",
                           "\nO1  O  0.304780  0.304780  0.000000  0.005100  Uiso  1.00\n"})
    EXPECT_TRUE(text.contains(kept)) << kept;
  EXPECT_FALSE(text.contains("_chemical_formula_sum"));  // the structure's own, not its source's
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  // Both readers give the same atoms back: element, label, position, B, occupancy.
  auto expectSame = [&](const TCrystal& back, const char* road) {
    SCOPED_TRACE(road);
    EXPECT_EQ(back.spaceGroup, 136);
    EXPECT_NEAR(back.a, 4.5937, 1e-4);
    EXPECT_NEAR(back.c, 2.9587, 1e-4);
    EXPECT_EQ(back.numAtoms, 6);  // Ti 2a + O 4f
    ASSERT_EQ(back.numBasisAtoms, crystal->numBasisAtoms);
    for (long i = 0; i < crystal->numBasisAtoms; ++i) {
      const TAtom& want = crystal->basisAtoms[i];
      const TAtom* got = nullptr;
      // Atoms are paired by symbol and name, so a reader may return them in another order. The
      // name alone would not do, as Ti1 and O1 both have the name "1".
      for (long k = 0; k < back.numBasisAtoms; ++k)
        if (back.basisAtoms[k].symbol == want.symbol && std::strcmp(back.basisAtoms[k].name, want.name) == 0)
          got = &back.basisAtoms[k];
      ASSERT_NE(got, nullptr) << want.symbol << want.name;
      EXPECT_STREQ(got->name, "1");
      EXPECT_NEAR(got->x, want.x, 1e-6);
      EXPECT_NEAR(got->y, want.y, 1e-6);
      EXPECT_NEAR(got->z, want.z, 1e-6);
      EXPECT_NEAR(got->debyeWaller, want.debyeWaller, 1e-4);
      EXPECT_TRUE(got->debyeWallerGiven);
      EXPECT_NEAR(got->occupancy, want.occupancy, 1e-6);
    }
  };
  std::unique_ptr<TCrystal> lineRoad(TCrystalStructureData(path).createCrystal());
  ASSERT_TRUE(lineRoad);
  expectSame(*lineRoad, "line reader");
  EXPECT_EQ(lineRoad->cifDescription, crystal->cifDescription);
  SetCifDictionaryFolder(QString::fromLatin1(QUARVEL_CIF_DICT_DIR));
  TStrandelDataRec record(path, kCIFFile);
  ASSERT_TRUE(record.valid) << (ScriptedMessages().messages().empty() ? std::string()
                                                                       : ScriptedMessages().messages()[0].toStdString());
  // The record is declared before the crystal and so outlives it, as locals are destroyed in
  // reverse order.
  TCrystal importRoad(&record);
  expectSame(importRoad, "CIF import");
}

// The writer gives a displacement only where the crystal holds one: none read,
// no column; some read, "?" for the others.
TEST(CrystalWriters, CifWritesNoDisplacementTheFileDidNotGive) {
  const char* const cell = "_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n_cell_angle_alpha 90\n"
                           "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_Int_Tables_number 225\n";
  const struct {
    const char* what;
    QByteArray sites;
    bool column;
    const char* rows[2];
  } cases[] = {
      {"no displacement",
       "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nNa1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n",
       false,
       {"\nNa1  Na  0.000000  0.000000  0.000000  1.00\n", "\nCl1  Cl  0.500000  0.500000  0.500000  1.00\n"}},
      {"one of two",
       "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\nNa1 Na 0 0 0 0.0125\nCl1 Cl 0.5 0.5 0.5 ?\n",
       true,
       {"\nNa1  Na  0.000000  0.000000  0.000000  0.012500  Uiso  1.00\n",
        "\nCl1  Cl  0.500000  0.500000  0.500000  ?  ?  1.00\n"}},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The text is parsed from memory here; only the written file goes through the folder.
    std::unique_ptr<TCrystal> crystal(
        TCrystalStructureData(QByteArray("data_rocksalt\n") + cell + c.sites, "rocksalt.cif").createCrystal());
    ASSERT_TRUE(crystal);
    QString path = dir.filePath("rocksalt.cif");
    // The second case saves over the file of the first, so an existing target is replaced on
    // success.
    ASSERT_TRUE(crystal->SaveAsCIFFile(path));
    const QByteArray text = Read(path);
    EXPECT_EQ(text.contains("_atom_site_U_iso_or_equiv"), c.column);
    EXPECT_FALSE(text.contains("0.006333"));  // B = 0.5, the default, as U
    for (const char* row : c.rows) EXPECT_TRUE(text.contains(row)) << row << "\n" << text.toStdString();
    std::unique_ptr<TCrystal> back(TCrystalStructureData(path).createCrystal());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->numBasisAtoms, 2);
    // A "?" must come back as not given, and must not turn into a default value that then looks as
    // if it had been measured.
    for (long i = 0; i < 2; ++i)
      EXPECT_EQ(back->basisAtoms[i].debyeWallerGiven, crystal->basisAtoms[i].debyeWallerGiven) << i;
  }
}

// Labels stay unique: a repeated or missing name takes the next free number.
TEST(CrystalWriters, CifLabelsAreUnique) {
  auto crystal = MakeCrystal(Cell{4, 4, 4, 90, 90, 90}, 1,
                             {{14, 0.1, 0, 0, 0.4}, {14, 0.2, 0, 0, 0.4}, {14, 0.3, 0, 0, 0.4}, {14, 0.4, 0, 0, 0.4},
                              {8, 0.5, 0, 0, 0.4}});
  // Numbers run per element. The first "1" gives Si1, the repeated one moves on to Si2, the empty
  // name takes Si3 and "a" is kept as Sia. Oxygen counts for itself and starts at O1.
  const char* names[] = {"1", "1", "", "a", ""};
  for (int i = 0; i < 5; ++i) std::strcpy(crystal->basisAtoms[i].name, names[i]);
  QTemporaryDir dir;
  QString path = dir.filePath("labels.cif");
  ASSERT_TRUE(crystal->SaveAsCIFFile(path));
  ReadBack r = ReadCif(Read(path));
  std::vector<std::string> labels;
  for (const auto& a : r.atoms) labels.push_back(a.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Si1", "Si2", "Si3", "Sia", "O1"}));
}

TEST(CrystalWriters, XyzMatchesGoldenAndHoldsTheShownAtoms) {
  auto crystal = KnownCrystal();
  crystal->UpdateViewAtoms();  // view positions in the crystal's own cell
  // Every screen atom sits where its cell position puts it (the [001] view of
  // a cube is unrotated): view = Cartesian of the block position.
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    EXPECT_NEAR(s.viewX, s.atom.x * 5.4307, 1e-4);
    EXPECT_NEAR(s.viewY, s.atom.y * 5.4307, 1e-4);
    EXPECT_NEAR(s.viewZ, s.atom.z * 5.4307, 1e-4);
  }
  QTemporaryDir dir;
  QString path = dir.filePath("silicon.XYZ");
  ASSERT_TRUE(crystal->SaveAsXYZFile(path));
  // The writer accepts its own suffix in any letter case and leaves it as typed.
  EXPECT_EQ(path, dir.filePath("silicon.XYZ"));
  const QByteArray text = Read(path);
  ExpectGolden(text, "silicon.xyz");
  auto lines = Lines(text);
  EXPECT_EQ(lines[0], std::to_string(crystal->screenAtomCount));
  // The comment line keeps the blank in the name, unlike a CIF block name.
  EXPECT_EQ(lines[1], "Silicon test");
  EXPECT_EQ(lines.size(), static_cast<size_t>(crystal->screenAtomCount) + 2);
}

TEST(CrystalWriters, PathRules) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  // A folder with a suffix in its name: the rule must look at the file name only, so "x.at/inner"
  // still needs ".at" added.
  ASSERT_TRUE(QDir(dir.path()).mkdir("x.at"));
  struct Case {
    QString in, out;
    int writer;  // 0 structure file, 1 CIF, 2 XYZ
  };
  // The structure-file writer keeps a foreign suffix (s.txt) but puts its own in lower case (s.AT
  // becomes s.at). The CIF and XYZ writers do the reverse: c.CIF stays, and c.txt becomes c.cif.
  const std::vector<Case> cases = {
      {"s", "s.at", 0},           {"s.AT", "s.at", 0},     {"s.txt", "s.txt", 0},
      {"x.at/inner", "x.at/inner.at", 0},
      {"c", "c.cif", 1},          {"c.CIF", "c.CIF", 1},   {"c.txt", "c.cif", 1},
      {"v", "v.xyz", 2},          {"v.Xyz", "v.Xyz", 2},   {"v.at", "v.xyz", 2},
  };
  for (const Case& k : cases) {
    // A fresh path for each case, because the save call changes it.
    QString path = dir.filePath(k.in);
    bool ok = k.writer == 0 ? crystal->SaveAsStructureFile(path)
                            : k.writer == 1 ? crystal->SaveAsCIFFile(path) : crystal->SaveAsXYZFile(path);
    EXPECT_TRUE(ok) << k.in.toStdString();
    EXPECT_EQ(path, dir.filePath(k.out));
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  }
}

TEST(CrystalWriters, SavePicksTheWriterByTheSuffixItself) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  crystal->hasFile = true;
  crystal->fileInfo = QFileInfo(dir.filePath("s.cif"));
  ASSERT_TRUE(crystal->SaveToOwnFile());
  EXPECT_TRUE(Read(dir.filePath("s.cif")).startsWith("data_Silicon_test\n"));
  crystal->fileInfo = QFileInfo(dir.filePath("s.dat"));  // contains "at" but is not ".at"
  // A suffix that belongs to no writer is refused before anything is created, with one message
  // that names the file.
  EXPECT_FALSE(crystal->SaveToOwnFile());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("s.dat")));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("s.dat"));
  // Without a file of its own the crystal has nowhere to save to, even though fileInfo still holds
  // a path.
  crystal->hasFile = false;
  EXPECT_FALSE(crystal->SaveToOwnFile());
}

TEST(CrystalWriters, FailedSaveKeepsTheOldFileAndTellsTheUser) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  // A folder that does not exist.
  QString missing = dir.filePath("no/such/folder/s.at");
  EXPECT_FALSE(crystal->SaveAsStructureFile(missing));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].startsWith("Unable to save the file \"s.at\": the folder \""))
      << ScriptedMessages().messages()[0].toStdString();
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("/no/such/folder\" does not exist"));
  // A target that cannot be replaced (a folder of that name): it stays as it was.
  QString folder = dir.filePath("taken.cif");
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.cif"));
  // The folder is given some content, so that removing or replacing it would be noticed below.
  ASSERT_TRUE(QDir(folder).mkdir("inside"));
  EXPECT_FALSE(crystal->SaveAsCIFFile(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
  // The message from the first failed save is still in the list, so the new one is at index 1.
  ASSERT_EQ(ScriptedMessages().messages().size(), 2u);
  EXPECT_TRUE(ScriptedMessages().messages()[1].startsWith(
      "Unable to save the file \"taken.cif\": a folder of that name is in the way"));
  // No temporary file is left behind.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
