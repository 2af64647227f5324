/*
 * Loads three cell counts into the fields and, on OK, reads them back into counts; cancelling
 * leaves the starting values there.
 */
#include "dialogs/TNumberOfUnitCellsDialog.h"

#include <QIntValidator>

#include "dialogs/ViewDialogFields.h"
#include "ui_TNumberOfUnitCellsDialog.h"

TNumberOfUnitCellsDialog::TNumberOfUnitCellsDialog(int a, int b, int c, QWidget* parent)
    : QDialog(parent), counts{a, b, c}, ui(new Ui::TNumberOfUnitCellsDialog) {
  ui->setupUi(this);
  auto* validator = new QIntValidator(1, kMaxCellCount, this);
  QLineEdit* fields[3] = {ui->numCellsA, ui->numCellsB, ui->numCellsC};
  for (int i = 0; i < 3; ++i) {
    fields[i]->setValidator(validator);
    fields[i]->setText(QString::number(counts[i]));
  }
  ui->numCellsA->selectAll();
}

TNumberOfUnitCellsDialog::~TNumberOfUnitCellsDialog() { delete ui; }

// Values are stored without a range check, since the validator limits typing only, so the caller
// must handle an empty field's 0.
void TNumberOfUnitCellsDialog::accept() {
  const QLineEdit* fields[3] = {ui->numCellsA, ui->numCellsB, ui->numCellsC};
  for (int i = 0; i < 3; ++i) counts[i] = FieldInteger(fields[i]->text());
  QDialog::accept();
}
