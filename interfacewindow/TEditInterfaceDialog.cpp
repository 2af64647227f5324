/*
 * Fills a form from an interface record and writes the form back into that same record on OK.
 * setup copies the record into the fields, accept reads them back and closes the dialog only if
 * the relationship and the shape pass their tests. The record is rewritten before those tests, so
 * a refused OK followed by Cancel leaves it changed; callers pass a copy and use it only when
 * RunEditInterfaceDialog returns true.
 */
#include "interfacewindow/TEditInterfaceDialog.h"

#include "core/UserMessages.h"
#include "interfacewindow/InterfaceDialogFields.h"
#include "ui_TEditInterfaceDialog.h"

using namespace interfacedialog;

namespace {

// Null means that the real dialog runs.
TEditInterfaceRunner gRunner = nullptr;

QString RelativeTo(const TCrystal* crystal) { return QStringLiteral("Relative to: %1").arg(CrystalName(crystal)); }

void ShowVector(QLineEdit* x, QLineEdit* y, QLineEdit* z, const TVector& v) {
  x->setText(IndexText(v.x));
  y->setText(IndexText(v.y));
  z->setText(IndexText(v.z));
}

// x, y, z from the fields; t kept.
void ReadVector(TVector& v, const QLineEdit* x, const QLineEdit* y, const QLineEdit* z) {
  v.x = ReadFloat(x);
  v.y = ReadFloat(y);
  v.z = ReadFloat(z);
}

// The fourth index of a four-index record shows, disabled; otherwise the field hides.
void ShowFourthIndex(QLineEdit* field, double t, bool fourIndex) {
  // The text is set even where the field is then hidden, because accept reads the hidden zone axis
  // field back as t.
  field->setText(IndexText(t));
  field->setEnabled(!fourIndex);
  field->setVisible(fourIndex);
}

}  // namespace

// setupUi has to come first: it creates the widgets that setup writes into.
TEditInterfaceDialog::TEditInterfaceDialog(TInterfaceRecord* r, QWidget* parent)
    : QDialog(parent), record(r), ui(new Ui::TEditInterfaceDialog) {
  ui->setupUi(this);
  setup();
}

// Frees only the struct of widget pointers; the widgets are children of the dialog and go with it.
TEditInterfaceDialog::~TEditInterfaceDialog() { delete ui; }

void TEditInterfaceDialog::setup() {
  if (!record) return;
  const TOrientationRecord& o = record->orientation;
  ui->nameOfA->setText(CrystalName(record->crystalA));
  ui->nameOfB->setText(CrystalName(record->crystalB));
  ui->specifyAsPlaneDirection->setChecked(o.specifyAsPlaneDirection);
  ui->specifyAsAxisAngle->setChecked(!o.specifyAsPlaneDirection);
  // Only the fields of the stored description are filled, either planes and directions or axis and
  // angle.
  if (o.specifyAsPlaneDirection) {
    ShowVector(ui->crystalA_PlaneH, ui->crystalA_PlaneK, ui->crystalA_PlaneL, o.planeA);
    ShowVector(ui->crystalB_PlaneH, ui->crystalB_PlaneK, ui->crystalB_PlaneL, o.planeB);
    ShowVector(ui->crystalA_DirectionU, ui->crystalA_DirectionV, ui->crystalA_DirectionW, o.directionA);
    ShowVector(ui->crystalB_DirectionU, ui->crystalB_DirectionV, ui->crystalB_DirectionW, o.directionB);
    ShowFourthIndex(ui->crystalA_DirectionTI, o.directionA.t, record->fourIndexA);
    ShowFourthIndex(ui->crystalB_DirectionTI, o.directionB.t, record->fourIndexB);
  } else {
    ShowVector(ui->rotationAxisH, ui->rotationAxisK, ui->rotationAxisL, o.rotationAxis);
    // Shown with its sign turned and turned back in accept: a stored -30 appears as 30 and is
    // stored as -30 again.
    ui->rotationAngle->setText(GeneralText(-o.rotationAngle, 6));
  }
  ui->interfaceIsRelativeToA->setText(RelativeTo(record->crystalA));
  ui->interfaceIsRelativeToB->setText(RelativeTo(record->crystalB));
  ui->interfaceIsRelativeToA->setChecked(o.interfaceIsRelativeToA);
  ui->interfaceIsRelativeToB->setChecked(!o.interfaceIsRelativeToA);
  ui->zoneAxisIsRelativeToA->setText(RelativeTo(record->crystalA));
  ui->zoneAxisIsRelativeToB->setText(RelativeTo(record->crystalB));
  ui->zoneAxisIsRelativeToA->setChecked(o.zoneAxisIsRelativeToA);
  ui->zoneAxisIsRelativeToB->setChecked(!o.zoneAxisIsRelativeToA);
  ui->zoneAxisIsUVW->setChecked(o.zoneAxisIsUVW);
  ui->zoneAxisIsHKL->setChecked(!o.zoneAxisIsUVW);
  ShowVector(ui->interfaceH, ui->interfaceK, ui->interfaceL, o.interfacePlane);
  ShowVector(ui->zoneAxisUH, ui->zoneAxisVK, ui->zoneAxisWL, o.zoneAxis);
  // The zone axis refers to one crystal, and that crystal's flag decides whether the fourth index
  // shows.
  ShowFourthIndex(ui->zoneAxisTI, o.zoneAxis.t,
                  o.zoneAxisIsRelativeToA ? record->fourIndexA : record->fourIndexB);
  ui->rotationCrystalA->setText(GeneralText(o.rotationA, 4));
  ui->rotationCrystalB->setText(GeneralText(-o.rotationB, 4));
  ui->drawPenetratingLattices->setChecked(o.drawPenetratingLattices);
  ui->interfaceWidth->setText(GeneralText(record->view.width, 6));
  ui->interfaceHeight->setText(GeneralText(record->view.height, 6));
  ui->minDistance->setText(GeneralText(record->minDistance, 6));
}

// Reads the form into the record, then tests the record. After a failed test the dialog stays open
// with the user's input, and the next OK reads every field again.
void TEditInterfaceDialog::accept() {
  if (!record) return;
  TOrientationRecord& o = record->orientation;
  o.specifyAsPlaneDirection = ui->specifyAsPlaneDirection->isChecked();
  o.interfaceIsRelativeToA = ui->interfaceIsRelativeToA->isChecked();
  o.zoneAxisIsRelativeToA = ui->zoneAxisIsRelativeToA->isChecked();
  o.zoneAxisIsUVW = ui->zoneAxisIsUVW->isChecked();
  bool failed = false;
  if (o.specifyAsPlaneDirection) {
    // The fields hold the stored three indices: read back as they are, never
    // converted from four indices again (that would turn [2 1 0] into [5 4 0]).
    ReadVector(o.planeA, ui->crystalA_PlaneH, ui->crystalA_PlaneK, ui->crystalA_PlaneL);
    ReadVector(o.planeB, ui->crystalB_PlaneH, ui->crystalB_PlaneK, ui->crystalB_PlaneL);
    ReadVector(o.directionA, ui->crystalA_DirectionU, ui->crystalA_DirectionV, ui->crystalA_DirectionW);
    ReadVector(o.directionB, ui->crystalB_DirectionU, ui->crystalB_DirectionV, ui->crystalB_DirectionW);
    // The fourth index is shown for information only, so t is cleared instead of read. For a
    // three-index crystal t keeps its stored value.
    if (record->fourIndexA) o.directionA.t = 0;
    if (record->fourIndexB) o.directionB.t = 0;
    // Needs both planes and both directions in the record first. A failure does not return at
    // once, so the remaining fields are still collected.
    if (!RelationshipPossible(*record)) {
      PutMessage(kRelationshipNotPossible);
      failed = true;
    }
  } else {
    ReadVector(o.rotationAxis, ui->rotationAxisH, ui->rotationAxisK, ui->rotationAxisL);
    o.rotationAngle = -ReadFloat(ui->rotationAngle);
  }
  ReadVector(o.interfacePlane, ui->interfaceH, ui->interfaceK, ui->interfaceL);
  ReadVector(o.zoneAxis, ui->zoneAxisUH, ui->zoneAxisVK, ui->zoneAxisWL);
  // isVisibleTo asks about the field relative to the dialog, so the answer also holds while the
  // dialog itself is not on screen.
  o.zoneAxis.t = ui->zoneAxisTI->isVisibleTo(this) ? 0 : ReadFloat(ui->zoneAxisTI);
  // Must precede ShapeAccepted, which judges the record and not the form.
  ReadClosingFields(ui, record);
  if (!failed && ShapeAccepted(*record)) QDialog::accept();
}

// Passing null brings the real dialog back.
void SetEditInterfaceDialogRunner(TEditInterfaceRunner runner) { gRunner = runner; }

bool RunEditInterfaceDialog(TInterfaceRecord* record, QWidget* parent) {
  if (!record) return false;
  if (gRunner) return gRunner(record, parent);
  auto* dialog = new TEditInterfaceDialog(record, parent);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // Deleted here because a dialog with a parent would otherwise live on until the parent goes.
  delete dialog;
  return accepted;
}
