#pragma once
// Bond perception's neighbour search on its own, for comparing it with other
// tools: the number of pairs it weighs as bonds (an atom with each periodic image
// of another, or of itself, closer than the pair's limit). The bond definitions
// come from TCrystalObject::createBonds.
#include <QList>

#include <functional>

#include "core/TAtom.h"
#include "crystal/TBondList.h"

class TCrystalObject;

// A large structure's bond definitions, started on a thread of their own while
// the window is made: the atoms' places and elements and the cell are read now;
// TakeStartedBonds hands the definitions over (true) when the same reading of the
// atoms then still gives the same inputs, so they are what createBonds would
// give; while the search still runs, the calling thread takes a share of it,
// after first doing `meanwhile` (work of its own that needs no bonds) when it
// hands them over. DropStartedBonds forgets them (waiting for the thread).
void StartBondPerception(TCrystalObject& object, const TAtom* atoms, int count);
bool TakeStartedBonds(TCrystalObject& object, const TAtom* atoms, int count, QList<TBondData>& bonds,
                      const std::function<void()>& meanwhile = {});
void DropStartedBonds(const TCrystalObject* object);

long CountBondCandidates(TCrystalObject& object, const TAtom* atoms, int count);
