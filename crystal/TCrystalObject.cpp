/*
 * Keeps the display state of one crystal and turns its atoms into things that can be drawn, picked
 * and edited. Atoms live in two arrays: viewAtoms holds the stored records, screenAtoms the drawn
 * ones, and a screen atom finds its record through viewIndex. Points pass from cell to Cartesian
 * coordinates through abcToXYZMatrix, and the XYZ view forms then apply the display rotation,
 * scale, pan and origin. Depth sorting moves the screen atoms, so depth layers, which store index
 * ranges into that array, have to be built after the sort. Pasted atoms wait in a buffer of their
 * own until a merge appends them to both arrays.
 */
#include "crystal/TCrystalObject.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "core/TVolume.h"
#include "core/TObjectList.h"
#include "core/Numerics.h"
#include "core/TCoordinationShape.h"
#include "core/TShape.h"
#include "core/UserMessages.h"
#include "crystal/BondPerception.h"
#include "crystal/DepthOrder.h"
#include "crystal/ScreenBondCache.h"

float TCrystalObject::mBondThickness = 0.25f;

namespace {

// Bounded copy of a C string into a fixed field (always NUL-terminated).
void CopyBounded(char* dest, size_t size, const char* text) {
  // A zero size must stop here: there is no room even for the terminator, and size - 1 below would
  // wrap to a huge length.
  if (!dest || size == 0) return;
  dest[0] = 0;
  if (!text) return;
  // Stopping at size - 1 keeps one byte for the terminator: with size 4, "Carbon" gives n = 3 and
  // is stored as "Car".
  size_t n = ::strnlen(text, size - 1);
  std::memmove(dest, text, n);
  dest[n] = 0;
}

void ClearName(char* name) { name[0] = 0; }

void ShowAndRaise(QWidget* dialog) {
  if (!dialog) return;
  dialog->show();
  dialog->activateWindow();
  dialog->raise();
}

}  // namespace

// The result points into viewAtoms, so it is good only until that array is replaced, as a merge of
// the paste buffer may do. A bad index gives null, which callers test before writing.
TAtom* TCrystalObject::ViewAtom(int index) {
  if (!viewAtoms || index < 0 || index >= ViewAtomCount()) return nullptr;
  return &viewAtoms[index];
}

// ---- construction

TCrystalObject::TCrystalObject() : TObject(), TListener(nullptr) {
  ClearName(name);
  fieldOfViewRect.top = 0;
  fieldOfViewRect.left = 0;
  fieldOfViewRect.bottom = 1;
  fieldOfViewRect.right = 1;
  shape = std::make_unique<TShape>(this);
  magnification = 1.0;
  objectType = FourCC("crob");
}

// Takes over display settings, atom types and the shape, but the body copies no atoms, layers or
// object list, and the name starts empty.
TCrystalObject::TCrystalObject(TCrystalObject* source) : TObject(static_cast<const TObject&>(*source)), TListener(nullptr) {
  ClearName(name);
  fieldOfViewRect.top = 0;
  fieldOfViewRect.left = 0;
  fieldOfViewRect.bottom = 1;
  fieldOfViewRect.right = 1;
  std::copy(source->lightSource, source->lightSource + 3, lightSource);
  scale = source->scale;
  depthRange[0] = source->depthRange[0];
  depthRange[1] = source->depthRange[1];
  latticeView = source->latticeView;
  shapeDisplayMode = source->shapeDisplayMode;
  modelView = source->modelView;
  showPolyhedra = source->showPolyhedra;
  displayRect = source->displayRect;
  connectorStyle = source->connectorStyle;
  drawBackbones = source->drawBackbones;
  drawFuranoseRings = source->drawFuranoseRings;
  drawBasePairConnections = source->drawBasePairConnections;
  drawBaseGroups = source->drawBaseGroups;
  drawBaseGroupsAsTubes = source->drawBaseGroupsAsTubes;

  atomTypeCount = source->atomTypeCount;
  // The type list and the two arrays below are duplicated, not shared, so either crystal can be
  // destroyed without affecting the other.
  if (source->atomTypes && source->atomTypes->count > 0) {
    atomTypes = std::make_unique<TAtomList>(static_cast<long>(source->atomTypes->count));
    for (int64_t i = 0; i < source->atomTypes->count; ++i) atomTypes->atoms[i] = source->atomTypes->atoms[i];
  }
  if (atomTypeCount > 0 && source->atomTypeNumbers) {
    atomTypeNumbers = std::make_unique<short[]>(atomTypeCount);
    std::copy(source->atomTypeNumbers.get(), source->atomTypeNumbers.get() + atomTypeCount, atomTypeNumbers.get());
  }
  if (atomTypeCount > 0 && source->atomTypeSymbols) {
    atomTypeSymbols = std::make_unique<char[][kTypeSymbolSize]>(atomTypeCount);
    for (int i = 0; i < atomTypeCount; ++i)
      CopyBounded(atomTypeSymbols[i], kTypeSymbolSize, source->atomTypeSymbols[i]);
  }
  shape = source->shape ? std::make_unique<TShape>(source->shape.get()) : std::make_unique<TShape>(this);
  // A shape copied from the source has to refer to this crystal from now on, since the source may
  // be gone first.
  shape->crystalObject = this;
  magnification = 1.0;
  objectType = FourCC("crob");
}

void TCrystalObject::FreeLayerList() {
  // Unlinked one by one, so a long list is not freed by deep recursion.
  while (layerList) layerList = std::move(layerList->next);
  // Count and selection are reset with the list, so no index to a freed layer remains; -1 stands
  // for all layers.
  layerCount = 0;
  currentLayer = -1;
}

TCrystalObject::~TCrystalObject() {
  // The bond cache is looked up by this object's address. An entry left behind could be found by a
  // later crystal that happens to get the same address.
  screenbonds::Drop(this);
  DropStartedBonds(this);
  FreeLayerList();  // freed whether or not a window is set, so nothing leaks
  viewAtoms.reset();
  screenAtoms.reset();
  // This points into screenAtoms, which has just been freed.
  inquiredAtom = nullptr;
  screenAtomCount = 0;
  shape.reset();
  objectList.reset();
  DeleteBondsDialog();
  DeleteSiteBrowser();
  structureRecord.reset();
  atomTypes.reset();
  atomTypeNumbers.reset();
  atomTypeSymbols.reset();
  ClearPasteBuffer();
  ClearPasteBufferScreenAtomList();
}

// Copies only the view extent, display size and selection mode. The atom arrays stay this object's
// own, but a count of zero makes loops over screen atoms find none until the count is set again.
TCrystalObject& TCrystalObject::operator=(const TCrystalObject& other) {
  if (this == &other) return *this;
  std::copy(other.viewExtent, other.viewExtent + 3, viewExtent);
  displayWidth = other.displayWidth;
  displayHeight = other.displayHeight;
  interfaceAtomSetMode = other.interfaceAtomSetMode;
  screenAtomCount = 0;
  return *this;
}

bool TCrystalObject::AssertValid(void* p) {
  if (p) return true;
  PutMessage("Assertion Failure in TCrystalObject");
  return false;
}

// ---- name

void TCrystalObject::SetName(QString text) {
  // The byte array must stay alive through the call below, because constData points into it.
  QByteArray latin = text.toLatin1();
  SetName(latin.constData());
}

void TCrystalObject::SetName(char const* text) {
  CopyBounded(name, kNameSize, text);
  // The test reads the stored name, after any cut to kNameSize, and ignores case, so "b-dna"
  // counts too. Nucleotides in the structure are enough whatever the name says, and the cell
  // outline is switched off in either case.
  isDNA = QString::fromLatin1(name).contains(QLatin1String("DNA"), Qt::CaseInsensitive) || HoldsNucleotides();
  drawUnitCellOutline = !isDNA;
}

// ---- window

void TCrystalObject::SetWindow(QWidget* w) {
  // Setting the same window again changes nothing, so a resized window does not get its new size
  // recorded through this call. A null window keeps the last known size.
  if (w == window) return;
  window = w;
  if (w) {
    int width = w->geometry().width();
    int height = w->geometry().height();
    displayRect = QRect(0, 0, width, height);  // (0, 0, width - 1, height - 1)
    displayWidth = static_cast<short>(width);
    displayHeight = static_cast<short>(height);
  }
}

// ---- object list

void TCrystalObject::AddObject(TObject* object) {
  if (!object) return;
  if (!objectList) objectList = std::make_unique<TObjectList>();
  // With no window yet, the object is added without one, and DrawObjects(QPainter&) supplies it at
  // the first drawing after a window is set.
  if (window) object->SetWindow(window);
  objectList->AddObject(object);
}

void TCrystalObject::RemoveObject(TObject* object) {
  if (!objectList || !object) return;
  // Unlinking does not delete: the object is still there afterwards and is the caller's to free,
  // as DeleteSelectedObjects does.
  objectList->UnlinkObject(object);
}

void TCrystalObject::RemoveObject(int index) {
  if (!objectList) return;
  // Position in list order (0 = the first added).
  if (TObject* object = objectList->GetListObject(index)) objectList->UnlinkObject(object);
}

void TCrystalObject::RemoveAllObjects() {
  if (objectList) objectList->RemoveAllObjects();
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    // The state is held in three places, the screen atom, its own copy of the record and the
    // stored record, and all three must agree. States other than selected and marked are left
    // alone.
    if (s.drawingState == kDrawSelected || s.drawingState == kDrawMarked) {
      s.drawingState = kDrawNormal;
      s.atom.drawingState = kDrawNormal;
      if (TAtom* record = ViewAtom(s.viewIndex)) record->drawingState = kDrawNormal;
    }
  }
}

void TCrystalObject::DeleteSelectedObjects() {
  if (!objectList) return;
  // Objects are collected first and unlinked afterwards, because unlinking during the index loop
  // would shift the positions still to be visited.
  std::vector<TObject*> doomed;
  for (int i = 0; i < objectList->count; ++i) {
    TObject* object = objectList->GetListObject(i);
    if (object && object->IsSelected()) doomed.push_back(object);
  }
  for (TObject* object : doomed) {
    objectList->UnlinkObject(object);
    delete object;
  }
}

void TCrystalObject::DrawObjects(QPainter& painter) {
  if (!objectList) return;
  for (int i = 0; i < objectList->count; ++i) {
    TObject* object = objectList->GetListObject(i);
    if (!object) continue;
    if (!object->window && window) object->SetWindow(window);
    object->Draw(painter);
  }
}

void TCrystalObject::DrawObjects(QWidget* widget) {
  if (!objectList) return;
  for (int i = 0; i < objectList->count; ++i)
    if (TObject* object = objectList->GetListObject(i)) object->Draw(widget);
}

// ---- dialogs

void TCrystalObject::editBonds() {
  // Bonds are computed on demand, so the dialog has something to list the first time it is opened.
  if (bondList.GetNumberOfBonds() == 0) CreateBonds();
  if (!bondsDialog)
    if (auto* maker = dynamic_cast<TCrystalDialogMaker*>(window)) bondsDialog = maker->createBondsDialog(this);
  ShowAndRaise(bondsDialog);
}

void TCrystalObject::ShowSiteBrowser() {
  // The window builds the browser if it implements TCrystalDialogMaker. With no window, or one of
  // another kind, the pointer stays null and ShowAndRaise does nothing.
  if (!siteBrowser)
    if (auto* maker = dynamic_cast<TCrystalDialogMaker*>(window)) siteBrowser = maker->createSiteBrowser(this);
  ShowAndRaise(siteBrowser);
}

void TCrystalObject::DeleteSiteBrowser() {
  delete siteBrowser.data();
  siteBrowser = nullptr;
}

void TCrystalObject::RenewSiteBrowser() {
  if (!siteBrowser) return;
  // Visibility and geometry have to be read before the browser is deleted. A hidden browser is
  // only dropped, and the next ShowSiteBrowser builds a new one.
  const bool visible = siteBrowser->isVisible();
  const QRect geometry = siteBrowser->geometry();
  DeleteSiteBrowser();
  if (!visible) return;
  ShowSiteBrowser();
  if (siteBrowser) siteBrowser->setGeometry(geometry);
}

void TCrystalObject::DeleteBondsDialog() {
  delete bondsDialog.data();
  bondsDialog = nullptr;
}

// ---- coordinate conversions

namespace {
// The inverse is worked out anew at each call, so there is no stored copy to refresh when a matrix
// changes. The price is one inversion per converted point.
TMatrix Inverse3(const TMatrix& m) {
  TMatrix inverse;
  InvertMatrix(m, inverse);
  return inverse;
}

// A point form: the point taken as a vector with t = 0 through the vector form.
template <class Convert>
FPoint3D ThroughVector(FPoint3D p, Convert convert) {
  TVector v(p.x, p.y, p.z, 0);
  convert(v);
  return FPoint3D(v.x, v.y, v.z);
}
}  // namespace

void TCrystalObject::ConvertFromCrystalObjectABCToXYZVector(TVector& v) { v = abcToXYZMatrix * v; }
void TCrystalObject::ConvertFromXYZToCrystalObjectABCVector(TVector& v) { v = Inverse3(abcToXYZMatrix) * v; }
// This pair does the same arithmetic as the CrystalObjectABC pair above, so both names accept the
// same cell coordinates.
void TCrystalObject::ConvertFromRelativeABCCoordinatesToXYZCoordinates(TVector& v) { v = abcToXYZMatrix * v; }
void TCrystalObject::ConvertFromXYZCoordinatesToRelativeABCCoordinates(TVector& v) {
  v = Inverse3(abcToXYZMatrix) * v;
}

FPoint3D TCrystalObject::ConvertFromCrystalObjectABCToXYZPoint(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromCrystalObjectABCToXYZVector(v); });
}

FPoint3D TCrystalObject::ConvertFromXYZToCrystalObjectABCPoint(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromXYZToCrystalObjectABCVector(v); });
}

FPoint3D TCrystalObject::ConvertFromRelativeABCCoordinatesToXYZCoordinates(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromRelativeABCCoordinatesToXYZCoordinates(v); });
}

FPoint3D TCrystalObject::ConvertFromXYZCoordinatesToRelativeABCCoordinates(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromXYZCoordinatesToRelativeABCCoordinates(v); });
}

void TCrystalObject::ConvertFromCrystalObjectABCToViewVector(TVector& v) {
  double s = scale, h = displayHeight;
  TVector u = abcToXYZMatrix * v;
  // Neither the display rotation nor the pan enters here, unlike in the XYZ form below. With scale
  // 10, origin y 50 and height 400, a Cartesian y of 5 lands at 400 - (50 + 50) = 300.
  v = TVector(s * u.x + viewOrigin.x, h - (s * u.y + viewOrigin.y), s * u.z + viewOrigin.z, u.t);
}

void TCrystalObject::ConvertFromViewToCrystalObjectABCVector(TVector& v) {
  double s = scale, h = displayHeight;
  if (s == 0) s = 1;  // no scale yet: never divide by zero
  // Undoes the steps in reverse order: a view y of 300 in a view 400 high, with origin 50 and
  // scale 10, gives (400 - 300 - 50) / 10 = 5. The incoming t is dropped and replaced by 0.
  TVector w((v.x - viewOrigin.x) / s, (h - v.y - viewOrigin.y) / s, (v.z - viewOrigin.z) / s, 0);
  v = Inverse3(abcToXYZMatrix) * w;
}

// The screen mapping of the views that keep these forms (interfaces and
// cross-sections): pan, origin and y measured down from the top. The form back
// below is its exact inverse, so a box taken to the screen and back stays put.
void TCrystalObject::ConvertFromCrystalObjectXYZToViewVector(TVector& v) {
  const double s = scale, h = displayHeight;
  const TVector r = disRotMatrix * v;
  // Pan and origin are added after rotation and scaling, so they are in view units: a rotated x of
  // 3 at scale 20, pan 15 and origin 100 gives 175. Depth takes the origin but no pan.
  v = TVector(s * r.x + viewShift[0] + viewOrigin.x, h - (s * r.y + viewShift[1] + viewOrigin.y),
              s * r.z + viewOrigin.z, r.t + viewOrigin.t);
}

void TCrystalObject::ConvertFromViewToCrystalObjectXYZVector(TVector& v) {
  double s = scale, h = displayHeight;
  if (s == 0) s = 1;
  TVector w(v.x - viewShift[0] - viewOrigin.x, h - v.y - viewShift[1] - viewOrigin.y, v.z - viewOrigin.z,
            v.t - viewOrigin.t);
  // With pan and origin already removed, the scale is divided out before the rotation is undone:
  // (175 - 15 - 100) / 20 = 3. The t component was never scaled, so it is not divided.
  v = Inverse3(disRotMatrix) * TVector(w.x / s, w.y / s, w.z / s, w.t);
}

FPoint3D TCrystalObject::ConvertFromCrystalObjectToViewPoint(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromCrystalObjectXYZToViewVector(v); });
}

FPoint3D TCrystalObject::ConvertFromViewToCrystalObjectPoint(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromViewToCrystalObjectXYZVector(v); });
}

FPoint3D TCrystalObject::ConvertFromCrystalObjectABCToViewPoint(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromCrystalObjectABCToViewVector(v); });
}

FPoint3D TCrystalObject::ConvertFromViewToCrystalObjectABCPoint(FPoint3D p) {
  return ThroughVector(p, [this](TVector& v) { ConvertFromViewToCrystalObjectABCVector(v); });
}

// ---- screen atoms

void TCrystalObject::UpdateAtomSize() {
  // Has to run again whenever the scale or the size factor changes. The cast drops the fraction:
  // with scale 20 and factor 0.5, a radius of 0.77 becomes 7.
  float f = scale * atomSizeFactor;
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i)
    screenAtoms[i].screenRadius = static_cast<int32_t>(screenAtoms[i].atom.radius * f);
}

namespace {

// Exchanges two screen atoms whole, including the polyhedron pointers of their
// records and their object parts.
void SwapScreenAtoms(SAtom& x, SAtom& y) {
  if (&x == &y) return;
  // Members are exchanged one by one, so a field added to SAtom must be added here as well, or it
  // would stay at its old position while its atom moves.
  std::swap(x.bounds, y.bounds);
  std::swap(x.region, y.region);
  std::swap(x.selected, y.selected);
  std::swap(x.info, y.info);
  // The info part keeps a pointer back to its screen atom, which has to follow the exchange.
  if (x.info) x.info->owner = &x;
  if (y.info) y.info->owner = &y;
  std::swap(x.magnification, y.magnification);
  std::swap(x.partCode, y.partCode);
  std::swap(x.sourceAtom, y.sourceAtom);
  TAtom t(x.atom);
  x.atom = y.atom;
  y.atom = t;
  std::swap(x.atom.coordinationShape, y.atom.coordinationShape);
  std::swap(x.screenX, y.screenX);
  std::swap(x.screenY, y.screenY);
  std::swap(x.screenDepth, y.screenDepth);
  std::swap(x.viewX, y.viewX);
  std::swap(x.viewY, y.viewY);
  std::swap(x.viewZ, y.viewZ);
  std::swap(x.screenRadius, y.screenRadius);
  // The index travels with its atom, so a screen atom still finds its stored record after sorting,
  // although the records themselves do not move.
  std::swap(x.viewIndex, y.viewIndex);
  std::swap(x.crystal, y.crystal);
  std::swap(x.drawingState, y.drawingState);
}

// Stable sort of n screen atoms by their depth; *tracked follows its atom.
// `carried`, when given, holds n numbers that move with the atoms.
void SortByDepth(SAtom* atoms, int n, SAtom** tracked, int32_t* carried) {
  if (!atoms || n < 2) return;
  // Each depth is read once, before anything moves. Equal neighbours count as sorted.
  std::vector<float> key(n);
  bool sorted = true;
  for (int i = 0; i < n; ++i) {
    key[i] = atoms[i].drawDepth();
    if (i > 0 && key[i] < key[i - 1]) sorted = false;
  }
  // Nothing moves in this case, so the tracked pointer and the carried numbers are already right.
  if (sorted) return;
  std::vector<int32_t> order;
  StableDepthOrder(key.data(), n, order);
  // The position is noted before the atoms move. A null pointer, or one outside this array, is
  // left unchanged.
  int trackedIndex = -1;
  if (tracked && *tracked && *tracked >= atoms && *tracked < atoms + n) trackedIndex = int(*tracked - atoms);
  // Position i receives the atom that was at order[i]: follow the cycles.
  std::vector<char> done(n, 0);
  for (int start = 0; start < n; ++start) {
    if (done[start] || order[start] == start) {
      done[start] = 1;
      continue;
    }
    // With order {2, 0, 1} and atoms A B C, exchanging 0 and 2 gives C B A, then exchanging 2 and
    // 1 gives C A B. The next source is the start again, so the cycle ends with every atom placed.
    int i = start;
    // The cycle visits the atoms in an order known in advance: fetch the atom
    // a few steps ahead while the present one is exchanged (large blocks do not
    // fit in the cache, and each step would otherwise wait for memory).
    int ahead = start;
    for (int k = 0; k < 8; ++k) ahead = order[ahead];
    while (true) {
      done[i] = 1;
      int from = order[i];
      if (from == start) break;
      const char* p = reinterpret_cast<const char*>(&atoms[ahead]);
      for (size_t offset = 0; offset < sizeof(SAtom); offset += 64) __builtin_prefetch(p + offset, 1);
      ahead = order[ahead];
      SwapScreenAtoms(atoms[i], atoms[from]);
      i = from;
    }
  }
  if (carried) {
    // The numbers are rewritten in place, so they are read from a copy: {10, 20, 30} with order
    // {2, 0, 1} becomes {30, 10, 20}.
    std::vector<int32_t> before(carried, carried + n);
    for (int i = 0; i < n; ++i) carried[i] = before[static_cast<size_t>(order[i])];
  }
  if (trackedIndex >= 0) {
    for (int i = 0; i < n; ++i)
      if (order[i] == trackedIndex) {
        *tracked = atoms + i;
        break;
      }
  }
}

}  // namespace

void TCrystalObject::SortScreenAtoms(bool inOrder) {
  int32_t* serials = nullptr;
  if (screenbonds::State* kept = screenbonds::Find(this)) {
    // Serials run parallel to the screen atoms. If their number no longer matches they cannot be
    // paired, so they are discarded, even when the caller says the atoms are in order.
    if (kept->serials.size() != static_cast<size_t>(std::max(screenAtomCount, 0))) kept->serials.clear();
    if (!kept->serials.empty()) serials = kept->serials.data();
  }
  if (inOrder) return;
  SortByDepth(screenAtoms.get(), screenAtomCount, &inquiredAtom, serials);
}

void TCrystalObject::SortPasteBufferAtoms() {
  if (!pasteBufferScreenAtoms) return;
  QList<SAtom*>& list = *pasteBufferScreenAtoms;
  // Only the pointers are reordered. Each screen atom keeps its viewIndex, which is its place in
  // pasteBuffer, so the two lists no longer match position by position.
  std::stable_sort(list.begin(), list.end(), [](SAtom* p, SAtom* q) { return p->drawDepth() < q->drawDepth(); });
}

void TCrystalObject::SetDisRotMatrix(TypeRotAxis axis, float angle) {
  SetDisplayRotationMatrix(disRotMatrix, axis, angle);
}

void TCrystalObject::SetDisRotMatrix(TVector axis, float angle) {
  double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (len == 0) return;  // no axis: no rotation
  double x = axis.x / len, y = axis.y / len, z = axis.z / len;
  double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  // Rotation by an angle in radians about the unit axis (x, y, z). A quarter turn about z has c =
  // 0, s = 1 and k = 1, so r(1, 0) = 1 and r(0, 1) = -1, which takes the x axis to y.
  TMatrix r;
  r(0, 0) = c + x * x * k;     r(0, 1) = x * y * k - z * s; r(0, 2) = x * z * k + y * s;
  r(1, 0) = x * y * k + z * s; r(1, 1) = c + y * y * k;     r(1, 2) = y * z * k - x * s;
  r(2, 0) = x * z * k - y * s; r(2, 1) = y * z * k + x * s; r(2, 2) = c + z * z * k;
  // Multiplying on the right makes the new turn act before the existing rotation, so the axis is
  // given in the crystal's own XYZ frame, not in that of the screen.
  disRotMatrix = disRotMatrix * r;
}

// ---- selection, paste buffer, layers

void TCrystalObject::clearSelectedAtomList() {
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i)
    if (screenAtoms[i].atom.drawingState == kDrawSelected) screenAtoms[i].SetDrawingState(kDrawNormal);
  selectedAtoms.clear();
}

void TCrystalObject::addAtomToSelection(SAtom* atom) {
  if (!atom) return;
  // The selection list stores record indices rather than pointers, so it does not depend on where
  // a sort puts the screen atom.
  AddToSelectedAtomList(atom->viewIndex);
  if (TAtom* record = ViewAtom(atom->viewIndex)) record->drawingState = kDrawSelected;
  atom->atom.drawingState = kDrawSelected;
  atom->drawingState = kDrawSelected;
}

// Resets every screen atom whatever its state, marked ones included, but leaves the selectedAtoms
// list as it is.
void TCrystalObject::ResetAtomsInSelection() {
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    screenAtoms[i].drawingState = kDrawNormal;
    screenAtoms[i].atom.drawingState = kDrawNormal;
    if (TAtom* record = ViewAtom(screenAtoms[i].viewIndex)) record->drawingState = kDrawNormal;
  }
}

void TCrystalObject::CreatePasteBufferScreenAtomList() {
  ClearPasteBufferScreenAtomList();
  pasteBufferScreenAtoms = new QList<SAtom*>;
  // One blank screen atom per pasted atom, owned by this list; SetPasteBufferScreenAtoms fills
  // them in.
  if (pasteBuffer)
    for (int i = 0; i < pasteBuffer->size(); ++i) pasteBufferScreenAtoms->append(new SAtom);
}

void TCrystalObject::SetPasteBufferScreenAtoms() {
  if (!pasteBuffer) return;
  if (!pasteBufferScreenAtoms) CreatePasteBufferScreenAtomList();
  // An existing list may have been made for a buffer of another size, so the shorter of the two
  // sets the limit.
  for (int i = 0; i < pasteBuffer->size() && i < pasteBufferScreenAtoms->size(); ++i) {
    SAtom* s = (*pasteBufferScreenAtoms)[i];
    TAtom* a = (*pasteBuffer)[i];
    s->viewIndex = i;
    s->atom = *a;
    s->atom.drawingState = kDrawSelected;
    s->crystal = this;
    s->viewX = a->x;
    s->viewY = a->y;
    s->viewZ = a->z;
    s->drawingState = kDrawSelected;
  }
}

void TCrystalObject::ClearPasteBuffer() {
  if (pasteBuffer) {
    qDeleteAll(*pasteBuffer);
    delete pasteBuffer;
    pasteBuffer = nullptr;
  }
  // The screen atoms refer to the buffer by index, so they go with it, and this runs even when
  // there was no buffer.
  ClearPasteBufferScreenAtomList();
}

void TCrystalObject::ClearPasteBufferScreenAtomList() {
  if (!pasteBufferScreenAtoms) return;
  qDeleteAll(*pasteBufferScreenAtoms);
  delete pasteBufferScreenAtoms;
  pasteBufferScreenAtoms = nullptr;
}

void TCrystalObject::MergePasteBuffer() {
  if (!pasteBuffer || !pasteBufferScreenAtoms) return;
  int n = screenAtomCount;
  int m = std::min<int>(pasteBuffer->size(), pasteBufferScreenAtoms->size());
  if (m <= 0) {
    ClearPasteBuffer();
    return;
  }
  auto place = [this, n](int i, SAtom* pasted) {
    // Set directly: a paste screen atom's viewIndex names its paste-buffer atom, so
    // SetDrawingState would write through to an unrelated record of viewAtoms.
    pasted->drawingState = kDrawNormal;
    pasted->atom.drawingState = kDrawNormal;
    TAtom* source = (pasted->viewIndex >= 0 && pasted->viewIndex < pasteBuffer->size()) ? (*pasteBuffer)[pasted->viewIndex]
                                                                                        : (*pasteBuffer)[i];
    source->drawingState = kDrawNormal;
    viewAtoms[n + i] = *source;
    screenAtoms[n + i] = *pasted;
    screenAtoms[n + i].viewIndex = pasted->viewIndex + n;
    screenAtoms[n + i].crystal = this;
  };
  // A crystal stores fewer records than it draws (one per unit-cell atom): only an
  // object with one record per drawn atom may append in place, and only the records
  // it has are copied over.
  const int stored = ViewAtomCount();
  if (viewAtoms && screenAtoms && stored == n && m < screenAtomCapacity - n) {
    for (int i = 0; i < m; ++i) place(i, (*pasteBufferScreenAtoms)[i]);
  } else {
    TAtom* newView = new TAtom[n + m];
    SAtom* newScreen = new SAtom[n + m];
    for (int i = 0; i < n; ++i) {
      if (viewAtoms && i < stored) newView[i] = viewAtoms[i];
      if (screenAtoms) newScreen[i] = screenAtoms[i];
    }
    // The inquired atom lies in the array that is about to be freed. Appending in place moves
    // nothing, so that branch can keep the pointer.
    inquiredAtom = nullptr;
    viewAtoms.reset(newView);
    screenAtoms.reset(newScreen);
    // The lambda writes through the members, so it can run only once the enlarged arrays are
    // installed.
    for (int i = 0; i < m; ++i) place(i, (*pasteBufferScreenAtoms)[i]);
    for (int i = 0; i < n + m; ++i) {
      viewAtoms[i].drawingState = kDrawNormal;
      viewAtoms[i].visibility = 1.0f;
      screenAtoms[i].atom.drawingState = kDrawNormal;
      screenAtoms[i].atom.visibility = 1.0f;
      screenAtoms[i].drawingState = kDrawNormal;
    }
  }
  // Raised only after the new entries are filled: with 100 atoms and 4 pasted, slots 100 to 103
  // are written and the count becomes 104.
  screenAtomCount = n + m;
  ClearPasteBuffer();
}

void TCrystalObject::AddToDepthLayers(DepthLayer*& tail, int index, float depth) {
  // The distance is measured from the layer's first atom, not from the previous one: depths 1.00
  // and 1.03 share a layer, but 1.06 starts a new one. Atoms must arrive in ascending depth,
  // because a smaller depth gives a negative difference and would join the layer too.
  if (tail && depth - tail->lowerDepth < 0.05f) {
    tail->lastIndex = index;
    tail->upperDepth = depth;
    return;
  }
  auto layer = std::make_unique<DepthLayer>();
  layer->firstIndex = layer->lastIndex = index;
  layer->lowerDepth = layer->upperDepth = depth;
  // The plain pointer is taken before the layer is moved into the list, since the move leaves the
  // owning pointer empty.
  DepthLayer* added = layer.get();
  if (tail) tail->next = std::move(layer);
  else layerList = std::move(layer);
  tail = added;
  ++layerCount;
}

void TCrystalObject::NameDepthLayers() {
  layerNames.clear();
  // The first entry belongs to layer -1, so the name of layer k is found at position k + 1.
  layerNames.append(QStringLiteral("All Layers"));
  for (const DepthLayer* l = layerList.get(); l; l = l->next.get()) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2fA-%.2fA", l->lowerDepth, l->upperDepth);
    layerNames.append(QString::fromLatin1(text));
  }
  currentLayer = -1;
  layersOutdated = false;
}

void TCrystalObject::CreateLayers(float) {
  // Expects the screen atoms to be sorted by depth already. The layers keep first and last
  // indices, so a later sort that moves atoms makes them out of date.
  FreeLayerList();
  DepthLayer* tail = nullptr;
  // The elements are SAtoms themselves: no virtual call, one field read.
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) AddToDepthLayers(tail, i, screenAtoms[i].SAtom::drawDepth());
  NameDepthLayers();
}

void TCrystalObject::SetLayer(long layer) {
  if (!window) return;
  clearSelectedAtomList();
  // An index out of range falls back to all layers: with 3 layers, 0 to 2 are accepted and 3
  // becomes -1. The selection has been cleared by then in either case.
  currentLayer = (layer >= -1 && layer < layerCount) ? static_cast<short>(layer) : -1;
}

void TCrystalObject::DeleteLayers() {
  if (window) FreeLayerList();
}

// Without a crystal there is no mapping to apply, so the point comes back unchanged.
FPoint3D CrystalObjectToView(TCrystalObject* crystal, FPoint3D p) {
  return crystal ? crystal->ConvertFromCrystalObjectToViewPoint(p) : p;
}

FPoint3D ViewToCrystalObject(TCrystalObject* crystal, FPoint3D p) {
  return crystal ? crystal->ConvertFromViewToCrystalObjectPoint(p) : p;
}

void CrystalObjectToView(TCrystalObject* crystal, TVolume* v) {
  if (!v) return;
  for (int i = 0; i < v->countCorners(); ++i) v->setCorner(i, CrystalObjectToView(crystal, v->corner(i)));
}

// Brings a volume back from the view to where it was, provided that rotation, scale, pan, origin
// and display height have not changed in between and the scale is not zero.
void ViewToCrystalObject(TCrystalObject* crystal, TVolume* v) {
  if (!v) return;
  for (int i = 0; i < v->countCorners(); ++i) v->setCorner(i, ViewToCrystalObject(crystal, v->corner(i)));
}
