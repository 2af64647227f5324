#pragma once
// The few places where a lower library must reach a higher one while the
// program runs (a crystal asks for a crystal window, the crystal's tools read
// the palette, ...). Every such hook is listed here and installed here, once,
// at start-up; the tests check that none is left out.

#include <QStringList>
#include <vector>

struct TProgramHook {
  const char* name;
  bool (*installed)();
  // What must exist before anything can be installed (a subsystem this
  // version does not have yet); null when the program installs it now.
  const char* waitsFor;
};

// Every hook of the program, in the order InstallProgramHooks installs them.
const std::vector<TProgramHook>& ProgramHooks();
// Installs every hook whose provider exists.
void InstallProgramHooks();
// The names of the hooks that should be installed and are not.
QStringList MissingProgramHooks();
