/*
 * Maps a crystal-system index to its picker class and runs that picker through one template. The
 * template copes at compile time with two constructor forms, with and without a second-setting
 * flag. The caller's values are written only after OK.
 */
#include "dialogs/SpaceGroupPickers.h"

#include <QPoint>
#include <memory>
#include <type_traits>

#include "dialogs/TCubicSpacegroupDialog.h"
#include "dialogs/THexagonalSpacegroupDialog.h"
#include "dialogs/TMonoclinicSpacegroupDialog.h"
#include "dialogs/TOrthorhombicSpacegroupDialog.h"
#include "dialogs/TTetragonalSpacegroupDialog.h"
#include "dialogs/TTrigonalSpacegroupDialog.h"

namespace {

template <class Picker>
bool RunPicker(const QPoint& where, int* number, bool* secondSetting, QWidget* parent) {
  const TSpaceGroupMapLayout& range = Picker::kLayout;
  // A number outside the picker's range starts it at the first group with the second setting off.
  // With a range of 195 to 230, for example, 62 would open at 195.
  const bool inRange = *number >= range.first && *number <= range.last;
  std::unique_ptr<Picker> picker;
  // The branch must be if constexpr: a picker without the flag has no matching constructor, so an
  // ordinary if would not compile.
  if constexpr (std::is_constructible_v<Picker, int, bool, QWidget*>)
    picker = std::make_unique<Picker>(inRange ? *number : range.first, inRange && secondSetting && *secondSetting,
                                      parent);
  else
    picker = std::make_unique<Picker>(inRange ? *number : range.first, parent);
  picker->move(where);
  if (picker->exec() != QDialog::Accepted) return false;
  *number = picker->spaceGroupNumber;
  if constexpr (std::is_constructible_v<Picker, int, bool, QWidget*>)
    if (secondSetting) *secondSetting = picker->secondSetting();
  return true;
}

}  // namespace

bool RunSpaceGroupPicker(int crystalSystem, const QPoint& where, int* number, bool* secondSetting,
                         QWidget* parent) {
  if (!number) return false;
  switch (crystalSystem) {
    case 0: return RunPicker<TMonoclinicSpacegroupDialog>(where, number, secondSetting, parent);
    case 1: return RunPicker<TOrthorhombicSpacegroupDialog>(where, number, secondSetting, parent);
    case 2: return RunPicker<TTetragonalSpacegroupDialog>(where, number, secondSetting, parent);
    case 3: return RunPicker<TTrigonalSpacegroupDialog>(where, number, secondSetting, parent);
    case 4: return RunPicker<THexagonalSpacegroupDialog>(where, number, secondSetting, parent);
    case 5: return RunPicker<TCubicSpacegroupDialog>(where, number, secondSetting, parent);
    // An unknown index shows no dialog and reads as Cancel.
    default: return false;
  }
}
