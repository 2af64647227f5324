#pragma once
// Keyboard state that commands consult (GUI thread). On Linux: Ctrl is the
// Command key, Alt the Option key, Meta (the Super/Windows key) the Control key.
// The application's event filter calls UpdateKeyStateFromEvent on every key
// press and release.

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

// Qt::Key_Shift -> Shift, Qt::Key_Control -> Command, Qt::Key_Meta -> Control,
// Qt::Key_Alt -> Option, Qt::Key_Space -> Space; other keys leave the flags alone.
// Answers whether the key was one of these.
bool UpdateKeyStateFromEvent(int qtKey, bool pressed);
