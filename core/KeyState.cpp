#include "core/KeyState.h"

#include <Qt>

bool gShiftKeyDown = false;
bool gOptionKeyDown = false;
bool gControlKeyDown = false;
bool gSpaceKeyDown = false;
bool gCommandKeyDown = false;

bool ShiftKeyDown() { return gShiftKeyDown; }
bool OptionKeyDown() { return gOptionKeyDown; }
bool ControlKeyDown() { return gControlKeyDown; }
bool SpaceKeyDown() { return gSpaceKeyDown; }
bool CommandKeyDown() { return gCommandKeyDown; }
void SetShiftKeyDown(bool down) { gShiftKeyDown = down; }
void SetOptionKeyDown(bool down) { gOptionKeyDown = down; }

bool UpdateKeyStateFromEvent(int qtKey, bool pressed) {
  switch (qtKey) {
    case Qt::Key_Shift: gShiftKeyDown = pressed; return true;
    case Qt::Key_Control: gCommandKeyDown = pressed; return true;
    case Qt::Key_Meta: gControlKeyDown = pressed; return true;
    case Qt::Key_Alt: gOptionKeyDown = pressed; return true;
    case Qt::Key_Space: gSpaceKeyDown = pressed; return true;
    default: return false;
  }
}
