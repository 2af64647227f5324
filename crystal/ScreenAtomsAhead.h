#pragma once
// A large deposited entry's screen atoms are constructed on another core while
// the crystal is completed; the view takes them when their number suits it.

#include <cstdint>
#include <memory>

class SAtom;
class TCrystal;

// Starts constructing `count` screen atoms for `crystal` (one array ahead at a
// time: a new start lets go of one not taken).
void StartScreenAtomsAhead(const TCrystal* crystal, int64_t count);

// The array started for `crystal`, waited for, and its size; null (and 0)
// when none was started for it or it could not be made.
std::unique_ptr<SAtom[]> TakeScreenAtomsAhead(const TCrystal* crystal, int64_t* count);
