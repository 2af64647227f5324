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
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setTabOrder(cardinality, bondLength);
  setTabOrder(bondLength, symbol);
  setTabOrder(symbol, test);
  setTabOrder(test, buttons);
}

void TParticleDialogBase::showValues(int n, int element, float bond) {
  cardinality->setText(QString::number(n));
  bondLength->setText(QString::number(bond, 'g', 6));
  const char* s = element >= 1 && element <= 92 ? ChemicalSymbolOf(element) : nullptr;
  symbol->setText(s ? s : "");
}

bool TParticleDialogBase::read(int32_t* n, int32_t* element, float* bond, bool* testOn, bool* log) {
  bool ok = false;
  int shells = cardinality->text().trimmed().toInt(&ok);
  if (!ok) shells = 0;
  float b = bondLength->text().trimmed().toFloat(&ok);
  if (!ok) b = 0;
  const int z = atomno(symbol->text().toLatin1().constData());
  if (shells < 1) {
    PutMessage("The number of shells must be a whole number of at least 1.");
    return false;
  }
  if (z < 1) {
    PutMessage(QString("\"%1\" names no chemical element.").arg(symbol->text()));
    return false;
  }
  if (!(b > 0)) {
    PutMessage("The bond distance must be a positive number of Angstrom.");
    return false;
  }
  *n = shells;
  *element = z;
  *bond = b;
  *testOn = test->isChecked();
  *log = logOutput->isChecked();
  return true;
}

TCreateIcosahedralParticleDialog::TCreateIcosahedralParticleDialog(IcosahedralParticleRecord* r, QWidget* parent)
    : TParticleDialogBase("TCreateIcosahedralParticleDialog", "Create Icosahedral Particle", parent), record(r) {
  setFixedSize(297, 217);
  showValues(r->cardinality, r->element, r->bondLength);
  r->test = r->logOutput = false;
}

void TCreateIcosahedralParticleDialog::accept() {
  if (read(&record->cardinality, &record->element, &record->bondLength, &record->test, &record->logOutput))
    QDialog::accept();
}

TCreateCubeOctahedralParticleDialog::TCreateCubeOctahedralParticleDialog(CubeOctahedralParticleRecord* r,
                                                                         QWidget* parent)
    : TParticleDialogBase("TCreateCubeOctahedralParticleDialog", "Create Cube-Octahedral Particle", parent),
      record(r) {
  setFixedSize(297, 220);
  showValues(r->cardinality, r->element, r->bondLength);
  r->test = r->logOutput = false;
}

void TCreateCubeOctahedralParticleDialog::accept() {
  if (read(&record->cardinality, &record->element, &record->bondLength, &record->test, &record->logOutput))
    QDialog::accept();
}
