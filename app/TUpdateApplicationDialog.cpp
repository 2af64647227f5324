#include "app/TUpdateApplicationDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

TUpdateApplicationDialog::TUpdateApplicationDialog(const QString& runningVersion, const QString& newestVersion,
                                                   QWidget* parent)
    : QDialog(parent) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("TUpdateApplicationDialog"));
  resize(400, 161);
  setWindowTitle(QString());
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  box->setObjectName(QStringLiteral("buttonBox"));
  box->setGeometry(120, 120, 262, 32);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  struct LabelForm {
    const char* name;
    QRect geometry;
    QString text;
  };
  const LabelForm labels[] = {
      {"label", QRect(87, 22, 271, 16), QStringLiteral("Your version of Quarvel is out of date")},
      {"label_2", QRect(88, 57, 155, 16), QStringLiteral("You are running version")},
      {"label_3", QRect(87, 84, 232, 16), QStringLiteral("The current version of Quarvel is")},
      {"versionNumber", QRect(256, 57, 61, 16), runningVersion},
      {"newVersionNumber", QRect(327, 84, 61, 16), newestVersion},
      {"label_4", QRect(14, 23, 64, 64), QString()},
  };
  for (const LabelForm& f : labels) {
    auto* label = new QLabel(f.text, this);
    label->setObjectName(QString::fromLatin1(f.name));
    label->setGeometry(f.geometry);
  }
  findChild<QLabel*>(QStringLiteral("label_4"))->setPixmap(QPixmap(QStringLiteral(":/Images/quarvelIcon.png")));
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Update Quarvel"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Not Now"));
}
