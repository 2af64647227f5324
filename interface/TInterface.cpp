#include "interface/TInterface.h"

#include "core/FourCC.h"

TInterface::TInterface() {
  objectType = FourCC("infc");
  constrainClicksToAtoms = true;
}
