/*
 * Moves a crystal view's settings between a CrystalViewRecord and the dialog's fields. initialize
 * loads the record while ready is false, which keeps the slots from answering its own changes;
 * after that the notation switches read the direction from the fields, convert it and show it
 * again. Index values go out through ShowIndex and come back through IndexOf, which share the
 * shown array so that a fraction survives being displayed with six digits. collectInput finally
 * reads the fields into the record.
 */
#include "dialogs/TViewCrystalDialog.h"

#include <QIntValidator>

#include "dialogs/ViewDialogFields.h"
#include "ui_TViewCrystalDialog.h"

namespace {
constexpr int kMaxIndex = 999;
}  // namespace

TViewCrystalDialog::TViewCrystalDialog(CrystalViewRecord* r, QWidget* parent)
    : QDialog(parent), ui(new Ui::TViewCrystalDialog), record(r) {
  ui->setupUi(this);
  connect(ui->viewUH, &QLineEdit::textChanged, this, &TViewCrystalDialog::zoneAxisChanged);
  connect(ui->viewVK, &QLineEdit::textChanged, this, &TViewCrystalDialog::zoneAxisChanged);
  // textEdited fires for typing but not for setText, so filling the plane fields in initialize
  // leaves the check box as the record has it.
  for (QLineEdit* field : {ui->viewPlaneH, ui->viewPlaneK, ui->viewPlaneL})
    connect(field, &QLineEdit::textEdited, this, &TViewCrystalDialog::planeIndiciesEdited);
  // initialize sets texts and radio buttons, which emits the signals the slots listen to; with
  // ready false they return before touching the record or the half-filled fields.
  ready = false;
  initialize();
  ready = true;
}

TViewCrystalDialog::~TViewCrystalDialog() { delete ui; }

// i must be 0 to 3, as the array is indexed unchecked. In three-index notation field 2 holds the
// third index and field 3 is hidden.
QLineEdit* TViewCrystalDialog::IndexField(int i) const {
  QLineEdit* fields[4] = {ui->viewUH, ui->viewVK, ui->viewTI, ui->viewWL};
  return fields[i];
}

void TViewCrystalDialog::ShowIndex(QLineEdit* field, double value) {
  // The value is remembered before setText, because setText emits textChanged at once and
  // zoneAxisChanged then reads the field through IndexOf, which needs the new pair to match.
  for (int i = 0; i < 4; ++i)
    if (IndexField(i) == field) shown[i] = {GeneralNumber(value), value};
  field->setText(GeneralNumber(value));
}

double TViewCrystalDialog::IndexOf(const QLineEdit* field) const {
  // An untouched 2/3 is shown as 0.666667 and comes back as exactly 2/3. Once the text differs it
  // is read as an integer, so 0.66 would give 0.
  for (int i = 0; i < 4; ++i)
    if (IndexField(i) == field && field->text() == shown[i].text) return shown[i].value;
  return FieldInteger(field->text());
}

// Four indices (u v t w, t worked out and not typed) or three, as the notation is.
void TViewCrystalDialog::ShowDirection(const TVector& d) {
  const bool four = record->useFourIndex;
  ShowIndex(ui->viewUH, d.x);
  ShowIndex(ui->viewVK, d.y);
  // In four-index notation, writing U and V above can make zoneAxisChanged fill T with a
  // worked-out value; writing T after them leaves the direction's own t in place.
  ShowIndex(ui->viewTI, four ? d.t : d.z);
  if (four) ShowIndex(ui->viewWL, d.z);
  ui->viewTI->setEnabled(!four);
  ui->viewWL->setVisible(four);
  ui->labelL->setVisible(four);
}

void TViewCrystalDialog::Relabel() {
  const bool four = record->useFourIndex;
  if (record->directionIsHKL) {
    ui->labelH->setText("h");
    ui->labelK->setText("k");
    ui->labelI->setText(four ? "i" : "l");
    ui->labelL->setText("l");
  } else {
    ui->labelH->setText("u");
    ui->labelK->setText("v");
    ui->labelI->setText(four ? "t" : "w");
    ui->labelL->setText("w");
  }
}

void TViewCrystalDialog::initialize() {
  if (!record) return;
  cellValidator = new QIntValidator(1, kMaxCellCount, this);
  indexValidator = new QIntValidator(-kMaxIndex, kMaxIndex, this);

  const short cells[3] = {record->cellsA, record->cellsB, record->cellsC};
  QLineEdit* cellFields[3] = {ui->viewNumCellsA, ui->viewNumCellsB, ui->viewNumCellsC};
  for (int i = 0; i < 3; ++i) {
    cellFields[i]->setValidator(cellValidator);
    cellFields[i]->setText(QString::number(cells[i]));
  }

  // The unique connection keeps a second call of initialize from running a notation slot twice for
  // one click.
  connect(ui->fourIndexNotation, &QRadioButton::toggled, this, &TViewCrystalDialog::hexagonalIndiciesToggle,
          Qt::UniqueConnection);
  connect(ui->threeIndexNotation, &QRadioButton::toggled, this, &TViewCrystalDialog::threeIndexIndiciesToggle,
          Qt::UniqueConnection);

  // Only a crystal on hexagonal axes offers a choice of notation.
  if (!record->hexagonalAxes) record->useFourIndex = false;
  ui->fourIndexNotation->setVisible(record->hexagonalAxes);
  ui->threeIndexNotation->setVisible(record->hexagonalAxes);
  if (record->useFourIndex) ui->fourIndexNotation->setChecked(true);
  else ui->threeIndexNotation->setChecked(true);

  Relabel();

  for (int i = 0; i < 4; ++i) IndexField(i)->setValidator(indexValidator);
  ShowDirection(record->useFourIndex ? record->direction4 : record->direction);
  ui->viewUH->selectAll();

  ui->viewPlaneHKL->setChecked(record->showPlane);
  const TVector& plane = record->planeIndices;
  const double hkl[3] = {plane.x, plane.y, plane.z};
  QLineEdit* planeFields[3] = {ui->viewPlaneH, ui->viewPlaneK, ui->viewPlaneL};
  for (int i = 0; i < 3; ++i) {
    planeFields[i]->setText(GeneralNumber(hkl[i]));
    planeFields[i]->setValidator(indexValidator);
  }

  ui->hideAtomsInside->setChecked(record->hideAtomsInside);
  ui->hideAtomsOutside->setChecked(record->hideAtomsOutside);

  if (record->directionIsHKL) ui->viewDirectionHKL->setChecked(true);
  else ui->viewDirectionUVW->setChecked(true);
}

void TViewCrystalDialog::hexagonalIndiciesToggle(bool checked) {
  // Switching a radio pair toggles both buttons; the checked test lets only the slot of the newly
  // chosen one do the conversion.
  if (!ready || !checked || !record) return;
  record->useFourIndex = true;
  // The third field still holds w here. All three indices must be read before ShowDirection, whose
  // write to the first field can make zoneAxisChanged replace w by -(u + v).
  record->direction.x = IndexOf(ui->viewUH);
  record->direction.y = IndexOf(ui->viewVK);
  record->direction.z = IndexOf(ui->viewTI);
  Convert3IndexNotationTo4(record->direction, record->direction4);
  Relabel();
  ShowDirection(record->direction4);
}

void TViewCrystalDialog::threeIndexIndiciesToggle(bool checked) {
  if (!ready || !checked || !record) return;
  // Cleared before Relabel and ShowDirection, which take the notation from it. It also stops
  // zoneAxisChanged from working out T, so the third field is free to hold w.
  record->useFourIndex = false;
  Relabel();
  record->direction4.x = IndexOf(ui->viewUH);
  record->direction4.y = IndexOf(ui->viewVK);
  record->direction4.t = IndexOf(ui->viewTI);
  record->direction4.z = IndexOf(ui->viewWL);
  Convert4IndexNotationTo3(record->direction4, record->direction);
  ShowDirection(record->direction);
}

void TViewCrystalDialog::on_viewDirectionHKL_toggled(bool checked) {
  if (!ready || !checked || !record) return;
  record->directionIsHKL = true;
  Relabel();
}

void TViewCrystalDialog::on_viewDirectionUVW_toggled(bool checked) {
  if (!ready || !checked || !record) return;
  record->directionIsHKL = false;
  Relabel();
}

// Writing T does not call this slot again, since only the first two fields are connected to it. U
// = 1 and V = 1 give T = -2, and an unedited U of 2/3 enters the sum exactly.
void TViewCrystalDialog::zoneAxisChanged(const QString&) {
  if (!ready || !record || !record->useFourIndex) return;
  // T = -(U + V) follows the first two indices.
  ShowIndex(ui->viewTI, -(IndexOf(ui->viewUH) + IndexOf(ui->viewVK)));
}

void TViewCrystalDialog::planeIndiciesEdited(const QString&) {
  if (!ready) return;
  ui->viewPlaneHKL->setChecked(true);
}

void TViewCrystalDialog::collectInput() {
  if (!record) return;
  record->cellsA = static_cast<short>(FieldInteger(ui->viewNumCellsA->text()));
  record->cellsB = static_cast<short>(FieldInteger(ui->viewNumCellsB->text()));
  record->cellsC = static_cast<short>(FieldInteger(ui->viewNumCellsC->text()));
  // Four-index input updates both forms of the direction. Three-index input writes only direction;
  // direction4 keeps its earlier value until hexagonalIndiciesToggle converts again.
  if (record->useFourIndex) {
    record->direction4.x = IndexOf(ui->viewUH);
    record->direction4.y = IndexOf(ui->viewVK);
    record->direction4.t = IndexOf(ui->viewTI);
    record->direction4.z = IndexOf(ui->viewWL);
    Convert4IndexNotationTo3(record->direction4, record->direction);
  } else {
    record->direction.x = IndexOf(ui->viewUH);
    record->direction.y = IndexOf(ui->viewVK);
    record->direction.z = IndexOf(ui->viewTI);
  }
  record->directionIsHKL = ui->viewDirectionHKL->isChecked();
  record->showPlane = ui->viewPlaneHKL->isChecked();
  // With the plane switched off, its indices and the two hide flags keep what the record held
  // before, whatever the fields say.
  if (record->showPlane) {
    record->planeIndices.x = FieldInteger(ui->viewPlaneH->text());
    record->planeIndices.y = FieldInteger(ui->viewPlaneK->text());
    record->planeIndices.z = FieldInteger(ui->viewPlaneL->text());
    record->hideAtomsInside = ui->hideAtomsInside->isChecked();
    record->hideAtomsOutside = ui->hideAtomsOutside->isChecked();
  }
}
