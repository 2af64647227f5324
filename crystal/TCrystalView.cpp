// TCrystal: the view state and the projection of the displayed block of cells.
// Frames: fractional (a, b, c); Cartesian crystal XYZ, r = T^T f; view Angstrom,
// q = R^T r = M f (x right, y up, z towards the viewer); screen pixels, y down.
// With the 2D painter the pan is in pixels, under OpenGL in Angstrom.

#include "crystal/TCrystalView.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TLineConnect.h"

namespace {

// Returns the transpose by value, so that it can be nested in one expression, as in
// Transposed(Inverted(...)); TransposeMatrix itself writes to an output argument.
TMatrix Transposed(const TMatrix& m) {
  TMatrix t;
  TransposeMatrix(m, t);
  return t;
}

TMatrix Inverted(const TMatrix& m) {
  TMatrix inverse;
  InvertMatrix(m, inverse);
  return inverse;
}

// The upper 3 x 3 block times (x, y, z), without the translation column.
TVector Rotate3(const TMatrix& m, double x, double y, double z, double t = 0) {
  return TVector(m(0, 0) * x + m(0, 1) * y + m(0, 2) * z, m(1, 0) * x + m(1, 1) * y + m(1, 2) * z,
                 m(2, 0) * x + m(2, 1) * y + m(2, 2) * z, t);
}

// Stays null until SetCrystalLatticeMaker is called; until then CrystalLatticeView can return an
// existing view but cannot make one.
TCrystalLatticeMaker gLatticeMaker = nullptr;

}  // namespace

void SetCrystalLatticeMaker(TCrystalLatticeMaker maker) { gLatticeMaker = maker; }

// With make false this is a pure lookup and may return null. With make true a missing view is
// built by the registered maker and stored in the crystal's recipLattice, which owns it, so
// callers must not delete the pointer.
TCrystalLatticeView* CrystalLatticeView(TCrystal* crystal, bool make) {
  if (!crystal) return nullptr;
  auto* view = dynamic_cast<TCrystalLatticeView*>(crystal->recipLattice.get());
  if (view || !make || !gLatticeMaker) return view;
  view = gLatticeMaker(crystal);
  // The cast above also fails when recipLattice holds an object of another class; reset then drops
  // that object in favour of the new view.
  crystal->recipLattice.reset(view);
  return view;
}

// Returns 0 both for "no crystal window" and for a window that reports 0; CrystalTextColour then
// decides by the window's mode. The OpenGL host is asked first because it keeps its own background
// mode.
int CrystalWindowColour(TCrystal* crystal) {
  if (!crystal || WindowKindOf(crystal->window) != FourCC("CryW")) return 0;
  if (auto* host = dynamic_cast<TCrystalGLViewHost*>(crystal->window)) return host->backgroundMode();
  return ObjectWindowOf(crystal->window)->GetWindowColor(nullptr);
}

RGBColorF CrystalTextColour(TCrystal* crystal) {
  switch (CrystalWindowColour(crystal)) {
    case 0: {
      // No colour of its own: the window's mode tells a dark background.
      TObjectWindow* owner = crystal ? ObjectWindowOf(crystal->window) : nullptr;
      return owner && owner->GetWindowMode() != 0 ? RGBwhite : RGBblack;
    }
    case 2:
      return RGBblack;
    case 1:
    case 3:
    case 4:
    case 5:
      return RGBwhite;
    default: {
      // A custom background: black on light colours, white on dark ones.
      RGBColorF custom{65535, 65535, 65535};
      // A null crystal gives code 0 above, so it cannot reach this branch. If there is no owner,
      // custom stays white and the text comes out black.
      if (TObjectWindow* owner = ObjectWindowOf(crystal->window)) owner->GetWindowColor(&custom);
      return ToQColor(custom).lightness() < 128 ? RGBwhite : RGBblack;
    }
  }
}

// ---- fitting

void TCrystal::SetDisplayRect(QRect& r) {
  displayRect = r;
  // QRect::right() is left + width - 1, hence the + 1: a rectangle from 0 to 799 is 800 pixels
  // wide.
  displayWidth = static_cast<short>(r.right() - r.left() + 1);
  displayHeight = static_cast<short>(r.bottom() - r.top() + 1);
  SetTMatrix();
  SetSMatrix();
  SetTransformationMatrix(zoneAxis);
  CreateUnitCellViewAtoms();
}

// Lighter than SetDisplayRect: the viewing direction is kept and the screen atoms are not created
// afresh, just rescaled and updated.
void TCrystal::UpdateDisplayRect(QRect& r) {
  displayRect = r;
  displayWidth = static_cast<short>(r.right() - r.left() + 1);
  displayHeight = static_cast<short>(r.bottom() - r.top() + 1);
  // Passing false keeps a resize from creating a lattice view as a side effect.
  if (TCrystalLatticeView* lattice = CrystalLatticeView(this, false))
    lattice->SetCentrePoint(static_cast<int>(displayWidth * 0.5), static_cast<int>(displayHeight * 0.5));
  SetScale();
  UpdateViewAtoms();
}

void TCrystal::SetWindow(QWidget* w) {
  // Setting the same window again must not refit, since SetDisplayRect rebuilds the matrices and
  // all screen atoms. A null window is passed to the base class and leaves the last fit as it was.
  if (w == window) return;
  TCrystalObject::SetWindow(w);
  if (!w) return;
  QRect r(0, 0, w->width(), w->height());
  SetDisplayRect(r);
}

void TCrystal::SetScale() {
  const TMatrix& M = abcToXYZMatrix;
  // The absolute entries of a matrix row, weighted by na, nb and nc, add up to the width of the
  // block's projected bounding box, whatever the rotation. The 2 is a margin in Angstrom, which
  // also keeps the divisor above zero. For example, a box 8 wide gives 10, and 450 usable pixels
  // then give 45 pixels per Angstrom at magnification 1.
  const double ex = std::fabs(M(0, 0) * na) + std::fabs(M(0, 1) * nb) + std::fabs(M(0, 2) * nc) + 2;
  const double ey = std::fabs(M(1, 0) * na) + std::fabs(M(1, 1) * nb) + std::fabs(M(1, 2) * nc) + 2;
  const float w = displayWidth * windowFraction, h = displayHeight * windowFraction;
  const double fitted = std::min(w, h) / std::max(ex, ey) * GetMagnification();
  // A scale of 0 stands for "no scale yet"; setUseOpenGL, Shift and the view-to-crystal conversion
  // test for it before dividing.
  scale = std::isfinite(fitted) ? static_cast<float>(fitted) : 0.0f;
  SetCenter();
}

// Fits viewExtent instead of the projected block. Two nonzero sizes also reset magnification and
// both matrices; if either is 0, the current size and matrices stay.
void TCrystal::SetScale(float width, float height) {
  if (width != 0 && height != 0) {
    displayWidth = static_cast<short>(width);
    displayHeight = static_cast<short>(height);
    magnification = 1.0;
    abcToXYZMatrix = TMatrix();
    disRotMatrix = TMatrix();
  }
  const float extent = std::max(viewExtent[0], viewExtent[1]);
  const float fitted = std::min(displayWidth * 0.9f, displayHeight * 0.9f) / extent;
  scale = std::isfinite(fitted) ? fitted : 0.0f;  // an empty extent fits nothing
  // Centres the extent horizontally and puts the origin at half height. With an 800 by 800 display
  // and an extent of 10, scale is 72 and the origin x is -360 + 400 = 40, which leaves 40 pixels
  // on either side.
  viewOrigin = TVector(scale * viewExtent[0] * -0.5f + displayWidth / 2, displayHeight / 2, 0, 0);
}

// ---- viewing direction and rotation

void TCrystal::RebuildViewMatrix() {
  // tMatrix takes cell to crystal axes and disRotMatrix turns those into the view; the transpose
  // of their product does both in one step. The assignment replaces the translation column too, so
  // SetCenter has to follow.
  abcToXYZMatrix = Transposed(tMatrix * disRotMatrix);
  SetCenter();
}

void TCrystal::ResetView() {
  viewShift[0] = viewShift[1] = viewShift[2] = 0;
  disRotMatrix = TMatrix();
  viewDirection = zoneAxis;
  rotationAngleX = rotationAngleY = 0;
  SetTransformationMatrix(zoneAxis);
  CreateUnitCellViewAtoms();
  displayMode = 0;
  UpdateViewAtoms();
}

// Storing v in zoneAxis as well makes it the direction that ResetView returns to.
void TCrystal::SetViewingDirection(TVector& v) {
  zoneAxis = v;
  viewDirection = v;
  rotationAngleX = rotationAngleY = 0;
  SetTransformationMatrix(v);
  CreateUnitCellViewAtoms();
  displayMode = 0;
}

TVector TCrystal::ViewingDirection() {
  // The inverse of the view matrix applied to the z axis, which points at the viewer, gives that
  // direction in cell coordinates. The zero fourth component marks it as a direction, not a place.
  TVector d = Transposed(Inverted(tMatrix * disRotMatrix)) * TVector(0, 0, 1, 0);
  SetNearestZone(d, 20);
  return d;
}

void TCrystal::GetDisplayDimensions(float& x, float& y, float& z) {
  // Mode 1 keeps the extent already in viewExtent; other modes overwrite it here.
  if (displayMode != 1) {
    viewExtent[0] = static_cast<float>(na * a);
    viewExtent[1] = static_cast<float>(nb * b);
    viewExtent[2] = static_cast<float>(nc * c);
  }
  x = viewExtent[0];
  y = viewExtent[1];
  z = viewExtent[2];
}

void TCrystal::setUseOpenGL(bool on) {
  // Only a switch converts: asking twice for the same renderer keeps the pan.
  if (on != useOpenGL && scale != 0) {
    // A pan of 90 pixels at scale 45 becomes 2 Angstrom, and 90 again when switched back. With a
    // scale of 0 the pan is left as it stands.
    const float factor = on ? 1.0f / scale : scale;
    for (float& v : viewShift) v *= factor;
  }
  useOpenGL = on;
}

// The signs differ because screen y runs down and view y runs up. Mode 1 pans in pixels even when
// OpenGL is on. Under OpenGL a zero scale leaves the pan unchanged.
void TCrystal::Shift(short dx, short dy) {
  if (displayMode == 1 || !useOpenGL) {
    viewShift[0] -= dx;
    viewShift[1] += dy;
  } else if (scale != 0) {
    viewShift[0] -= dx / scale;
    viewShift[1] += dy / scale;
  }
  SetCenter();
  UpdateViewAtoms();
}

// The casts cut towards zero, so 2.7 pans by 2 and a step below one pixel does not move the view.
void TCrystal::PanView(float dx, float dy) { Shift(static_cast<short>(dx), static_cast<short>(dy)); }

// ---- picking

bool TCrystal::InObject(QPoint& p) {
  SAtom found;
  // On a hit findAtom also rewrites p, so the caller's point changes.
  return findAtom(p, &found);
}

// Walks the screen atoms from the end of the drawing order, so where atoms overlap the one drawn
// last wins. On a hit p is overwritten: with whole Angstrom offsets from viewOrigin under OpenGL,
// otherwise with the atom's pixel position. On a miss p and result are untouched.
bool TCrystal::findAtom(QPoint& p, SAtom* result) {
  if (!screenAtoms || !result || (displayMode != 0 && displayMode != 1)) return false;
  const bool gl = displayMode == 0 && useOpenGL;
  FPoint angstrom;
  if (gl) {
    auto* mapper = dynamic_cast<TCrystalGLPointMapper*>(window);
    if (!mapper) return false;
    angstrom = mapper->convertPointToAngstrom(p);
  }
  QPoint q = p;
  if (displayMode == 1) q -= displayRect.topLeft();
  for (int i = screenAtomCount - 1; i >= 0; --i) {
    SAtom& s = screenAtoms[i];
    // Skipping undrawn atoms lets a click reach a visible one behind them.
    if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut) continue;
    double dx = 0, dy = 0;
    bool hit;
    if (gl) {
      dx = s.viewX - viewOrigin.x;
      dy = s.viewY - viewOrigin.y;
      const float r = static_cast<float>(atomSizeFactor * s.atom.radius);
      const float ex = static_cast<float>(angstrom.x - dx), ey = static_cast<float>(angstrom.y - dy);
      hit = r * r > ex * ex + ey * ey;
    } else {
      const float ex = static_cast<float>(q.x() - s.screenX), ey = static_cast<float>(q.y() - s.screenY);
      const float r2 = static_cast<float>(s.screenRadius) * static_cast<float>(s.screenRadius);
      // Small atoms keep a pick radius of about 3.2 pixels: for a radius of 2, a point 3 pixels
      // off still hits, as 10 > 9.
      hit = std::max(10.0f, r2) > ex * ex + ey * ey;
    }
    if (!hit) continue;
    *result = s;
    // Points into screenAtoms, not at the copy; once CreateUnitCellViewAtoms refills the array,
    // that slot may hold another atom.
    result->sourceAtom = &s;
    if (gl) p = QPoint(static_cast<int>(dx), static_cast<int>(dy));
    else p = QPoint(static_cast<int>(s.screenX + displayRect.left()), static_cast<int>(s.screenY + displayRect.top()));
    return true;
  }
  return false;
}

// ---- projection

void TCrystal::VectorToPoint(TVector f, double& x, double& y) {
  const TMatrix& M = abcToXYZMatrix;
  const float u = static_cast<float>(f.x), v = static_cast<float>(f.y), w = static_cast<float>(f.z);
  const float s = scale;
  // Scale applies to the rotated part alone, as the translation column is already in pixels.
  const float px = s * static_cast<float>(M(0, 0) * u + M(0, 1) * v + M(0, 2) * w) + static_cast<float>(M(0, 3));
  const float py = s * static_cast<float>(M(1, 0) * u + M(1, 1) * v + M(1, 2) * w) + static_cast<float>(M(1, 3));
  x = displayRect.left() + inear(px);
  // Flips y: with top 0, height 600 and py 200, y is 400.
  y = displayRect.top() + displayHeight - inear(py);
}

// Starts from the stored viewX, viewY and viewZ, so a new scale or origin needs no matrix product.
// The depth range is gathered in the same pass.
void TCrystal::SetScreenPositions() {
  const float s = scale;
  float lowest = 1e10f, highest = -1e10f;
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& atom = screenAtoms[i];
    atom.screenX = s * static_cast<float>(atom.viewX) + static_cast<float>(viewOrigin.x);
    atom.screenY = s * static_cast<float>(atom.viewY) + static_cast<float>(viewOrigin.y);
    atom.screenDepth = s * static_cast<float>(atom.viewZ);
    atom.screenRadius = inear(atomSizeFactor * s * static_cast<float>(atom.atom.radius));
    lowest = std::min(lowest, static_cast<float>(atom.screenDepth));
    highest = std::max(highest, static_cast<float>(atom.screenDepth));
  }
  const float w = highest - lowest;
  // Widens the range by 1 % at each end, so the outermost atoms lie inside it: depths -50 to 50
  // give -51 to 51.
  depthRange[0] = lowest - 0.01f * w;
  depthRange[1] = highest + 0.01f * w;
  UpdateWindow();
}

FPoint3D TCrystal::BlockCentre() {
  const TMatrix& M = abcToXYZMatrix;
  // Dividing by 2.0 keeps the half cell of an odd count: 3 gives 1.5. Rotate3 leaves out the
  // translation, so callers apply the pan themselves.
  TVector c = Rotate3(M, na / 2.0, nb / 2.0, nc / 2.0);
  return FPoint3D(static_cast<float>(c.x), static_cast<float>(c.y), c.z);
}

FPoint3D TCrystal::GLCentre() {
  FPoint3D c = BlockCentre();
  return FPoint3D(c.x - viewShift[0], c.y - viewShift[1], c.z - viewShift[2]);
}

// ---- conversions

void TCrystal::ConvertFromCrystalObjectXYZToViewVector(TVector& v) {
  const double s = scale, H = displayRect.bottom() - displayRect.top() + 1;
  TVector q = Rotate3(Transposed(disRotMatrix), v.x, v.y, v.z);
  // viewOrigin.y counts up from the bottom edge, so the sum is taken from H. At scale 45, q.y 2,
  // origin 300 and H 600 this gives 210.
  v = TVector(s * q.x + viewOrigin.x, H - (s * q.y + viewOrigin.y), s * q.z + viewOrigin.z, 0);
}

void TCrystal::ConvertFromViewToCrystalObjectXYZVector(TVector& v) {
  double s = scale;
  if (s == 0) s = 1;  // no scale yet: never divide by zero
  const double H = displayRect.bottom() - displayRect.top() + 1;
  // Undoes origin, flip and scale before the rotation, the reverse of the order they were applied
  // in: (600 - 210 - 300) / 45 is 2 again.
  TVector r = Rotate3(Inverted(Transposed(disRotMatrix)), (v.x - viewOrigin.x) / s, (H - v.y - viewOrigin.y) / s,
                      (v.z - viewOrigin.z) / s, v.t);
  v = r;
}

void TCrystal::ConvertFromCrystalObjectABCToXYZVector(TVector& v) {
  const FPoint3D c = BlockCentre();
  const TVector w = abcToXYZMatrix * v;
  // The pan shifts x and y but not z, and the inverse must use the same offsets. With centre 10
  // and pan 2, x 13 becomes 5.
  const float ox = static_cast<float>(c.x - viewShift[0]), oy = static_cast<float>(c.y - viewShift[1]);
  v = TVector(w.x - ox, w.y - oy, w.z - c.z, w.t);
}

void TCrystal::ConvertFromXYZToCrystalObjectABCVector(TVector& v) {
  const FPoint3D c = BlockCentre();
  const float ox = static_cast<float>(c.x - viewShift[0]), oy = static_cast<float>(c.y - viewShift[1]);
  // The offsets belong to view space, so they are added back before the inverse matrix: 5 + 8 is
  // 13 again.
  v = Inverted(abcToXYZMatrix) * TVector(v.x + ox, v.y + oy, v.z + c.z, v.t);
}

FPoint3D TCrystal::ConvertAngstromFromCrystalObjectXYZToViewPoint(FPoint3D& r) {
  const FPoint3D c = BlockCentre();
  // The input is already Cartesian, so just the view rotation is applied, without the cell matrix.
  TVector q = Rotate3(Transposed(disRotMatrix), r.x, r.y, r.z);
  return FPoint3D(q.x - (c.x - viewShift[0]), q.y - (c.y - viewShift[1]), q.z - c.z);
}

FPoint3D TCrystal::ConvertAngstromFromViewPointToCrystalObjectXYZ(FPoint3D& q) {
  const FPoint3D c = BlockCentre();
  TVector r = Rotate3(Inverted(Transposed(disRotMatrix)), q.x + c.x - viewShift[0], q.y + c.y - viewShift[1],
                      q.z + c.z);
  return FPoint3D(r.x, r.y, r.z);
}

bool TCrystal::Display() { return DisplayCrystal(this); }

// Tells callers whether CrystalLatticeView could make a view that does not exist yet.
bool HasCrystalLatticeMaker() { return gLatticeMaker != nullptr; }
