#include "dialogs/TChooseUnitCellContentDialog.h"

#include "ui_TChooseUnitCellContentDialog.h"

TChooseUnitCellContentDialog::TChooseUnitCellContentDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::TChooseUnitCellContentDialog) {
  ui->setupUi(this);
}

TChooseUnitCellContentDialog::~TChooseUnitCellContentDialog() { delete ui; }

bool TChooseUnitCellContentDialog::includeAll() const { return ui->radioButtonIncludeAll->isChecked(); }
