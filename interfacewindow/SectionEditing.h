#pragma once
// The atom operations the section windows' commands run on their model:
// select all, cut and copy inside a selection, paste, select inside a
// selection and randomize. Selections are the drawing area's: 3D volumes test
// the view position of an atom, 2D shapes its screen position.

class TSectionModel;
class TAreaSelection;
class TArea3DSelection;
struct RandomizeData;

void SelectAllAtoms(TSectionModel& model);
// Cut: inside (or, with inside false, outside) the selection, the atoms shown
// go to the atom clipboard and are removed; copy leaves them. Returns the
// number of atoms taken.
int CutAtoms(TSectionModel& model, TArea3DSelection* volume, bool inside);
int CutAtoms(TSectionModel& model, TAreaSelection* area, bool inside);
int CopyAtoms(TSectionModel& model, TArea3DSelection* volume);
int CopyAtoms(TSectionModel& model, TAreaSelection* area);
// The atom clipboard into the model's paste buffer.
void PasteAtoms(TSectionModel& model);
void SelectAtomsInside(TSectionModel& model, TArea3DSelection* volume);
// Moves every shown atom (those inside the selection when one is given) by up
// to the amplitude along each axis, keeping the minimum distance to the other
// atoms; reports the atoms it could not place.
void RandomizeAtoms(TSectionModel& model, const RandomizeData& data, TArea3DSelection* volume, TAreaSelection* area);
