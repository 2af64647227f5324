#pragma once
// Runs the space-group picker of a crystal-system index (0 triclinic and
// monoclinic, 1 orthorhombic, 2 tetragonal, 3 trigonal, 4 hexagonal, 5 cubic)
// modally with its top-left corner at `where` (global), starting at *number
// and *secondSetting. On OK writes the chosen number and, for the pickers with
// a setting box, its state, and returns true; false on Cancel.

class QPoint;
class QWidget;

bool RunSpaceGroupPicker(int crystalSystem, const QPoint& where, int* number, bool* secondSetting,
                         QWidget* parent);
