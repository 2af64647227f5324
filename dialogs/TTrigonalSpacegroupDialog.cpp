/*
 * Supplies the shared picker with the trigonal map and form; the check box holds the setting.
 */
#include "dialogs/TTrigonalSpacegroupDialog.h"

#include "ui_TTrigonalSpacegroupDialog.h"

// The 25 groups fill the 5 x 5 grid exactly.
const TSpaceGroupMapLayout TTrigonalSpacegroupDialog::kLayout = {143, 167, 5, 5, 6, 6,
    ":/Images/spacegroups/trigonal.png"};

TTrigonalSpacegroupDialog::TTrigonalSpacegroupDialog(int number, bool secondSetting, QWidget* parent)
    : TSpaceGroupPickerBase(kLayout, parent), ui(new Ui::TTrigonalSpacegroupDialog) {
  // Must come first: setUpPicker looks up the form's widgets by name.
  ui->setupUi(this);
  setUpPicker(number, ui->secondSetting, secondSetting);
}

TTrigonalSpacegroupDialog::~TTrigonalSpacegroupDialog() { delete ui; }

bool TTrigonalSpacegroupDialog::secondSetting() const { return ui->secondSetting->isChecked(); }
