/*
 * Builds a box-shaped cell from three points in the z = 0 plane of the crystal object and lets the
 * user stretch it along one axis with the mouse. The same eight corners are held twice, in crystal
 * coordinates and in view coordinates, and each set is rebuilt from the other through the
 * crystal's conversions. Drawing and hit testing refresh the view set from the crystal set. A drag
 * shifts a face in the view set, converts the result back, then renews the handles and the cell
 * edges. A drag therefore needs a preceding hit test, which chooses the handle and the starting
 * mouse position.
 */
#include "crystal/TUnitCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/UserMessages.h"
#include "crystal/TCrystalObject.h"

namespace {

// Pairs of corner indices: four edges round the face 0 to 3, four round the face 4 to 7, then the
// four joining them. This relies on the corner order set in DefineVolume, where consecutive
// corners of a face are neighbours.
constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

FPoint3D Add(const FPoint3D& p, const FPoint3D& q) { return FPoint3D(p.x + q.x, p.y + q.y, p.z + q.z); }
FPoint3D Sub(const FPoint3D& p, const FPoint3D& q) { return FPoint3D(p.x - q.x, p.y - q.y, p.z - q.z); }
FPoint3D Scaled(const FPoint3D& p, double s) { return FPoint3D(p.x * s, p.y * s, p.z * s); }
double Length(const FPoint3D& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// The centre of the face made of four consecutive corners; first is 0 or 4, and the volume must
// hold all eight.
FPoint3D MeanOf(const TVolume& v, int first) {
  FPoint3D sum;
  for (int i = first; i < first + 4; ++i) sum = Add(sum, v.corner(i));
  return Scaled(sum, 0.25);
}

// Distance of p from the segment s-e in the screen plane.
double SegmentDistance(double px, double py, const FPoint3D& s, const FPoint3D& e) {
  const double dx = e.x - s.x, dy = e.y - s.y;
  const double len2 = dx * dx + dy * dy;
  // The foot of the perpendicular as a fraction of the segment, clamped so that points beyond an
  // end measure to that end. A segment seen end on has no length and counts as the point s.
  double u = len2 > 0 ? ((px - s.x) * dx + (py - s.y) * dy) / len2 : 0;
  u = std::max(0.0, std::min(1.0, u));
  const double fx = s.x + u * dx - px, fy = s.y + u * dy - py;
  return std::sqrt(fx * fx + fy * fy);
}

std::unique_ptr<TArrow> MakeArrow(const FPoint3D& from, const FPoint3D& to) {
  // Arrows in screen coordinates: no window to convert through.
  auto arrow = std::make_unique<TArrow>(static_cast<short>(from.x), static_cast<short>(from.y),
                                        static_cast<short>(to.x), static_cast<short>(to.y), nullptr, nullptr);
  arrow->objectType = FourCC("arow");
  // The constructor took whole pixels; the unrounded ends are put back here, and the screen ends
  // set equal because no conversion applies.
  arrow->startPoint = FPoint(from.x, from.y);
  arrow->endPoint = FPoint(to.x, to.y);
  arrow->screenStart = arrow->startPoint;
  arrow->screenEnd = arrow->endPoint;
  arrow->color = RGBred;
  arrow->lineWidth = 2;
  arrow->selected = false;  // a selected arrow draws a green head: these are red throughout
  return arrow;
}

}  // namespace

TUnitCell::TUnitCell(TCrystalObject* owner) : TObject(owner ? owner->window : nullptr), crystal(owner) {
  objectType = FourCC("UCel");
  SetInfo("Defined 3D Unit Cell");
  selected = false;
  complete = false;
}

TUnitCell::~TUnitCell() { FreeAtoms(); }

void TUnitCell::FreeAtoms() {
  delete[] atoms;
  atoms = nullptr;
  atomCount = 0;
}

// Derives the third edge and the cell constants from origin, edgeAEnd and edgeBEnd, whose z is
// ignored. On failure the constants and edgeC are already overwritten, but the volumes stay as
// they were.
bool TUnitCell::DefineCell() {
  const FPoint3D p0(origin.x, origin.y, 0), p1(edgeAEnd.x, edgeAEnd.y, 0), p2(edgeBEnd.x, edgeBEnd.y, 0);
  const FPoint3D ea = Sub(p1, p0), eb = Sub(p2, p0);
  const double la = Length(ea), lb = Length(eb);
  double angle = 0;
  if (la > 0 && lb > 0) {
    double cosine = (ea.x * eb.x + ea.y * eb.y) / (la * lb);
    // Rounding can push the cosine just past 1, where acos gives NaN, and NaN would pass the gamma
    // < 10 test below.
    angle = std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / M_PI;
  }
  const FPoint3D normal(ea.y * eb.z - ea.z * eb.y, ea.z * eb.x - ea.x * eb.z, ea.x * eb.y - ea.y * eb.x);
  const double ln = Length(normal);
  const double depth = crystal ? crystal->viewExtent[2] : 1.0;
  // The third edge is perpendicular to the first two and as long as the view is deep. Edges (3, 0)
  // and (0, 4) with a depth of 20 give the normal (0, 0, 12) and edgeC (0, 0, 20); taking the
  // edges in the other order turns it to -20.
  edgeC = ln > 0 ? Scaled(normal, depth / ln) : FPoint3D();
  a = static_cast<float>(la);
  b = static_cast<float>(lb);
  c = static_cast<float>(Length(edgeC));
  alpha = beta = 90;
  gamma = static_cast<float>(angle);
  // Also a zero edge: no face to build a cell on.
  if (gamma < 10 || ln <= 0) {
    PutMessage("Unit Cell Angle is too small");
    return false;
  }
  cellDefined = true;
  DefineVolume();
  return true;
}

// Expects edgeC as a vector from the origin, as DefineCell leaves it.
void TUnitCell::DefineVolume() {
  const FPoint3D p0(origin.x, origin.y, 0), p1(edgeAEnd.x, edgeAEnd.y, 0), p2(edgeBEnd.x, edgeBEnd.y, 0);
  const FPoint3D e = edgeC;
  const FPoint3D p12 = Sub(Add(p1, p2), p0);
  selectionVolume = std::make_unique<TVolume>(8);
  // Corners 0 to 3 are the face displaced by edgeC and 4 to 7 the base, both in the same order, so
  // i and i + 4 share an edge. ReadBackCorners and the drag depend on these positions.
  const FPoint3D corners[8] = {Add(p2, e), Add(p12, e), Add(p1, e), Add(p0, e), p2, p12, p1, p0};
  for (int i = 0; i < 8; ++i) selectionVolume->setCorner(i, corners[i]);
  screenVolume = std::make_unique<TVolume>(8);
  SetScreenSelectionVolume();
  ReadBackCorners();
  SetActiveHandles();
  complete = true;
  selected = true;
}

void TUnitCell::ReadBackCorners() {
  if (!selectionVolume) return;
  origin = selectionVolume->corner(7);
  edgeAEnd = selectionVolume->corner(6);
  edgeBEnd = selectionVolume->corner(4);
  // From here edgeC is the end point of the third edge, no longer a vector, hence the subtraction
  // of origin for c.
  edgeC = selectionVolume->corner(3);
  a = static_cast<float>(Length(Sub(edgeAEnd, origin)));
  b = static_cast<float>(Length(Sub(edgeBEnd, origin)));
  c = static_cast<float>(Length(Sub(edgeC, origin)));
}

// Must run after each change of the crystal corners, since the handles are stored in screen
// pixels.
void TUnitCell::SetActiveHandles() {
  if (!selectionVolume) return;
  const FPoint3D A = MeanOf(*selectionVolume, 0), B = MeanOf(*selectionVolume, 4);
  FPoint3D u = Scaled(Sub(A, B), 0.5);
  const double lu = Length(u);
  // Each arrow starts at its face centre and points away from the opposite face, 2.5 long in
  // crystal units, so its screen length follows the zoom.
  if (lu > 0) u = Scaled(u, 2.5 / lu);
  faceCentreA = SelectionToScreen(A);
  faceCentreB = SelectionToScreen(B);
  arrowA = MakeArrow(faceCentreA, SelectionToScreen(Add(A, u)));
  arrowB = MakeArrow(faceCentreB, SelectionToScreen(Sub(B, u)));
  auto square = [](const FPoint3D& p) {
    return TRect(static_cast<int32_t>(p.x - 6), static_cast<int32_t>(p.y - 6), static_cast<int32_t>(p.x + 6),
                 static_cast<int32_t>(p.y + 6));
  };
  handleRectA = square(faceCentreA);
  handleRectB = square(faceCentreB);
}

void TUnitCell::DrawHandles(QPainter& painter) {
  RGBForeColor(painter, &RGBgreen);
  if (arrowA) arrowA->Draw(painter);
  if (arrowB) arrowB->Draw(painter);
  paintRect(painter, handleRectA, &RGBgreen);
  paintRect(painter, handleRectB, &RGBgreen);
}

void TUnitCell::Draw(QPainter& painter) {
  if (!screenVolume || !selectionVolume) return;
  SetScreenSelectionVolume();
  for (const auto& edge : kEdges) {
    const FPoint3D s = screenVolume->corner(edge[0]), e = screenVolume->corner(edge[1]);
    ::drawLine(painter, static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(e.x),
               static_cast<float>(e.y), &RGBblack);
  }
  DrawHandles(painter);
}

// Arrows are tested before edges, so they win where both are hit. An edge within 5 pixels selects
// the cell but starts no drag; a miss leaves selected unchanged.
bool TUnitCell::IsInSelection(QPoint& p) {
  if (screenVolume && selectionVolume) SetScreenSelectionVolume();
  dragStart = FPoint3D(p.x(), p.y(), 0);
  activeHandle = -1;
  partCode = kPartNothing;
  if (arrowA && arrowA->InObject(p)) {
    partCode = kPartArrowA;
    activeHandle = 0;
  } else if (arrowB && arrowB->InObject(p)) {
    partCode = kPartArrowB;
    activeHandle = 1;
  } else if (screenVolume && screenVolume->countCorners() >= 8) {
    for (const auto& edge : kEdges) {
      if (SegmentDistance(p.x(), p.y(), screenVolume->corner(edge[0]), screenVolume->corner(edge[1])) < 5.0) {
        partCode = kPartEdge;
        break;
      }
    }
  }
  lastPoint[0] = p.x();
  lastPoint[1] = p.y();
  if (partCode == kPartNothing) return false;
  selected = true;
  return true;
}

bool TUnitCell::mouseMoveEvent(QMouseEvent* event, int) {
  if (!event) return false;
  TPoint point(inear(event->position().x()), inear(event->position().y()));
  if (partCode != kPartArrowA && partCode != kPartArrowB) return false;
  DragMidPoint(point, 0);
  return true;
}

void TUnitCell::DragMidPoint(TPoint& point, int) {
  const double dx = point.x - lastPoint[0], dy = point.y - lastPoint[1];
  // Updated before any return, so the next move is measured from here even when this one shifts
  // nothing.
  lastPoint[0] = point.x;
  lastPoint[1] = point.y;
  if (!selectionVolume || !screenVolume) return;
  if (activeHandle == 0 || activeHandle == 1) {
    FPoint3D& moving = activeHandle == 0 ? faceCentreA : faceCentreB;
    const FPoint3D& fixed = activeHandle == 0 ? faceCentreB : faceCentreA;
    const float wx = static_cast<float>(moving.x - fixed.x), wy = static_cast<float>(moving.y - fixed.y);
    const float lw = std::sqrt(wx * wx + wy * wy);
    // The axis points (nearly) at the viewer: no direction to drag along.
    if (lw <= 24.0f) return;
    // The mouse step projected on the axis as seen on screen. With an axis of (30, 40), 50 pixels
    // long, a step of (5, 0) gives s = 3.
    const float s = static_cast<float>(dx * wx + dy * wy) / lw;
    if (s == 0.0f) return;
    // z is scaled by the same factor, which keeps the shift along the axis in depth too: with s =
    // 3 and an axis of (30, 40, 10), t is (1.8, 2.4, 0.6).
    const FPoint3D t = Scaled(FPoint3D(wx, wy, moving.z - fixed.z), s / lw);
    moving = Add(moving, t);
    const int first = activeHandle == 0 ? 0 : 4;
    for (int i = first; i < first + 4; ++i) screenVolume->shiftCorner(i, t);
  }
  // The shifted screen corners become the crystal corners first; the handles and the cell edges
  // are then derived from those.
  SetSelectionVolume();
  SetActiveHandles();
  ReadBackCorners();
}

FPoint3D TUnitCell::SelectionToScreen(FPoint3D p) { return CrystalObjectToView(crystal, p); }
FPoint3D TUnitCell::ScreenToSelection(FPoint3D p) { return ViewToCrystalObject(crystal, p); }
void TUnitCell::SelectionToScreen(TVolume* v) { CrystalObjectToView(crystal, v); }
void TUnitCell::ScreenToSelection(TVolume* v) { ViewToCrystalObject(crystal, v); }

void TUnitCell::GetSelectionVolume(TVolume* v) {
  if (v && selectionVolume) v->corners = selectionVolume->corners;
}

// Takes a copy of v in crystal coordinates; origin and the edge lengths keep their earlier values.
void TUnitCell::SetSelectionVolume(TVolume* v) {
  if (!v) return;
  selectionVolume = std::make_unique<TVolume>(*v);
  SetActiveHandles();
  screenVolume = std::make_unique<TVolume>(*v);
  SelectionToScreen(screenVolume.get());
}

// The counterpart for a volume in view coordinates; it renews neither handles nor edge lengths.
void TUnitCell::SetScreenSelectionVolume(TVolume* v) {
  if (!v) return;
  screenVolume = std::make_unique<TVolume>(*v);
  selectionVolume = std::make_unique<TVolume>(*v);
  ScreenToSelection(selectionVolume.get());
}

// Refreshes the screen corners first, so the caller gets them for the current view.
void TUnitCell::GetScreenSelectionVolume(TVolume* v) {
  SetScreenSelectionVolume();
  if (v && screenVolume) v->corners = screenVolume->corners;
}

void TUnitCell::SetScreenSelectionVolume() {
  if (!selectionVolume) return;
  screenVolume = std::make_unique<TVolume>(*selectionVolume);
  SelectionToScreen(screenVolume.get());
}

void TUnitCell::SetSelectionVolume() {
  if (!screenVolume) return;
  selectionVolume = std::make_unique<TVolume>(*screenVolume);
  ScreenToSelection(selectionVolume.get());
}
