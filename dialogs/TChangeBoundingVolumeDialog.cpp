/*
 * Each axis has two linked edit fields, a factor and the length it gives. A change in either runs
 * a slot that recomputes the other, whose own signal then answers back; the exchange ends once
 * both agree within kAgreement. The lattice lengths are read once, in the constructor. accept
 * tests only the factors and does not store them: the caller's array is filled by collectInput,
 * which has to be called separately while the dialog still exists.
 */
#include "dialogs/TChangeBoundingVolumeDialog.h"

#include <cmath>

#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "dialogs/ViewDialogFields.h"
#include "ui_TChangeBoundingVolumeDialog.h"

namespace {
// The proposed enlargement along each axis.
constexpr double kStartFactor = 1.2;
// Factor and length stop answering each other once they agree this closely.
constexpr float kAgreement = 0.001f;
}  // namespace

TChangeBoundingVolumeDialog::TChangeBoundingVolumeDialog(TCrystal* crystal, float* factors, QWidget* parent)
    : QDialog(parent), ui(new Ui::TChangeBoundingVolumeDialog), lattice{0, 0, 0}, factorsOut(factors) {
  ui->setupUi(this);
  if (crystal) {
    lattice[0] = static_cast<float>(crystal->a);
    lattice[1] = static_cast<float>(crystal->b);
    lattice[2] = static_cast<float>(crystal->c);
  }
  connect(ui->scalingA, &QLineEdit::textChanged, this, &TChangeBoundingVolumeDialog::sizeAPercentChanged);
  connect(ui->scalingB, &QLineEdit::textChanged, this, &TChangeBoundingVolumeDialog::sizeBPercentChanged);
  connect(ui->scalingC, &QLineEdit::textChanged, this, &TChangeBoundingVolumeDialog::sizeCPercentChanged);
  connect(ui->valueA, &QLineEdit::textChanged, this, &TChangeBoundingVolumeDialog::sizeAChanged);
  connect(ui->valueB, &QLineEdit::textChanged, this, &TChangeBoundingVolumeDialog::sizeBChanged);
  connect(ui->valueC, &QLineEdit::textChanged, this, &TChangeBoundingVolumeDialog::sizeCChanged);
  // Runs after the connections, so the texts it sets already pass through the linked slots.
  initialize();
}

TChangeBoundingVolumeDialog::~TChangeBoundingVolumeDialog() { delete ui; }

// axis must be 0, 1 or 2; it indexes the array unchecked.
QLineEdit* TChangeBoundingVolumeDialog::ScalingField(int axis) const {
  QLineEdit* fields[3] = {ui->scalingA, ui->scalingB, ui->scalingC};
  return fields[axis];
}

QLineEdit* TChangeBoundingVolumeDialog::ValueField(int axis) const {
  QLineEdit* fields[3] = {ui->valueA, ui->valueB, ui->valueC};
  return fields[axis];
}

void TChangeBoundingVolumeDialog::initialize() {
  for (int axis = 0; axis < 3; ++axis) {
    ValueField(axis)->setText(GeneralNumber(lattice[axis] * kStartFactor));
    ScalingField(axis)->setText(GeneralNumber(kStartFactor));
  }
  ui->valueA->selectAll();
}

// With a = 5, typing 1.5 writes 7.5 as the length. That triggers LengthChanged, which gets 7.5 / 5
// = 1.5, finds the factor field in agreement and leaves the user's text alone.
void TChangeBoundingVolumeDialog::FactorChanged(int axis, const QString& text) {
  const float length = static_cast<float>(FieldNumber(text)) * lattice[axis];
  QLineEdit* value = ValueField(axis);
  // The tolerance is absolute: with a = 5, going from 1.2 to 1.2001 moves the length by only
  // 0.0005, so the shown 6 stays.
  if (std::fabs(length - static_cast<float>(FieldNumber(value->text()))) > kAgreement)
    value->setText(GeneralNumber(length));
}

void TChangeBoundingVolumeDialog::LengthChanged(int axis, const QString& text) {
  // A cell without that length gives no factor to follow.
  if (!(lattice[axis] > 0)) return;
  // With a = 5, a typed length of 10 gives the factor 2.
  const float factor = static_cast<float>(FieldNumber(text)) / lattice[axis];
  QLineEdit* scaling = ScalingField(axis);
  if (std::fabs(factor - static_cast<float>(FieldNumber(scaling->text()))) > kAgreement)
    scaling->setText(GeneralNumber(factor));
}

void TChangeBoundingVolumeDialog::sizeAPercentChanged(const QString& text) { FactorChanged(0, text); }
void TChangeBoundingVolumeDialog::sizeBPercentChanged(const QString& text) { FactorChanged(1, text); }
void TChangeBoundingVolumeDialog::sizeCPercentChanged(const QString& text) { FactorChanged(2, text); }
void TChangeBoundingVolumeDialog::sizeAChanged(const QString& text) { LengthChanged(0, text); }
void TChangeBoundingVolumeDialog::sizeBChanged(const QString& text) { LengthChanged(1, text); }
void TChangeBoundingVolumeDialog::sizeCChanged(const QString& text) { LengthChanged(2, text); }

// Takes the factor fields, not the lengths; factorsOut needs room for three floats, or may be null
// to store nothing.
void TChangeBoundingVolumeDialog::collectInput() {
  if (!factorsOut) return;
  for (int axis = 0; axis < 3; ++axis) factorsOut[axis] = static_cast<float>(FieldNumber(ScalingField(axis)->text()));
}

void TChangeBoundingVolumeDialog::accept() {
  // A factor of 0 (an emptied field, a length of 0) would collapse the cell.
  for (int axis = 0; axis < 3; ++axis) {
    const float factor = static_cast<float>(FieldNumber(ScalingField(axis)->text()));
    // Negating the comparison catches NaN as well as 0 and negative factors; infinity needs its
    // own test.
    if (!(factor > 0) || !std::isfinite(factor)) {
      PutMessage(QStringLiteral("The scale factors of the unit cell must be greater than 0."));
      // Leaving before QDialog::accept keeps the dialog open, and stops at the first bad axis so
      // that one message appears.
      return;
    }
  }
  QDialog::accept();
}
