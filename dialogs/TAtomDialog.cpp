/*
 * Fills a table once from the crystal's expanded atoms and leaves it for viewing. The constructor
 * sizes the table, writes one row per atom through FillAtomRow and makes the dismiss button the
 * default. Nothing is read back from the cells.
 */
#include "dialogs/TAtomDialog.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "core/TAtom.h"
#include "crystal/TCrystal.h"
#include "dialogs/TAtomTable.h"
#include "app/ScreenFit.h"
#include "ui_TAtomDialog.h"

namespace {

// Six widths for seven columns: the occupancy column keeps the width it has from the form.
constexpr int kColumnWidths[6] = {50, 28, 64, 64, 64, 64};

QTableWidgetItem* Cell(const QString& text) { return new QTableWidgetItem(text); }
QTableWidgetItem* Number(double value) { return Cell(QString::asprintf("%.4f", value)); }

}  // namespace

// The row must already exist, because setItem does not add rows. The table takes ownership of each
// new item.
void FillAtomRow(TAtomTable* table, int row, const TAtom& atom) {
  table->setItem(row, 0, Cell(atom.symbol ? QString::fromLatin1(atom.symbol) : QString()));
  table->setItem(row, 1, Cell(atom.name[0] ? QString::fromLatin1(atom.name) : QStringLiteral("-")));
  table->setItem(row, 2, Number(atom.x));
  table->setItem(row, 3, Number(atom.y));
  table->setItem(row, 4, Number(atom.z));
  table->setItem(row, 5, Number(atom.debyeWaller));
  table->setItem(row, 6, Number(atom.occupancy));
}

TAtomDialog::TAtomDialog(TCrystal* crystal, QWidget* parent) : QDialog(parent), ui(new Ui::TAtomDialog) {
  ui->setupUi(this);
  FreeFixedDialogSize(this);
  TAtomTable* table = ui->tableWidget;
  // A null crystal, a missing atom array or a negative count all give an empty table.
  const int count = crystal && crystal->viewAtoms ? std::max(0, crystal->numAtoms) : 0;
  {
    // Nobody listens to a viewing table's edits: the fill need not announce itself.
    const QSignalBlocker quiet(table);
    table->setRowCount(count);
    for (int column = 0; column < 6; ++column) table->setColumnWidth(column, kColumnWidths[column]);
    for (int i = 0; i < count; ++i) FillAtomRow(table, i, crystal->viewAtoms[i]);
  }
  ui->dismiss->setDefault(true);
  ui->dismiss->setAutoDefault(true);
}

TAtomDialog::~TAtomDialog() { delete ui; }

TAtomTable* TAtomDialog::table() const { return ui->tableWidget; }
