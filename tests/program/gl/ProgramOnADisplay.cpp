// Every suite here runs the program's application object on a display.
#include "tests/program/ProgramTestApplication.h"

QApplication* MakeTestApplication(int& argc, char** argv) { return MakeProgramTestApplication(argc, argv, true); }
