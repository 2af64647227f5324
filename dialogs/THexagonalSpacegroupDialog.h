/*
 * Adds a fixed layout and an owned form to the shared picker base, with no query for a second
 * setting.
 */
#pragma once
// The space-group picker of the hexagonal groups 168 to 194.

#include "dialogs/TSpaceGroupPickerBase.h"

namespace Ui {
class THexagonalSpacegroupDialog;
}

class THexagonalSpacegroupDialog : public TSpaceGroupPickerBase {
  Q_OBJECT

 public:
  static const TSpaceGroupMapLayout kLayout;

  explicit THexagonalSpacegroupDialog(int number, QWidget* parent = nullptr);
  ~THexagonalSpacegroupDialog() override;

 private:
  Ui::THexagonalSpacegroupDialog* ui;
};
