#pragma once
// The subsystems standing on heavy libraries live in modules loaded on first use
// (see cmake/QuarvelModules.cmake). Their hooks are installed at start-up as
// stand-ins that load the module, which installs the real hooks, and then pass
// the call on.

#include <QString>
#include <QStringList>

// Loads the module of the named folder ("movie", "hdf5", ...) once and runs its
// install function. False, after one message naming the module and the reason,
// when it cannot be loaded; later calls then fail silently.
bool LoadProgramModule(const char* folder);

// The modules this build has and the folders they are looked for in.
QStringList ProgramModules();
QStringList ProgramModuleFolders();
