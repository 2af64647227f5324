#pragma once
// Atom types numbered along a given order of the atoms, for sorting an atom
// array by element and type in one move.

#include "core/TAtom.h"

// NumberAtomTypes as if the array were in the order `order` (count indices of
// atoms): atoms[order[0]] is numbered first. With a null order, the array's own.
int NumberAtomTypesInOrder(TAtom* atoms, const long* order, long count);
