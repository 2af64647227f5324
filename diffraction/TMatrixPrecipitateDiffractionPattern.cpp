/*
 * Draws the diffraction patterns of a matrix crystal and up to three precipitates on top of each
 * other in one window. The pattern owns copies of the crystals, addressed by slot, and each
 * crystal owns its reciprocal lattice. BaseOrientations turns the zone axis and the orientation
 * relationships into one view matrix per crystal; SetMatrixPrecipitateRotationMatrices stores
 * these as base orientations, and in-plane turns are multiplied onto them. A mouse press selects
 * the lattice that later mouse calls act on, so that pointer must be dropped before its crystal is
 * deleted. Settings are read at construction and written after each successful orientation.
 */
#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QWidget>
#include <cmath>

#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "app/TWindowList.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/PatternOverlay.h"
#include "diffraction/TMatrixPrecipitateDialog.h"
#include "diffraction/TMatrixPrecipitateWindow.h"
#include "diffraction/TRecipLattice.h"

namespace {

// Supplies the crystal shown in a window. While it is null OpenCrystalWindows gives an empty list,
// so the command and Edit only show a message.
CrystalWindowCrystalReader gCrystalReader = nullptr;

// Returning the result by value lets this and InverseOf be chained inside matrix products.
TMatrix TransposeOfMatrix(const TMatrix& m) {
  TMatrix out;
  TransposeMatrix(m, out);
  return out;
}

TMatrix InverseOf(const TMatrix& m) {
  TMatrix out;
  InvertMatrix(m, out);
  return out;
}

// Called after an inversion, to refuse a matrix with an infinite or NaN element before it reaches
// a crystal.
bool Finite(const TMatrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m(r, c))) return false;
  return true;
}

// x, y and z divided by their length; false for a zero or non-finite vector.
bool Normalise(TVector& v) {
  // Works on x, y and z only: 3, 4, 0 has length 5 and becomes 0.6, 0.8, 0. On failure the vector
  // is left unchanged.
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 1e-9) || !std::isfinite(length)) return false;
  v.x /= length;
  v.y /= length;
  v.z /= length;
  return true;
}

// Gives the plane's normal in real-lattice coordinates, so that SetRotationMatrix can send it
// through the same matrix as a direction. In a cubic crystal (1 1 1) stays along [1 1 1]; in other
// systems the indices generally change.
TVector RealDirectionOfPlane(TCrystal* crystal, const TVector& plane) {
  TVector g = plane, r;
  crystal->RecipToRlVector(g, r);
  return r;
}

// A parallel pair gives a frame of zero volume: refuse those too.
constexpr double kParallelLimit = 1e-6;

// The view matrices of every present crystal without the user's turn, or the
// reason there are none.
QString BaseOrientations(TCrystal* const crystals[4], const TVector matrixPairs[3][2],
                         const TVector precipitatePairs[3][2], const TVector& zone, const TVector& yNormal,
                         TMatrix out[4], TMatrix relations[3]) {
  TCrystal* M = crystals[0];
  if (!M) return QStringLiteral("The matrix crystal is missing");
  TMatrix TM = M->tMatrix;
  TMatrix A;
  {
    // The Y normal is a plane and goes to Cartesian axes as a reciprocal vector. The zone is a
    // lattice direction and goes through the transpose of tMatrix, whose rows therefore act as the
    // lattice axes.
    TVector y, yn = yNormal, z;
    M->RecipToCartVector(yn, y);
    z = TransposeOfMatrix(TM) * TVector(zone.x, zone.y, zone.z, 0);
    if (!Normalise(y) || !Normalise(z))
      return QStringLiteral("The Zone Axis and the Y-direction must not be zero");
    // The product of two TVectors is the cross product. Both factors have unit length, so the
    // length of x is the sine of their angle and falls to 0 when they are parallel.
    TVector x = y * z;
    x.t = 0;
    if (!(x.length() > kParallelLimit) || !Normalise(x))
      return QStringLiteral("The Zone Axis and the Y-direction must not be parallel");
    // Rebuilds y from z and x, which makes the three axes exactly perpendicular. For a cubic
    // crystal with its axes along x, y, z, zone 0 0 1 and normal 0 1 0 give x = 1 0 0 and yp = 0 1
    // 0, so F has unit rows along the axes.
    TVector yp = z * x;
    TMatrix F(0.0);
    const TVector rows[3] = {x, yp, z};
    for (int r = 0; r < 3; ++r) {
      F(r, 0) = rows[r].x;
      F(r, 1) = rows[r].y;
      F(r, 2) = rows[r].z;
    }
    // The inverse of tMatrix takes plane indices to Cartesian axes and F takes those to the view's
    // x, y and z, so A maps matrix (h k l) to the view.
    A = F * InverseOf(TM);
    // F has an empty fourth row, so without this A would be singular and could not be inverted
    // below.
    A(3, 3) = 1;
  }
  // The transposed inverse carries real-lattice directions where A carries plane indices.
  // SetViewMatrix expects this form.
  out[0] = TransposeOfMatrix(InverseOf(A));
  if (!Finite(out[0])) return QStringLiteral("The Zone Axis and the Y-direction give no orientation");
  for (int n = 0; n < 3; ++n) {
    TCrystal* P = crystals[n + 1];
    // The entries of out and relations for an absent precipitate are not filled in, so callers
    // must test the crystal before using them.
    if (!P) continue;
    const QString which = QString::number(n + 1);
    TMatrix K, Q;
    // Each relation has its own matrix pair, so K is built again for each precipitate and not once
    // for the matrix.
    TVector md = matrixPairs[n][1], mp = RealDirectionOfPlane(M, matrixPairs[n][0]);
    if (!TMatrixPrecipitateDiffractionPattern::SetRotationMatrix(md, mp, TM, K))
      return "The matrix plane and direction of orientation relationship " + which +
             " must not be zero or parallel";
    TMatrix TP = P->tMatrix;
    TVector pd = precipitatePairs[n][1], pp = RealDirectionOfPlane(P, precipitatePairs[n][0]);
    if (!TMatrixPrecipitateDiffractionPattern::SetRotationMatrix(pd, pp, TP, Q))
      return "The plane and direction of precipitate " + which + " must not be zero or parallel";
    // Read from the right: precipitate plane indices to Cartesian axes, to the frame of its
    // direction and plane, from the matching matrix frame back to Cartesian, then to matrix
    // indices. With the same crystal and the same pair on both sides K cancels Q and TM cancels
    // TP, leaving the identity, so both patterns coincide.
    relations[n] = TM * K * InverseOf(Q) * InverseOf(TP);
    TMatrix B = A * relations[n];
    // Keeps only the 3 by 3 part. The corner is set after the loop because the loop clears it too.
    for (int i = 0; i < 4; ++i) B(3, i) = B(i, 3) = 0;
    B(3, 3) = 1;
    out[n + 1] = TransposeOfMatrix(InverseOf(B));
    if (!Finite(out[n + 1])) return "Orientation relationship " + which + " gives no orientation";
  }
  // An empty text is the success value; callers test it with isEmpty.
  return QString();
}

}  // namespace

void SetCrystalWindowCrystalReader(CrystalWindowCrystalReader reader) { gCrystalReader = reader; }
bool HasCrystalWindowCrystalReader() { return gCrystalReader != nullptr; }

// The crystals in the list still belong to their windows and the list owns nothing, so a pattern
// that wants to keep one makes its own copy.
QList<TCrystalWindowEntry> OpenCrystalWindows() {
  QList<TCrystalWindowEntry> list;
  if (!gCrystalReader) return list;
  const int count = int(gQuarvelDocuments.count);
  for (int i = 0; i < count; ++i) {
    auto* w = dynamic_cast<TWindow*>(gQuarvelDocuments.GetListObject(i));
    // Other kinds of document share this list. They are left out, as are windows for which the
    // reader gives no crystal, so an index here is not an index into gQuarvelDocuments.
    if (!w || w->kind != FourCC("CryW")) continue;
    TCrystal* crystal = gCrystalReader(w);
    if (crystal) list.append({w, w->windowTitle(), crystal});
  }
  return list;
}

// ---- construction

TMatrixPrecipitateDiffractionPattern::TMatrixPrecipitateDiffractionPattern(TCrystal* crystal) {
  // Must run first, since the names it loads decide which open windows are copied below.
  readPersistentSettings();
  const QList<TCrystalWindowEntry> windows = OpenCrystalWindows();
  for (int i = 0; i < 4; ++i) {
    if (NameAt(i).isEmpty()) continue;
    bool found = false;
    for (const TCrystalWindowEntry& e : windows) {
      if (e.title != NameAt(i)) continue;
      CrystalAt(i) = new TCrystal(e.crystal);
      CrystalAt(i)->SetName(e.title);
      found = true;
      break;
    }
    // A remembered crystal whose window is no longer open is dropped, and a cleared name marks the
    // slot as empty for the test that follows.
    if (!found) NameAt(i).clear();
  }
  // Matrix and first precipitate are needed together. If either is missing, the other is deleted
  // too and both start as copies of the given crystal, with default settings; with no crystal
  // given, both stay null.
  if (mMatrixName.isEmpty() || mPrecipitate1Name.isEmpty()) {
    delete mMatrix;
    delete mPrecipitate1;
    mMatrix = mPrecipitate1 = nullptr;
    mMatrixName.clear();
    mPrecipitate1Name.clear();
    if (crystal) {
      QString title = QString::fromLatin1(crystal->name);
      // Prefers the window's title to the crystal's name, because the dialog later finds the
      // window by comparing its title with the copy's name.
      for (const TCrystalWindowEntry& e : windows)
        if (e.crystal == crystal) title = e.title;
      mMatrix = new TCrystal(crystal);
      mPrecipitate1 = new TCrystal(crystal);
      mMatrix->SetName(title);
      mPrecipitate1->SetName(title);
      mMatrixName = mPrecipitate1Name = title;
    }
    for (int n = 0; n < 3; ++n)
      for (TVector* pair : {mMatrixOrientation[n], mPrecipitateOrientation[n]}) {
        // The same pair on both sides, plane (1 0 0) and direction [0 0 1], puts a precipitate of
        // the same crystal exactly on the matrix.
        pair[0] = TVector(1, 0, 0, 0);
        pair[1] = TVector(0, 0, 1, 0);
      }
    mMatrixZone = TVector(0, 0, 1, 0);
    mMatrixYNormal = TVector(0, 1, 0, 0);
    mCommonCameraLength = 150;
    mMicroscopeVoltage = 200;
    mDoubleDiffractionSensitivity = 5;
    mCommonMaxExcitationError = 0.025;
    mMatrixRotation = mPrecipitate1Rotation = mPrecipitate2Rotation = mPrecipitate3Rotation = 0;
    mLockDiskRadius = true;
    mShowDoubleDiffraction = false;
    mLockCameraLength = false;
  }
  // Visibility is not among the stored settings, so each new pattern starts with these two shown.
  mShowMatrix = mShowPrecipitate1 = true;
  mShowPrecipitate2 = mShowPrecipitate3 = false;
  mSelectedLattice = nullptr;
}

TMatrixPrecipitateDiffractionPattern::~TMatrixPrecipitateDiffractionPattern() {
  // The lattices are deleted along with their crystals, so the pointer to one of them is cleared
  // first.
  mSelectedLattice = nullptr;
  for (int i = 0; i < 4; ++i) {
    delete CrystalAt(i);
    CrystalAt(i) = nullptr;
  }
}

// These four accessors return references, and callers assign through them to replace a crystal,
// name, rotation or flag. An index other than the three precipitates gives the matrix.
TCrystal*& TMatrixPrecipitateDiffractionPattern::CrystalAt(int i) {
  switch (i) {
    case kPrecipitate1: return mPrecipitate1;
    case kPrecipitate2: return mPrecipitate2;
    case kPrecipitate3: return mPrecipitate3;
    default: return mMatrix;
  }
}

QString& TMatrixPrecipitateDiffractionPattern::NameAt(int i) {
  switch (i) {
    case kPrecipitate1: return mPrecipitate1Name;
    case kPrecipitate2: return mPrecipitate2Name;
    case kPrecipitate3: return mPrecipitate3Name;
    default: return mMatrixName;
  }
}

double& TMatrixPrecipitateDiffractionPattern::RotationAt(int i) {
  switch (i) {
    case kPrecipitate1: return mPrecipitate1Rotation;
    case kPrecipitate2: return mPrecipitate2Rotation;
    case kPrecipitate3: return mPrecipitate3Rotation;
    default: return mMatrixRotation;
  }
}

bool& TMatrixPrecipitateDiffractionPattern::ShowAt(int i) {
  switch (i) {
    case kPrecipitate1: return mShowPrecipitate1;
    case kPrecipitate2: return mShowPrecipitate2;
    case kPrecipitate3: return mShowPrecipitate3;
    default: return mShowMatrix;
  }
}

// A null result means that the slot has no lattice, and the loops in this class skip it.
TRecipLattice* TMatrixPrecipitateDiffractionPattern::LatticeAt(int i) { return CrystalRecipLattice(CrystalAt(i)); }

// Does not ask for a lattice, which is why Draw tests LatticeAt as well.
bool TMatrixPrecipitateDiffractionPattern::IsShown(int i) { return CrystalAt(i) && ShowAt(i); }

// ---- settings

namespace {

// The order must match SettingsVectors entry by entry, and IsPlaneArray depends on it too: among
// the first twelve an even index is a plane and an odd one a direction. Index 7,
// precipitate1Orientation2, is thus stored as U, V, W.
const char* const kVectorArrays[14] = {
    "matrixOrientation1a",      "matrixOrientation2a",      "matrixOrientation1b",      "matrixOrientation2b",
    "matrixOrientation1c",      "matrixOrientation2c",      "precipitate1Orientation1", "precipitate1Orientation2",
    "precipitate2Orientation1", "precipitate2Orientation2", "precipitate3Orientation1", "precipitate3Orientation2",
    "matrixZone",               "matrixYNormal"};

// Planes store H, K, L; directions U, V, W.
bool IsPlaneArray(int i) { return i == 13 || (i < 12 && i % 2 == 0); }

}  // namespace

// Pointers to the members themselves, so reading through them fills the pattern directly. The two
// zone vectors come last, at 12 and 13.
std::array<TVector*, 14> TMatrixPrecipitateDiffractionPattern::SettingsVectors() {
  return {&mMatrixOrientation[0][0], &mMatrixOrientation[0][1], &mMatrixOrientation[1][0],
          &mMatrixOrientation[1][1], &mMatrixOrientation[2][0], &mMatrixOrientation[2][1],
          &mPrecipitateOrientation[0][0], &mPrecipitateOrientation[0][1],
          &mPrecipitateOrientation[1][0], &mPrecipitateOrientation[1][1],
          &mPrecipitateOrientation[2][0], &mPrecipitateOrientation[2][1],
          &mMatrixZone, &mMatrixYNormal};
}

void TMatrixPrecipitateDiffractionPattern::readPersistentSettings() {
  QSettings settings;
  settings.beginGroup("MatrixPrecipitate");
  mMatrixName = settings.value("matrixName").toString();
  mPrecipitate1Name = settings.value("precipitate1Name").toString();
  mPrecipitate2Name = settings.value("precipitate2Name").toString();
  mPrecipitate3Name = settings.value("precipitate3Name").toString();
  const std::array<TVector*, 14> vectors = SettingsVectors();
  for (int a = 0; a < 14; ++a) {
    const bool plane = IsPlaneArray(a);
    const char* const keys[3] = {plane ? "H" : "U", plane ? "K" : "V", plane ? "L" : "W"};
    // Used for a component missing from a stored array: 1 0 0 for a plane and 0 0 1 for a
    // direction. An array that is absent altogether has size 0, so its vector is not written.
    double defaults[3] = {1, 0, 0};
    if (a == 13) defaults[0] = 0, defaults[1] = 1;  // the Y normal (0 1 0)
    else if (!plane) defaults[0] = 0, defaults[2] = 1;
    // A hand-edited count past three would address components the vector does
    // not store: only three are read.
    const int n = std::min(settings.beginReadArray(kVectorArrays[a]), 3);
    double* components[3] = {&vectors[a]->x, &vectors[a]->y, &vectors[a]->z};
    for (int i = 0; i < n; ++i) {
      settings.setArrayIndex(i);
      *components[i] = settings.value(keys[i], defaults[i]).toDouble();
    }
    settings.endArray();
  }
  mCommonCameraLength = settings.value("cameraLength", 150.0).toDouble();
  mMicroscopeVoltage = settings.value("voltage", 200.0).toDouble();
  mDoubleDiffractionSensitivity = settings.value("doubleDiffractionSensitivity", 5.0).toDouble();
  // The key's spelling must stay the same here and in writePersistentSettings, or values already
  // stored would no longer be found.
  mCommonMaxExcitationError = settings.value("maxExitationError", 0.025).toDouble();
  mMatrixRotation = settings.value("matrixRotation", 0.0).toDouble();
  mPrecipitate1Rotation = settings.value("precipitate1Rotation", 0.0).toDouble();
  mPrecipitate2Rotation = settings.value("precipitate2Rotation", 0.0).toDouble();
  mPrecipitate3Rotation = settings.value("precipitate3Rotation", 0.0).toDouble();
  mLockCameraLength = settings.value("mLockCameraLength", 0).toInt() != 0;
  mLockDiskRadius = settings.value("mLockDiskRadius", 0).toInt() != 0;
  mShowDoubleDiffraction = settings.value("showDoubleDiffraction", 0).toInt() != 0;
  settings.endGroup();
}

// Mirrors readPersistentSettings key by key. Names come from the crystals, and an empty slot
// writes an empty name, which the constructor skips.
void TMatrixPrecipitateDiffractionPattern::writePersistentSettings() {
  QSettings settings;
  settings.beginGroup("MatrixPrecipitate");
  const char* const nameKeys[4] = {"matrixName", "precipitate1Name", "precipitate2Name", "precipitate3Name"};
  for (int i = 0; i < 4; ++i)
    settings.setValue(nameKeys[i], CrystalAt(i) ? QString::fromLatin1(CrystalAt(i)->name) : QString());
  const std::array<TVector*, 14> vectors = SettingsVectors();
  for (int a = 0; a < 14; ++a) {
    const bool plane = IsPlaneArray(a);
    const char* const keys[3] = {plane ? "H" : "U", plane ? "K" : "V", plane ? "L" : "W"};
    const double components[3] = {vectors[a]->x, vectors[a]->y, vectors[a]->z};
    settings.beginWriteArray(kVectorArrays[a]);
    for (int i = 0; i < 3; ++i) {
      settings.setArrayIndex(i);
      settings.setValue(keys[i], components[i]);
    }
    // endArray also stores the number of elements written, which beginReadArray returns on the
    // next read.
    settings.endArray();
  }
  settings.setValue("cameraLength", mCommonCameraLength);
  settings.setValue("voltage", mMicroscopeVoltage);
  settings.setValue("doubleDiffractionSensitivity", mDoubleDiffractionSensitivity);
  settings.setValue("maxExitationError", mCommonMaxExcitationError);
  settings.setValue("matrixRotation", mMatrixRotation);
  settings.setValue("precipitate1Rotation", mPrecipitate1Rotation);
  settings.setValue("precipitate2Rotation", mPrecipitate2Rotation);
  settings.setValue("precipitate3Rotation", mPrecipitate3Rotation);
  settings.setValue("mLockCameraLength", mLockCameraLength ? 1 : 0);
  settings.setValue("mLockDiskRadius", mLockDiskRadius ? 1 : 0);
  settings.setValue("showDoubleDiffraction", mShowDoubleDiffraction ? 1 : 0);
  settings.endGroup();
}

// ---- orientation

bool TMatrixPrecipitateDiffractionPattern::SetRotationMatrix(TVector& direction, TVector& normalDirection,
                                                             TMatrix& cartesian, TMatrix& result) {
  // Builds a frame from the direction, the plane normal and their cross product, in Cartesian
  // axes, and returns the inverse of the matrix with these as rows. BaseOrientations joins two
  // such frames into a relation. The result is written only on success.
  const TMatrix Tt = TransposeOfMatrix(cartesian);
  TVector a = Tt * direction, b = Tt * normalDirection;
  if (!Normalise(a) || !Normalise(b)) return false;
  TVector c = a * b;
  // a and b have unit length, so this length is the sine of the angle between them, and a nearly
  // parallel pair is refused before it gives a singular R.
  if (!(c.length() > kParallelLimit) || !Normalise(c)) return false;
  TMatrix R;
  const TVector rows[3] = {a, b, c};
  for (int r = 0; r < 3; ++r) {
    R(r, 0) = rows[r].x;
    R(r, 1) = rows[r].y;
    R(r, 2) = rows[r].z;
    R(r, 3) = 0;
  }
  R(3, 0) = R(3, 1) = R(3, 2) = 0;
  R(3, 3) = 1;
  // A full inverse is taken because a and b need not be perpendicular; only for perpendicular ones
  // would the transpose do.
  const TMatrix inverse = InverseOf(R);
  if (!Finite(inverse)) return false;
  result = inverse;
  return true;
}

QString TMatrixPrecipitateDiffractionPattern::OrientationProblem(TCrystal* const crystals[4],
                                                                 const TVector matrixPairs[3][2],
                                                                 const TVector precipitatePairs[3][2],
                                                                 const TVector& zone, const TVector& yNormal) {
  // The matrices are thrown away and only the message is kept, so the dialog can test its input
  // without changing the pattern.
  TMatrix views[4], relations[3];
  return BaseOrientations(crystals, matrixPairs, precipitatePairs, zone, yNormal, views, relations);
}

// Solves for the display rotation: with D = inverse(T) x transpose(view), T x D is
// transpose(view), and its transpose is the wanted view again.
void TMatrixPrecipitateDiffractionPattern::SetViewMatrix(int i, const TMatrix& view) {
  TCrystal* crystal = CrystalAt(i);
  if (!crystal) return;
  // The lattice draws from transpose(T x display rotation) in this window.
  crystal->disRotMatrix = InverseOf(crystal->tMatrix) * TransposeOfMatrix(view);
}

bool TMatrixPrecipitateDiffractionPattern::SetMatrixPrecipitateRotationMatrices() {
  TCrystal* const crystals[4] = {mMatrix, mPrecipitate1, mPrecipitate2, mPrecipitate3};
  TMatrix views[4], relations[3];
  const QString problem =
      BaseOrientations(crystals, mMatrixOrientation, mPrecipitateOrientation, mMatrixZone, mMatrixYNormal, views,
                       relations);
  // Nothing has been stored at this point, so a failure leaves the former orientation in place.
  if (!problem.isEmpty()) {
    PutMessage(problem);
    return false;
  }
  // Clears turns made with the mouse; the third loop puts back those kept in the rotation values.
  for (int i = 0; i < 4; ++i) mUserRotation[i] = TMatrix();
  for (int n = 0; n < 3; ++n)
    if (crystals[n + 1]) mPrecipitateRelationMatrix[n] = relations[n];
  for (int i = 0; i < 4; ++i) {
    if (!crystals[i]) continue;
    mBaseOrientation[i] = views[i];
    SetViewMatrix(i, views[i]);
    // The two matrices must stay inverses of each other, so they are set together here and again
    // after the rotation below.
    if (TRecipLattice* lattice = LatticeAt(i)) {
      lattice->mHKLToPattern = views[i];
      InvertMatrix(lattice->mHKLToPattern, lattice->mPatternToHKL);
      lattice->mShowZoneAxis = false;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (!crystals[i] || RotationAt(i) == 0) continue;
    mUserRotation[i] = TMatrix();
    // Rotations are kept in degrees and the matrix takes radians: 90 becomes about 1.5708.
    SetDisplayRotationMatrix(mUserRotation[i], kRotZAxis, float(RotationAt(i) * M_PI / 180.0));
    // The turn stands on the left, so it acts after the base orientation, about the view's own z
    // axis, and the zone axis stays in place.
    const TMatrix view = mUserRotation[i] * mBaseOrientation[i];
    SetViewMatrix(i, view);
    if (TRecipLattice* lattice = LatticeAt(i)) {
      lattice->mHKLToPattern = view;
      InvertMatrix(lattice->mHKLToPattern, lattice->mPatternToHKL);
    }
  }
  writePersistentSettings();
  return true;
}

// ---- common settings on every lattice

void TMatrixPrecipitateDiffractionPattern::SetCameraLength(float f) {
  // The value is stored in the pattern as well as in the lattices, because the dialog loads it
  // from there and gives it to lattices created later.
  for (int i = 0; i < 4; ++i)
    if (TRecipLattice* lattice = LatticeAt(i)) lattice->mCameraLength = f;
  mCommonCameraLength = f;
}

void TMatrixPrecipitateDiffractionPattern::SetLockCameraLength(bool b) {
  for (int i = 0; i < 4; ++i)
    if (TRecipLattice* lattice = LatticeAt(i)) lattice->mLockCameraLength = b;
  mLockCameraLength = b;
}

void TMatrixPrecipitateDiffractionPattern::SetLockDiskRadius(bool b) {
  for (int i = 0; i < 4; ++i)
    if (TRecipLattice* lattice = LatticeAt(i)) lattice->mLockDiskRadius = b;
  mLockDiskRadius = b;
}

void TMatrixPrecipitateDiffractionPattern::SetCenter(QPoint& p) {
  for (int i = 0; i < 4; ++i)
    if (TRecipLattice* lattice = LatticeAt(i)) lattice->mCenter = p;
}

void TMatrixPrecipitateDiffractionPattern::SetOptions() {
  // Acts on the lattice chosen by the last mouse press and does nothing when there is none.
  if (!mSelectedLattice) return;
  if (TDiffractionDialogs* dialogs = GetDiffractionDialogs())
    dialogs->EditLatticeOptions(*mSelectedLattice, window, QStringLiteral("SAD Pattern Options"));
  if (window) window->update();
}

// Call this while the crystal still exists, because the comparison asks it for its lattice. A null
// crystal is ignored, so an empty slot may be passed.
void TMatrixPrecipitateDiffractionPattern::ForgetLatticeOf(TCrystal* crystal) {
  if (mSelectedLattice && crystal && mSelectedLattice == CrystalRecipLattice(crystal)) mSelectedLattice = nullptr;
}

// ---- drawing

void TMatrixPrecipitateDiffractionPattern::Draw(QPainter& painter) {
  // Drawing runs from the matrix through precipitates 3, 2 and 1, so later ones lie on top. The
  // label positions differ among the lattices shown: with all four, the matrix has 0, precipitate
  // 1 has 1, precipitate 2 has 3 and precipitate 3 has 2.
  const bool m = IsShown(kMatrix) && LatticeAt(kMatrix), p1 = IsShown(kPrecipitate1) && LatticeAt(kPrecipitate1),
             p2 = IsShown(kPrecipitate2) && LatticeAt(kPrecipitate2),
             p3 = IsShown(kPrecipitate3) && LatticeAt(kPrecipitate3);
  TRecipLattice* M = LatticeAt(kMatrix);
  if (m) {
    M->mLabelPosition = 0;
    M->Draw(painter);
  }
  if (p3) {
    TRecipLattice* L = LatticeAt(kPrecipitate3);
    if (m && p1 && p2) L->mLabelPosition = 2;
    else if (p1 || (m && p2)) L->mLabelPosition = 3;
    else if (m || p2) L->mLabelPosition = 1;
    else L->mLabelPosition = 2;
    L->Draw(painter);
  }
  if (p2) {
    TRecipLattice* L = LatticeAt(kPrecipitate2);
    L->mLabelPosition = (m && p1) ? 3 : (m != p1) ? 1 : 0;
    L->Draw(painter);
  }
  if (p1) {
    TRecipLattice* L = LatticeAt(kPrecipitate1);
    L->mLabelPosition = m ? 1 : 0;
    L->Draw(painter);
  }
  // The overlays read where the lattices were just drawn: a hidden matrix has
  // no fresh drawing to combine.
  if (mShowDoubleDiffraction && m) {
    // The matrix is combined with itself at a fixed 5, while the precipitates use the sensitivity
    // set in the dialog.
    DrawDoubleDiffraction(painter, *M, M, 5.0f);
    for (int n = kPrecipitate1; n <= kPrecipitate3; ++n)
      if (IsShown(n) && LatticeAt(n))
        DrawDoubleDiffraction(painter, *M, LatticeAt(n), float(mDoubleDiffractionSensitivity));
  }
  // Drawn a second time so that the matrix lies above the precipitates and the overlays.
  if (m) {
    M->mLabelPosition = 0;
    M->Draw(painter);
  }
}

// ---- mouse

QPoint TMatrixPrecipitateDiffractionPattern::WindowCentre() const {
  if (!window) return QPoint(0, 0);
  const QRect g = window->geometry();
  // QRect::right() is left + width - 1, so a window 400 wide gives 399 / 2 = 199.
  return QPoint((g.right() - g.left()) / 2, (g.bottom() - g.top()) / 2);
}

bool TMatrixPrecipitateDiffractionPattern::mousePressEvent(QMouseEvent* e, int mode) {
  const QPoint c = WindowCentre();
  const QPointF at = e->position();
  // Kept relative to the centre as the starting arm of a turn, which Rotate compares with the next
  // position.
  mPressVector = TVector(inear(at.x()) - c.x(), inear(at.y()) - c.y(), 0, 0);
  // Cleared first, so a press that no lattice accepts leaves nothing selected. The matrix is asked
  // first, and the first lattice to accept is taken.
  mSelectedLattice = nullptr;
  for (int i = 0; i < 4; ++i) {
    TRecipLattice* lattice = LatticeAt(i);
    if (lattice && lattice->mousePressEvent(e, mode)) {
      mSelectedLattice = lattice;
      return true;
    }
  }
  return false;
}

void TMatrixPrecipitateDiffractionPattern::Rotate(QMouseEvent* e) {
  if (!mSelectedLattice) return;
  const QPoint c = WindowCentre();
  const QPointF at = e->position();
  const TVector v(inear(at.x()) - c.x(), inear(at.y()) - c.y(), 0, 0);
  const double lp = mPressVector.length(), lv = v.length();
  // At the centre the angle is undefined: keep the last usable vector.
  if (!(lv > 0)) return;
  if (!(lp > 0)) {
    mPressVector = v;
    return;
  }
  const TVector cross = mPressVector * v;
  // The cross product's length over both lengths is the sine of the angle. From 10 0 to 0 10 it is
  // 100 / (10 x 10) = 1, or 90 degrees. Rounding can push the ratio just above 1, where asin would
  // give NaN, hence the limit.
  double t = std::asin(std::min(1.0, cross.length() / (lp * lv)));
  if (float(cross.z) < 0) t = -t;
  // Each event measures from the one before, so t is a small step and the whole turn builds up in
  // mUserRotation.
  mPressVector = v;
  // With Alt held every crystal turns together. The stored rotations then stay as they are; only
  // turning a single crystal changes its value.
  const bool all = e->modifiers() & Qt::AltModifier;
  for (int i = 0; i < 4; ++i) {
    if (!CrystalAt(i)) continue;
    if (!all && LatticeAt(i) != mSelectedLattice) continue;
    SetDisplayRotationMatrix(mUserRotation[i], kRotZAxis, float(t));
    if (!all) {
      double r = RotationAt(i) + t * 180.0 / M_PI;
      // Takes off whole turns and keeps the sign: 370 becomes 10 and -370 becomes -10.
      r -= 360.0 * std::trunc(r / 360.0);
      RotationAt(i) = r;
    }
    SetViewMatrix(i, mUserRotation[i] * mBaseOrientation[i]);
    if (!all) break;
  }
}

void TMatrixPrecipitateDiffractionPattern::Rotate(short dx, short dy, bool aboutZ) {
  if (mSelectedLattice) mSelectedLattice->Rotate(dx, dy, aboutZ);
}

bool TMatrixPrecipitateDiffractionPattern::mouseDoubleClickEvent(QMouseEvent* e, int mode) {
  // Goes to the lattice picked by the last press; false when none is selected, as for mouse moves.
  return mSelectedLattice ? mSelectedLattice->mouseDoubleClickEvent(e, mode) : false;
}

bool TMatrixPrecipitateDiffractionPattern::mouseMoveEvent(QMouseEvent* e, int mode) {
  return mSelectedLattice ? mSelectedLattice->mouseMoveEvent(e, mode) : false;
}

void TMatrixPrecipitateDiffractionPattern::SetWindow(QWidget* w) {
  for (int i = 0; i < 4; ++i)
    if (TRecipLattice* lattice = LatticeAt(i)) lattice->SetWindow(w);
  TObject::SetWindow(w);
}

void TMatrixPrecipitateDiffractionPattern::SetMagnification(double m) {
  magnification = m;
  for (int i = 0; i < 4; ++i)
    if (TRecipLattice* lattice = LatticeAt(i)) lattice->SetMagnification(m);
}

void TMatrixPrecipitateDiffractionPattern::Edit() {
  if (OpenCrystalWindows().isEmpty()) {
    PutMessage(QStringLiteral("Open a crystal window to choose the matrix and precipitate crystals"));
  } else {
    TMatrixPrecipitateDialog dialog(this, window);
    // An OK that leaves mModified false skips the calculation, which would also drop turns made
    // with Alt, since those are not in the rotation values.
    if (dialog.exec() == QDialog::Accepted && dialog.mModified) {
      if (SetMatrixPrecipitateRotationMatrices()) writePersistentSettings();
    }
  }
  // Repaints in either case, because colours, visibility and the common settings can change
  // without mModified.
  if (window) window->update();
}

// ---- the command

bool OpenMatrixPrecipitatePattern(TCrystal* crystal, QWidget* parent) {
  if (OpenCrystalWindows().isEmpty()) {
    PutMessage(QStringLiteral("Open a crystal window to choose the matrix and precipitate crystals"));
    return false;
  }
  // The dialog edits a complete pattern through a pointer, so the pattern is created first and the
  // dialog is deleted before it.
  auto* pattern = new TMatrixPrecipitateDiffractionPattern(crystal);
  auto* dialog = new TMatrixPrecipitateDialog(pattern, parent);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  delete dialog;
  // The orientation is computed here whatever mModified says, because a new pattern has none yet.
  // A cancelled dialog or a failed calculation deletes the pattern before a window exists.
  if (!accepted || !pattern->SetMatrixPrecipitateRotationMatrices()) {
    delete pattern;
    return false;
  }
  auto* window = new TMatrixPrecipitateWindow(pattern);
  window->show();
  SetCurrentTool(0);
  return true;
}
