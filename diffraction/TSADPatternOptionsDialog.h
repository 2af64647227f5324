#pragma once
// TSADPatternOptionsDialog: the options of a spot (SAD) pattern, edited in
// place on its lattice. OK writes everything back, re-orienting and rebuilding
// the table only where a value changed; the Kikuchi-line and d-spacing boxes
// and Reset to Initial Zone act at once and so survive Cancel.

#include <QDialog>
#include <QString>

#include "core/RGBColor.h"
#include "core/TVector.h"

class QColor;
class TRecipLattice;
namespace Ui {
class TSADPatternOptionsDialog;
}

class TSADPatternOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TSADPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent);
  ~TSADPatternOptionsDialog() override;
  void initialize();

  Ui::TSADPatternOptionsDialog* ui;  // the form; its widgets are also found by object name

 public slots:
  void zoneAxisChanged(QString);
  void changeSpotColor(QColor c);
  void changeLineColor(QColor c);
  void changeTextColor(QColor c);
  void changeWindowColor(QColor c);
  void drawKikuchiLinesToggled(bool state);
  void showDSpacingsToggled(bool state);
  void zoneAxisEdited(QString const&);
  void accept() override;
  void resetZoneAxis();

 private:
  TRecipLattice* mLattice;
  bool mReorientOnAccept = false;
  RGBColorF mNewSpotColor, mNewLineColor, mNewTextColor, mNewWindowColor;
  TVector mInitialZoneAxis;
};
