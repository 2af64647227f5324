#pragma once
// Brillouin zones of a crystal's reciprocal lattice (1/A, no factor 2 pi).
//
// createBrillouinZone builds the box bounded by the Bragg planes of +-a*, +-b*
// and +-c* and logs the Bragg planes of the strong reflections; for F, I, C or
// R cells that box is not the zone. createFirstBrillouinZone builds the zone
// itself: the points nearer the origin than any other lattice point, cut by
// the Bragg planes of the vectors the lattice centring allows.

#include <QString>
#include <vector>

#include "core/TVector.h"

class TCrystal;
class TShape;

// The box: six four-cornered faces in the order A+, B+, C+, A-, B-, C-, the
// corners multiplied by the cell volume; no shape vertices. The crystal keeps
// the reciprocal lattice it is given. Null for a cell whose faces do not meet.
TShape* createBrillouinZone(TCrystal* crystal);

// The centring translations of the crystal's lattice (fractions of the cell),
// without the null one: those of its operators with an identity rotation, and
// the usual A, B, C, I and R (hexagonal axes) ones its unit-cell atoms repeat
// under, for a centred cell that has lost its operators to a P1 rewrite.
std::vector<TVector> LatticeCentrings(TCrystal* crystal);
// True when (h, k, l) is a lattice vector of the reciprocal lattice, that is
// h t1 + k t2 + l t3 is whole for every centring t.
bool AllowedByCentring(const std::vector<TVector>& centrings, int h, int k, int l);

// The first zone in 1/A, centred at the origin: faces with outward normals
// and corners counter-clockwise seen from outside, the distinct corners as
// vertices. Null with the reason for a cell without volume.
TShape* createFirstBrillouinZone(TCrystal* crystal, QString* error = nullptr);

// What the crystal window shows: the box's log lines, then the first zone
// scaled to about 250 pixels across its farthest corner. Null when neither
// can be built.
TShape* MakeBrillouinZoneForDisplay(TCrystal* crystal);
