#pragma once
// Ordering an atom array for typing.

#include "core/TAtom.h"

// The order SortAtomsByElement, the numbering of types and SortAtomsByType give
// one after the other, reached in one move of the atoms (their types numbered
// as the numbering would number them). True when the types are so numbered
// (numbering them again in the new order gives the same numbers).
bool SortAtomsByElementAndType(TAtom* atoms, long n);
