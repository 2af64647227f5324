// Save, text view and their independence from the preview and the search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

#include "app/TTextWindow.h"
#include "crystal/TCrystal.h"
#include "formats/CrystalStructureData.h"
#include "dbsearch/DatabaseSearchForm.h"
#include "dbsearch/MaterialsProjectCredentials.h"
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsearch/FakeDatabase.h"

namespace {

// The file gives its space group by number and lists no symmetry operations. The text is plain
// ASCII, so it passes unchanged through the UTF-8 conversion in Answer and a saved copy can be
// compared with it byte for byte.
const char* const kHematiteCif =
    "data_1011267\n_chemical_formula_sum 'Fe2 O3'\n_cell_length_a 5.035\n_cell_length_b 5.035\n"
    "_cell_length_c 13.747\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
    "_space_group_IT_number 167\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
    "_atom_site_fract_y\n_atom_site_fract_z\nFe1 Fe 0 0 0.3553\nO1 O 0.3059 0 0.25\n";

// Members are destroyed in reverse order: the directory, then the server, and last the
// configuration, which LocalDatabases puts back. A window declared in a test body is gone before
// any of them.
class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    MaterialsProjectCredentials::SetKeyringEnabled(false);
    ASSERT_TRUE(cod.running());
    DatabaseConfig().codBase = cod.base();
    cod.answer("/cod/result",
               Answer(R"([{"file":"1011267","formula":"- Fe2 O3 -","mineral":"Fe2 O3 / hematite","sg":"R -3 c"}])"));
  }
  // A COD search whose one hit is selected; the preview is left to finish or not.
  void searchAndSelect(TCrystallographicDatabaseSearchWindow& w) {
    w.form()->elementsLineEdit->setText("Fe");
    w.form()->searchButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
    ASSERT_EQ(w.results().size(), 1);
    // Selecting the row also requests the entry's CIF, so a test sets the answer for that path
    // before it calls this helper.
    w.form()->resultsTableView->selectRow(0);
    ASSERT_EQ(w.getSelectedEntry().id, "1011267");
  }
  QString status(TCrystallographicDatabaseSearchWindow& w) { return w.form()->statusLabel->text(); }
  // Selecting a row starts a preview whose end writes the status line: a test
  // that reads the status of a later request waits for it first.
  void waitForPreview(TCrystallographicDatabaseSearchWindow& w) {
    ASSERT_TRUE(WaitUntil([&] { return status(w) != "Loading structure..."; }));
  }

  LocalDatabases local;
  FakeDatabase cod{"127.0.0.3"};
  QTemporaryDir dir;
};

}  // namespace

TEST_F(Downloads, SavesCifUnderASafeNameAndRefusesEmptyOrHtmlAnswers) {
  cod.answer("/cod/1011267.cif", Answer(kHematiteCif));
  TCrystallographicDatabaseSearchWindow w;
  searchAndSelect(w);
  // The preview has to be over first, or its closing message could replace the download's status
  // line.
  ASSERT_TRUE(WaitUntil([&] { return w.previewedCrystal() != nullptr; }));
  const QString path = dir.filePath("hematite.cif");
  // Queued before the click because the scripted handler takes the dialog's answer from this list.
  ScriptedMessages().fileAnswers.push_back(path);
  w.form()->downloadCIFButton->click();
  ASSERT_TRUE(WaitUntil([&] { return status(w).startsWith("CIF file saved to: "); }));
  EXPECT_EQ(FileBytes(path), QByteArray(kHematiteCif));
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::SaveFile), std::vector<QString>{"Save CIF File"});

  // Both bodies come with status 200, the default of Answer, so the refusal has to rest on the
  // content itself.
  struct Case {
    QByteArray answer;
    const char* reason;
  } cases[] = {{"", "empty answer"}, {"<!DOCTYPE html><html><body>Down for maintenance</body></html>", "web page"}};
  for (const Case& c : cases) {
    // Drops the title recorded by the successful save; the check for no dialog below would find it
    // otherwise.
    ScriptedMessages().clear();
    cod.answer("/cod/1011267.cif", Answer(c.answer));
    const QString refused = dir.filePath("refused.cif");
    // A path is on offer although no dialog is expected: if the window did ask, the file would be
    // written and the next checks would fail.
    ScriptedMessages().fileAnswers.push_back(refused);
    w.form()->downloadCIFButton->click();
    ASSERT_TRUE(WaitUntil([&] { return status(w).startsWith("Nothing was saved"); })) << c.reason;
    EXPECT_TRUE(status(w).contains(c.reason)) << status(w).toStdString();
    EXPECT_FALSE(QFileInfo::exists(refused));
    EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::SaveFile).empty());
    // Both refusals start with the same words, so a line left over from the first case would end
    // the second wait at once.
    w.form()->statusLabel->clear();
  }
}

TEST_F(Downloads, OfferedNameIsSafe) {
  cod.answer("/cod/result", Answer(R"([{"file":"1011267","mineral":"Fe2 O3 / hematite"}])"));
  cod.answer("/cod/1011267.cif", Answer(kHematiteCif));
  TCrystallographicDatabaseSearchWindow w;
  searchAndSelect(w);
  waitForPreview(w);
  // The save dialog is cancelled; the name it was offered is in the request.
  struct Recorder : TScriptedMessages {
    QString directory;
    QString saveFileName(const TFileDialogRequest& r) override {
      directory = r.directory;
      return QString();
    }
  } recorder;
  SetUserMessageHandler(&recorder);
  w.form()->downloadCIFButton->click();
  ASSERT_TRUE(WaitUntil([&] { return status(w) == "CIF download cancelled"; }));
  SetUserMessageHandler(&ScriptedMessages());
  // The spaces and the slash become underscores one by one, so "Fe2 O3 / hematite" gives
  // "Fe2_O3___hematite", and the entry's id follows before the suffix.
  EXPECT_EQ(QFileInfo(recorder.directory).fileName(), "Fe2_O3___hematite_1011267.cif");
}

// The answer under the .cif path is JSON; the window title and the suffix of the file follow the
// content and not the address asked.
TEST_F(Downloads, TextViewFileGoesWithItsWindow) {
  cod.answer("/cod/1011267.cif", Answer("{\"data\":{\"id\":\"1\"}}"));
  TCrystallographicDatabaseSearchWindow w;
  searchAndSelect(w);
  waitForPreview(w);
  w.form()->viewCIFTextButton->click();
  ASSERT_TRUE(WaitUntil([&] { return status(w) == "Data file displayed successfully"; }));
  TTextWindow* text = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<TTextWindow*>(top)) text = t;
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->windowTitle().startsWith("JSON_"));
  const QString file = text->fileName;
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_TRUE(file.endsWith(".json"));
  // The answer has no space after the colon and the shown text has one, so the JSON is laid out
  // anew for reading.
  EXPECT_TRUE(text->textEdit->toPlainText().contains("\"id\": \"1\""));
  delete text;
  EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(Downloads, FailingPreviewLeavesTheDownloadAlone) {
  // The preview is asked first and fails while the slower download still runs.
  cod.answers("/cod/1011267.cif", {QJsonObject{{"status", 404}, {"delay_ms", 300}, {"body", "<html>missing</html>"}},
                                   QJsonObject{{"delay_ms", 1200}, {"body", kHematiteCif}}});
  TCrystallographicDatabaseSearchWindow w;
  searchAndSelect(w);
  // The answers are handed out in order of arrival. Waiting for the logged preview request makes
  // sure the preview gets the 404 and the download the CIF.
  ASSERT_TRUE(WaitUntil([&] { return cod.requests("/cod/1011267.cif").size() == 1; }));
  const QString path = dir.filePath("saved.cif");
  ScriptedMessages().fileAnswers.push_back(path);
  w.form()->downloadCIFButton->click();
  // The preview fails after about 300 ms, some 900 ms or more before the download's answer is due.
  ASSERT_TRUE(WaitUntil([&] { return status(w).startsWith("Error loading structure: "); }, 8000));
  EXPECT_FALSE(QFileInfo::exists(path));  // the download is still on its way
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(path); }, 8000));
  EXPECT_EQ(FileBytes(path), QByteArray(kHematiteCif));
  // Read without a further wait: the download's message must already have replaced the preview's
  // error when the file is seen.
  EXPECT_TRUE(status(w).startsWith("CIF file saved to: "));
}

TEST_F(Downloads, DownloadDuringASearchLeavesTheSearchRunning) {
  cod.answer("/cod/1011267.cif", Answer(kHematiteCif));
  TCrystallographicDatabaseSearchWindow w;
  searchAndSelect(w);
  ASSERT_TRUE(WaitUntil([&] { return w.previewedCrystal() != nullptr; }));
  cod.answer("/cod/result",
             QJsonObject{{"delay_ms", 500}, {"body", R"([{"file":"9000139","mineral":"Rutile"}])"}});
  w.form()->searchButton->click();
  ASSERT_TRUE(w.isSearching());
  const QString path = dir.filePath("during.cif");
  ScriptedMessages().fileAnswers.push_back(path);
  w.downloadCIFClicked();  // the entry selected before the search
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(path); }));
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  ASSERT_EQ(w.results().size(), 1);
  EXPECT_EQ(w.results()[0].id, "9000139");
  EXPECT_EQ(w.form()->searchButton->text(), "Search Database");
}

TEST_F(Downloads, ClosingTheWindowStopsEverything) {
  cod.answer("/cod/1011267.cif", QJsonObject{{"delay_ms", 600}, {"body", kHematiteCif}});
  auto* w = new TCrystallographicDatabaseSearchWindow;
  searchAndSelect(*w);
  // Changed after the first search, which needs its hit to select; from here preview, search and
  // download can be open together.
  cod.answer("/cod/result", QJsonObject{{"delay_ms", 600}, {"body", "[]"}});
  w->form()->searchButton->click();
  w->downloadCIFClicked();
  delete w;
  // 900 ms outlasts the 600 ms delays, so a reply handler still tied to the window would run
  // inside this loop.
  Spin(900);  // the answers arrive for a window that is gone
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::SaveFile).empty());
}

namespace {
// Water-like sites: O with two riding hydrogens in a 5 A cube.
const char* const kRidingCif =
    "data_ice\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
    "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_attached_hydrogens\n"
    "O1 O 0.5 0.5 0.5 2\nC1 C 0.1 0.1 0.1 ?\n";
}  // namespace

// O1 declares two attached hydrogens and C1 has a question mark, so the count is 2 + 0. The
// crystal takes its name from the search hit and not from the file's data_ice.
TEST_F(Downloads, PreviewCountsRidingHydrogens) {
  cod.answer("/cod/1011267.cif", Answer(kRidingCif));
  TCrystallographicDatabaseSearchWindow w;
  searchAndSelect(w);
  ASSERT_TRUE(WaitUntil([&] { return w.previewedCrystal() != nullptr; }));
  EXPECT_EQ(status(w), "Structure loaded with 2 attached atoms");
  EXPECT_STREQ(w.previewedCrystal()->name, "Fe2 O3 / hematite");
}

TEST_F(Downloads, RecordOfAFileCarriesItsHydrogensAndOperations) {
  const QString path = dir.filePath("ice.cif");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kRidingCif);
  f.close();
  TCrystallographicDatabaseSearchWindow w;
  QList<AtomSite> atoms;
  QList<SymmetryOperation> operations;
  UnitCell cell;
  ASSERT_TRUE(w.parseCIFFile(path, atoms, operations, cell));
  EXPECT_EQ(atoms.size(), 2);
  EXPECT_EQ(operations.size(), 1);  // P 1
  EXPECT_DOUBLE_EQ(cell.a, 5.0);
  std::unique_ptr<CrystalStructureData> record(w.createCrystalStructureData(path, atoms, operations, cell));
  ASSERT_TRUE(record->isValid());
  // The two hydrogens stand in a list of their own; atoms still counts the two sites O1 and C1.
  EXPECT_EQ(record->attachedAtoms.size(), 2);
  EXPECT_EQ(record->attachedAtoms[0].label, "O1_H1");
  EXPECT_EQ(record->attachedAtoms[0].calcFlag, "calc");
  EXPECT_EQ(record->filePath, path);
  EXPECT_FALSE(w.parseCIFFile(dir.filePath("missing.cif"), atoms, operations, cell));
  EXPECT_EQ(atoms.size(), 2);  // left as they were
}
