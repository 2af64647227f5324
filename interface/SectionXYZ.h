#pragma once
// XYZ files of the cross-section and the interface: the number of atoms, the
// comment "xyz-file", then one line "symbol x y z" (Angstrom, six decimals) per
// atom shown, in screen-atom (depth) order. Lines end in a single line feed.
// A periodic slab is written one period deep: an atom that only repeats one on
// the opposite face (TSectionModel::RepeatsFrontFace) is left out.

#include <QString>
#include <functional>

#include "core/Geometry.h"

class SAtom;
class TSectionModel;

// An atom goes into the file when its own record copy has a positive occupancy
// and it is neither hidden (6) nor cut (7).
bool WrittenToXYZ(const SAtom& atom);

// The centre of the box of the view positions of the atoms written (0 for none).
FPoint3D WrittenAtomsViewCentre(TSectionModel& model);

// Writes the file, each atom at position(atom). The file is replaced only when
// it was written whole; otherwise nothing changes on disk and the user is told
// why (false).
bool WriteSectionXYZ(TSectionModel& model, const QString& path,
                     const std::function<FPoint3D(const SAtom&)>& position);
