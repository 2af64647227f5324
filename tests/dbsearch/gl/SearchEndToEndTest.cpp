// From an OPTIMADE search to a crystal window, against stand-in servers.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardItemModel>
#include <QUrlQuery>

#include "crystal/TCrystal.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "dbsearch/DatabaseSearchForm.h"
#include "dbsearch/DatabaseSearchHooks.h"
#include "dbsearch/MaterialsProjectCredentials.h"
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsearch/FakeDatabase.h"

namespace {

// Windows opened during a test, in order. They are held as raw pointers, and TearDown deletes
// them.
QList<TWindow*> gOpened;

// Stands in for the program's own opener but builds a real crystal window, so the tests can read
// the crystal's name and the window title from it.
TWindow* OpenCrystal(TCrystal* crystal, const QString& path) {
  auto* window = new TAdvancedCrystalWindow(crystal, path);
  window->setWindowColor(kWindowColorBlack);
  window->show();
  gOpened << window;
  return window;
}

// A search hit carries only id, formula and space group, with no lattice or sites, so a preview
// needs a second request for the structure itself.
QJsonObject Hit(const char* id, const char* formula, const char* group) {
  return {{"id", id},
          {"attributes", QJsonObject{{"chemical_formula_reduced", formula}, {"space_group_symbol_H-M", group}}}};
}

// Here "data" is an array of hits, while the single-structure answers below put one object under
// "data".
QByteArray Page(const QJsonArray& hits) { return QJsonDocument(QJsonObject{{"data", hits}}).toJson(); }

// Rutile as a single-structure OPTIMADE answer (all six sites, P 1).
QByteArray RutileStructure() {
  // The order matters: species_at_sites pairs with this list by index, the first two being Ti and
  // the other four O. The six sites are what numBasisAtoms is later compared with.
  QJsonArray positions{QJsonArray{0, 0, 0}, QJsonArray{0.5, 0.5, 0.5}, QJsonArray{0.3053, 0.3053, 0},
                       QJsonArray{0.6947, 0.6947, 0}, QJsonArray{0.8053, 0.1947, 0.5},
                       QJsonArray{0.1947, 0.8053, 0.5}};
  QJsonObject attributes{{"chemical_formula_reduced", "O2Ti"},
                         {"lattice_vectors", QJsonArray{QJsonArray{4.594, 0, 0}, QJsonArray{0, 4.594, 0},
                                                        QJsonArray{0, 0, 2.959}}},
                         {"fractional_site_positions", positions},
                         {"species_at_sites", QJsonArray{"Ti", "Ti", "O", "O", "O", "O"}}};
  return QJsonDocument(QJsonObject{{"data", QJsonObject{{"id", "n-rut"}, {"attributes", attributes}}}}).toJson();
}

QByteArray HematiteStructure() {
  // Unlike rutile, this lists only two sites and leaves the rest to the symmetry operations. The
  // second lattice vector is 5.035 turned by 120 degrees: 5.035 * cos 120 = -2.5175 and 5.035 *
  // sin 120 = 4.3604.
  QJsonObject attributes{{"chemical_formula_reduced", "Fe2O3"},
                         {"lattice_vectors", QJsonArray{QJsonArray{5.035, 0, 0}, QJsonArray{-2.5175, 4.3604, 0},
                                                        QJsonArray{0, 0, 13.747}}},
                         {"space_group_symbol_H-M", "R -3 c"},
                         {"fractional_site_positions", QJsonArray{QJsonArray{0, 0, 0.3553}, QJsonArray{0.3059, 0, 0.25}}},
                         {"species_at_sites", QJsonArray{"Fe", "O"}},
                         {"space_group_symmetry_operations_xyz", QJsonArray{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}}};
  return QJsonDocument(QJsonObject{{"data", QJsonObject{{"id", "n-hem"}, {"attributes", attributes}}}}).toJson();
}

// Materials Project summary answer for anatase (conventional cell, P 1 list).
QByteArray AnataseSummary() {
  QJsonArray sites;
  // The four Ti sites come first and the eight O sites after them; the loop below picks the
  // element by i < 4, so the rows cannot be reordered freely.
  const double pos[][3] = {{0, 0, 0}, {0.5, 0.5, 0.5}, {0, 0.5, 0.25}, {0.5, 0, 0.75},
                           {0, 0, 0.2081}, {0, 0, 0.7919}, {0.5, 0.5, 0.7081}, {0.5, 0.5, 0.2919},
                           {0, 0.5, 0.4581}, {0, 0.5, 0.0419}, {0.5, 0, 0.9581}, {0.5, 0, 0.5419}};
  for (int i = 0; i < 12; ++i)
    sites.append(QJsonObject{{"species", QJsonArray{QJsonObject{{"element", i < 4 ? "Ti" : "O"}}}},
                             {"abc", QJsonArray{pos[i][0], pos[i][1], pos[i][2]}}});
  // The cell is given as lengths and angles here, not as lattice vectors, so this answer exercises
  // another way of reading a structure than the two OPTIMADE ones.
  QJsonObject structure{
      {"lattice", QJsonObject{{"a", 3.785}, {"b", 3.785}, {"c", 9.514}, {"alpha", 90}, {"beta", 90}, {"gamma", 90}}},
      {"sites", sites}};
  return QJsonDocument(QJsonObject{{"data", QJsonArray{QJsonObject{{"structure", structure}}}}}).toJson();
}

// Runs the search window against two local servers, one in the place of each database. SetUp
// points the configuration at them and scripts the answers; a test then drives the form as a user
// would, through search and select, and reads results, previews and opened windows. The servers
// also keep the requests they got, so a test can check what was asked and how often. Tests may
// replace an answer after SetUp to make a server slow or wrong.
class SearchEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the Write below, so that the switch is already in force when the test key is
    // stored.
    MaterialsProjectCredentials::SetKeyringEnabled(false);
    MaterialsProjectCredentials::Write({"e2e-key", "e2e@example.org"});
    SetSearchCrystalWindowOpener(&OpenCrystal);
    DatabaseConfig().nomadBase = nomad.base();
    // Both Materials Project bases lead to the same server, so its request list mixes searches
    // with summary calls; a test tells them apart by path or by order.
    DatabaseConfig().mpOptimadeBase = mp.base();
    DatabaseConfig().mpRestBase = mp.base();
    // The two servers give four hits in all. Fe2O3 in R-3c is on both and should merge into one,
    // while O2Ti differs in space group (P4_2/mnm here, I4_1/amd on the other) and should stay as
    // two.
    nomad.answer("/prod/rae/optimade/v1/structures",
                 Answer(Page({Hit("n-hem", "Fe2O3", "R-3c"), Hit("n-rut", "O2Ti", "P4_2/mnm")})));
    mp.answer("/v1/structures", Answer(Page({Hit("mp-19770", "Fe2O3", "R-3c"), Hit("mp-390", "O2Ti", "I4_1/amd")})));
    nomad.answer("/prod/rae/optimade/v1/structures/n-rut", Answer(RutileStructure()));
    nomad.answer("/prod/rae/optimade/v1/structures/n-hem", Answer(HematiteStructure()));
    mp.answer("/materials/summary/", Answer(AnataseSummary()));
  }
  // Undoes what outlives the fixture: the opened windows, the opener and the stored credentials,
  // so the next test starts without them.
  void TearDown() override {
    for (TWindow* w : gOpened) delete w;
    gOpened.clear();
    SetSearchCrystalWindowOpener(nullptr);
    MaterialsProjectCredentials::Write({});
  }
  // Fills in the form and clicks as a user would, then waits, because the answers arrive through
  // the event loop after the click returns.
  void search(TCrystallographicDatabaseSearchWindow& w) {
    w.form()->optimadeRadioButton->click();
    w.form()->elementsLineEdit->setText("Fe, O");
    w.form()->excludeLineEdit->setText("H");
    w.form()->searchButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  }
  // Selects the row of the first of the ids that the table lists.
  void select(TCrystallographicDatabaseSearchWindow& w, const QStringList& ids) {
    // The ids are alternatives in order of preference, looked up in column 0. A caller passes two
    // when the merge may have kept either copy of a structure.
    auto* model = w.form()->resultsTableView->model();
    for (const QString& id : ids)
      for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == id) {
          w.form()->resultsTableView->selectRow(row);
          return;
        }
    ADD_FAILURE() << "no row " << ids.join(' ').toStdString();
  }

  LocalDatabases local;
  // The servers sit on two loopback addresses, so the window sees two separate hosts.
  FakeDatabase nomad{"127.0.0.1"};
  FakeDatabase mp{"127.0.0.2"};
};

}  // namespace

TEST_F(SearchEndToEnd, MergedSearchPreviewAndLoad) {
  TCrystallographicDatabaseSearchWindow w;
  search(w);
  QStringList ids;
  for (const DatabaseEntry& e : w.results()) ids << e.id;
  // Fe2O3 in R-3c once (from whichever answer came first); rutile and
  // anatase, the two TiO2 polymorphs, both.
  ASSERT_EQ(ids.size(), 3) << ids.join(' ').toStdString();
  EXPECT_EQ(ids.count("n-hem") + ids.count("mp-19770"), 1);
  EXPECT_TRUE(ids.contains("n-rut"));
  EXPECT_TRUE(ids.contains("mp-390"));
  EXPECT_EQ(w.form()->resultCountLabel->text(), "3 Unique results found");
  // Nothing has been selected yet, so the first request on each server is the search itself. "Fe,
  // O" must become two HAS terms joined by AND, and the excluded H a NOT term. Full decoding lets
  // quotes and spaces be compared as plain text.
  for (const FakeDatabase* server : {&nomad, &mp}) {
    const auto r = server->requests().first();
    EXPECT_EQ(QUrlQuery(r.value("query").toString()).queryItemValue("filter", QUrl::FullyDecoded),
              R"((elements HAS "Fe" AND elements HAS "O") AND (NOT elements HAS "H"))");
  }
  // The page size depends on the database: 500 asked of one and 50 of the other, for the same
  // search.
  EXPECT_EQ(QUrlQuery(mp.requests().first().value("query").toString()).queryItemValue("page_limit"), "500");
  EXPECT_EQ(QUrlQuery(nomad.requests().first().value("query").toString()).queryItemValue("page_limit"), "50");

  select(w, {"n-rut"});
  // The preview is fetched after the selection and not within it, so the status and name can be
  // read only once a crystal is there.
  ASSERT_TRUE(WaitUntil([&] { return w.previewedCrystal() != nullptr; }));
  EXPECT_EQ(w.form()->statusLabel->text(), "Structure loaded successfully");
  EXPECT_STREQ(w.previewedCrystal()->name, "O2Ti");
  // A picture of the window for a person to look at.
  w.grab().save(QDir::temp().filePath("quarvel-dbsearch-window.png"));

  // Counted after the preview has arrived, so any growth by the later check would mean that
  // loading asked a server again.
  const int before = nomad.requests().size() + mp.requests().size();
  w.form()->loadStructureButton->click();
  // Checked without waiting: with the preview at hand, the window must be open by the time click
  // returns.
  ASSERT_EQ(gOpened.size(), 1);
  EXPECT_STREQ(dynamic_cast<TCrystalWindow*>(gOpened[0])->crystal->name, "untitled");
  EXPECT_TRUE(gOpened[0]->windowTitle().startsWith("untitled"));
  EXPECT_EQ(w.form()->statusLabel->text(), "Crystal structure loaded successfully");
  // Leaves time for a stray request to reach a server before the counts are compared.
  Spin(200);
  EXPECT_EQ(nomad.requests().size() + mp.requests().size(), before);
  EXPECT_NE(dynamic_cast<TCrystalWindow*>(gOpened[0])->crystal, w.previewedCrystal());  // a copy

  // The Materials Project structure carries the key and reads as a crystal too.
  select(w, {"mp-390"});
  // Waiting for a non-null crystal would not be enough, as the rutile preview with 6 atoms may
  // still be there; 12 atoms can only be the anatase answer.
  ASSERT_TRUE(WaitUntil([&] { return w.previewedCrystal() && w.previewedCrystal()->numBasisAtoms == 12; }));
  EXPECT_EQ(w.form()->statusLabel->text(), "Structure loaded successfully");
  // Picked by path, since this server also answered the search. Exactly one summary request is
  // expected for the one selection.
  const auto summary = mp.requests("/materials/summary/");
  ASSERT_EQ(summary.size(), 1);
  EXPECT_EQ(summary[0].value("headers").toObject().value("X-API-KEY").toString(), "e2e-key");
  EXPECT_EQ(summary[0].value("headers").toObject().value("User-Agent").toString(), "Quarvel/3.0 (e2e@example.org)");
}

TEST_F(SearchEndToEnd, QuickSelectionsShowOnlyTheLastPreview) {
  // Replaces the quick answer from SetUp, so that hematite's reply comes 300 ms late, after the
  // selection has moved on to rutile.
  nomad.answer("/prod/rae/optimade/v1/structures/n-hem", QJsonObject{{"delay_ms", 300}, {"body", QString(HematiteStructure())}});
  TCrystallographicDatabaseSearchWindow w;
  search(w);
  // Both ids are given because the merged Fe2O3 row bears the id of whichever server answered
  // first.
  select(w, {"n-hem", "mp-19770"});
  select(w, {"mp-390"});
  select(w, {"n-rut"});
  ASSERT_TRUE(WaitUntil([&] { return w.previewedCrystal() != nullptr; }));
  Spin(600);  // the stalled hematite answer would have come by now
  ASSERT_NE(w.previewedCrystal(), nullptr);
  // A late answer must neither replace nor clear the last preview. The name alone would not prove
  // it, since anatase is TiO2 as well; the 6 atoms do, against anatase's 12.
  EXPECT_EQ(w.getSelectedEntry().id, "n-rut");
  EXPECT_STREQ(w.previewedCrystal()->name, "O2Ti");
  EXPECT_EQ(w.previewedCrystal()->numBasisAtoms, 6);
}

TEST_F(SearchEndToEnd, LoadWithoutPreviewDownloadsAndOpensUntitled) {
  TCrystallographicDatabaseSearchWindow w;
  search(w);
  // Put in place after the search and before the selection, so the list is intact and only the
  // structure download gets a page that is no structure.
  nomad.answer("/prod/rae/optimade/v1/structures/n-rut", Answer("<html><body>oops</body></html>"));
  select(w, {"n-rut"});
  ASSERT_TRUE(WaitUntil([&] { return w.form()->statusLabel->text().startsWith("Error parsing CIF file"); }));
  EXPECT_EQ(w.previewedCrystal(), nullptr);
  w.form()->loadStructureButton->click();  // downloads: the same page, refused
  // The status line already begins with these words from the failed preview, so the hidden
  // progress bar is the part that tells the download has ended.
  ASSERT_TRUE(WaitUntil([&] { return w.form()->statusLabel->text().startsWith("Error parsing CIF file") &&
                                     !w.form()->searchProgressBar->isVisible(); }));
  EXPECT_TRUE(gOpened.isEmpty());
  // The row is still selected and there is still no preview, so the next click has to download
  // again and now meets a good answer.
  nomad.answer("/prod/rae/optimade/v1/structures/n-rut", Answer(RutileStructure()));
  w.form()->loadStructureButton->click();
  // Needs a wait, unlike loading from a preview, because the window can open only when the
  // download is done. The crystal is "untitled" on this path too.
  ASSERT_TRUE(WaitUntil([&] { return gOpened.size() == 1; }));
  EXPECT_STREQ(dynamic_cast<TCrystalWindow*>(gOpened[0])->crystal->name, "untitled");
  EXPECT_TRUE(ScriptedMessages().log.isEmpty() || !ScriptedMessages().log.contains("untitled"));
}
