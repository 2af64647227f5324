#pragma once
// Work split over the cores the process may run on: a search over many atoms
// done in consecutive parts whose results are joined in part order, so the
// outcome is the same whichever number of parts ran.

#include <functional>

// The processors this process may run on (its affinity), at least 1.
int UsableCores();

// How many parts to cut `items` into: one per usable core, at most `most`,
// none smaller than `least` items.
int PartsFor(long items, long least, int most = 2);

// Runs work(part) for part = 0 .. parts - 1: the first on the calling thread,
// the others on threads of their own; returns when all have ended. A part's
// work must not throw.
void RunParts(int parts, const std::function<void(int part)>& work);

// The first item of `part` when `items` are cut into `parts` consecutive runs.
inline long PartBegin(long items, int parts, int part) { return items * part / parts; }
