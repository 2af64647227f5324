#pragma once
// TGetTwoNumbersDialog: asks for two numbers under two captions, read back after
// the dialog closed as integers or floats.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TGetTwoNumbersDialog : public QDialog {
 public:
  TGetTwoNumbersDialog(QString firstLabel, QString secondLabel, float first, float second, QWidget* parent = nullptr);
  ~TGetTwoNumbersDialog() override;

  // The text as a decimal int; 0 when it is no int or out of int's range.
  int firstInteger();
  int secondInteger();
  // The text as a float; 0 when it is no number.
  float firstValue();
  float secondValue();

 private:
  struct Form;
  Form* ui;
  int ReadInteger(const char* name);
  float ReadFloat(const char* name);
};
