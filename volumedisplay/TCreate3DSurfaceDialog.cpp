/*
 * Edits a caller's SurfaceCreateParameters in place. The constructor copies the values into the
 * fields, the user changes the fields alone, and accept writes them back, so Cancel leaves the
 * caller's values as they were. The structure must outlive the dialog. With a null pointer the
 * fields start blank and accept just closes.
 */
#include "volumedisplay/TCreate3DSurfaceDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/ScreenFit.h"
#include "app/TColorButton.h"
#include "core/UserMessages.h"

namespace {
// Six significant digits hide the float rounding: 0.1f widened to double shows as 0.1, not
// 0.100000001.
QString Value(double v) {
  QString text;
  text.setNum(v, 'g', 6);
  return text;
}

// A caption and its field as one row of the form.
QLineEdit* Row(QFormLayout* form, const char* label, const char* labelName, const char* field) {
  auto* text = new QLabel(QObject::tr(label));
  text->setObjectName(QLatin1String(labelName));
  auto* edit = new QLineEdit;
  edit->setObjectName(QLatin1String(field));
  form->addRow(text, edit);
  return edit;
}
}  // namespace

TCreate3DSurfaceDialog::TCreate3DSurfaceDialog(SurfaceCreateParameters* parameters_, QWidget* parent)
    : QDialog(parent), parameters(parameters_) {
  setObjectName(QStringLiteral("TCreate3DSurfaceDialog"));
  setWindowTitle(tr("Create Particle Surface"));
  // Laid out, so the captions show whole at any font and scale.
  auto* column = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  column->addLayout(form);
  sampling = Row(form, "Volume Sampling Step [A]", "label", "sampling");
  opacity = Row(form, "Surface Opacity [%] (0-100)", "label_2", "opacity");
  auto* colourLabel = new QLabel(tr("Surface Color"));
  colourLabel->setObjectName(QStringLiteral("label_3"));
  color = new TColorButton(this);
  color->setObjectName(QStringLiteral("color"));
  color->setMinimumWidth(81);
  form->addRow(colourLabel, color);
  showPotential = new QCheckBox(tr("Show 3D Potential"), this);
  showPotential->setObjectName(QStringLiteral("showPotential"));
  QFont small = showPotential->font();
  small.setPointSize(11);
  showPotential->setFont(small);
  column->addWidget(showPotential);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttonBox"));
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TCreate3DSurfaceDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The button asks for its colour itself; the dialog keeps what it chose.
  disconnect(color, &QToolButton::clicked, color, &TColorButton::doClicked);
  // Needs the disconnect above: with both slots connected, one click would run the button's own
  // handler as well as setColor.
  connect(color, &QAbstractButton::clicked, this, &TCreate3DSurfaceDialog::setColor);
  if (parameters) {
    colour = parameters->color;
    sampling->setText(Value(parameters->samplingStep));
    // Stored as a fraction and shown in percent: 0.4 appears as 40, and accept divides by 100
    // again.
    opacity->setText(Value(double(parameters->opacity) * 100));
    color->setColor(parameters->color);
  }
  showPotential->hide();
  // Comes last, when the rows are filled and the check box is already hidden, so the fit is made
  // to the final form.
  FitDialogFormToScreen(this);
}

// A cancelled choice leaves the button's colour alone. A new colour is held by the button until
// accept reads it from there.
void TCreate3DSurfaceDialog::setColor() {
  QColor chosen = color->color();
  if (ChooseColor(&chosen)) color->setColor(chosen);
  color->update();
}

void TCreate3DSurfaceDialog::accept() {
  if (parameters) {
    // toFloat gives 0 for text that is not a number, so an emptied field is stored as 0.
    parameters->samplingStep = sampling->text().toFloat();
    parameters->opacity = opacity->text().toFloat() / 100;
    parameters->color = color->color();
    parameters->showPotential = showPotential->isChecked();
  }
  // Closes the dialog after the values are written, so a caller returning from exec with Accepted
  // finds them in place.
  QDialog::accept();
}
