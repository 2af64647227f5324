#pragma once
// The reflections inside the CBED image rectangle, filled by
// TRecipLattice::SetBeamsInImage: (h, k, l) of each, and their count.
// SetBeamsInImage sizes the list for the whole table before filling it.

#include <QVector>
#include <cstdint>

#include "core/TVector.h"

extern QVector<TVector> gCBEDBeamsInImage;
extern int16_t gNumCBEDBeamsInImage;
