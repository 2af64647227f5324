// A new unit cell drawn on a crystal's view with the unit-cell tool: three
// clicks give the origin, the end of a and the end of b; c stands normal to the
// view plane as deep as the view. The screen atoms inside become the basis of a
// new crystal, which opens in a window of its own.
//
// Frame: everything here is in view coordinates, the frame of the screen atoms'
// view positions (Angstrom; in the block view the rotated Cartesian frame with
// y up, in the cross-section view the slab frame). A free click is taken back
// through the inverse of the screen mapping of the current view, so that free
// and snapped clicks and the gathered atoms share one frame.

#include <QString>
#include <cmath>
#include <memory>

#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TUnitCell.h"

namespace {

// Cell coordinates this close to a face lie on it: near faces belong to the
// cell, far faces to the next one (their atoms are images of near-face atoms).
constexpr double kFaceTolerance = 0.001;

double OntoFaces(double u) {
  if (std::fabs(u) < kFaceTolerance) return 0;
  if (std::fabs(1 - u) < kFaceTolerance) return 1;
  return u;
}

void Write(TCrystal& crystal, const QString& text) { crystal.WriteInfo(text.toLatin1().constData()); }

}  // namespace

void TCrystal::DefineUCell(QPoint& p, bool option, bool /*shift*/) {
  const bool snap = !option || constrainClicks;
  if (unitCellClickState == 0 || !definedUnitCell) {
    unitCellClickState = 0;
    definedUnitCell = std::make_unique<TUnitCell>(this);
  }
  auto* cell = static_cast<TUnitCell*>(definedUnitCell.get());

  FPoint3D point;
  if (snap) {
    SAtom atom;
    if (GetCrossSectionClick(&p, &point, nullptr, &atom, true, false) < 0) return;  // no atom: ignored
  } else {
    // The exact inverse of the screen mapping (the block view flips y).
    const double s = scale != 0 ? scale : 1;
    const double H = displayRect.bottom() - displayRect.top() + 1;
    const double y = displayMode == 1 ? p.y() - viewOrigin.y : H - p.y() - viewOrigin.y;
    point = FPoint3D((p.x() - viewOrigin.x) / s, y / s, 0);
  }

  switch (unitCellClickState) {
    case 0:
      cell->origin = point;
      cell->originSet = true;
      Write(*this, QString::asprintf("Origin of unit cell X = %.2f, Y = %.2f\n", point.x, point.y));
      unitCellClickState = 1;
      break;
    case 1: {
      cell->edgeAEnd = point;
      const double dx = point.x - cell->origin.x, dy = point.y - cell->origin.y;
      cell->a = static_cast<float>(std::sqrt(dx * dx + dy * dy));
      cell->edgeASet = true;
      Write(*this, QString::asprintf("Lattice parameter A = %.2f of unit cell, Position X = %.2f, Y = %.2f\n",
                                     cell->a, point.x, point.y));
      unitCellClickState = 2;
      break;
    }
    default: {
      cell->edgeBEnd = point;
      // The depth of the view is the cell's c (the block's depth in the block view).
      float w = 0, h = 0, d = 0;
      GetDisplayDimensions(w, h, d);
      if (!cell->DefineCell()) break;  // angle too small: the b-end may be clicked again
      unitCellDefined = true;
      Write(*this,
            QString::asprintf("Lattice parameter B = %.2f of unit cell, Angle = %.2f\t Position X = %.2f, Y = %.2f\n",
                              cell->b, cell->gamma, cell->edgeBEnd.x, cell->edgeBEnd.y));
      unitCellClickState = 0;
      SetUnitCellAtoms();
      break;
    }
  }
  UpdateWindow();
}

void TCrystal::SetUnitCellAtoms() {
  auto* cell = static_cast<TUnitCell*>(definedUnitCell.get());
  if (!cell || !cell->cellDefined) return;
  delete[] cell->atoms;
  cell->atoms = nullptr;
  cell->atomCount = 0;

  const double gamma = cell->gamma * Pi / 180.0;
  const double sine = std::sin(gamma), cosine = std::cos(gamma);
  const double la = cell->a, lb = cell->b, lc = cell->c;
  const FPoint3D& O = cell->origin;
  // Edges in the view plane; c along the normal that DefineCell gave the cell.
  const double a[3] = {cell->edgeAEnd.x - O.x, cell->edgeAEnd.y - O.y, 0};
  const double b[3] = {cell->edgeBEnd.x - O.x, cell->edgeBEnd.y - O.y, 0};
  const double n[3] = {cell->edgeC.x - O.x, cell->edgeC.y - O.y, cell->edgeC.z - O.z};
  if (!(la > 0 && lb > 0 && lc > 0 && sine != 0)) return;

  auto candidate = [](const SAtom& s) { return s.atom.occupancy > 0 && s.drawingState != kDrawCut; };
  // The cell starts at the back of what the view shows and reaches c towards
  // the viewer (or from the front away from it, when c points away).
  double back = 0;
  bool any = false;
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    if (!candidate(screenAtoms[i])) continue;
    back = any ? std::min(back, screenAtoms[i].viewZ) : screenAtoms[i].viewZ;
    any = true;
  }
  const double R[3] = {O.x, O.y, n[2] >= 0 ? back : back + lc};

  auto inside = [&](const SAtom& s, double f[3]) {
    if (!candidate(s)) return false;
    const double d[3] = {s.viewX - R[0], s.viewY - R[1], s.viewZ - R[2]};
    const double fa = (d[0] * a[0] + d[1] * a[1]) / la, fb = (d[0] * b[0] + d[1] * b[1]) / lb;
    const double fc = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / lc;
    f[0] = OntoFaces((fa - fb * cosine) / (la * sine * sine));
    f[1] = OntoFaces((fb - fa * cosine) / (lb * sine * sine));
    f[2] = OntoFaces(fc / lc);
    for (int k = 0; k < 3; ++k)
      if (!(f[k] >= 0 && f[k] < 1)) return false;
    return true;
  };

  long members = 0;
  double f[3];
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i)
    if (inside(screenAtoms[i], f)) ++members;
  if (members == 0) {
    PutMessage("Unit Cell contains no atoms");
    return;
  }
  cell->atoms = new TAtom[members];
  for (int i = 0; i < screenAtomCount; ++i) {
    if (!inside(screenAtoms[i], f)) continue;
    TAtom& copy = cell->atoms[cell->atomCount++];
    copy = screenAtoms[i].atom;
    copy.x = f[0];
    copy.y = f[1];
    copy.z = f[2];
    copy.drawingState = kDrawNormal;
  }

  auto* crystal = new TCrystal(cell);
  if (!crystal->Display()) delete crystal;  // no window took it
}
