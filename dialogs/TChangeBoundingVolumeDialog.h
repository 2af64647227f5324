#pragma once
// TChangeBoundingVolumeDialog ("Change the Bounding Volume"): a scaling factor
// for each of the crystal's lattice parameters a, b and c, shown beside the
// length it gives. Factor and length follow each other as the user types;
// only the factors leave the dialog (collectInput). It opens proposing 1.2.

#include <QDialog>
#include <QString>

class QLineEdit;
class TCrystal;
namespace Ui {
class TChangeBoundingVolumeDialog;
}

class TChangeBoundingVolumeDialog : public QDialog {
  Q_OBJECT

 public:
  TChangeBoundingVolumeDialog(TCrystal* crystal, float* factors, QWidget* parent);
  ~TChangeBoundingVolumeDialog() override;

  void initialize();
  void collectInput();

 public slots:
  void sizeAPercentChanged(const QString& text);
  void sizeBPercentChanged(const QString& text);
  void sizeCPercentChanged(const QString& text);
  void sizeAChanged(const QString& text);
  void sizeBChanged(const QString& text);
  void sizeCChanged(const QString& text);
  // A factor of 0 or less (or no number) is refused: the dialog stays open.
  void accept() override;

 private:
  void FactorChanged(int axis, const QString& text);
  void LengthChanged(int axis, const QString& text);
  QLineEdit* ScalingField(int axis) const;
  QLineEdit* ValueField(int axis) const;

  Ui::TChangeBoundingVolumeDialog* ui;
  float lattice[3];  // a, b, c in Angstrom
  float* factorsOut;  // the caller's a, b, c factors
};
