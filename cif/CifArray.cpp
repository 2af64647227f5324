#include "cif/CifArray.h"

#include <cstdio>

#include "cif/CifMessages.h"

namespace {
const char* const kRangeErrorText = "Index out of range in reading CIF file";
}

void CifThrowRangeError() { throw kRangeErrorText; }

unsigned int DefaultRangeErrorHandler(const char* name, unsigned int index, unsigned int bound) {
  CifEmitF(" Subscript of %s %u out of range (0, %u)\n", name ? name : "", index, bound - 1);
  CifThrowRangeError();
}

unsigned int HandleRangeErr(const char* name, unsigned int index, unsigned int bound) {
  return DefaultRangeErrorHandler(name, index, bound);
}

CifRangeErrorHandler HandleRangeError = DefaultRangeErrorHandler;
