/*
 * Puts the form's two radio buttons and its button box into layouts, then frees the dialog from
 * its fixed size. The answer is read straight from the radio button, so includeAll must be called
 * before the dialog is deleted.
 */
#include "dialogs/TChooseUnitCellContentDialog.h"

#include <QVBoxLayout>

#include "app/ScreenFit.h"
#include "ui_TChooseUnitCellContentDialog.h"

TChooseUnitCellContentDialog::TChooseUnitCellContentDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::TChooseUnitCellContentDialog) {
  ui->setupUi(this);
  // Laid out, so the choices show whole in any font.
  auto* choices = new QVBoxLayout(ui->groupBox);
  choices->addWidget(ui->radioButtonIncludeOne);
  choices->addWidget(ui->radioButtonIncludeAll);
  auto* whole = new QVBoxLayout(this);
  whole->addWidget(ui->groupBox);
  whole->addWidget(ui->buttonBox);
  FreeFixedDialogSize(this);
}

TChooseUnitCellContentDialog::~TChooseUnitCellContentDialog() { delete ui; }

bool TChooseUnitCellContentDialog::includeAll() const { return ui->radioButtonIncludeAll->isChecked(); }
