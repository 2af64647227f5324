// The search form's states, without any request.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "dbsearch/DatabaseSearchForm.h"
#include "dbsearch/MaterialsProjectCredentials.h"
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsearch/FakeDatabase.h"

// Credentials are stored beforehand so that choosing the Materials Project raises no question, and
// the closed ports of LocalDatabases take the place of the servers when a test starts a search.
class SearchForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // Switched off before the first Write, so the test entry stays out of the user's keyring.
    MaterialsProjectCredentials::SetKeyringEnabled(false);
    MaterialsProjectCredentials::Write({"k", "e@example.org"});
  }
  // Stored credentials outlive a window, so they are emptied for the tests that follow.
  void TearDown() override { MaterialsProjectCredentials::Write({}); }
  LocalDatabases local;
};

TEST_F(SearchForm, OpensOnCodWithEveryResult) {
  TCrystallographicDatabaseSearchWindow w;
  TDatabaseSearchForm* f = w.form();
  EXPECT_EQ(w.windowTitle(), "Crystallographic Database Search");
  EXPECT_TRUE(f->codRadioButton->isChecked());
  EXPECT_TRUE(f->allResultsCheckBox->isChecked());
  EXPECT_FALSE(f->allResultsCheckBox->isEnabled());
  EXPECT_FALSE(f->maxResultsSpinBox->isEnabled());
  EXPECT_EQ(f->maxResultsSpinBox->text(), "All Results");
  EXPECT_FALSE(f->searchButton->isEnabled());
  EXPECT_EQ(f->codIdLabel->text(), "COD ID:");
  EXPECT_EQ(f->statusLabel->text(), "Select a structure to preview");
  // The window is never shown, so isVisible() would be false for both buttons in every state;
  // isVisibleTo() tells whether they would appear along with the window.
  for (QWidget* hidden : {static_cast<QWidget*>(f->nextPageButton), static_cast<QWidget*>(f->goToPageButton)})
    EXPECT_FALSE(hidden->isVisibleTo(&w));
  QStringList headers;
  for (int c = 0; c < 7; ++c) headers << f->resultsTableView->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({"ID", "Formula", "Name", "Space Group", "System", "Authors", "Database"}));
}

TEST_F(SearchForm, DatabaseSwitchAndLimitControls) {
  TCrystallographicDatabaseSearchWindow w;
  TDatabaseSearchForm* f = w.form();
  f->optimadeRadioButton->click();
  EXPECT_EQ(f->codIdLabel->text(), "Structure ID:");
  EXPECT_TRUE(f->allResultsCheckBox->isChecked());
  EXPECT_TRUE(f->allResultsCheckBox->isEnabled());
  EXPECT_FALSE(f->maxResultsSpinBox->isEnabled());
  // Switching to OPTIMADE shows the limit of 500 in the text; unchecking and checking the box
  // again below leaves the plain words, without the number.
  EXPECT_EQ(f->maxResultsSpinBox->text(), "All Results(500)");
  f->allResultsCheckBox->click();
  EXPECT_EQ(f->maxResultsSpinBox->value(), 100);
  EXPECT_TRUE(f->maxResultsSpinBox->isEnabled());
  f->allResultsCheckBox->click();
  EXPECT_EQ(f->maxResultsSpinBox->text(), "All Results");
  f->materialsProjectRadioButton->click();  // credentials stored: no question
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::Question).empty());
  EXPECT_EQ(f->codIdLabel->text(), "MP ID:");
  EXPECT_EQ(f->allResultsCheckBox->toolTip(), "Routing request through OPTIMADE (no limit)");
  f->codRadioButton->click();
  EXPECT_TRUE(f->allResultsCheckBox->isChecked());
  EXPECT_FALSE(f->allResultsCheckBox->isEnabled());
  // Clear in COD mode: the box unchecked (still disabled), the spin box at 100.
  f->clearButton->click();
  EXPECT_FALSE(f->allResultsCheckBox->isChecked());
  EXPECT_TRUE(f->maxResultsSpinBox->isEnabled());
  EXPECT_EQ(f->maxResultsSpinBox->value(), 100);
  EXPECT_EQ(f->statusLabel->text(), "Ready to search");
}

// A line edit signals a change just when its text differs, and the button is worked out anew on a
// change of the elements field; the steps below rest on both.
TEST_F(SearchForm, SearchButtonFollowsTheElementsField) {
  TCrystallographicDatabaseSearchWindow w;
  TDatabaseSearchForm* f = w.form();
  f->authorLineEdit->setText("Pauling");
  EXPECT_FALSE(f->searchButton->isEnabled());  // only the elements field re-evaluates
  // A blank is enough of a change to have the button worked out again.
  f->elementsLineEdit->setText(" ");
  EXPECT_TRUE(f->searchButton->isEnabled());
  f->elementsLineEdit->clear();
  EXPECT_TRUE(f->searchButton->isEnabled());  // the author counts once re-evaluated
  f->authorLineEdit->clear();
  // The field is already empty, so another clear() would signal nothing. Setting "x" first gives a
  // change to emptiness, and with the author gone the button goes off.
  f->elementsLineEdit->setText("x");
  f->elementsLineEdit->clear();
  EXPECT_FALSE(f->searchButton->isEnabled());
}

TEST_F(SearchForm, ReturnInTheFormulaFieldSearchesAndClearEmptiesIt) {
  TCrystallographicDatabaseSearchWindow w;
  w.form()->formulaLineEdit->setText("SiO2");
  EXPECT_TRUE(w.form()->searchButton->isEnabled());
  // Return starts the search within the key event, since isSearching() is read right after it.
  QTest::keyClick(w.form()->formulaLineEdit, Qt::Key_Return);
  EXPECT_TRUE(w.isSearching());
  EXPECT_FALSE(w.form()->formulaLineEdit->isEnabled());
  // While a search runs the same button cancels it, which takes effect within the click and
  // unlocks the fields.
  w.form()->searchButton->click();  // "Cancel"
  EXPECT_FALSE(w.isSearching());
  EXPECT_TRUE(w.form()->formulaLineEdit->isEnabled());
  // Clear also empties the formula, and with no criterion left the button is off again.
  w.form()->clearButton->click();
  EXPECT_TRUE(w.form()->formulaLineEdit->text().isEmpty());
  EXPECT_FALSE(w.form()->searchButton->isEnabled());
  // Return in the exclude field searches even with the button disabled (the
  // closed local port answers at once).
  w.form()->excludeLineEdit->setText("H");
  QTest::keyClick(w.form()->excludeLineEdit, Qt::Key_Return);
  EXPECT_TRUE(w.isSearching());
  EXPECT_FALSE(w.form()->excludeLineEdit->isEnabled());
  w.form()->searchButton->click();  // "Cancel"
  EXPECT_FALSE(w.isSearching());
  EXPECT_EQ(w.form()->statusLabel->text(), "Search cancelled");
}

TEST_F(SearchForm, LoadWithoutSelectionSaysSo) {
  TCrystallographicDatabaseSearchWindow w;
  w.loadStructureClicked();
  // The whole list is compared, so the call must produce this message and no other.
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Please select a structure from the results table."});
}
