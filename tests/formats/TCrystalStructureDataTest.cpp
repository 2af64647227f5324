// The line-oriented CIF reader: real files, the symmetry-operation text, the
// space group and formula, element symbols, refusals and bounds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <string>
#include <sys/stat.h>

#include "formats/TCrystalStructureData.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifFixtures.h"

// Feeds the CIF reader with text built in memory, shared fixtures and files on disk, then checks
// the public fields it fills. Construction does the parsing, so a test builds a record and looks
// at its cell, sites, operations and message straight away. A refused file shows as an empty
// filePath together with an errorMessage, while fields read before the refusal may still hold
// values. Messages name line numbers, so the layout of SimpleCif and kAtomLoop is part of the
// expected results. The later tests call the text helpers directly or fill an empty record by
// hand.
TScriptedMessages& ScriptedMessages();

namespace {

// The text is parsed from memory; "test.cif" is handed over as its name and no such file has to
// exist.
TCrystalStructureData Read(const char* text) { return TCrystalStructureData(QByteArray(text), "test.cif"); }

// A minimal valid file around an atom loop and optional extra lines.
QByteArray SimpleCif(const QString& extra, const QString& atoms) {
  return QString("data_t\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
                 "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n%1\n%2")
      .arg(extra, atoms)
      .toUtf8();
}

const char* const kAtomLoop =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n";

}  // namespace

// ---- real files

TEST(CifReader, RealFilesGiveTheirCellGroupAndSites) {
  for (const CifFixture& f : kCifFixtures) {
    SCOPED_TRACE(f.name);
    TCrystalStructureData data = Read(f.text);
    ASSERT_TRUE(data.isValid()) << data.errorMessage().toStdString();
    EXPECT_EQ(data.spaceGroupNumber, f.spaceGroup);
    EXPECT_NEAR(data.unitCell.a, f.a, 1e-9);
    EXPECT_NEAR(data.unitCell.b, f.b, 1e-9);
    EXPECT_NEAR(data.unitCell.c, f.c, 1e-9);
    EXPECT_NEAR(data.unitCell.alpha, f.alpha, 1e-9);
    EXPECT_NEAR(data.unitCell.beta, f.beta, 1e-9);
    EXPECT_NEAR(data.unitCell.gamma, f.gamma, 1e-9);
    EXPECT_EQ(data.basisAtoms.size(), f.basisSites);
    // A fixture whose site matched no element would be listed here even though its cell and site
    // count were right.
    EXPECT_TRUE(data.unknownElementLabels().isEmpty());
  }
}

TEST(CifReader, OperatorCountsFollowTheGroupAndSetting) {
  // Rutile lists 16; spinel F d -3 m has 192; silicon's Hall symbol too; calcite
  // on hexagonal axes 36; corundum on rhombohedral axes 12; ethane P 21/n 4.
  struct Case {
    const char* text;
    int operations;
  } cases[] = {{kRutileCod, 16}, {kZincOxideIcsd, 12}, {kSpinelOrigin2, 192}, {kSiliconHallOnly, 192},
               {kRockSaltNumberOnly, 192}, {kCalciteHexagonal, 36}, {kCorundumRhombohedral, 12},
               {kEthaneHydrogens, 4}};
  // The counts include lattice centring. Spinel has 48 operations times 4 lattice points of the F
  // cell, 192; calcite on hexagonal axes has 12 times 3, 36; corundum on rhombohedral axes needs
  // no centring and stays at 12.
  for (const Case& c : cases) EXPECT_EQ(Read(c.text).symmetryOperations.size(), c.operations) << c.text;
}

TEST(CifReader, OriginChoiceTwoPutsTheSpinelOriginOnTheInversionCentre) {
  // In origin choice 2 the inversion -x,-y,-z is an operation; in choice 1 it
  // carries the translation 1/4,1/4,1/4.
  TCrystalStructureData data = Read(kSpinelOrigin2);
  bool pureInversion = false;
  // The diagonal is enough to know the inversion: on cubic axes a row of a rotation has one entry
  // that is not zero, so three times -1 on the diagonal leaves zeros elsewhere. The translation
  // must be zero as well, or the choice 1 form with 1/4,1/4,1/4 would pass.
  for (const SymmetryOperation& op : data.symmetryOperations)
    if (op.rotation[0][0] == -1 && op.rotation[1][1] == -1 && op.rotation[2][2] == -1 && op.translation.isNull())
      pureInversion = true;
  EXPECT_TRUE(pureInversion);
}

TEST(CifReader, UncertaintiesTypeSymbolsAndDisplacementFactors) {
  TCrystalStructureData rutile = Read(kRutileCod);
  // Stops the test here if a site is missing, since the next lines index the second one.
  ASSERT_EQ(rutile.basisAtoms.size(), 2);
  EXPECT_DOUBLE_EQ(rutile.basisAtoms[1].x, 0.30478);
  // U = 0.0051 A^2 is B = 8 pi^2 U = 0.4027 A^2.
  EXPECT_NEAR(rutile.basisAtoms[1].debyeWaller, 8 * M_PI * M_PI * 0.0051, 1e-9);
  // A check of the formula by number: 8 pi^2 is 78.957, times 0.0051 gives 0.40268, which is
  // within 1e-4 of the rounded 0.4027.
  EXPECT_NEAR(rutile.basisAtoms[1].debyeWaller, 0.4027, 1e-4);

  TCrystalStructureData zincite = Read(kZincOxideIcsd);
  ASSERT_EQ(zincite.basisAtoms.size(), 2);
  // The symbol keeps its charge as written; the lookup on the next line is what sets "2+" aside
  // and finds 30.
  EXPECT_EQ(zincite.basisAtoms[0].typeSymbol, "Zn2+");
  EXPECT_EQ(TCrystalStructureData::AtomicNumberOfTypeSymbol("Zn2+"), 30);
  EXPECT_DOUBLE_EQ(zincite.basisAtoms[0].debyeWaller, 0.52);  // B is kept as given
  EXPECT_DOUBLE_EQ(zincite.basisAtoms[1].z, 0.3819);
  EXPECT_DOUBLE_EQ(zincite.basisAtoms[1].occupancy, 1.0);
  EXPECT_EQ(zincite.chemicalFormula, "'Zn");  // only the first word of a quoted formula
}

TEST(CifReader, FormulaTakesTheFirstWordOfTheStructuralLine) {
  EXPECT_EQ(Read(kSpinelOrigin2).chemicalFormula, "'Al2");
  // The structural tag stands without a value, so the formula has to come from the sum line and
  // must not swallow the next tag as its text.
  TCrystalStructureData d(SimpleCif("_chemical_formula_structural\n_chemical_formula_sum CaTiO3", ""), "f");
  EXPECT_EQ(d.chemicalFormula, "CaTiO3");
}

// With no type-symbol column the element is taken from the label: "O12" gives O and "C10" gives C,
// the digits being dropped. "Q1" matches no element, so its site is kept with an empty symbol and
// its label is listed for the caller.
TEST(CifReader, LabelsGiveTheirElementAndUnknownOnesAreReported) {
  TCrystalStructureData d(SimpleCif("_symmetry_Int_Tables_number 1",
                                    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                    "_atom_site_fract_z\nO12 0 0 0\nC10 0.5 0.5 0.5\nQ1 0.2 0.2 0.2\n"
                                    "Fe1 0.1 0.1 0.1\n"),
                          "f");
  ASSERT_EQ(d.basisAtoms.size(), 4);
  EXPECT_EQ(d.basisAtoms[0].typeSymbol, "O");
  EXPECT_EQ(d.basisAtoms[1].typeSymbol, "C");
  EXPECT_EQ(d.basisAtoms[2].typeSymbol, "");  // never a guessed copper
  EXPECT_EQ(d.basisAtoms[3].typeSymbol, "Fe");
  EXPECT_EQ(d.unknownElementLabels(), QStringList{"Q1"});
}

TEST(CifReader, TypeSymbolsNeverFallBackToAWrongElement) {
  // -1 means no element. "Ow" reads as oxygen, 8, but "Np" must give -1 and not fall back to
  // nitrogen's 7, and "D" counts as hydrogen, 1. Case does not matter here: "CA" and "Ca" are both
  // 20, whereas the label "CA1" gives C in extractElementSymbol.
  struct Case {
    const char* symbol;
    int Z;
  } cases[] = {{"O2-", 8}, {"CA", 20}, {"Ca", 20}, {"Si4+", 14}, {"Np", -1}, {"Du", -1},
               {"X", -1},  {"Lp", -1}, {"D", 1},   {"Cl1-", 17}, {"Ow", 8},  {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(TCrystalStructureData::AtomicNumberOfTypeSymbol(c.symbol), c.Z) << c.symbol;
}

TEST(CifReader, CartesianCoordinatesAreCentredInTheCell) {
  TCrystalStructureData d(SimpleCif("", "loop_\n_atom_site_label\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n"
                                        "_atom_site_Cartn_z\nC1 1 1 1\nC2 2 3 1\n"),
                          "f");
  ASSERT_TRUE(d.isValid());
  // 1 is the kind set for Cartn_ columns; the coordinates stored below are nevertheless fractions
  // of the cell.
  EXPECT_EQ(d.coordinateKind, 1);
  // A position is divided by the edge and then moved so that the middle of the sites lies at 0.5.
  // In x the sites are at 1 and 2, middle 1.5: 0.25 + 0.5 - 0.375 = 0.375. In y they are at 1 and
  // 3, middle 2, so the second gets 0.75 + 0.5 - 0.5 = 0.75. In z both are at 1 and land on 0.5.
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].x, 1 / 4.0 + 0.5 - 1.5 / 4);
  EXPECT_DOUBLE_EQ(d.basisAtoms[1].y, 3 / 4.0 + 0.5 - 2.0 / 4);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].z, 0.5);
}

TEST(CifReader, RowsSplitOverLinesAndQuotedValuesAreRead) {
  // The first row is spread over three lines and is complete at its fifth value, 0.3. The quoted
  // 'Ca 1' counts as one value despite its blank, and the quotes are not kept in the label.
  TCrystalStructureData d(SimpleCif("", QString(kAtomLoop) + "'Ca 1' Ca\n 0.1 0.2\n0.3\nO1 O 0 0 0.5\n"), "f");
  ASSERT_EQ(d.basisAtoms.size(), 2);
  EXPECT_EQ(d.basisAtoms[0].label, "Ca 1");
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].z, 0.3);
  EXPECT_DOUBLE_EQ(d.basisAtoms[1].z, 0.5);
}

TEST(CifReader, TagsWithAPeriodReadLikeTheirUnderscoreForms) {
  TCrystalStructureData d(QByteArray("data_x\n_cell.length_a 5.1\n_cell.length_b 5.2\n_cell.length_c 5.3\n"
                                     "_space_group.IT_number 2\nloop_\n_atom_site.label\n_atom_site.type_symbol\n"
                                     "_atom_site.fract_x\n_atom_site.fract_y\n_atom_site.fract_z\nFe1 Fe 0.1 0.2 0.3\n"),
                          "f");
  ASSERT_TRUE(d.isValid()) << d.errorMessage().toStdString();
  EXPECT_DOUBLE_EQ(d.unitCell.b, 5.2);
  EXPECT_EQ(d.spaceGroupNumber, 2);
  // The file lists no operations; these two, the identity and the inversion, come from group
  // number 2.
  EXPECT_EQ(d.symmetryOperations.size(), 2);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].z, 0.3);
}

TEST(CifReader, OfSeveralDataBlocksTheFirstStructureIsRead) {
  // A publication block, then two structures: only the first structure counts.
  QByteArray text = QByteArray("data_global\n_journal_name_full 'Acta Cryst.'\n_cell_length_a 99\n") +
                    kZincOxideIcsd + kRutileCod;
  TCrystalStructureData d(text, "f");
  ASSERT_TRUE(d.isValid());
  EXPECT_EQ(d.spaceGroupNumber, 186);
  EXPECT_DOUBLE_EQ(d.unitCell.a, 3.2498);
  EXPECT_EQ(d.basisAtoms.size(), 2);
  EXPECT_EQ(d.symmetryOperations.size(), 12);
}

// Numbers in atom rows take a quick path; every value must still read as the
// general C-locale conversion reads it (uncertainty cut off; no number, or no
// finite one, is the fallback).
TEST(CifReader, RowNumbersReadAsTheGeneralConversionReadsThem) {
  const char* values[] = {"0.30478(5)", "+0.25", "-1.5e-2", ".5", "5.", "1e400", "1e-400", "?", ".", "0x10",
                          "1,5", "inf", "-nan", "1_0", "+-1", "2.5E+1(12)", "0.000000000000000000012345",
                          "\u0663", "12345678901234567890123456789012345678901234567890123456789012345678901.5",
                          // 63 and 64 characters before the uncertainty; a non-ASCII digit before and after it
                          "0.0000000000000000000000000000000000000000000000000000000000025(1)",
                          "0.00000000000000000000000000000000000000000000000000000000000025(1)",
                          "\u0663(5)", "0.5(\u0663)"};
  for (const char* v : values) {
    // Where the string holds the escape as six plain characters, this puts the one digit in their
    // place; otherwise it changes nothing.
    const QString value = QString::fromUtf8(v).replace("\\u0663", QString(QChar(0x0663)));
    QString text = value;
    const int paren = text.indexOf('(');
    if (paren >= 0) text = text.left(paren);
    bool ok = false;
    const double general = text.toDouble(&ok);
    const double expected = ok && std::isfinite(general) ? general : 0.0;
    TCrystalStructureData d(SimpleCif("", QString(kAtomLoop) + "Fe1 Fe " + value + " 0.1 0.2\n"), "f");
    // Asks for the site and not for isValid: a value such as 1e400 also refuses the file, yet the
    // site stays in the record and its number can be compared.
    ASSERT_EQ(d.basisAtoms.size(), 1) << v;
    // Compared without a tolerance, because the quick path has to give the same double and not
    // merely a near one.
    EXPECT_EQ(d.basisAtoms[0].x, expected) << v;
  }
}

// Quoted values keep their blanks; a quoted "?" or "." among blanks is still no
// value, and a quoted number among blanks still reads.
TEST(CifReader, QuotedValuesWithBlanksReadAsTheirTrimmedText) {
  const QString loop = QString(kAtomLoop) + "_atom_site_occupancy\n" +
                       "Fe1 Fe 0.1 0.2 0.3 ' . '\nFe2 Fe 0.1 0.2 0.4 ' 0.5 '\nFe3 ' ? ' ' 0.25 ' 0.2 0.5 '?'\n";
  TCrystalStructureData d(SimpleCif("", loop), "f");
  // Blanks inside quotes do not split a value, so the third row still has six: the label, ' ? ' as
  // type, ' 0.25 ', 0.2, 0.5 and '?'.
  ASSERT_EQ(d.basisAtoms.size(), 3);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].occupancy, 1.0);
  EXPECT_DOUBLE_EQ(d.basisAtoms[1].occupancy, 0.5);
  EXPECT_DOUBLE_EQ(d.basisAtoms[2].x, 0.25);
  EXPECT_DOUBLE_EQ(d.basisAtoms[2].occupancy, 1.0);
}

// Each atom loop reads by its own headers, however the one before was laid out.
TEST(CifReader, EachAtomLoopReadsByItsOwnColumns) {
  // The second loop holds the same kinds of column in another order and adds an occupancy. Read by
  // the positions of the first loop, its x would be 0.5 from the second column; by its own headers
  // it is 0.8 from the fifth.
  const QString loops =
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_type_symbol\n"
      "Fe1 0.1 0.2 0.3 Fe\n"
      "loop_\n_atom_site_type_symbol\n_atom_site_occupancy\n_atom_site_fract_z\n_atom_site_fract_y\n"
      "_atom_site_fract_x\n_atom_site_label\n"
      "O 0.5 0.6 0.7 0.8 O1\n";
  TCrystalStructureData d(SimpleCif("", loops), "f");
  ASSERT_EQ(d.basisAtoms.size(), 2);
  EXPECT_EQ(d.basisAtoms[0].label, "Fe1");
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].z, 0.3);
  EXPECT_EQ(d.basisAtoms[0].typeSymbol, "Fe");
  EXPECT_EQ(d.basisAtoms[1].label, "O1");
  EXPECT_DOUBLE_EQ(d.basisAtoms[1].x, 0.8);
  EXPECT_DOUBLE_EQ(d.basisAtoms[1].z, 0.6);
  EXPECT_DOUBLE_EQ(d.basisAtoms[1].occupancy, 0.5);
  // Neither loop has a column for this flag, so "d" is its default.
  EXPECT_EQ(d.basisAtoms[1].calcFlag, "d");
}

// Ten headers with nine values are accepted, unlike the short rows refused further below. The
// columns up to y read their own values; z, the fifth column, reads the fourth value and so
// repeats y's 0.1, and occupancy, the sixth, reads the fifth value, 0.2.
TEST(CifReader, TenHeadersWithNineValuesShiftTheLaterColumns) {
  QString loop = QString(kAtomLoop) +
                 "_atom_site_occupancy\n_atom_site_a\n_atom_site_b\n_atom_site_c\n_atom_site_d\n"
                 "Fe1 Fe 0.5 0.1 0.2 0.3 x y z\n";
  TCrystalStructureData d(SimpleCif("", loop), "f");
  ASSERT_EQ(d.basisAtoms.size(), 1);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].x, 0.5);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].y, 0.1);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].z, 0.1);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].occupancy, 0.2);
}

TEST(CifReader, UnknownOccupancyIsAFullSiteAndAnisotropicRowsAddNothing) {
  QString loop = QString(kAtomLoop) + "_atom_site_occupancy\nFe1 Fe 0 0 0 ?\n" +
                 "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\nFe1 0.01\n";
  TCrystalStructureData d(SimpleCif("", loop), "f");
  // The anisotropic loop also names Fe1, but it carries no position, so it must not become a
  // second site.
  ASSERT_EQ(d.basisAtoms.size(), 1);
  EXPECT_DOUBLE_EQ(d.basisAtoms[0].occupancy, 1.0);
}

// ---- refusals

TEST(CifReader, UndeterminedRowsRefuseTheFile) {
  // Here the whole row is question marks. A single ? in the occupancy column is accepted and reads
  // as a full site, as the test above shows.
  TCrystalStructureData d(SimpleCif("", QString(kAtomLoop) + "Fe1 Fe 0 0 0\n? ? ? ? ?\n"), "f");
  EXPECT_TRUE(d.filePath.isEmpty());
  EXPECT_EQ(d.errorMessage(),
            "CIF FILE INCOMPLETE: Contains undetermined data (? markers) in required fields\n"
            "This CIF file cannot be used to create a valid crystal structure");
}

// A row whose values do not fill the loop would shift the columns of every
// later row, or lose its site at the end of the loop: the file is refused with
// the line where the row begins (comments and empty lines counted).
TEST(CifReader, RowsOfTheWrongLengthRefuseTheFileWithTheirLine) {
  const struct {
    const char* name;
    const char* rows;
    const char* message;
  } cases[] = {
      {"cut-off last row", "Fe1 Fe 0 0 0\nO1 O 0.25 0.25", "Line 16: the atom-site row holds 4 values, but the loop has 5"},
      {"one value missing in a middle row", "Fe1 Fe 0 0 0\nO1 O 0.25 0.25\nO2 O 0.5 0.5 0.5\n",
       "Line 16: the atom-site row holds 4 values"},
      {"one value too many", "Fe1 Fe 0 0 0 0\nO1 O 0.25 0.25 0.25\n", "Line 15: the atom-site row holds 6 values"},
      {"cut before the next loop", "Fe1 Fe 0 0 0\nO1 O 0.25\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n",
       "Line 16: the atom-site row holds 3 values"},
      {"after a comment and an empty line", "# sites\n\nFe1 Fe 0 0\n", "Line 17: the atom-site row holds 4 values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCrystalStructureData d(SimpleCif("", QString(kAtomLoop) + c.rows), "f");
    EXPECT_TRUE(d.filePath.isEmpty());
    // Compares the start of the message, because most entries of the table leave out its end.
    EXPECT_TRUE(d.errorMessage().startsWith(c.message)) << d.errorMessage().toStdString();
  }
  // Rows over several lines, and several rows on one line, still read.
  TCrystalStructureData d(SimpleCif("", QString(kAtomLoop) + "Fe1 Fe\n0 0 0\nO1 O 0.25 0.25 0.25 O2 O 0.5 0.5 0.5\n"), "f");
  ASSERT_TRUE(d.isValid()) << d.errorMessage().toStdString();
  // Rows are cut by their number of values here: 2 and 3 values from two lines make the first
  // site, and the 10 values of the last line make two more.
  ASSERT_EQ(d.basisAtoms.size(), 3);
  EXPECT_EQ(d.basisAtoms[2].typeSymbol, "O");
  EXPECT_DOUBLE_EQ(d.basisAtoms[2].z, 0.5);
}

TEST(CifReader, MissingCellRefusesTheFile) {
  TCrystalStructureData d(QByteArray("data_x\n") + kAtomLoop + "Fe1 Fe 0 0 0\n", "f");
  EXPECT_TRUE(d.filePath.isEmpty());
  // The atom was read, and the one operation is the identity of P 1, as no group is named; the
  // cell alone is missing, which shows as three zeros.
  EXPECT_EQ(d.errorMessage(), "CIF parsing incomplete - unit cell: 0 0 0 atoms: 1 symmetry ops: 1");
  EXPECT_FALSE(d.hasUnitCell());
}

TEST(CifReader, FileBoundsGiveClearErrors) {
  QString ops = "loop_\n_symmetry_equiv_pos_as_xyz\n";
  // One more than the limit of 200. The largest space groups have 192 operations, so a full list
  // still fits below it.
  for (int i = 0; i < 201; ++i) ops += "x,y,z\n";
  TCrystalStructureData many(SimpleCif(ops, QString(kAtomLoop) + "Fe1 Fe 0 0 0\n"), "f");
  EXPECT_EQ(many.errorMessage(), "The file lists more than 200 symmetry operations.");

  // Each of the three parts has 21 characters, so with two commas the text is 65 long, two over
  // the limit; the quotes do not count.
  QString longOp = "loop_\n_symmetry_equiv_pos_as_xyz\n'x+1/2+1/2+1/2+1/2+1/2,y+1/2+1/2+1/2+1/2+1/2,z+1/2+1/2+1/2+1/2+1/2'\n";
  TCrystalStructureData wide(SimpleCif(longOp, QString(kAtomLoop) + "Fe1 Fe 0 0 0\n"), "f");
  EXPECT_TRUE(wide.errorMessage().contains("is longer than 63 characters")) << wide.errorMessage().toStdString();
  EXPECT_TRUE(wide.filePath.isEmpty());
}

// Numbers that place nothing, and a group that cannot be built, refuse the file
// with the line that holds them; they used to read as an atom at the cell
// corner, an empty view, or a silent P 1.
TEST(CifReader, ValuesNoStructureHasRefuseTheFileWithTheirLine) {
  // These are read by path, so opening the file is covered as well, and their messages are
  // compared in full.
  const struct {
    const char* file;
    const char* message;
  } files[] = {
      {"atom-not-finite.cif",
       "Line 16: the atom \"O1\" has a coordinate, displacement parameter or occupancy that is not a finite number."},
      {"unknown-space-group.cif",
       "Line 8: the space group \"Q 42/z 1\" is not known, and the file lists no symmetry operations."},
      {"huge-cell-edge.cif", "Line 3: the cell edge _cell_length_b of 1e308 A is longer than 100000 A."},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const QString path = QDir(TestDataDir("formats")).filePath(f.file);
    TCrystalStructureData d(path);
    EXPECT_TRUE(d.filePath.isEmpty());
    EXPECT_EQ(d.errorMessage(), f.message);  // shown by createCrystal when the file is opened
  }

  // The limit depends on the kind of coordinate: 1000 cells for fractions, 1000000 A for Cartesian
  // values, while a site slightly outside the cell, such as 1.25 or -0.5, is kept. An unknown
  // group symbol is no error when a number or a list of operations stands beside it, or when it is
  // given as ?.
  const struct {
    const char* name;
    const char* extra;
    const char* rows;
    const char* message;  // empty: the file reads
  } cases[] = {
      {"coordinate far away", "", "Fe1 Fe 0 0 1e300\n",
       "Line 15: the atom \"Fe1\" has the coordinate 1e+300, more than 1000 cells from the origin."},
      {"overflowing coordinate", "", "Fe1 Fe 1e400 0 0\n", "Line 15: the atom \"Fe1\" has a coordinate"},
      {"infinite occupancy", "_space_group_IT_number 1", "Fe1 Fe 0 0 0 -inf\n", "Line 16: the atom \"Fe1\""},
      {"far Cartesian coordinate", "", "Fe1 Fe 0 0 -2e6\n",
       "Line 15: the atom \"Fe1\" has the coordinate -2e+06 A, more than 1000000 A from the origin."},
      {"a second site far away after a good one", "", "Fe1 Fe 0 0 0\n# comment\nO1 O 0 0 -5000\n",
       "Line 17: the atom \"O1\" has the coordinate -5000"},
      {"a site outside the cell but near it reads", "", "Fe1 Fe 1.25 -0.5 2\n", ""},
      {"unknown group with its number reads", "_space_group_IT_number 221\n_space_group_name_H-M_alt 'Q 1'", "Fe1 Fe 0 0 0\n", ""},
      {"unknown group with its operations reads",
       "_space_group_name_H-M_alt 'Q 1'\nloop_\n_space_group_symop_operation_xyz\nx,y,z\n-x,-y,-z", "Fe1 Fe 0 0 0\n", ""},
      {"unknown symbol as ? reads as P 1", "_space_group_name_H-M_alt ?", "Fe1 Fe 0 0 0\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString loop = kAtomLoop;
    if (QString(c.rows).contains("-inf")) loop += "_atom_site_occupancy\n";
    // The case's name selects the input: without "Cartesian" in it the headers stay fractional and
    // the other limit, with another message, would apply.
    if (QString(c.name).contains("Cartesian")) loop.replace("fract_", "Cartn_");
    TCrystalStructureData d(SimpleCif(c.extra, loop + c.rows), "f");
    // An empty message means that the file has to read, and that no message is left behind.
    if (*c.message) {
      EXPECT_TRUE(d.filePath.isEmpty());
      EXPECT_TRUE(d.errorMessage().startsWith(c.message)) << d.errorMessage().toStdString();
    } else {
      EXPECT_TRUE(d.isValid()) << d.errorMessage().toStdString();
      EXPECT_TRUE(d.errorMessage().isEmpty());
    }
  }
  // Written out in full because SimpleCif fixes the angles at 90; beta is the sixth line, as the
  // message says.
  TCrystalStructureData angle(QByteArray("data_t\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
                                         "_cell_angle_alpha 90\n_cell_angle_beta NaN\n_cell_angle_gamma 90\n") +
                                  kAtomLoop + "Fe1 Fe 0 0 0\n",
                              "f");
  EXPECT_EQ(angle.errorMessage(), "Line 6: the value NaN of _cell_angle_beta is not a finite number.");
}

TEST(CifReader, OnlyRegularFilesAreOpened) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A folder can exist and be readable, so the reader must look at the kind of the path and not
  // just at whether it exists.
  TCrystalStructureData folder(dir.path());
  EXPECT_FALSE(folder.isValid());
  EXPECT_FALSE(folder.errorMessage().isEmpty());

  // A FIFO with no writer would block an open for reading.
  const QString fifo = dir.filePath("pipe.cif");
  // If the pipe were opened for reading, the test would hang here instead of failing, as nothing
  // writes to it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  TCrystalStructureData pipe(fifo);
  EXPECT_FALSE(pipe.isValid());
  EXPECT_TRUE(pipe.errorMessage().startsWith("Cannot open \"pipe.cif\": it is not a regular file"))
      << pipe.errorMessage().toStdString();

  TCrystalStructureData missing(dir.filePath("none.cif"));
  EXPECT_FALSE(missing.isValid());

  const QString path = dir.filePath("rutile.cif");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kRutileCod);
  file.close();
  // The counterpart to the refusals: a regular file in the same folder reads, keeps its full path
  // and gives as many sites as the same text from memory.
  TCrystalStructureData fromFile(path);
  ASSERT_TRUE(fromFile.isValid());
  EXPECT_EQ(fromFile.filePath, path);
  EXPECT_EQ(fromFile.basisAtoms.size(), Read(kRutileCod).basisAtoms.size());
}

TEST(CifReader, CommaDecimalLocaleReadsTheSameNumbers) {
  // Kept as a copy, since the pointer setlocale returns may be overwritten by the next call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing: run scripts/install-deps";
  TCrystalStructureData d = Read(kCalciteHexagonal);
  // Restored before the checks: a failing ASSERT leaves the function at once and would otherwise
  // leave the German locale to the tests that follow.
  std::setlocale(LC_ALL, saved.c_str());
  // Sets the number format to C explicitly, whatever the saved locale says about it.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(d.isValid());
  // A conversion that follows the German locale would stop at the point and give 17.
  EXPECT_DOUBLE_EQ(d.unitCell.c, 17.0610);
  EXPECT_DOUBLE_EQ(d.basisAtoms[2].x, 0.25776);
}

TEST(CifReader, CopiesCarryEverythingButTheKeptLines) {
  TCrystalStructureData d = Read(kZincOxideIcsd);
  TCrystalStructureData copy(d);
  // The copy constructor leaves the lines of the file behind, so the new record starts without
  // them.
  EXPECT_TRUE(copy.cifLines.isEmpty());
  EXPECT_EQ(copy.chemicalFormula, d.chemicalFormula);
  EXPECT_EQ(copy.symmetryOperations.size(), d.symmetryOperations.size());
  TCrystalStructureData target;
  target.cifLines = QStringList{"kept"};
  target = d;
  // Assignment leaves the target's own lines in place, neither copied over nor cleared, while the
  // sites are replaced.
  EXPECT_EQ(target.cifLines, QStringList{"kept"});
  EXPECT_EQ(target.basisAtoms.size(), 2);
}

// ---- symmetry-operation text

TEST(SymmetryText, AcceptedAndRefusedOperations) {
  // An operation has three parts between commas, so "x,y" with two and "x,y,z,1" with four are
  // refused. A part may be a number alone, as in "x,y,1/2", and blanks after a comma do no harm,
  // but a number set before the first part by a blank, as in "1 x,y,z", is refused.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"x,y,z", true},          {"-x+1/2, y, -z+1/4", true}, {"x,y,1/2", true},  {"X,Y,Z", true},
      {"x+0.5,y,z-0.25", true}, {"x,y,0.5", true},           {"1 x,y,z", false}, {"x,y", false},
      {"x,y,z,1", false},       {"x*2,y,z", false},          {"x,y,a", false},   {"", false},
      {"1", false},             {"xyz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TCrystalStructureData::isValidSymmetryOperation(c.text), c.valid) << c.text;
}

TEST(SymmetryText, RotationAndTranslation) {
  struct Case {
    const char* text;
    double rotation[9];
    float translation[3];
  } cases[] = {
      {"x,y,z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
      {"-x+1/2, y, -z+1/4", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0.5f, 0, 0.25f}},
      {"x,y,1/2", {1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0.5f}},
      {"X+0.5,-Y,Z", {1, 0, 0, 0, -1, 0, 0, 0, 1}, {0.5f, 0, 0}},
      {"x-y,x,z+1/6", {1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1.0f / 6}},
      {"2x,y,z-1/2", {2, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, -0.5f}},
  };
  for (const Case& c : cases) {
    SymmetryOperation op = TCrystalStructureData::parseSymmetryOperation(c.text);
    // The nine numbers run row by row: entry 1 is row 0, column 1. For "x-y,x,z+1/6" that is the
    // -1 of y in the first part, and the second row is 1, 0, 0.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(op.rotation[i / 3][i % 3], c.rotation[i]) << c.text << " entry " << i;
    // The translation is held in floats and 1/6 has no exact one, hence a comparison that allows
    // for rounding.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(op.translation[i], c.translation[i]) << c.text;
  }
  // The stored text has its blanks removed, the same form the P 21/n test further below compares
  // with.
  EXPECT_EQ(TCrystalStructureData::parseSymmetryOperation(" -x + 1/2 , y , z ").operation, "-x+1/2,y,z");
}

TEST(SymmetryText, Fractions) {
  EXPECT_DOUBLE_EQ(TCrystalStructureData::parseFraction("-1/2"), -0.5);
  EXPECT_DOUBLE_EQ(TCrystalStructureData::parseFraction("3/4"), 0.75);
  // A zero denominator gives 0 and not infinity. "abc" gives 0 too, so the result alone does not
  // tell a caller that the text was bad.
  EXPECT_DOUBLE_EQ(TCrystalStructureData::parseFraction("1/0"), 0.0);
  EXPECT_DOUBLE_EQ(TCrystalStructureData::parseFraction("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(TCrystalStructureData::parseFraction("abc"), 0.0);
}

TEST(SymmetryText, LoopColumns) {
  const QStringList both{"_space_group_symop_id", "_space_group_symop_operation_xyz"};
  // The header's position picks the value: the operation is the second header, so the id "3" is
  // passed over. The outer quotes go and the inner blanks stay.
  EXPECT_EQ(TCrystalStructureData::parseSymmetryFromLoop(both, {"3", "'-x, y, -z'"}), "-x, y, -z");
  // The row ends before the operation's column, which gives empty text and no read past the end; a
  // loop without such a column, two lines below, gives the same.
  EXPECT_EQ(TCrystalStructureData::parseSymmetryFromLoop(both, {"3"}), "");
  EXPECT_EQ(TCrystalStructureData::parseSymmetryFromLoop({"_symmetry_equiv_pos_as_xyz"}, {"\"x,y,z\""}), "x,y,z");
  EXPECT_EQ(TCrystalStructureData::parseSymmetryFromLoop({"_space_group_symop_id"}, {"1"}), "");
}

TEST(SymmetryText, AFileWhoseOperatorsAreAllRefusedTakesThemFromTheGroup) {
  TCrystalStructureData d(SimpleCif("_symmetry_Int_Tables_number 2\nloop_\n_symmetry_equiv_pos_as_xyz\nx*2,y,z\n",
                                    QString(kAtomLoop) + "Fe1 Fe 0.1 0.1 0.1\n"),
                          "f");
  ASSERT_TRUE(d.isValid());
  // "x*2,y,z" is refused and leaves the list empty, so group number 2 supplies its two operations
  // as if the file had listed none.
  EXPECT_EQ(d.symmetryOperations.size(), 2);
}

// ---- space group, formula, crystal system

TEST(CifSpaceGroupLines, SymbolsNumbersAndTheirFallbacks) {
  // The symbol is kept as the file writes it, also where the number is found through another
  // spelling. A number of ? or 0 counts as not given: the symbol decides if there is one,
  // otherwise the group is P 1. Number 148 without a symbol gives 18 operations, 6 times the 3
  // lattice points of hexagonal axes.
  struct Case {
    const char* lines;
    int number;
    const char* symbol;
    int operations;
  } cases[] = {
      {"_symmetry_space_group_name_H-M 'P 21/c'", 14, "P 21/c", 4},
      {"_symmetry_space_group_name_H-M 'P21/c'", 14, "P21/c", 4},
      {"_space_group_name_H-M_alt 'P 1 21/c 1'", 14, "P 1 21/c 1", 4},
      {"_space_group_IT_number ?", 1, "", 1},
      {"_space_group_IT_number 0\n_space_group_name_H-M_alt 'P 21/c'", 14, "P 21/c", 4},
      // Two settings name no one group: without operations the file is refused.
      {"_symmetry_space_group_name_H-M 'P 21/c, P 21/n'", 1, "P 21/c ; P 21/n", 0},
      {"_symmetry_space_group_name_H-M 'C m c e'", 64, "C m c e", 16},
      {"_symmetry_space_group_name_H-M 'P 21/n'", 14, "P 21/n", 4},
      {"_symmetry_space_group_name_H-M 'F d -3 m Z'", 227, "F d -3 m Z", 192},
      {"_space_group_IT_number 148", 148, "", 18},
  };
  for (const Case& c : cases) {
    TCrystalStructureData d(SimpleCif(c.lines, QString(kAtomLoop) + "Fe1 Fe 0.1 0.2 0.3\n"), "f");
    // Validity is not asserted, because the case with two settings is refused; its number, symbol
    // and empty operation list can still be compared.
    EXPECT_EQ(d.spaceGroupNumber, c.number) << c.lines;
    EXPECT_EQ(d.spaceGroupSymbol, c.symbol) << c.lines;
    EXPECT_EQ(d.symmetryOperations.size(), c.operations) << c.lines;
  }
  // P 21/n is its own setting: the glide carries n = (1/2, 0, 1/2).
  TCrystalStructureData n(SimpleCif("_symmetry_space_group_name_H-M 'P 21/n'", QString(kAtomLoop) + "Fe1 Fe 0 0 0\n"), "f");
  bool screw = false;
  // P 21/c and P 21/n share number 14 and both have 4 operations, so the table above cannot tell
  // them apart. The text can: in P 21/c this operation is -x,y+1/2,-z+1/2, without the shift in x.
  for (const SymmetryOperation& op : n.symmetryOperations)
    if (op.operation == "-x+1/2,y+1/2,-z+1/2") screw = true;
  EXPECT_TRUE(screw);
}

TEST(CifSpaceGroupLines, CrystalSystems) {
  struct Case {
    double a, b, c, alpha, beta, gamma;
    const char* system;
  } cases[] = {{4, 4, 4, 90, 90, 90, "Cubic"},      {4, 4, 6, 90, 90, 90, "Tetragonal"},
               {4, 5, 6, 90, 90, 90, "Orthorhombic"}, {4, 4, 6, 90, 90, 120, "Hexagonal"},
               {4, 4, 4, 80, 80, 80, "Trigonal"},    {4, 5, 6, 90, 100, 90, "Monoclinic"},
               {4, 5, 6, 90, 90, 100, "Triclinic"}};
  for (const Case& c : cases) {
    TCrystalStructureData d;
    // The record is otherwise empty, so the answer rests on the six cell numbers and not on a
    // space group. Equal edges are not enough: 4, 4, 4 is cubic at 90 degrees and trigonal at 80.
    d.unitCell = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
    EXPECT_EQ(d.getCrystalSystem(), c.system) << c.system;
  }
}

TEST(CifSpaceGroupLines, ElementSymbolsFormulaAndSummary) {
  TCrystalStructureData d;
  struct Case {
    const char* text;
    const char* symbol;
  } cases[] = {{"Fe1", "Fe"}, {"O1", "O"}, {"1O", ""}, {"", ""}, {"CA1", "C"}, {"ca1", ""}, {"O12", "O"}, {"C10", "C"}};
  // Case matters here: "CA1" gives C, because a capital A cannot be a symbol's second letter, and
  // "ca1" gives nothing because it starts small.
  for (const Case& c : cases) EXPECT_EQ(d.extractElementSymbol(c.text), c.symbol) << c.text;

  auto site = [](const char* type, double occupancy) {
    AtomSite s;
    s.label = type;
    s.typeSymbol = type;
    s.occupancy = occupancy;
    return s;
  };
  d.basisAtoms = {site("Ca", 1), site("Ti", 1), site("O", 1), site("O", 1), site("O", 1)};
  d.allAtoms = d.basisAtoms;
  // Elements come in alphabetical order and a count of one is not written, so one Ca, three O and
  // one Ti read as CaO3Ti.
  EXPECT_EQ(d.getChemicalFormula(), "CaO3Ti");
  // Goes into basisAtoms alone; allAtoms keeps its five sites. The checks below use this to show
  // which list a method reads.
  d.basisAtoms.append(site("Sr", 0.4));
  EXPECT_EQ(d.getChemicalFormula(), "CaO3SrTi");
  EXPECT_EQ(d.getAtomCountByType("O"), 3);
  // Sr is absent because the types come from allAtoms, whereas the formula above comes from
  // basisAtoms and has it.
  EXPECT_EQ(d.getAtomTypes(), (QStringList{"Ca", "O", "Ti"}));
  EXPECT_EQ(d.getSpaceGroupInfo(), "P1");
  d.unitCell = {4, 4, 4, 90, 90, 90};
  d.symmetryOperations = {TCrystalStructureData::parseSymmetryOperation("x,y,z")};
  // The total is the size of allAtoms, 5, and not a sum of the two numbers before it; the lists
  // differ because they were filled by hand.
  EXPECT_EQ(d.getStructureSummary(), "CaO3SrTi (Cubic system): 6 basis + 0 attached = 5 total atoms, 1 symmetry ops");
  EXPECT_EQ(TCrystalStructureData::extractChemicalSymbolAndTag("Cu12"), (QStringList{"Cu", ""}));
  EXPECT_TRUE(TCrystalStructureData::extractChemicalSymbolAndTag("Q").isEmpty());
  EXPECT_EQ(d.getAtomicNumber("Cu"), 29);
  EXPECT_EQ(d.getAtomicNumber("Zz"), -1);
  // An unknown element gets the radius 1.0, unlike its atomic number, which is -1.
  EXPECT_DOUBLE_EQ(d.getAtomicRadius("Zz"), 1.0);
}
