// The update check's request on Qt Network.
#include "updatecheck/VersionChecker.h"

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() { InstallUpdateFetcher(); }
