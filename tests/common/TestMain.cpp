// GoogleTest entry for every suite: a QApplication on the offscreen (or xvfb)
// platform, C numeric locale, a fixed random seed and the scripted message seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <clocale>

#include "tests/common/TestSupport.h"
#ifdef QUARVEL_HAVE_CORE
#include "core/Random.h"
#endif

#ifdef QUARVEL_HAVE_RESOURCES
extern int qInitResources_Quarvel();
#endif

namespace {
TScriptedMessages* gScripted = nullptr;

class ScriptedMessageListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    gScripted->clear();
    SetUserMessageHandler(gScripted);
  }
};
}  // namespace

TScriptedMessages& ScriptedMessages() { return *gScripted; }

// A suite whose QApplication must be the program's own application object
// defines this; the others get a plain QApplication.
QApplication* MakeTestApplication(int& argc, char** argv) __attribute__((weak));
// Suites that link the DNA library get its perception hooks installed.
void InstallDnaAnalysisHooks() __attribute__((weak));
void InstallDnaPairAndStrandHooks() __attribute__((weak));
// Suites that link the cross-section and interface windows get them installed as main does.
void InstallInterfaceWindows() __attribute__((weak));
void InstallImageWindows() __attribute__((weak));
void InstallVolumes() __attribute__((weak));

#if defined(__SANITIZE_ADDRESS__)
// The software OpenGL driver keeps a block of its one-time set-up in its own
// globals and is unloaded with the last context; the leak check at exit then no
// longer sees that pointer and reports the block as lost. Kept loaded, it is not.
static void KeepSoftwareOpenGLDriverLoaded() {
  dlopen(QUARVEL_SOFTWARE_GL_DRIVER, RTLD_LAZY | RTLD_NODELETE);
}
#else
static void KeepSoftwareOpenGLDriverLoaded() {}
#endif

QString TestDataDir(const char* folder) {
  return QDir(QStringLiteral(QUARVEL_SOURCE_DIR)).filePath(QStringLiteral("tests/%1/data").arg(folder));
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  KeepSoftwareOpenGLDriverLoaded();
  // Caches (CIF parse cache, FFT wisdom) go to a folder of this run, never the
  // user's; a suite that wants its own sets it again.
  QTemporaryDir cache;
  if (cache.isValid()) ::setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
  // Settings likewise: suites run in parallel and must not read each other's.
  QTemporaryDir config;
  if (config.isValid()) ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData(), 1);
#ifdef QUARVEL_HAVE_RESOURCES
  qInitResources_Quarvel();
#endif
  std::unique_ptr<QApplication> app(MakeTestApplication ? MakeTestApplication(argc, argv) : new QApplication(argc, argv));
  std::setlocale(LC_NUMERIC, "C");
#ifdef QUARVEL_HAVE_CORE
  Random::setSeedForTesting(0x5eed5eed12345678ULL);
#endif
  if (InstallDnaAnalysisHooks) InstallDnaAnalysisHooks();
  if (InstallDnaPairAndStrandHooks) InstallDnaPairAndStrandHooks();
  if (InstallInterfaceWindows) InstallInterfaceWindows();
  if (InstallImageWindows) InstallImageWindows();
  if (InstallVolumes) InstallVolumes();
  gScripted = new TScriptedMessages;
  SetUserMessageHandler(gScripted);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptedMessageListener);
  int rc = RUN_ALL_TESTS();
  SetUserMessageHandler(nullptr);
  return rc;
}
