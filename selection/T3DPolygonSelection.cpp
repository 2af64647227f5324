// The polygon prism: vertices clicked on the view, extruded through the shown atoms.

#include "selection/T3DPolygonSelection.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/PlaneGeometry.h"
#include "crystal/TCrystalObject.h"
#include "drawing/TDrawingArea.h"
#include "selection/SelectionGeometry.h"

using namespace selgeom;

namespace {

// Drawing, hit testing and vertex removal all use this square, so the green mark and the clickable
// area coincide. A corner at (100, 50) gives 94 to 106 by 44 to 56.
TRect VertexSquare(const FPoint3D& c) { return TRect(inear(c.x - 6), inear(c.y - 6), inear(c.x + 6), inear(c.y + 6)); }

// The odd-even rule; points within the tolerance of an edge count as inside.
// Without branches on the point: inside or not is as good as random to the processor.
bool InPolygon(const std::vector<PolygonEdge>& edges, double x, double y, double tolerance2) {
  int odd = 0, onEdge = 0;
  for (const PolygonEdge& e : edges) {
    const double px = x - e.x, py = y - e.y;
    // Neither value is divided by the edge length: along runs from 0 to length2 over the edge, and
    // across is the distance from the edge's line times the edge length, with a sign for the side.
    const double along = px * e.ex + py * e.ey, across = px * e.ey - e.ex * py;
    // Comparing squares avoids a root and a division. An edge of no length would pass the other
    // three tests for every point, so real has to mask it out.
    onEdge |= int(across * across <= tolerance2 * e.length2) & int(along >= 0) & int(along <= e.length2) & e.real;
    // The edge straddles y and passes to the right of the point.
    const int straddles = int(e.y > y) ^ int(e.y + e.ey > y);
    // The sign of across depends on which way the edge runs, and down corrects for that. For the
    // point (5, 5) and an edge from (10, 0) by (0, 10), across is -50 and down 0, so the edge
    // toggles odd. The opposite edge from (0, 10) by (0, -10) also gives -50, but down is 1 and it
    // does not count.
    odd ^= straddles & (int(across < 0) ^ e.down);
  }
  return odd | onEdge;
}

std::vector<PolygonEdge> Edges(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<PolygonEdge> edges;
  // Each edge runs from vertex i back to the one before it, and j starting at the last vertex
  // closes the polygon. For empty input the initial j wraps around, but the loop body never runs.
  for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++) {
    PolygonEdge e;
    e.x = xs[i];
    e.y = ys[i];
    e.ex = xs[j] - xs[i];
    e.ey = ys[j] - ys[i];
    e.length2 = e.ex * e.ex + e.ey * e.ey;
    e.real = e.length2 > 0 ? 1 : 0;
    e.down = e.ey > 0 ? 0 : 1;
    edges.push_back(e);
  }
  return edges;
}

}  // namespace

T3DPolygonSelection::T3DPolygonSelection(QPoint p, Qt::KeyboardModifiers&, TCrystalObject* object)
    : T3DSelection(object) {
  objectType = FourCC("psl3");
  // The base constructor sets defined. It must be off here, or DoMouseDown would refuse further
  // clicks.
  defined = false;
  selectionVolume = std::make_unique<TVolume>();
  screenVolume = std::make_unique<TVolume>();
  const double front = object ? object->GetMinimumViewDepth() : 0;
  const double back = object ? object->GetMaximumViewDepth() : 0;
  for (double z : {front, back}) {
    const FPoint3D s(p.x(), p.y(), z);
    screenVolume->corners.append(s);
    selectionVolume->corners.append(ScreenToSelection(s));
  }
}

// The points are stored in defined order from the start, all front ones and then all back ones, so
// the base's defined flag stays on and SetDefined has nothing to reorder.
T3DPolygonSelection::T3DPolygonSelection(TCrystalObject* object, const QList<QPointF>& vertices)
    : T3DSelection(object) {
  objectType = FourCC("psl3");
  selectionVolume = std::make_unique<TVolume>();
  screenVolume = std::make_unique<TVolume>();
  const float front = object ? object->GetMinimumViewDepth() : 0;
  const float back = object ? object->GetMaximumViewDepth() + 2 : 0;
  for (float z : {front, back})
    for (const QPointF& v : vertices) screenVolume->corners.append(FPoint3D(float(v.x()), float(v.y()), z));
  SetSelectionVolume();
  selected = false;
  bounds = TRect(-1, -1, 1, 1);
}

FPoint3D T3DPolygonSelection::GetVertex(long i) const {
  return selectionVolume ? selectionVolume->corner(static_cast<int>(i)) : FPoint3D();
}

// A single click already stores a front and a back point, so a polygon of one vertex is not null.
bool T3DPolygonSelection::IsNullSelection() { return !selectionVolume || selectionVolume->countCorners() < 2; }

bool T3DPolygonSelection::DoMouseDown(QPoint& p) {
  if (defined || !screenVolume) return false;
  const FPoint3D first = screenVolume->corner(0);
  const float dx = static_cast<float>(first.x - p.x()), dy = static_cast<float>(first.y - p.y());
  // Offsets of 5 and 2 give 29 and close the polygon; 5 and 3 give 34 and add a vertex.
  if (dx * dx + dy * dy < 30.0f) {
    SetDefined(true);
    return true;
  }
  const double front = crystal ? crystal->GetMinimumViewDepth() : 0;
  const double back = crystal ? crystal->GetMaximumViewDepth() + 2 : 0;
  // Points are added in front and back pairs, to both volumes alike. SetDefined relies on this
  // alternation when it sorts them.
  for (double z : {front, back}) {
    const FPoint3D s(p.x(), p.y(), z);
    screenVolume->corners.append(s);
    selectionVolume->corners.append(ScreenToSelection(s));
  }
  return false;
}

void T3DPolygonSelection::SetDefined(bool on) {
  // Reordering happens only on the change from drawing to defined. A second pass over sorted
  // points would mix the two faces.
  if (on && !defined && screenVolume) {
    // Alternating front and back points become all front points, then all back ones.
    QList<FPoint3D> ordered;
    // This refers to the live corner list, so the new order is built in a separate list and
    // assigned afterwards. F0 B0 F1 B1 F2 B2 becomes F0 F1 F2 B0 B1 B2.
    const QList<FPoint3D>& s = screenVolume->corners;
    for (int start : {0, 1})
      for (int i = start; i < s.size(); i += 2)
        ordered.append(FPoint3D(float(s[i].x), float(s[i].y), float(s[i].z)));
    screenVolume->corners = ordered;
    SetSelectionVolume();
  }
  defined = on;
  // Unlike the base version, switching defined off also deselects.
  selected = on;
}

// Needs both volumes present and an even number of points; the callers check for the screen volume
// first.
void T3DPolygonSelection::ReplaceScreenPoints(const QList<FPoint3D>& points) {
  screenVolume->corners = points;
  SetSelectionVolume();
  SetActiveHandles(false);
}

// ---- the atom test

const T3DPolygonSelection::Frame& T3DPolygonSelection::CurrentFrame() {
  // The frame is rebuilt only when the corners differ, so testing many atoms against one prism
  // pays for the setup once. An unusable frame is kept and returned in the same way.
  if (!frame.corners.Changed(*selectionVolume)) return frame;
  // Cleared before any work, so every early return below leaves the frame marked unusable even if
  // some members are already filled.
  frame.usable = false;
  const TVolume& v = *selectionVolume;
  const int n = v.countCorners() / 2;
  if (n < 3) return frame;
  FPoint3D F, B;
  for (int i = 0; i < n; ++i) {
    F = Add(F, v.corner(i));
    B = Add(B, v.corner(i + n));
  }
  // F and B become the centres of the two faces, and the line between them is the prism's axis. It
  // need not be perpendicular to the faces.
  F = Mul(F, 1.0 / n);
  B = Mul(B, 1.0 / n);
  frame.F = F;
  // The front face's plane (Newell's normal) and a frame in it.
  FPoint3D normal, farthest;
  double far2 = 0;
  for (int i = 0; i < n; ++i) {
    // Each cross product is twice the signed area of the triangle at the centre, so the sum gives
    // the face direction for concave outlines too, and for vertices not quite in one plane.
    const FPoint3D a = Sub(v.corner(i), F), b = Sub(v.corner((i + 1) % n), F);
    normal = Add(normal, Cross(a, b));
    // The farthest vertex gives the longest in-plane direction, which keeps rounding errors small.
    if (Dot(a, a) > far2) {
      far2 = Dot(a, a);
      farthest = a;
    }
  }
  const double nl = Length(normal);
  // Collinear or coinciding vertices give a zero normal. The negated comparisons also turn away
  // NaN.
  if (!(nl > 0) || !(far2 > 0)) return frame;
  normal = Mul(normal, 1 / nl);
  // Removing the part along the normal puts e1 in the face plane. As the normal has unit length,
  // e2 comes out perpendicular to e1 and equally long.
  const FPoint3D e1 = Sub(farthest, Mul(normal, Dot(farthest, normal)));
  const FPoint3D e2 = Cross(normal, e1);
  if (!frame.basis.Set(Sub(B, F), e1, e2)) return frame;
  frame.xs.resize(n);
  frame.ys.resize(n);
  frame.extent2 = 0;
  for (int i = 0; i < n; ++i) {
    const FPoint3D r = Sub(v.corner(i), F);
    frame.xs[i] = Dot(r, frame.basis.n[1]);
    frame.ys[i] = Dot(r, frame.basis.n[2]);
    // Keeps the largest squared distance from the centre, so that IsInside can scale its edge
    // tolerance to the polygon's size.
    frame.extent2 = std::max(frame.extent2, frame.xs[i] * frame.xs[i] + frame.ys[i] * frame.ys[i]);
  }
  frame.edges = Edges(frame.xs, frame.ys);
  frame.usable = true;
  return frame;
}

bool T3DPolygonSelection::IsInside(FPoint3D& point, bool convert) {
  if (!selectionVolume || !defined) return false;
  const Frame& f = CurrentFrame();
  if (!f.usable) return false;
  const FPoint3D r = Sub(convert ? ScreenToSelection(point) : point, f.F);
  // The fraction of the way along the axis: 0 on the front face, 1 on the back face, 0.5 halfway.
  const double t = Dot(r, f.basis.n[0]);
  // Along the axis onto the front face.
  const double x = Dot(r, f.basis.n[1]), y = Dot(r, f.basis.n[2]);
  // The small margins let points on the boundary survive rounding; 1e-24 applies to squared
  // lengths, so it means 1e-12 of the polygon's size. The single & evaluates all the tests without
  // branching.
  return (t >= -1e-12) & (t <= 1 + 1e-12) & InPolygon(f.edges, x, y, f.extent2 * 1e-24);
}

// ---- hit test

bool T3DPolygonSelection::IsInSelection(QPointF& point, bool screen) {
  setBoundsRect();
  activeVertex = -1;
  anchorPoint = FPoint3D(point.x(), point.y(), 0);
  if (!screenVolume || !selectionVolume) return false;
  FPoint3D q(point.x(), point.y(), 0);
  if (!screen) q = SelectionToScreen(q);
  partCode = 0;
  // The view may have turned since the last edit, so the screen points are rebuilt before the
  // mouse is compared with them.
  SetScreenSelectionVolume();
  const TVolume& s = *screenVolume;
  const int count = s.countCorners(), n = count / 2;
  QPointF flat(q.x, q.y);
  // The loop runs on after a hit, so where squares overlap the highest index wins; in a defined
  // prism that puts a back vertex before a front one.
  for (int i = 0; i < count; ++i) {
    TRect square = VertexSquare(s.corner(i));
    if (PtInRect(flat, &square)) {
      selected = true;
      anchorPoint = s.corner(i);
      partCode = 2;
      activeVertex = i;
    }
  }
  if (activeVertex >= 0) return true;
  if (n >= 3) {
    std::vector<double> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
      xs[i] = s.corner(i).x;
      ys[i] = s.corner(i).y;
    }
    // Only a shape already selected can be taken up by its interior; otherwise a vertex or an edge
    // must be hit.
    if (selected && InPolygon(Edges(xs, ys), q.x, q.y, 0)) {
      anchorPoint = FPoint3D(q.x, q.y, 0);
      partCode = 1;
      return true;
    }
  }
  if (!defined) return false;
  auto near = [&](int i, int k) {
    const FPoint3D a = s.corner(i), b = s.corner(k);
    // An edge seen end-on shrinks to a point on the screen and has no direction to measure
    // against.
    if (a.x == b.x && a.y == b.y) return false;
    const FPoint at(q.x, q.y), fa(a.x, a.y), fb(b.x, b.y);
    if (!isCloseToLine(at, fa, fb)) return false;
    const FPoint f = closestPointInLine(at, fa, fb);
    const double tx = b.x != a.x ? (f.x - a.x) / (b.x - a.x) : 0, ty = b.y != a.y ? (f.y - a.y) / (b.y - a.y) : 0;
    anchorPoint = FPoint3D(f.x, f.y, a.z + ((tx + ty) / 2) * (b.z - a.z));
    selected = true;
    partCode = 1;
    return true;
  };
  // Here the first hit ends the search: front outline, then back outline, then the edges joining
  // the faces.
  for (int i = 0; i < n; ++i)
    if (near(i, (i + 1) % n)) return true;
  for (int i = 0; i < n; ++i)
    if (near(n + i, n + (i + 1) % n)) return true;
  for (int i = 0; i < n; ++i)
    if (near(i, i + n)) return true;
  return false;
}

// ---- editing

void T3DPolygonSelection::InsertAnchorPoint(QPoint p) {
  anchorPoint = FPoint3D(p.x(), p.y(), 0);
  partCode = 0;
  if (!screenVolume || !defined) return;
  SetScreenSelectionVolume();
  const TVolume& s = *screenVolume;
  const int n = s.countCorners() / 2;
  if (n < 2) return;
  const FPoint at(p.x(), p.y());
  for (int face = 0; face < 2; ++face) {
    for (int i = 0; i < n; ++i) {
      // The remainder closes the outline within its own face: with n = 4, face 1 and i = 3 the
      // edge runs from point 7 to point 4.
      const int ia = face * n + i, ib = face * n + (i + 1) % n;
      const FPoint3D a = s.corner(ia), b = s.corner(ib);
      const FPoint fa(a.x, a.y), fb(b.x, b.y);
      if (!(a.x != b.x || a.y != b.y) || !isCloseToLine(at, fa, fb)) continue;
      const FPoint f = closestPointInLine(at, fa, fb);
      const double tx = b.x != a.x ? (f.x - a.x) / (b.x - a.x) : 0, ty = b.y != a.y ? (f.y - a.y) / (b.y - a.y) : 0;
      anchorPoint = FPoint3D(f.x, f.y, a.z + ((tx + ty) / 2) * (b.z - a.z));
      const FPoint3D added = closestPointInLine(anchorPoint, Line(a, b));
      // The front-to-back offset of vertex 0 stands for that of every pair, and is reversed when
      // the click was on the back face.
      const FPoint3D across = face == 0 ? Sub(s.corner(n), s.corner(0)) : Sub(s.corner(0), s.corner(n));
      QList<FPoint3D> fronts = s.corners.mid(0, n), backs = s.corners.mid(n, n);
      QList<FPoint3D>& mine = face == 0 ? fronts : backs;
      QList<FPoint3D>& other = face == 0 ? backs : fronts;
      // Both lists grow at the same place, so point i + n remains the counterpart of point i. On
      // the closing edge i + 1 equals n and the vertex goes at the end.
      mine.insert(i + 1, added);
      other.insert(i + 1, Add(added, across));
      ReplaceScreenPoints(fronts + backs);
      selected = true;
      partCode = 1;
      // The volumes have just been replaced and n no longer fits them, so the search must stop
      // here.
      return;
    }
  }
}

void T3DPolygonSelection::RemoveAnchorPoint(QPoint p) {
  if (!screenVolume || !defined) return;
  SetScreenSelectionVolume();
  const TVolume& s = *screenVolume;
  const int n = s.countCorners() / 2;
  // A prism keeps three vertices at least.
  if (n <= 3) return;
  QPointF at(p);
  for (int i = 0; i < 2 * n; ++i) {
    TRect square = VertexSquare(s.corner(i));
    if (!PtInRect(at, &square)) continue;
    // A hit on either face removes the whole pair, so a back point is reduced to its front index.
    const int vertex = i % n;
    QList<FPoint3D> kept = s.corners;
    // The higher index goes first. With n = 5 and vertex 1, points 6 and then 1 are removed; the
    // other way round, the old point 7 would have moved into place 6.
    kept.removeAt(vertex + n);
    kept.removeAt(vertex);
    ReplaceScreenPoints(kept);
    return;
  }
}

// ---- drags

bool T3DPolygonSelection::mouseMoveEvent(QMouseEvent* event, int) { return DragByPart(event); }

void T3DPolygonSelection::Drag(TPoint& p) {
  if (!screenVolume) return;
  FPoint3D step;
  // When no axis can follow the mouse the anchor stays too, so the movement adds up until a step
  // is possible.
  if (!CrystalAxisStep(FPoint3D(p.x - anchorPoint.x, p.y - anchorPoint.y, 0), &step)) return;
  screenVolume->Offset(step);
  SetSelectionVolume();
  SetActiveHandles(false);
  // The anchor advances by the step taken, not to the mouse, so the part of the movement off the
  // axis still counts in the next event.
  anchorPoint = Add(anchorPoint, step);
}

void T3DPolygonSelection::DragCorner(TPoint& p, Qt::KeyboardModifiers&) {
  if (!screenVolume || activeVertex < 0 || !defined) return;
  TVolume& s = *screenVolume;
  const int n = s.countCorners() / 2;
  if (activeVertex >= 2 * n || n < 2) return;
  const FPoint3D d(p.x - anchorPoint.x, p.y - anchorPoint.y, 0);
  // The anchor moves to the mouse even if the drag is then ignored, so each call deals only with
  // the movement since the last one.
  anchorPoint = FPoint3D(p.x, p.y, 0);
  const int face = activeVertex < n ? 0 : n, i = activeVertex - face;
  const FPoint3D V = s.corner(activeVertex);
  // Neighbours are looked up within the vertex's own face; adding n - 1 avoids a negative
  // remainder at i = 0. With n = 4 and active vertex 6, P is point 5, Q is 7 and C is 2.
  const FPoint3D P = s.corner(face + (i + n - 1) % n), Q = s.corner(face + (i + 1) % n);
  const int counterpart = face ? activeVertex - n : activeVertex + n;
  const FPoint3D C = s.corner(counterpart);
  const FPoint3D u[3] = {Sub(V, P), Sub(V, Q), Sub(V, C)};
  double k[3];
  for (int j = 0; j < 3; ++j) {
    const double l = Length2D(u[j]);
    // The mouse step as a fraction of each edge's screen length. An edge of (40, 0) and a step of
    // (10, 5) give 400 / 1600 = 0.25. Edges of 30 pixels or less are ignored, as a small step
    // would turn into a large fraction.
    k[j] = l > 30 ? Dot2D(d, u[j]) / (l * l) : 0;
  }
  if (k[0] == 0 && k[1] == 0 && k[2] == 0) return;
  const FPoint3D W = Add(Mul(u[0], k[0]), Mul(u[1], k[1])), Z = Mul(u[2], k[2]);
  // The larger movement decides, and a tie goes to the axis. Here the whole face shifts along the
  // edge to its counterpart, depth included, which makes the prism longer or shorter.
  if (Length(W) <= Length(Z)) {
    for (int j = 0; j < n; ++j) s.setCorner(face + j, Add(s.corner(face + j), Z));
  } else {
    // The vertex goes to the mouse at its old depth, and its counterpart gets the same x and y
    // shift, so the offset between the two is unchanged.
    s.setCorner(activeVertex, FPoint3D(p.x, p.y, V.z));
    s.setCorner(counterpart, Add(C, FPoint3D(p.x - V.x, p.y - V.y, 0)));
  }
  SetSelectionVolume();
  SetActiveHandles(false);
}

// ---- drawing

void T3DPolygonSelection::Draw(QPainter& painter) {
  if (!screenVolume || !selectionVolume) return;
  SetScreenSelectionVolume();
  SetActiveHandles(false);
  const TVolume& s = *screenVolume;
  const int count = s.countCorners();
  if (count == 0) return;
  auto line = [&](int a, int b) {
    const FPoint3D pa = s.corner(a), pb = s.corner(b);
    drawLine(painter, float(pa.x), float(pa.y), float(pb.x), float(pb.y), 2.0f, &RGBred);
  };
  const int n = count / 2;
  if (defined) {
    for (int i = 0; i < n; ++i) {
      line(i, (i + 1) % n);
      line(n + i, n + (i + 1) % n);
      line(i, i + n);
    }
  } else if (count > 3) {
    // While drawing, even indices are the front points; joining only those shows an open line
    // through the clicks.
    for (int i = 2; i < count; i += 2) line(i - 2, i);
  }
  if (selected) {
    // Before the polygon is defined only front points are marked, hence the step of 2.
    for (int i = 0; i < count; i += defined ? 1 : 2) {
      TRect square = VertexSquare(s.corner(i));
      paintRect(painter, &square, &RGBgreen);
    }
  }
  RGBForeColor(painter, &RGBblack);
}
