#pragma once
// Single- and multi-walled nanotubes rolled from a two-element honeycomb sheet.
// The geometry is split from the window so that it can be checked without one.

#include <QString>
#include <cstdint>
#include <vector>

class TCrystal;

constexpr int kNanotubeWallTables = 20;   // entries of every per-wall table
constexpr int kNanotubeDialogWalls = 10;  // walls the dialog lets through
// Lattice constant of the sheet: sqrt(3) x 1.42 A (single precision, widened).
constexpr double kGrapheneLattice = 2.459512233734131;

struct CarbonNanotubeParameters {
  int32_t subLatticeType1[kNanotubeWallTables];
  int32_t subLatticeType2[kNanotubeWallTables];
  int32_t chiralN[kNanotubeWallTables];
  int32_t chiralM[kNanotubeWallTables];
  int32_t axialRepeats[kNanotubeWallTables];
  int32_t wallCount = 1;
  int32_t wallStep[kNanotubeWallTables];
  float radiusIncrement[kNanotubeWallTables];
  float tubeDiameter[kNanotubeWallTables];
  float translationPeriod[kNanotubeWallTables];
  float effectiveDiameter[kNanotubeWallTables];
  float chiralAngleDegrees[kNanotubeWallTables];
  float wallRotation[kNanotubeWallTables];     // degrees about the tube axis
  float wallTranslation[kNanotubeWallTables];  // Angstrom along the tube axis
  int32_t deltaN[kNanotubeWallTables];
  int32_t deltaM[kNanotubeWallTables];

  CarbonNanotubeParameters();
};

extern CarbonNanotubeParameters gCarbonNanotubeParameters;

// The tube of chiral vector (n, m): defined when 2n + m and 2m + n are both at least 1.
struct NanotubeGeometry {
  bool valid = false;
  double radius = 0;        // Angstrom
  int divisor = 0;          // gcd(2n + m, 2m + n)
  int t1 = 0, t2 = 0;       // translation vector t1 a1 - t2 a2
  double period = 0;        // length of the translation vector, Angstrom
  long atomsPerPeriod = 0;  // 4 (n^2 + nm + m^2) / divisor
  double chiralAngleDegrees = 0;
};
NanotubeGeometry NanotubeGeometryOf(int n, int m);

struct NanotubeAtomSite {
  double x, y, z;
  int element;  // atomic number
  int subLattice;  // 1 or 2
};

// The atoms of every wall, walls ascending, each wall's end rings at z = 0 and
// z = L x period included and its seam taken once (angle in [0, 2 pi)).
// False with a reason when a wall's indices or elements make no tube or the
// wall count leaves 1 to 20.
bool GenerateNanotubeSites(const CarbonNanotubeParameters& p, std::vector<NanotubeAtomSite>* sites,
                           QString* error);

// "%s-%s Nanotube%d_%d": the last wall's elements, the first wall's n and m.
QString NanotubeName(const CarbonNanotubeParameters& p);

// The tube crystal, or null with the reason.
TCrystal* BuildCarbonNanotubeCrystal(const CarbonNanotubeParameters& p, QString* error);

// Builds the crystal and opens it in a window listed in the Windows menu; a
// record that makes no tube is refused with a message.
void CreateCarbonNanotube(CarbonNanotubeParameters& p);
