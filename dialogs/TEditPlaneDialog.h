#pragma once
// TEditPlaneDialog ("Plane Control: " + crystal name): the lattice plane a
// crystal shows in its view: shown or not, its Miller indices, colour and
// opacity, and whether the atoms on either side are hidden. Every change goes
// into the crystal at once; the plane is rebuilt only when it is shown and its
// indices changed (or it has none yet). The crystal window builds the dialog
// once and refills it (Update) whenever it shows it again.

#include <QColor>
#include <QDialog>

class TCrystal;

namespace Ui {
class TEditPlaneDialog;
}

class TEditPlaneDialog : public QDialog {
  Q_OBJECT

 public:
  Ui::TEditPlaneDialog* form = nullptr;  // owned
  TCrystal* crystal = nullptr;           // not owned
  int h = 0, k = 0, l = 0;               // last loaded or applied
  bool ready = false;

  TEditPlaneDialog(TCrystal* crystal, QWidget* parent);
  ~TEditPlaneDialog() override;

  // Refills the controls from the crystal; applies nothing back.
  void Update();

 public slots:
  void applySettings();
  void changeColor(QColor qColor);
};
