/*
 * Couples a spin box to a label, so that each change of the number shows the cell length divided
 * by it. The caller's number is read once at construction and written back only on acceptance.
 */
#include "interface/getNumberOfSlicesDialog.h"

#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "ui_getNumberOfSlicesDialog.h"

namespace {
// The thickness as the label shows it: single precision, six significant digits.
QString Thickness(float c, int count) { return QString::number(c / static_cast<float>(std::max(count, 1)), 'g', 6); }
}  // namespace

getNumberOfSlicesDialog::getNumberOfSlicesDialog(float c, int* count, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::getNumberOfSlicesDialog>()), cellLength(c), result(count) {
  ui->setupUi(this);
  numSlices = ui->numSlices;
  sliceThickness = ui->sliceThickness;
  // A proposal below one still offers one slice.
  const int proposed = std::max(result ? *result : 1, 1);
  // setValue clamps to the range in force, so the range has to be set first.
  numSlices->setRange(1, proposed);
  numSlices->setValue(proposed);
  // Filled directly because the signal is connected only afterwards: a cell of 10 with 4 slices
  // shows 2.5.
  sliceThickness->setText(Thickness(cellLength, proposed));
  connect(numSlices, &QSpinBox::valueChanged, this, &getNumberOfSlicesDialog::numSlicesChanged);
}

getNumberOfSlicesDialog::~getNumberOfSlicesDialog() = default;

void getNumberOfSlicesDialog::numSlicesChanged(int count) { sliceThickness->setText(Thickness(cellLength, count)); }

void getNumberOfSlicesDialog::accept() {
  // `result` is the caller's pointer here, hiding QDialog::result(), and it may be null.
  if (result) *result = numSlices->value();
  QDialog::accept();
}

bool getNumberOfSlices(float c, int& count, QWidget* parent) {
  getNumberOfSlicesDialog dialog(c, &count, parent);
  return dialog.exec() == QDialog::Accepted;
}
