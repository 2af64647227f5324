/*
 * Moves the settings of a crystal's lattice plane between the crystal and the dialog's controls.
 * Update loads them, while applySettings and changeColor write them back. The ready flag separates
 * the two directions: while it is false both writers return at once, so controls that change
 * during loading cannot overwrite the crystal with half-loaded values. A null crystal turns all
 * three into no-ops.
 */
#include "dialogs/TEditPlaneDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include "app/TColorButton.h"
#include "core/Colors.h"
#include "crystal/TCrystal.h"
#include "dialogs/ViewDialogFields.h"
#include "ui_TEditPlaneDialog.h"

namespace {

// A whole number, or 0 for any other text.
int WholeNumber(const QLineEdit* field) {
  bool ok = false;
  const int value = field->text().trimmed().toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

TEditPlaneDialog::TEditPlaneDialog(TCrystal* crystal, QWidget* parent)
    : QDialog(parent), form(new Ui::TEditPlaneDialog), crystal(crystal) {
  form->setupUi(this);
  setWindowTitle(QStringLiteral("Plane Control: ") + QString::fromLatin1(crystal ? crystal->name : ""));
  FitWidthToTitle(this);
  ready = false;
  if (crystal) form->planeColor->setColor(crystal->planeColor);
  connect(form->planeColor, &TColorButton::modified, this, &TEditPlaneDialog::changeColor);
  Update();
  ready = true;
}

TEditPlaneDialog::~TEditPlaneDialog() { delete form; }

// The earlier value of ready is restored rather than set to true, so the call from the constructor
// leaves the writers blocked until the constructor itself has finished.
void TEditPlaneDialog::Update() {
  if (!crystal) return;
  const bool wasReady = ready;
  ready = false;
  form->showPlane->setChecked(crystal->showPlane);
  form->hideAtomsInside->setChecked(crystal->hideAtomsInside);
  form->hideAtomsOutside->setChecked(crystal->hideAtomsOutside);
  form->planeH->setText(QString::number(crystal->planeHKL.x, 'g', 6));
  form->planeK->setText(QString::number(crystal->planeHKL.y, 'g', 6));
  form->planeL->setText(QString::number(crystal->planeHKL.z, 'g', 6));
  form->opacity->setValue(static_cast<int>(crystal->planeOpacity * 100.0f));
  form->planeColor->setColor(crystal->planeColor);
  h = static_cast<int>(crystal->planeHKL.x);
  k = static_cast<int>(crystal->planeHKL.y);
  l = static_cast<int>(crystal->planeHKL.z);
  ready = wasReady;
}

void TEditPlaneDialog::applySettings() {
  if (!ready || !crystal) return;
  const int newH = WholeNumber(form->planeH), newK = WholeNumber(form->planeK), newL = WholeNumber(form->planeL);
  // The comparison must come before h, k and l are overwritten, as they hold the last indices
  // loaded or applied. Going from 1 1 0 to 1 1 1 counts as a change; moving only the opacity
  // slider does not, so an existing plane is kept.
  const bool indicesChanged = newH != h || newK != k || newL != l;
  h = newH;
  k = newK;
  l = newL;
  crystal->planeHKL.x = h;
  crystal->planeHKL.y = k;
  crystal->planeHKL.z = l;
  crystal->planeOpacity = static_cast<float>(form->opacity->value()) / 100.0f;
  crystal->hideAtomsInside = form->hideAtomsInside->isChecked();
  crystal->hideAtomsOutside = form->hideAtomsOutside->isChecked();
  crystal->showPlane = form->showPlane->isChecked();
  if (crystal->showPlane && (!crystal->plane || indicesChanged)) crystal->CreatePlane();
  crystal->UpdateWindow();
}

void TEditPlaneDialog::changeColor(QColor qColor) {
  if (!ready || !crystal) return;
  ConvertQColorToRGBColor(&qColor, &crystal->planeColor);
}
