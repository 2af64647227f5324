/*
 * Runs the orthorhombic picker on the shared base; setupUi comes before setUpPicker because it
 * creates the second-setting box, whose state secondSetting later reads straight from the form.
 */
#include "dialogs/TOrthorhombicSpacegroupDialog.h"

#include "ui_TOrthorhombicSpacegroupDialog.h"

const TSpaceGroupMapLayout TOrthorhombicSpacegroupDialog::kLayout = {16, 74, 10, 6, 6, 6,
    ":/Images/spacegroups/orthorhombic.png"};

TOrthorhombicSpacegroupDialog::TOrthorhombicSpacegroupDialog(int number, bool secondSetting, QWidget* parent)
    : TSpaceGroupPickerBase(kLayout, parent), ui(new Ui::TOrthorhombicSpacegroupDialog) {
  ui->setupUi(this);
  setUpPicker(number, ui->secondSetting, secondSetting);
}

TOrthorhombicSpacegroupDialog::~TOrthorhombicSpacegroupDialog() { delete ui; }

bool TOrthorhombicSpacegroupDialog::secondSetting() const { return ui->secondSetting->isChecked(); }
