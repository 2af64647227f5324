/*
 * Builds a notice from two version strings handed to it, with one button to accept and one to put
 * it off. It neither compares the versions nor opens a page: the buttons just end the dialog as
 * accepted or rejected, and the outcome is left to whoever reads that result.
 */
#include "app/TUpdateApplicationDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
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
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The dialog is the parent of each label and frees it. The object names allow a label to be
  // found later.
  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  // Icon on the left; the notice, then each version beside its caption.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(14, 22, 18, 9);
  grid->setHorizontalSpacing(9);
  grid->setVerticalSpacing(12);
  QLabel* icon = label("label_4", QString());
  icon->setFixedSize(64, 64);
  icon->setPixmap(QPixmap(QStringLiteral(":/Images/quarvelIcon.png")));
  // Spans rows 0 to 2, beside the notice and both version lines.
  grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(label("label", QStringLiteral("Your version of Quarvel is out of date")), 0, 1, 1, 2);
  grid->addWidget(label("label_2", QStringLiteral("You are running version")), 1, 1);
  grid->addWidget(label("versionNumber", runningVersion), 1, 2);
  grid->addWidget(label("label_3", QStringLiteral("The current version of Quarvel is")), 2, 1);
  grid->addWidget(label("newVersionNumber", newestVersion), 2, 2);
  grid->setColumnStretch(2, 1);
  // The empty row 3 takes spare height and keeps the buttons at the bottom.
  grid->setRowStretch(3, 1);
  grid->addWidget(box, 4, 0, 1, 3);
  // New texts leave the roles alone, so this button still accepts.
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Update Quarvel"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Not Now"));
}
