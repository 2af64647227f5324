// Key state: modifier answers are the keyboard's state when asked; only Space
// is remembered from its key events.
#include <gtest/gtest.h>

#include <Qt>

#include "core/KeyState.h"

namespace {

// Replaces the keyboard with a variable, so tests decide which modifiers are held at the moment a
// question is asked. Each test creates a HeldKeys, which installs Held as the source; the key
// questions then follow gHeld. Key events and the setters are tested against that same source.
Qt::KeyboardModifiers gHeld = Qt::NoModifier;
Qt::KeyboardModifiers Held() { return gHeld; }

struct HeldKeys {
  HeldKeys() { SetModifiersNowSource(Held); }
  // gHeld is global and outlives the test, so it is cleared along with the source.
  ~HeldKeys() {
    gHeld = Qt::NoModifier;
    SetModifiersNowSource(nullptr);
  }
};

// The names cross over: Qt's Control answers CommandKeyDown and Qt's Meta answers ControlKeyDown,
// as in Qt's macOS naming.
TEST(CoreKeyState, EachModifierHeldNowAnswersItsOwnQuestion) {
  HeldKeys keys;
  struct {
    Qt::KeyboardModifier modifier;
    bool (*flag)();
  } table[] = {
      {Qt::ShiftModifier, ShiftKeyDown},
      {Qt::ControlModifier, CommandKeyDown},
      {Qt::MetaModifier, ControlKeyDown},
      {Qt::AltModifier, OptionKeyDown},
  };
  bool (*all[])() = {ShiftKeyDown, CommandKeyDown, ControlKeyDown, OptionKeyDown};
  for (const auto& row : table) {
    gHeld = Qt::NoModifier;
    for (auto f : all) EXPECT_FALSE(f());
    gHeld = row.modifier;
    // Exactly one of the four functions equals row.flag, so the other three must answer false.
    for (auto f : all) EXPECT_EQ(f(), f == row.flag) << row.modifier;
  }
}

TEST(CoreKeyState, AKeyEventLeavesNoModifierBehind) {
  HeldKeys keys;
  // A press whose release another window or a dialog swallowed.
  for (int key : {int(Qt::Key_Shift), int(Qt::Key_Control), int(Qt::Key_Meta), int(Qt::Key_Alt)}) {
    // The event is recognised, hence true, but gHeld is still empty and no modifier may read as
    // down.
    EXPECT_TRUE(UpdateKeyStateFromEvent(key, true));
    EXPECT_FALSE(ShiftKeyDown() || CommandKeyDown() || ControlKeyDown() || OptionKeyDown()) << key;
  }
  EXPECT_FALSE(UpdateKeyStateFromEvent(Qt::Key_A, true));
}

TEST(CoreKeyState, SpaceFollowsItsKeyAndTestsCanHoldShiftOrOption) {
  HeldKeys keys;
  EXPECT_TRUE(UpdateKeyStateFromEvent(Qt::Key_Space, true));
  EXPECT_TRUE(SpaceKeyDown());
  EXPECT_TRUE(UpdateKeyStateFromEvent(Qt::Key_Space, false));
  EXPECT_FALSE(SpaceKeyDown());
  SetShiftKeyDown(true);
  EXPECT_TRUE(ShiftKeyDown());
  EXPECT_FALSE(OptionKeyDown());
  // HeldKeys does not undo the setters, so the test lowers each key itself.
  SetShiftKeyDown(false);
  SetOptionKeyDown(true);
  EXPECT_TRUE(OptionKeyDown());
  SetOptionKeyDown(false);
  EXPECT_FALSE(OptionKeyDown());
}

}  // namespace
