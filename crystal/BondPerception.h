#pragma once
// Bond perception's neighbour search on its own, for comparing it with other
// tools: the number of pairs it weighs as bonds (an atom with each periodic image
// of another, or of itself, closer than the pair's limit). The bond definitions
// come from TCrystalObject::createBonds.
#include "core/TAtom.h"

class TCrystalObject;

long CountBondCandidates(TCrystalObject& object, const TAtom* atoms, int count);
