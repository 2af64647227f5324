#pragma once
// TExtendCrystalDialog ("Extend Crystal"): how many unit cells along a, b and
// c the crystal is to be extended to. The fields start at 2 whatever the caller
// holds; collectInput writes the three counts into the caller's array.

#include <QDialog>

namespace Ui {
class TExtendCrystalDialog;
}

class TExtendCrystalDialog : public QDialog {
  Q_OBJECT

 public:
  TExtendCrystalDialog(short* counts, QWidget* parent);
  ~TExtendCrystalDialog() override;

  void collectInput();

 public slots:
  // A field that is empty or below 1 is refused: the dialog stays open.
  void accept() override;

 private:
  Ui::TExtendCrystalDialog* ui;
  short* counts;
};
