/*
 * Modifier queries OR a stored flag with a live reading taken through ModifiersNow. Space is
 * answered from its flag alone, so key events must reach UpdateKeyStateFromEvent. The flags and
 * source pointer are unlocked globals.
 */
#include "core/KeyState.h"

#include <QGuiApplication>

bool gShiftKeyDown = false;
bool gOptionKeyDown = false;
bool gControlKeyDown = false;
bool gSpaceKeyDown = false;
bool gCommandKeyDown = false;

namespace {
Qt::KeyboardModifiers (*gModifiersNowSource)() = nullptr;

bool Held(Qt::KeyboardModifier m) { return ModifiersNow() & m; }
}  // namespace

Qt::KeyboardModifiers ModifiersNow() {
  if (gModifiersNowSource) return gModifiersNowSource();
  // The cast gives null without an application or with a plain QCoreApplication, so the platform
  // is queried only when a GUI application exists.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::queryKeyboardModifiers()
                                                                        : Qt::NoModifier;
}

void SetModifiersNowSource(Qt::KeyboardModifiers (*source)()) { gModifiersNowSource = source; }

// A flag can only add a key: clearing it does not hide a Shift the live reading reports.
bool ShiftKeyDown() { return gShiftKeyDown || Held(Qt::ShiftModifier); }
bool OptionKeyDown() { return gOptionKeyDown || Held(Qt::AltModifier); }
bool ControlKeyDown() { return gControlKeyDown || Held(Qt::MetaModifier); }
bool SpaceKeyDown() { return gSpaceKeyDown; }
bool CommandKeyDown() { return gCommandKeyDown || Held(Qt::ControlModifier); }
void SetShiftKeyDown(bool down) { gShiftKeyDown = down; }
void SetOptionKeyDown(bool down) { gOptionKeyDown = down; }

bool UpdateKeyStateFromEvent(int qtKey, bool pressed) {
  switch (qtKey) {
    case Qt::Key_Space: gSpaceKeyDown = pressed; return true;
    // Recognised, but `pressed` is dropped, so a missed release cannot leave a modifier stuck.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt: return true;
    default: return false;
  }
}
