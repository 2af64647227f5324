/*
 * Turns the text of dialog fields into checked numbers and numbers back into text, with one
 * C-locale format shared by validators and parser. A number is parsed, then tested against its
 * range, and reaches the caller's variable only when both succeed; otherwise the user gets a
 * message. Fields loaded with rounded text are first compared with that text, so an unedited one
 * is not read at all.
 */
#include "diffraction/PatternDialogFields.h"

#include <QAbstractButton>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

#include "core/Numerics.h"
#include "core/TVector.h"
#include "core/UserMessages.h"

namespace {

QLocale NumberLocale() {
  QLocale c = QLocale::c();
  // Rejecting group separators makes "1,000" an error instead of 1000.
  c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
  return c;
}

}  // namespace

void SetNumberValidator(QLineEdit* edit, bool plainNotation) {
  if (!edit) return;
  auto* validator = new QDoubleValidator(edit);
  validator->setLocale(NumberLocale());
  if (plainNotation) validator->setNotation(QDoubleValidator::StandardNotation);
  edit->setValidator(validator);
}

bool ParseNumberField(const QLineEdit* edit, double& value) {
  if (!edit) return false;
  bool ok = false;
  const double v = NumberLocale().toDouble(edit->text().trimmed(), &ok);
  // "inf" and "nan" can convert without an error, hence the finite test. On failure `value` is
  // left as it was.
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ReadNumberField(QLineEdit* edit, const QString& label, FieldRange range, double& value) {
  const QString name = label.trimmed();
  double v = 0;
  QString problem;
  if (!ParseNumberField(edit, v))
    problem = QString("Please enter a number for %1.").arg(name);
  else if (range == FieldRange::Positive && !(v > 0))
    problem = QString("%1 must be greater than 0.").arg(name);
  else if (range == FieldRange::NotNegative && v < 0)
    problem = QString("%1 must not be negative.").arg(name);
  if (!problem.isEmpty()) {
    PutMessage(problem);
    if (edit) {
      edit->setFocus();
      edit->selectAll();
    }
    return false;
  }
  value = v;
  return true;
}

void ShowNumberField(QLineEdit* edit, QString& shown, double value) {
  shown = GeneralNumber(value, 6);
  edit->setText(shown);
}

void ShowDSpacingUnits(QAbstractButton* real, QAbstractButton* reciprocal, bool reciprocalUnits, bool shown) {
  real->setChecked(!reciprocalUnits);
  reciprocal->setChecked(reciprocalUnits);
  real->setEnabled(shown);
  reciprocal->setEnabled(shown);
}

void ShowKikuchiOptions(QAbstractButton* includeHOLZ, QAbstractButton* index, bool includeHOLZLines,
                        bool indexLines, bool drawn) {
  includeHOLZ->setChecked(includeHOLZLines);
  index->setChecked(indexLines);
  includeHOLZ->setEnabled(drawn);
  index->setEnabled(drawn);
}

// A value of 0.12345678 shows as 0.123457; while that text stands, the full number is kept.
bool ShownNumberField::edited() const { return edit->text() != shown; }

// Edited fields before the refused one already hold their new values, so the values are a complete
// set only on true.
bool ReadShownFields(ShownNumberField* fields, int count) {
  for (int i = 0; i < count; ++i) {
    ShownNumberField& f = fields[i];
    if (f.edited() && !ReadNumberField(f.edit, f.label->text(), f.range, f.value)) return false;
  }
  return true;
}

// kV must be above 0, since 0 makes the quotient infinite. For 100 kV the root is about 331.34 and
// the result about 0.0370 A.
float ElectronWavelength(double kV) {
  return static_cast<float>(12.263652 / std::sqrt((0.0009785025 * kV * kV + kV) * 1000.0));
}

QString GeneralNumber(double value, int digits) { return QString::number(value, 'g', digits); }

QString IntegerText(double value) { return QString::number(inear(value)); }

void SetIntegerFields(QLineEdit* first, QLineEdit* second, QLineEdit* third, const TVector& v) {
  first->setText(IntegerText(v.x));
  second->setText(IntegerText(v.y));
  third->setText(IntegerText(v.z));
}

QString ZoneAxisText(const TVector& zone) {
  return QString::asprintf("[ %d, %d, %d ]", inear(zone.x), inear(zone.y), inear(zone.z));
}

void TakeChosenColor(const RGBColorF& chosen, RGBColorF& color, bool& changed) {
  if (chosen == color) return;
  color = chosen;
  changed = true;
}
