/*
 * Keeps one shared hook table, created empty on first use.
 */
#include "app/WindowShellHooks.h"

TWindowShellHooks& WindowShellHooks() {
  static TWindowShellHooks hooks;
  return hooks;
}
