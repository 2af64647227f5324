#pragma once
// TChooseFromMultipleCIFStructuresDialog: pages through the crystals that one
// CIF file gave (one per data block), shows each one's name, cell, basis,
// operators and a live preview, and opens a copy of the one on show in a new
// crystal window on Choose. It stays open for further choices; the crystals
// stay the caller's.
//
// TMultipleCIFCrystalWindow: a document window laid out with a border layout
// of framed labels; nothing opens it yet.

#include <QDialog>
#include <QLabel>

#include "app/TWindow.h"

class TCrystal;
class TCrystalDisplayWidget;

namespace Ui {
class TChooseFromMultipleCIFStructuresDialog;
}

class TChooseFromMultipleCIFStructuresDialog : public QDialog {
  Q_OBJECT

 public:
  // count is at least 1; neither the array nor its crystals are taken over.
  TChooseFromMultipleCIFStructuresDialog(TCrystal** crystals, int count);
  ~TChooseFromMultipleCIFStructuresDialog() override;

  void setCurrentCrystal(int index);
  int CurrentIndex() const { return currentIndex; }
  TCrystal* CurrentCrystal() const { return currentCrystal; }

 public slots:
  void nextCrystal();
  void previousCrystal();
  void selectCrystal();

 private:
  Ui::TChooseFromMultipleCIFStructuresDialog* ui;
  TCrystal** crystals;
  TCrystal* currentCrystal = nullptr;
  int count;
  int currentIndex = 0;
};

class TMultipleCIFCrystalWindow : public TWindow {
  Q_OBJECT

 public:
  explicit TMultipleCIFCrystalWindow(TCommander* commander);
  explicit TMultipleCIFCrystalWindow(TCrystal** crystals);
  ~TMultipleCIFCrystalWindow() override;

 private:
  QLabel* createLabel(const QString& text);
  TCrystal** crystals = nullptr;
};
