#pragma once
// Five- and six-membered ring perception on the atoms of a crystal object.

#include "core/TAtom.h"
#include "crystal/TDNAStructure.h"
