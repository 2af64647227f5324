// The measuring tools on cross-sections and interfaces: distance (ruler),
// angle, lattice plane seen edge-on, connector lines, and the question mark
// that shows (and with Option edits) one atom. Each finished measurement is
// written as one line of info text and leaves an overlay object that draws
// itself over the view.

#include <QCursor>
#include <QString>
#include <cmath>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TLineConnect.h"
#include "formats/AtomData.h"
#include "interface/TSectionModel.h"

namespace {

// The radians-to-degrees factor of the cross-section's angle text.
constexpr float kCrossSectionPi = 3.1415926f;

QString AtomName(const TAtom& atom) {
  return QString::fromLatin1(atom.symbol ? atom.symbol : "") + QString::fromLatin1(atom.name);
}

// Index 0 is the newest overlay of the kind. The result can be null, as Undo can remove an overlay
// between two clicks, and each caller tests for it.
TObject* Newest(TCrystalObject& object, uint32_t kind) {
  return object.objectList ? object.objectList->GetObjectOfType(kind, 0) : nullptr;
}

// The angle at v between the arms to a and b, degrees, in single precision;
// 0 for an arm of no length.
float AngleAt(const SAtom& a, const SAtom& v, const SAtom& b, bool withZ, float pi) {
  // withZ false drops the depth and gives the angle as seen on the screen. Arms (1,0,1) and
  // (1,0,0) give 45 degrees with depth and 0 without.
  const float ux = float(a.viewX) - float(v.viewX), uy = float(a.viewY) - float(v.viewY);
  const float uz = withZ ? float(a.viewZ) - float(v.viewZ) : 0.0f;
  const float wx = float(b.viewX) - float(v.viewX), wy = float(b.viewY) - float(v.viewY);
  const float wz = withZ ? float(b.viewZ) - float(v.viewZ) : 0.0f;
  const float lu = std::sqrt(ux * ux + uy * uy + uz * uz), lw = std::sqrt(wx * wx + wy * wy + wz * wz);
  if (!(lu > 0) || !(lw > 0)) return 0;
  // Rounding can push the quotient just past 1 for parallel arms, and acos would then return NaN.
  const float cosine = std::max(-1.0f, std::min(1.0f, (ux * wx + uy * wy + uz * wz) / (lu * lw)));
  return std::acos(cosine) * 180.0f / pi;
}

}  // namespace

// Fills slot with the clicked atom, or in free mode with an atom made at the press. A null return
// alone does not mean a miss, because free mode also returns null; callers must test *picked. A
// miss leaves slot as it was.
SAtom* TSectionModel::PickInto(QPoint const& p, SAtom& slot, bool free, bool* picked) {
  *picked = false;
  if (free) {
    QPoint at = p;
    FPoint3D point;
    SAtom made;
    GetSectionClick(&at, &point, nullptr, &made, false);
    slot = made;
    slot.sourceAtom = nullptr;
    *picked = true;
    return nullptr;
  }
  FPoint f(p.x(), p.y());
  SAtom* hit = findAtom(f);
  if (!hit) return nullptr;
  slot = *hit;
  // The slot holds a copy plus a pointer into screenAtoms. That pointer is good only until the
  // array is rebuilt or sorted, which is why SetViewFrameAtoms and Inquire reset it to null.
  slot.sourceAtom = hit;
  *picked = true;
  return hit;
}

// Takes two clicks, counted by distanceClickCount, which connectAtoms uses as well. A missed click
// returns before the count changes, so the same end can be clicked again.
void TSectionModel::MeasureDistance(QPoint const& p, bool option) {
  if (!IsCrossSection() && latticeView == 1) return;
  const bool free = !IsCrossSection() && option;
  SAtom& first = measureAtoms[0];
  SAtom& second = measureAtoms[1];
  bool picked = false;
  if (distanceClickCount == 0) {
    SAtom* source = PickInto(p, first, free, &picked);
    if (!picked) return;
    auto* line = new TLineMeasurement(source ? source : &first, nullptr);
    line->color = RGBblack;
    AddObject(line);
    if (source) source->SetDrawingState(kDrawSelected);
    distanceClickCount = 1;
    return;
  }
  SAtom* source = PickInto(p, second, free, &picked);
  if (!picked) return;
  distanceClickCount = 0;
  if (auto* line = static_cast<TLineMeasurement*>(Newest(*this, FourCC("meas")))) line->SetSecondAtom(source ? source : &second);
  if (source) source->SetDrawingState(kDrawSelected);
  const float dx = float(first.viewX) - float(second.viewX), dy = float(first.viewY) - float(second.viewY),
              dz = float(first.viewZ) - float(second.viewZ);
  // Lengths come from the view coordinates, so zoom does not enter: differences of 3, 4 and 12
  // give a real distance of 13.00 and a projected one of 5.00.
  const float real = std::sqrt(dx * dx + dy * dy + dz * dz), projected = std::sqrt(dx * dx + dy * dy);
  WriteInfo(QStringLiteral("Dist. between %1' and '%2' :").arg(AtomName(first.atom), AtomName(second.atom)) +
            QString::asprintf("Real: %.2f A,  Proj : %.2f A\n", real, projected));
}

void TSectionModel::MeasureAngle(QPoint const& p, bool option) {
  if (!IsCrossSection() && latticeView == 1) return;
  const int state = angleClickCount;
  if (state < 0 || state > 2) {
    angleClickCount = 0;
    return;
  }
  const bool free = !IsCrossSection() && option;
  SAtom& slot = measureAtoms[state];
  bool picked = false;
  SAtom* source = PickInto(p, slot, free, &picked);
  if (!picked) return;
  SAtom* atom = source ? source : &slot;
  auto* angle = static_cast<TAngleMeasurement*>(Newest(*this, FourCC("angl")));
  if (state == 0) {
    auto* made = new TAngleMeasurement(atom, nullptr, nullptr);
    made->color = RGBblack;
    AddObject(made);
  } else if (angle) {
    // If the overlay is gone the click still counts and the text is still written, because the
    // angle is computed from the slots.
    if (state == 1) angle->SetSecondAtom(atom);
    else angle->SetThirdAtom(atom);
  }
  if (source) source->SetDrawingState(kDrawSelected);
  angleClickCount = (state + 1) % 3;
  if (state < 2) return;
  const float pi = IsCrossSection() ? kCrossSectionPi : static_cast<float>(Pi);
  // The second click is the vertex, the first and third are the ends of the arms.
  const float real = AngleAt(measureAtoms[0], measureAtoms[1], measureAtoms[2], true, pi);
  const float projected = AngleAt(measureAtoms[0], measureAtoms[1], measureAtoms[2], false, pi);
  WriteInfo(QString::asprintf("Measured Angle:  %.2f Deg. Projected: %.2f\n", real, projected));
}

void TSectionModel::MeasurePlane(QPoint const& p, bool) {
  if (latticeView == 1) return;
  SAtom& first = measureAtoms[0];
  SAtom& second = measureAtoms[1];
  bool picked = false;
  if (planeClickCount == 0) {
    // Free points are not offered here, so a successful pick comes with a screen atom and source
    // needs no null test.
    SAtom* source = PickInto(p, first, false, &picked);
    if (!picked) return;
    auto* plane = new TPlaneMeasurement(source, nullptr);
    plane->color = RGBblack;
    AddObject(plane);
    source->SetDrawingState(kDrawSelected);
    planeClickCount = 1;
    return;
  }
  // The second click goes into a local atom first. If it lies in another grain, the method returns
  // with planeClickCount still 1 and the second slot untouched, so another atom can be clicked.
  SAtom candidate;
  SAtom* source = PickInto(p, candidate, false, &picked);
  if (!picked) return;
  TMatrix toFractional;
  TCrystal* lattice = LatticeOfAtom(first, toFractional);
  if (!IsCrossSection()) {
    TMatrix ignored;
    if (LatticeOfAtom(candidate, ignored) != lattice) {
      PutMessage("The two atoms belong to different grains");
      return;
    }
  }
  second = candidate;
  second.sourceAtom = source;
  planeClickCount = 0;
  auto* plane = static_cast<TPlaneMeasurement*>(Newest(*this, FourCC("plne")));
  if (plane) plane->SetSecondAtom(source);
  source->SetDrawingState(kDrawSelected);
  // From here on an early return leaves the overlay with both atoms but without normal and
  // spacing, and writes no text.
  if (!lattice) return;

  // The in-plane normal of the line through the two atoms, into the lattice.
  const float dx = float(second.atom.x - first.atom.x), dy = float(second.atom.y - first.atom.y);
  // The line's offset turned by 90 degrees in the slab's xy plane: (2, 0) becomes (0, 2). Depth is
  // left out, so atoms at different depths still define an edge-on plane.
  const double n[3] = {-dy, dx, 0};
  TVector uvw;
  uvw.x = float(toFractional(0, 0) * n[0] + toFractional(0, 1) * n[1] + toFractional(0, 2) * n[2]);
  uvw.y = float(toFractional(1, 0) * n[0] + toFractional(1, 1) * n[1] + toFractional(1, 2) * n[2]);
  uvw.z = float(toFractional(2, 0) * n[0] + toFractional(2, 1) * n[1] + toFractional(2, 2) * n[2]);
  uvw.t = 0;
  SetNearestZone(uvw, 20);
  const TMatrix& G = lattice->metricTensor;
  TVector hkl;
  // The metric tensor turns the direction uvw into plane indices for the same normal. In a cubic
  // lattice with a = 4, G is 16 times the identity, so (1,1,0) becomes (16,16,0), parallel to
  // (1,1,0); in a skewed lattice the two triples can differ in direction.
  hkl.x = G(0, 0) * uvw.x + G(1, 0) * uvw.y + G(2, 0) * uvw.z;
  hkl.y = G(0, 1) * uvw.x + G(1, 1) * uvw.y + G(2, 1) * uvw.z;
  hkl.z = G(0, 2) * uvw.x + G(1, 2) * uvw.y + G(2, 2) * uvw.z;
  hkl.t = 0;
  SetNearestZone(hkl, 20);
  // Two atoms on one line of sight span no plane seen edge-on.
  if (hkl.x == 0 && hkl.y == 0 && hkl.z == 0) return;
  float spacing;
  if (IsCrossSection()) {
    spacing = float(1.0 / lattice->LengthOfRecipVector(hkl));
    WriteInfo(QString::asprintf("Plane: \n(%.0f,%.0f,%.0f)\nd-spac.: \n%.2f", hkl.x, hkl.y, hkl.z, spacing) +
              QStringLiteral("\u00c5\n"));
  } else {
    // The spacing is 1 / sqrt(h G^-1 h). For (1,1,0) in a cubic lattice with a = 4 the sum is 2/16
    // = 0.125 and the spacing 2.83. The zero triple has already returned above, so q is not 0 for
    // a proper metric.
    TMatrix inverse;
    InvertMatrix(G, inverse);
    const double h[3] = {hkl.x, hkl.y, hkl.z};
    double q = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += h[i] * inverse(j, i) * h[j];
    spacing = float(1.0 / std::sqrt(q));
    WriteInfo(QString::asprintf("Plane: (%.0f,%.0f,%.0f)\td-spac.: %.2fA\n", hkl.x, hkl.y, hkl.z, spacing));
  }
  if (plane) plane->SetPlaneNormalAndPlaneSeparation(hkl, spacing);
}

void TSectionModel::connectAtoms(QPoint const& p, bool shift) {
  SAtom& first = measureAtoms[0];
  SAtom& second = measureAtoms[1];
  bool picked = false;
  if (distanceClickCount == 1) {
    SAtom* source = PickInto(p, second, false, &picked);
    if (!picked) return;
    if (auto* line = static_cast<TLineConnect*>(Newest(*this, FourCC("LnCn")))) line->SetSecondAtom(source);
    distanceClickCount = 0;
    return;
  }
  SAtom* source = PickInto(p, first, false, &picked);
  if (!picked) return;
  if (!shift) {
    AddObject(new TLineConnect(source, nullptr, this));
    distanceClickCount = 1;
    return;
  }
  // A chain: from the end of the previous connector to the clicked atom.
  SAtom previous = second;
  AddObject(new TLineConnect(second.sourceAtom ? second.sourceAtom : &previous, source, this));
  // The clicked atom becomes the start for the next Shift-click: after A-B, Shift-clicks on C and
  // D add B-C and C-D.
  second = first;
  second.sourceAtom = source;
}

void TSectionModel::Inquire(QPoint const& p, bool option) {
  FPoint f(p.x(), p.y());
  SAtom* atom = findAtom(f);
  if (!atom) return;
  if (atom->drawingState == kDrawSelected) {
    atom->SetDrawingState(kDrawNormal);
    inquiredAtom = nullptr;
    WriteInfo("");
    return;
  }
  // Leaves a single highlighted atom; marks set by the measuring tools go as well.
  for (int i = 0; i < screenAtomCount; ++i)
    if (screenAtoms[i].drawingState == kDrawSelected) screenAtoms[i].SetDrawingState(kDrawNormal);
  atom->SetDrawingState(kDrawSelected);
  inquiredAtom = atom;
  const TAtom& a = atom->atom;
  WriteInfo(AtomName(a) + QString::asprintf(": at\tx: %.3f\ty: %.3f\tz: %.3f\tdw: %.3f\tocc: %.3f\n", float(a.x),
                                            float(a.y), float(a.z), a.debyeWaller, a.occupancy));
  if (!option) return;

  const bool section = IsCrossSection();
  TAtom edited(atom->atom);
  const QString title = section ? QStringLiteral("Cross Section Atom Info") : QStringLiteral("Interface Atom Info");
  if (RunAtomInfoDialog(window, title, edited, QCursor::pos())) {
    // Only a changed, known element brings its own symbol, radius and colour; otherwise the
    // dialog's values stand.
    if (edited.atomicNumber != atom->atom.atomicNumber && ElementSymbol(edited.atomicNumber)) {
      edited.symbol = ElementSymbol(edited.atomicNumber);
      SetCovalentRadiusAndColor(&edited);
    }
    // The stored record must change along with the screen atom, because UpdateViewAtoms recomputes
    // the view position from the record and would bring the old one back.
    TAtom* record = ViewAtom(atom->viewIndex);
    if (section) {
      atom->atom = edited;
      if (record) *record = edited;
    } else {
      // The interface takes the element, position, Debye-Waller factor and occupancy.
      for (TAtom* target : {&atom->atom, record}) {
        if (!target) continue;
        target->symbol = edited.symbol;
        target->atomicNumber = edited.atomicNumber;
        target->radius = edited.radius;
        target->color = edited.color;
        target->x = edited.x, target->y = edited.y, target->z = edited.z;
        target->debyeWaller = edited.debyeWaller;
        target->occupancy = edited.occupancy;
      }
    }
    atom->viewX = edited.x, atom->viewY = edited.y, atom->viewZ = edited.z;
    FPoint3D screen(edited.x, edited.y, edited.z);
    ModelToScreen3D(screen);
    atom->screenX = screen.x, atom->screenY = screen.y, atom->screenDepth = screen.z;
    atom->screenRadius = inear(double(scale) * atomSizeFactor * atom->atom.radius);
    atom->SetDrawingState(kDrawNormal);
    // Cleared before the sort, which can move another atom into the place it points at.
    inquiredAtom = nullptr;
    // The depth order of the screen atoms holds again; the picked slots keep
    // their copies, not the places in the array.
    SortScreenAtoms();
    for (SAtom& slot : measureAtoms) slot.sourceAtom = nullptr;
  } else {
    atom->SetDrawingState(kDrawNormal);
    inquiredAtom = nullptr;
  }
  if (!section) UpdateAtomsInLayer();
}
