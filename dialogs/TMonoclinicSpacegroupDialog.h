#pragma once
// The space-group picker of the triclinic and monoclinic groups 1 to 15.

#include "dialogs/TSpaceGroupPickerBase.h"

namespace Ui {
class TMonoclinicSpacegroupDialog;
}

class TMonoclinicSpacegroupDialog : public TSpaceGroupPickerBase {
  Q_OBJECT

 public:
  static const TSpaceGroupMapLayout kLayout;

  explicit TMonoclinicSpacegroupDialog(int number, QWidget* parent = nullptr);
  ~TMonoclinicSpacegroupDialog() override;

 private:
  Ui::TMonoclinicSpacegroupDialog* ui;
};
