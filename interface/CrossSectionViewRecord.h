#pragma once
// The parameters of a new or edited cross-section: what the new cross-section
// dialog edits and what TCrossSection is built or rebuilt from. A plain value
// record, copied whole.

#include <cstdint>

#include "core/TVector.h"

class TCrystal;

struct CrossSectionViewRecord {
  TCrystal* crystal = nullptr;  // the crystal to cut; not owned
  // A direction [uvw], or the normal of the plane (hkl) when viewDirectionIsHKL.
  TVector zoneAxis{0, 0, 1, 0};
  float width = 50;   // Angstrom
  float height = 50;  // Angstrom
  // The depth used with useFixedDepth: specifiedDepth or integralDepth.
  float depth = 10;
  float specifiedDepth = 10;
  float integralDepth = 0;  // repeatCount times the length of the zone axis, as shown
  bool useIntegralDepth = true;
  // Without a fixed depth the slab is one repeat distance of the zone axis deep.
  bool useFixedDepth = false;
  int32_t repeatCount = 1;
  float zoneAxisLength = 0;  // carried along
  bool viewDirectionIsHKL = false;
};

// The record the crystal window fills for a new cross-section of `crystal`:
// [0 0 1], 50 x 50 A, one repeat deep; the integral depth and the zone-axis
// length are the length of [0 0 1] in that crystal (0 without a crystal).
CrossSectionViewRecord DefaultCrossSectionViewRecord(TCrystal* crystal);
