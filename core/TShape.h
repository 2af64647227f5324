#pragma once
// TShape: a convex polyhedron held as a drawable object (kind "shap"): a list of
// vertices and a list of face polygons (TPlane), each derived from the other on
// demand. It finds the faces of a vertex set, collects the vertices of a face set,
// builds its dual, cuts off a vertex, tests whether a point is inside, turns and
// moves with the mouse and draws its front faces.
//
// The face finder works with directions from the origin and cosines of angles: it
// is meant for vertex sets that surround the origin at (nearly) equal distance, as
// the generated particles and Brillouin zones are.
//
// With a crystal object set, coordinates are the object's relative (ABC) ones and
// are placed through its conversions; without, displayMatrix places the shape.

#include <cstddef>

#include "core/Geometry.h"
#include "core/TListArray.h"
#include "core/TMatrix.h"
#include "core/TObject.h"
#include "core/TPlane.h"
#include "core/TVector.h"

class TCrystalCoordinates;

struct ShapeVertex {
  TVector position;     // x, y, z; the fourth component is carried along
  int index = 0;        // vertices the shape had when this one was appended
  int cardinality = 1;  // 1 when created; SetCardinality overwrites it
};

class TShape : public TObject {
 public:
  TListArray<ShapeVertex> vertices;  // owned
  TListArray<TPlane> planes;         // owned face polygons
  TCrystalCoordinates* crystalObject = nullptr;  // not owned; may be null
  int cardinality = 1;
  float opacity = 1.0f;
  TMatrix displayMatrix;  // drawing without a crystal object; column 3 = screen position
  TMatrix orientation;    // accumulated rotation
  TShape* dualShape = nullptr;  // cached by callers; never read or deleted here

  // An empty shape belonging to the owner (null allowed).
  explicit TShape(TCrystalCoordinates* owner = nullptr);
  explicit TShape(std::nullptr_t) : TShape(static_cast<TCrystalCoordinates*>(nullptr)) {}
  // Faces from the triples of the 3D triangulation of the points (coordinates
  // scaled by 1000 and truncated to integers for the triangulation).
  TShape(FPoint3D* points, int count, int cardinality, TCrystalCoordinates* owner);
  // Identity matrices, no crystal object; copies of the vertices (indices renumbered)
  // and faces; opacity and cardinality taken over.
  explicit TShape(TShape* source);
  TShape(const TShape&) = delete;
  TShape& operator=(const TShape&) = delete;
  ~TShape() override;

  FPoint3D center();               // mean of the vertex positions
  bool isInside(FPoint3D& p);
  void createPlanesFromVerticies();  // appends the faces found from the vertices
  void createVerticesFromPlanes();   // appends the distinct face points as vertices
  // Appends a copy of the face (cursor back on the first face).
  void AddPlane(const TPlane& face) { planes.Add(new TPlane(face)); }
  TShape* dual();                    // new shape, owned by the caller
  void SetCardinality(int c);
  void shrinkVertex(int vertexIndex, int depth);
  void setCenter(float x, float y, float z);
  void SetRotationMatrix(TypeRotAxis axis, float angle);
  void sortPlanes() {}
  void transformNormalToVertex(int, float) {}

  void Draw(QPainter& painter) override;
  void Shift(short dx, short dy) override;
  void Rotate(short dx, short dy, bool aboutViewAxis) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;

  // The rotation by angle (radians) about axis 0 x, 1 y, 2 z; 3 gives the identity.
  static TMatrix RotationMatrix(int axis, float angle);
  // The face colour of a polygon with that many corners; false for the counts
  // the face finder discards.
  static bool FaceColourForCorners(int count, RGBColorF& colour);

 private:
  void appendVertex(const TVector& position);
  bool facePhase2(const TVector& e, const TVector* positions, int n);
  void facePhase3(const TVector& e, const TVector* positions, int n);
  FPoint3D place(const FPoint3D& p, bool asPoint);
};
