#include "dialogs/ViewDialogFields.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <cmath>

int FieldInteger(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}

double FieldNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

QString GeneralNumber(double value) { return QString::number(value, 'g', 6); }

void FocusOkButton(QDialogButtonBox* box) {
  QPushButton* ok = box->button(QDialogButtonBox::Ok);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  ok->setFocus();
}
