/*
 * Supplies the shared picker with the tetragonal map and form, and reads the setting back from the
 * check box.
 */
#include "dialogs/TTetragonalSpacegroupDialog.h"

#include "ui_TTetragonalSpacegroupDialog.h"

// The 68 groups fill six rows of ten and eight cells of the seventh.
const TSpaceGroupMapLayout TTetragonalSpacegroupDialog::kLayout = {75, 142, 10, 7, 6, 6,
    ":/Images/spacegroups/tetragonal.png"};

TTetragonalSpacegroupDialog::TTetragonalSpacegroupDialog(int number, bool secondSetting, QWidget* parent)
    : TSpaceGroupPickerBase(kLayout, parent), ui(new Ui::TTetragonalSpacegroupDialog) {
  ui->setupUi(this);
  setUpPicker(number, ui->secondSetting, secondSetting);
}

TTetragonalSpacegroupDialog::~TTetragonalSpacegroupDialog() { delete ui; }

bool TTetragonalSpacegroupDialog::secondSetting() const { return ui->secondSetting->isChecked(); }
