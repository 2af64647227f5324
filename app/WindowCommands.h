#pragma once
// The window commands of the menus: each code calls one command operation of
// the front window. The application's command handler asks here first.

#include <cstdint>

class TWindow;

// Runs the window command `code` on `front`. Returns whether the code is a
// window command (also when there is no front window, which makes it do nothing).
bool DispatchWindowCommand(TWindow* front, int code);

// The operation a window-command code calls; null for other codes.
typedef void (TWindow::*TWindowCommand)();
TWindowCommand WindowCommandFor(int code);

// Commands that only interface ("IntW") and cross-section ("CrsW") windows
// answer, each kind with an operation of its own. Those window classes live in
// a higher layer and register their operations here when they load; a code
// that has no operation for the front window's kind does nothing.
typedef void (*TKindCommand)(TWindow* window);
void RegisterKindCommand(uint32_t windowKind, int code, TKindCommand operation);
// Whether `code` is one of the kind-tested commands ("edXs", "edIn", "crCr",
// "shUC", "saUC", "slic").
bool IsKindTestedCommand(int code);
