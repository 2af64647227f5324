#pragma once
// The program's application object as the test program's QApplication (the
// test main calls MakeTestApplication), with every hook installed as main
// installs them, and its settings and application data in folders of the run.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "program/ProgramHooks.h"
#include "program/TQuarvelProgram.h"

// Without a display, or while the tests are only listed, the offscreen platform.
inline QApplication* MakeProgramTestApplication(int& argc, char** argv, bool needsDisplay) {
  const bool listing = ::testing::GTEST_FLAG(list_tests);
  if (!needsDisplay || listing) ::setenv("QT_QPA_PLATFORM", "offscreen", listing ? 1 : 0);
  static QTemporaryDir home;
  ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")).constData(), 1);
  ::setenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")).constData(), 1);
  auto* app = new TQuarvelProgram(argc, argv);
  gTheApp = app;
  InstallProgramHooks();
  return app;
}
