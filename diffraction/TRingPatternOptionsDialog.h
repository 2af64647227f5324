#pragma once
// TRingPatternOptionsDialog: the display options of a ring (powder) pattern:
// ring indexing, d-spacing labels, full or partial rings, the centre spot,
// g-max, the smallest structure factor and the colours. The two toggles act on
// the lattice at once; OK writes the rest.

#include <QColor>
#include <QDialog>
#include <QString>

#include "core/RGBColor.h"

class TRecipLattice;
namespace Ui {
class TRingPatternOptionsDialog;
}

class TRingPatternOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TRingPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent);
  ~TRingPatternOptionsDialog() override;

  void initialize();

 public slots:
  void changeLineColor(QColor color);
  void changeTextColor(QColor color);
  void changeWindowColor(QColor color);
  void drawPartialCirclesToggled(bool on);
  void showDSpacingsToggled(bool on);
  void drawSemiCirclesClicked();
  void drawArcsClicked();
  void accept() override;

 private:
  Ui::TRingPatternOptionsDialog* ui;
  TRecipLattice* mLattice;
  RGBColorF mNewLineColor, mNewTextColor, mNewWindowColor;
  // The texts the number fields were loaded with: an unedited field keeps the
  // lattice's value instead of its rounded display.
  QString mShownMaxGVector, mShownMinStructureFactor;
};
