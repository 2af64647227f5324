#pragma once
// The space-group picker of the orthorhombic groups 16 to 74, with a second-setting box.

#include "dialogs/TSpaceGroupPickerBase.h"

namespace Ui {
class TOrthorhombicSpacegroupDialog;
}

class TOrthorhombicSpacegroupDialog : public TSpaceGroupPickerBase {
  Q_OBJECT

 public:
  static const TSpaceGroupMapLayout kLayout;

  explicit TOrthorhombicSpacegroupDialog(int number, bool secondSetting, QWidget* parent = nullptr);
  ~TOrthorhombicSpacegroupDialog() override;

  bool secondSetting() const;

 private:
  Ui::TOrthorhombicSpacegroupDialog* ui;
};
