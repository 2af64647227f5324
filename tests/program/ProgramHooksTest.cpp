// The hooks through which lower libraries reach higher ones are installed at
// start-up, every one whose provider exists; the others wait for a part of the
// program this version does not have yet, and nothing installs them behind
// the list's back.
#include <gtest/gtest.h>

#include <QSet>
#include <cstring>
#include <QString>

#include "core/UserMessages.h"
#include "program/ProgramHooks.h"
#include "program/ProgramModules.h"
#include "tests/common/TestSupport.h"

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

// The modules of the heavy subsystems load on first use; the test's probe module
// shows that a module runs on the executable's own objects: its message reaches
// the scripted handler this process installed.
TEST(ProgramModules, AModuleLoadsOnceAndSharesTheProgramsState) {
  ScriptedMessages().clear();
  ASSERT_TRUE(LoadProgramModule("probe")) << ScriptedMessages().log.toStdString();
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "probe module installed");
  // Loaded once: its install function does not run again.
  EXPECT_TRUE(LoadProgramModule("probe"));
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST(ProgramModules, AMissingModuleIsExplainedOnce) {
  ScriptedMessages().clear();
  EXPECT_FALSE(LoadProgramModule("nowhere"));
  ASSERT_EQ(ScriptedMessages().captured.size(), 1u);
  const QString text = ScriptedMessages().captured[0].text;
  EXPECT_TRUE(text.contains("could not load its nowhere module")) << text.toStdString();
  EXPECT_FALSE(LoadProgramModule("nowhere"));
  EXPECT_EQ(ScriptedMessages().captured.size(), 1u);
}

// Every module this build has loads into the program: nothing it calls is
// missing from the executable.
TEST(ProgramModules, EveryModuleOfTheBuildLoads) {
  for (const QString& name : ProgramModules()) {
    ScriptedMessages().clear();
    EXPECT_TRUE(LoadProgramModule(name.toLatin1().constData())) << name.toStdString() << ": "
                                                                 << ScriptedMessages().log.toStdString();
  }
}
