/*
 * Runs the cubic picker on the shared base: the base gets kLayout first, and setUpPicker has to
 * follow setupUi because the second-setting box it is handed exists only from then on.
 */
#include "dialogs/TCubicSpacegroupDialog.h"

#include "ui_TCubicSpacegroupDialog.h"

const TSpaceGroupMapLayout TCubicSpacegroupDialog::kLayout = {195, 230, 8, 5, 4, 6,
    ":/Images/spacegroups/cubic.png"};

TCubicSpacegroupDialog::TCubicSpacegroupDialog(int number, bool secondSetting, QWidget* parent)
    : TSpaceGroupPickerBase(kLayout, parent), ui(new Ui::TCubicSpacegroupDialog) {
  ui->setupUi(this);
  setUpPicker(number, ui->secondSetting, secondSetting);
}

TCubicSpacegroupDialog::~TCubicSpacegroupDialog() { delete ui; }

bool TCubicSpacegroupDialog::secondSetting() const { return ui->secondSetting->isChecked(); }
