#include "dialogs/TGroupDialog.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>

#include "app/TColorButton.h"
#include <QVBoxLayout>

#include "app/ScreenFit.h"
#include "ui_TGroupDialog.h"

namespace {
// The tag goes into the atoms' names after the element symbol: four digits at most.
constexpr int kLargestTag = 9999;
}  // namespace

TGroupDialog::TGroupDialog(int tagId, QWidget* parent)
    : QDialog(parent), ui(new Ui::TGroupDialog), tag(tagId) {
  ui->setupUi(this);
  // Laid out, so the texts show whole in any font.
  auto* whole = new QVBoxLayout(this);
  whole->addWidget(ui->layoutWidget);
  whole->addWidget(ui->buttonBox);
  FreeFixedDialogSize(this);
  checkBox = ui->checkBox;
  lineEdit = ui->lineEdit;
  toolButton = ui->toolButton;
  groupColor = QColor(Qt::cyan);
  connect(checkBox, &QCheckBox::stateChanged, this, &TGroupDialog::useSelectedColorClicked);
  lineEdit->setValidator(new QIntValidator(1, kLargestTag, this));
  lineEdit->setText(QString::number(tagId));
  toolButton->setColor(groupColor);  // no signal: the box stays as it is
  // The button reports only a colour that was chosen; a cancelled chooser
  // sends nothing and so leaves the box and the colour alone.
  connect(toolButton, &TColorButton::modified, this, &TGroupDialog::setGroupColor);
}

TGroupDialog::~TGroupDialog() { delete ui; }

bool TGroupDialog::useColor() const { return checkBox->isChecked(); }

void TGroupDialog::accept() {
  bool ok = false;
  const int typed = lineEdit->text().trimmed().toInt(&ok, 10);
  if (ok && typed >= 1 && typed <= kLargestTag) tag = typed;
  QDialog::accept();
}

void TGroupDialog::setGroupColor(QColor color) {
  groupColor = color;
  checkBox->setChecked(true);
}

void TGroupDialog::useSelectedColorClicked(int state) {
  if (state != 0) toolButton->setEnabled(true);
}
