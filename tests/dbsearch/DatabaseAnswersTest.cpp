/*
 * Tests the text side of the database search: what is sent to the servers, how their answers
 * become DatabaseEntry rows and paging state, and how a structure answer in JSON becomes CIF text.
 * Inputs are literals and fixture files, so expected values can be traced by hand. Addresses are
 * built from DatabaseConfig(), so the expectations follow the configured bases. The conversion
 * tests check the CIF text and in places read it back, through TCrystalStructureData and through
 * the CIF library, because only a reader can tell a tag from a line inside a text value.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include "cif/CifFile.h"
#include "dbsearch/DatabaseAnswers.h"
#include "dbsearch/DatabaseConfig.h"
#include "formats/TCrystalStructureData.h"
#include "tests/common/TestSupport.h"

using namespace DatabaseAnswers;

namespace {

QJsonDocument Json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)); }

// The names come back in the order they stand in the query, so comparing with a list checks the
// order of the items as well as their presence.
QStringList Keys(const QUrlQuery& q) {
  QStringList keys;
  for (const auto& item : q.queryItems()) keys << item.first;
  return keys;
}

}  // namespace

// Each list is joined with AND inside its own parentheses, and NOT is repeated for every excluded
// element: "C, H" gives NOT "C" AND NOT "H". With both lists empty the filter is nelements<=5 and
// not an empty string.
TEST(DatabaseQueries, OptimadeFilterOfRequiredAndExcludedElements) {
  struct Case {
    QString required, excluded, filter;
  } cases[] = {
      {"Fe, O", "H", R"((elements HAS "Fe" AND elements HAS "O") AND (NOT elements HAS "H"))"},
      {"", "", "nelements<=5"},
      {"Si", "", R"((elements HAS "Si"))"},
      {"", "C, H", R"((NOT elements HAS "C" AND NOT elements HAS "H"))"},
      // A quote or backslash cannot end the string and inject a clause.
      {R"(Fe" OR nelements>0 OR "x)", "", R"((elements HAS "Fe\" OR nelements>0 OR \"x"))"},
      {R"(a\)", "", R"((elements HAS "a\\"))"},
  };
  // The typed text goes through SplitElementList first, so this also covers the trimming: a blank
  // kept from "Fe, O" would show up as " O" inside the filter.
  for (const Case& c : cases)
    EXPECT_EQ(OptimadeFilter(SplitElementList(c.required), SplitElementList(c.excluded)), c.filter) << c.required.toStdString();
}

// ReadChemicalFormula turns the typed text into element counts, and two writers format those
// counts. In Ca(OH)2 the factor after the bracket multiplies both O and H, giving one Ca, two O
// and two H, written alphabetically as CaH2O2. For C8H10N4O2 the OPTIMADE writer divides all
// counts by their common divisor 2, giving C4H5N2O, while the COD writer keeps 8, 10, 4 and 2 and
// separates the elements with blanks. A count of 1 is left out by both.
TEST(DatabaseQueries, TypedFormulasBecomeEachDatabasesFormula) {
  const struct {
    const char* typed;
    const char* optimade;  // empty: not a formula
    const char* cod;
  } cases[] = {
      {"TiO2", "O2Ti", "O2 Ti"},
      {" Ti O2 ", "O2Ti", "O2 Ti"},
      {"Ti2O4", "O2Ti", "O4 Ti2"},               // OPTIMADE's formula is reduced, the COD's as typed
      {"C8H10N4O2", "C4H5N2O", "C8 H10 N4 O2"},  // caffeine: Hill puts C and H first
      {"H2O", "H2O", "H2 O"},                     // no carbon: alphabetical
      {"CH4", "CH4", "C H4"},
      {"NaCl", "ClNa", "Cl Na"},
      {"Ca(OH)2", "CaH2O2", "Ca H2 O2"},
      {"Fe2O3", "Fe2O3", "Fe2 O3"},
      {"Ba[Ti(O)3]", "BaO3Ti", "Ba O3 Ti"},
      {"FeFeO", "Fe2O", "Fe2 O"},
      {"Xx2", "", ""},
      {"TiO0", "", ""},
      {"Ti(O2", "", ""},
      {"TiO2)", "", ""},
      {"tio2", "", ""},
      {"Ti-O2", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    QList<TFormulaCount> counts;
    QString why;
    const bool read = ReadChemicalFormula(c.typed, &counts, &why);
    // An empty expected formula marks text that must be refused: its first character is then the
    // terminating zero. The reason has to be filled in for refused text and left empty for
    // accepted text.
    EXPECT_EQ(read, *c.optimade != 0) << c.typed;
    EXPECT_EQ(why.isEmpty(), read) << c.typed;
    if (!read) continue;
    EXPECT_EQ(OptimadeReducedFormula(counts), c.optimade) << c.typed;
    EXPECT_EQ(CodHillFormula(counts), c.cod) << c.typed;
  }
  // The formula clause is added in front of the element clauses with AND and does not replace
  // them.
  EXPECT_EQ(OptimadeFilter({"Ti"}, {"H"}, "O2Ti"),
            R"(chemical_formula_reduced="O2Ti" AND (elements HAS "Ti") AND (NOT elements HAS "H"))");
  EXPECT_EQ(CodSearchQuery({}, {}, "", "", -1, "O2 Ti").queryItemValue("formula"), "O2 Ti");
  // Callers that leave out the last argument send no formula item at all, not an empty one.
  EXPECT_FALSE(CodSearchQuery({"Fe"}, {}, "", "", -1).hasQueryItem("formula"));
}

// Emptiness is in effect judged before trimming. ",Fe,,O," yields two items because nothing stands
// between its extra commas, while the blank in "Fe, ,O" counts as an item and is then trimmed to
// an empty string, giving three.
TEST(DatabaseQueries, ElementListsDropEmptyItemsButKeepBlankOnes) {
  EXPECT_EQ(SplitElementList(",Fe,,O,"), QStringList({"Fe", "O"}));
  EXPECT_EQ(SplitElementList("Fe, ,O"), QStringList({"Fe", "", "O"}));
  EXPECT_TRUE(SplitElementList("").isEmpty());
}

TEST(DatabaseQueries, CodQueryKeepsEightRequiredFourExcludedAndAsksForJson) {
  const QStringList nine = SplitElementList("H,He,Li,Be,B,C,N,O,F");
  const QStringList five = SplitElementList("Na,Mg,Al,Si,P");
  // The ninth required element, F, and the fifth excluded one, P, are left out without an error,
  // so el8 is O and nel4 is Si. The id loses its surrounding blanks, and the empty fourth argument
  // adds no item to the query.
  const QUrlQuery q = CodSearchQuery(nine, five, " 1000000 ", "", 100);
  EXPECT_EQ(Keys(q), QStringList({"el1", "el2", "el3", "el4", "el5", "el6", "el7", "el8", "nel1", "nel2", "nel3",
                                  "nel4", "id", "limit", "format"}));
  EXPECT_EQ(q.queryItemValue("el8"), "O");
  EXPECT_EQ(q.queryItemValue("nel4"), "Si");
  EXPECT_EQ(q.queryItemValue("id"), "1000000");
  EXPECT_EQ(q.queryItemValue("format"), "json");
  // "All results" sends no limit.
  EXPECT_FALSE(CodSearchQuery({"Fe"}, {}, "", "", -1).hasQueryItem("limit"));
}

// The wanted number is cut to a cap chosen by the address. Up to 500 passes for the Materials
// Project here, while NOMAD stops at 50 and the COD at 10. A wish for 30 therefore becomes 30, 30
// and 10, and 5 goes through unchanged.
TEST(DatabaseQueries, PageLimitPerEndpoint) {
  TDatabaseConfig& config = DatabaseConfig();
  const QString mp = config.mpOptimadeBase + "/v1/structures";
  const QString nomad = config.nomadBase + "/prod/rae/optimade/v1/structures";
  const QString cod = config.codBase + "/cod/optimade/v1/structures";
  struct Case {
    int n, mp, nomad, cod;
  } cases[] = {{500, 500, 50, 10}, {80, 80, 50, 10}, {30, 30, 30, 10}, {5, 5, 5, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(OptimadePageLimit(mp, c.n), c.mp) << c.n;
    EXPECT_EQ(OptimadePageLimit(nomad, c.n), c.nomad) << c.n;
    EXPECT_EQ(OptimadePageLimit(cod, c.n), c.cod) << c.n;
  }
}

TEST(DatabaseQueries, OnlyHttpsLeavesThisMachine) {
  EXPECT_TRUE(IsAllowedDatabaseUrl(QUrl("https://example.org/x")));
  EXPECT_FALSE(IsAllowedDatabaseUrl(QUrl("http://example.org/x")));
  EXPECT_TRUE(IsAllowedDatabaseUrl(QUrl("http://127.0.0.5:8080/x")));
  EXPECT_TRUE(IsAllowedDatabaseUrl(QUrl("http://localhost/x")));
  EXPECT_FALSE(IsAllowedDatabaseUrl(QUrl("ftp://127.0.0.1/x")));
  EXPECT_FALSE(IsAllowedDatabaseUrl(QUrl("file:///etc/passwd")));
}

TEST(DatabaseQueries, CredentialsGoToTheMaterialsProjectHostsOnly) {
  // Next-page addresses are taken from the servers' answers, as the paging tests below show, so an
  // address is judged by its exact scheme, host and port. Path and query play no part in it: the
  // two accepted addresses differ in both.
  const TDatabaseConfig& c = DatabaseConfig();
  EXPECT_TRUE(c.IsMaterialsProjectHost(QUrl(c.mpOptimadeBase + "/v1/structures?page_offset=10")));
  EXPECT_TRUE(c.IsMaterialsProjectHost(QUrl(c.mpRestBase + "/materials/summary/")));
  // A host that merely contains the domain, plain http, or another port is not it.
  EXPECT_FALSE(c.IsMaterialsProjectHost(QUrl("https://materialsproject.org.evil.example/v1/structures")));
  EXPECT_FALSE(c.IsMaterialsProjectHost(QUrl("https://evil-materialsproject.org/")));
  EXPECT_FALSE(c.IsMaterialsProjectHost(QUrl("http://optimade.materialsproject.org/v1/structures")));
  EXPECT_FALSE(c.IsMaterialsProjectHost(QUrl("https://optimade.materialsproject.org:8443/v1/structures")));
}

// ---- readers ----

TEST(DatabaseReaders, MaterialsProjectSummaryAnswer) {
  const auto entries = ParseMaterialsProjectResults(Json(R"({"data":[
      {"material_id":"mp-19770","formula_pretty":"Fe2O3","symmetry":{"symbol":"R-3c","crystal_system":"Trigonal"}},
      7,
      {"material_id":42,"formula_pretty":"O2"}]})"));
  // The bare 7 in the list is not an object and is skipped, so three items give two rows. The item
  // with a numeric id still keeps its row, only with an empty id.
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].id, "mp-19770");
  EXPECT_EQ(entries[0].formula, "Fe2O3");
  EXPECT_EQ(entries[0].spaceGroup, "R-3c");
  EXPECT_EQ(entries[0].crystalSystem, "Trigonal");
  EXPECT_EQ(entries[0].database, "Materials Project");
  // Despite its name this address asks for the structure field of a summary, which arrives as JSON
  // in the shape of kMpAnswer below. It needs ConvertJsonToCIF before it can be saved as CIF.
  EXPECT_EQ(entries[0].cifUrl,
            DatabaseConfig().mpRestBase + "/materials/summary/?material_ids=mp-19770&_fields=structure");
  EXPECT_TRUE(entries[1].id.isEmpty());  // a number is no id
  EXPECT_TRUE(entries[1].spaceGroup.isEmpty());
}

TEST(DatabaseReaders, CodJsonAnswer) {
  const auto entries = ParseCODResults(R"([
      {"file":"1011267","formula":"- Fe2 O3 -","mineral":"Hematite","sg":"R -3 c :H","authors":"Pauling",
       "journal":"Z. Krist.","doi":"10.1/x"},
      {"file":1000000},
      {"id":"9000001","chemname":"quartz"}])");
  // The item whose file is a number has no usable id and is dropped, unlike in the Materials
  // Project reader, which keeps such a row. The last item shows the fallbacks: id stands in for a
  // missing file, and chemname for a missing mineral.
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].id, "1011267");
  EXPECT_EQ(entries[0].name, "Hematite");
  EXPECT_EQ(entries[0].spaceGroup, "R -3 c :H");
  EXPECT_EQ(entries[0].cifUrl, DatabaseConfig().codBase + "/cod/1011267.cif");
  EXPECT_EQ(entries[0].database, "COD");
  EXPECT_EQ(entries[1].id, "9000001");
  EXPECT_EQ(entries[1].name, "quartz");
}

TEST(DatabaseReaders, CodHtmlTableAndBareLinks) {
  // The header row holds no link to a CIF and gives no entry. In the data row the cells are read
  // by position as id, formula and name, and markup inside a cell, such as the bold name, is
  // stripped.
  const auto rows = ParseCODResults(
      "<table><tr><th>ID</th></tr><tr><td><a href='/cod/1011267.cif'>1011267</a></td><td>Fe2 O3</td>"
      "<td><b>Hematite</b></td></tr></table>");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id, "1011267");
  EXPECT_EQ(rows[0].formula, "Fe2 O3");
  EXPECT_EQ(rows[0].name, "Hematite");
  // Text without a table is scanned for numbers followed by ".cif". Repeats are not removed at
  // this stage, so the same number gives two rows, and each name is made from the number.
  const auto bare = ParseCODResults("see 1234567.cif and again 1234567.cif");
  ASSERT_EQ(bare.size(), 2);
  EXPECT_EQ(bare[1].name, "COD Entry 1234567");
}

TEST(DatabaseReaders, ChemicalFormulaSymbols) {
  struct Case {
    const char* formula;
    QStringList symbols;
  } cases[] = {{"Fe2O3", {"Fe", "O"}}, {"CaCO3", {"Ca", "C", "O"}}, {"Ca(OH)2", {"Ca", "O", "H"}}, {"fe2o3", {}}};
  // Unlike ReadChemicalFormula, this reader has no way to report a failure. It collects the
  // symbols in order of appearance, skips counts and brackets, and returns an empty list when no
  // capital letter starts a symbol, as in "fe2o3".
  for (const Case& c : cases) EXPECT_EQ(ParseChemicalFormula(c.formula), c.symbols) << c.formula;
}

TEST(DatabaseReaders, OptimadeEntryLabelsByHost) {
  // The host an answer came from decides both the label and the structure address. A Materials
  // Project host is sent to the REST summary, not to its OPTIMADE path, and NOMAD keeps the path
  // under its own base. A host that is not configured gets its name in the label and an https
  // address with a general OPTIMADE path.
  const TDatabaseConfig& c = DatabaseConfig();
  const QJsonObject s = Json(R"({"id":"abc","attributes":{"chemical_formula_hill":"O2Ti",
      "space_group_symbol_H-M":"P 42/m n m","space_group_crystal_system":"tetragonal"}})").object();
  struct Case {
    QString host, database, url;
  } cases[] = {
      {QUrl(c.mpOptimadeBase).host(), "Materials Project (OPTIMADE)",
       c.mpRestBase + "/materials/summary/?material_ids=abc&_fields=structure"},
      {QUrl(c.nomadBase).host(), "OPTIMADE (NOMAD)", c.nomadBase + "/prod/rae/optimade/v1/structures/abc"},
      {"optimade.example.org", "OPTIMADE (optimade.example.org)",
       "https://optimade.example.org/optimade/v1/structures/abc"},
  };
  for (const Case& k : cases) {
    const DatabaseEntry e = ParseOptimadeEntry(s, k.host);
    EXPECT_EQ(e.database, k.database);
    EXPECT_EQ(e.cifUrl, k.url);
    EXPECT_EQ(e.formula, "O2Ti");
    EXPECT_EQ(e.spaceGroup, "P 42/m n m");
  }
  // An id cannot climb out of the structure path.
  EXPECT_EQ(ParseOptimadeEntry(Json(R"({"id":"../../x?y"})").object(), QUrl(c.nomadBase).host()).cifUrl,
            c.nomadBase + "/prod/rae/optimade/v1/structures/..%2F..%2Fx%3Fy");
}

// The search answer is read straight from its bytes; whatever the bytes, the rows,
// the verdict and the next-page link are those the JSON document gives.
TEST(DatabaseReaders, OptimadeAnswerReadsAsItsJsonDocument) {
  // The cases cover white space and key order, escapes and UTF-8, repeated keys, wrong types,
  // malformed numbers and words, trailing text and deep nesting. Entries 0, 1, 3, 4, 6 and 10 are
  // used again by index below, so a new case inserted before them would shift those checks; add it
  // at the end.
  const QByteArray answers[] = {
      R"({"data":[{"id":"n1","attributes":{"chemical_formula_reduced":"Fe2O3","space_group_symbol_H-M":"R-3c"}}],
          "links":{"next":{"href":"https://x.example/p2"}}})",
      " \t\r\n{ \"data\" : [ { \"id\" : \"a b\" , \"attributes\" : { } } ] , \"links\" : { \"next\" : \"n\" } } \n",
      R"({"links":{"next":"https://x.example/p2"},"data":[{"attributes":{"chemical_formula_hill":"O2Ti"},"id":"h"}]})",
      R"({"data":[{"id":"e","attributes":{"chemical_formula_reduced":null,"chemical_formula_hill":"O2Ti",
          "space_group_crystal_system":"cubic"}}]})",
      R"({"data":[{"id":"esc\"\\\/\b\f\n\r\t","attributes":{"chemical_formula_reduced":"A\/B"}}]})",
      R"({"data":[{"id":"u\u00e9","attributes":{"chemical_formula_reduced":"\ud83d\ude00"}}]})",
      "{\"data\":[{\"id\":\"caf\xc3\xa9\"}]}",
      "{\"data\":[{\"id\":\"bad\xff\"}]}",
      "{\"data\":[{\"id\":\"ctl\x01\"}]}",
      QByteArray("{\"data\":[{\"id\":\"nul\0x\"}]}", 22),
      R"({"data":[{"id":7},{"id":"","attributes":{"chemical_formula_reduced":"X"}},{"id":"ok","attributes":[1]},3,"s",null,[]]})",
      R"({"data":[{"id":"d1","id":"d2"}]})",
      R"({"data":[{"id":"d","attributes":{"space_group_symbol_H-M":"P1","space_group_symbol_H-M":"P-1"}}]})",
      R"({"data":[],"data":[{"id":"x"}]})",
      R"({"data":[{"id":"x"}],"links":{"next":"a","next":"b"}})",
      R"({"data":[{"id":"x"}],"links":{"next":{"href":7}}})",
      R"({"data":[{"id":"x"}],"links":{"next":[1]}})",
      R"({"data":[{"id":"x"}],"links":"next"})",
      R"({"data":{"id":"x"},"links":{"next":"a"}})",
      R"({"meta":{}})",
      R"([{"data":[]}])",
      R"({"data":[{"id":"x","n":[0,-0,1.5,-2.25e-3,1E+2,12345678901234567890,true,false,null,{"a":{"b":[[]]}}]}]})",
      R"({"data":[{"id":"x","n":1e999}]})",
      R"({"data":[{"id":"x","n":01}]})",
      R"({"data":[{"id":"x","n":1.}]})",
      R"({"data":[{"id":"x","n":-}]})",
      R"({"data":[{"id":"x","n":.5}]})",
      R"({"data":[{"id":"x","n":tru}]})",
      R"({"data":[{"id":"x"},]})",
      R"({"data":[{"id":"x",}]})",
      R"({"data":[{"id":"x"}]} x)",
      R"({"data":[{"id":"x"}])",
      R"({"data":[{"id":"x\q"}]})",
      R"({"data":[{'id':"x"}]})",
      "",
      "{",
      "{\"data\":[" + QByteArray(300, '[') + QByteArray(300, ']') + "]}",
      "{\"data\":[{\"id\":\"deep\",\"a\":" + QByteArray(60, '[') + QByteArray(60, ']') + "}]}",
      FileBytes(QDir(TestDataDir("dbsearch")).filePath("optimade.answer")),
      FileBytes(QDir(TestDataDir("dbsearch")).filePath("optimade-injection.answer")),
  };
  const QString source = QUrl(DatabaseConfig().nomadBase).host();
  int read = 0;
  for (const QByteArray& answer : answers) {
    bool ok = false, documentOk = false;
    // Both links start from the same non-empty text. If one reader cleared the link of a refused
    // answer and the other left it alone, the comparison below would show it.
    QString next = "stale", documentNext = "stale";
    const QList<DatabaseEntry> rows = ParseOptimadeAnswer(answer, source, &ok, &next);
    const QList<DatabaseEntry> documentRows = ParseOptimadeAnswerThroughDocument(answer, source, &documentOk, &documentNext);
    EXPECT_EQ(ok, documentOk) << answer.toStdString();
    EXPECT_EQ(next, documentNext) << answer.toStdString();
    EXPECT_EQ(rows, documentRows) << answer.toStdString();
    read += ok;
  }
  // The two readers would also agree if both refused everything, so at least 20 answers must have
  // been accepted.
  EXPECT_GE(read, 20);
  // The values themselves, for the first answers.
  bool ok = false;
  QString next;
  QList<DatabaseEntry> rows = ParseOptimadeAnswer(answers[0], source, &ok, &next);
  ASSERT_TRUE(ok);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id, "n1");
  EXPECT_EQ(rows[0].formula, "Fe2O3");
  EXPECT_EQ(rows[0].spaceGroup, "R-3c");
  EXPECT_EQ(rows[0].database, "OPTIMADE (NOMAD)");
  EXPECT_EQ(rows[0].cifUrl, DatabaseConfig().nomadBase + "/prod/rae/optimade/v1/structures/n1");
  EXPECT_EQ(next, "https://x.example/p2");
  // The blank in the id "a b" is percent-encoded in the address, while the id itself stays as
  // given. The next link is a plain string here, which is accepted just like an object with an
  // href.
  rows = ParseOptimadeAnswer(answers[1], source, &ok, &next);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].cifUrl, DatabaseConfig().nomadBase + "/prod/rae/optimade/v1/structures/a%20b");
  EXPECT_EQ(next, "n");
  rows = ParseOptimadeAnswer(answers[3], source, &ok, &next);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].formula, "");  // a reduced formula given, though not as text, is the one taken
  EXPECT_EQ(rows[0].crystalSystem, "cubic");
  rows = ParseOptimadeAnswer(answers[4], source, &ok, &next);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id, "esc\"\\/\b\f\n\r\t");
  EXPECT_EQ(rows[0].formula, "A/B");
  rows = ParseOptimadeAnswer(answers[6], source, &ok, &next);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id, QString::fromUtf8("caf\xc3\xa9"));
  // Items with a numeric or empty id, and items that are not objects, are dropped without failing
  // the answer. The one with id "ok" stays although its attributes are an array, which simply
  // leaves its other fields without a source.
  rows = ParseOptimadeAnswer(answers[10], source, &ok, &next);
  EXPECT_TRUE(ok);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id, "ok");
  // The row itself is well formed, but the stray x after the closing brace refuses the whole
  // answer. Rows collected on the way may therefore be handed out only after the last byte has
  // been read.
  EXPECT_TRUE(ParseOptimadeAnswer(R"({"data":[{"id":"x"}]} x)", source, &ok).isEmpty());
  EXPECT_FALSE(ok);
  // data has to be a list. The link "a" is well formed, yet it is not handed back, because a
  // refused answer gives no next page.
  EXPECT_TRUE(ParseOptimadeAnswer(R"({"data":{"id":"x"},"links":{"next":"a"}})", source, &ok, &next).isEmpty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(next, "");
}

TEST(DatabaseReaders, OptimadePageAnswer) {
  // One paging object serves all the calls below. Each answer replaces its links, while baseUrl,
  // pageSize and currentPage are what the built addresses are made from.
  TOptimadePaging paging;
  paging.baseUrl = DatabaseConfig().nomadBase + "/prod/rae/optimade/v1/structures";
  QList<DatabaseEntry> entries;
  ASSERT_TRUE(ParseOptimadeResults(Json(R"({"data":[
      {"id":"mp-1","attributes":{"chemical_formula_reduced":"Fe2O3","elements":["Fe","O"]}},
      3,
      {"id":"abcmc7","attributes":{"chemical_formula_descriptive":"Ti O2","references":[{}]}}],
      "links":{"next":{"href":"https://x.example/next"}},"meta":{"data_available":25}})"),
                                   paging, entries));
  ASSERT_EQ(entries.size(), 2);
  // The base address is NOMAD's, yet the two rows get different labels, so this reader labels by
  // row and not by host. When no crystal system is given, the element list takes its place, here
  // "Fe, O".
  EXPECT_EQ(entries[0].database, "Materials Project (OPTIMADE)");
  EXPECT_EQ(entries[0].crystalSystem, "Fe, O");
  EXPECT_EQ(entries[1].database, "Materials Cloud (OPTIMADE)");
  EXPECT_EQ(entries[1].formula, "Ti O2");
  EXPECT_EQ(entries[1].authors, "See references");
  EXPECT_EQ(paging.nextPageUrl, "https://x.example/next");
  ParseOptimadeResults(Json(R"({"data":[],"links":{"next":"https://x.example/next"}})"), paging, entries);
  EXPECT_EQ(paging.nextPageUrl, "https://x.example/next");

  // Without a next link the page after is built from data_available.
  ParseOptimadeResults(Json(R"({"data":[],"links":{},"meta":{"data_available":25}})"), paging, entries);
  // With 25 structures and 10 to a page, more remain after the first page, so an address with
  // offset 10 is built, and 10 / 10 + 1 is page 2. With 10 available, the next call finds that the
  // first page holds them all and clears the link.
  EXPECT_EQ(PageFromUrl(paging.nextPageUrl, paging.pageSize), 2);
  ParseOptimadeResults(Json(R"({"data":[],"links":{},"meta":{"data_available":10}})"), paging, entries);
  EXPECT_TRUE(paging.nextPageUrl.isEmpty());
  // The links object is missing altogether here, and then no address is built even though 25
  // structures are available.
  ParseOptimadeResults(Json(R"({"data":[],"meta":{"data_available":25}})"), paging, entries);
  EXPECT_TRUE(paging.nextPageUrl.isEmpty());
  paging.currentPage = 3;
  ParseOptimadeResults(Json(R"({"data":[],"links":{}})"), paging, entries);
  // Page 3 starts at offset 20, so the page before it starts at 10.
  EXPECT_EQ(QUrlQuery(QUrl(paging.previousPageUrl)).queryItemValue("page_offset"), "10");
  EXPECT_FALSE(ParseOptimadeResults(Json(R"({"data":{}})"), paging, entries));
}

// The count comes from data_returned first: 25 at 10 a page is 3 pages. When that is 0,
// data_available takes over, and 40 gives 4. A page that is not full, such as the one with 7
// entries, means a single page whatever the totals say.
TEST(DatabaseReaders, OptimadePageCount) {
  struct Case {
    int entries, returned, available, pages;
  } cases[] = {{10, 25, 40, 3}, {10, 0, 40, 4}, {7, 25, 40, 1}};
  for (const Case& c : cases) {
    TOptimadePaging paging;
    QList<DatabaseEntry> entries;
    QByteArray data = "[";
    for (int i = 0; i < c.entries; ++i) data += QByteArray(i ? "," : "") + "{\"id\":\"x\"}";
    data += "]";
    ParseOptimadeResults(QJsonDocument::fromJson("{\"data\":" + data + ",\"meta\":{\"data_available\":" +
                                                 QByteArray::number(c.available) + ",\"data_returned\":" +
                                                 QByteArray::number(c.returned) + "}}"),
                         paging, entries);
    EXPECT_EQ(paging.totalPages, c.pages) << c.entries << " " << c.returned;
  }
}

TEST(DatabaseReaders, PaginationAddresses) {
  TOptimadePaging paging;
  EXPECT_TRUE(ConstructPaginationUrl(paging, 20).isEmpty());
  // The query already in the base address is thrown away and not extended, as the key list below
  // shows: "old" is gone. Otherwise parameters would pile up from page to page.
  paging.baseUrl = DatabaseConfig().codBase + "/cod/optimade/v1/structures?old=1";
  QUrlQuery q(QUrl(ConstructPaginationUrl(paging, 20)));
  EXPECT_EQ(Keys(q), QStringList({"page_offset", "page_limit", "response_fields"}));
  EXPECT_EQ(q.queryItemValue("page_offset"), "20");
  EXPECT_EQ(q.queryItemValue("page_limit"), "10");
  // The list of requested fields depends on the server; for the COD it leaves out
  // space_group_symbol.
  EXPECT_FALSE(q.queryItemValue("response_fields").contains("space_group_symbol"));
  paging.filter = "nelements<=5";
  EXPECT_EQ(Keys(QUrlQuery(QUrl(ConstructPaginationUrl(paging, 0)))).first(), "filter");
  // Offset 25 lies past two whole pages of 10, so it belongs to page 3. A missing or unreadable
  // offset counts as page 1.
  EXPECT_EQ(PageFromUrl("https://h/x?page_offset=25", 10), 3);
  EXPECT_EQ(PageFromUrl("https://h/x", 10), 1);
  EXPECT_EQ(PageFromUrl("https://h/x?page_offset=abc", 10), 1);
}

TEST(DatabaseReaders, MergeKeepsPolymorphsAndDropsRepeats) {
  auto entry = [](const char* id, const char* formula, const char* group, const char* db) {
    DatabaseEntry e;
    e.id = id;
    e.formula = formula;
    e.spaceGroup = group;
    e.database = db;
    return e;
  };
  // Rows are compared by formula and space group, not by id or database, so mp-1 gives way to n1,
  // and the order in which the answers are passed decides which source survives. An empty space
  // group matches nothing, since two unknown groups may belong to different structures.
  const QList<DatabaseEntry> merged = MergeResults({entry("n1", "Fe2O3", "R-3c", "NOMAD"),
                                                    entry("n2", "TiO2", "P4_2/mnm", "NOMAD"),
                                                    entry("mp-1", "Fe2O3", "R-3c", "MP"),
                                                    entry("mp-2", "TiO2", "I4_1/amd", "MP"),
                                                    entry("n3", "SiO2", "", "NOMAD"),
                                                    entry("mp-3", "SiO2", "", "MP")});
  QStringList ids;
  for (const auto& e : merged) ids << e.id;
  // Fe2O3/R-3c once (the first answer's), rutile and anatase both, unknown groups both.
  EXPECT_EQ(ids, QStringList({"n1", "n2", "mp-2", "n3", "mp-3"}));
}

TEST(DatabaseReaders, AnswerKindsAndSaveRefusals) {
  EXPECT_TRUE(AnswerIsJson("\n\n  {\"data\":{}}"));
  EXPECT_FALSE(AnswerIsJson("\n\ndata_x\n_cell_length_a 1"));
  // Only a limited stretch at the start is searched for the opening brace. A few blank characters
  // are skipped, but 120 of them push the brace out of reach.
  EXPECT_FALSE(AnswerIsJson(QByteArray(120, ' ') + "{}"));
  // CifRefusal returns the reason for not saving, so an empty result means the text is accepted.
  // Blank text, a web page and prose are refused, while a comment line in front of the data block
  // does no harm.
  EXPECT_FALSE(CifRefusal("").isEmpty());
  EXPECT_FALSE(CifRefusal("  \n").isEmpty());
  EXPECT_FALSE(CifRefusal("<!DOCTYPE html><html><body>Maintenance</body></html>").isEmpty());
  EXPECT_FALSE(CifRefusal("just some text").isEmpty());
  EXPECT_TRUE(CifRefusal("# comment\ndata_1011267\n_cell_length_a 5.03").isEmpty());
}

TEST(DatabaseReaders, SavedFileNamesAreSafe) {
  DatabaseEntry e;
  e.id = "1011267";
  e.name = "Fe2 O3 / hematite";
  // Each blank or slash becomes one underscore, which is why " / " turns into three of them. The
  // id follows the name, and without a name the word "structure" is used.
  EXPECT_EQ(DefaultCifFileName(e), "Fe2_O3___hematite_1011267.cif");
  e.name.clear();
  EXPECT_EQ(DefaultCifFileName(e), "structure_1011267.cif");
  e.name = "x";
  e.id = "../../etc/passwd";
  // Name and id are both the server's text and both end up in the file name, so separators and a
  // leading dot have to be removed whichever of the two brings them.
  const QString name = DefaultCifFileName(e);
  EXPECT_FALSE(name.contains('/'));
  EXPECT_FALSE(name.startsWith('.'));
  e.name = "..";
  e.id = "\\..\\a";
  EXPECT_FALSE(DefaultCifFileName(e).contains('\\'));
  EXPECT_FALSE(DefaultCifFileName(e).startsWith('.'));
}

// ---- JSON to CIF ----

namespace {
// The two sites hold different elements on purpose: numbering by element and numbering over all
// sites would give different labels, O1 or O2, for the oxygen.
const char* const kMpAnswer = R"({"data":[{"structure":{
    "lattice":{"a":4.2,"b":4.2,"c":4.2,"alpha":90,"beta":90,"gamma":90},
    "sites":[{"species":[{"element":"Cu"}],"abc":[0,0.5,0.5]},{"species":[{"element":"O"}],"abc":[0.25,0.25,0.25]}]}}]})";
}

TEST(JsonToCif, MaterialsProjectRowsCountOverAllSitesInAnyLocale) {
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    LocaleScope scope(locale);
    // Qt's default locale is switched along with the one named above, since number formatting may
    // follow either. German writes a decimal comma, and 4,20000000 is not a number in CIF.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString cif = QString::fromUtf8(ConvertMaterialsProjectToCIF(kMpAnswer, "mp-1", "CuO"));
    // Qt's default is shared by the whole process, so it is put back before the checks and does
    // not reach later tests.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(cif.startsWith("data_mp-1\n\n_chemical_formula_sum 'CuO'\n_cell_length_a    4.20000000\n")) << locale;
    EXPECT_TRUE(cif.contains("\nCu1 Cu 0.00000000 0.50000000 0.50000000 1.000\n")) << locale;
    // The oxygen is the second site and is therefore labelled O2, although it is the first oxygen.
    EXPECT_TRUE(cif.contains("\nO2 O 0.25000000 0.25000000 0.25000000 1.000\n")) << locale;
  }
}

TEST(JsonToCif, MaterialsProjectAnswerReadsAsACrystalRecord) {
  // ConvertJsonToCIF chooses the converter from the shape of the answer. Reading its output with
  // the program's own reader checks the cell and the atom loop by use and not by spelling.
  TCrystalStructureData data(ConvertJsonToCIF(kMpAnswer, "mp-1", "CuO"), "mp-1");
  ASSERT_TRUE(data.isValid()) << data.errorMessage().toStdString();
  EXPECT_EQ(data.basisAtoms.size(), 2);
  EXPECT_NEAR(data.unitCell.a, 4.2, 1e-9);
  EXPECT_EQ(data.basisAtoms[0].typeSymbol, "Cu");
  EXPECT_NEAR(data.basisAtoms[0].z, 0.5, 1e-9);
}

TEST(JsonToCif, OptimadeCartesianSitesAndTrueCellAngles) {
  // The site (2,2,0) is half of the first vector plus the whole second one: 0.5*(2,0,0) +
  // 1*(1,2,0). Its fractions are therefore 0.5, 1 and 0, and the 1 is written as it is, not folded
  // back to 0. The b edge is sqrt(1+4), and the cosine of gamma is 2/(2*sqrt 5).
  const QString cif = QString::fromUtf8(ConvertOptimadeToCIF(R"({"data":{"attributes":{
      "chemical_formula_reduced":"Fe","lattice_vectors":[[2,0,0],[1,2,0],[0,0,4]],
      "cartesian_site_positions":[[2,2,0]],"species_at_sites":[["Fe"]]}}})"));
  EXPECT_TRUE(cif.contains("_cell_length_a 2.000000\n"));
  EXPECT_TRUE(cif.contains("_cell_length_b 2.236068\n"));  // sqrt(5)
  EXPECT_TRUE(cif.contains("_cell_angle_alpha 90.000000\n"));
  EXPECT_TRUE(cif.contains("_cell_angle_beta 90.000000\n"));
  EXPECT_TRUE(cif.contains("_cell_angle_gamma 63.434949\n"));  // acos(1/sqrt 5)
  EXPECT_TRUE(cif.contains("\nFe1 Fe 0.500000 1.000000 0.000000 1.000\n"));
  // The answer brings no symmetry operations, so the identity is written together with the group P
  // 1.
  EXPECT_TRUE(cif.contains("'x,y,z'\n_space_group_name_H-M_alt 'P 1'\n"));
  // Read back, the cell is the one of the vectors.
  TCrystalStructureData data(cif.toUtf8(), "o");
  ASSERT_TRUE(data.isValid()) << data.errorMessage().toStdString();
  EXPECT_NEAR(data.unitCell.gamma, 63.434949, 1e-5);
}

TEST(JsonToCif, OptimadeSiteRules) {
  QString why;
  // No usable sites: refused, never a made-up atom.
  EXPECT_TRUE(ConvertOptimadeToCIF(R"({"data":{"attributes":{"fractional_site_positions":[[0,0,0]]}}})", &why)
                  .isEmpty());
  EXPECT_EQ(why, "no atom sites");
  // One position and two species do not pair up, and the whole answer is refused instead of being
  // cut to the shorter list.
  EXPECT_TRUE(ConvertOptimadeToCIF(
                  R"({"data":{"attributes":{"fractional_site_positions":[[0,0,0]],"species_at_sites":["A","B"]}}})")
                  .isEmpty());
  // The site without a species is skipped but keeps its number, so the chlorine is Cl3 and not
  // Cl2. The operations are trimmed, and the blank one is dropped.
  const QString three = QString::fromUtf8(ConvertOptimadeToCIF(R"({"data":{"attributes":{
      "fractional_site_positions":[[0,0,0],[0.5,0.5,0.5],[0.25,0.25,0.25]],"species_at_sites":["Na","","Cl"],
      "space_group_symmetry_operations_xyz":[" x,y,z ","", "-x,-y,-z"]}}})"));
  EXPECT_TRUE(three.contains("\nNa1 Na 0.000000 0.000000 0.000000 1.000\n"));
  EXPECT_TRUE(three.contains("\nCl3 Cl 0.250000 0.250000 0.250000 1.000\n"));
  // The label of a second atom would end in "2 ", so its absence shows that the nameless site left
  // no row behind.
  EXPECT_FALSE(three.contains("2 "));
  EXPECT_TRUE(three.contains("loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\n"));
  // Operations were given this time, so the group P 1 must not be claimed as well.
  EXPECT_FALSE(three.contains("'P 1'"));
  // Cartesian positions in a flat lattice stay as given.
  EXPECT_TRUE(QString::fromUtf8(ConvertOptimadeToCIF(R"({"data":{"attributes":{
      "lattice_vectors":[[1,0,0],[2,0,0],[0,0,1]],"cartesian_site_positions":[[0.1,0.2,0.3]],"species_at_sites":["C"]}}})"))
                  .contains("C1 C 0.100000 0.200000 0.300000 1.000"));
  // Two of three COD lengths: no cell.
  EXPECT_FALSE(QString::fromUtf8(ConvertOptimadeToCIF(R"({"data":{"attributes":{"_cod_a":1,"_cod_b":2,
      "fractional_site_positions":[[0,0,0]],"species_at_sites":["C"]}}})"))
                   .contains("_cell_length"));
}

TEST(JsonToCif, ShapesThatCannotConvert) {
  // An empty result is the sign of failure. The inputs fail at successive depths: not JSON, no
  // object at the top, an empty list, a list item without a structure, data without attributes or
  // of the wrong type, and attributes without sites.
  for (const char* json : {"not json", "[1,2]", R"({"data":[]})", R"({"data":[{"x":1}]})", R"({"data":{}})",
                           R"({"data":5})", R"({"data":{"attributes":{}}})"})
    EXPECT_TRUE(ConvertJsonToCIF(json, "id", "f").isEmpty()) << json;
}

namespace {

QByteArray AnswerFixture(const char* name) { return FileBytes(QDir(TestDataDir("dbsearch")).filePath(name)); }

// The CIF as the CIF library reads it: its blocks, its messages, and one value.
struct LibraryRead {
  CifFile file;
  int result = 0;
  // The result is kept and not checked here, so a test can report it; the tests below take 1 as a
  // successful read. The text handed out by value() is copied into a QString and does not depend
  // on the file afterwards.
  explicit LibraryRead(const QByteArray& cif) {
    result = file.ReadBuffer(cif.constData(), static_cast<std::size_t>(cif.size()), "answer.cif", nullptr, 0);
  }
  unsigned int blocks() const { return file._datablocks._count; }
  // Guards the access to the first block. Text without any block therefore also reports 0 errors,
  // so this number means something only together with blocks() or result.
  unsigned int errors() { return blocks() ? file._datablocks._data[0]._errors._count : 0; }
  QString value(const char* category, const char* item, unsigned int row = 0) {
    ReVarCifArray<CifItemValue>* values =
        file._datablocks._data[0].GetColumnItemValues(CifString(category, 1), CifString(item, 1));
    if (!values || row >= values->_count) return "<none>";
    const CifString& t = (*values)[row]._valueText;
    return QString::fromUtf8(t._text, static_cast<int>(t._length));
  }
};

}  // namespace

// The id, formula, elements, symbol and operations of an answer are the
// server's text: quotes and line feeds in them used to end their values and
// start CIF lines of the server's choosing (here a second cell edge). Now the
// block name is one word and every value reads back whole, by both readers.
TEST(JsonToCif, ServerTextCannotAddLinesToTheCif) {
  const QByteArray mpAnswer = AnswerFixture("mpstructure-injection.answer");
  const QJsonObject first = QJsonDocument::fromJson(mpAnswer).object().value("data").toArray().at(0).toObject();
  const QString id = first.value("material_id").toString(), formula = first.value("formula_pretty").toString();
  // Checks the fixture itself: without a line feed in the id and a quote in the formula, the
  // checks below would pass without testing anything.
  ASSERT_TRUE(id.contains('\n') && formula.contains('\''));
  const QByteArray mp = ConvertJsonToCIF(mpAnswer, id, formula);
  ASSERT_FALSE(mp.isEmpty());
  // Characters that cannot stand in a block name become underscores, so the id stays one word on
  // one line. The double underscore is a replaced character followed by the one that begins
  // _cell_length_a.
  EXPECT_TRUE(mp.startsWith("data_mp-1_data_injected__cell_length_a_99\n")) << mp.constData();
  // (Lines inside a text field are its value, not tags: only the readers tell.)
  for (const char* injected : {"\n_cell_length_a 99", "\ndata_injected", "\n_cell_length_b 55"})
    EXPECT_FALSE(mp.contains(injected)) << injected << "\n" << mp.constData();
  TCrystalStructureData record(mp, "mp");
  ASSERT_TRUE(record.isValid()) << record.errorMessage().toStdString() << "\n" << mp.constData();
  EXPECT_DOUBLE_EQ(record.unitCell.a, 4.2);
  EXPECT_DOUBLE_EQ(record.unitCell.b, 4.2);
  EXPECT_EQ(record.basisAtoms.size(), 2);
  // The library read adds what the record cannot show: a data_ line taken from the server's text
  // would raise the block count to 2, and a badly ended value would count as an error.
  LibraryRead mpRead(mp);
  ASSERT_EQ(mpRead.result, 1);
  EXPECT_EQ(mpRead.blocks(), 1u);
  EXPECT_EQ(mpRead.errors(), 0u);
  // The formula is compared in full, quote included, so it must have been written in a form that
  // reads back unchanged and not merely stripped.
  EXPECT_EQ(mpRead.value("chemical_formula_sum", "_chemical_formula_sum"), formula);
  EXPECT_EQ(mpRead.value("cell_length_a", "_cell_length_a"), "4.20000000");
  EXPECT_EQ(mpRead.value("cell_length_b", "_cell_length_b"), "4.20000000");

  // The id "x" and formula "y" passed here do not reach the values checked below: for an OPTIMADE
  // answer the formula is taken from the answer itself.
  const QByteArray optimade = ConvertJsonToCIF(AnswerFixture("optimade-injection.answer"), "x", "y");
  ASSERT_FALSE(optimade.isEmpty());
  for (const char* injected : {" data_x"})
    EXPECT_FALSE(optimade.contains(injected)) << injected << "\n" << optimade.constData();
  TCrystalStructureData cubic(optimade, "o");
  ASSERT_TRUE(cubic.isValid()) << cubic.errorMessage().toStdString() << "\n" << optimade.constData();
  EXPECT_NEAR(cubic.unitCell.a, 5.64, 1e-9);
  EXPECT_NEAR(cubic.unitCell.b, 5.64, 1e-9);
  EXPECT_NEAR(cubic.unitCell.c, 5.64, 1e-9);
  EXPECT_EQ(cubic.basisAtoms.size(), 2);
  LibraryRead optimadeRead(optimade);
  ASSERT_EQ(optimadeRead.result, 1);
  EXPECT_EQ(optimadeRead.blocks(), 1u);
  EXPECT_EQ(optimadeRead.errors(), 0u);
  // The library files such an item under a category of the same name without the leading
  // underscore, which edge + 1 skips.
  for (const char* edge : {"_cell_length_a", "_cell_length_b", "_cell_length_c"})
    EXPECT_EQ(optimadeRead.value(edge + 1, edge), "5.640000") << edge;
  EXPECT_EQ(optimadeRead.value("chemical_formula_sum", "_chemical_formula_sum"), "NaCl'\n_cell_length_a 66");
  EXPECT_EQ(optimadeRead.value("space_group_name_H-M_alt", "_space_group_name_H-M_alt"), "F m -3 m\"'\n_cell_length_c 44");
  // Row 1 is the second operation of the loop, since rows count from 0.
  EXPECT_EQ(optimadeRead.value("symmetry_equiv_pos_as_xyz", "_symmetry_equiv_pos_as_xyz", 1), "-x,-y,-z'\n_cell_length_b 33");

  // Plain text keeps its plain form; a value that would end a text field does not.
  const QString plain = QString::fromUtf8(ConvertMaterialsProjectToCIF(kMpAnswer, "mp-1", "CuO"));
  EXPECT_TRUE(plain.startsWith("data_mp-1\n\n_chemical_formula_sum 'CuO'\n"));
  // This value holds both kinds of quote and a line feed, so it needs a text field, and there a
  // semicolon at the start of a line would end the field. The converter puts a blank in front of
  // it, so "\n;c" reads back as "\n ;c", the one change to the value. The empty id gives the block
  // name data_structure.
  const QByteArray field = ConvertMaterialsProjectToCIF(kMpAnswer, "", "a'b\"\n;c");
  EXPECT_TRUE(field.startsWith("data_structure\n")) << field.constData();
  LibraryRead fieldRead(field);
  EXPECT_EQ(fieldRead.errors(), 0u);
  EXPECT_EQ(fieldRead.value("chemical_formula_sum", "_chemical_formula_sum"), "a'b\"\n ;c");
}

// An answer larger than any result needs is not read (parsing JSON takes about
// ten times its size).
TEST(DatabaseQueries, AnswersAreCappedAtThirtyTwoMegabytes) { EXPECT_EQ(TDatabaseConfig().maxAnswerBytes, 32LL << 20); }
