/*
 * Runs the dialog that fills a TInterfaceRecord with two crystals and their orientation. The
 * constructor lists the open crystal windows, setup copies the record into the fields, and the
 * slots keep the four-index boxes, the T fields and the choice of mode in step with what the user
 * does. Final values reach the record in accept, which converts four-index input to three and
 * closes the dialog once its checks pass. Widget visibility is part of the state: a four-index box
 * counts in accept only while it is both checked and shown.
 */
#include "interfacewindow/TCreateNewInterfaceDialog.h"

#include "app/TWindow.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/TCrystalWindow.h"
#include "interfacewindow/InterfaceDialogFields.h"
#include "ui_TCreateNewInterfaceDialog.h"

using namespace interfacedialog;

namespace {

// Null means the real dialog is run.
TNewInterfaceRunner gRunner = nullptr;

// A null or foreign widget gives false, since qobject_cast then yields null.
bool IsCrystalWindow(QWidget* w) {
  auto* window = qobject_cast<TWindow*>(w);
  return window && window->kind == FourCC("CryW");
}

QString RelativeTo(const TCrystal* crystal) { return QStringLiteral("Relative to: %1").arg(CrystalName(crystal)); }

void ShowVector(QLineEdit* x, QLineEdit* y, QLineEdit* z, const TVector& v) {
  x->setText(IndexText(v.x));
  y->setText(IndexText(v.y));
  z->setText(IndexText(v.z));
}

// Planes and rotation axes have no fourth field, so t may be null and is passed on to ReadFloat as
// such.
TVector ReadVector(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z, const QLineEdit* t) {
  return TVector(ReadFloat(x), ReadFloat(y), ReadFloat(z), ReadFloat(t));
}

}  // namespace

// Uses the same test as the constructor's list, so 0 here means that both combo boxes would be
// empty.
int OpenCrystalWindowCount() {
  int n = 0;
  for (int i = 0; i < int(gQuarvelDocuments.count); ++i)
    if (IsCrystalWindow(gQuarvelDocuments.GetListObject(i))) ++n;
  return n;
}

// The lists and fields are filled before the signals are connected, so the slots do not run on
// half-built state.
TCreateNewInterfaceDialog::TCreateNewInterfaceDialog(TInterfaceRecord* r, QWidget* parent)
    : QDialog(parent), record(r), ui(new Ui::TCreateNewInterfaceDialog) {
  ui->setupUi(this);
  // Oldest window first; item i of either list is entry i of `windows`.
  for (int i = 0; i < int(gQuarvelDocuments.count); ++i) {
    QWidget* w = gQuarvelDocuments.GetListObject(i);
    if (!IsCrystalWindow(w)) continue;
    windows.AddEntry(w);
    // The title as the window shows it, without the modified-marker placeholder.
    QString title = w->windowTitle();
    title.replace(QStringLiteral("[*]"), QString());
    ui->chooseCrystalA->addItem(title);
    ui->chooseCrystalB->addItem(title);
  }
  // A combo box makes its first item current, so both crystals start as entry 0 to agree with what
  // the lists show.
  if (windows.count > 0) {
    crystalA = crystalB = CrystalAt(0);
    if (record) record->crystalA = record->crystalB = crystalA;
  }
  setup();

  connect(ui->chooseCrystalA, &QComboBox::currentIndexChanged, this, &TCreateNewInterfaceDialog::crystalASelected);
  connect(ui->chooseCrystalB, &QComboBox::currentIndexChanged, this, &TCreateNewInterfaceDialog::crystalBSelected);
  // textEdited reports typing but not setText, so the slots can write to fields without setting
  // each other off.
  connect(ui->crystalA_DirectionU, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::crystalADirectionUEdited);
  connect(ui->crystalA_DirectionV, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::crystalADirectionVEdited);
  connect(ui->crystalB_DirectionU, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::crystalBDirectionUEdited);
  connect(ui->crystalB_DirectionV, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::crystalBDirectionVEdited);
  connect(ui->zoneAxisUH, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::zoneAxisUEdited);
  connect(ui->zoneAxisVK, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::zoneAxisVEdited);
  for (QLineEdit* axis : {ui->rotationAxisH, ui->rotationAxisK, ui->rotationAxisL})
    connect(axis, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::rotationAxisEdited);
  connect(ui->rotationAngle, &QLineEdit::textEdited, this, &TCreateNewInterfaceDialog::rotationAngleEdited);
  // Wired whatever the crystals at opening: a hexagonal crystal chosen later in
  // a list gets its notation switches too (hidden boxes cannot be clicked).
  connect(ui->fourIndexA, &QCheckBox::clicked, this, &TCreateNewInterfaceDialog::use4IndexNotationForA);
  connect(ui->fourIndexB, &QCheckBox::clicked, this, &TCreateNewInterfaceDialog::use4IndexNotationForB);
  connect(ui->fourIndexAB, &QCheckBox::clicked, this, &TCreateNewInterfaceDialog::use4IndexNotationForZone);
  connect(ui->zoneAxisIsRelativeToA, &QRadioButton::clicked, this,
          &TCreateNewInterfaceDialog::zoneAxisIsRelativeToAClicked);
  connect(ui->zoneAxisIsRelativeToB, &QRadioButton::clicked, this,
          &TCreateNewInterfaceDialog::zoneAxisIsRelativeToBClicked);
}

TCreateNewInterfaceDialog::~TCreateNewInterfaceDialog() { delete ui; }

// Gives null when the entry is not a TCrystalWindow, so callers check the result before using it.
TCrystal* TCreateNewInterfaceDialog::CrystalAt(int index) {
  auto* window = qobject_cast<TCrystalWindow*>(windows.GetListObject(index));
  return window ? window->crystal : nullptr;
}

// Asks whether the widget would be visible if the dialog were, so the answer also holds before the
// dialog is on screen, where isVisible would be false.
bool TCreateNewInterfaceDialog::Shown(const QWidget* w) const { return w->isVisibleTo(this); }

bool TCreateNewInterfaceDialog::CheckedAndShown(const QCheckBox* box) const {
  return box->isChecked() && Shown(box);
}

// A null crystal leaves its labels as they were.
void TCreateNewInterfaceDialog::ShowCrystalNames() {
  if (crystalA) {
    ui->nameA->setText(CrystalName(crystalA));
    ui->interfaceIsRelativeToA->setText(RelativeTo(crystalA));
    ui->zoneAxisIsRelativeToA->setText(RelativeTo(crystalA));
  }
  if (crystalB) {
    ui->nameB->setText(CrystalName(crystalB));
    ui->interfaceIsRelativeToB->setText(RelativeTo(crystalB));
    ui->zoneAxisIsRelativeToB->setText(RelativeTo(crystalB));
  }
}

// Hides everything to do with four indices first, then shows again what a hexagonal crystal needs.
// The boxes start cleared because accept stores directions in three indices. Without a record the
// value fields are left alone.
void TCreateNewInterfaceDialog::setup() {
  for (QWidget* w : std::initializer_list<QWidget*>{ui->labelT, ui->crystalA_DirectionT, ui->crystalB_DirectionT,
                                                   ui->zoneAxisT, ui->fourIndexA, ui->fourIndexB, ui->fourIndexAB})
    w->hide();
  for (QCheckBox* box : {ui->fourIndexA, ui->fourIndexB, ui->fourIndexAB}) box->setChecked(false);
  ShowCrystalNames();
  if (crystalA && crystalA->hexagonalAxes) {
    ui->fourIndexA->show();
    ui->fourIndexAB->show();
  }
  if (crystalB && crystalB->hexagonalAxes) ui->fourIndexB->show();
  if (!record) return;

  const TOrientationRecord& o = record->orientation;
  // Fills just the fields of the recorded mode; those of the other mode keep their form defaults.
  if (o.specifyAsPlaneDirection) {
    ShowVector(ui->crystalA_PlaneH, ui->crystalA_PlaneK, ui->crystalA_PlaneL, o.planeA);
    ShowVector(ui->crystalB_PlaneH, ui->crystalB_PlaneK, ui->crystalB_PlaneL, o.planeB);
    ShowVector(ui->crystalA_DirectionU, ui->crystalA_DirectionV, ui->crystalA_DirectionW, o.directionA);
    ui->crystalA_DirectionT->setText(IndexText(o.directionA.t));
    ShowVector(ui->crystalB_DirectionU, ui->crystalB_DirectionV, ui->crystalB_DirectionW, o.directionB);
    ui->crystalB_DirectionT->setText(IndexText(o.directionB.t));
  } else {
    ShowVector(ui->rotationAxisH, ui->rotationAxisK, ui->rotationAxisL, o.rotationAxis);
    // The record holds the angle with the opposite sign: 30 typed is stored by accept as -30 and
    // shown here as 30 again.
    ui->rotationAngle->setText(GeneralText(-o.rotationAngle, 6));
  }
  ShowVector(ui->interfaceH, ui->interfaceK, ui->interfaceL, o.interfacePlane);
  ShowVector(ui->zoneAxisUH, ui->zoneAxisVK, ui->zoneAxisWL, o.zoneAxis);
  ui->zoneAxisT->setText(IndexText(o.zoneAxis.t));
  ui->rotationCrystalA->setText(GeneralText(o.rotationA, 6));
  // Sign flipped, unlike crystal A's rotation: a stored -15 is shown as 15.
  ui->rotationCrystalB->setText(GeneralText(-o.rotationB, 6));
  ui->drawPenetratingLattices->setChecked(o.drawPenetratingLattices);
  ui->interfaceWidth->setText(GeneralText(record->view.width, 6));
  ui->interfaceHeight->setText(GeneralText(record->view.height, 6));
  ui->minDistance->setText(GeneralText(record->minDistance, 6));
}

// One label heads the T fields of both crystals, so it stays while either is shown. Call it after
// changing the visibility of a T field.
void TCreateNewInterfaceDialog::UpdateLabelT() {
  ui->labelT->setVisible(Shown(ui->crystalA_DirectionT) || Shown(ui->crystalB_DirectionT));
}

// Shows or hides crystal A's T field and fills it from U and V, or with 0 when the notation is
// off. The record flag is set first because the zone axis part below reads it back.
void TCreateNewInterfaceDialog::use4IndexNotationForA(bool on) {
  if (record) record->fourIndexA = on;
  ui->crystalA_DirectionT->setVisible(on);
  UpdateLabelT();
  // The zone axis follows the notation of the crystal it refers to. setChecked does not emit
  // clicked, so the zone slot is called directly.
  if (ui->zoneAxisIsRelativeToA->isChecked()) {
    ui->fourIndexAB->setVisible(Shown(ui->fourIndexA));
    ui->fourIndexAB->setChecked(record && record->fourIndexA);
    use4IndexNotationForZone(on);
  }
  ui->crystalA_DirectionT->setText(ui->fourIndexA->isChecked()
                                       ? FourthIndexText(ui->crystalA_DirectionU->text(), ui->crystalA_DirectionV->text())
                                       : QStringLiteral("0"));
}

// Mirror of use4IndexNotationForA; the zone axis follows here when it is relative to B.
void TCreateNewInterfaceDialog::use4IndexNotationForB(bool on) {
  if (record) record->fourIndexB = on;
  ui->crystalB_DirectionT->setVisible(on);
  UpdateLabelT();
  if (ui->zoneAxisIsRelativeToB->isChecked()) {
    ui->fourIndexAB->setVisible(Shown(ui->fourIndexB));
    ui->fourIndexAB->setChecked(record && record->fourIndexB);
    use4IndexNotationForZone(on);
  }
  ui->crystalB_DirectionT->setText(ui->fourIndexB->isChecked()
                                       ? FourthIndexText(ui->crystalB_DirectionU->text(), ui->crystalB_DirectionV->text())
                                       : QStringLiteral("0"));
}

// Serves both as the slot of the zone box and as a direct call from the crystal handlers, which
// change that box in code. Switching off puts 0 in the hidden field, so accept reads no old fourth
// index from it.
void TCreateNewInterfaceDialog::use4IndexNotationForZone(bool on) {
  if (record) record->fourIndexZone = on;
  ui->zoneAxisT->setText(on ? FourthIndexText(ui->zoneAxisUH->text(), ui->zoneAxisVK->text()) : QStringLiteral("0"));
  ui->zoneAxisT->setVisible(on);
}

// Gives the zone axis the notation last chosen for the crystal it now refers to, taken from the
// record flags that the two crystal slots maintain.
void TCreateNewInterfaceDialog::ZoneRelativeTo(bool isA) {
  QCheckBox* box = isA ? ui->fourIndexA : ui->fourIndexB;
  const bool fourIndex = record && (isA ? record->fourIndexA : record->fourIndexB);
  ui->fourIndexAB->setVisible(Shown(box));
  ui->fourIndexAB->setChecked(fourIndex);
  ui->zoneAxisT->setVisible(fourIndex);
  // CheckedAndShown reads the box state set just above, so this has to come after both changes to
  // fourIndexAB.
  ui->zoneAxisT->setText(CheckedAndShown(ui->fourIndexAB)
                             ? FourthIndexText(ui->zoneAxisUH->text(), ui->zoneAxisVK->text())
                             : QStringLiteral("0"));
}

void TCreateNewInterfaceDialog::zoneAxisIsRelativeToAClicked(bool) { ZoneRelativeTo(true); }
void TCreateNewInterfaceDialog::zoneAxisIsRelativeToBClicked(bool) { ZoneRelativeTo(false); }

// Typing into a field of this mode selects the mode; otherwise accept would read the axis and
// angle and ignore the directions just typed.
void TCreateNewInterfaceDialog::SelectPlaneDirectionMode() {
  if (ui->specifyAsAxisAngle->isChecked()) ui->specifyAsPlaneDirection->setChecked(true);
}

// Recomputes T from the new U and the V already in its field; the other direction and zone slots
// work the same way.
void TCreateNewInterfaceDialog::crystalADirectionUEdited(const QString& text) {
  if (ui->fourIndexA->isChecked())
    ui->crystalA_DirectionT->setText(FourthIndexText(text, ui->crystalA_DirectionV->text()));
  SelectPlaneDirectionMode();
}

void TCreateNewInterfaceDialog::crystalADirectionVEdited(const QString& text) {
  if (ui->fourIndexA->isChecked())
    ui->crystalA_DirectionT->setText(FourthIndexText(ui->crystalA_DirectionU->text(), text));
  SelectPlaneDirectionMode();
}

void TCreateNewInterfaceDialog::crystalBDirectionUEdited(const QString& text) {
  if (ui->fourIndexB->isChecked())
    ui->crystalB_DirectionT->setText(FourthIndexText(text, ui->crystalB_DirectionV->text()));
  SelectPlaneDirectionMode();
}

void TCreateNewInterfaceDialog::crystalBDirectionVEdited(const QString& text) {
  if (ui->fourIndexB->isChecked())
    ui->crystalB_DirectionT->setText(FourthIndexText(ui->crystalB_DirectionU->text(), text));
  SelectPlaneDirectionMode();
}

void TCreateNewInterfaceDialog::zoneAxisUEdited(const QString& text) {
  if (ui->fourIndexAB->isChecked()) ui->zoneAxisT->setText(FourthIndexText(text, ui->zoneAxisVK->text()));
  SelectPlaneDirectionMode();
}

void TCreateNewInterfaceDialog::zoneAxisVEdited(const QString& text) {
  if (ui->fourIndexAB->isChecked()) ui->zoneAxisT->setText(FourthIndexText(ui->zoneAxisUH->text(), text));
  SelectPlaneDirectionMode();
}

// Counterpart of SelectPlaneDirectionMode: accept reads the axis and angle in this mode alone.
void TCreateNewInterfaceDialog::rotationAxisEdited(const QString&) {
  if (ui->specifyAsPlaneDirection->isChecked()) ui->specifyAsAxisAngle->setChecked(true);
}

void TCreateNewInterfaceDialog::rotationAngleEdited(const QString&) {
  if (ui->specifyAsPlaneDirection->isChecked()) ui->specifyAsAxisAngle->setChecked(true);
}

// Adapts the four-index widgets to a newly chosen crystal. The record's crystal pointers are left
// for accept to set.
void TCreateNewInterfaceDialog::CrystalChosen(bool isA, int index) {
  TCrystal* crystal = CrystalAt(index);
  (isA ? crystalA : crystalB) = crystal;
  ShowCrystalNames();
  QCheckBox* box = isA ? ui->fourIndexA : ui->fourIndexB;
  QLineEdit* t = isA ? ui->crystalA_DirectionT : ui->crystalB_DirectionT;
  const bool zoneHere = (isA ? ui->zoneAxisIsRelativeToA : ui->zoneAxisIsRelativeToB)->isChecked();
  if (crystal && crystal->hexagonalAxes) {
    box->show();
    // A box that was already checked keeps its state when one hexagonal crystal replaces another,
    // so its T field stays visible.
    t->setVisible(box->isChecked());
    if (zoneHere) {
      ui->fourIndexAB->show();
      ui->zoneAxisT->setVisible(ui->fourIndexAB->isChecked());
    }
  } else {
    // Clearing the box in code does not run its clicked slot, so the record flag and the zone axis
    // are reset by hand below.
    box->setChecked(false);
    box->hide();
    if (record) (isA ? record->fourIndexA : record->fourIndexB) = false;
    if (zoneHere) {
      ui->fourIndexAB->setChecked(false);
      ui->fourIndexAB->hide();
      use4IndexNotationForZone(false);
    }
    t->hide();
  }
  // Comes last, once the T field has its final visibility in either branch.
  UpdateLabelT();
}

void TCreateNewInterfaceDialog::crystalASelected(int index) { CrystalChosen(true, index); }
void TCreateNewInterfaceDialog::crystalBSelected(int index) { CrystalChosen(false, index); }

// Writes to the record as it goes, so after a failed check the record already holds new values
// while the dialog stays open for correction.
void TCreateNewInterfaceDialog::accept() {
  if (!record) return;
  crystalA = CrystalAt(ui->chooseCrystalA->currentIndex());
  crystalB = CrystalAt(ui->chooseCrystalB->currentIndex());
  record->crystalA = crystalA;
  record->crystalB = crystalB;
  // Without a crystal window the lists are empty: nothing to build from.
  if (!crystalA || !crystalB) {
    PutMessage(kNoCrystalWindow);
    return;
  }
  TOrientationRecord& o = record->orientation;
  o.specifyAsPlaneDirection = ui->specifyAsPlaneDirection->isChecked();
  o.interfaceIsRelativeToA = ui->interfaceIsRelativeToA->isChecked();
  o.zoneAxisIsRelativeToA = ui->zoneAxisIsRelativeToA->isChecked();
  o.zoneAxisIsUVW = ui->zoneAxisIsUVW->isChecked();

  // A failed relationship does not return at once: the remaining fields are still read into the
  // record, and the flag then skips the shape check.
  bool failed = false;
  if (o.specifyAsPlaneDirection) {
    o.planeA = ReadVector(ui->crystalA_PlaneH, ui->crystalA_PlaneK, ui->crystalA_PlaneL, nullptr);
    o.planeB = ReadVector(ui->crystalB_PlaneH, ui->crystalB_PlaneK, ui->crystalB_PlaneL, nullptr);
    o.directionA = ReadVector(ui->crystalA_DirectionU, ui->crystalA_DirectionV, ui->crystalA_DirectionW,
                              ui->crystalA_DirectionT);
    // Converts when the crystal is hexagonal and its box is checked and visible; otherwise U, V
    // and W are taken as three indices.
    if (crystalA->hexagonalAxes && CheckedAndShown(ui->fourIndexA)) o.directionA = FromFourIndexDirection(o.directionA);
    o.directionB = ReadVector(ui->crystalB_DirectionU, ui->crystalB_DirectionV, ui->crystalB_DirectionW,
                              ui->crystalB_DirectionT);
    if (crystalB->hexagonalAxes && CheckedAndShown(ui->fourIndexB)) o.directionB = FromFourIndexDirection(o.directionB);
    if (!RelationshipPossible(*record)) {
      PutMessage(kRelationshipNotPossible);
      failed = true;
    }
  } else {
    o.rotationAxis = ReadVector(ui->rotationAxisH, ui->rotationAxisK, ui->rotationAxisL, nullptr);
    o.rotationAngle = -ReadFloat(ui->rotationAngle);
  }
  o.interfacePlane = ReadVector(ui->interfaceH, ui->interfaceK, ui->interfaceL, nullptr);
  o.zoneAxis = ReadVector(ui->zoneAxisUH, ui->zoneAxisVK, ui->zoneAxisWL, ui->zoneAxisT);
  const bool zoneInFourIndices =
      (crystalA->hexagonalAxes || crystalB->hexagonalAxes) && CheckedAndShown(ui->fourIndexAB);
  // A zone axis given as a direction needs the full conversion. In four-index plane notation the
  // extra index is redundant, so it is just dropped: 1, 1, 2 with t = -2 becomes (1, 1, 2, 0).
  if (zoneInFourIndices)
    o.zoneAxis = o.zoneAxisIsUVW ? FromFourIndexDirection(o.zoneAxis) : TVector(o.zoneAxis.x, o.zoneAxis.y, o.zoneAxis.z, 0);
  // These flags tell how the values were typed; the vectors above are already in three indices.
  record->fourIndexA = CheckedAndShown(ui->fourIndexA);
  record->fourIndexB = CheckedAndShown(ui->fourIndexB);
  record->fourIndexZone = zoneInFourIndices;
  ReadClosingFields(ui, record);
  // The base class call ends exec with Accepted. Without it the dialog stays open.
  if (!failed && ShapeAccepted(*record)) QDialog::accept();
}

// Passing null brings the real dialog back.
void SetNewInterfaceDialogRunner(TNewInterfaceRunner runner) { gRunner = runner; }

// The record and window checks come before the runner, so an installed runner is not called
// without a record or an open crystal window. A false result does not mean an untouched record, as
// the constructor already stores the first crystal in it.
bool RunNewInterfaceDialog(TInterfaceRecord* record, QWidget* parent) {
  if (!record) return false;
  if (OpenCrystalWindowCount() == 0) {
    PutMessage(kNoCrystalWindow);
    return false;
  }
  if (gRunner) return gRunner(record, parent);
  auto* dialog = new TCreateNewInterfaceDialog(record, parent);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  delete dialog;
  return accepted;
}
