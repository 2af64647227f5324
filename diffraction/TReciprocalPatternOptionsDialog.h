#pragma once
// TReciprocalPatternOptionsDialog: the display options of a reciprocal-lattice
// view or of one lattice of a matrix/precipitate pattern: indexing, d-spacings,
// Kikuchi lines, structure factors, colours, the central disc and the limits.
// The Kikuchi-line and d-spacing toggles act on the lattice at once; OK writes
// the rest.

#include <QColor>
#include <QDialog>
#include <QString>

#include "core/RGBColor.h"

class TRecipLattice;
namespace Ui {
class TReciprocalPatternOptionsDialog;
}

class TReciprocalPatternOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TReciprocalPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent);
  ~TReciprocalPatternOptionsDialog() override;

  void initialize();

 public slots:
  void accept() override;
  void changeLineColor(QColor color);
  void changeTextColor(QColor color);
  void changeSpotColor(QColor color);
  void drawKikuchiLinesToggled(bool on);
  void showDSpacingsToggled(bool on);

 private:
  Ui::TReciprocalPatternOptionsDialog* ui;
  TRecipLattice* mLattice;
  RGBColorF mNewLineColor, mNewTextColor, mNewSpotColor;
  // The texts the number fields were loaded with: an unedited field keeps the
  // lattice's value instead of its rounded display.
  QString mShownDiskRadius, mShownMaxExcitationError, mShownMaxGVector, mShownMinStructureFactor;
};
