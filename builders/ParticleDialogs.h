#pragma once
// The parameter dialogs of the particle builders. OK refuses, with a message,
// a shell count below 1 and a symbol that names no element.

#include <QDialog>

#include "builders/Particles.h"

class QCheckBox;
class QLineEdit;

// The fields both dialogs share; each dialog writes them into its own record.
class TParticleDialogBase : public QDialog {
  Q_OBJECT
 protected:
  TParticleDialogBase(const char* objectName, const QString& title, QWidget* parent);
  void showValues(int cardinality, int element, float bondLength);
  // False (with a message) when the fields make no particle.
  bool read(int32_t* cardinality, int32_t* element, float* bondLength, bool* test, bool* log);

 private:
  QLineEdit *cardinality, *bondLength, *symbol;
  QCheckBox *test, *logOutput;
};

class TCreateIcosahedralParticleDialog : public TParticleDialogBase {
  Q_OBJECT
 public:
  TCreateIcosahedralParticleDialog(IcosahedralParticleRecord* record, QWidget* parent = nullptr);
 public slots:
  void accept() override;

 private:
  IcosahedralParticleRecord* record;
};

class TCreateCubeOctahedralParticleDialog : public TParticleDialogBase {
  Q_OBJECT
 public:
  TCreateCubeOctahedralParticleDialog(CubeOctahedralParticleRecord* record, QWidget* parent = nullptr);
 public slots:
  void accept() override;

 private:
  CubeOctahedralParticleRecord* record;
};
