#pragma once
// Randomize Atoms of the section windows on their model. Selections are the
// drawing area's: 3D volumes test the model position of an atom, 2D shapes its
// screen position.

class TSectionModel;
class TAreaSelection;
class TArea3DSelection;
struct RandomizeData;

// Moves every shown atom (those inside the selection when one is given) by up
// to the amplitude along each axis, keeping the minimum distance to the other
// atoms; reports the atoms it could not place.
void RandomizeAtoms(TSectionModel& model, const RandomizeData& data, TArea3DSelection* volume, TAreaSelection* area);
