#pragma once
// TViewCrystalDialog ("View Crystal Unit Cell"): how a crystal window draws its
// crystal: the cells along a, b and c, the viewing direction as a zone axis
// [uvw] or a plane normal (hkl), in three- or (on hexagonal axes) four-index
// notation, and a lattice plane to show. It edits the window's
// CrystalViewRecord: the notation and direction-kind switches write the record
// at once (they outlast a Cancel); collectInput writes the rest after OK.

#include <QDialog>
#include <QString>

#include "dialogs/CrystalViewRecord.h"

class QIntValidator;
class QLineEdit;
namespace Ui {
class TViewCrystalDialog;
}

class TViewCrystalDialog : public QDialog {
  Q_OBJECT

 public:
  TViewCrystalDialog(CrystalViewRecord* record, QWidget* parent);
  ~TViewCrystalDialog() override;

  void initialize();
  void collectInput();

 public slots:
  void on_viewDirectionHKL_toggled(bool checked);
  void on_viewDirectionUVW_toggled(bool checked);
  void zoneAxisChanged(const QString& text);
  void hexagonalIndiciesToggle(bool checked);
  void threeIndexIndiciesToggle(bool checked);
  void planeIndiciesEdited(const QString& text);

 private:
  void Relabel();
  // Shows a value in an index field and remembers it: a direction that has no
  // whole-number form keeps its exact value while the field is left unedited.
  void ShowIndex(QLineEdit* field, double value);
  void ShowDirection(const TVector& d);
  // The field's value: the remembered one while the text is as shown, else
  // the integer typed (0 when there is none).
  double IndexOf(const QLineEdit* field) const;
  // 0 U, 1 V, 2 T, 3 W (or u, v, w in the first three).
  QLineEdit* IndexField(int i) const;

  Ui::TViewCrystalDialog* ui;
  CrystalViewRecord* record;
  bool ready = false;
  QIntValidator* cellValidator = nullptr;
  QIntValidator* indexValidator = nullptr;
  struct Shown {
    QString text;
    double value = 0;
  } shown[4];
};
