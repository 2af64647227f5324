/*
 * Runs the hexagonal picker on the shared base, passing null and false to setUpPicker because this
 * form offers no second-setting box.
 */
#include "dialogs/THexagonalSpacegroupDialog.h"

#include "ui_THexagonalSpacegroupDialog.h"

const TSpaceGroupMapLayout THexagonalSpacegroupDialog::kLayout = {168, 194, 5, 6, 6, 6,
    ":/Images/spacegroups/hexagonal.png"};

THexagonalSpacegroupDialog::THexagonalSpacegroupDialog(int number, QWidget* parent)
    : TSpaceGroupPickerBase(kLayout, parent), ui(new Ui::THexagonalSpacegroupDialog) {
  ui->setupUi(this);
  setUpPicker(number, nullptr, false);
}

THexagonalSpacegroupDialog::~THexagonalSpacegroupDialog() { delete ui; }
