#pragma once
// TCrystalObject: the common base of the three atom-bearing document objects,
// TCrystal (crystal/TCrystal.h), TInterface and TCrossSection. It holds what they
// share: the drawable screen atoms and the atom records behind them, the depth
// layers, the selection, the paste buffer, the overlay objects, the bond
// definitions, the DNA display groups, the display settings, the matrices, scale
// and offsets that map object coordinates to the screen, and the object's name
// and file. Its virtual operations are the hooks that windows, drawing areas and
// mouse tools call without knowing which of the three kinds they hold; most are
// empty here and filled in by the derived classes. Kind code "crob" (a crystal
// puts "crys" in its place).
//
// Three atom levels: the derived class's own atoms (a crystal's basis), the atom
// records `viewAtoms` (a crystal's unit-cell atoms), and the drawable
// `screenAtoms`, each naming its record by `viewIndex`.
//
// Everything runs on the GUI thread.

#include <cmath>

#include <QFileInfo>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Geometry.h"
#include "core/TAtom.h"
#include "core/TCommander.h"
#include "core/TMatrix.h"
#include "core/TCrystalCoordinates.h"
#include "core/TObject.h"
#include "core/TObjectList.h"
#include "core/TShape.h"
#include "core/TVector.h"
#include "crystal/AtomConnectorStyle.h"
#include "crystal/DnaAnalysisHooks.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/TBondList.h"
#include "crystal/TDNAStructure.h"
#include "formats/TStrandelDataRec.h"

class QPainter;
class TCrystalObject;
class QWidget;
class TSelection;
class T3DSelection;
struct RandomizeData;
class TSpriteCache;

// One depth layer of a cross-section view: first and last screen-atom index,
// lower and upper depth, next node.
// The screen rectangle of a slab W wide and H high drawn at `scale` about the
// screen point (cx, cy), its sides cut to whole pixels.
inline FRect SlabScreenRect(int cx, int cy, float scale, float W, float H) {
  FRect r;
  r.top = std::trunc(cy + scale * H / 2);
  r.left = std::trunc(cx - scale * W / 2);
  r.bottom = std::trunc(cy - scale * H / 2);
  r.right = std::trunc(cx + scale * W / 2);
  return r;
}

struct DepthLayer {
  int firstIndex = 0;
  int lastIndex = 0;
  float lowerDepth = 0;
  float upperDepth = 0;
  std::unique_ptr<DepthLayer> next;
};

// The window that shows a crystal object makes the two modeless windows the
// object opens (bonds dialog, site browser); the crystal window implements this.
// Under any other window the object opens neither.
class TCrystalDialogMaker {
 public:
  virtual ~TCrystalDialogMaker() = default;
  virtual QWidget* createBondsDialog(TCrystalObject* object) = 0;
  virtual QWidget* createSiteBrowser(TCrystalObject* object) = 0;
};

// Bond radius in Angstrom of element z (1 .. 92; 1.2 outside), as the bond
// perception uses it.
float BondRadius(int z);

class TCrystalObject : public TObject, public TListener, public TCrystalCoordinates {
 public:
  // Bond thickness of new bond definitions.
  static float mBondThickness;
  static constexpr int kNameSize = 256;       // 255 characters and the NUL
  static constexpr int kTypeSymbolSize = 8;   // atom-type symbol texts

  int interfaceAtomSetMode = 0;  // written by the interface's atom-set operations
  QPointer<QWidget> bondsDialog;  // owned; made by the first editBonds
  float rotationAngleX = 0, rotationAngleY = 0;  // degrees, remainder after whole turns
  bool showPolyhedra = false;
  AtomConnectorStyle connectorStyle;
  bool isDNA = false;  // the name contains "DNA" in any case, or HoldsNucleotides (SetName)
  bool drawBackbones = false, drawFuranoseRings = false, drawBasePairConnections = false;
  bool drawBaseGroups = false, drawBaseGroupsAsTubes = false;
  FRect fieldOfViewRect;  // top 0, left 0, bottom 1, right 1
  std::unique_ptr<TAtom[]> viewAtoms;  // the records behind the screen atoms
  double rotationCenter[3] = {0, 0, 0};
  TVector rotationVector, previousRotationVector;
  int lastMouseX = 0, lastMouseY = 0;
  TDNAStructure dnaStructure;
  QList<int> selectedAtoms;
  QList<TAtom*>* pasteBuffer = nullptr;              // owned list of owned atoms
  QList<SAtom*>* pasteBufferScreenAtoms = nullptr;   // owned list of owned screen atoms
  std::unique_ptr<TStrandelDataRec> structureRecord;
  std::unique_ptr<TObjectList> objectList;           // overlay objects
  QStringList layerNames;
  std::unique_ptr<TShape> shape;  // bounding shape
  int shapeDisplayMode = 0;  // 0 none, 1 shape, 2 atoms and shape, 3 dual, 4 atoms and dual
  QPointer<QWidget> siteBrowser;  // owned; made by the first ShowSiteBrowser
  int modelView = 0;    // 0 ball and stick, 1 wireframe, 2 space filling
  int latticeView = 0;  // 0 real, 1 reciprocal, 2 both
  short displayWidth = 0, displayHeight = 0;  // pixels
  float viewShift[3] = {0, 0, 0};  // pan in pixels
  float scale = 0;  // pixels per Angstrom; set by the derived class
  TVector viewOrigin;  // screen position of the object's origin
  int distanceClickCount = 0, angleClickCount = 0, planeClickCount = 0;
  FPoint measureClickPoints[3];
  bool shadedBalls = true;
  bool showBonds = false;
  bool drawUnitCellOutline = true;
  bool drawLabels = false;
  bool constrainClicks = false;
  bool drawBondsNotInVisibleLayer = false;
  bool outlineAtomsNotInLayer = true;
  bool layersOutdated = false;
  short currentLayer = -1;  // -1 = all layers
  short layerCount = 0;
  std::unique_ptr<DepthLayer> layerList;  // ascending depth
  std::unique_ptr<TAtomList> atomTypes;  // one atom per atom type
  short atomTypeCount = 0;
  std::unique_ptr<short[]> atomTypeNumbers;                    // atomic number per type
  std::unique_ptr<char[][kTypeSymbolSize]> atomTypeSymbols;    // symbol per type
  char name[kNameSize];
  QFileInfo fileInfo;
  bool hasFile = false;
  bool bondsCreated = false;
  float atomSizeFactor = 0.5f;
  TBondList bondList;
  QList<TRingGroup> ringGroups;
  QList<TDnaBasePairGroup> basePairGroups;
  QList<TDnaBackboneGroup> backboneGroups;
  QList<TDnaBaseGroup> baseGroups;
  QList<TDnaFuranoseGroup> furanoseGroups;
  DnaAnalysisCacheGuard dnaAnalysisCacheGuard{this};  // drops the cached analysis with the object
  QRect displayRect;  // (0, 0, width - 1, height - 1); null until a window is set
  float nearestAtomDistance = 10000.0f;
  SAtom measureAtoms[3];
  SAtom* inquiredAtom = nullptr;  // one of screenAtoms
  int screenAtomCapacity = 0;
  float lightSource[3] = {1, 1, 3};
  static constexpr float kStartViewExtent[3] = {20, 20, 1};
  float viewExtent[3] = {kStartViewExtent[0], kStartViewExtent[1], kStartViewExtent[2]};  // Angstrom
  float depthRange[2] = {0, 0};
  int screenAtomCount = 0;
  std::unique_ptr<SAtom[]> screenAtoms;  // sorted by ascending depth
  TMatrix abcToXYZMatrix;  // relative (a, b, c) -> Cartesian
  TMatrix disRotMatrix;    // display rotation

  TCrystalObject();
  // Copies display settings, atom types and shape of the source; everything
  // else starts empty (no atoms, no selection, no overlay objects, no name).
  explicit TCrystalObject(TCrystalObject* source);
  TCrystalObject(const TCrystalObject&) = delete;
  ~TCrystalObject() override;
  // Copies only viewExtent, displayWidth/Height and interfaceAtomSetMode and
  // leaves this object with no screen atoms; derived classes copy the rest.
  TCrystalObject& operator=(const TCrystalObject& other);

  // TObject
  void Draw(QPainter&) override {}
  void Draw(QWidget*) override {}
  void Draw() override {}
  void SetWindow(QWidget* window) override;
  double GetMagnification() override { return magnification; }

  // Hooks of the three kinds (empty unless stated).
  virtual void UpdateAtomStyles() {}
  virtual void editBonds();  // CreateBonds when the list is empty, then the bonds dialog
  virtual void DrawShape(QPainter&) {}
  virtual void DrawShape(QWidget*) {}
  virtual void MeasureDistance(QPoint const&, bool) {}
  virtual void MeasureAngle(QPoint const&, bool) {}
  virtual void MeasurePlane(QPoint const&, bool) {}
  virtual void Inquire(QPoint const&, bool) {}
  virtual void connectAtoms(QPoint const&, bool) {}
  virtual void Print() {}
  virtual void DefineUCell(QPoint&, bool, bool) {}
  virtual void Save() {}
  virtual void SaveAs(QString&) {}
  virtual void clearSelectedAtomList();
  virtual void AddToSelectedAtomList(int index) { selectedAtoms.append(index); }
  virtual void MergePasteBuffer();

  // The sixteen coordinate conversions. The vector forms change their argument;
  // the point forms return a new point (taken with t = 0).
  virtual FPoint3D ConvertFromCrystalObjectToViewPoint(FPoint3D p);
  virtual FPoint3D ConvertFromViewToCrystalObjectPoint(FPoint3D p);
  virtual void ConvertFromCrystalObjectXYZToViewVector(TVector& v);
  virtual void ConvertFromViewToCrystalObjectXYZVector(TVector& v);
  FPoint3D ConvertFromCrystalObjectABCToViewPoint(FPoint3D p) override;
  virtual FPoint3D ConvertFromViewToCrystalObjectABCPoint(FPoint3D p);
  void ConvertFromCrystalObjectABCToViewVector(TVector& v) override;
  virtual void ConvertFromViewToCrystalObjectABCVector(TVector& v);
  void ConvertFromCrystalObjectABCToXYZVector(TVector& v) override;
  virtual void ConvertFromXYZToCrystalObjectABCVector(TVector& v);
  FPoint3D ConvertFromCrystalObjectABCToXYZPoint(FPoint3D p) override;
  virtual FPoint3D ConvertFromXYZToCrystalObjectABCPoint(FPoint3D p);
  void ConvertFromRelativeABCCoordinatesToXYZCoordinates(TVector& v) override;
  virtual void ConvertFromXYZCoordinatesToRelativeABCCoordinates(TVector& v);
  virtual FPoint3D ConvertFromRelativeABCCoordinatesToXYZCoordinates(FPoint3D p);
  virtual FPoint3D ConvertFromXYZCoordinatesToRelativeABCCoordinates(FPoint3D p);

  virtual void RandomizeAtoms(RandomizeData&, TSelection*) {}
  virtual void RandomizeAtoms(RandomizeData&, T3DSelection*) {}
  virtual float GetMinimumViewDepth() { return depthRange[0] - 2.0f; }
  virtual float GetMaximumViewDepth() { return depthRange[1] + 2.0f; }
  virtual float GetViewDepth() { return viewExtent[2]; }
  virtual void DrawBonds() {}
  virtual void CreateBonds() {}
  // CreateBonds; where bonds started ahead are awaited, `whileAwaited` runs on
  // this thread first (work of its own that needs no bonds).
  virtual void CreateBondsMeanwhile(const std::function<void()>& whileAwaited) {
    (void)whileAwaited;
    CreateBonds();
  }
  virtual void SortBonds() {}
  virtual void MovePasteBuffer(float, float) {}
  virtual void SortPasteBufferAtoms();
  virtual void SetPasteBufferScreenAtoms();
  virtual void UpdatePasteBufferScreenAtoms() {}
  virtual void SetPasteBufferScreenPositions() {}
  virtual void DrawPasteBuffer(QPainter&);
  virtual void CreatePicture() {}
  // The 2D drawing: screen atoms back to front, each first drawing its bonds and
  // cell edges to the atoms drawn before it, then its ball, polyhedron and label.
  virtual void Draw2DScreenBalls(QPainter&);
  // A plain ball in the square (x - r, y - r) to (x + r, y + r).
  virtual void DrawAtom(QPainter&, int x, int y, int r, RGBColorF* colour);
  // One ball in the look of its drawing state, its polyhedron and its label.
  virtual void DrawAtom(QPainter&, SAtom* atom);
  // The look of an atom outside the shown layer.
  virtual void DrawAtomOutline(QPainter&, SAtom* atom);
  // The bonds from screen atom index to the atoms before it.
  virtual void DoDrawBond(QPainter&, short atomicNumber, long index);
  // The cyan cell edges from screen atom index to the corner atoms before it.
  virtual void DoDrawUnitCellOutline(QPainter&, long index);
  void drawLine(QPainter&, short x1, short y1, short x2, short y2);
  void drawCross(QPainter&, short x, short y);  // two 8-pixel lines
  void drawCross(QPainter&, FPoint p);           // ends truncated
  // Red, green and blue / 65535 and alpha 1.
  void rgbColorToFcolor(RGBColorF& colour, float* out);
  void RGBFillColor(RGBColorF& colour, QPainter&);    // sets the pen colour
  void RGBStrokeColor(RGBColorF& colour, QPainter&);  // sets the pen colour
  // Number of records of viewAtoms in use, the bound of a screen atom's viewIndex:
  // here one per screen atom; a crystal has its unit-cell atoms.
  virtual int ViewAtomCount() { return viewAtoms ? screenAtomCount : 0; }

  // Entry `index` of viewAtoms; null out of range. Screen atoms write their drawing
  // state and colour through to it (SAtom::SetDrawingState, SAtom::setColor).
  TAtom* ViewAtom(int index) override;
  QWidget* OwnerWindow() override { return window; }

  // Shows "Assertion Failure in TCrystalObject" when p is null and returns
  // false (the program goes on; unsaved work is never lost); true otherwise.
  bool AssertValid(void* p);

  // Latin-1, at most 255 characters; sets isDNA and drawUnitCellOutline.
  void SetName(QString text);
  void SetName(char const* text);
  // True when the structure's own records name nucleotide residues (a PDB
  // entry of DNA or RNA, whatever its file is called); a bare object has none.
  virtual bool HoldsNucleotides() const { return false; }
  // Whether the DNA analysis is offered: isDNA, or nucleotide records that
  // came after the name was set.
  bool IsDNAStructure() const { return isDNA || HoldsNucleotides(); }

  // Overlay objects (connectors, measurements, planes).
  void AddObject(TObject* object);
  void RemoveObject(TObject* object);
  void RemoveObject(int index);
  void RemoveAllObjects();
  void DeleteSelectedObjects();
  void DrawObjects(QPainter& painter);
  void DrawObjects(QWidget* widget);

  // Selection, paste buffer and depth layers.
  void addAtomToSelection(SAtom* atom);
  void ResetAtomsInSelection();
  void CreatePasteBufferScreenAtomList();
  void ClearPasteBuffer();
  void ClearPasteBufferScreenAtomList();
  void CreateLayers(float);
  void SetLayer(long layer);
  void DeleteLayers();
  // Copies of the selected screen atoms (their own positions) go on the atom
  // clipboard in screen-atom order, and the atoms are deselected; cut leaves
  // them cut (state 7) instead.
  void copySelectedAtoms();
  void cutSelectedAtoms();
  // Fills the paste buffer from the atom clipboard (emptied first, and left empty
  // with an empty clipboard) and places it through the three virtual hooks.
  // TCrystal's clipboard getter of the same name hides it there.
  void PasteAtomsFromClipboard();
  // The paste-buffer atoms to the log.
  void PrintPasteBuffer();
  // True when the point lies on the square of a paste-buffer screen atom.
  bool InPasteBuffer(QPoint p);
  // After an atom was added: renews the first layer and the start of the second.
  void UpdateAtomsInLayer();

  void ShowSiteBrowser();
  // Deletes the site browser (if any).
  void DeleteSiteBrowser();
  // After the atoms the browser lists were rebuilt: a visible browser is made
  // anew in the same place, a hidden one is only deleted.
  void RenewSiteBrowser();
  // Deletes the bonds dialog (if any).
  void DeleteBondsDialog();
  // Screen radius = trunc(radius x scale x atomSizeFactor), factor in float.
  void UpdateAtomSize();
  // Sorts screenAtoms by ascending depth (viewZ). Atoms of equal depth keep
  // their order; inquiredAtom follows its atom. `inOrder`: the caller saw the
  // depths already in order, so nothing moves.
  void SortScreenAtoms(bool inOrder = false);
  // disRotMatrix = disRotMatrix x rotation (angle in radians).
  void SetDisRotMatrix(TypeRotAxis axis, float angle);
  void SetDisRotMatrix(TVector axis, float angle);

  // Bond perception: one definition per pair of elements and distance window,
  // derived from atoms in relative (a, b, c) coordinates converted with
  // ConvertFromRelativeABCCoordinatesToXYZCoordinates; each atom is also paired
  // with the periodic images of the others (shifts of -1, 0, 1 cells). A null
  // array or a count below 1 gives an empty list. Uses a cell list, so its cost
  // grows linearly with the number of atoms.
  QList<TBondData> createBonds(TAtom* atoms, int count);

  // Calls visit(i, k, definition) once for every pair of screen atoms i > k whose
  // view positions are bonded by a drawn definition (minimum x 0.995 <= d <=
  // maximum x 1.005), skipping hidden, cut and empty atoms; linear in the number
  // of screen atoms. Returns the number of pairs visited.
  // What the search reads of the screen atoms, which does not depend on the
  // bonds, may be read beforehand (PrepareScreenBondInputs) and handed in, as
  // long as the screen atoms do not change in between.
  struct ScreenBondInputs {
    const void* atoms = nullptr;  // the screen atoms, state and numbering read
    int count = 0;
    const void* state = nullptr;
    const void* serials = nullptr;
    size_t serialCount = 0;
    long projection = -1;  // the projections made so far when read (-1: never read)
    bool numbered = false;  // numbered 0 .. count - 1, positions as the cell gives them
    bool gathered = false;  // the members below were gathered
    uint64_t fingerprint = 0;
    double metric[6] = {};
    std::vector<int> where;
    std::vector<int> members;
    std::vector<int> views;
    std::vector<int16_t> elements;
    std::vector<double> xyz;
  };
  long ForEachScreenBond(const std::function<void(int, int, const TBondData&)>& visit,
                         ScreenBondInputs* prepared = nullptr);
  // Read on the cores that work started beside this thread has left free.
  void PrepareScreenBondInputs(ScreenBondInputs& inputs);
  // The pairs ForEachScreenBond visits, in its order (by the later atom), each
  // as (later, earlier, its definition's place in `drawn`); with no list, only
  // their number. Returns their number.
  long ScreenBondPairs(std::vector<screenbonds::Pair>* pairs, std::vector<TBondData>& drawn,
                       ScreenBondInputs* prepared = nullptr);

  // The DNA and ring perception (dna/); each returns a new list that the caller
  // puts in place of the matching list.
  QList<TRingGroup> createRingGroups(TAtom* atoms, int count);
  QList<TDnaBaseGroup> createDNABaseGroups(TAtom* atoms, int count);
  QList<TDnaFuranoseGroup> createDNAFuranoseGroups(TAtom* atoms, int count);
  QList<TDnaBasePairGroup> createDNABasePairGroups(TAtom* atoms, int count);
  QList<TDnaBackboneGroup> createDNABackboneGroups(TAtom* atoms, int count);
  void invalidateDNAAnalysisCache();

 protected:
  void FreeLayerList();
  // Puts screen atom `index` at `depth` (atoms come in depth order) into the
  // last layer, or into a new one where it lies 0.05 A or more past that
  // layer's start; `tail` is the last layer (null before the first atom).
  void AddToDepthLayers(DepthLayer*& tail, int index, float depth);
  // Names the layers after "All Layers" and leaves none chosen, up to date.
  void NameDepthLayers();
  // The screen atom's record in viewAtoms, or its own atom when out of range.
  TAtom* RecordOf(SAtom& s) {
    const int count = paintRecords >= 0 ? paintRecords : ViewAtomCount();
    return (viewAtoms && s.viewIndex >= 0 && s.viewIndex < count) ? &viewAtoms[s.viewIndex] : &s.atom;
  }
  // While the 2D walk paints: the view-atom count it read once (else -1), and
  // whether the painter's pen is known to be black (DrawAtom says so when it
  // leaves it black), so that the walk skips setting what is already set.
  int paintRecords = -1;
  bool penKnownBlack = false;
  void DrawShapeOf(QPainter& painter, SAtom& s, bool onlyWhenShown);
  // The two half cylinders of one bond, d the view-space distance.
  void DrawBondHalves(QPainter& painter, SAtom& si, SAtom& sk, float thickness, double d);
  // Each screen atom's bonds to the atoms before it, found once through the
  // cell list: atom i's partners are partner[first[i]] .. partner[first[i + 1] - 1].
  struct EarlierBonds {
    std::vector<int> first, partner;
    std::vector<float> thickness;
    bool empty() const { return partner.empty(); }
  };
  void CollectEarlierBonds(EarlierBonds& out);
  // The sprites of the paint in progress (null outside one): repeated balls
  // and bond halves are copied instead of painted again.
  TSpriteCache* sprites = nullptr;

 private:
  // The layer shown (currentLayer), or null for all.
  const DepthLayer* ShownLayer() const;
  // Not cut, hidden only with polyhedra shown, fully visible.
  bool IsDrawable(SAtom& s);
  // The cyan edge between two corner atoms one cell step apart.
  void DrawCellEdge(QPainter& painter, SAtom& si, SAtom& sk);
};

class TVolume;
// A point, or every corner of a volume, taken from the crystal object's own
// coordinates into its view and back; without a crystal object they stay.
FPoint3D CrystalObjectToView(TCrystalObject* crystal, FPoint3D p);
FPoint3D ViewToCrystalObject(TCrystalObject* crystal, FPoint3D p);
void CrystalObjectToView(TCrystalObject* crystal, TVolume* v);
void ViewToCrystalObject(TCrystalObject* crystal, TVolume* v);

// m = m x R(axis, angle), angle in radians; R is the elementary turn about the
// screen x, y or z axis; any other axis leaves m unchanged.
void SetDisplayRotationMatrix(TMatrix& m, TypeRotAxis axis, float angle);
