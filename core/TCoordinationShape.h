#pragma once
// TCoordinationShape: the coordination polyhedron drawn around an atom (kind "SHPE"):
// a tetrahedron for four ligands, an octahedron for six. Its vertices are the ligand
// offsets from the central atom in the crystal object's relative cell coordinates;
// its faces are triangles. Vertices and faces are rebuilt lazily from each other.
//
// TCoordinationSite, TTetrahedralSite, TOctahedralSite: holders of the corner points
// of a site.

#include <QRect>
#include <cstdint>

#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "core/TListArray.h"
#include "core/TObject.h"
#include "core/TPlane.h"
#include "core/TShape.h"
#include "core/TVector.h"

class TCrystalCoordinates;

class TCoordinationShape : public TObject {
 public:
  static constexpr int kNameSize = 8;  // 7 characters and the NUL

  TListArray<ShapeVertex> vertices;  // ligand offsets, owned
  TListArray<TPlane> planes;         // triangular faces, owned
  TCrystalCoordinates* crystalObject = nullptr;  // not owned; may be null
  int16_t centralAtomNumber = 0;
  char centralAtomName[kNameSize] = {};
  int16_t ligandNumber = 0;
  RGBColorF color;  // red by default
  float opacity = 1.0f;
  TVector centre;  // the central atom in the object's coordinates, set before drawing
  bool facesBuilt = false;
  bool shown = true;

  explicit TCoordinationShape(TCrystalCoordinates* object);
  explicit TCoordinationShape(std::nullptr_t) : TCoordinationShape(static_cast<TCrystalCoordinates*>(nullptr)) {}
  // A copy with its own vertices and faces (other derives a missing list first);
  // the centre starts at zero.
  explicit TCoordinationShape(TCoordinationShape* other);
  TCoordinationShape(const TCoordinationShape&) = delete;
  TCoordinationShape& operator=(const TCoordinationShape&) = delete;
  ~TCoordinationShape() override;

  void AddVertex(const TVector& position);  // appends a ligand offset (index 0, cardinality 1)
  void updateStyle(TCoordinationShape* other);  // colour, opacity, shown
  void setCentralAtom(int number, const char* name);
  void setCenter(float x, float y, float z);
  // Four vertices: a tetrahedron; six: an octahedron round the apex; else no faces.
  void createPlanesFromVerticies();
  void createVerticesFromPlanes();
  void sortPlanes() {}

  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
  // The schematic picture of the style dialog in the rectangle.
  void DrawBasicShape(QPainter& painter, QRect& r);
};

class TCoordinationSite : public TObject {
 public:
  int vertexCount = 0;
  RGBColorF color;  // yellow
  float opacity = 1.0f;
  TCoordinationSite();
  void Draw(QPainter&) override {}
  void Draw(QWidget*) override {}
};

class TTetrahedralSite : public TCoordinationSite {
 public:
  FPoint3D corners[4];
  // Stores p as the next corner; a fifth is ignored.
  void AddVertex(FPoint3D& p);
};

class TOctahedralSite : public TCoordinationSite {
 public:
  FPoint3D corners[6];
  // Stores p as the next corner; a seventh is ignored.
  void AddVertex(FPoint3D& p);
};
