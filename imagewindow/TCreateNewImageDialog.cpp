/*
 * Fills a form from the caller's record and, when OK is pressed, copies the fields back into that
 * same record. The constructor builds the form, connects the buttons and calls initialize; the
 * overridden accept does the copying before it closes the dialog, while Cancel leaves the record
 * as it was. The record is borrowed, so it must outlive the dialog; a null one gives an unfilled
 * form that stores nothing.
 */
#include "imagewindow/TCreateNewImageDialog.h"

#include "app/ScreenFit.h"
#include "ui_TCreateNewImageDialog.h"

namespace {

// Six significant digits: 1234567 shows as 1.23457e+06, and OK reads that rounded text back.
QString Number(float v) { return QString::number(double(v), 'g', 6); }

// Unreadable text reads as 0.
int32_t ReadInt(const QLineEdit* field) { return field->text().toInt(); }
float ReadFloat(const QLineEdit* field) { return field->text().toFloat(); }

}  // namespace

TCreateNewImageDialog::TCreateNewImageDialog(CreateNewImageRec* r, QWidget* parent)
    : QDialog(parent), ui(new Ui::TCreateNewImageDialog), record(r) {
  ui->setupUi(this);
  connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TCreateNewImageDialog::accept);
  connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TCreateNewImageDialog::reject);
  if (record) initialize();
  // Has to follow initialize, since the widths depend on the texts now in the fields; the screen
  // fit then sees the final widths.
  WidenFieldsToTheirValues(this);
  FitDialogFormToScreen(this);
}

void TCreateNewImageDialog::initialize() {
  ui->imageWidth->setText(QString::number(record->imageWidth));
  ui->imageHeight->setText(QString::number(record->imageHeight));
  (record->complex ? ui->complexData : ui->realData)->setChecked(true);
  ui->realValue->setText(Number(record->realValue));
  ui->imaginaryValue->setText(Number(record->imaginaryValue));
  ui->heightGaussian->setText(Number(record->heightGaussian));
  ui->sigmaGaussian->setText(Number(record->sigmaGaussian));
  ui->gridSpacingX->setText(QString::number(record->gridSpacingX));
  ui->gridSpacingY->setText(QString::number(record->gridSpacingY));
  // The numbers 1 to 4 must match those accept writes; any other type leaves the buttons as the
  // form set them.
  switch (record->type) {
    case 1: ui->constantValue->setChecked(true); break;
    case 2: ui->gaussian->setChecked(true); break;
    case 3: ui->discreteGrid->setChecked(true); break;
    case 4: ui->randomValue->setChecked(true); break;
    default: break;
  }
}

TCreateNewImageDialog::~TCreateNewImageDialog() { delete ui; }

void TCreateNewImageDialog::accept() {
  if (record) {
    record->imageWidth = ReadInt(ui->imageWidth);
    record->imageHeight = ReadInt(ui->imageHeight);
    // Only the checked content's own fields are read.
    if (ui->constantValue->isChecked()) {
      record->type = 1;
      record->realValue = ReadFloat(ui->realValue);
      record->imaginaryValue = ReadFloat(ui->imaginaryValue);
    } else if (ui->gaussian->isChecked()) {
      record->type = 2;
      record->heightGaussian = ReadFloat(ui->heightGaussian);
      record->sigmaGaussian = ReadFloat(ui->sigmaGaussian);
    } else if (ui->discreteGrid->isChecked()) {
      record->type = 3;
      record->gridSpacingX = ReadInt(ui->gridSpacingX);
      record->gridSpacingY = ReadInt(ui->gridSpacingY);
    } else if (ui->randomValue->isChecked()) {
      record->type = 4;
    }
    record->complex = ui->complexData->isChecked();
  }
  QDialog::accept();
}
