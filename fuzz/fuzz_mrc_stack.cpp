// The MRC reader of image stacks: the input is a whole file of several sections.
// Seeds are the MRC fixtures; mutations plant sizes, modes, byte-order stamps
// and extended-header lengths that do not fit the file.
#include "fuzz/FuzzSupport.h"
#include "volume/TImageStack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzWriteFile(QStringLiteral("stack.mrc"), data, size);
  auto* stack = new TImageStack(path);
  if (stack->Count() > 0) {
    // What was read writes out again as one file.
    QString out = FuzzFolder() + QStringLiteral("/out.mrc");
    stack->Save(out);
  }
  delete stack;
  return 0;
}
