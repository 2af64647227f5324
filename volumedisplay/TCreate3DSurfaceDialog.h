#pragma once
// "Create Particle Surface": edits the sampling step, opacity and colour of a
// crystal surface. The show-potential box stays hidden.

#include <QColor>
#include <QDialog>

class QCheckBox;
class QLineEdit;
class TColorButton;

struct SurfaceCreateParameters {
  float samplingStep;  // Angstrom
  float opacity;       // 0..1 (shown in percent)
  QColor color;
  bool showPotential;
};

class TCreate3DSurfaceDialog : public QDialog {
  Q_OBJECT

 public:
  TCreate3DSurfaceDialog(SurfaceCreateParameters* parameters, QWidget* parent = nullptr);

 public slots:
  void setColor();
  void accept() override;

 private:
  QColor colour;
  QLineEdit* sampling;
  QLineEdit* opacity;
  QCheckBox* showPotential;
  TColorButton* color;
  SurfaceCreateParameters* parameters;  // not owned
};
