#pragma once
// The question-mark tool's dialog on one atom record: element, tag, position,
// Debye-Waller factor and occupancy. It writes into the record it was given,
// and only on OK after an edit; the caller reads `edited` after exec.

#include <QDialog>
#include <QString>

#include "core/TAtom.h"

namespace Ui {
class TAtomInfoDialog;
}

class TAtomInfoDialog : public QDialog {
  Q_OBJECT

 public:
  TAtomInfoDialog(TAtom* atom, QWidget* parent = nullptr);
  ~TAtomInfoDialog() override;

  void setup();
  void setGroupBoxTitle(QString title);

  bool isEdited() const { return editedFlag; }

 public slots:
  void accept() override;
  void edited(QString string);

 private:
  Ui::TAtomInfoDialog* ui;
  TAtom atomAtOpening;
  TAtom* atom;
  bool editedFlag = false;
};
