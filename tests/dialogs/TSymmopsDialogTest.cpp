// The symmetry operators dialog: operators split into three cells, rows
// added, deleted and edited, what OK stores (texts and matrices), what it
// refuses, and that adding or deleting a row turns the group into 1 at once.

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "dialogs/TSymmopsDialog.h"
#include "formats/SymopText.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/CellDialogsTestSupport.h"

using namespace celldialogs;

namespace {

// Builds a P1 crystal and then overwrites its operators and group, so the two need not belong
// together: a test can pair two operators with group 225 and see whether the number changes. The
// texts go into the crystal's own array without a check of the count.
std::unique_ptr<TCrystal> WithOperators(const std::vector<const char*>& texts, int group = 1) {
  auto crystal = crystaltest::MakeCrystal({5, 5, 5, 90, 90, 90}, 1, {{29, 0.1, 0.2, 0.3}});
  crystal->numSymops = short(texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    // strncpy adds no terminator when it fills its limit. Clearing the buffer first and copying
    // one character less than its size keeps the text terminated.
    std::memset(crystal->symopTexts[k], 0, kSymopTextSize);
    std::strncpy(crystal->symopTexts[k], texts[k], kSymopTextSize - 1);
  }
  // The matrices in symops are derived from the texts, so they have to be decoded again after the
  // texts change.
  crystal->DecodeSymopTexts();
  crystal->spaceGroup = short(group);
  return crystal;
}

std::vector<std::string> Texts(TCrystal& crystal) {
  std::vector<std::string> out;
  for (int k = 0; k < crystal.numSymops; ++k) out.emplace_back(crystal.symopTexts[k]);
  return out;
}

}  // namespace

TEST(SymmopsDialog, SplitsEachOperatorIntoThreeCells) {
  auto crystal = WithOperators({"x,y,z", "-x+1/2, y ,z", "-y,x-y,z+1/3"});
  TSymmopsDialog dialog(crystal.get(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Symmetry Operators");
  // Opens at the size it was drawn at, or larger where its texts need more room.
  EXPECT_EQ(dialog.size(), QSize(335, 322).expandedTo(dialog.minimumSizeHint()));
  QTableWidget* table = dialog.table();
  ASSERT_EQ(table->rowCount(), 3);
  ASSERT_EQ(table->columnCount(), 3);
  // Blanks around a cell are dropped on reading, so " y " is shown as y, and OK stores the text
  // without them.
  const char* cells[3][3] = {{"x", "y", "z"}, {"-x+1/2", "y", "z"}, {"-y", "x-y", "z+1/3"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Cell(table, r, c), cells[r][c]) << r << ", " << c;
  // Filling the table must not count as an edit.
  EXPECT_FALSE(dialog.isChanged());
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Texts(*crystal), (std::vector<std::string>{"x,y,z", "-x+1/2,y,z", "-y,x-y,z+1/3"}));
  // The matrix of -x+1/2, y, z: a mirror at x = 1/4.
  EXPECT_EQ(crystal->symops[1](0, 0), -1);
  // The fourth column holds the translation. 0.5 is exact in a float, so a plain comparison is
  // enough.
  EXPECT_EQ(crystal->symops[1](0, 3), 0.5f);
  EXPECT_EQ(crystal->symops[1](1, 1), 1);
}

TEST(SymmopsDialog, TextsWithoutTwoCommasSplitAsFarAsTheyGo) {
  struct Case {
    const char* text;
    const char* cells[3];
  } cases[] = {
      {"x", {"x", "", ""}},
      {"x, y", {"x", "y", ""}},
      {" -x , y+1/2 ,  z ", {"-x", "y+1/2", "z"}},
      {"x,y,z,w", {"x", "y", "z,w"}},
      {"", {"", "", ""}},
  };
  // There are three parts whatever the text: missing ones are empty, and just the first two commas
  // split, so in "x,y,z,w" the rest stays together as "z,w".
  for (const Case& c : cases) {
    const QStringList parts = TSymmopsDialog::SplitOperator(c.text);
    ASSERT_EQ(parts.size(), 3) << c.text;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(parts[i], c.cells[i]) << c.text << " " << i;
  }
}

// "+" and "-" make the group 1 at once, on the crystal the dialog was given;
// the operators themselves change only on OK.
TEST(SymmopsDialog, PlusAndMinusMakeGroupOneAtOnce) {
  struct Case {
    const char* what;
    bool add;
    bool ok;
    int count;
  } cases[] = {
      {"+ then Cancel", true, false, 2},
      {"- then Cancel", false, false, 2},
      {"+ then OK", true, true, 3},
      {"- then OK", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Group 225 is far from 1, so the change shows. After Cancel the group is 1 while the two
    // operators remain, so the group is not restored along with the rest.
    auto crystal = WithOperators({"x,y,z", "-x,-y,-z"}, 225);
    TSymmopsDialog dialog(crystal.get(), nullptr);
    ASSERT_TRUE(ShowActive(&dialog));
    QTableWidget* table = dialog.table();
    // A real click makes row 0 current. The new row goes directly below the current one, which
    // puts x,y,z at row 1 and moves the old second operator to row 2.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
    ASSERT_EQ(table->currentRow(), 0);
    QTest::mouseClick(dialog.findChild<QPushButton*>(c.add ? "addSymmop" : "deleteSymmop"), Qt::LeftButton);
    EXPECT_EQ(crystal->spaceGroup, 1) << "the group follows at once";
    EXPECT_TRUE(dialog.isChanged());
    if (c.add) {
      ASSERT_EQ(table->rowCount(), 3);
      EXPECT_EQ(Cell(table, 1, 0), "x");
      EXPECT_EQ(Cell(table, 1, 1), "y");
      EXPECT_EQ(Cell(table, 1, 2), "z");
      EXPECT_EQ(Cell(table, 2, 0), "-x");
    } else {
      ASSERT_EQ(table->rowCount(), 1);
      EXPECT_EQ(Cell(table, 0, 0), "-x");
    }
    if (c.ok) dialog.accept();
    else dialog.reject();
    EXPECT_EQ(crystal->spaceGroup, 1);
    EXPECT_EQ(crystal->numSymops, c.count);
  }
}

// "-" is off while no row is current, so it never does nothing.
TEST(SymmopsDialog, MinusIsOffWithoutACurrentRow) {
  auto crystal = WithOperators({"x,y,z", "-x,-y,-z"}, 2);
  TSymmopsDialog dialog(crystal.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  auto* minus = dialog.findChild<QPushButton*>("deleteSymmop");
  QTableWidget* table = dialog.table();
  // A table can have rows and still no current one, so the state of the button cannot be taken
  // from the row count.
  table->setCurrentItem(nullptr);
  EXPECT_FALSE(minus->isEnabled());
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 1)).center());
  EXPECT_TRUE(minus->isEnabled());
  QTest::mouseClick(minus, Qt::LeftButton);
  EXPECT_EQ(table->rowCount(), 1);
  EXPECT_EQ(crystal->spaceGroup, 1);
  QTest::mouseClick(minus, Qt::LeftButton);  // row 0 is current now
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_FALSE(minus->isEnabled());
}

TEST(SymmopsDialog, PlusWithoutACurrentRowAppendsAndMinusDoesNothing) {
  auto crystal = WithOperators({"x,y,z", "-x,-y,-z"}, 2);
  TSymmopsDialog dialog(crystal.get(), nullptr);
  dialog.table()->setCurrentItem(nullptr);
  // The button would be disabled here, so the slot is called directly: it needs its own check for
  // a missing current row.
  dialog.deleteSymmop();
  EXPECT_EQ(dialog.table()->rowCount(), 2);
  EXPECT_FALSE(dialog.isChanged());
  dialog.addSymmop();
  ASSERT_EQ(dialog.table()->rowCount(), 3);
  // The added operator is x,y,z. Its z at row 2 tells it from the old last row, which ends in -z,
  // so the new row was put at the end.
  EXPECT_EQ(Cell(dialog.table(), 2, 2), "z");
}

TEST(SymmopsDialog, AnEditKeepsTheGroupAndAnEmptyCellDropsTheRow) {
  auto crystal = WithOperators({"x,y,z", "-x,-y,-z", "-x,y,-z"}, 10);
  TSymmopsDialog dialog(crystal.get(), nullptr);
  dialog.table()->item(0, 2)->setText("z+1/2");
  // One empty cell makes the operator incomplete, and OK leaves the whole row out: three rows go
  // in and two operators are stored.
  dialog.table()->item(2, 2)->setText("");
  EXPECT_TRUE(dialog.isChanged());
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // Editing cells or dropping a row this way keeps group 10, unlike the + and - buttons, which set
  // it to 1.
  EXPECT_EQ(crystal->spaceGroup, 10);
  EXPECT_EQ(Texts(*crystal), (std::vector<std::string>{"x,y,z+1/2", "-x,-y,-z"}));
  EXPECT_EQ(crystal->symops[0](2, 3), 0.5f);
}

TEST(SymmopsDialog, OkCommitsTheCellBeingEdited) {
  auto crystal = WithOperators({"x,y,z", "-x,-y,-z"}, 2);
  TSymmopsDialog dialog(crystal.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  TypeInCell(dialog.table(), 1, 2, "-z+1/4");
  // click() on a button does not move the keyboard focus, so the cell editor is not closed by
  // losing it. The dialog has to commit the open editor itself before it reads the table.
  dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Texts(*crystal)[1], "-x,-y,-z+1/4");
}

TEST(SymmopsDialog, OkRefusesWhatTheCrystalCannotHold) {
  // "x", blanks and "+1/2": the row "x ... +1/2,y,z" is n + 9 characters long.
  auto padded = [](int n) { return QStringLiteral("x") + QString(n, QLatin1Char(' ')) + QStringLiteral("+1/2"); };
  // padded(54) is 1 + 54 + 4 = 59 characters, and ",y,z" makes it 63, the longest operator taken;
  // one more blank is refused. The other limit is 200 operators.
  struct Case {
    const char* what;
    int rows;      // complete rows "x", "y", "z"
    QString cell;  // the first row's x cell
    bool taken;
  } cases[] = {
      {"200 operators", 200, "x", true},
      {"201 operators", 201, "x", false},
      {"63 characters", 1, padded(54), true},
      {"64 characters", 1, padded(55), false},
      {"no operator", 0, "x", false},
      {"unreadable", 1, "x+q", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMessages().clear();
    auto crystal = WithOperators({"x,y,z", "-x,-y,-z"}, 2);
    TSymmopsDialog dialog(crystal.get(), nullptr);
    QTableWidget* table = dialog.table();
    // The rows are set in the table directly, not through the + button, so a case can start with
    // 201 rows or with none.
    table->setRowCount(c.rows);
    for (int r = 0; r < c.rows; ++r)
      for (int col = 0; col < 3; ++col) table->setItem(r, col, new QTableWidgetItem(QString(QChar('x' + col))));
    // With no rows there is no item at (0, 0), and item() would return null.
    if (c.rows > 0) table->item(0, 0)->setText(c.cell);
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken);
    EXPECT_EQ(ScriptedMessages().messages().size(), c.taken ? 0u : 1u);
    if (c.taken) {
      EXPECT_EQ(crystal->numSymops, c.rows);
      // The 4 is for ",y,z". Blanks inside a cell are kept and count towards the length; those
      // around it are the ones removed.
      EXPECT_EQ(std::strlen(crystal->symopTexts[0]), size_t(c.cell.size() + 4));
      // The blanks inside do not disturb the reading: "x ... +1/2" still gives a translation of
      // 0.5.
      EXPECT_EQ(crystal->symops[0](0, 3), c.cell == "x" ? 0.0f : 0.5f);
    } else {
      // A refusal leaves the crystal as it was: the table is checked as a whole before anything is
      // stored.
      EXPECT_EQ(Texts(*crystal), (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));
    }
  }
}

TEST(SymmopsDialog, Screenshot) {
  // The same operators as in the splitting test, so the picture shows fractions and a mixed term
  // such as x-y in the cells.
  auto crystal = WithOperators({"x,y,z", "-x+1/2, y ,z", "-y,x-y,z+1/3"});
  TSymmopsDialog dialog(crystal.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  EXPECT_TRUE(dialog.grab().save(ShotPath("SymmetryOperators")));
}
