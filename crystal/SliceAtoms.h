#pragma once
// One slice along c of a cell's atoms, shared by the crystal's slicing and
// that of a cell defined on a cross-section or interface.

#include <vector>

#include "core/TAtom.h"

// Slice j, from j t to (j + 1) t along c, of atoms sorted by z: its atoms with z
// as a fraction of t, types set and sorted. Each atom taken is marked invisible
// in `sorted`, so that none goes into two slices. Returns the count of types.
int TakeSlice(std::vector<TAtom>& sorted, double c, int j, double t, std::vector<TAtom>& slice);
