/*
 * Builds one form for the particle parameters, with a thin dialog class for each kind of record.
 * The base constructor lays out the widgets; the derived constructor then fixes the size and calls
 * bind, which points fields at the record's members and shows their values. Until bind has run
 * those pointers are null, so showValues and accept must not be reached before it.
 */
#include "builders/ParticleDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/UserMessages.h"
#include "formats/AtomData.h"

namespace {
// Fixed at the form's size, or larger where the texts need more room.
void FixSizeAtLeast(QDialog* d, int width, int height) {
  d->setFixedSize(QSize(width, height).expandedTo(d->minimumSizeHint()));
}
}  // namespace

TParticleDialogBase::TParticleDialogBase(const char* objectName, const QString& title, QWidget* parent)
    : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(title);
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox("Adjustable Parameters", this);
  group->setObjectName("groupBox");
  auto* rows = new QVBoxLayout(group);
  auto addRow = [&](const char* labelName, const char* text, const char* editName, const char* initial) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, group);
    label->setObjectName(labelName);
    auto* edit = new QLineEdit(initial, group);
    edit->setObjectName(editName);
    row->addWidget(label);
    row->addWidget(edit);
    rows->addLayout(row);
    return edit;
  };
  // The starting texts stand only until bind replaces them with the record's values.
  cardinality = addRow("label", "Cardinality \"Number of shells\":", "cardinality", "1");
  bondLength = addRow("label_2", "Bond Distance [Angstrom]", "bondLength", "3.0");
  symbol = addRow("label_3", "Chemical Element [Symbol]", "symbol", "Fe");
  top->addWidget(group);
  test = new QCheckBox("Test Integrity of Particle (different element per shell)", this);
  test->setObjectName("test");
  logOutput = new QCheckBox("Print computed vectors to Log Window", this);
  logOutput->setObjectName("logOutput");
  for (QCheckBox* box : {test, logOutput}) {
    QFont f = box->font();
    f.setPointSize(10);
    box->setFont(f);
    top->addWidget(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttonBox");
  top->addWidget(buttons);
  // accept is virtual, so naming QDialog::accept here still runs the checks of
  // TParticleDialogBase::accept.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setTabOrder(cardinality, bondLength);
  setTabOrder(bondLength, symbol);
  setTabOrder(symbol, test);
  setTabOrder(test, buttons);
}

// An element number outside 1 to 92 shows as an empty field. The check boxes are not touched here.
void TParticleDialogBase::showValues() {
  cardinality->setText(QString::number(*fields.cardinality));
  bondLength->setText(QString::number(*fields.bondLength, 'g', 6));
  const int z = *fields.element;
  const char* s = z >= 1 && z <= 92 ? ChemicalSymbolOf(z) : nullptr;
  symbol->setText(s ? s : "");
}

// All three checks come before the first store, so a refused form changes nothing and the dialog
// stays open. Text that is not a number becomes 0 and fails like a typed 0.
void TParticleDialogBase::accept() {
  bool ok = false;
  int shells = cardinality->text().trimmed().toInt(&ok);
  if (!ok) shells = 0;
  float bond = bondLength->text().trimmed().toFloat(&ok);
  if (!ok) bond = 0;
  const int z = atomno(symbol->text().toLatin1().constData());
  if (shells < 1) {
    PutMessage("The number of shells must be a whole number of at least 1.");
    return;
  }
  if (z < 1) {
    PutMessage(QString("\"%1\" names no chemical element.").arg(symbol->text()));
    return;
  }
  // The negated comparison also refuses NaN, for which bond <= 0 would be false.
  if (!(bond > 0)) {
    PutMessage("The bond distance must be a positive number of Angstrom.");
    return;
  }
  *fields.cardinality = shells;
  *fields.element = z;
  *fields.bondLength = bond;
  *fields.test = test->isChecked();
  *fields.logOutput = logOutput->isChecked();
  QDialog::accept();
}

TCreateIcosahedralParticleDialog::TCreateIcosahedralParticleDialog(IcosahedralParticleRecord* r, QWidget* parent)
    : TParticleDialogBase("TCreateIcosahedralParticleDialog", "Create Icosahedral Particle", parent) {
  FixSizeAtLeast(this, 297, 217);
  // Clearing the record's two flags in bind matches the form, where both boxes start unchecked.
  bind(r);
}

TCreateCubeOctahedralParticleDialog::TCreateCubeOctahedralParticleDialog(CubeOctahedralParticleRecord* r,
                                                                         QWidget* parent)
    : TParticleDialogBase("TCreateCubeOctahedralParticleDialog", "Create Cube-Octahedral Particle", parent) {
  FixSizeAtLeast(this, 297, 220);
  bind(r);
}
