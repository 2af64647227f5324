#pragma once
// The value records of an interface: how B is oriented against A and along
// which zone it is viewed (TOrientationRecord), the viewed area (IFViewRecord),
// what a new or edited interface is built from (TInterfaceRecord) and the
// options of an existing one (TInterfaceOptionsRecord).
//
// Indices are TVectors; dialogs convert four-index input to three indices, so t
// is 0 in every stored vector. Angles in degrees, lengths in Angstrom. The
// crystal pointers are never owned by a record.

#include <cstdint>

#include "core/TVector.h"

class TCrystal;

struct TOrientationRecord {
  TVector planeA{1, 0, 0};
  TVector planeB{1, 0, 0};
  TVector directionA{0, 1, 0};
  TVector directionB{0, 1, 0};
  TVector rotationAxis{0, 0, 1};
  TVector zoneAxis{0, 0, 1};
  TVector interfacePlane{0, 1, 0};
  // Stored as the negative of the angle the user enters.
  float rotationAngle = 0;
  bool specifyAsPlaneDirection = true;
  bool interfaceIsRelativeToA = true;
  bool zoneAxisIsRelativeToA = true;
  bool zoneAxisIsUVW = true;
  float rotationA = 0;  // counter-clockwise about the viewing direction
  float rotationB = 0;  // the negative of the clockwise angle entered
  bool drawPenetratingLattices = false;
};

struct IFViewRecord {
  float width = 50;   // along the boundary
  float height = 50;  // across it, -height/2 .. +height/2
};

struct TInterfaceRecord {
  TCrystal* crystalA = nullptr;
  TCrystal* crystalB = nullptr;
  TOrientationRecord orientation;
  IFViewRecord view;
  float minDistance = 1.5f;  // B atoms nearer than this to an A atom are left out
  bool fourIndexA = false;
  bool fourIndexB = false;
  bool fourIndexZone = false;

  TInterfaceRecord() = default;
  TInterfaceRecord(const TInterfaceRecord&) = default;
  TInterfaceRecord& operator=(const TInterfaceRecord&) = default;
};

struct TInterfaceOptionsRecord {
  TCrystal* crystalA = nullptr;
  TCrystal* crystalB = nullptr;
  TVector translationA;
  TVector translationB;
  float proximityTop = 0;
  float proximityBottom = 0;
  float rotationA = 0;
  float rotationB = 0;
  float rotationOfInterface = 0;  // about interface x
  float depth = 10;
  float depthA = 0;  // repeat of A along the view, read only
  float depthB = 0;
  int32_t numRepeatA = 1;
  int32_t numRepeatB = 1;
  bool topCrystalIsA = true;
  bool fixedDepth = false;
};
