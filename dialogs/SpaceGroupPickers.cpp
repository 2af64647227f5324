#include "dialogs/SpaceGroupPickers.h"

bool RunSpaceGroupPicker(int, const QPoint&, int*, bool*, QWidget*) { return false; }
