#include "dialogs/TAtomInfoDialog.h"

#include <QLineEdit>
#include <cmath>

#include "core/ElementTables.h"
#include "formats/AtomData.h"
#include "ui_TAtomInfoDialog.h"

TAtomInfoDialog::TAtomInfoDialog(TAtom* atom, QWidget* parent)
    : QDialog(parent), ui(new Ui::TAtomInfoDialog), atomAtOpening(*atom), atom(atom) {
  ui->setupUi(this);
  setup();
}

TAtomInfoDialog::~TAtomInfoDialog() { delete ui; }

void TAtomInfoDialog::setup() {
  // The tag field holds what the record can: TAtom::name keeps 5 characters,
  // and a longer text would be cut without a word on OK.
  ui->tag->setMaxLength(TAtom::kNameSize - 1);
  ui->symbol->setText(atomAtOpening.symbol ? QString::fromLatin1(atomAtOpening.symbol) : QString());
  ui->tag->setText(atomAtOpening.name[0] ? QString::fromLatin1(atomAtOpening.name) : QStringLiteral("-"));
  auto number = [](double v) { return QString::number(v, 'g', 4); };
  ui->xPos->setText(number(atomAtOpening.x));
  ui->yPos->setText(number(atomAtOpening.y));
  ui->zPos->setText(number(atomAtOpening.z));
  ui->dw->setText(number(atomAtOpening.debyeWaller));
  ui->occupancy->setText(number(atomAtOpening.occupancy));
  for (QLineEdit* field : {ui->symbol, ui->tag, ui->xPos, ui->yPos, ui->zPos, ui->dw, ui->occupancy})
    connect(field, &QLineEdit::textEdited, this, &TAtomInfoDialog::edited);
}

void TAtomInfoDialog::setGroupBoxTitle(QString title) { ui->coordinateBox->setTitle(title); }

void TAtomInfoDialog::edited(QString) { editedFlag = true; }

void TAtomInfoDialog::accept() {
  if (!editedFlag) {
    QDialog::accept();
    return;
  }
  const QByteArray symbol = ui->symbol->text().toLatin1();
  const int z = atomno(symbol.constData());
  if (z >= 1 && z <= 92) {
    atom->atomicNumber = static_cast<int16_t>(z);
    atom->symbol = chemsymb[z - 1];
  }
  const QString tag = ui->tag->text();
  if (tag.contains(QLatin1Char('-')))
    atom->SetName(nullptr);
  else if (!tag.isEmpty())
    atom->SetName(tag.left(TAtom::kNameSize - 1).toLatin1().constData());
  // Only a change beyond the shown precision counts: retyping what was shown
  // must not move the atom by the rounding of the field.
  auto take = [](QLineEdit* field, double opening, double& value) {
    const float read = field->text().toFloat();
    if (std::fabs(double(read) - opening) > 0.01) value = read;
  };
  take(ui->xPos, atomAtOpening.x, atom->x);
  take(ui->yPos, atomAtOpening.y, atom->y);
  take(ui->zPos, atomAtOpening.z, atom->z);
  take(ui->dw, atomAtOpening.debyeWaller, atom->debyeWaller);
  take(ui->occupancy, atomAtOpening.occupancy, atom->occupancy);
  QDialog::accept();
}
