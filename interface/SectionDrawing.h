#pragma once
// Drawing pieces that the cross-section and the interface share: their
// reciprocal lattices, a unit cell being defined on them, and the OpenGL
// picture of their atoms.

#include <QList>
#include <functional>

class QPainter;
class SAtom;
class TCrystal;
class TSectionModel;
class TUnitCell;

// The reciprocal lattice of each crystal that has one, into the model's
// drawing area (or window).
void DrawSectionLattices(QPainter& painter, TSectionModel& model, const QList<TCrystal*>& crystals);

// The unit cell defined on a section, in black: a complete cell as its twelve
// edges (3 pixels) with the labels O, A, B and C; before that the origin as a
// cross with "O" and, once the a-end is set, the line to it with "A" and a
// second cross. The handles of a selected complete cell.
void DrawDefinedUnitCell(QPainter& painter, TSectionModel& model, TUnitCell& cell);

// Inside an OpenGL paint: clears the buffers and draws every screen atom for
// which `shown` holds (all when it is empty) as a sphere of atomSizeFactor x
// its radius at its view position, measured from the slab centre.
void DrawSectionAtomsGL(TSectionModel& model, const std::function<bool(const SAtom&)>& shown = {});
