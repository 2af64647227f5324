// The search window's small entry points: the status line, the CIF-text tests for
// attached atoms, the readers by the window's names, and a CIF file on disc
// opened in a crystal window whose path it becomes.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "app/TWindow.h"
#include "crystal/TCrystal.h"
#include "dbsearch/DatabaseSearchForm.h"
#include "dbsearch/DatabaseSearchHooks.h"
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"
#include "formats/CrystalStructureData.h"
#include "tests/common/TestSupport.h"

namespace {

using Window = TCrystallographicDatabaseSearchWindow;

// Two sites and no _atom_site_attached_hydrogens column, so the attached-atom cases further down
// expect zero from this text. The loading test compares the opened crystal with its a and c.
const char* const kHematiteCif =
    "data_1011267\n_chemical_formula_sum 'Fe2 O3'\n_cell_length_a 5.035\n_cell_length_b 5.035\n"
    "_cell_length_c 13.747\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
    "_space_group_IT_number 167\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
    "_atom_site_fract_y\n_atom_site_fract_z\nFe1 Fe 0 0 0.3553\nO1 O 0.3059 0 0.25\n";

// A crystal window as the search window sees one: it owns the crystal.
class CrystalHolder : public TWindow {
 public:
  // Owns the raw pointer the constructor takes, so destroying the holder deletes the crystal;
  // nothing else may delete it.
  std::unique_ptr<TCrystal> crystal;
  explicit CrystalHolder(TCrystal* c) : crystal(c) {}
};

// The opener is a plain function with no object to keep state in, so it leaves the path and the
// window here for the test to look at.
QString gOpenedPath;
std::unique_ptr<CrystalHolder> gOpened;

// Takes over the crystal and returns a pointer that gOpened still owns, so the caller must not
// delete it. A second call destroys the window of the first.
TWindow* RecordingOpener(TCrystal* crystal, const QString& path) {
  gOpenedPath = path;
  gOpened = std::make_unique<CrystalHolder>(crystal);
  return gOpened.get();
}

// The file is closed when f goes out of scope, so the text is on disc by the time the caller uses
// the returned path.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}

}  // namespace

TEST(SearchWindowEntryPoints, ProgressTextGoesToTheStatusLine) {
  Window w;
  w.updateSearchProgress("Asking 3 databases...");
  EXPECT_EQ(w.form()->statusLabel->text(), "Asking 3 databases...");
}

TEST(SearchWindowEntryPoints, CifTextsThatNameAttachedAtoms) {
  // Each text goes through both tests. The upper-case row expects false from both, so the match is
  // case-sensitive. Only the attached-hydrogens tag asks for hydrogens, and it counts as attached
  // atoms too; a plain label tag gives neither.
  struct Case {
    const char* text;
    bool hydrogens, attached;
  } cases[] = {
      {"", false, false},
      {"_atom_site_attached_hydrogens 2", true, true},
      {"_ATOM_SITE_ATTACHED_HYDROGENS 2", false, false},
      {"_geom_bond_distance 1.5", false, true},
      {"_atom_site_calc_attached_atom C1", false, true},
      {"_atom_site.disorder_group 1", false, true},
      {"_atom_site_calc_flag d", false, true},
      {"_atom_site_label C1", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Window::shouldCalculateHydrogens(c.text), c.hydrogens) << c.text;
    EXPECT_EQ(Window::shouldCalculateAttachedAtoms(c.text), c.attached) << c.text;
  }
}

TEST(SearchWindowEntryPoints, ReadersByTheWindowsNames) {
  Window w;
  w.parseCODResults(R"([{"file":"1011267","formula":"- Fe2 O3 -","mineral":"Fe2 O3 / hematite","sg":"R -3 c"}])");
  // An ASSERT, because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(w.results().size(), 1);
  EXPECT_EQ(w.results()[0].id, "1011267");
  // An empty answer has to clear the row read above, not leave it standing as if it were the new
  // result.
  w.parseCODResults("");
  EXPECT_TRUE(w.results().isEmpty());

  const QJsonObject structure =
      QJsonDocument::fromJson(R"({"id":"abc-1","attributes":{"chemical_formula_reduced":"Fe2O3"}})").object();
  const DatabaseEntry e = w.parseOptimadeEntry(structure, "optimade.example.org");
  EXPECT_EQ(e.id, "abc-1");
  EXPECT_EQ(e.database, "OPTIMADE (optimade.example.org)");
  // The link is built from the bare host name: https, then the /optimade/v1/structures/ path, then
  // the entry's id.
  EXPECT_EQ(e.cifUrl, "https://optimade.example.org/optimade/v1/structures/abc-1");
}

TEST(SearchWindowEntryPoints, ACifFileOpensInACrystalWindowOfItsPath) {
  // The opener is a setting shared beyond this test, so the earlier one is kept and put back at
  // the end.
  const TSearchCrystalWindowOpener before = GetSearchCrystalWindowOpener();
  SetSearchCrystalWindowOpener(&RecordingOpener);
  QTemporaryDir dir;
  // Emptied first, so that the check on the last line sees only what this test caused.
  ScriptedMessages().clear();
  {
    // The inner block destroys the search window while the recording opener is still set, and
    // before the messages are checked.
    Window w;
    const QString path = WriteFile(dir, "hematite.cif", kHematiteCif);
    w.loadStructureFileFromCIFFile(path);
    ASSERT_TRUE(gOpened);
    EXPECT_EQ(gOpenedPath, path);
    ASSERT_TRUE(gOpened->crystal);
    EXPECT_NEAR(gOpened->crystal->a, 5.035, 1e-9);
    EXPECT_NEAR(gOpened->crystal->c, 13.747, 1e-9);
    // Without this the hematite window would still be here, and the two checks that no window was
    // opened could not pass.
    gOpened.reset();

    // A file that holds no structure: said in the status line, no window.
    const QString bad = WriteFile(dir, "bad.cif", "data_x\n_cell_length_a 5\n");
    w.loadStructureFileFromCIFFile(bad);
    EXPECT_FALSE(gOpened);
    EXPECT_EQ(w.form()->statusLabel->text(), "Error parsing CIF file");
    // This name was never written to the directory, so it covers a file that cannot be read,
    // beside the one that cannot be parsed.
    w.loadStructureFileFromCIFFile(dir.filePath("missing.cif"));
    EXPECT_FALSE(gOpened);
  }
  SetSearchCrystalWindowOpener(before);
  // Both failures must leave the recorded messages empty; for the unparsable file the status line
  // carries the news.
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

namespace {
// The last column gives 3, 0 and 1 hydrogens, four in all. The cell is a cube of edge 6, so a
// fractional difference times 6 is a length in angstroms.
const char* const kTwoRidingSitesCif =
    "data_x\n_cell_length_a 6\n_cell_length_b 6\n_cell_length_c 6\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
    "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_attached_hydrogens\n"
    "N1 N 0.5 0.5 0.5 3\nC1 C 0.1 0.1 0.1 0\nO1 O 0.3 0.2 0.1 1\n";
}  // namespace

// The record made from a file alone is the one its parse and the four-argument
// form give; a file that does not parse gives none and says so in the log.
TEST(SearchWindowEntryPoints, RecordAndAttachedAtomsFromAFileAlone) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QByteArray text;
    int attached;  // -1: the file does not parse
  } cases[] = {
      {"riding.cif", kTwoRidingSitesCif, 4},  // 3 on N1, none on C1 ("0"), 1 on O1
      {"plain.cif", kHematiteCif, 0},
      {"nocell.cif", "data_x\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                     "_atom_site_fract_y\n_atom_site_fract_z\nFe1 Fe 0 0 0\n", -1},
      {"empty.cif", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(dir, c.name, c.text);
    Window w;
    // Cleared for each case because the log is compared as a whole below.
    ScriptedMessages().clear();
    // The call hands back a raw pointer that the caller must delete, null when the file does not
    // parse.
    std::unique_ptr<CrystalStructureData> record(w.createCrystalStructureData(path));
    const QList<AtomSite> attached = w.findAllAttachedAtoms(path);
    if (c.attached < 0) {
      EXPECT_EQ(record, nullptr);
      EXPECT_TRUE(attached.isEmpty());
      // One line from each of the two calls, in the order they were made; swapping the calls above
      // would break this comparison.
      EXPECT_EQ(ScriptedMessages().log, "Failed to parse CIF for crystal structure data \n"
                                        "Failed to parse CIF for attached atom calculation \n");
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(ScriptedMessages().log.isEmpty()) << ScriptedMessages().log.toStdString();
    QList<AtomSite> atoms;
    QList<SymmetryOperation> operations;
    UnitCell cell;
    // The same file is parsed step by step here, and the four-argument form then builds the record
    // that the path-only one is measured against.
    ASSERT_TRUE(w.parseCIFFile(path, atoms, operations, cell));
    std::unique_ptr<CrystalStructureData> expected(w.createCrystalStructureData(path, atoms, operations, cell));
    EXPECT_EQ(record->attachedAtoms.size(), c.attached);
    EXPECT_EQ(attached.size(), c.attached);
    EXPECT_EQ(record->attachedAtoms.size(), expected->attachedAtoms.size());
    EXPECT_EQ(record->basisAtoms.size(), expected->basisAtoms.size());
    EXPECT_EQ(record->symmetryOperations.size(), expected->symmetryOperations.size());
    EXPECT_EQ(record->spaceGroupNumber, expected->spaceGroupNumber);
    EXPECT_EQ(record->chemicalFormula, expected->chemicalFormula);
    EXPECT_EQ(record->filePath, path);
    for (int i = 0; i < attached.size(); ++i) {
      EXPECT_EQ(attached[i].typeSymbol, "H");
      // Both routes must give the hydrogens in the same order, since labels are compared index by
      // index.
      EXPECT_EQ(attached[i].label, record->attachedAtoms[i].label);
    }
    // The hydrogens of N1 come before the one of O1, each about 0.96 A from its atom.
    if (c.attached == 4) {
      // The three hydrogens of N1 take indexes 0 to 2, which leaves index 3 for the single one of
      // O1.
      EXPECT_TRUE(attached[0].label.startsWith("N1")) << attached[0].label.toStdString();
      EXPECT_TRUE(attached[3].label.startsWith("O1")) << attached[3].label.toStdString();
      // Offsets from O1 at (0.3, 0.2, 0.1), scaled by the cell edge. A bond of 0.96 is 0.16 of the
      // cell, so z may fall below 0; a coordinate wrapped back into the cell would spoil the
      // distance.
      const double dx = (attached[3].x - 0.3) * 6, dy = (attached[3].y - 0.2) * 6, dz = (attached[3].z - 0.1) * 6;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.96, 0.02);
    }
  }
  // The data form does not read the path.
  Window w;
  AtomSite o;
  o.label = "O1", o.typeSymbol = "O", o.x = o.y = o.z = 0.5, o.attachedHydrogens = 2;
  UnitCell cell;
  cell.a = cell.b = cell.c = 5, cell.alpha = cell.beta = cell.gamma = 90;
  // The path names no file, yet two hydrogens come back: the count is taken from attachedHydrogens
  // of the atom passed in. The empty operation list is accepted.
  EXPECT_EQ(w.findAllAttachedAtoms("/no/such/file.cif", {o}, {}, cell).size(), 2);
}
