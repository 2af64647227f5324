#pragma once
// Shell-by-shell metal clusters: icosahedral, icosidodecahedral and
// cube-octahedral particles, each opened as a crystal that carries its outline
// polyhedron and a key handler that browses the shells.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/TVector.h"

class QKeyEvent;
class TCrystal;
class TObject;

struct IcosahedralParticleRecord {
  int32_t cardinality;  // shells, the centre not counted
  int32_t element;      // atomic number
  float bondLength;     // Angstrom
  bool test;            // one element per shell
  bool logOutput;
};
struct CubeOctahedralParticleRecord {
  int32_t cardinality;
  int32_t element;
  float bondLength;
  bool test;
  bool logOutput;
};

extern IcosahedralParticleRecord gIcosahedralParticleRecord;
extern CubeOctahedralParticleRecord gCubeOctahedralParticleRecord;

// Direction tables in bond-length units, shared with the unit shapes.
const std::vector<TVector>& IcosahedronDirections();      // 12, edge 1
const std::vector<TVector>& IcosidodecahedronDirections();  // 30, length 1
const std::vector<TVector>& CuboctahedronDirections();    // 12, length 1

// The icosidodecahedral point set of the given shells (each point once, growth
// order), in bond lengths; optionally logged point by point.
std::vector<TVector> IcosidodecahedralPoints(int cardinality, bool log = false);

// The distinct radii of a point set (single precision, ascending): a radius
// above `floor` joins unless within 1e-4 of one already taken, in list order;
// each point then belongs to the first radius within 1e-5 of its own (-1 when
// none). Sorted lookups keep the cost per point flat as the shells grow.
struct RadiusShells {
  std::vector<float> radii;
  std::vector<int> shellOf;  // per point
};
RadiusShells GroupByRadius(const std::vector<TVector>& points, float floor);

enum class TParticleKind { Icosahedral, IcosiDodecahedral, CubeOctahedral };

struct ParticleAtomSite {
  double x, y, z;  // Angstrom
  int shell;       // the tag: shell number, or radius index for the icosidodecahedral particle
  int element;
};

struct ParticleModel {
  std::vector<ParticleAtomSite> atoms;
  std::vector<TVector> outline;  // polyhedron vertices, bond-length units before scaling
  double outlineScale = 1;       // Angstrom per outline unit
  int radiusCount = 0;           // icosidodecahedral: distinct radii
  QString name;
};

// The particle for the record's values; false with a reason for fewer than one
// shell, an element outside 1 to 92, or a bond length that is not positive.
bool BuildParticleModel(TParticleKind kind, int cardinality, int element, float bondLength, bool test,
                        bool logOutput, ParticleModel* model, QString* error);

// The crystal with its outline shape and shell key handler, or null with the reason.
TCrystal* BuildParticleCrystal(TParticleKind kind, int cardinality, int element, float bondLength, bool test,
                               bool logOutput, QString* error);

void GenerateIcosahedralParticle(IcosahedralParticleRecord& record);
void GenerateIcosiDodecahedralParticle(IcosahedralParticleRecord& record);
void GenerateCubeOctahedrallParticle(CubeOctahedralParticleRecord& record);

bool HandleTetrahedalParticleKeyPressEvent(TObject* object, QKeyEvent* event);
bool HandleCubeOctahedalParticleKeyPressEvent(TObject* object, QKeyEvent* event);
