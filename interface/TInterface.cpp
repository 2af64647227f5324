// The interface's construction, copy, options and orientation relationship:
// the matrix that maps indices of A to indices of B, the zone axis and the
// boundary plane in both crystals, the interface frame, the slab depths and
// the cell ranges that fill the box.

#include "interface/TInterface.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

namespace {

// Works on a copy, so a crystal's own cell matrix can be passed in and stays as it was.
TMatrix Transposed(const TMatrix& m) {
  TMatrix t = m;
  t.Transpose();
  return t;
}

TMatrix Inverse(const TMatrix& m) {
  TMatrix r;
  InvertMatrix(m, r);
  return r;
}

// With t = 0 the translation column of a 4 x 4 matrix drops out of the product, so directions are
// turned but not shifted.
TVector Direction3(const TVector& v) { return TVector(v.x, v.y, v.z, 0); }

TVector Normalised(TVector v) {
  NormalizeVector(v);
  v.t = 0;
  return v;
}

// Written as "not greater than 0" so that a NaN component also counts as zero and is rejected by
// the checks in GeometryProblem.
bool IsZero(const TVector& v) { return !(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) > 0); }

// Tests the 3 x 3 part and the translation column. The bottom row is not read, so callers that
// need it to be (0, 0, 0, 1) use ClearAffine.
bool Finite3(const TMatrix& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m(r, c))) return false;
  return true;
}

bool Finite(const TVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Expansion along the first row of the 3 x 3 part. GeometryProblem uses it to recognise an
// orientation relationship that cannot be inverted.
double Determinant3(const TMatrix& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// Translation column and bottom row of the identity.
void ClearAffine(TMatrix& m) {
  // Products and inverses are taken on whole 4 x 4 matrices. Resetting these elements keeps a
  // result a plain linear map, so that no offset is carried into the next product.
  for (int i = 0; i < 3; ++i) m(i, 3) = m(3, i) = 0;
  m(3, 3) = 1;
}

TMatrix Rows(const TVector& a, const TVector& b, const TVector& c) {
  TMatrix m;
  const TVector* rows[3] = {&a, &b, &c};
  for (int r = 0; r < 3; ++r) {
    m(r, 0) = rows[r]->x;
    m(r, 1) = rows[r]->y;
    m(r, 2) = rows[r]->z;
  }
  return m;
}

// The repeat distance of a direction, cosines of the cell angles in float.
float RepeatOf(const TCrystal& c, const TVector& z) {
  // The length of u a + v b + w c from the law of cosines, with the cell angles in radians. A
  // cubic cell of edge 4 along [1 1 0] gives sqrt(16 + 16) = 5.66.
  const float ca = float(std::cos(c.alpha)), cb = float(std::cos(c.beta)), cg = float(std::cos(c.gamma));
  const double u = z.x, v = z.y, w = z.z;
  const float sum = float(u * u * c.a * c.a + v * v * c.b * c.b + w * w * c.c * c.c + 2 * v * w * c.b * c.c * ca +
                          2 * u * w * c.a * c.c * cb + 2 * u * v * c.a * c.b * cg);
  // A sum that is zero, negative through rounding, or NaN gives 0 instead of a bad root.
  // SetInterfaceAxes tests for that 0 before it divides by a depth.
  return sum > 0 ? std::sqrt(sum) : 0.0f;
}

}  // namespace

// ---- free functions

void SetRMatrix(TVector& direction, TVector& normal, TMatrix& cell, TMatrix& result) {
  // The cell matrix acts on row vectors of indices, so its transpose is what takes a column of
  // indices to Cartesian coordinates. The same convention holds for tMatrix throughout.
  const TMatrix tt = Transposed(cell);
  const TVector d = Normalised(tt * Direction3(direction));
  const TVector n = Normalised(tt * Direction3(normal));
  const TVector c = Normalised(d * n);
  // A true inverse rather than a transpose, because direction and normal need not be exactly
  // perpendicular. If they are parallel, their cross product vanishes and the rows are singular.
  InvertMatrix(Rows(d, n, c), result);
}

// Turns column vectors counter-clockwise about z for a positive angle: 90 degrees takes (1, 0, 0)
// to (0, 1, 0). Row vectors multiplied from the left turn the other way.
void CreateZRotMatrix(TMatrix& m, float degrees) {
  float t = degrees;
  DegreeToRad(&t);
  const float c = std::cos(t), s = std::sin(t);
  // Only four elements are written below, so the matrix must first be the identity that a default
  // TMatrix holds. Otherwise old values of m would survive.
  m = TMatrix();
  m(0, 0) = c, m(0, 1) = -s;
  m(1, 0) = s, m(1, 1) = c;
}

void CreateXRotMatrix(TMatrix& m, float degrees) {
  float t = degrees;
  DegreeToRad(&t);
  const float c = std::cos(t), s = std::sin(t);
  m = TMatrix();
  m(1, 1) = c, m(1, 2) = -s;
  m(2, 1) = s, m(2, 2) = c;
}

void SetRotMatrix(TVector& axis, float degrees, TMatrix& m) {
  NormalizeVector(axis);
  float t = degrees;
  DegreeToRad(&t);
  // Rodrigues' formula, with k = 1 - cos. For the axis (0, 0, 1) it reduces to the matrix of
  // CreateZRotMatrix. The formula holds for a unit axis, hence the normalisation first.
  const float c = std::cos(t), s = std::sin(t), k = 1 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  m = TMatrix();
  m(0, 0) = c + x * x * k, m(0, 1) = x * y * k - z * s, m(0, 2) = x * z * k + y * s;
  m(1, 0) = y * x * k + z * s, m(1, 1) = c + y * y * k, m(1, 2) = y * z * k - x * s;
  m(2, 0) = z * x * k - y * s, m(2, 1) = z * y * k + x * s, m(2, 2) = c + z * z * k;
}

void FracVecToIntVec(TVector& v) {
  v.t = 0;
  const double snapped[3] = {CheckZeroOne(float(v.x)), CheckZeroOne(float(v.y)), CheckZeroOne(float(v.z))};
  // The divisor becomes the smallest non-zero magnitude, which scales that component to 1 or -1.
  // Starting from 1000 also avoids a division by zero: a zero vector gives 0 / 1000 and comes out
  // as zero.
  double divisor = 1000;
  for (double s : snapped)
    if (s != 0) divisor = std::min(divisor, std::fabs(s));
  double base[3];
  for (int i = 0; i < 3; ++i) base[i] = snapped[i] / divisor;
  const int factors[5] = {1, 2, 3, 4, 5};
  // The running product tries the multipliers 1, 2, 6, 24 and 120. (0.75, 0.5, 0) becomes (1.5, 1,
  // 0), fails at 1 and gives (3, 2, 0) at 2. The result need not be in lowest terms: a ratio of 4
  // to 3 first passes at 6, as (8, 6, 0). If no multiplier fits, v keeps its fractions.
  double product = 1;
  for (int factor : factors) {
    product *= factor;
    double c[3] = {base[0] * product, base[1] * product, base[2] * product};
    bool all = true;
    for (int i = 0; i < 3 && all; ++i) all = IsInteger(&c[i]);
    if (all) {
      v.x = c[0], v.y = c[1], v.z = c[2];
      return;
    }
  }
}

// ---- construction

TInterface::TInterface() {
  // Sets just the kind and the click rule and leaves the rest to the member initialisers. The
  // other constructors go through InitialiseBase instead.
  objectType = FourCC("infc");
  constrainClicksToAtoms = true;
}

void TInterface::InitialiseBase() {
  objectType = FourCC("infc");
  magnification = 1.0;
  atomSizeFactor = 0.5f;
  displayWidth = 880, displayHeight = 657;
  displayRect = QRect(0, 0, 880, 657);
  disRotMatrix = TMatrix();
  currentLayer = -1;
  layerCount = 0;
  constrainClicksToAtoms = true;
}

// Joins the basis atoms of both grains into one table, those of A first, so type i of B sits at
// the count of A plus i. Both crystals must be set before the call; a crystal without a type list
// contributes nothing.
void TInterface::TakeElementTables() {
  const TCrystal* grains[2] = {crystalA, crystalB};
  int total = 0;
  for (const TCrystal* c : grains) total += c->atomTypes ? int(c->atomTypes->count) : 0;
  atomTypeCount = short(total);
  atomTypes = std::make_unique<TAtomList>(long(total));
  // At least one element is allocated, so the arrays exist even when neither grain has atom types.
  atomTypeNumbers = std::make_unique<short[]>(std::max(total, 1));
  atomTypeSymbols = std::make_unique<char[][kTypeSymbolSize]>(std::max(total, 1));
  int k = 0;
  for (const TCrystal* c : grains) {
    const int n = c->atomTypes ? int(c->atomTypes->count) : 0;
    for (int i = 0; i < n; ++i, ++k) {
      const TAtom& a = c->atomTypes->atoms[i];
      atomTypes->atoms[k] = a;
      atomTypeNumbers[k] = a.atomicNumber;
      // Clearing first and copying one character less than the size guarantees a terminated
      // symbol, however long the source is. A missing symbol stays an empty string.
      std::memset(atomTypeSymbols[k], 0, kTypeSymbolSize);
      if (a.symbol) std::strncpy(atomTypeSymbols[k], a.symbol, kTypeSymbolSize - 1);
    }
  }
}

TInterface::TInterface(TCrystal* a, TCrystal* b, TInterfaceRecord& r) : TInterface(a, b) {
  // The delegated constructor has already made the copies and pointed the record at them. This
  // assignment brings back the caller's pointers, so the next line must put the interface's own
  // crystals in again.
  record = r;
  if (crystalA && crystalB) record.crystalA = crystalA, record.crystalB = crystalB;
  penetratingLattices = r.orientation.drawPenetratingLattices;
  rotationA = r.orientation.rotationA;
  rotationB = r.orientation.rotationB;
  rotationAngle = r.orientation.rotationAngle;
  minDistance = r.minDistance;
  // Forced, because the delegated constructor has already applied a default relationship and the
  // matrices must now follow the given one. It has to come before Create, which builds atoms from
  // them.
  SetRelationship(record.orientation, true);
  Create(record.view, penetratingLattices);
  // Shown bonds, the wire frame and the bond dialog start from the grains' own.
  CreateBonds();
}

TInterface::TInterface(TCrystal* a, TCrystal* b) {
  InitialiseBase();
  record.crystalA = a;
  record.crystalB = b;
  if (!a || !b) return;  // builds nothing: Create says why
  ownedA = std::make_unique<TCrystal>(a);
  ownedB = std::make_unique<TCrystal>(b);
  crystalA = ownedA.get();
  crystalB = ownedB.get();
  // The record names the interface's own copies: the crystals it was built
  // from belong to windows that may close first.
  record.crystalA = crystalA;
  record.crystalB = crystalB;
  // Reads crystalA and crystalB, so it has to follow the two copies.
  TakeElementTables();
  SetName(QString::asprintf("Interface %s-%s", a->name, b->name));
  SetRelationship(record.orientation, true);
}

TInterface::TInterface(TInterface* o) {
  InitialiseBase();
  if (!o->crystalA || !o->crystalB) {
    // A bare interface: its atoms as they are.
    std::copy(o->viewExtent, o->viewExtent + 3, viewExtent);
    SetName(QString::fromLatin1(o->name));
    // SetAtoms also empties the grain list, so OwnerOf returns null for the atoms of a bare copy.
    SetAtoms(o->viewAtoms.get(), o->ViewAtomCount());
    return;
  }
  ownedA = std::make_unique<TCrystal>(o->crystalA);
  ownedB = std::make_unique<TCrystal>(o->crystalB);
  crystalA = ownedA.get();
  crystalB = ownedB.get();
  showCrystalA = o->showCrystalA, showCrystalB = o->showCrystalB;
  penetratingLattices = o->penetratingLattices;
  translationA = o->translationA, translationB = o->translationB;
  topCrystalIsA = o->topCrystalIsA, fixedDepth = o->fixedDepth;
  rotationOfInterface = o->rotationOfInterface;
  proximityTop = o->proximityTop, proximityBottom = o->proximityBottom;
  depth = o->depth;
  std::copy(o->viewExtent, o->viewExtent + 3, viewExtent);
  magnification = o->magnification;
  atomSizeFactor = o->atomSizeFactor;
  record = o->record;
  // The record was copied with the source's pointers. They are redirected to the new copies so
  // that this interface does not depend on the lifetime of the other one.
  record.crystalA = crystalA;
  record.crystalB = crystalB;
  minDistance = o->minDistance;
  orientation = o->orientation;
  rotationA = o->rotationA, rotationB = o->rotationB;
  interfaceTilt = o->interfaceTilt;
  latticeDisplayMode = o->latticeDisplayMode;
  TakeElementTables();
  // The segments are cloned one by one, so that editing the boundary line of the copy leaves the
  // source's line alone.
  if (o->boundary) {
    boundary = std::make_unique<InterfaceBoundary>();
    boundary->complete = o->boundary->complete;
    boundary->started = o->boundary->started;
    boundary->lastX = o->boundary->lastX, boundary->lastY = o->boundary->lastY;
    for (const auto& s : o->boundary->segments) boundary->segments.push_back(std::make_unique<InterfaceSegment>(*s));
  }
  SetName(QString::fromLatin1(o->name));
  SetRelationship(orientation, true);
  // SetRelationship has just overwritten the grain rotations with those held in the orientation
  // record. The source's current values are put back before the atoms are built.
  rotationA = o->rotationA, rotationB = o->rotationB;
  scale = o->scale;
  viewOrigin = o->viewOrigin;
  std::copy(o->viewShift, o->viewShift + 3, viewShift);
  rotationCentreX = o->rotationCentreX, rotationCentreY = o->rotationCentreY;
  // The atoms are rebuilt under an identity display matrix. The source's display rotation is put
  // in afterwards, and SetScreenPositions then places the atoms with it.
  disRotMatrix = TMatrix();
  const bool segmented = boundary && boundary->complete;
  // A drawn boundary or penetrating lattices can put either grain anywhere in the box, so the cell
  // ranges must span the full height and not just one half.
  const bool wholeHeight = segmented || latticeDisplayMode == 4;
  if (CreateCrossSectionViewAtoms(wholeHeight)) {
    // A completed boundary line takes precedence over the display mode; without one, mode 4
    // selects penetrating lattices and other modes the plane boundary.
    if (segmented) SetSegmentedInterfaceAtoms();
    else if (latticeDisplayMode == 4) SetPenetratingLatticeAtoms();
    else SetIFCrossSectionAtoms();
  }
  disRotMatrix = o->disRotMatrix;
  SetScreenPositions();
  // The bond kinds as the user left them.
  if (o->bondsCreated) {
    bondList.DeleteAllBonds();
    bondList.CopyFrom(o->bondList);
    bondsCreated = true;
  } else {
    CreateBonds();
  }
}

// Defined here, where TCrystal is a complete type: the owned crystals are held by unique_ptr, and
// the header declares the class without defining it.
TInterface::~TInterface() = default;

void TInterface::SetAtoms(const TAtom* atoms, int count) {
  SetViewFrameAtoms(*this, atoms, count);
  // The new atoms belong to neither grain. Old entries would otherwise assign them to A or B by
  // index.
  recordGrain.clear();
}

TCrystal* TInterface::OwnerOf(const SAtom& s) const {
  // viewIndex is the number of the atom record, and recordGrain runs parallel to the records. An
  // index outside the list, which includes any index after SetAtoms, yields null.
  const int i = s.viewIndex;
  if (i < 0 || i >= int(recordGrain.size())) return nullptr;
  return recordGrain[size_t(i)] ? crystalB : crystalA;
}

void TInterface::ForgetDefinedUnitCell() { ClearDefinedUnitCell(); }

void TInterface::WriteText(const char* text) {
  // The cast also gives null when there is no window, so the text then goes to the log.
  if (auto* w = dynamic_cast<TObjectWindow*>(window)) {
    w->WriteInfo(text);
    return;
  }
  OpenLogWindow();
  Report(text);
  Report("\n");
}

// ---- options

bool TInterface::ViewHasChanged(IFViewRecord& v) {
  // Compares width and height and no other view field. The negated equality makes a NaN count as a
  // change.
  return !(v.width == record.view.width) || !(v.height == record.view.height);
}

void TInterface::SetInterfaceOptions(TInterfaceOptionsRecord& o) {
  translationA = o.translationA;
  translationB = o.translationB;
  proximityTop = o.proximityTop;
  proximityBottom = o.proximityBottom;
  rotationA = o.rotationA;
  rotationB = o.rotationB;
  // The rotations are kept in three places. Without updating the orientation records too,
  // ORHasChanged would compare against old angles and a later SetRelationship from them would undo
  // the new ones.
  orientation.rotationA = rotationA;
  orientation.rotationB = rotationB;
  record.orientation.rotationA = rotationA;
  record.orientation.rotationB = rotationB;
  rotationOfInterface = o.rotationOfInterface;
  depth = o.depth;
  topCrystalIsA = o.topCrystalIsA;
  fixedDepth = o.fixedDepth;
}

void TInterface::GetInterfaceOptions(TInterfaceOptionsRecord& o) {
  o.crystalA = crystalA;
  o.crystalB = crystalB;
  o.translationA = translationA;
  o.translationB = translationB;
  o.proximityTop = proximityTop;
  o.proximityBottom = proximityBottom;
  o.rotationA = rotationA;
  o.rotationB = rotationB;
  o.rotationOfInterface = rotationOfInterface;
  o.depth = depth;
  // The repeat distances are for information: SetInterfaceOptions does not read them back. They
  // hold the values from the last SetInterfaceAxes.
  o.depthA = repeatA;
  o.depthB = repeatB;
  o.topCrystalIsA = topCrystalIsA;
  o.fixedDepth = fixedDepth;
}

// ---- orientation relationship

void TInterface::SetRelationship(TOrientationRecord& r, bool force) {
  // Applies a relationship in a fixed order: store the record, derive the plane normals, build
  // orMatrix, then carry the interface plane and zone axis into the other crystal with it. Without
  // force, an unchanged record returns here and the defined unit cell is kept.
  if (!force && !ORHasChanged(r)) return;
  ForgetDefinedUnitCell();
  orientation = r;
  record.orientation = r;
  axisAngleMode = r.specifyAsPlaneDirection ? 0 : 1;
  planeA = r.planeA, planeB = r.planeB;
  directionA = r.directionA, directionB = r.directionB;
  rotationAxis = r.rotationAxis;
  rotationAngle = r.rotationAngle;
  zoneAxis = r.zoneAxis;
  interfacePlane = r.interfacePlane;
  rotationA = r.rotationA, rotationB = r.rotationB;
  penetratingLattices = r.drawPenetratingLattices;
  // Without crystals the record and its working copies are still stored, but no matrix is derived.
  if (!crystalA || !crystalB) return;
  // The normals must be ready before SetORMatrixAxisPlane, which reads them as directions in each
  // crystal's own axes.
  crystalA->RecipToRlVector(planeA, normalA);
  crystalB->RecipToRlVector(planeB, normalB);
  if (r.specifyAsPlaneDirection) SetORMatrixAxisPlane();
  else SetORMatrixAxesAngle();

  if (r.interfaceIsRelativeToA) {
    interfacePlaneA = interfacePlane;
    RecVecAToRecVecB(interfacePlaneA, interfacePlaneB);
  } else {
    interfacePlaneB = interfacePlane;
    RecVecBToRecVecA(interfacePlaneB, interfacePlaneA);
  }
  if (r.zoneAxisIsRelativeToA) {
    zoneAxisA = zoneAxis;
    // The axis may be given as reciprocal indices. It is converted in place to a real-space
    // direction first, because VecAToVecB maps real-space indices.
    if (!r.zoneAxisIsUVW) crystalA->CalculateRealZoneFromReciprocal(zoneAxisA);
    VecAToVecB(zoneAxisA, zoneAxisB);
    // The derived axis is reduced to whole numbers where possible, while the given one keeps the
    // user's indices. The length matters, since RepeatOf takes the repeat distance from these
    // indices.
    FracVecToIntVec(zoneAxisB);
  } else {
    zoneAxisB = zoneAxis;
    if (!r.zoneAxisIsUVW) crystalB->CalculateRealZoneFromReciprocal(zoneAxisB);
    VecBToVecA(zoneAxisB, zoneAxisA);
    FracVecToIntVec(zoneAxisA);
  }
}

bool TInterface::ORHasChanged(TOrientationRecord& r) {
  const TOrientationRecord& o = orientation;
  auto differs = [](const TVector& a, const TVector& b) { return !(a.x == b.x && a.y == b.y && a.z == b.z); };
  if (r.specifyAsPlaneDirection != o.specifyAsPlaneDirection || r.interfaceIsRelativeToA != o.interfaceIsRelativeToA ||
      r.zoneAxisIsRelativeToA != o.zoneAxisIsRelativeToA || r.zoneAxisIsUVW != o.zoneAxisIsUVW ||
      !(r.rotationAngle == o.rotationAngle) || r.drawPenetratingLattices != o.drawPenetratingLattices)
    return true;
  // In axis and angle mode the planes and directions do not enter the matrix, so differences in
  // them are ignored. The other mode compares all seven vectors.
  if (!r.specifyAsPlaneDirection) {
    if (differs(r.rotationAxis, o.rotationAxis) || differs(r.zoneAxis, o.zoneAxis) ||
        differs(r.interfacePlane, o.interfacePlane))
      return true;
  } else {
    const TVector* mine[7] = {&r.planeA, &r.planeB, &r.directionA, &r.directionB,
                              &r.rotationAxis, &r.zoneAxis, &r.interfacePlane};
    const TVector* theirs[7] = {&o.planeA, &o.planeB, &o.directionA, &o.directionB,
                                &o.rotationAxis, &o.zoneAxis, &o.interfacePlane};
    for (int i = 0; i < 7; ++i)
      if (differs(*mine[i], *theirs[i])) return true;
  }
  return !(r.rotationA == o.rotationA) || !(r.rotationB == o.rotationB);
}

// Rebuilds orMatrix from the working copies of the last relationship. The interface planes and
// zone axes of the two crystals are not derived again here.
void TInterface::ResetORRelation() {
  if (!crystalA || !crystalB) return;
  if (axisAngleMode == 1) {
    SetORMatrixAxesAngle();
    return;
  }
  crystalA->RecipToRlVector(planeA, normalA);
  crystalB->RecipToRlVector(planeB, normalB);
  SetORMatrixAxisPlane();
}

void TInterface::SetORMatrixAxisPlane() {
  TMatrix rA, rB;
  SetRMatrix(directionA, normalA, crystalA->tMatrix, rA);
  SetRMatrix(directionB, normalB, crystalB->tMatrix, rB);
  crystalA->disRotMatrix = rA;
  crystalB->disRotMatrix = rB;
  // Read from the left for a row of A's indices: tMatrix leads to Cartesian coordinates, rA to
  // components along direction, normal and their cross product, Inverse(rB) to B's Cartesian
  // frame, and the last factor to B's indices. Equal cells with equal planes and directions give
  // the identity.
  orMatrix = crystalA->tMatrix * rA * Inverse(rB) * Inverse(crystalB->tMatrix);
  ClearAffine(orMatrix);
}

void TInterface::SetORMatrixAxesAngle() {
  const TVector a = Normalised(Transposed(crystalA->tMatrix) * Direction3(rotationAxis));
  TVector u(0, 1, 0);
  // The helper axis u must be perpendicular to the rotation axis a. The cross product with z
  // serves unless a lies along z, where it would vanish; there the default (0, 1, 0) is used.
  if (!(std::fabs(a.x) < 1e-5 && std::fabs(a.y) < 1e-5)) u = Normalised(a * TVector(0, 0, 1));
  const TVector w = u * a;
  const TMatrix P = Rows(w, u, a);
  TMatrix Q;
  CreateZRotMatrix(Q, rotationAngle);
  // Equals tMatrix of A, P inverse, Q, P, then the inverse tMatrix of B: the turn is made in a
  // frame whose third axis is the rotation axis. For equal cubic cells with edges along x, y, z,
  // axis [0 0 1] and 90 degrees, P is the identity and [1 0 0] of A becomes [0 -1 0] of B.
  orMatrix = Inverse(P * Inverse(crystalA->tMatrix)) * (Q * P * Inverse(crystalB->tMatrix));
  ClearAffine(orMatrix);
}

// The transpose is needed because orMatrix is built for row vectors while in is a column.
void TInterface::VecAToVecB(TVector& in, TVector& out) { out = Transposed(orMatrix) * in; }

void TInterface::VecBToVecA(TVector& in, TVector& out) {
  out = Transposed(Inverse(orMatrix)) * Direction3(in);
  out.t = 0;
}

void TInterface::RecVecAToRecVecB(TVector& in, TVector& out) {
  // Plane indices do not transform like directions. The inverse metric of A turns them into the
  // direction of the plane normal, orMatrix carries that to B, and the metric of B turns it back
  // into plane indices.
  out = crystalB->metricTensor * Transposed(orMatrix) * Inverse(crystalA->metricTensor) * Direction3(in);
}

void TInterface::RecVecBToRecVecA(TVector& in, TVector& out) {
  out = crystalA->metricTensor * Inverse(Transposed(orMatrix)) * Inverse(crystalB->metricTensor) * Direction3(in);
}

void TInterface::SetInterfaceToB() {
  TVector hkl = Direction3(interfacePlaneB), cart;
  crystalB->RecipToCartVector(hkl, cart);
  const TVector n = Normalised(cart);
  axisZ = Normalised(Transposed(crystalB->tMatrix) * Direction3(zoneAxisB));
  // x lies in the boundary plane, perpendicular to the zone axis z. y = z x x is then the part of
  // the plane normal perpendicular to z, and equals the normal when the zone axis lies in the
  // plane.
  axisX = Normalised(n * axisZ);
  axisY = axisZ * axisX;
  interfaceAxes = Rows(axisX, axisY, axisZ);
  // Takes a row in the interface frame to fractional indices of B; its transpose does the same for
  // columns.
  orientationB = interfaceAxes * Inverse(crystalB->tMatrix);
  ClearAffine(orientationB);
}

void TInterface::SetInterfaceToA() {
  // Goes from the interface frame through B's indices to A's, so SetInterfaceToB must have run
  // first with the current orMatrix.
  orientationA = orientationB * Inverse(orMatrix);
  ClearAffine(orientationA);
}

void TInterface::SetInterfaceAxes(bool wholeHeight) {
  repeatA = RepeatOf(*crystalA, zoneAxisA);
  repeatB = RepeatOf(*crystalB, zoneAxisB);
  if (fixedDepth) {
    depthOfA = depthOfB = depth;
  } else {
    depthOfA = repeatA;
    depthOfB = repeatB;
  }
  maxDepth = std::max(depthOfA, depthOfB);
  if (depthOfA > 0 && depthOfB > 0) {
    // The thinner slab grows to the largest whole number of its repeats that fits the thicker one.
    // Repeats of 4 and 9 give 4 * trunc(2.25) = 8 beside 9, so maxDepth, taken before, stays
    // right.
    if (depthOfA < depthOfB) depthOfA = depthOfA * std::trunc(depthOfB / depthOfA);
    else if (depthOfA > depthOfB) depthOfB = std::trunc(depthOfA / depthOfB) * depthOfB;
  }
  TMatrix rzA, rzB, rx;
  CreateZRotMatrix(rzA, rotationA);
  CreateZRotMatrix(rzB, rotationB);
  CreateXRotMatrix(rx, rotationOfInterface);
  // These maps also undo the tilt about x, unlike those of GrainMatrices, which serve the untilted
  // box.
  interfaceToA = Transposed(orientationA) * Inverse(rzA * rx);
  interfaceToB = Transposed(orientationB) * Inverse(rzB * rx);

  // The ranges cover the box each grain's atoms are tested against: shifted
  // by the grain's translation and before the tilt of the interface, which is
  // applied to the kept atoms.
  const float W = viewExtent[0], H = viewExtent[1];
  for (int grain = 0; grain < 2; ++grain) {
    const bool top = (grain == 0) == topCrystalIsA;
    // A negative proximityTop or proximityBottom lets that grain reach past y = 0, so its range is
    // widened by as much. A positive value leaves the limit at 0.
    float yLow = top ? std::min(0.0f, proximityTop) : -H / 2;
    float yHigh = top ? H / 2 : std::max(0.0f, -proximityBottom);
    if (wholeHeight) yLow = -H / 2, yHigh = H / 2;
    const float d = grain == 0 ? depthOfA : depthOfB;
    const TVector& shift = grain == 0 ? translationA : translationB;
    TMatrix toFractional;
    GrainMatrices(toFractional, grain);
    float low[3] = {1000, 1000, 1000}, high[3] = {-1000, -1000, -1000};
    // The map is linear, so the extreme fractional coordinates occur at the eight corners of the
    // box.
    for (float x : {0.0f, W})
      for (float y : {yLow, yHigh})
        for (float z : {0.0f, d}) {
          const TVector f = toFractional * TVector(x - shift.x, y - shift.y, z - shift.z, 0);
          const float c[3] = {float(f.x), float(f.y), float(f.z)};
          for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
        }
    float* range = grain == 0 ? cellRangeA : cellRangeB;
    for (int k = 0; k < 3; ++k) {
      // trunc rounds towards zero, so the margin of one cell keeps the range wide enough on both
      // sides of zero: a low of -0.3 gives -1, a low of 2.5 gives 1 and a high of 3.2 gives 4.
      range[k] = std::trunc(low[k] - 1);
      range[k + 3] = std::trunc(high[k] + 1);
    }
    TCrystal* c = grain == 0 ? crystalA : crystalB;
    std::copy(range, range + 6, c->crossSectionCellRange);
  }
}

// toFractional: interface coordinates (untilted, unshifted) to fractional
// coordinates of the grain, the inverse of its transform's 3 x 3 part.
bool TInterface::GrainMatrices(TMatrix& toFractional, int grain) {
  const TMatrix& orient = grain == 0 ? orientationA : orientationB;
  TMatrix rz;
  CreateZRotMatrix(rz, grain == 0 ? rotationA : rotationB);
  // Undoes the grain's own turn about the viewing axis, then passes from the interface frame to
  // fractional coordinates. Translation is left to the caller, as SetInterfaceAxes does by
  // subtracting the shift first.
  toFractional = Transposed(orient) * Inverse(rz);
  ClearAffine(toFractional);
  return Finite3(toFractional);
}

TCrystal* TInterface::LatticeOfAtom(const SAtom& atom, TMatrix& modelToFractional) {
  // An atom without a recorded grain is treated as one of B. The caller gets null if that crystal
  // is absent or the matrix is not finite.
  const int grain = BelongsToA(atom) ? 0 : 1;
  TCrystal* crystal = grain == 0 ? crystalA : crystalB;
  if (!crystal || !GrainMatrices(modelToFractional, grain)) return nullptr;
  return crystal;
}

QString TInterface::GeometryProblem() {
  if (!crystalA || !crystalB) return "The interface has no crystals.";
  const float W = viewExtent[0], H = viewExtent[1];
  // Negated comparisons reject NaN along with zero and negative sizes.
  if (!(W > 0 && H > 0) || !std::isfinite(W) || !std::isfinite(H))
    return "The width and height of the interface must be positive.";
  if (fixedDepth && !(depth > 0 && std::isfinite(depth))) return "The depth of the interface must be positive.";
  if (axisAngleMode == 0) {
    if (IsZero(planeA) || IsZero(planeB) || IsZero(directionA) || IsZero(directionB))
      return "The planes and directions of the orientation relationship must not be zero.";
  } else if (IsZero(rotationAxis)) {
    return "The rotation axis must not be zero.";
  }
  if (IsZero(zoneAxis)) return "The zone axis must not be zero.";
  if (IsZero(interfacePlane)) return "The interface plane must not be zero.";
  // Checks the matrix before anything inverts it for the interface frame. Parallel direction and
  // normal make it singular or non-finite.
  const double det = Determinant3(orMatrix);
  if (!Finite3(orMatrix) || !std::isfinite(det) || std::fabs(det) < 1e-9)
    return "The orientation relationship is singular: each direction must not lie along its plane normal.";
  if (!Finite(zoneAxisA) || !Finite(zoneAxisB) || IsZero(zoneAxisA) || IsZero(zoneAxisB))
    return "The zone axis must not be zero.";
  // Besides testing, this call updates the axes and orientationB. It comes last because it needs
  // the zone axis and plane of B to be usable.
  SetInterfaceToB();
  if (!Finite(axisX) || !Finite(axisY) || !Finite(axisZ))
    return "The zone axis must not lie along the normal of the interface plane.";
  return QString();
}

void TInterface::WriteCrystalDirection(SAtom& first, SAtom& second) {
  auto fractional = [this](SAtom& s) {
    const TMatrix& m = OwnerOf(s) == crystalA ? interfaceToA : interfaceToB;
    // ClearAffine works on a copy, so interfaceToA and interfaceToB keep their contents.
    TMatrix linear = m;
    ClearAffine(linear);
    return linear * TVector(s.viewX, s.viewY, s.viewZ, 0);
  };
  const TVector a = fractional(first), b = fractional(second);
  const float d[3] = {float(b.x - a.x), float(b.y - a.y), float(b.z - a.z)};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  char text[160];
  std::snprintf(text, sizeof text, "Direction:\t%.1f,%.1f,%.1f\t\tDistance:\t%.2f\n", d[0], d[1], d[2], length);
  WriteText(text);
}
