#pragma once
// The parameter dialogs of the particle builders. OK refuses, with a message,
// a shell count below 1, a symbol that names no element and a bond distance
// that is not positive; the record keeps its values then.

#include <QDialog>

#include "builders/Particles.h"

class QCheckBox;
class QLineEdit;

// The form and the OK step both dialogs share; each dialog binds its own record.
class TParticleDialogBase : public QDialog {
  Q_OBJECT
 public slots:
  void accept() override;

 protected:
  TParticleDialogBase(const char* objectName, const QString& title, QWidget* parent);
  // Shows the record's values and clears its two flags (even if the dialog is cancelled).
  template <class Record>
  void bind(Record* r) {
    fields = {&r->cardinality, &r->element, &r->bondLength, &r->test, &r->logOutput};
    showValues();
    r->test = r->logOutput = false;
  }

 private:
  void showValues();
  struct {
    int32_t* cardinality;
    int32_t* element;
    float* bondLength;
    bool* test;
    bool* logOutput;
  } fields{};
  QLineEdit *cardinality, *bondLength, *symbol;
  QCheckBox *test, *logOutput;
};

class TCreateIcosahedralParticleDialog : public TParticleDialogBase {
  Q_OBJECT
 public:
  TCreateIcosahedralParticleDialog(IcosahedralParticleRecord* record, QWidget* parent = nullptr);
};

class TCreateCubeOctahedralParticleDialog : public TParticleDialogBase {
  Q_OBJECT
 public:
  TCreateCubeOctahedralParticleDialog(CubeOctahedralParticleRecord* record, QWidget* parent = nullptr);
};
