// The import road of a CIF file into the structure-file record, through the CIF
// library and the mmCIF dictionary: from text in memory, or (FUZZ_FROM_FILE) from
// a file on disk.
#include "formats/TStrandelDataRec.h"
#include "fuzz/FuzzSupport.h"

#include "cif/CifFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  // The first import writes the dictionaries' parse caches; later ones load them.
  TStrandelDataRec warm(QByteArrayLiteral("data_x\n_cell_length_a 5\n").constData(), kCIFFile);
  CifWaitForCacheWrites();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef FUZZ_FROM_FILE
  TStrandelDataRec record(FuzzWriteFile(QStringLiteral("fuzz.cif"), data, size), kCIFFile);
  CifWaitForCacheWrites();
#else
  TStrandelDataRec record;
  record.InitializeFromCIFText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                               QStringLiteral("fuzz.cif"));
#endif
  return 0;
}
