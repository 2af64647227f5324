// TCrystal: construction, copy and destruction, the conversion of the displayed
// block into one P1 cell, the atom clipboard, coordination polyhedra of the
// crystal, and the process-wide objects of the crystal model.

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/TObjectWindow.h"
#include "core/ElementTables.h"
#include "core/Numerics.h"
#include "core/TCoordinateMapper.h"
#include "core/TCoordinationShape.h"
#include "core/TPlane.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TMicroscope.h"
#include "formats/AtomData.h"
#include "formats/TCrystalInfo.h"
#include "formats/TStrandelDataRec.h"

// ---- process-wide objects (constructed before main, destroyed at exit)

TMicroscope gGlobalMicroscope;
TMicroscope gPreferenceMicroscope;

namespace {

// The element-data list is emptied at exit. The handler is registered when the
// first crystal is made, after the list itself was constructed: registered
// during static initialisation it could run after the list's destructor (the
// order of construction across files is not fixed) and touch a dead list.
void RegisterAtomDataListCleanup() {
  // The comma expression registers the handler and then yields true; a local static is initialised
  // once, so later crystals do not register it again.
  static const bool registered = (std::atexit(DeleteAtomDataList), true);
  (void)registered;
}

// The static is built on first use, so it is ready even for a caller that runs before main. It
// holds atoms by value, so a clipped atom outlives the crystal it came from.
std::vector<TAtom>& ProcessAtomClipboard() {
  static std::vector<TAtom> clipboard;
  return clipboard;
}

// strncpy writes no terminator when the text fills the buffer, hence the explicit zero. The size
// must be at least 1; a null text gives an empty string.
void CopyText(char* dest, size_t size, const char* text) {
  std::strncpy(dest, text ? text : "", size - 1);
  dest[size - 1] = 0;
}

}  // namespace

TAtomClipboardHolder::~TAtomClipboardHolder() = default;

// ---- the process-wide atom clipboard

void ClearAtomClipboard() { ProcessAtomClipboard().clear(); }

void AddAtomToClipboard(TAtom* atom) {
  if (atom) ProcessAtomClipboard().push_back(*atom);
}

bool IsAtomClipboardEmpty() { return ProcessAtomClipboard().empty(); }

// Returns null for an empty clipboard. Otherwise the caller owns both the list and the new atoms
// in it; the clipboard keeps its own, so the same atoms can be pasted again.
QList<TAtom*>* PasteAtomsFromClipboard() {
  if (ProcessAtomClipboard().empty()) return nullptr;
  auto* list = new QList<TAtom*>;
  for (const TAtom& atom : ProcessAtomClipboard()) list->append(new TAtom(atom));
  return list;
}

void PrintAtomClipboard() {
  if (ProcessAtomClipboard().empty()) {
    Report("Atom clipboard is empty\n");
    return;
  }
  Report("\nContent of Atom Clipboard:\n");
  for (const TAtom& atom : ProcessAtomClipboard()) {
    char line[160];
    std::snprintf(line, sizeof line, "Atom %s%s at %.4f, %.4f, %.4f\n", atom.symbol ? atom.symbol : "?", atom.name,
                  atom.x, atom.y, atom.z);
    Report(line);
  }
}

// ---- construction

void TCrystal::initialize() {
  // Assigns just the TCrystalDefaults part of the object, so members declared outside that base
  // keep the values they have.
  static_cast<TCrystalDefaults&>(*this) = TCrystalDefaults();
  std::copy(kStartViewExtent, kStartViewExtent + 3, viewExtent);
}

void TCrystal::ResetInfoText() {
  char text[2 * TObjectInfo::kTextSize];  // SetText keeps the first 255 characters
  // The zone indices are narrowed to 16 bits before printing, so a value outside -32768 to 32767
  // would show wrapped.
  std::snprintf(text, sizeof text, "Crystal %s Zone = [%d,%d,%d]", name, int(int16_t(zoneAxis.x)),
                int(int16_t(zoneAxis.y)), int(int16_t(zoneAxis.z)));
  if (info) info->SetText(text);
  else SetInfo(new TCrystalInfo(text));
}

// Builds a complete crystal of one atom in P1. The order matters: the basis atom and the identity
// operator come first, then the cell frames, then the expansion into viewAtoms, and last the view
// made from those.
TCrystal::TCrystal() : TCrystalObject() {
  RegisterAtomDataListCleanup();
  initialize();
  displayRect = QRect(0, 0, 750, 620);
  viewExtent[0] = viewExtent[1] = viewExtent[2] = 4;
  atomSizeFactor = 0.5f;
  objectType = FourCC("crys");
  for (auto& text : symopTexts) text[0] = 0;

  basisAtoms = std::make_unique<TAtom[]>(1);
  basisAtoms[0].symbol = ElementSymbol(basisAtoms[0].atomicNumber);
  SetCovalentRadiusAndColor(&basisAtoms[0]);
  numBasisAtoms = numCellAtoms = 1;
  numAtoms = 1;

  // Room for the full kMaxSymops is taken at once, though one operator is in use, so the array
  // need not grow when the number of operators does.
  symops = std::make_unique<TMatrix[]>(kMaxSymops);
  numSymops = 1;
  spaceGroup = 1;
  CopyText(symopTexts[0], kSymopTextSize, "x,y,z");
  // The matrix is decoded from the text, so the two forms of the operator agree.
  DecodeGeneralSymop(symopTexts[0], &symops[0]);

  // The angles become radians and the frames are built before the expansion,
  // which measures distances in them.
  DegreeToRad(&alpha);
  DegreeToRad(&beta);
  DegreeToRad(&gamma);
  disRotMatrix = TMatrix();
  // These are the exact values for right angles; std::cos of pi/2 in double precision gives about
  // 6e-17 instead of 0. With them the cell volume is the plain product of the three lengths.
  cosAlpha = cosBeta = cosGamma = 0;
  sinAlpha = sinBeta = sinGamma = 1;
  volume = a * b * c;
  SetReciprocalSpace();
  SetTMatrix();
  SetSMatrix();

  SetAtomTypes();
  // The capacity is worked out from the basis count and the array allocated before ApplySymmops,
  // which expands the basis into it.
  cellAtomCapacity = CellCapacityFor(numBasisAtoms);
  viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(cellAtomCapacity));
  ApplySymmops();

  unitCellFaces = std::make_unique<UCellFace[]>(kUnitCellFaces);
  CreateView(na, nb, nc);
  displayWidth = static_cast<short>(displayRect.width());
  displayHeight = static_cast<short>(displayRect.height());
  magnification = 1.0;
  SetTransformationMatrix(zoneAxis);
  CreateUnitCellViewAtoms();

  spaceGroupChanged = true;
  modified = true;
  // The name is set before the info text, which contains it.
  SetName("");
  ResetInfoText();
}

// Makes a deep copy: arrays, shapes, plane and records are duplicated, so either crystal can be
// destroyed first. A null source leaves the defaults with no basis, operators or atoms allocated.
TCrystal::TCrystal(TCrystal* source) : TCrystalObject(source) {
  RegisterAtomDataListCleanup();
  initialize();
  objectType = FourCC("crys");
  for (auto& text : symopTexts) text[0] = 0;
  if (!source) return;

  secondSetting = source->secondSetting;
  hexagonalAxes = source->hexagonalAxes;
  asDeposited = source->asDeposited;
  hasSettingTransform = source->hasSettingTransform;
  centrosymmetric = source->centrosymmetric;
  showPlane = source->showPlane;
  hideAtomsInside = source->hideAtomsInside;
  hideAtomsOutside = source->hideAtomsOutside;
  planeHKL = source->planeHKL;
  // The clamp keeps the vertex count within the fixed planeVertices array, whatever the source
  // holds.
  planeVertexCount = std::clamp<short>(source->planeVertexCount, 0, kMaxPlaneVertices);
  std::copy(source->planeVertices, source->planeVertices + kMaxPlaneVertices, planeVertices);
  planeOpacity = source->planeOpacity;
  planeColor = source->planeColor;
  planeDistance = source->planeDistance;
  useOpenGL = source->useOpenGL;
  zoneAxis = source->zoneAxis;
  a = source->a;
  b = source->b;
  c = source->c;
  alpha = source->alpha;
  beta = source->beta;
  gamma = source->gamma;
  volume = source->volume;
  cosAlpha = source->cosAlpha;
  cosBeta = source->cosBeta;
  cosGamma = source->cosGamma;
  sinAlpha = source->sinAlpha;
  sinBeta = source->sinBeta;
  sinGamma = source->sinGamma;
  aStar = source->aStar;
  bStar = source->bStar;
  cStar = source->cStar;
  alphaStar = source->alphaStar;
  betaStar = source->betaStar;
  gammaStar = source->gammaStar;
  sinAlphaStar = source->sinAlphaStar;
  cosAlphaStar = source->cosAlphaStar;
  cosBetaStar = source->cosBetaStar;
  sinBetaStar = source->sinBetaStar;
  cosGammaStar = source->cosGammaStar;
  sinGammaStar = source->sinGammaStar;
  recipVolume = source->recipVolume;
  na = source->na;
  nb = source->nb;
  nc = source->nc;
  displayMode = source->displayMode;
  windowFraction = source->windowFraction;
  std::copy(source->fieldOfView, source->fieldOfView + 6, fieldOfView);
  drawOrigin = source->drawOrigin;
  numFaceAtoms = source->numFaceAtoms;
  spaceGroup = source->spaceGroup;
  numBasisAtoms = std::max(0L, source->numBasisAtoms);
  numCellAtoms = source->numCellAtoms;
  numAtoms = source->numAtoms;
  // A count outside 1 to kMaxSymops falls back to 1, so the loop that copies and decodes the
  // operators stays inside both arrays.
  numSymops = (source->numSymops >= 1 && source->numSymops <= kMaxSymops) ? source->numSymops : 1;
  crossSectionOrigin = source->crossSectionOrigin;
  tMatrix = source->tMatrix;
  metricTensor = source->metricTensor;
  settingMatrix = source->settingMatrix;
  settingOrigin = source->settingOrigin;

  magnification = source->magnification;
  displayRect = source->displayRect;
  displayWidth = source->displayWidth;
  displayHeight = source->displayHeight;
  std::copy(source->viewExtent, source->viewExtent + 3, viewExtent);
  atomSizeFactor = source->atomSizeFactor;
  scale = source->scale;
  viewOrigin = source->viewOrigin;
  fieldOfViewRect = source->fieldOfViewRect;
  abcToXYZMatrix = source->abcToXYZMatrix;
  disRotMatrix = source->disRotMatrix;
  modelView = source->modelView;
  rotationAngleX = source->rotationAngleX;
  rotationAngleY = source->rotationAngleY;
  showPolyhedra = source->showPolyhedra;
  showBonds = source->showBonds;
  drawUnitCellOutline = source->drawUnitCellOutline;

  // Cleared here and set again further down, once the shapes themselves have been duplicated.
  hasCoordinationShapes = false;
  drawZoneAxis = true;
  atomsSelected = false;
  viewAtomsEdited = false;
  nextTagGroup = 1;

  // The copy keeps the source's microscope and the structure-file values it
  // was read with, so its patterns and a structure file saved from it agree.
  crystalMicroscope = source->crystalMicroscope;
  if (source->structureRecord) {
    structureRecord = std::make_unique<TStrandelDataRec>();
    structureRecord->CopySettingsFrom(*source->structureRecord);
  }
  if (source->plane) plane = std::make_unique<TPlane>(source->plane.get());
  if (source->pdbStructure) pdbStructure = std::make_unique<PDBStructure>(*source->pdbStructure);
  cifDescription = source->cifDescription;
  unitCellFaces = std::make_unique<UCellFace[]>(kUnitCellFaces);

  // Without a basis array in the source the count becomes 0, so the count and the pointer agree
  // for the code that follows.
  if (numBasisAtoms > 0 && source->basisAtoms) {
    basisAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(numBasisAtoms));
    for (long i = 0; i < numBasisAtoms; ++i) {
      basisAtoms[i] = source->basisAtoms[i];
      // Selected or hidden states belong to the source's display, so the copied basis starts out
      // normal.
      basisAtoms[i].drawingState = kDrawNormal;
    }
  } else {
    numBasisAtoms = 0;
  }

  symops = std::make_unique<TMatrix[]>(kMaxSymops);
  for (int k = 0; k < numSymops; ++k) {
    std::memcpy(symopTexts[k], source->symopTexts[k], kSymopTextSize);
    // memcpy takes the source bytes as they are, so the terminator is forced before the text is
    // decoded.
    symopTexts[k][kSymopTextSize - 1] = 0;
    DecodeGeneralSymop(symopTexts[k], &symops[k]);
  }

  // The larger of the two counts is used: the loop below must fit the source's atoms, and a later
  // expansion must fit what the basis can produce.
  cellAtomCapacity = std::max<long>(numCellAtoms, CellCapacityFor(numBasisAtoms));
  // A source that claims more atoms than its array holds, or has no array, gives no cell atoms;
  // the copy loop would otherwise read past its end.
  if (numCellAtoms > source->cellAtomCapacity || !source->viewAtoms) numCellAtoms = numAtoms = 0;
  if (cellAtomCapacity > 0) {
    viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(cellAtomCapacity));
    for (long i = 0; i < numCellAtoms; ++i) {
      viewAtoms[i] = source->viewAtoms[i];
      // Each atom gets a duplicate of its shape, so no shape is shared between the two crystals.
      if (source->viewAtoms[i].coordinationShape)
        viewAtoms[i].coordinationShape = std::make_unique<TCoordinationShape>(source->viewAtoms[i].coordinationShape.get());
    }
  }

  // Screen atoms: as many slotCount as the source block needs, filled below.
  int64_t slotCount = std::max<int64_t>(ClosedBlockAtomCount(na, nb, nc), source->screenAtomCount);
  // screenAtomSlots is an int, so a larger block gets no array here instead of a truncated slot
  // count.
  if (slotCount > 0 && slotCount <= INT32_MAX) {
    screenAtoms = std::make_unique<SAtom[]>(static_cast<size_t>(slotCount));
    screenAtomSlots = static_cast<int>(slotCount);
  }
  // The slots are the room available and the count the part in use; nothing is in use yet.
  screenAtomCount = 0;

  // Atom types; with more than one type the basis is sorted by element, then type.
  if (basisAtoms && numBasisAtoms > 0) {
    // The count is limited because setAtomTypes is handed an int while the basis count is a long.
    int types = setAtomTypes(basisAtoms.get(), static_cast<int>(std::min<long>(numBasisAtoms, INT32_MAX)));
    if (types > 1) {
      SortAtomsByElement();
      SortAtomsByType();
    }
    SetAtomTypes();
  }

  SetName(source->name);
  ResetInfoText();
  // ResetInfoText has just made sure that an info object exists; the source's own text then
  // replaces the generated line.
  if (source->info) info->SetText(source->info->text);
  viewDirection = zoneAxis;

  if (source->bondsCreated) {
    bondList.CopyFrom(source->bondList);
    bondsCreated = true;
  }
  if (source->hasCoordinationShapes) {
    long n = source->coordinationShapes.GetCount();
    for (long k = 0; k < n; ++k)
      if (TCoordinationShape* shape = source->coordinationShapes.GetItem(k)) AddCoordinationShape(shape);
    hasCoordinationShapes = true;
  }
  // A copy starts unmodified and with the source's space-group state.
  modified = false;
  spaceGroupChanged = source->spaceGroupChanged;

  // Comes last because the screen atoms are made from the counts, slots, matrices and view atoms
  // set up above.
  CreateUnitCellViewAtoms();
}

// Resetting an empty pointer does nothing, so a second call is harmless. The view and screen atoms
// are not named here; their own smart pointers free them with the object.
void TCrystal::ReleaseOwned() {
  basisAtoms.reset();
  symops.reset();
  recipLattice.reset();
  plane.reset();
  definedUnitCell.reset();
  unitCellFaces.reset();
  pdbStructure.reset();
  ClearCoordinationShapeList(&coordinationShapes);
}

TCrystal::~TCrystal() { ReleaseOwned(); }

// Reports a null pointer and returns false but does not stop the program, so the caller must test
// the result before using the pointer.
bool TCrystal::Assert(void* p) {
  if (p) return true;
  PutMessage("Assertion Failure in TCrystal. We ran out of memory");
  return false;
}

// ---- coordination polyhedra of the crystal

TListArray<TCoordinationShape>::Node* TCrystal::AddCoordinationShape(TCoordinationShape* shape) {
  if (!shape) return nullptr;
  // The list owns a duplicate and the caller keeps its shape. hasCoordinationShapes is not touched
  // here; the copy constructor sets it after its loop.
  coordinationShapes.Add(new TCoordinationShape(shape));
  return coordinationShapes.last;
}

void TCrystal::ClearCoordinationShapeList(TListArray<TCoordinationShape>* list) {
  if (list) list->Clear();  // deletes every shape and node, from the last backwards
}

// ---- P1 conversion

void TCrystal::ConvertUnitCellToMonoClinic() {
  // A P1 cell with cut or edited atoms is converted too: returning with the flag
  // set or cleared would lose the edits in the next file written.
  if (spaceGroup == 1 && !viewAtomsEdited) return;
  // Zero or negative block counts are taken as 1, since they multiply the cell lengths and later
  // serve as divisors.
  const short blockA = std::max<short>(na, 1), blockB = std::max<short>(nb, 1), blockC = std::max<short>(nc, 1);
  a *= blockA;
  b *= blockB;
  c *= blockC;
  const float A = static_cast<float>(a), B = static_cast<float>(b), C = static_cast<float>(c);
  spaceGroup = 1;
  // The flag can be cleared because the loop below carries the edited screen atoms into the new
  // basis.
  viewAtomsEdited = false;

  // The atoms are gathered by value first, because the screen, view and basis arrays are all
  // replaced further down.
  std::vector<TAtom> kept;
  kept.reserve(static_cast<size_t>(std::max(screenAtomCount, 0)));
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    const SAtom& s = screenAtoms[i];
    // The state is tested on the screen atom and on the atom inside it, as either may carry the
    // mark. Hidden atoms are thus left out of the new basis for good.
    if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut || s.atom.drawingState == kDrawHidden || s.atom.drawingState == kDrawCut) continue;
    // A cut or deleted atom keeps its negative occupancy whatever state it shows.
    if (!(s.atom.occupancy > 0)) continue;
    // Positions go from fractions of the old cell to lengths along the new one. With a = 4 and na
    // = 2, A is 8: an atom at x = 1.5 gives X = 6 and is stored as 0.75, while one at x = 2 gives
    // X = 8, the far face, and is dropped as a copy of the atom at 0.
    float X = static_cast<float>(s.atom.x) * A / blockA;
    float Y = static_cast<float>(s.atom.y) * B / blockB;
    float Z = static_cast<float>(s.atom.z) * C / blockC;
    // Far-face copies close a packed block; a deposited model has none.
    if (!asDeposited && (std::fabs(X - A) < 0.01f || std::fabs(Y - B) < 0.01f || std::fabs(Z - C) < 0.01f)) continue;
    TAtom atom(s.atom);
    atom.x = X / A;
    atom.y = Y / B;
    atom.z = Z / C;
    atom.drawingState = kDrawNormal;
    kept.push_back(atom);
  }
  basisAtoms.reset();
  numBasisAtoms = static_cast<long>(kept.size());
  if (numBasisAtoms > 0) {
    basisAtoms = std::make_unique<TAtom[]>(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) basisAtoms[k] = kept[k];
  }
  if (!symops) symops = std::make_unique<TMatrix[]>(kMaxSymops);
  // The kept atoms already include the symmetry images, so the identity is the one operator left;
  // applying the old ones again would duplicate atoms.
  symops[0] = TMatrix();
  CopyText(symopTexts[0], kSymopTextSize, "x,y,z");
  numSymops = 1;
  // These flags describe the setting of the old space group and no longer hold for the P1 cell.
  secondSetting = hexagonalAxes = hasSettingTransform = centrosymmetric = false;

  SetAtomTypes();
  cellAtomCapacity = CellCapacityFor(numBasisAtoms);
  // The expansion measures the nearest distance in the frame of the new cell.
  SetTMatrix();
  screenAtoms.reset();  // the screen atoms name records of the old array
  screenAtomCount = 0;
  screenAtomSlots = 0;
  // Inquire stores a pointer into the screen atom array here, so it must go together with that
  // array.
  inquiredAtom = nullptr;
  viewAtoms.reset(cellAtomCapacity > 0 ? new TAtom[static_cast<size_t>(cellAtomCapacity)] : nullptr);
  ApplySymmops();

  // The block is now folded into the cell lengths, so a single new cell covers the same volume as
  // the old block.
  na = nb = nc = 1;
  SetCellTrigonometry();
  CreateView(1, 1, 1);
  SetTMatrix();
  SetSMatrix();
  CreateUnitCellViewAtoms();

  // The current rotation is applied to the frame of the new cell, so the crystal keeps its
  // orientation on screen.
  TMatrix product = tMatrix * disRotMatrix;
  TransposeMatrix(product, abcToXYZMatrix);
  SetCenter();
  UpdateViewAtoms();

  modified = true;
  // The reciprocal lattice belonged to the old cell and must not be used with the new one.
  recipLattice.reset();

  if (siteBrowser) {
    // The browser lists the old atoms: a visible one is made anew in its place.
    bool visible = siteBrowser->isVisible();
    // The geometry is read before the browser is deleted, so the new one can open in the same
    // place.
    QRect geometry = siteBrowser->geometry();
    DeleteSiteBrowser();
    if (visible) {
      ShowSiteBrowser();
      if (siteBrowser) siteBrowser->setGeometry(geometry);
    }
  }
}

// ---- the crystal's atom clipboard

namespace {
// Gives null for no window, for a window of another kind, or for one without a clipboard; the
// methods below then use the process-wide clipboard.
TAtomClipboardHolder* WindowClipboard(QWidget* window) {
  if (!window) return nullptr;
  if (WindowKindOf(window) != FourCC("CryW")) return nullptr;
  return dynamic_cast<TAtomClipboardHolder*>(window);
}
}  // namespace

void TCrystal::ClearAtomClipboard() {
  // Crystals in a crystal window use that window's clipboard, while the others share one. The ::
  // on the fallback is needed: the member has the same name, and without it the method would call
  // itself.
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) holder->clearAtomClipboard();
  else ::ClearAtomClipboard();
}

void TCrystal::AddAtomToClipboard(TAtom* atom) {
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) holder->addAtomToClipboard(atom);
  else ::AddAtomToClipboard(atom);
}

void TCrystal::PrintAtomClipboard() {
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) holder->printAtomClipboard();
  else ::PrintAtomClipboard();
}

bool TCrystal::IsAtomClipboardEmpty() {
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) return holder->isAtomClipboardEmpty();
  return ::IsAtomClipboardEmpty();
}

QList<TAtom*>* TCrystal::GetAtomsFromClipboard() {
  // On the process-wide path the result is null for an empty clipboard, and otherwise a list of
  // new atoms that the caller must delete.
  if (TAtomClipboardHolder* holder = WindowClipboard(window)) return holder->getAtomsFromClipboard();
  return ::PasteAtomsFromClipboard();
}

QList<TAtom*>* TCrystal::PasteAtomsFromClipboard() { return GetAtomsFromClipboard(); }

// ---- small free functions

QList<FPoint3D> smoothCurve(QList<FPoint3D>& points, int samples) {
  QList<FPoint3D> curve;
  const int n = static_cast<int>(points.size());
  // A curve needs at least one segment and one sample; otherwise the result is an empty list, not
  // a null or an error.
  if (n < 2 || samples <= 0) return curve;
  for (int j = 0; j + 1 < n; ++j) {
    // At either end the missing neighbour is replaced by the end point itself, so the first and
    // last segments use the same formula as the inner ones.
    const FPoint3D& p0 = points[j == 0 ? 0 : j - 1];
    const FPoint3D& p1 = points[j];
    const FPoint3D& p2 = points[j + 1];
    const FPoint3D& p3 = points[std::min(j + 2, n - 1)];
    for (int k = 0; k < samples; ++k) {
      // t runs from 0 up to but not including 1, so a joint is not emitted twice and the last
      // point itself is not emitted. Four points with 10 samples give 3 * 10 = 30 points.
      float t = static_cast<float>(k) / static_cast<float>(samples);
      float t2 = t * t, t3 = t2 * t;
      auto blend = [&](double q0, double q1, double q2, double q3) {
        // A Catmull-Rom blend: it gives q1 at t = 0 and approaches q2 as t nears 1, so the curve
        // passes through the points. For 0, 0, 1, 1 at t = 0.5 it gives 0.5 * (0.5 + 0.75 - 0.25)
        // = 0.5.
        return 0.5 * (2 * q1 + (q2 - q0) * t + (2 * q0 - 5 * q1 + 4 * q2 - q3) * t2 + (-q0 + 3 * q1 - 3 * q2 + q3) * t3);
      };
      curve.append(FPoint3D(blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y), blend(p0.z, p1.z, p2.z, p3.z)));
    }
  }
  return curve;
}

// The differences and squares are formed in double precision; just the sum is rounded to float for
// the root.
float distance(FPoint3D& p, FPoint3D& q) {
  double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
}
