#pragma once
// Keyboard state that commands consult (GUI thread). On Linux: Ctrl is the
// Command key, Alt the Option key, Meta (the Super/Windows key) the Control key.
// The modifier answers are the keyboard's state at the moment of asking: a flag
// left by an earlier key (a Shift released in another window or a dialog) must
// not decide what a later command or drag does.

#include <Qt>

// The modifier keys held at this moment, asked of the platform.
Qt::KeyboardModifiers ModifiersNow();
// Replaces where ModifiersNow reads the keys (null: the platform). Tests under
// a display server hold keys with synthetic events the server never sees.
void SetModifiersNowSource(Qt::KeyboardModifiers (*source)());

// Held for a test: OR-ed into the answers below until cleared. Nothing but
// tests sets them.
extern bool gShiftKeyDown;
extern bool gOptionKeyDown;
extern bool gControlKeyDown;
extern bool gSpaceKeyDown;
extern bool gCommandKeyDown;

bool ShiftKeyDown();
bool OptionKeyDown();
bool ControlKeyDown();
bool SpaceKeyDown();
bool CommandKeyDown();
void SetShiftKeyDown(bool down);
void SetOptionKeyDown(bool down);

// Space has no modifier bit: its press and release are tracked here
// (Qt::Key_Space). Answers whether the key is a modifier or Space; only Space
// changes a flag.
bool UpdateKeyStateFromEvent(int qtKey, bool pressed);
