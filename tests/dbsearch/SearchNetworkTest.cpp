// The search window against stand-in databases on loopback addresses.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QUrlQuery>

#include "dbsearch/DatabaseSearchForm.h"
#include "dbsearch/MaterialsProjectCredentials.h"
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsearch/FakeDatabase.h"

namespace {

// Two hits whose order the results list keeps; the second, Rutile, is read by index.
const char* const kCodJson =
    R"([{"file":"1011267","formula":"- Fe2 O3 -","mineral":"Hematite","sg":"R -3 c :H"},
        {"file":"9000139","formula":"- O2 Ti -","mineral":"Rutile","sg":"P 42/m n m"}])";

// Builds an OPTIMADE answer with the formula Fe2O3 for all ids. The id is put into the space group
// symbol as well, so entries differ in more than their id when the window reduces the answers of
// several databases to unique structures. An empty next leaves the links object out, which marks
// the last page.
QByteArray OptimadePage(const QStringList& ids, const QString& next = QString()) {
  QJsonArray data;
  for (const QString& id : ids)
    data.append(QJsonObject{{"id", id},
                            {"attributes", QJsonObject{{"chemical_formula_reduced", "Fe2O3"},
                                                       {"space_group_symbol_H-M", "R-3c " + id}}}});
  QJsonObject root{{"data", data}};
  if (!next.isEmpty()) root.insert("links", QJsonObject{{"next", next}});
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Tests start the servers they need as locals. These are destroyed before the fixture's
// LocalDatabases restores the addresses, and a database without a server stays on the closed port.
// Stored credentials are emptied at both ends, so a test that needs the Materials Project writes
// its own.
class SearchNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    MaterialsProjectCredentials::SetKeyringEnabled(false);
    MaterialsProjectCredentials::Write({});
  }
  void TearDown() override { MaterialsProjectCredentials::Write({}); }

  // A COD search for iron in a fresh window.
  void startCodSearch(TCrystallographicDatabaseSearchWindow& w) {
    w.form()->elementsLineEdit->setText("Fe");
    ASSERT_TRUE(w.form()->searchButton->isEnabled());
    w.form()->searchButton->click();
    ASSERT_TRUE(w.isSearching());
  }
  QString status(TCrystallographicDatabaseSearchWindow& w) { return w.form()->statusLabel->text(); }

  LocalDatabases local;
};

}  // namespace

TEST_F(SearchNetwork, CodSearchReadsTheJsonAnswer) {
  FakeDatabase cod("127.0.0.3");
  ASSERT_TRUE(cod.running());
  DatabaseConfig().codBase = cod.base();
  cod.answer("/cod/result", Answer(kCodJson, 200, {{"Content-Type", "application/json"}}));
  TCrystallographicDatabaseSearchWindow w;
  startCodSearch(w);
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  EXPECT_EQ(status(w), "Found 2 results");
  ASSERT_EQ(w.results().size(), 2);
  EXPECT_EQ(w.results()[1].name, "Rutile");
  const auto requests = cod.requests("/cod/result");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_TRUE(requests[0].value("query").toString().contains("format=json"));
  EXPECT_TRUE(requests[0].value("query").toString().contains("el1=Fe"));
  EXPECT_EQ(requests[0].value("headers").toObject().value("User-Agent").toString(), "Quarvel/3.0");
  // No credentials are stored in this test and the host is COD's, so the key header has to be
  // absent, not empty.
  EXPECT_FALSE(requests[0].value("headers").toObject().contains("X-API-KEY"));
}

TEST_F(SearchNetwork, RefusedConnection) {
  DatabaseConfig().codBase = "http://127.0.0.1:1";
  TCrystallographicDatabaseSearchWindow w;
  startCodSearch(w);
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  EXPECT_EQ(status(w), "COD server refused connection. Server may be down for maintenance.");
  // The status line gets words for the user, the log the technical error.
  EXPECT_TRUE(ScriptedMessages().log.contains("Network error: "));
  EXPECT_EQ(w.form()->searchButton->text(), "Search Database");
}

TEST_F(SearchNetwork, SilentServerTimesOut) {
  FakeDatabase cod("127.0.0.3");
  DatabaseConfig().codBase = cod.base();
  DatabaseConfig().transferTimeoutMs = 500;
  cod.answer("/cod/result", QJsonObject{{"delay_ms", 6000}, {"body", "[]"}});
  TCrystallographicDatabaseSearchWindow w;
  QElapsedTimer clock;
  clock.start();
  startCodSearch(w);
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));
  // 4500 ms leaves room for a slow machine and is still below the 6000 ms after which an answer
  // could arrive.
  EXPECT_LT(clock.elapsed(), 4500);  // well before the server would answer
  EXPECT_EQ(status(w), "COD server is not responding (timeout). Please try again later.");
}

TEST_F(SearchNetwork, BusyServerIsAskedAgainAfterRetryAfter) {
  FakeDatabase cod("127.0.0.3");
  DatabaseConfig().codBase = cod.base();
  const QJsonObject busy = Answer("slow down", 429, {{"Retry-After", "1"}});
  cod.answers("/cod/result", {busy, busy, Answer(kCodJson)});
  TCrystallographicDatabaseSearchWindow w;
  startCodSearch(w);
  // The wait between attempts is visible to the user; isSearching() stays true through it, or the
  // next wait would end early.
  ASSERT_TRUE(WaitUntil([&] { return w.form()->statusLabel->text().startsWith("Server busy (HTTP 429)"); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));
  EXPECT_EQ(w.results().size(), 2);
  const auto requests = cod.requests("/cod/result");
  ASSERT_EQ(requests.size(), 3);
  // The fixture sets a base retry delay of 100 ms, so a gap of about a second shows that
  // Retry-After decides the wait.
  for (int i = 1; i < 3; ++i)
    // Arrival times as the server saw them, so a little scheduling jitter.
    EXPECT_GE(requests[i].value("time").toDouble() - requests[i - 1].value("time").toDouble(), 0.9) << i;
  // Two waits of 1 s add up to 2 s, less a small margin.
  EXPECT_GE(requests[2].value("time").toDouble() - requests[0].value("time").toDouble(), 1.95);
}

TEST_F(SearchNetwork, UnavailableServerGivesUpAfterThreeRetries) {
  FakeDatabase cod("127.0.0.3");
  DatabaseConfig().codBase = cod.base();
  cod.answer("/cod/result", Answer("<html><body>Service Unavailable</body></html>", 503));
  TCrystallographicDatabaseSearchWindow w;
  startCodSearch(w);
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));
  // One first attempt and three retries. This 503 carries no Retry-After, so the waits come from
  // the configured delays, which are short enough for the 8 s limit.
  EXPECT_EQ(cod.requests("/cod/result").size(), 4);
  EXPECT_TRUE(status(w).startsWith("Network Error: ")) << status(w).toStdString();
  EXPECT_TRUE(ScriptedMessages().log.contains("(HTTP 503)"));
  EXPECT_TRUE(w.results().isEmpty());
}

TEST_F(SearchNetwork, CancelDuringBackOffSendsNothingMore) {
  FakeDatabase cod("127.0.0.3");
  DatabaseConfig().codBase = cod.base();
  cod.answer("/cod/result", Answer("busy", 429, {{"Retry-After", "1"}}));
  TCrystallographicDatabaseSearchWindow w;
  startCodSearch(w);
  // Both conditions matter: the request has been logged, and the window has read the refusal and
  // is waiting to try again.
  ASSERT_TRUE(WaitUntil([&] { return cod.requests().size() == 1 && status(w).startsWith("Server busy"); }, 5000));
  w.form()->searchButton->click();  // "Cancel"
  EXPECT_FALSE(w.isSearching());
  EXPECT_EQ(status(w), "Search cancelled");
  // 1600 ms is longer than the Retry-After of 1 s, so a retry timer left running would have sent a
  // second request by now.
  Spin(1600);
  EXPECT_EQ(cod.requests().size(), 1);
}

TEST_F(SearchNetwork, TruncatedAndHtmlAnswers) {
  FakeDatabase cod("127.0.0.3");
  DatabaseConfig().codBase = cod.base();
  // The body breaks off inside a string. A transfer cut short is reported as a network error and
  // not as an answer with no hits.
  cod.answer("/cod/result", QJsonObject{{"body", "[{\"file\":\"1011"}, {"truncate", true}});
  TCrystallographicDatabaseSearchWindow w;
  startCodSearch(w);
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));
  EXPECT_TRUE(status(w).startsWith("Network Error: ")) << status(w).toStdString();
  EXPECT_TRUE(w.results().isEmpty());
  // An error page with a 200 status lists nothing and says so.
  cod.answer("/cod/result", Answer("<html><body>We are down for maintenance</body></html>"));
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));
  EXPECT_EQ(status(w), "Found 0 results");
}

TEST_F(SearchNetwork, SilentProviderDoesNotHoldBackTheMerge) {
  FakeDatabase nomad("127.0.0.1");
  FakeDatabase mp("127.0.0.2");
  DatabaseConfig().nomadBase = nomad.base();
  DatabaseConfig().mpOptimadeBase = mp.base();
  DatabaseConfig().transferTimeoutMs = 2000;
  // Credentials are stored so that the Materials Project takes part in the OPTIMADE search.
  MaterialsProjectCredentials::Write({"k", "me@example.org"});
  // 9500 ms is beyond both the 2000 ms transfer limit and the 8000 ms the test waits, so the
  // search can end in time just by giving up on this server.
  nomad.answer("/prod/rae/optimade/v1/structures", QJsonObject{{"delay_ms", 9500}, {"body", "{\"data\":[]}"}});
  mp.answer("/v1/structures", Answer(OptimadePage({"mp-1", "mp-2"})));
  TCrystallographicDatabaseSearchWindow w;
  w.form()->optimadeRadioButton->click();
  w.form()->elementsLineEdit->setText("Fe");
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));  // before the silent one would answer
  EXPECT_EQ(w.results().size(), 2);
  EXPECT_TRUE(status(w).startsWith("Found 2 unique structures across multiple databases"));
  // The database that failed is named next to the hits of the other, so a partial result is not
  // taken for a complete one.
  EXPECT_TRUE(status(w).contains("No answer from 127.0.0.1")) << status(w).toStdString();
}

TEST_F(SearchNetwork, FailedPageKeepsTheShownPageAndRetriesFromItsOffset) {
  FakeDatabase nomad("127.0.0.1");
  DatabaseConfig().nomadBase = nomad.base();
  // The link carries the offset of the second page, and its separate path lets the log tell page
  // requests from the first search.
  const QString next = nomad.base() + "/prod/rae/optimade/v1/structures/more?page_offset=2&page_limit=2";
  nomad.answer("/prod/rae/optimade/v1/structures", Answer(OptimadePage({"n1", "n2"}, next)));
  const QJsonObject down = Answer("down", 503);
  // The first click uses up four refusals, one attempt and three retries; the fifth answer is left
  // for the second click.
  nomad.answers("/prod/rae/optimade/v1/structures/more",
                {down, down, down, down, Answer(OptimadePage({"n3", "n4"}))});
  TCrystallographicDatabaseSearchWindow w;
  w.form()->optimadeRadioButton->click();
  w.form()->elementsLineEdit->setText("Fe");
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  ASSERT_EQ(w.results().size(), 2);
  EXPECT_TRUE(w.form()->nextPageButton->isVisibleTo(&w));
  ASSERT_TRUE(w.form()->nextPageButton->isEnabled());
  w.form()->nextPageButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));
  EXPECT_TRUE(status(w).startsWith("Network Error: "));
  // The failed page must not clear the table or advance the counter: rows n1 and n2 and page 1 are
  // still there.
  ASSERT_EQ(w.results().size(), 2);
  EXPECT_EQ(w.results()[0].id, "n1");
  EXPECT_EQ(w.page(), 1);
  w.form()->nextPageButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 8000));
  ASSERT_EQ(w.results().size(), 2);
  EXPECT_EQ(w.results()[0].id, "n3");
  const auto pages = nomad.requests("/prod/rae/optimade/v1/structures/more");
  ASSERT_EQ(pages.size(), 5);
  // The second click starts from the same link: page_offset=2 again, not an offset moved on by the
  // failed attempts.
  EXPECT_EQ(pages.last().value("query").toString(), pages.first().value("query").toString());
}

// Credentials must go by the exact host. The look-alike's address begins with that of the real
// server, so a comparison by prefix or substring would hand it the key.
TEST_F(SearchNetwork, ApiKeyReachesTheMaterialsProjectHostOnly) {
  FakeDatabase nomad("127.0.0.1");
  FakeDatabase mp("127.0.0.2");
  FakeDatabase lookalike("127.0.0.21");  // its address contains the Materials Project's
  FakeDatabase cod("127.0.0.3");
  ASSERT_TRUE(lookalike.running());
  DatabaseConfig().nomadBase = nomad.base();
  DatabaseConfig().mpOptimadeBase = mp.base();
  DatabaseConfig().mpRestBase = mp.base();
  DatabaseConfig().codBase = cod.base();
  MaterialsProjectCredentials::Write({"secret-key", "me@example.org"});
  nomad.answer("/prod/rae/optimade/v1/structures", Answer(OptimadePage({"n1"})));
  // The page comes from the Materials Project server itself, yet its next link leads to another
  // host; the key must not follow.
  mp.answer("/v1/structures", Answer(OptimadePage({"mp-1"}, lookalike.base() + "/v1/structures?page_offset=1")));
  lookalike.answer("/v1/structures", Answer(OptimadePage({"x1"})));
  cod.answer("/cod/result", Answer("[]"));

  TCrystallographicDatabaseSearchWindow w;
  w.form()->optimadeRadioButton->click();
  w.form()->elementsLineEdit->setText("Fe");
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  ASSERT_EQ(w.results().size(), 2);
  w.form()->nextPageButton->click();  // the page link points at the look-alike host
  // Waits for the log as well, so the page request is known to have reached the look-alike before
  // the next search.
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching() && lookalike.requests().size() == 1; }));
  w.form()->codRadioButton->click();
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));

  const auto mpRequests = mp.requests();
  // One request: the page link was followed to the look-alike and not rewritten to this host.
  ASSERT_EQ(mpRequests.size(), 1);
  EXPECT_EQ(mpRequests[0].value("headers").toObject().value("X-API-KEY").toString(), "secret-key");
  EXPECT_EQ(mpRequests[0].value("headers").toObject().value("X-USER-EMAIL").toString(), "me@example.org");
  for (const FakeDatabase* other : {&nomad, &lookalike, &cod}) {
    // An empty log would let the loop below pass without checking anything.
    ASSERT_FALSE(other->requests().isEmpty());
    for (const QJsonObject& r : other->requests()) {
      EXPECT_FALSE(r.value("headers").toObject().contains("X-API-KEY")) << r.value("path").toString().toStdString();
      EXPECT_FALSE(r.value("headers").toObject().contains("X-USER-EMAIL"));
    }
  }
}

TEST_F(SearchNetwork, NoRequestLeavesThisMachine) {
  // Whatever the answers name, a plain-http address elsewhere is never asked.
  FakeDatabase nomad("127.0.0.1");
  DatabaseConfig().nomadBase = nomad.base();
  // The next link is plain http to a host that is not loopback, the combination the window has to
  // refuse; plain http to the loopback servers of these tests is let through.
  nomad.answer("/prod/rae/optimade/v1/structures", Answer(OptimadePage({"n1"}, "http://198.51.100.7/next")));
  TCrystallographicDatabaseSearchWindow w;
  w.form()->optimadeRadioButton->click();
  w.form()->elementsLineEdit->setText("Fe");
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  w.form()->nextPageButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  // The refusal happens inside the window and is told in the status line, so the test needs no
  // network to see it.
  EXPECT_TRUE(w.form()->statusLabel->text().contains("only https addresses are used"))
      << w.form()->statusLabel->text().toStdString();
  for (const QString& base : {DatabaseConfig().codBase, DatabaseConfig().mpOptimadeBase, DatabaseConfig().mpRestBase,
                              DatabaseConfig().nomadBase, DatabaseConfig().aflowBase})
    EXPECT_TRUE(IsLoopbackHost(QUrl(base).host())) << base.toStdString();
}

// A provider that refuses is named as itself in the status, not as the COD
// server (whose words the message used to borrow).
TEST_F(SearchNetwork, AProviderThatRefusesIsNamedAsItself) {
  DatabaseConfig().nomadBase = "http://127.0.0.1:1";
  TCrystallographicDatabaseSearchWindow w;
  w.form()->optimadeRadioButton->click();
  w.form()->elementsLineEdit->setText("Fe");
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  // The first address names the database in the list of failures, the second belongs to the error
  // text; both come from the host asked.
  EXPECT_TRUE(status(w).contains(
      "No answer from 127.0.0.1: Server 127.0.0.1 refused connection. Server may be down for maintenance."))
      << status(w).toStdString();
  EXPECT_FALSE(status(w).contains("COD")) << status(w).toStdString();
}

// An answer larger than the cap is stopped as it arrives and said so; a JSON
// answer that size would take gigabytes to read.
TEST_F(SearchNetwork, AnAnswerLargerThanTheCapIsNotRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString big = dir.filePath("big.json");
  {
    // The block closes the file, and so flushes it, before the server is told to send it.
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 33 chunks of 2^20 bytes plus two brackets give 34,603,010 bytes, just over 32 MB. Blanks
    // between brackets are a valid empty JSON array, so the size is the one reason for the error.
    const QByteArray chunk(1 << 20, ' ');
    f.write("[");
    for (int i = 0; i < 33; ++i) f.write(chunk);
    f.write("]");
  }
  FakeDatabase cod("127.0.0.3");
  DatabaseConfig().codBase = cod.base();
  cod.answer("/cod/result", QJsonObject{{"body_file", big}});
  TCrystallographicDatabaseSearchWindow w;
  startCodSearch(w);
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }, 15000));
  EXPECT_TRUE(status(w).startsWith("Network Error: The answer is larger than 32 MB")) << status(w).toStdString();
  EXPECT_TRUE(w.results().isEmpty());
}

// A formula typed in its field is a search of its own: the button comes on as it
// is typed, Return searches, and each database gets the formula in its own query.
TEST_F(SearchNetwork, AFormulaSearchSendsTheFormulaToEveryDatabase) {
  FakeDatabase nomad("127.0.0.1");
  FakeDatabase mp("127.0.0.2");
  FakeDatabase cod("127.0.0.3");
  ASSERT_TRUE(nomad.running() && mp.running() && cod.running());
  DatabaseConfig().nomadBase = nomad.base();
  DatabaseConfig().mpOptimadeBase = mp.base();
  DatabaseConfig().mpRestBase = mp.base();
  DatabaseConfig().codBase = cod.base();
  MaterialsProjectCredentials::Write({"secret-key", "me@example.org"});
  nomad.answer("/prod/rae/optimade/v1/structures", Answer(OptimadePage({"n1"})));
  mp.answer("/v1/structures", Answer(OptimadePage({"mp-1"})));
  cod.answer("/cod/result", Answer(kCodJson, 200, {{"Content-Type", "application/json"}}));

  TCrystallographicDatabaseSearchWindow w;
  ASSERT_FALSE(w.form()->searchButton->isEnabled());
  w.form()->formulaLineEdit->setFocus();
  // keyClicks sends one character after another, so the field holds T, Ti and TiO before the
  // complete formula.
  QTest::keyClicks(w.form()->formulaLineEdit, "TiO2");
  EXPECT_TRUE(w.form()->searchButton->isEnabled());
  QTest::keyClick(w.form()->formulaLineEdit, Qt::Key_Return);
  // The logged request is part of the condition, because isSearching() alone would also be false
  // if Return had started nothing.
  ASSERT_TRUE(WaitUntil([&] { return cod.requests("/cod/result").size() == 1 && !w.isSearching(); }));
  EXPECT_EQ(w.results().size(), 2);
  const QUrlQuery codQuery(cod.requests("/cod/result")[0].value("query").toString());
  // TiO2 is rewritten for COD with its elements in alphabetical order, separated by a space, and a
  // count of 1 left out: O before Ti gives "O2 Ti".
  EXPECT_EQ(codQuery.queryItemValue("formula", QUrl::FullyDecoded), "O2 Ti");

  for (QRadioButton* choice : {w.form()->materialsProjectRadioButton, w.form()->optimadeRadioButton}) {
    choice->click();
    w.form()->searchButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  }
  const auto mpRequests = mp.requests("/v1/structures");
  const auto nomadRequests = nomad.requests("/prod/rae/optimade/v1/structures");
  ASSERT_EQ(mpRequests.size(), 2);  // the Materials Project choice, then OPTIMADE with its credentials
  ASSERT_EQ(nomadRequests.size(), 1);
  for (const QJsonObject& r : mpRequests + nomadRequests) {
    const QString filter = QUrlQuery(r.value("query").toString()).queryItemValue("filter", QUrl::FullyDecoded);
    // The OPTIMADE filter has the same order without the space and in quotes, hence "O2Ti".
    EXPECT_EQ(filter, "chemical_formula_reduced=\"O2Ti\"") << filter.toStdString();
  }
  EXPECT_TRUE(cod.requests("/cod/result").size() == 1);
}

// A formula that is none searches nothing and says why; offline, every database
// that did not answer is named.
TEST_F(SearchNetwork, AnUnreadableFormulaAndNoDatabaseReachable) {
  TCrystallographicDatabaseSearchWindow w;
  // The text is judged while it is typed; with the last key the bracket is still open, and the
  // status says so before a search is tried.
  QTest::keyClicks(w.form()->formulaLineEdit, "Ti(O2");
  EXPECT_TRUE(status(w).startsWith("Chemical formula not understood: a bracket is not closed")) << status(w).toStdString();
  // Covers a disabled button and a click that is turned down: in both cases no search may run.
  w.form()->searchButton->click();
  EXPECT_FALSE(w.isSearching());
  w.form()->formulaLineEdit->clear();
  QTest::keyClicks(w.form()->formulaLineEdit, "TiO2");
  EXPECT_EQ(status(w), "Ready to search");

  // Both OPTIMADE databases on closed ports.
  DatabaseConfig().nomadBase = "http://127.0.0.1:1";
  DatabaseConfig().mpOptimadeBase = "http://127.0.0.2:1";
  MaterialsProjectCredentials::Write({"secret-key", "me@example.org"});
  w.form()->optimadeRadioButton->click();
  w.form()->searchButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !w.isSearching(); }));
  // Both failures have to be listed; one message must not replace the other.
  EXPECT_TRUE(status(w).contains("127.0.0.1: Server 127.0.0.1 refused connection")) << status(w).toStdString();
  EXPECT_TRUE(status(w).contains("127.0.0.2: Server 127.0.0.2 refused connection")) << status(w).toStdString();
}
