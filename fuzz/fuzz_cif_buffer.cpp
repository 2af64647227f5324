// CIF text from memory, no dictionary: the tokenizer, blocks, loops, save frames
// and the diagnostics printed for them.
#include "cif/CifFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CifFile file;
  file.ReadBuffer(reinterpret_cast<const char*>(data), size, "fuzz.cif", nullptr, 0);
  file.PrintDiagnostics();
  return 0;
}
