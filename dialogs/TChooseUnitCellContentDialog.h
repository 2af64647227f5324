#pragma once
// Asks whether a unit cell defined on a layered object takes the active
// visible layer only or all layers. The caller runs exec, whatever it returns
// reads includeAll(), and deletes the dialog.

#include <QDialog>

namespace Ui {
class TChooseUnitCellContentDialog;
}

class TChooseUnitCellContentDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TChooseUnitCellContentDialog(QWidget* parent = nullptr);
  ~TChooseUnitCellContentDialog() override;

  bool includeAll() const;

 private:
  Ui::TChooseUnitCellContentDialog* ui;
};
