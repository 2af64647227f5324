#pragma once
// The Windows menu lists every open document window; choosing an entry brings
// that window to the front, and the front window's entry is checked. Each
// function forwards to the application object and does nothing without one.

#include <cstdint>

class TWindow;

// The message code of the Windows-menu entries: a zero byte, then "act".
inline constexpr uint64_t kWindowsMenuMessage = 0x00616374;

// Gives the window its entry (text: the title at this moment), makes it a
// listener of the application and checks its entry.
void AddWindowToWindowsMenu(TWindow* w);
// Drops the entry (nothing while quitting, when every window goes at once).
void RemoveWindowFromWindowsMenu(TWindow* w);
// Checks the window's entry and unchecks every other.
void SetWindowsMenu(TWindow* w);
