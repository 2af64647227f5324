#include "volumedisplay/TCreate3DSurfaceDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/TColorButton.h"
#include "core/UserMessages.h"

namespace {
QString Value(double v) {
  QString text;
  text.setNum(v, 'g', 6);
  return text;
}

QLineEdit* Row(QWidget* dialog, const char* holder, const char* layout, const char* label, const char* labelName,
               const char* field, const QRect& geometry) {
  auto* box = new QWidget(dialog);
  box->setObjectName(QLatin1String(holder));
  box->setGeometry(geometry);
  auto* row = new QHBoxLayout(box);
  row->setObjectName(QLatin1String(layout));
  row->setContentsMargins(0, 0, 0, 0);
  auto* text = new QLabel(QObject::tr(label), box);
  text->setObjectName(QLatin1String(labelName));
  row->addWidget(text);
  auto* edit = new QLineEdit(box);
  edit->setObjectName(QLatin1String(field));
  row->addWidget(edit);
  return edit;
}
}  // namespace

TCreate3DSurfaceDialog::TCreate3DSurfaceDialog(SurfaceCreateParameters* parameters_, QWidget* parent)
    : QDialog(parent), parameters(parameters_) {
  setObjectName(QStringLiteral("TCreate3DSurfaceDialog"));
  setFixedSize(264, 160);
  setWindowTitle(tr("Create Particle Surface"));
  sampling = Row(this, "layoutWidget", "horizontalLayout", "Volume Sampling Step [A]", "label", "sampling",
                 QRect(24, 10, 221, 23));
  opacity = Row(this, "layoutWidget1", "horizontalLayout_2", "Surface Opacity [%] (0-100)", "label_2", "opacity",
                QRect(16, 38, 229, 23));
  auto* colourLabel = new QLabel(tr("Surface Color"), this);
  colourLabel->setObjectName(QStringLiteral("label_3"));
  colourLabel->setGeometry(60, 72, 97, 16);
  color = new TColorButton(this);
  color->setObjectName(QStringLiteral("color"));
  color->setGeometry(164, 70, 81, 20);
  showPotential = new QCheckBox(tr("Show 3D Potential"), this);
  showPotential->setObjectName(QStringLiteral("showPotential"));
  showPotential->setGeometry(14, 94, 130, 20);
  QFont small = showPotential->font();
  small.setPointSize(11);
  showPotential->setFont(small);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttonBox"));
  buttons->setGeometry(68, 116, 185, 32);
  connect(buttons, &QDialogButtonBox::accepted, this, &TCreate3DSurfaceDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The button asks for its colour itself; the dialog keeps what it chose.
  disconnect(color, &QToolButton::clicked, color, &TColorButton::doClicked);
  connect(color, &QAbstractButton::clicked, this, &TCreate3DSurfaceDialog::setColor);
  if (parameters) {
    colour = parameters->color;
    sampling->setText(Value(parameters->samplingStep));
    opacity->setText(Value(double(parameters->opacity) * 100));
    color->setColor(parameters->color);
  }
  showPotential->hide();
}

void TCreate3DSurfaceDialog::setColor() {
  QColor chosen = color->color();
  if (ChooseColor(&chosen)) color->setColor(chosen);
  color->update();
}

void TCreate3DSurfaceDialog::accept() {
  if (parameters) {
    parameters->samplingStep = sampling->text().toFloat();
    parameters->opacity = opacity->text().toFloat() / 100;
    parameters->color = color->color();
    parameters->showPotential = showPotential->isChecked();
  }
  QDialog::accept();
}
