// The box of the 3D rectangle tool: construction, hit tests, the atom test,
// drawing and the three handle drags.

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Painter.h"
#include "core/PlaneGeometry.h"
#include "crystal/TCrystalObject.h"
#include "drawing/TDrawingArea.h"
#include "selection/SelectionGeometry.h"
#include "selection/T3DSelection.h"

using namespace selgeom;

namespace {

// Corners 0 to 3 run round the front face and 4 to 7 round the back one, corner i + 4 behind
// corner i. Edges 0 to 3 are therefore the front outline, 4 to 7 the back outline and 8 to 11 the
// edges in depth. Edge e belongs to handle e + 8.
const int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Grabbing a handle: the corner or edge whose point is the anchor, and partCode.
struct HandleGrip {
  int anchor;  // corner for handles 0 to 7, edge for 8 to 19
  int partCode;
};
// The anchor lies diagonally opposite the handle: corner 0 pairs with corner 2 on the same face,
// and handle 16, the middle of edge 8 (0-4), pairs with edge 10 (2-6).
const HandleGrip kGrips[20] = {{2, 2},  {3, 4},  {0, 6},  {1, 8},  {6, 2},  {7, 4}, {4, 6},
                               {5, 8},  {2, 3},  {3, 5},  {0, 7},  {1, 9},  {6, 3}, {7, 5},
                               {4, 7},  {5, 9},  {10, 3}, {11, 9}, {8, 7},  {9, 5}};

enum Face { kFront, kBack, kTop, kBottom, kLeft, kRight };
const int kFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 3, 4, 7}, {1, 2, 5, 6}};

// A corner drag: three neighbours of the corner and the face each one moves.
struct CornerMove {
  int from[3];
  Face face[3];
};
const CornerMove kCornerMoves[8] = {
    {{1, 3, 4}, {kLeft, kTop, kFront}},     {{0, 2, 5}, {kRight, kTop, kFront}},
    {{3, 1, 6}, {kRight, kBottom, kFront}}, {{2, 0, 7}, {kLeft, kBottom, kFront}},
    {{5, 7, 0}, {kLeft, kTop, kBack}},      {{4, 6, 1}, {kRight, kTop, kBack}},
    {{7, 5, 2}, {kRight, kBottom, kBack}},  {{6, 4, 3}, {kLeft, kBottom, kBack}},
};

// An edge mid-point drag (handles 8 to 19): the two partner edges and the faces they move.
struct EdgeMove {
  int u;
  Face uFace;
  int v;
  Face vFace;
};
// Row i belongs to edge i. Edge 0 is shared by the top and front faces: pulling it away from edge
// 2, across the front face, moves the top, and pulling it away from edge 4, across the top face,
// moves the front.
const EdgeMove kEdgeMoves[12] = {
    {2, kTop, 4, kFront},    {3, kRight, 5, kFront}, {0, kBottom, 6, kFront}, {1, kLeft, 7, kFront},
    {6, kTop, 0, kBack},     {7, kRight, 1, kBack},  {4, kBottom, 2, kBack},  {5, kLeft, 3, kBack},
    {11, kTop, 9, kLeft},    {10, kTop, 8, kRight},  {9, kBottom, 11, kRight}, {10, kLeft, 8, kBottom},
};

// The projection rule of the drags: the mouse step d on up to three screen
// vectors longer than `threshold`; only the best matching stay, each as the
// fraction t of its vector. False when none is usable.
bool Project(const FPoint3D& d, const FPoint3D* e, int n, double threshold, double* t) {
  double c[3] = {0, 0, 0}, len[3] = {0, 0, 0};
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    len[i] = Length2D(e[i]);
    // Narrowing to float lets projections that differ by mere rounding compare equal, so tied
    // vectors keep their share. With d = (6, 2), the vectors (20, 0) and (0, 15) give 6 and 2, so
    // t becomes 0.3 and 0.
    if (len[i] > threshold) c[i] = static_cast<float>(Dot2D(d, e[i]) / len[i]);
    largest = std::max(largest, std::fabs(c[i]));
  }
  if (largest == 0) return false;
  for (int i = 0; i < n; ++i) t[i] = std::fabs(c[i]) < largest ? 0.0 : c[i] / len[i];
  return true;
}

void MoveFace(TVolume& v, Face face, const FPoint3D& by) {
  for (int k : kFaceCorners[face]) v.setCorner(k, Add(v.corner(k), by));
}

int Truncated(double x) { return static_cast<int>(x); }

}  // namespace

// ---- construction

T3DCuboidSelection::T3DCuboidSelection(QPoint p, Qt::KeyboardModifiers&, TCrystalObject* object)
    : T3DSelection(object) {
  objectType = FourCC("tsel");
  NewBoxVolumes();
  const double front = object ? object->GetMinimumViewDepth() : 0;
  const double back = object ? object->GetMaximumViewDepth() : 0;
  // The box starts as a line in depth under the pointer, corners 0 to 3 at the front depth and 4
  // to 7 at the back; DragCorner spreads it while defined is false.
  for (int i = 0; i < 8; ++i) screenVolume->setCorner(i, FPoint3D(p.x(), p.y(), i < 4 ? front : back));
  SetSelectionVolume();
  anchorPoint = FPoint3D(p.x(), p.y(), front);
  selected = false;
  defined = false;
  finished = false;
  partCode = 6;
  SetActiveHandles(false);
  bounds = TRect(-1, -1, 1, 1);
}

T3DCuboidSelection::T3DCuboidSelection(TCrystalObject* object, const FRect& r) : T3DSelection(object) {
  objectType = FourCC("tsel");
  NewBoxVolumes();
  const float depth = object ? object->GetViewDepth() : 0;
  const float xs[4] = {float(r.left), float(r.right), float(r.right), float(r.left)};
  const float ys[4] = {float(r.top), float(r.top), float(r.bottom), float(r.bottom)};
  for (int i = 0; i < 8; ++i) selectionVolume->setCorner(i, FPoint3D(xs[i % 4], ys[i % 4], i < 4 ? 0 : depth));
  SetScreenSelectionVolume();
  SetActiveHandles(false);
  selected = false;
  bounds = TRect(-1, -1, 1, 1);
  RecordOrientation();
}

T3DCuboidSelection::T3DCuboidSelection(FVolume& box, TCrystalObject* object) : T3DSelection(object) {
  objectType = FourCC("tsel");
  SetInfo("Selection");
  NewBoxVolumes();
  for (int i = 0; i < 8; ++i) selectionVolume->setCorner(i, box.corner(i));
  SetScreenSelectionVolume();
  SetActiveHandles(false);
  RecordOrientation();
}

T3DCuboidSelection::T3DCuboidSelection(T3DCuboidSelection* other) : T3DSelection(other->crystal) {
  objectType = FourCC("tsel");
  NewBoxVolumes(other);
  // The sign is taken over rather than measured again: measuring a source that is already inside
  // out would record the inverted sign as the right one.
  orientationSign = other->orientationSign;
  SetActiveHandles(false);
  selected = false;
  bounds = TRect(-1, -1, 1, 1);
}

void T3DCuboidSelection::SetDefined(bool on) {
  // A box can be drawn towards any side, which gives either sign; the one it has on completion
  // becomes the reference for later drags.
  if (on) RecordOrientation();
  T3DSelection::SetDefined(on);
}

// Signed volume spanned by the edges from corner 0 to corners 1, 3 and 4. Edges of 2, 3 and 4
// along x, y and z give 24; pushing the left face past the right one reverses the first edge and
// makes the result negative.
double T3DCuboidSelection::Orientation() const {
  const TVolume& v = *selectionVolume;
  const FPoint3D o = v.corner(0);
  return Dot(Cross(Sub(v.corner(1), o), Sub(v.corner(3), o)), Sub(v.corner(4), o));
}

void T3DCuboidSelection::RecordOrientation() {
  const double s = selectionVolume ? Orientation() : 0;
  orientationSign = s > 0 ? 1 : s < 0 ? -1 : 0;
  // Makes the next IsInside work out insideOut again, as the sign may have changed while the
  // corners did not.
  shape.Forget();
}

// ---- the atom test

bool T3DCuboidSelection::IsInside(FPoint3D& point, bool convert) {
  if (!selectionVolume) return false;
  const TVolume& v = *selectionVolume;
  if (shape.Changed(v)) {
    const FPoint3D o = v.corner(0);
    edges.Set(Sub(v.corner(1), o), Sub(v.corner(3), o), Sub(v.corner(4), o));
    // The basis works for either handedness, so a point in an inverted box would still get
    // fractions from 0 to 1; the sign of the volume is what tells the two apart.
    const double turn = Orientation();
    insideOut = orientationSign != 0 && (turn > 0 ? 1 : turn < 0 ? -1 : 0) != orientationSign;
  }
  // A flat box, or one a drag turned inside out, holds nothing.
  if (!edges.usable || insideOut) return false;
  const FPoint3D p = convert ? ScreenToSelection(point) : point;
  const FPoint3D r = Sub(p, v.corner(0));
  // Faces included, within rounding. Without branches: whether an atom is
  // inside is as good as random to the processor.
  constexpr double lo = -1e-12, hi = 1 + 1e-12;
  // x, y and z are fractions of the three edges: 5 units along a 10 unit edge give 0.5, while 12
  // units give 1.2 and lie outside.
  const double x = Dot(r, edges.n[0]), y = Dot(r, edges.n[1]), z = Dot(r, edges.n[2]);
  return (x >= lo) & (x <= hi) & (y >= lo) & (y <= hi) & (z >= lo) & (z <= hi);
}

// ---- hit tests

void T3DCuboidSelection::GrabHandle(int h) {
  activeHandle = static_cast<short>(h);
  partCode = kGrips[h].partCode;
  const TVolume& s = *screenVolume;
  if (h < 8) {
    anchorPoint = s.corner(kGrips[h].anchor);
    handlePoint.z = s.corner(h).z;
  } else {
    anchorPoint = s.edgeCenter(kGrips[h].anchor);
    handlePoint.z = s.edgeCenter(h - 8).z;
  }
}

bool T3DCuboidSelection::IsInSelection(QPointF& point, bool screen) {
  if (!screenVolume) return false;
  SetScreenSelectionVolume();
  SetActiveHandles(false);
  anchorPoint = FPoint3D(point.x(), point.y(), 0);
  partCode = 0;
  QPointF q = point;
  if (!screen) {
    const FPoint3D s = SelectionToScreen(FPoint3D(point.x(), point.y(), 0));
    q = QPointF(s.x, s.y);
  }
  activeHandle = -1;
  for (int h = 0; h < 20; ++h) {
    if (PtInRect(q, &handles[h])) {
      GrabHandle(h);
      break;
    }
  }
  const TVolume& v = *screenVolume;
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (int i = 0; i < 4; ++i) {
    const FPoint3D c = v.corner(i);
    l = std::min<double>(l, Truncated(c.x));
    r = std::max<double>(r, Truncated(c.x));
    t = std::min<double>(t, Truncated(c.y));
    b = std::max<double>(b, Truncated(c.y));
  }
  if (q.x() >= l && q.x() <= r && q.y() >= t && q.y() <= b) {
    anchorPoint = FPoint3D(q.x(), q.y(), 0);
    partCode = 1;
  }
  handlePoint.x = q.x();
  handlePoint.y = q.y();
  if (partCode == 0) return false;
  const FPoint3D at(q.x(), q.y(), 0);
  for (const auto& e : kEdgeCorners) {
    FPoint3D a = v.corner(e[0]), c = v.corner(e[1]);
    // Distance counts on screen alone: with depth left in, an edge 3 pixels from the pointer but
    // 40 deep would measure about 40.
    a.z = c.z = 0;
    if (static_cast<float>(dist_Point_to_Segment(at, Segment(a, c))) < 5.0f) {
      anchorPoint = at;
      partCode = 1;
      break;
    }
  }
  selected = true;
  return true;
}

// Unlike the QPointF version, a hit needs a handle or an edge within 5 pixels; a point merely
// inside the outline misses. Handles are tried first and so win over edges.
bool T3DCuboidSelection::IsInSelection(FPoint3D& point, bool screen) {
  if (!screenVolume) return false;
  SetScreenSelectionVolume();
  SetActiveHandles(false);
  FPoint3D q = screen ? point : SelectionToScreen(point);
  anchorPoint = q;
  partCode = 0;
  activeHandle = -1;
  QPointF flat(q.x, q.y);
  for (int h = 0; h < 20; ++h) {
    if (PtInRect(flat, &handles[h])) {
      GrabHandle(h);
      selected = true;
      handlePoint.x = q.x;
      handlePoint.y = q.y;
      return true;
    }
  }
  handlePoint.x = q.x;
  handlePoint.y = q.y;
  const FPoint3D at(q.x, q.y, 0);
  for (const auto& e : kEdgeCorners) {
    FPoint3D a = screenVolume->corner(e[0]), c = screenVolume->corner(e[1]);
    a.z = c.z = 0;
    if (static_cast<float>(dist_Point_to_Segment(at, Segment(a, c))) < 5.0f) {
      anchorPoint = at;
      partCode = 1;
      selected = true;
      return true;
    }
  }
  return false;
}

// ---- handles and drawing

void T3DCuboidSelection::SetActiveHandles(bool clear) {
  for (int h = 0; h < 20; ++h) {
    if (clear || !screenVolume) {
      handles[h] = TRect(0, 0, 0, 0);
      continue;
    }
    const FPoint3D c = h < 8 ? screenVolume->corner(h) : screenVolume->edgeCenter(h - 8);
    const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    handles[h] = TRect(Truncated(x - 6), Truncated(y - 6), Truncated(x + 6), Truncated(y + 6));
  }
}

void T3DCuboidSelection::SetScreenSelectionVolume(float left, float top, float right, float bottom) {
  if (!screenVolume) return;
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 8; ++i)
    screenVolume->setCorner(i, FPoint3D(xs[i % 4], ys[i % 4], screenVolume->corner(i).z));
}

void T3DCuboidSelection::Draw(QPainter& painter) {
  if (!screenVolume) return;
  SetScreenSelectionVolume();
  SetActiveHandles(false);
  RGBForeColor(painter, &RGBred);
  FrameVolume(painter, *static_cast<TCuboid*>(screenVolume.get()), 2);
  centrePoint = screenVolume->center();
  if (selected) DrawHandles(painter);
  RGBForeColor(painter, &RGBblack);
}

void T3DCuboidSelection::DrawHandles(QPainter& painter) {
  RGBForeColor(painter, &RGBgreen);
  for (TRect& r : handles) paintRect(painter, &r, &RGBgreen);
}

void T3DCuboidSelection::Shift(short dx, short dy) {
  if (!selectionVolume) return;
  selectionVolume->Offset(dx, dy, 0);
  SetScreenSelectionVolume();
}

void T3DCuboidSelection::GetObjectInfoText(char* text) {
  if (!selectionVolume) {
    text[0] = 0;
    return;
  }
  const TVolume& v = *selectionVolume;
  std::snprintf(text, TObjectInfo::kTextSize, "Selection: \nW=%d H=%d\nRect(T,L,B,R):\n%d,%d,%d,%d", inear(v.width()),
                inear(v.height()), inear(v.ymin()), inear(v.xmin()), inear(v.ymax()), inear(v.xmax()));
}

// ---- mouse

bool T3DCuboidSelection::mousePressEvent(QMouseEvent* event, int) {
  if (!selected) Select(true);
  activeHandle = -1;
  setBoundsRect();
  const QPoint p = TDrawingArea::RoundedPosition(event);
  anchorPoint.x = p.x();
  anchorPoint.y = p.y();
  return true;
}

bool T3DCuboidSelection::mouseMoveEvent(QMouseEvent* event, int) { return DragByPart(event); }

// ---- drags

void T3DCuboidSelection::Drag(TPoint& p) {
  if (!screenVolume) return;
  const FPoint3D d(p.x - anchorPoint.x, p.y - anchorPoint.y, 0);
  const FPoint3D o = SelectionToScreen(FPoint3D(0, 0, 0));
  const FPoint3D e[3] = {Sub(SelectionToScreen(FPoint3D(5, 0, 0)), o), Sub(SelectionToScreen(FPoint3D(0, 5, 0)), o),
                         Sub(SelectionToScreen(FPoint3D(0, 0, 5)), o)};
  double t[3];
  if (!Project(d, e, 3, 12, t)) return;
  const FPoint3D k = Add(Add(Mul(e[0], t[0]), Mul(e[1], t[1])), Mul(e[2], t[2]));
  centrePoint = Add(centrePoint, k);
  screenVolume->Offset(k);
  SetSelectionVolume();
  SetActiveHandles(false);
  // The anchor follows the box, not the mouse, so the part of the step across the chosen axis
  // stays for the next event: a step of (6, 2) along a horizontal axis moves both by 6 and leaves
  // 2.
  anchorPoint = Add(anchorPoint, k);
}

void T3DCuboidSelection::DragCorner(TPoint& p, Qt::KeyboardModifiers&) {
  if (!screenVolume) return;
  TVolume& s = *screenVolume;
  // While the box is being drawn, the pressed point and the pointer span it; the anchor's depth
  // serves the front and corner 4's the back, so the drag changes just the outline.
  if (!defined) {
    handlePoint = FPoint3D(p.x, p.y, 0);
    const FPoint3D a = anchorPoint;
    const double z4 = s.corner(4).z;
    const double xs[4] = {a.x, p.x, p.x, a.x}, ys[4] = {a.y, a.y, p.y, p.y};
    for (int i = 0; i < 8; ++i) s.setCorner(i, FPoint3D(xs[i % 4], ys[i % 4], i < 4 ? a.z : z4));
    SetSelectionVolume();
    return;
  }
  const int k = activeHandle;
  if (k < 0 || k > 7) return;
  const FPoint3D d(p.x - handlePoint.x, p.y - handlePoint.y, 0);
  // Advances before the checks below, so a step that no edge can take up is dropped rather than
  // saved.
  handlePoint = FPoint3D(p.x, p.y, 0);
  const CornerMove& m = kCornerMoves[k];
  FPoint3D e[3];
  // Vectors from the neighbours to the dragged corner. With corner 0 at x = 0 and corner 1 at x =
  // 50, e[0] is (-50, 0); pulling 5 pixels left gives t = 0.1 and moves the left face by -5.
  for (int i = 0; i < 3; ++i) e[i] = Sub(s.corner(k), s.corner(m.from[i]));
  double t[3];
  if (!Project(d, e, 3, 10, t)) return;
  for (int i = 0; i < 3; ++i) {
    if (t[i] == 0) continue;
    MoveFace(s, m.face[i], Mul(e[i], t[i]));
    break;
  }
  SetSelectionVolume();
  SetActiveHandles(false);
}

void T3DCuboidSelection::DragMidPoint(TPoint& p, Qt::KeyboardModifiers&) {
  if (!screenVolume) return;
  const int h = activeHandle;
  if (h < 8 || h > 19) return;
  TVolume& s = *screenVolume;
  centrePoint = s.center();
  const FPoint3D d(p.x - handlePoint.x, p.y - handlePoint.y, 0);
  const EdgeMove& m = kEdgeMoves[h - 8];
  const FPoint3D B = s.edgeCenter(h - 8), U = s.edgeCenter(m.u), V = s.edgeCenter(m.v);
  const FPoint3D u = Sub(B, U), v = Sub(B, V);
  // Signed pixels of the step along each direction; a partner edge 4 pixels or less away on screen
  // counts as 0. The larger share picks the face to move, and a tie goes to V.
  const double cu = Length2D(u) > 4 ? static_cast<float>(Dot2D(d, u) / Length2D(u)) : 0.0;
  const double cv = Length2D(v) > 4 ? static_cast<float>(Dot2D(d, v) / Length2D(v)) : 0.0;
  if (cu == 0 && cv == 0) return;
  const bool alongV = std::fabs(cu) <= std::fabs(cv);
  const FPoint3D A = alongV ? V : U;
  const Face face = alongV ? m.vFace : m.uFace;
  // Q: where the line through p parallel to the grabbed edge meets the line AB.
  const FPoint3D e1 = s.corner(kEdgeCorners[h - 8][0]), e2 = s.corner(kEdgeCorners[h - 8][1]);
  const bool edgeVertical = e2.x == e1.x;
  const double slope = edgeVertical ? 0 : (e2.y - e1.y) / (e2.x - e1.x);
  FPoint3D Q;
  if (std::fabs(A.x - B.x) <= 1) {
    // Both vertical on screen: the edge never meets AB.
    if (edgeVertical) return;
    Q.x = A.x;
    Q.y = slope * A.x + (p.y - slope * p.x);
  } else {
    const double s1 = (B.y - A.y) / (B.x - A.x), b1 = B.y - s1 * B.x;
    if (edgeVertical) {
      Q.x = p.x;
    } else {
      // The edge runs parallel to AB on screen: no point to go to.
      if (std::fabs(slope - s1) < 1e-9) return;
      // Equates the two lines. With A = (0, 0), B = (100, 0), an edge of slope 1 and p = (130,
      // 10), Q.x = (0 + 120) / 1 = 120.
      Q.x = (b1 - (p.y - slope * p.x)) / (slope - s1);
    }
    Q.y = s1 * Q.x + b1;
  }
  const double ab = Length2D(Sub(B, A));
  if (!std::isfinite(Q.x) || !std::isfinite(Q.y) || !(ab > 0)) return;
  double f = static_cast<float>(Length2D(Sub(Q, B)));
  // Q nearer to A than B is means the face moves inwards. With A at 0 and B at 100, Q at 80 gives
  // f = -20 and t = -0.2, while Q at 120 gives t = 0.2.
  if (Length2D(Sub(A, Q)) <= ab) f = -f;
  const double t = f / ab;
  // t is measured on screen but applied to the full vector with its depth, so the face travels
  // along the box's own direction.
  MoveFace(s, face, Mul(Sub(B, A), t));
  SetSelectionVolume();
  SetActiveHandles(false);
  // Reached once the face has moved: steps refused above add up until one takes effect.
  handlePoint.x = p.x;
  handlePoint.y = p.y;
}
