// The hooks through which lower libraries reach higher ones are installed at
// start-up, every one whose provider exists; the others wait for a part of the
// program this version does not have yet, and nothing installs them behind
// the list's back.
#include <gtest/gtest.h>

#include <QSet>
#include <cstring>
#include <QString>

#include "program/ProgramHooks.h"

TEST(ProgramHooks, StartUpInstallsEveryHookWhoseProviderExists) {
  // The test application was made by the program's own start-up steps.
  EXPECT_TRUE(MissingProgramHooks().isEmpty()) << MissingProgramHooks().join(", ").toStdString();
  int installed = 0;
  for (const TProgramHook& hook : ProgramHooks()) installed += hook.waitsFor == nullptr;
  EXPECT_GE(installed, 13);
}

TEST(ProgramHooks, WaitingHooksNameWhatTheyWaitForAndAreNotInstalledYet) {
  QSet<QString> names;
  for (const TProgramHook& hook : ProgramHooks()) {
    EXPECT_FALSE(names.contains(QString::fromLatin1(hook.name))) << hook.name;
    names.insert(QString::fromLatin1(hook.name));
    if (!hook.waitsFor) continue;
    EXPECT_GT(std::strlen(hook.waitsFor), 4u) << hook.name;
    // Once something installs it, its entry must say it is installed at start-up.
    EXPECT_FALSE(hook.installed()) << hook.name << " is installed: take it off the waiting list";
  }
}
