#pragma once
// TCrystal: the crystal-structure document object. A unit cell with its lattice
// parameters, a space group expanded into symmetry operators, the basis
// (asymmetric-unit) atoms, the atoms of one unit cell after symmetry expansion
// (the base's `viewAtoms`), and the drawable atoms of the block of na x nb x nc
// cells that a crystal window shows (the base's `screenAtoms`).
//
// Angles are radians everywhere except inside constructors, which take degrees.
// Every change of a, b, c or an angle must be followed by SetReciprocalSpace (or
// UpdateUnitCellParameters), SetTMatrix and SetSMatrix; Update does all three.
//
// A cell with an edge that is not positive, an angle outside (0, 180) degrees or
// angles that close no cell is refused: SetReciprocalSpace shows "The unit cell
// ... is not valid" and leaves the derived values at 0, the matrices become the
// identity, and the expansion gives an empty cell. A crystal without operators
// or without basis atoms is an empty crystal. Nothing here ends the program.

#include <QList>
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/TListArray.h"
#include "core/TMatrix.h"
#include "core/TPlane.h"
#include "core/TVector.h"
#include "formats/PDBStructure.h"
#include "formats/SymopText.h"
#include "crystal/TCrystalObject.h"
#include "crystal/RandomizeData.h"
#include "crystal/TMicroscope.h"

class TCoordinationShape;
class TStrandelDataRec;
class CrystalStructureData;
class TCrystalStructureData;
struct AtomSite;
struct SymmetryOperation;
struct UnitCell;
class TUnitCell;
class TSelectionVolume;
class TSelectionArea;
class TCrystalViewSource;
class CifFile;

// One face of the outline box of the displayed block (drawn by the 2D view):
// centre in cell units, the four corners and the outward normal in unflipped
// screen coordinates.
struct UCellFace {
  float centre[3] = {0, 0, 0};
  double corners[4][3] = {};
  double normal[3] = {0, 0, 0};
};

// Interface of a window that keeps its own atom clipboard (the crystal window,
// kind "CryW"). A crystal whose owner window is a "CryW" window implementing it
// forwards its clipboard operations there.
class TAtomClipboardHolder {
 public:
  virtual ~TAtomClipboardHolder();
  virtual void clearAtomClipboard() = 0;
  virtual void addAtomToClipboard(TAtom* atom) = 0;  // appends a copy
  virtual void printAtomClipboard() = 0;
  // A new list of new copies (owned by the caller); null when empty.
  virtual QList<TAtom*>* getAtomsFromClipboard() = 0;
  virtual bool isAtomClipboardEmpty() = 0;
};

// The process-wide atom clipboard, used by crystals whose window keeps none.
void ClearAtomClipboard();
void AddAtomToClipboard(TAtom* atom);  // stores a copy
bool IsAtomClipboardEmpty();
// A new list of new copies, owned by the caller; null when the clipboard is empty.
QList<TAtom*>* PasteAtomsFromClipboard();
// Writes the clipboard atoms to the log.
void PrintAtomClipboard();

// What a crystal owns of the computations built on it (the reciprocal lattice of
// the diffraction simulation): dropped whenever the crystal changes, and with it.
class TCrystalAttachment {
 public:
  virtual ~TCrystalAttachment() = default;
};

// The crystal's fields that start every construction at their defaults
// (`TCrystal::initialize` puts them back); written once, here.
struct TCrystalDefaults {
  double a = 4, b = 4, c = 4;  // Angstrom
  double alpha = 90, beta = 90, gamma = 90;  // radians (degrees inside constructors)
  long numBasisAtoms = 0;
  long numCellAtoms = 0;
  int numAtoms = 0;           // unit-cell atoms in viewAtoms
  long cellAtomCapacity = 0;  // TAtom slots of viewAtoms
  std::unique_ptr<TAtom[]> basisAtoms;  // numBasisAtoms records, fractional
  std::unique_ptr<TMatrix[]> symops;    // kMaxSymops operators
  std::unique_ptr<TPlane> plane;        // lattice plane
  std::unique_ptr<PDBStructure> pdbStructure;
  // The audit, publication and database items of the CIF file the crystal was
  // read from, verbatim; the CIF writer carries them on.
  QString cifDescription;
  std::unique_ptr<UCellFace[]> unitCellFaces;  // six records
  int screenAtomSlots = 0;  // SAtom records allocated in screenAtoms (CreateView)
  TVector planeHKL{1, 0, 0};
  bool showPlane = false, hideAtomsInside = false, hideAtomsOutside = false;
  short planeVertexCount = 0;
  float planeDistance = 0;
  float planeOpacity = 0.6f;
  RGBColorF planeColor{0, 0, 65535};
  short na = 1, nb = 1, nc = 1;  // the view block
  bool atomsSelected = false;
  TVector viewDirection{0, 0, 1};
  bool viewAtomsEdited = false;
  TVector zoneAxis{0, 0, 1};
  bool drawOrigin = false;
  bool drawZoneAxis = true;
  bool useOpenGL = false;
  bool hasCoordinationShapes = false;
  bool unitCellDefined = false;              // the third click completed the cell
  std::unique_ptr<TObject> definedUnitCell;  // a TUnitCell, in view coordinates
  int unitCellClickState = 0;                // next click: 0 origin, 1 a-end, 2 b-end
  bool spaceGroupChanged = true;
  int displayMode = 0;  // 0 block of cells, 1 cross-section slab
  int nextTagGroup = 1;
  float windowFraction = 0.85f;
  float fieldOfView[6] = {0, 0, 0, 0, 0, 0};
  TMatrix settingMatrix;
  TVector settingOrigin;
  // A deposited model (a PDB entry): the unit-cell atoms are the basis atoms
  // where the file put them, neither moved into the cell nor repeated by the
  // operators, which stay for display and export. PackUnitCell ends it.
  bool asDeposited = false;
};

class TCrystal : public TCrystalObject, public TCrystalDefaults {
 public:
  static constexpr int kMaxPlaneVertices = 12;
  static constexpr int kUnitCellFaces = 6;

  TListArray<TCoordinationShape> coordinationShapes;  // owned, in the order added
  void* surfaceDetection = nullptr;  // state of the surface-detection pass (view side)
  int surfaceDetectionStep = 0;
  float surfaceDetectionLevel = 0;
  TVector planeVertices[kMaxPlaneVertices];
  TVector planeCentre;
  double volume = 64;
  double cosAlpha = 0, cosBeta = 0, cosGamma = 0, sinAlpha = 1, sinBeta = 1, sinGamma = 1;
  double aStar = 0.25, bStar = 0.25, cStar = 0.25;
  double alphaStar, betaStar, gammaStar;
  double sinAlphaStar = 1, cosAlphaStar = 0, cosBetaStar = 0, sinBetaStar = 1, cosGammaStar = 0, sinGammaStar = 1;
  double recipVolume = 1.0 / 64.0;
  short spaceGroup = 1;
  bool secondSetting = false;
  bool hexagonalAxes = false;
  bool hasSettingTransform = false;
  bool centrosymmetric = false;
  bool modified = false;
  std::unique_ptr<TCrystalAttachment> recipLattice;
  int numFaceAtoms = 0;
  short numSymops = 1;
  char symopTexts[kMaxSymops][kSymopTextSize];
  TVector crossSectionOrigin;
  TMatrix tMatrix;              // rows: the Cartesian lattice vectors a, b, c
  TMatrix metricTensor;

  // The default crystal: one copper atom at the origin, P1, a 4 A cube.
  TCrystal();
  // Deep copy.
  explicit TCrystal(TCrystal* source);
  // From a filled structure-file record (test its `valid` first): takes the
  // record's atoms over; the record stays with the caller. From a PDB structure
  // (kept as pdbStructure) and from a downloaded-structure record, likewise.
  explicit TCrystal(TStrandelDataRec* record);
  explicit TCrystal(PDBStructure* structure);
  explicit TCrystal(const CrystalStructureData& data);
  // From a record of the line-oriented CIF reader: as from a downloaded record,
  // but the view extent is the cell and the display starts along [0 0 1].
  explicit TCrystal(const TCrystalStructureData& data);
  // From atoms in Cartesian Angstrom (a builder's output, array new): a P1
  // crystal whose orthogonal cell is their bounding box widened by 2 A on each
  // side; the array becomes the basis (made fractional in place) and must not
  // be used afterwards. Starts modified, unrotated, without bonds.
  TCrystal(TAtom* atoms, long count);
  // From a unit-cell box (atoms in fractional coordinates of its cell): a P1
  // crystal of its distinct atoms; equal atoms on the base plane are marked with
  // occupancy 0 in the box itself. Starts modified; bonds for small bases.
  explicit TCrystal(TUnitCell* cell);
  // From the atoms of a view that lie inside a 3D selection: a P1 crystal whose
  // orthogonal cell is the selection's bounding box. Starts modified, unrotated,
  // without bonds; an empty selection gives a crystal without atoms.
  TCrystal(TCrystal* crystal, TSelectionVolume* selection);
  TCrystal(TCrystalViewSource* view, TSelectionVolume* selection);
  // From everything an interface or cross-section view shows: a P1 crystal whose
  // orthogonal cell boxes the visible atoms with a margin, named "Crystal from "
  // and the source's name. Asks whether hidden atoms join when there are any.
  explicit TCrystal(TCrystalViewSource* view);
  // From data block `block` of a CIF file read by the CIF library (category and
  // item names as in _atom_site.fract_x). Throws "Read Error" (const char*) when
  // the block gives no atoms; progress goes to the log.
  TCrystal(CifFile* file, int block);
  // A literal null with a count is an empty atom array, not a CIF file.
  TCrystal(std::nullptr_t, int count) : TCrystal(static_cast<TAtom*>(nullptr), static_cast<long>(count)) {}
  TCrystal(const TCrystal&) = delete;
  TCrystal& operator=(const TCrystal&) = delete;
  ~TCrystal() override;
  TObject* Copy() override { return new TCrystal(this); }
  // From the residue names of the PDB records it keeps (DA, DC, DG, DT, A, C,
  // G, U), not from its atoms: the same for one copy of an entry or its cell.
  bool HoldsNucleotides() const override;

  // The crystal's own microscope: that of the structure file it was read from,
  // else the default one. The diffraction patterns made for the crystal use it.
  const TMicroscope& Microscope() const { return crystalMicroscope; }
  // Also puts it into the crystal's structure record (made from the defaults
  // when the crystal has none), so that saving a structure file writes it.
  void SetMicroscope(const TMicroscope& m);
  // Opens the crystal in a new crystal window (see DisplayCrystal); true when
  // the window took it over.
  bool Display();
  bool IsDeletedWithList() override { return false; }

  // Puts the fields back to their defaults without allocating (cell 4, 4, 4 with
  // the angles 90 in degrees, counts 0, arrays detached; numSymops and spaceGroup
  // untouched; viewExtent 20, 20, 1).
  void initialize();

  // True when a, b, c are positive and finite and the angles close a cell; the
  // reason otherwise.
  bool HasValidCell(QString* reason = nullptr) const;

  // Cell-dependent quantities.
  void SetReciprocalSpace();
  void UpdateUnitCellParameters();
  void SetTMatrix();
  void SetSMatrix();
  void SetTransformationMatrix(TVector& zone);

  // Lattice-vector geometry (lattice components in x, y, z).
  void RecipToRlVector(TVector& g, TVector& r);
  void RlToRecipVector(TVector& r, TVector& g);
  double LengthOfRecipVector(TVector& g);
  double LengthOfRealVector(TVector& r);
  double ReciprocalDotProduct(TVector& g1, TVector& g2);
  double RealDotProduct(TVector& r1, TVector& r2);
  double AngleBetweenReflections(TVector& g1, TVector& g2);  // degrees
  TVector xyzVector(TVector& r);
  double distance(TAtom* atom1, TAtom* atom2);
  bool CalculateRealZoneFromReciprocal(TVector& g);

  // Space groups.
  void SetSpacegroup(short number, bool secondSetting);
  // Builds the operators of the group (secondSetting as stored); does not expand.
  void AssembleSpacegroup(short number);
  // Builds the operators from one table line; returns numSymops.
  short GenerateSpcgrp(char* line);
  void TransformGenerator(TMatrix* g);
  // Decodes the operator texts into symops (after an edit of symopTexts).
  void DecodeSymopTexts();

  // Symmetry expansion, atom types and view atoms.
  void ApplySymmops();
  // Ends the deposited model: the operators fill the unit cell (symmetry mates,
  // every atom moved into the cell) and the view shows one cell. False, and
  // nothing changed, when the crystal was not a deposited model.
  bool PackUnitCell();
  // 1.01 times the smallest distance between two unit-cell atoms (10000 for
  // fewer than two), worked out on first use after each expansion and kept in
  // nearestAtomDistance.
  float NearestAtomDistance();
  bool NotInAtomList(long basisIndex, long count);
  bool Equivalent(TAtom* atoms, const char* symbol, double x, double y, double z, double debyeWaller, int count);
  void SetAtomTypes();
  // The same for atoms already numbered in order (true: only the lists of types are made).
  void SetAtomTypes(bool numbered);
  // Numbered atoms whose types ascend along them, with where each run of one
  // type begins (as a record in crystal order gives them): the atoms are not
  // read to find the runs. Runs that cannot be those of the atoms are found anew.
  void SetAtomTypes(const std::vector<long>& typeRunStarts);
  void SortAtomsByElement();
  void SortAtomsByType();
  // Sets the block and makes room for its drawable atoms: exactly the atoms of
  // the closed block (ClosedBlockAtomCount), not cells x (cell atoms + face
  // atoms), which holds every cell's far-face copies and is over three times
  // too large for big blocks.
  void CreateView(short na, short nb, short nc);
  // Drawable atoms of the closed na x nb x nc block of the current cell atoms.
  int64_t ClosedBlockAtomCount(short na, short nb, short nc) const;
  void UpdateViewAtoms();
  void SetCenter();
  void Invalidate() override;
  void Update();
  void update(TCrystal* other);
  void UpdateAtomStyles() override;
  void SizeAtoms(bool smaller);
  void WriteInfo(const char* text);
  // The unit-cell capacity rule: one slot per basis atom and operator, the most
  // the expansion can make.
  long CellCapacityFor(long basisCount) const;
  // Replaces the basis by count copies of the given atoms (fractional positions).
  void SetBasisAtoms(const TAtom* atoms, long count);

  // Reciprocal-lattice vector search and the cross-section mapping.
  bool FindShortestGVector(TVector& zone, TVector& g);
  bool FindPerpendicularGVectors(TVector& zone, TVector& g1, TVector& g2);
  FPoint ConvertFromCrossSectionToViewPoint(FPoint p);
  FPoint ConvertFromViewToCrossSectionPoint(FPoint p);

  // Lifecycle helpers.
  void ConvertUnitCellToMonoClinic();
  void ClearAtomClipboard();
  void AddAtomToClipboard(TAtom* atom);
  void PrintAtomClipboard();
  bool IsAtomClipboardEmpty();
  QList<TAtom*>* GetAtomsFromClipboard();
  QList<TAtom*>* PasteAtomsFromClipboard();
  TListArray<TCoordinationShape>::Node* AddCoordinationShape(TCoordinationShape* shape);
  static void ClearCoordinationShapeList(TListArray<TCoordinationShape>* list);
  // Shows "Assertion Failure in TCrystal. We ran out of memory" when p is null
  // and returns false; the program goes on.
  bool Assert(void* p);

  // Mouse presses, double clicks, keys and context menus, offered to the crystal
  // before its drawing area and window act (true: handled, repaint and stop).
  bool mousePressEvent(QMouseEvent* event, int tool) override;
  bool mouseDoubleClickEvent(QMouseEvent* event, int tool) override;
  bool mouseMoveEvent(QMouseEvent*, int) override { return false; }
  bool keyPressEvent(QKeyEvent* event) override;
  bool contextMenuEvent(QContextMenuEvent* event) override;
  // The frontmost screen atom whose disc holds the point (moved onto it), or null.
  SAtom* GetAtom(QPoint& p);
  // Marks one drawn copy of an atom; nothing here (a view that marks atoms
  // overrides it).
  virtual void HiliteAtom(TAtom*, QPoint) {}
  // Hands every copy of a unit-cell atom (fractional position) in the displayed
  // block, far-face copies included, with its pixel point to HiliteAtom; in the
  // order the block's screen atoms are made. Nothing in the cross-section view.
  void ShowSelectedAtom(TAtom* atom);
  // Stores in the atom the unrounded screen position (x, y pixels, z depth) of
  // the fractional point (x, y, z) at the given scale; perspective is not used.
  void SelectThisAtom(float x, float y, float z, float perspective, float viewScale, TAtom* atom);
  void RotateToNearestMajorZone();
  using TCrystalObject::SetMagnification;
  // Magnification times factor about a screen point, which stays put.
  void SetMagnification(QPoint p, double factor);
  void ChangeMagnification(double factor) override;
  // A click as a view point, or snapped to an atom of the current layer: the
  // atom's index, -1 when snapping finds none; 1 for a free point.
  int GetCrossSectionClick(QPoint* point, FPoint3D* viewPoint, QPoint*, SAtom* atom, bool snap, bool);

  // Measuring and inquiring with the ruler, angle, line and question-mark tools.
  void MeasureDistance(QPoint const& p, bool option) override;
  void MeasureAngle(QPoint const& p, bool option) override;
  void connectAtoms(QPoint const& p, bool shift) override;
  void Inquire(QPoint const& p, bool option) override;

  // 3D selections applied to the screen atoms (a null selection means all atoms
  // where allowed; the cut, dim and draw operations need one).
  void selectAllAtoms(T3DSelection* selection);
  void deselectAllAtoms();
  void createTagGroupFromSelectedAtoms(T3DSelection* selection);
  void CutAtoms(T3DSelection* selection, bool inside);
  void dimAtomsInside(T3DSelection* selection, bool dim);
  void dimAtomsOutside(T3DSelection* selection, bool dim);
  void drawAtomsInside(T3DSelection* selection, bool draw);
  void drawAtomsOutside(T3DSelection* selection, bool draw);
  void resetVisibility();

  // The crystal's own cross-section view: a W x H slab one repeat of the zone
  // axis deep replaces the screen atoms (displayMode 1).
  void CreateXtalXSection(TVector zone, float width, float height);
  void SetXtalToXSection(TVector& zone, TVector& g, TMatrix& M, TVector& X, TVector& Y);
  void SetFieldOfViewAxes(TVector& zone, TMatrix& M);
  void CreateCrossSectionViewAtoms();
  // out = (S^-1 T)^T h: the Cartesian vector h a* + k b* + l c* (no 2 pi).
  void RecipToCartVector(TVector& h, TVector& out);
  float crossSectionCellRange[6] = {0, 0, 0, 0, 0, 0};  // lowest a, b, c cell, then highest
  double crossSectionOffset[3] = {0, 0, 0};  // slab coordinates of the fractional origin
  FRect slabScreenRect;

  // Saving. Each writer goes through a temporary file that replaces the target
  // only when complete: a failed save keeps the old file, tells the user and
  // returns false. The paths are adjusted in place to the suffix written.
  void Save() override;                 // SaveToOwnFile
  void SaveAs(QString& path) override;  // SaveAsStructureFile
  // Picks the writer by the suffix of the crystal's own file (".at", ".cif",
  // ".xyz"); any other suffix is refused with a message.
  bool SaveToOwnFile();
  bool SaveAsStructureFile(QString& path);
  bool SaveAsCIFFile(QString& path);
  bool SaveAsXYZFile(QString& path);
  bool SaveViewAsXYZFile(QString& path);
  // PDB: a crystal read from a PDB file writes its structure brought up to date
  // (refused with a message when its atoms no longer match the records); any
  // other crystal writes its unit cell in P1.
  bool UpdatePDBStructure(PDBStructure* pdb);
  bool savePDBStructure(const QString& path);
  bool saveToPDBFIle(const QString& path);

  // Bonds.
  void CreateBonds() override;
  void CreateBondsMeanwhile(const std::function<void()>& whileAwaited) override;
  void SortBonds() override;
  // Bonds, then rings, bases, sugars, pairs and strands anew (crystal/DnaAnalysisHooks.h).
  void AnalyseDNAstructure();

  // Coordination polyhedra: a tetrahedron or octahedron round every unit-cell
  // atom with exactly four (not coplanar) or six bonded neighbours of one partner
  // element, handed on to the screen atoms, one prototype per kind in
  // coordinationShapes. Runs once while the list holds shapes; "No Valid Polyhedra
  // found for the structure" goes to the window's info (the log) when none is found.
  void FindCoordinationSites();
  // Adds shapes only for element pairs without a prototype (yellow tetrahedra,
  // red octahedra); silent.
  void FindNewCoordinationSites();
  // Copies each prototype's colour, opacity and visibility to the atoms' shapes.
  void UpdatePolyhedraStyles();

  // Merging a paste: the pasted atoms join the unit-cell records (positions
  // wrapped into the cell), so they are kept by every later Update and written
  // with the cell content in P1; the view is rebuilt.
  void MergePasteBuffer() override;
  // Projects the paste-buffer screen atoms as the view's own atoms.
  void SetPasteBufferScreenPositions() override;

  // Unit-cell view atoms (the drawing side's part of the crystal).
  virtual void CreateUnitCellViewAtoms();
  int ViewAtomCount() override;
  int CalculateNumFaceAtoms();
  void SetUCellFaces();
  void AddViewAtom(double x, double y, double z, double perspective, double scale, long index, double radius,
                   RGBColorF* color);
  void ConvertFromRelativeABCCoordinatesToXYZCoordinates(TVector& p) override;
  void ConvertFromXYZCoordinatesToRelativeABCCoordinates(TVector& p) override;
  // The point forms are the base's: they go through the vector forms above.
  using TCrystalObject::ConvertFromRelativeABCCoordinatesToXYZCoordinates;
  using TCrystalObject::ConvertFromXYZCoordinatesToRelativeABCCoordinates;
  void ConvertFromCrystalObjectABCToXYZVector(TVector& v) override;
  void ConvertFromXYZToCrystalObjectABCVector(TVector& v) override;

  // ---- the view: state, projection and drawing (TCrystalView*.cpp, TCrystalGL*.cpp)
  // (A, B, C) of the plane A x + B y + C z = 1 through the first three screen
  // vertices of the lattice plane; refreshed at every paint.
  double planeScreenCoefficients[3] = {0, 0, 0};
  bool baseGroupsInFront = false;  // DNA base groups painted over the atoms (2D)
  using TCrystalObject::Draw;
  using TCrystalObject::DrawAtom;
  // Stores the rectangle and refits the whole view down the zone axis.
  void SetDisplayRect(QRect& r);
  // A resize: refits the scale and recomputes the screen atoms.
  void UpdateDisplayRect(QRect& r);
  void SetWindow(QWidget* w) override;
  void SetScale();
  void SetScale(float width, float height);
  void ResetView();
  // New zone axis; the caller refits (SetScale) and calls UpdateViewAtoms.
  void SetViewingDirection(TVector& v);
  // The lattice direction along view z, snapped to indices up to 20.
  TVector ViewingDirection();
  void GetDisplayDimensions(float& x, float& y, float& z);
  // Converts the pan between pixels (2D) and Angstrom (OpenGL).
  void setUseOpenGL(bool on);
  void Shift(short dx, short dy) override;
  void PanView(float dx, float dy);
  bool InObject(QPoint& p) override;
  // The atom under p, nearest the viewer first; on a hit p moves onto it.
  bool findAtom(QPoint& p, SAtom* result);
  // M = (T R)^T with the present rotation, then the centre.
  void RebuildViewMatrix();
  // Screen point of a fractional position (rounded, y flipped).
  void VectorToPoint(TVector f, double& x, double& y);
  // Unrounded, unflipped screen positions from the stored view positions.
  void SetScreenPositions();
  // Centre of the block in the view frame, M (na/2, nb/2, nc/2), single precision in x, y.
  FPoint3D BlockCentre();
  // The OpenGL centre: block centre minus the pan.
  FPoint3D GLCentre();
  void ConvertFromCrystalObjectXYZToViewVector(TVector& v) override;
  void ConvertFromViewToCrystalObjectXYZVector(TVector& v) override;
  FPoint3D ConvertFromCrystalObjectXYZToViewPoint(FPoint3D& p) { return ConvertFromCrystalObjectToViewPoint(p); }
  FPoint3D ConvertFromViewToCrystalObjectXYZPoint(FPoint3D& p) { return ConvertFromViewToCrystalObjectPoint(p); }
  FPoint3D ConvertAngstromFromCrystalObjectXYZToViewPoint(FPoint3D& r);
  FPoint3D ConvertAngstromFromViewPointToCrystalObjectXYZ(FPoint3D& q);

  // 2D drawing.
  void Draw(QPainter& painter) override;
  void Draw() override { TObject::Draw(); }
  void DrawUnitCell(QPainter& painter);
  void DrawShape(QPainter& painter) override;
  void DrawShape(QWidget*) override {}
  void DrawOrigin(QPainter& painter);
  void DrawPlane(QPainter& painter);
  void DrawZoneAxis(QPainter& painter);
  void DrawReciprocalLatticeOnOpenGL(QPainter& painter);
  // Records the 2D drawing into a picture file; false when it cannot be written.
  void CreatePicture() override;
  bool CreatePicture(const QString& path);
  // The zone-axis label of the present view.
  QString ZoneAxisText();
  // Unit-cell box faces.
  void SortFaces();
  bool IsFaceVisible(const UCellFace& face) { return face.normal[2] > 0; }
  void DrawFace(QPainter& painter, const UCellFace& face);
  void DrawVisibleUCellFaces(QPainter& painter);
  void DrawInvisibleUCellFaces(QPainter& painter);

  // OpenGL drawing (inside the GL widget's paint; Angstrom about the GL centre).
  void Draw(QWidget* widget) override;
  void DrawUnitCell(QWidget* widget);
  void DrawBonds() override;
  void DrawWireframe();
  void DrawPlane();
  void DrawUnitCellOutline();
  void DrawOrigin(QWidget* widget);
  void DrawZoneAxis(QWidget* widget);
  void DrawAtom(SAtom* atom);

  // Supercell of na x nb x nc cells (of the packed cell for a deposited model),
  // and the cell scaled by three factors about its centre; both leave P1 with
  // a one-cell view. Counts below 1 and factors not above 0 are refused with a
  // message (false), the crystal untouched.
  bool Extend(short na, short nb, short nc);
  bool ChangeBoundingVolume(float* factors);

  // The lattice plane (planeHKL) cut out of the displayed block: through the
  // block centre, or moved 0.1 A along its normal.
  void CreatePlane();
  void IncreasePlaneDistance();
  void DecreasePlaneDistance();

  // The closed unit cell in Cartesian A about the cell centre, for the surface
  // displays; each start is followed by an end.
  void startSurfaceDetection();
  void endSurfaceDetection();
  void getMaxUnitCellXYZValues(float& x, float& y, float& z);
  double atomicValueAtPosition(float x, float y, float z);
  std::unique_ptr<TAtom[]> surfaceAtoms;
  int surfaceAtomCount = 0;
  int surfaceAtomCapacity = 0;
  float surfaceRadius = 0;

  // Random displacements: every basis atom (keepCell or P1: in place; else the
  // block becomes the cell first), or the atoms on one side of a 3D selection
  // or of a 2D selection one by one, keeping the minimum distance from those
  // handled before.
  using TCrystalObject::RandomizeAtoms;
  void RandomizeAtoms(RandomizeData& data, bool keepCell);
  void RandomizeAtoms(RandomizeData& data, T3DSelection* selection) override;
  void RandomizeAtomsInVolume(RandomizeData& data, TSelectionVolume* selection);
  void RandomizeAtoms(RandomizeData& data, TSelection* selection) override;
  void RandomizeAtomsInArea(RandomizeData& data, TSelectionArea* selection);

  // The cell cut along c into slice files base + "%d.at".
  void SliceUnitCell();
  bool getNumberOfSlices(int& count);
  void SetPercentWindowSize(float fraction);

  // A new unit cell drawn on the view with three clicks: origin, a-end, b-end;
  // c stands normal to the view as deep as the view. Clicks snap to atoms
  // unless option is held (then constrainClicks decides); shift is not read.
  // Points are view coordinates (the frame of the screen atoms' view
  // positions). The third click gathers the cell (SetUnitCellAtoms).
  void DefineUCell(QPoint& p, bool option, bool shift) override;
  // The screen atoms inside the defined cell become its atoms (fractional in
  // it, far faces left out) and a crystal made from it is opened
  // (TCrystal::Display); "Unit Cell contains no atoms" when none is inside.
  void SetUnitCellAtoms();

  // Connector records of a structure file's "Annotations" section.
  void addAnnotations(QString text);

  // DNA and ring group overlays: the 2D form with the painter of a paint, the
  // OpenGL form inside a GL paint. Each draws copies of its list's groups.
  void DrawRingGroups(QPainter& painter);
  void DrawRingGroups();
  void DrawBasePairs(QPainter& painter);
  void DrawBasePairs();
  void DrawBaseGroups(QPainter& painter);
  void DrawBaseGroups();
  void DrawFuranoseRings(QPainter& painter);
  void DrawFuranoseRings();
  void DrawBackBones(QPainter& painter);
  void DrawBackBones();

  // Display rotation: D = D x R, the view matrix (T x D)^T rebuilt, the screen
  // atoms recomputed; all but the vector form write "Crystal [uvw] = [...]" into
  // the info text. Angles in degrees; the key and drag forms turn half a degree
  // per unit and keep a cross-section view's frame (D alone, no recentring).
  void Rotate(QMouseEvent* event) override;
  void Rotate(short dx, short dy, bool aboutZ) override;
  void Rotate(double angle, TypeRotAxis axis) override;
  void Rotate(TVector& axis, double angle) override;
  TMatrix UpdateRotatedView(bool keepCrossSectionFrame);
  bool FormatViewingDirection(const TMatrix& combined, char* text, int size);
  void WriteViewingDirection(const TMatrix& combined);
  void TurnByDrag(short dx, short dy);

  // A movie of the crystal turning about the axis in `frames` equal steps of a
  // full turn, recorded in one blocking loop from its window's pictures
  // (crystal/TCrystalMovie.cpp). A recorder that cannot start is reported with
  // "Video Export Failed".
  void CreateMovie(QString path, TypeRotAxis axis, int frames);
  // Set while CreateMovie records; a second recording is refused meanwhile.
  static inline bool renderingVideo_ = false;

 private:
  TMicroscope crystalMicroscope;  // kept in step with structureRecord by SetMicroscope
  void ResetInfoText();
  // Where the constructors part ways inside CompleteFromSource.
  enum CompletionVariant : int {
    kTypeInSourceOrder = 1,  // types numbered as the atoms come (else by element first)
    kComputedCosines = 2,    // no exact 0 and 1 for right angles
    kIdentityRotation = 4,   // the display starts unrotated
    kStartsModified = 8,     // closing the new window asks to save
    kNoBonds = 16,           // no bonds built here
    kTypedByElement = 32,    // atoms already by element then type, types numbered along them
  };
  // The shared end of the constructors (typing, operators, expansion, cell,
  // view, flags, info text, bonds), with CompletionVariant bits.
  // typeRunStarts: with kTypedByElement, where the runs of one type begin (may be null).
  void CompleteFromSource(int variant, const std::vector<long>* typeRunStarts = nullptr);
  // The list of types (the first atom of each run), their numbers and symbols.
  void MakeTypeLists(const std::vector<long>& firstOfRun);
  // The structure-file constructor's work; a deposited model keeps its atoms
  // as the record gives them (see asDeposited).
  void BuildFromRecord(TStrandelDataRec* record, bool deposited);
  // The start of a constructor that fills everything itself: the default
  // crystal's arrays go, the fields are reset, a fresh operator array waits.
  void StartFromNothing();
  // Cell, basis (known elements only) and operator texts of a structure record.
  void TakeStructureRecord(const UnitCell& cell, const QList<AtomSite>& sites,
                           const QList<SymmetryOperation>& operations, int spaceGroupNumber);
  // The walk of both polyhedron searches; onlyNewPairs picks the second's rules.
  void SearchCoordinationShapes(bool onlyNewPairs);
  // Copies record shapes to screen atoms without one; true when any record has one.
  bool ShareCoordinationShapesWithScreenAtoms();
  void ReleaseOwned();
  // Cosines, sines and volume of the cell from its edges and angles, then the
  // reciprocal cell; the zone axis is left alone.
  void SetCellTrigonometry();
  bool cellMessageShown = false;
  bool nearestAtomDistanceKnown = false;
};

// True when the angle between gA1 and gA2 in crystal A and between gB1 and gB2 in
// crystal B differ by less than 0.1 degree.
bool PossibleOrientationRelationship(TCrystal* A, TVector& gA1, TVector& gA2, TCrystal* B, TVector& gB1,
                                     TVector& gB2);

// Numbers the atom types of an array (same symbol pointer and exactly the same
// Debye-Waller factor share a type, from 1 in order of first appearance) and
// returns their number; does not sort. count must be at least 1 (0 gives 0).
int setAtomTypes(TAtom* atoms, int count);
// Sorts an atom array by atomType, ascending.
void SortAtoms(TAtom* atoms, int count);
// Sorts vectors by their keys, ascending, moving keys and vectors together.
void SortVectors(TVector* vectors, float* keys, int count);
// Snaps *value to 0 or to limit when it lies within 1e-4 (relative) of either.
void checkBoundary(float* value, float limit);
// The repeat distance of the zone [uvw] in Angstrom, in single precision (the
// cosines and the sum rounded before the root); 0 for the zero vector.
float ZoneRepeatDistance(const TCrystal& crystal, const TVector& zone);
// The cells a slab W x H x D overlaps (x 0..W, y -H/2..H/2, z 0..D; M^T takes
// it to fractional coordinates), one cell more each way: the lowest a, b, c
// cell index, then the highest, whole numbers.
void SlabCellRange(const TMatrix& M, float W, float H, float D, float range[6]);
// A Catmull-Rom curve through the points, samples points per segment.
QList<FPoint3D> smoothCurve(QList<FPoint3D>& points, int samples);
// Euclidean distance (sum of squares in double, root in float).
float distance(FPoint3D& p, FPoint3D& q);

// Sorts atoms in place by ascending z (Shell sort, gaps n/2 ... 1).
void sortOnAscendingZ(TAtom* atoms, int count);
// Proposed number of slices along c of atoms sorted by z: c over the widest gap.
int ProposedSliceCount(const TAtom* sorted, int count, double c);
// Writes one slice file (space group 1, "x,y,z", the microscope's block);
// false when the file cannot be written. Angles in degrees.
class TMicroscope;
bool WriteSliceFile(const QString& path, TAtom* atoms, int count, int types, const double cell[6],
                    const TMicroscope& microscope);

