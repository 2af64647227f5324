/*
 * Asks for cell counts along three axes and hands them over in two steps: accept checks the range
 * and closes the dialog, and collectInput, called separately, writes to the caller's array. That
 * array must outlive the dialog's use of it; a null one is skipped.
 */
#include "dialogs/TExtendCrystalDialog.h"

#include <QIntValidator>

#include "core/UserMessages.h"
#include "dialogs/ViewDialogFields.h"
#include "ui_TExtendCrystalDialog.h"

TExtendCrystalDialog::TExtendCrystalDialog(short* c, QWidget* parent)
    : QDialog(parent), ui(new Ui::TExtendCrystalDialog), counts(c) {
  ui->setupUi(this);
  auto* validator = new QIntValidator(1, kMaxCellCount, this);
  for (QLineEdit* field : {ui->numCellsA, ui->numCellsB, ui->numCellsC}) field->setValidator(validator);
}

TExtendCrystalDialog::~TExtendCrystalDialog() { delete ui; }

void TExtendCrystalDialog::collectInput() {
  if (!counts) return;
  const QLineEdit* fields[3] = {ui->numCellsA, ui->numCellsB, ui->numCellsC};
  for (int i = 0; i < 3; ++i) counts[i] = static_cast<short>(FieldInteger(fields[i]->text()));
}

void TExtendCrystalDialog::accept() {
  // An emptied field reads as 0 cells: there is no crystal to extend to.
  for (const QLineEdit* field : {ui->numCellsA, ui->numCellsB, ui->numCellsC}) {
    const int n = FieldInteger(field->text());
    // The range is tested again because the validator restricts typing but does not stop OK on an
    // unfinished entry.
    if (n < 1 || n > kMaxCellCount) {
      PutMessage(QStringLiteral("The number of unit cells must lie between 1 and %1 along each axis.")
                     .arg(kMaxCellCount));
      return;
    }
  }
  QDialog::accept();
}
