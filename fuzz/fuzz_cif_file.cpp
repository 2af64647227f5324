// A CIF file read from disk without a dictionary, as the library reads any path:
// the file reader, includes relative to the file, and the parse cache it writes.
#include "cif/CifFile.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray path = QFile::encodeName(FuzzWriteFile(QStringLiteral("fuzz.cif"), data, size));
  CifFile file;
  file.ReadFile(path.constData(), nullptr, 0);
  file.PrintDiagnostics();
  CifWaitForCacheWrites();
  return 0;
}
