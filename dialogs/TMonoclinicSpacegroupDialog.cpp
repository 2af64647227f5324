/*
 * Runs one picker for both the triclinic and monoclinic groups on the shared base, passing no
 * second-setting box to setUpPicker.
 */
#include "dialogs/TMonoclinicSpacegroupDialog.h"

#include "ui_TMonoclinicSpacegroupDialog.h"

const TSpaceGroupMapLayout TMonoclinicSpacegroupDialog::kLayout = {1, 15, 5, 3, 6, 6,
    ":/Images/spacegroups/monoclinic.png"};

TMonoclinicSpacegroupDialog::TMonoclinicSpacegroupDialog(int number, QWidget* parent)
    : TSpaceGroupPickerBase(kLayout, parent), ui(new Ui::TMonoclinicSpacegroupDialog) {
  ui->setupUi(this);
  setUpPicker(number, nullptr, false);
}

TMonoclinicSpacegroupDialog::~TMonoclinicSpacegroupDialog() { delete ui; }
