#pragma once
// The interface: a bicrystal of crystals A and B (kind "infc"). It owns deep
// copies of both, orients B against A by an orientation relationship, and
// fills a box W wide (x, along the boundary), H high (y, -H/2 .. H/2, the
// boundary at y = 0) and D deep (z, along the viewing direction) with the atoms
// of both grains: A above and B below a plane boundary, two interpenetrating
// lattices over the whole box, or two grains under a boundary line drawn by the
// user. Positions of the atom records and view positions of the screen atoms
// are these interface coordinates, in Angstrom.
//
// Screen atom i names atom record i (viewIndex) and the interface itself as its
// crystal, so that drawing states write through; OwnerOf tells the grains apart.

#include <QList>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/SpatialGrid.h"
#include "core/TAtom.h"
#include "core/TMatrix.h"
#include "core/TVector.h"
#include "crystal/TCrystalViewSource.h"
#include "interface/InterfaceBoundary.h"
#include "interface/InterfaceRecords.h"
#include "interface/TCrossSection.h"
#include "interface/TSectionModel.h"

class QPainter;
class TCrystal;
class TSelection;
class T3DSelection;
class TSelectionArea;
class TSelectionVolume;

class TInterface : public TSectionModel {
 public:
  // The grains: deep copies owned by the interface; a bare interface made by
  // the default constructor has none of its own (its atoms are set from
  // outside, SetAtoms, and a caller may lend it crystals here).
  TCrystal* crystalA = nullptr;
  TCrystal* crystalB = nullptr;
  int latticeDisplayMode = 3;  // how the atoms were last built: 3 bicrystal, 4 penetrating lattices
  bool showCrystalA = true, showCrystalB = true;

  TInterfaceRecord record;  // what it was built from; its crystals are the sources, not owned
  bool penetratingLattices = false;
  TCrystal* grabbedCrystal = nullptr;  // the grain that the last press hit
  std::unique_ptr<InterfaceBoundary> boundary;

  // Orientation state: the record last applied and its working copies.
  TOrientationRecord orientation;
  int32_t axisAngleMode = 0;
  TVector planeA, planeB, directionA, directionB, normalA, normalB;
  TVector rotationAxis, zoneAxis, interfacePlane;
  float rotationAngle = 0;
  TMatrix orMatrix;  // indices of A to indices of B
  TVector zoneAxisA, zoneAxisB, interfacePlaneA, interfacePlaneB;
  TVector axisX, axisY, axisZ;  // unit vectors in B's Cartesian frame
  TMatrix interfaceAxes, orientationA, orientationB, interfaceToA, interfaceToB;
  float repeatA = 0, repeatB = 0, depthOfA = 0, depthOfB = 0, maxDepth = 0;

  // Placement of the grains: fractional coordinates to interface coordinates,
  // translation in column 3; cell ranges (lowest a, b, c, then highest).
  TMatrix transformA, transformB;
  float cellRangeA[6] = {0, 0, 0, -1, -1, -1};
  float cellRangeB[6] = {0, 0, 0, -1, -1, -1};

  // Options.
  TVector translationA, translationB;
  float proximityTop = 0, proximityBottom = 0;
  float rotationA = 0, rotationB = 0;
  float rotationOfInterface = 0;
  float depth = 10;
  bool topCrystalIsA = true, fixedDepth = false;
  float minDistance = 1.5f;
  TMatrix interfaceTilt;

  // Refused builds: an interface whose box would hold more atoms is not made.
  static constexpr int64_t kMaxAtoms = 10000000;

  TInterface();
  // Builds the interface of copies of a and b under the record.
  TInterface(TCrystal* a, TCrystal* b, TInterfaceRecord& r);
  // The same with a default record; applies the relationship but builds no
  // atoms (call Create).
  TInterface(TCrystal* a, TCrystal* b);
  // Deep copy.
  explicit TInterface(TInterface* o);
  TInterface(const TInterface&) = delete;
  TInterface& operator=(const TInterface&) = delete;
  ~TInterface() override;
  TObject* Copy() override { return new TInterface(this); }

  SourceKind ViewSourceKind() const override { return kInterfaceView; }
  void SetAtoms(const TAtom* atoms, int count);

  void ScreenToInterface(FPoint& p) const { ScreenToModel(p); }
  void InterfaceToScreen(FPoint& p) const { ModelToScreen(p); }
  FPoint3D ConvertFromViewToInterfacePoint(FPoint3D p) { return ConvertFromViewToModelPoint(p); }
  // Interface point to screen point (x, y, depth).
  FPoint3D ConvertFromInterfaceToViewPoint(FPoint3D p) {
    ModelToScreen3D(p);
    return p;
  }

  // ---- XYZ files: symbol and position of every atom shown, in screen-atom
  // order. SaveAsXYZFile writes the atoms' own positions about the slab centre,
  // whatever the display rotation; SaveViewAsXYZFile the view as turned, about
  // the centre of the box of the atoms written. False, after a message, when
  // the file cannot be written.
  bool SaveAsXYZFile(const QString& path);
  bool SaveViewAsXYZFile(const QString& path);
  void ResetInterface() { ResetView(); }
  QList<TCrystal*> LatticeCrystals() override { return {crystalA, crystalB}; }

  // The grain of a screen atom (crystal A or B), null when it has none.
  TCrystal* OwnerOf(const SAtom& s) const;
  bool BelongsToA(const SAtom& s) const { return crystalA && OwnerOf(s) == crystalA; }

  // ---- orientation relationship and axes
  void SetRelationship(TOrientationRecord& r, bool force);
  void GetRelationship(TOrientationRecord& r) { r = orientation; }
  bool ORHasChanged(TOrientationRecord& r);
  void ResetORRelation();
  void SetORMatrixAxisPlane();
  void SetORMatrixAxesAngle();
  void VecAToVecB(TVector& in, TVector& out);
  void VecBToVecA(TVector& in, TVector& out);
  void RecVecAToRecVecB(TVector& in, TVector& out);
  void RecVecBToRecVecA(TVector& in, TVector& out);
  void SetInterfaceToB();
  void SetInterfaceToA();
  void SetInterfaceAxes(bool wholeHeight);
  void WriteCrystalDirection(SAtom& first, SAtom& second);
  // Empty when the relationship and view can build atoms; otherwise why not.
  QString GeometryProblem();

  // ---- construction and atom generation
  bool CreateCrossSectionViewAtoms(bool penetrating);
  void Create(IFViewRecord& view, bool penetrating);
  void UpdateInterface();
  void SetXSectionRotationMatrices(bool wholeHeight);
  void SetIFCrossSectionAtoms();
  void SetPenetratingLatticeAtoms();
  void SetSegmentedInterfaceAtoms();
  bool CheckIFBoundary(bool top, float x, float y);
  void RemoveTooCloseAtoms(float d);
  bool ViewHasChanged(IFViewRecord& v);
  void SetInterfaceOptions(TInterfaceOptionsRecord& o);
  void GetInterfaceOptions(TInterfaceOptionsRecord& o);
  void DisplayIFCoordinates(QPoint p);

  // ---- boundary line, grain moves, drawing and bonds
  virtual void DefineInterfaceSegment(QPoint const& p, bool constrain);
  virtual void ShiftGrain(QPoint const& at, float dx, float dy);
  virtual void RotateInterfaceGrains(QPoint const& at, float dx, float dy);
  // The atoms (and paste buffer), the patterns of the grains shown, the
  // boundary line, the defined cell and the overlay objects by display mode.
  using TCrystalObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
  void Draw2DScreenBalls(QPainter& painter) override;
  void SortBonds() override;
  void drawCircle(int, int, int) {}
  void RotateMatrixPrecipitateDiffractionPattern() {}

  // ---- precipitates
  void CreateAPrecipitate(TSelectionVolume* s);
  void CreateBPrecipitate(TSelectionVolume* s);
  void CreateAPrecipitate(TSelectionArea* s);
  void CreateBPrecipitate(TSelectionArea* s);
  // The selection library's shapes, through their installed conversions.
  void CreateAPrecipitate(T3DSelection* s);
  void CreateBPrecipitate(T3DSelection* s);
  void CreateAPrecipitate(TSelection* s);
  void CreateBPrecipitate(TSelection* s);
  virtual void dimCrystalAInside(TSelectionVolume* s, bool dim);
  virtual void dimCrystalBInside(TSelectionVolume* s, bool dim);

  // The pointer drag of the view, dy pointing up. While a pattern is shown, a
  // drag from one of its spots scales both patterns so that the spot follows
  // the mouse; otherwise the view pans, but only when the drag starts on an
  // atom.
  void Shift(QPoint const& at, float dx, float dy) override;
  using TObject::Shift;

  // The view turned by a drag: about y by 0.75 degree per pixel of dx and
  // about x per pixel of dy, or with zOnly about the viewing axis by the angle
  // the pointer swept about the rotation centre. Nothing while only the
  // patterns are shown.
  void Rotate(short dx, short dy, bool zOnly) override;
  void Rotate(double angle, TypeRotAxis axis) override;
  using TSectionModel::Rotate;
  // Identity view; the grains keep their own turns about the viewing axis for
  // their patterns.
  void ResetView() override;
  // Fits the box into a display of width x height at the current
  // magnification, centred, and places the atoms.
  void Update(long width, long height);
  // Atom styles from the basis atoms of the grains (after a site edit).
  void UpdateAtomStyles() override;
  // The bond kinds of both grains, equal ones once.
  void CreateBonds() override;

  // The grain of the atom and the linear map from the interface frame into
  // its fractional coordinates.
  TCrystal* LatticeOfAtom(const SAtom& atom, TMatrix& modelToFractional) override;

  // The press position less the rotation centre, for the drag that follows.
  double pressOffsetX = 0, pressOffsetY = 0;
  // The pointer, rotate, add-atom, delete-atom and picker presses.
  bool mousePressEvent(QMouseEvent* event, int tool) override;

  // Marks the atom selected (the point is not read).
  void HiliteAtom(SAtom* atom, QPoint) {
    if (atom) atom->SetDrawingState(kDrawSelected);
  }

 private:
  // An atom of a grain placed in the box, before the tables are made.
  struct Placed {
    float x, y, z;
    int cellAtom;
    int grain;
  };
  void InitialiseBase();
  void TakeElementTables();
  void ForgetDefinedUnitCell();
  bool GrainMatrices(TMatrix& toFractional, int grain);
  void GenerateGrain(int grain, float yLow, float yHigh, bool snapBothEdges, float edge, std::vector<Placed>& out);
  void StoreAtoms(std::vector<Placed>& placed);
  void FinishBuild(int mode, bool update);
  void Rebuild(bool wholeHeight);
  void Precipitate3D(TSelectionVolume* s, int keptInside);
  void Precipitate2D(TSelectionArea* s, int removedInside);
  void DimInside(TSelectionVolume* s, bool dim, int hiddenInside);
  void RemoveAtom(SAtom& s);
  void WriteText(const char* text);

  std::vector<uint8_t> recordGrain;  // 0 A, 1 B, per atom record
  // Working lists of the builds, kept so that a rebuild (grain moves, option
  // changes) does not fault in fresh memory for them each time.
  std::vector<Placed> placedAtoms, placedScratch;
  // Working lists of the overlap removal, kept for the same reason: a live
  // atom's view position (single precision) and its place in the table or in
  // the list of live atoms.
  struct OverlapPoint {
    float c[3];
    int index;
  };
  TSpatialGrid::Array<OverlapPoint> overlapPoints, overlapBinned;
  std::vector<std::pair<int, int>> overlapPairs;
  std::vector<char> overlapRemoved;
  TSpatialGrid overlapGrid;
  std::unique_ptr<TCrystal> ownedA, ownedB;
  int basisCountA = 0;
};

// R = S^-1 with S the rows d, n, d x n (normalised, Cartesian through cell).
void SetRMatrix(TVector& direction, TVector& normal, TMatrix& cell, TMatrix& result);
// Reduces a fractional direction to small whole numbers when it can (t = 0).
void FracVecToIntVec(TVector& v);
void CreateZRotMatrix(TMatrix& m, float degrees);
void CreateXRotMatrix(TMatrix& m, float degrees);
// Normalises the axis in place; right-hand turn about it.
void SetRotMatrix(TVector& axis, float degrees, TMatrix& m);
