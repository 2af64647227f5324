#include "interface/TCrossSection.h"

#include "core/FourCC.h"

TCrossSection::TCrossSection() {
  objectType = FourCC("xsec");
  constrainClicksToAtoms = true;
}
