/*
 * Edits the grain order, boundary gaps, shifts, rotations and slab depth of an options record.
 * initialize brings depth and repeat counts into agreement and fills the form; while the user
 * types one count, a slot recomputes the depth and the other count; collectInput reads the whole
 * form after OK. Since initialize and the slots write to the record at once, a cancelled dialog
 * can leave it changed, and callers may use it only when RunInterfaceOptionsDialog returns true.
 */
#include "interfacewindow/TInterfaceOptionsDialog.h"

#include "app/ScreenFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "interfacewindow/InterfaceDialogFields.h"
#include "ui_TInterfaceOptionsDialog.h"

using namespace interfacedialog;

namespace {

TInterfaceOptionsRunner gRunner = nullptr;

// Text that is no integer, including an empty field, gives 0.
int ReadInt(const QLineEdit* field) { return field->text().toInt(nullptr, 10); }

// trunc(depth / repeat + 0.001); 0 where that is no 32-bit number (a zero
// repeat distance, a huge count), as an unreadable integer field gives.
int32_t Repeats(float depth, float repeat) {
  // The small addend lifts a quotient that rounding left just under a whole number: 11.9999 / 4 is
  // 2.999975 and counts as 3, while 10 / 4 is 2.5 and counts as 2.
  const double n = std::trunc(double(depth / repeat) + 0.001);
  // Tested before the cast, since converting a double outside the range of the integer type is
  // undefined. Infinity and NaN, from a division by zero, are caught by isfinite.
  if (!std::isfinite(n) || n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
    return 0;
  return int32_t(n);
}

}  // namespace

// The order matters: retranslateUi resets the texts of the form and would wipe the crystal names
// if it ran after initialize, and the fields can be widened only once they hold their values.
TInterfaceOptionsDialog::TInterfaceOptionsDialog(TInterfaceOptionsRecord* r, QWidget* parent)
    : QDialog(parent), record(r), ui(new Ui::TInterfaceOptionsDialog) {
  ui->setupUi(this);
  ui->retranslateUi(this);
  initialize();
  WidenFieldsToTheirValues(this);
}

TInterfaceOptionsDialog::~TInterfaceOptionsDialog() { delete ui; }

void TInterfaceOptionsDialog::initialize() {
  if (!record) return;
  const QString nameA = CrystalName(record->crystalA);
  const QString nameB = CrystalName(record->crystalB);
  ui->topCrystalIsA->setChecked(record->topCrystalIsA);
  ui->topCrystalIsB->setChecked(!record->topCrystalIsA);
  ui->topCrystalIsA->setText(nameA);
  ui->topCrystalIsB->setText(nameB);

  // A fixed depth opens as it is; the repeat counts follow it. (Taking one
  // repeat each here would quietly shrink the slab on OK.)
  if (record->fixedDepth) {
    // With a depth of 20 and repeats of 4 and 6 the counts become 5 and 3. A repeat distance of
    // zero or less leaves the stored count alone.
    if (record->depthA > 0) record->numRepeatA = Repeats(record->depth, record->depthA);
    if (record->depthB > 0) record->numRepeatB = Repeats(record->depth, record->depthB);
  } else {
    // Automatic depth starts from one repeat of each crystal and takes the deeper one: repeats of
    // 4 and 6 give 6.
    record->numRepeatA = record->numRepeatB = 1;
    record->depth = std::max(record->depthA, record->depthB);
  }

  ui->nameCrystalA->setText(nameA);
  ui->nameCrystalB->setText(nameB);
  ui->nameCrystalA2->setText(nameA);
  ui->nameCrystalB2->setText(nameB);
  ui->proximityTop->setText(GeneralText(record->proximityTop, 3));
  ui->proximityBottom->setText(GeneralText(record->proximityBottom, 3));
  ui->translationAx->setText(GeneralText(record->translationA.x, 3));
  ui->translationAy->setText(GeneralText(record->translationA.y, 3));
  ui->translationAz->setText(GeneralText(record->translationA.z, 3));
  ui->translationBx->setText(GeneralText(record->translationB.x, 3));
  ui->translationBy->setText(GeneralText(record->translationB.y, 3));
  ui->translationBz->setText(GeneralText(record->translationB.z, 3));
  ui->rotationA->setText(GeneralText(record->rotationA, 4));
  // Shown with the opposite sign; collectInput turns it back.
  ui->rotationB->setText(GeneralText(-record->rotationB, 4));
  ui->rotationOfInterface->setText(GeneralText(record->rotationOfInterface, 3));
  ui->numRepeatA->setText(QString::number(record->numRepeatA));
  ui->depthA->setText(GeneralText(record->depthA, 4));
  ui->numRepeatB->setText(QString::number(record->numRepeatB));
  ui->depthB->setText(GeneralText(record->depthB, 4));
  ShowDepth();
  ui->automaticDepth->setChecked(!record->fixedDepth);
  ui->fixedDepth->setChecked(record->fixedDepth);

  // Unique: initialize may run again on the same form.
  connect(ui->numRepeatA, SIGNAL(textEdited(QString)), this, SLOT(calculateNumberRepeatB()), Qt::UniqueConnection);
  // textEdited fires for the user's typing and not for setText, so the slots can rewrite each
  // other's field without calling one another in a loop.
  connect(ui->numRepeatB, SIGNAL(textEdited(QString)), this, SLOT(calculateNumberRepeatA()), Qt::UniqueConnection);
}

void TInterfaceOptionsDialog::ShowDepth() { ui->depth->setText(GeneralText(record->depth, 5)); }

// B leads: its count fixes the depth exactly, and A gets the whole repeats that fit. Three repeats
// of 6 give 18, which holds four repeats of 4. The count read from A's own field is replaced.
void TInterfaceOptionsDialog::calculateNumberRepeatA() {
  if (!record) return;
  record->numRepeatA = ReadInt(ui->numRepeatA);
  record->numRepeatB = ReadInt(ui->numRepeatB);
  record->depth = float(record->numRepeatB) * record->depthB;
  record->numRepeatA = Repeats(record->depth, record->depthA);
  ui->numRepeatA->setText(QString::number(record->numRepeatA));
  ShowDepth();
  // A typed count only has meaning for a fixed depth, so typing selects that choice.
  if (!ui->fixedDepth->isChecked()) ui->fixedDepth->setChecked(true);
}

// The mirror case, with A leading: five repeats of 4 give 20, which holds three repeats of 6.
void TInterfaceOptionsDialog::calculateNumberRepeatB() {
  if (!record) return;
  record->numRepeatA = ReadInt(ui->numRepeatA);
  record->depth = float(record->numRepeatA) * record->depthA;
  record->numRepeatB = Repeats(record->depth, record->depthB);
  ui->numRepeatB->setText(QString::number(record->numRepeatB));
  ShowDepth();
  if (!ui->fixedDepth->isChecked()) ui->fixedDepth->setChecked(true);
}

void TInterfaceOptionsDialog::collectInput() {
  if (!record) return;
  record->topCrystalIsA = ui->topCrystalIsA->isChecked();
  record->proximityTop = ReadFloat(ui->proximityTop);
  record->proximityBottom = ReadFloat(ui->proximityBottom);
  record->translationA.x = ReadFloat(ui->translationAx);
  record->translationA.y = ReadFloat(ui->translationAy);
  record->translationA.z = ReadFloat(ui->translationAz);
  record->translationB.x = ReadFloat(ui->translationBx);
  record->translationB.y = ReadFloat(ui->translationBy);
  record->translationB.z = ReadFloat(ui->translationBz);
  record->rotationA = ReadFloat(ui->rotationA);
  record->rotationB = -ReadFloat(ui->rotationB);
  record->rotationOfInterface = ReadFloat(ui->rotationOfInterface);
  // Taken from the text of the field, not from the value the slots computed, so the depth has the
  // precision shown there.
  record->depth = ReadFloat(ui->depth);
  record->numRepeatA = ReadInt(ui->numRepeatA);
  record->numRepeatB = ReadInt(ui->numRepeatB);
  record->fixedDepth = ui->fixedDepth->isChecked();
}

void SetInterfaceOptionsDialogRunner(TInterfaceOptionsRunner runner) { gRunner = runner; }

bool RunInterfaceOptionsDialog(TInterfaceOptionsRecord* record, QWidget* parent) {
  if (!record) return false;
  // A runner has to write the record itself; collectInput is not called for it.
  if (gRunner) return gRunner(record, parent);
  auto* dialog = new TInterfaceOptionsDialog(record, parent);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // Must happen before the delete, as the input lives in the dialog's widgets.
  if (accepted) dialog->collectInput();
  delete dialog;
  return accepted;
}
