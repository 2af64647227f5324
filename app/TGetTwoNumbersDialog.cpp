/*
 * Asks for two numbers in a small fixed dialog and converts the typed text only when a caller asks
 * for it. Form builds the widgets and gives them object names; the constructor and the readers
 * then find them by these names and not through the pointers in Form. The line edits live as long
 * as the dialog, so the values can be read after it has closed. The readers do not look at how it
 * closed, so a caller has to check the dialog's result to notice a Cancel.
 */
#include "app/TGetTwoNumbersDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

// Holds plain pointers that are unset until setupUi() has run. The widgets belong to their Qt
// parents, not to this struct.
struct TGetTwoNumbersDialog::Form {
  QDialogButtonBox* buttonBox;
  QWidget* horizontalLayoutWidget;
  QHBoxLayout* horizontalLayout;
  QLabel* firstText;
  QLineEdit* firstNumber;
  QWidget* horizontalLayoutWidget_2;
  QHBoxLayout* horizontalLayout_2;
  QLabel* secondText;
  QLineEdit* secondNumber;

  // One caption and its line edit in a row widget at (30, y).
  static void Row(QDialog* d, int y, const char* widgetName, const char* layoutName, const char* textName,
                  const char* numberName, QWidget** row, QHBoxLayout** layout, QLabel** text, QLineEdit** number) {
    *row = new QWidget(d);
    (*row)->setObjectName(widgetName);
    (*row)->setGeometry(QRect(30, y, 231, 31));
    *layout = new QHBoxLayout(*row);
    (*layout)->setObjectName(layoutName);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    *text = new QLabel(*row);
    (*text)->setObjectName(textName);
    (*text)->setMinimumSize(QSize(125, 0));
    (*text)->setText("TextLabel");
    (*layout)->addWidget(*text);
    *number = new QLineEdit(*row);
    (*number)->setObjectName(numberName);
    (*number)->setMaximumSize(QSize(76, QWIDGETSIZE_MAX));
    (*layout)->addWidget(*number);
  }

  void setupUi(QDialog* d) {
    d->setObjectName("TGetTwoNumbersDialog");
    d->resize(277, 119);
    // Minimum and maximum are equal, so the dialog cannot be resized and the fixed positions below
    // always fit: the second row ends at 40 + 31 = 71, above the buttons at 80.
    d->setMinimumSize(QSize(277, 119));
    d->setMaximumSize(QSize(277, 119));
    buttonBox = new QDialogButtonBox(d);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setGeometry(QRect(100, 80, 164, 32));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    // The object names passed here must match those used by findChild() below. A name that does
    // not match raises no error: the caption or start value is not set and the readers return 0.
    Row(d, 10, "horizontalLayoutWidget", "horizontalLayout", "firstText", "firstNumber", &horizontalLayoutWidget,
        &horizontalLayout, &firstText, &firstNumber);
    firstNumber->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed));
    Row(d, 40, "horizontalLayoutWidget_2", "horizontalLayout_2", "secondText", "secondNumber",
        &horizontalLayoutWidget_2, &horizontalLayout_2, &secondText, &secondNumber);
    QWidget::setTabOrder(firstNumber, secondNumber);
    QWidget::setTabOrder(secondNumber, buttonBox);
    d->setWindowTitle("Input Two Numbers");
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);
  }
};

TGetTwoNumbersDialog::TGetTwoNumbersDialog(QString firstLabel, QString secondLabel, float first, float second,
                                           QWidget* parent)
    : QDialog(parent), ui(new Form) {
  ui->setupUi(this);
  if (auto* l = findChild<QLabel*>("firstText")) l->setText(firstLabel);
  if (auto* l = findChild<QLabel*>("secondText")) l->setText(secondLabel);
  // Six significant digits without trailing zeros: 3.0 appears as "3", which the integer readers
  // accept, and 2.5 as "2.5", which they read as 0.
  if (auto* e = findChild<QLineEdit*>("firstNumber")) e->setText(QString::number(first, 'g', 6));
  if (auto* e = findChild<QLineEdit*>("secondNumber")) e->setText(QString::number(second, 'g', 6));
}

// Frees only the struct of pointers; QDialog's destructor deletes the child widgets.
TGetTwoNumbersDialog::~TGetTwoNumbersDialog() { delete ui; }

int TGetTwoNumbersDialog::ReadInteger(const char* name) {
  auto* e = findChild<QLineEdit*>(name);
  if (!e) return 0;
  bool ok = false;
  // The whole text must be a number, apart from spaces around it; "12a" and an empty field clear
  // ok and give 0.
  int v = e->text().toInt(&ok, 10);
  return ok ? v : 0;
}

float TGetTwoNumbersDialog::ReadFloat(const char* name) {
  auto* e = findChild<QLineEdit*>(name);
  if (!e) return 0.0f;
  bool ok = false;
  // Reads in the C locale whatever the system's setting, so "2.5" is a number and "2,5" gives 0. A
  // value too large for a float also clears ok.
  float v = e->text().toFloat(&ok);
  return ok ? v : 0.0f;
}

int TGetTwoNumbersDialog::firstInteger() { return ReadInteger("firstNumber"); }
int TGetTwoNumbersDialog::secondInteger() { return ReadInteger("secondNumber"); }
float TGetTwoNumbersDialog::firstValue() { return ReadFloat("firstNumber"); }
float TGetTwoNumbersDialog::secondValue() { return ReadFloat("secondNumber"); }
