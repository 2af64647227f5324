// Key state: each toolkit key sets and clears its own flag only.
#include <gtest/gtest.h>

#include <Qt>

#include "core/KeyState.h"

namespace {

TEST(CoreKeyState, EachKeyDrivesItsOwnFlag) {
  struct {
    int key;
    bool (*flag)();
  } table[] = {
      {Qt::Key_Shift, ShiftKeyDown},   {Qt::Key_Control, CommandKeyDown}, {Qt::Key_Meta, ControlKeyDown},
      {Qt::Key_Alt, OptionKeyDown},    {Qt::Key_Space, SpaceKeyDown},
  };
  bool (*all[])() = {ShiftKeyDown, CommandKeyDown, ControlKeyDown, OptionKeyDown, SpaceKeyDown};
  for (const auto& row : table) {
    for (auto f : all) EXPECT_FALSE(f());
    EXPECT_TRUE(UpdateKeyStateFromEvent(row.key, true));
    for (auto f : all) EXPECT_EQ(f(), f == row.flag) << row.key;
    EXPECT_TRUE(UpdateKeyStateFromEvent(row.key, false));
    EXPECT_FALSE(row.flag());
  }
}

TEST(CoreKeyState, ControlIgnoresOptionAndOtherKeysChangeNothing) {
  UpdateKeyStateFromEvent(Qt::Key_Alt, true);
  UpdateKeyStateFromEvent(Qt::Key_Meta, true);
  EXPECT_TRUE(ControlKeyDown());
  UpdateKeyStateFromEvent(Qt::Key_Meta, false);
  EXPECT_FALSE(ControlKeyDown());
  EXPECT_TRUE(OptionKeyDown());
  EXPECT_FALSE(UpdateKeyStateFromEvent(Qt::Key_A, true));
  EXPECT_TRUE(OptionKeyDown());
  SetOptionKeyDown(false);
  SetShiftKeyDown(true);
  EXPECT_FALSE(OptionKeyDown());
  EXPECT_TRUE(ShiftKeyDown());
  SetShiftKeyDown(false);
}

}  // namespace
