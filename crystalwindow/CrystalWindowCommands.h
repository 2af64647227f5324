#pragma once
// What the crystal window's surface commands compute before the volume
// libraries show it.

#include "crystalwindow/CrystalWindowHooks.h"

class TCrystal;

// Gaussian blobs on the surface atoms of `crystal` (which the surface detection
// works on; give a copy): a float volume of two voxels per Angstrom, the
// displayed extent padded by 10 A on each side, named "Crystal Volume".
TCrystalVolume CrystalSurfaceVolume(TCrystal& crystal);
