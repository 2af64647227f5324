#pragma once
// TNumberOfUnitCellsDialog ("Number of Unit Cells to View"): how many unit
// cells along a, b and c a crystal window draws. It starts at the caller's
// counts; OK leaves the three fields' values in `counts` (0 for an empty field,
// which the caller reads as 1).

#include <QDialog>

namespace Ui {
class TNumberOfUnitCellsDialog;
}

class TNumberOfUnitCellsDialog : public QDialog {
  Q_OBJECT

 public:
  TNumberOfUnitCellsDialog(int a, int b, int c, QWidget* parent);
  ~TNumberOfUnitCellsDialog() override;

  int counts[3];  // a, b, c

 public slots:
  void accept() override;

 private:
  Ui::TNumberOfUnitCellsDialog* ui;
};
