#pragma once
// The stand-ins installed at start-up for the hooks of the program's modules:
// each loads its module (which installs the real hook over it) and passes the
// call on.
void InstallModuleStandIns();
