// The unit-cell atoms dialog and the atom table: one row per cell atom, a
// view that never writes the crystal, cell edits and colour choices handed to
// the table's parent.

#include <QPushButton>
#include <QSignalSpy>
#include <set>

#include "dialogs/TAtomDialog.h"
#include "dialogs/TAtomTable.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/CellDialogsTestSupport.h"

using namespace celldialogs;

TEST(AtomDialog, ListsTheEightAtomsOfTheDiamondCell) {
  auto si = Silicon();
  TAtomDialog dialog(si.get(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Atoms in the Unit Cell");
  EXPECT_EQ(dialog.size(), QSize(492, 424));
  TAtomTable* table = dialog.table();
  ASSERT_EQ(table->rowCount(), 8);
  ASSERT_EQ(table->columnCount(), 7);
  EXPECT_EQ(table->columnWidth(0), 50);
  EXPECT_EQ(table->columnWidth(1), 28);
  EXPECT_EQ(table->horizontalHeaderItem(6)->text(), "OCC");
  // Diamond: the fcc sites and the same shifted by (1/4, 1/4, 1/4); every
  // coordinate a multiple of 1/4, and x + y + z even or odd quarter-sums.
  std::set<QString> sites;
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(Cell(table, r, 0), "Si");
    EXPECT_EQ(Cell(table, r, 1), "-");
    EXPECT_EQ(Cell(table, r, 6), "1.0000");
    EXPECT_EQ(Cell(table, r, 5), "0.5000");
    sites.insert(Cell(table, r, 2) + " " + Cell(table, r, 3) + " " + Cell(table, r, 4));
  }
  const std::set<QString> diamond = {
      "0.0000 0.0000 0.0000", "0.0000 0.5000 0.5000", "0.5000 0.0000 0.5000", "0.5000 0.5000 0.0000",
      "0.2500 0.2500 0.2500", "0.2500 0.7500 0.7500", "0.7500 0.2500 0.7500", "0.7500 0.7500 0.2500"};
  EXPECT_EQ(sites, diamond);
}

TEST(AtomDialog, AnEmptyCellGivesAnEmptyTable) {
  auto empty = crystaltest::MakeCrystal({5, 5, 5, 90, 90, 90}, 1, {});
  TAtomDialog dialog(empty.get(), nullptr);
  EXPECT_EQ(dialog.table()->rowCount(), 0);
}

TEST(AtomDialog, EditsStayInTheTable) {
  auto si = Silicon();
  TAtomDialog dialog(si.get(), nullptr);
  const double x = si->viewAtoms[3].x;
  dialog.table()->item(3, 2)->setText("0.9000");
  dialog.findChild<QPushButton*>("dismiss")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(si->viewAtoms[3].x, x);
  EXPECT_EQ(si->numAtoms, 8);
}

TEST(AtomTable, CellEditsReachTheTextSignalColumnsZeroToSeven) {
  TAtomTable table;
  table.setRowCount(2);
  table.setColumnCount(9);
  QSignalSpy spy(&table, &TAtomTable::textChanged);
  table.setItem(1, 3, new QTableWidgetItem("0.25"));
  table.setItem(0, 8, new QTableWidgetItem("colour"));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 1);
  EXPECT_EQ(spy[0][1].toInt(), 3);
  EXPECT_EQ(spy[0][2].toString(), "0.25");
}

TEST(AtomTable, ADoubleClickOnTheColourCellAsksForAColour) {
  TAtomTable table;
  table.setRowCount(1);
  table.setColumnCount(9);
  auto* swatch = new QTableWidgetItem();
  swatch->setData(Qt::DecorationRole, QColor(Qt::red));
  table.setItem(0, 8, swatch);
  table.setItem(0, 2, new QTableWidgetItem("0.5000"));
  QSignalSpy spy(&table, &TAtomTable::colorChanged);
  ScriptedMessages().clear();
  // Cancelled: the chooser started on the cell's red, nothing is sent.
  emit table.cellDoubleClicked(0, 8);
  ASSERT_EQ(ScriptedMessages().colourStarts.size(), 1u);
  EXPECT_EQ(ScriptedMessages().colourStarts[0], QColor(Qt::red));
  EXPECT_EQ(spy.count(), 0);
  // Answered with blue.
  ScriptedMessages().colourAnswers = {QColor(Qt::blue)};
  emit table.cellDoubleClicked(0, 8);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 0);
  EXPECT_EQ(spy[0][1].value<QColor>(), QColor(Qt::blue));
  // Another column asks nothing.
  emit table.cellDoubleClicked(0, 2);
  EXPECT_EQ(ScriptedMessages().colourStarts.size(), 2u);
}

TEST(AtomDialog, Screenshot) {
  auto si = Silicon();
  TAtomDialog dialog(si.get(), nullptr);
  ASSERT_TRUE(ShowActive(&dialog));
  EXPECT_TRUE(dialog.grab().save(ShotPath("AtomsInTheUnitCell")));
}
