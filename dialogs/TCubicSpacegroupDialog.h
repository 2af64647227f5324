#pragma once
// The space-group picker of the cubic groups 195 to 230, with a second-setting box.

#include "dialogs/TSpaceGroupPickerBase.h"

namespace Ui {
class TCubicSpacegroupDialog;
}

class TCubicSpacegroupDialog : public TSpaceGroupPickerBase {
  Q_OBJECT

 public:
  static const TSpaceGroupMapLayout kLayout;

  explicit TCubicSpacegroupDialog(int number, bool secondSetting, QWidget* parent = nullptr);
  ~TCubicSpacegroupDialog() override;

  bool secondSetting() const;

 private:
  Ui::TCubicSpacegroupDialog* ui;
};
