#pragma once
// The space-group picker of the tetragonal groups 75 to 142, with a second-setting box.

#include "dialogs/TSpaceGroupPickerBase.h"

namespace Ui {
class TTetragonalSpacegroupDialog;
}

class TTetragonalSpacegroupDialog : public TSpaceGroupPickerBase {
  Q_OBJECT

 public:
  static const TSpaceGroupMapLayout kLayout;

  explicit TTetragonalSpacegroupDialog(int number, bool secondSetting, QWidget* parent = nullptr);
  ~TTetragonalSpacegroupDialog() override;

  bool secondSetting() const;

 private:
  Ui::TTetragonalSpacegroupDialog* ui;
};
