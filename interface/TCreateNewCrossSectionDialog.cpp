/*
 * Edits a CrossSectionViewRecord through a modal dialog, or through an installed runner that takes
 * the dialog's place. The constructor copies the record into the widgets, typing in the axis or
 * repeat fields refreshes the two displayed lengths, and collectInput() copies the widgets back.
 * The dialog does not own the record, which must outlive it, and collectInput() has to be called
 * after acceptance, since accepting alone stores nothing.
 */
#include "interface/TCreateNewCrossSectionDialog.h"

#include <QPushButton>

#include "crystal/TCrystal.h"
#include "ui_TCreateNewCrossSectionDialog.h"

namespace {

TNewCrossSectionRunner gRunner = nullptr;

// The toolkit's locale-independent readings: 0 for a text that is not a number.
float ReadFloat(const QLineEdit* edit) { return edit->text().toFloat(); }
// Unlike ReadFloat, this rejects a fraction: "3" gives 3, but "2.5" gives 0.
int ReadInt(const QLineEdit* edit) { return edit->text().toInt(nullptr, 10); }

QString TwoDecimals(double v) { return QString::asprintf("%.2f", v); }

}  // namespace

TCreateNewCrossSectionDialog::TCreateNewCrossSectionDialog(CrossSectionViewRecord* r, QWidget* parent)
    : QDialog(parent), record(r), ui(new Ui::TCreateNewCrossSectionDialog) {
  ui->setupUi(this);
  connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (record) {
    const TVector& z = record->zoneAxis;
    ui->zoneAxisH->setText(QString::number(int(z.x), 10));
    ui->zoneAxisK->setText(QString::number(int(z.y), 10));
    ui->zoneAxisL->setText(QString::number(int(z.z), 10));
    ui->viewDirectionUVW->setChecked(!record->viewDirectionIsHKL);
    ui->viewDirectionHKL->setChecked(record->viewDirectionIsHKL);
    ui->width->setText(QString::number(record->width, 'g', 6));
    ui->height->setText(QString::number(record->height, 'g', 6));
    ui->useFixedDepth->setChecked(record->useFixedDepth);
    ui->specifiedDepth->setText(
        QString::number(record->useIntegralDepth ? record->specifiedDepth : record->depth, 'g', 6));
    ui->specifiedDepthButton->setChecked(!record->useIntegralDepth);
    ui->integralDepthButton->setChecked(record->useIntegralDepth);
    ui->timesRepeatDistance->setText(QString::number(record->repeatCount, 10));
    if (record->crystal) {
      TVector axis = record->zoneAxis;
      const double length = record->crystal->LengthOfRealVector(axis);
      ui->zoneAxisDepth->setText(TwoDecimals(length));
      ui->integralDepth->setText(TwoDecimals(float(length) * float(record->repeatCount)));
    }
  }
  // Connected only after the fields are filled, so that the initial setText calls do not run the
  // handlers on a half-filled form.
  for (QLineEdit* edit : {ui->zoneAxisH, ui->zoneAxisK, ui->zoneAxisL})
    connect(edit, &QLineEdit::textChanged, this, &TCreateNewCrossSectionDialog::setZoneAxisLength);
  connect(ui->timesRepeatDistance, &QLineEdit::textChanged, this, &TCreateNewCrossSectionDialog::setIntegralLength);
}

TCreateNewCrossSectionDialog::~TCreateNewCrossSectionDialog() { delete ui; }

// Recomputes the length along the typed axis and n times that length. For a length of 4.08 and n =
// 3 the fields show 4.08 and 12.24.
void TCreateNewCrossSectionDialog::ShowLengths(int n) {
  TVector z(ReadFloat(ui->zoneAxisH), ReadFloat(ui->zoneAxisK), ReadFloat(ui->zoneAxisL), 0);
  // An emptied or unreadable index counts as 0. When all three are 0 there is no direction to
  // measure, so the previous lengths stay on display.
  if ((z.x == 0 && z.y == 0 && z.z == 0) || !record || !record->crystal) return;
  const float length = float(record->crystal->LengthOfRealVector(z));
  ui->zoneAxisDepth->setText(TwoDecimals(length));
  ui->integralDepth->setText(TwoDecimals(float(n) * length));
}

void TCreateNewCrossSectionDialog::setZoneAxisLength() { ShowLengths(ReadInt(ui->timesRepeatDistance)); }

void TCreateNewCrossSectionDialog::setIntegralLength() {
  const int n = ReadInt(ui->timesRepeatDistance);
  // While the count is being retyped the field may be empty, which reads as 0; the last lengths
  // are then kept.
  if (n <= 0) return;
  ShowLengths(n);
}

void TCreateNewCrossSectionDialog::collectInput() {
  if (!record) return;
  record->zoneAxis.x = ReadFloat(ui->zoneAxisH);
  record->zoneAxis.y = ReadFloat(ui->zoneAxisK);
  record->zoneAxis.z = ReadFloat(ui->zoneAxisL);
  record->viewDirectionIsHKL = ui->viewDirectionHKL->isChecked();
  record->width = ReadFloat(ui->width);
  record->height = ReadFloat(ui->height);
  record->useFixedDepth = ui->useFixedDepth->isChecked();
  record->useIntegralDepth = ui->integralDepthButton->isChecked();
  record->specifiedDepth = ReadFloat(ui->specifiedDepth);
  record->repeatCount = ReadInt(ui->timesRepeatDistance);
  // Taken from the displayed text, so it carries two decimals: a computed 12.2346 is stored as
  // 12.23.
  record->integralDepth = ui->integralDepth->text().toFloat();
  // Depends on the three assignments above: depth is whichever of the two depths the chosen button
  // selects.
  record->depth = record->useIntegralDepth ? record->integralDepth : record->specifiedDepth;
}

// Passing null brings the built-in dialog back.
void SetNewCrossSectionDialogRunner(TNewCrossSectionRunner runner) { gRunner = runner; }

bool RunNewCrossSectionDialog(TCrystal* crystal, CrossSectionViewRecord* record, QWidget* parent,
                              const QString& title) {
  if (!record) return false;
  // Set before either path runs, because the dialog needs the crystal to compute lengths. A null
  // argument leaves the record's own crystal in place.
  if (crystal) record->crystal = crystal;
  // The runner's answer is returned as it is and collectInput() is not reached, so filling the
  // record is up to the runner.
  if (gRunner) return gRunner(crystal, record, parent, title);
  TCreateNewCrossSectionDialog dialog(record, parent);
  if (!title.isEmpty()) dialog.setWindowTitle(title);
  // On cancel the record keeps its earlier values, apart from the crystal set above.
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.collectInput();
  return true;
}
