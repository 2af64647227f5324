// A module for the loader's test: its install function reaches the program's
// message seam, which must be the executable's (the test's scripted handler),
// not a copy of its own.
#include <QString>

#include "core/UserMessages.h"

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() {
  PutMessage(QStringLiteral("probe module installed"));
}
