#pragma once
// The space-group picker of the trigonal groups 143 to 167, with a rhombohedral-axes box.

#include "dialogs/TSpaceGroupPickerBase.h"

namespace Ui {
class TTrigonalSpacegroupDialog;
}

class TTrigonalSpacegroupDialog : public TSpaceGroupPickerBase {
  Q_OBJECT

 public:
  static const TSpaceGroupMapLayout kLayout;

  explicit TTrigonalSpacegroupDialog(int number, bool secondSetting, QWidget* parent = nullptr);
  ~TTrigonalSpacegroupDialog() override;

  bool secondSetting() const;

 private:
  Ui::TTrigonalSpacegroupDialog* ui;
};
