// The ellipsoid: two axes drawn on the view, the third along the viewing direction.

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "crystal/TCrystalObject.h"
#include "drawing/TDrawingArea.h"
#include "selection/SelectionGeometry.h"
#include "selection/T3DOvalSelection.h"

using namespace selgeom;

namespace {

// Once the shape is completed, corners 0 to 5 of selectionVolume hold the ends of the three axes
// instead of box corners: 0 and 2 the first axis, 1 and 3 the second, 4 and 5 the third.
// kHandleCorner maps a handle to such a corner, kOpposite a corner to the other end of its axis.
const int kHandleCorner[6] = {1, 0, 3, 2, 4, 5};
const int kHandlePart[6] = {3, 9, 7, 5, 3, 7};
const int kOpposite[6] = {2, 3, 0, 1, 5, 4};  // by corner

constexpr double kPi = 3.14159265358979323846;

}  // namespace

T3DEllipsoidSelection::T3DEllipsoidSelection(QPoint point, Qt::KeyboardModifiers&, TCrystalObject* object)
    : T3DSelection(object) {
  objectType = FourCC("esl3");
  defined = false;
  finished = false;
  selected = false;
  partCode = 2;
  NewBoxVolumes();
  const double front = object ? object->GetMinimumViewDepth() : 0;
  const double back = object ? object->GetMaximumViewDepth() : 0;
  centrePoint = FPoint3D(point.x(), point.y(), (front + back) / 2);
  for (int i = 0; i < 8; ++i) screenVolume->setCorner(i, FPoint3D(point.x(), point.y(), i < 4 ? front : back));
  selectionCentre = ScreenToSelection(centrePoint);
  SetSelectionVolume();
  SetActiveHandles();
  anchorPoint = centrePoint;
}

T3DEllipsoidSelection::T3DEllipsoidSelection(TCrystalObject* object, const TOvalOutline& o)
    : T3DSelection(object), fromOval(true), oval(o) {
  objectType = FourCC("esl3");
  radiusA = static_cast<float>(o.radiusX);
  radiusB = static_cast<float>(o.radiusY);
  rotation = static_cast<float>(o.rotation);
  const float half = object ? object->GetViewDepth() / 2 : 0;
  // Equal radii make a sphere; otherwise the third semi-axis is half the view depth. In a depth of
  // 80, radii 10 and 10 give a third of 10, while radii 10 and 6 give 40.
  radiusC = radiusA == radiusB ? radiusA : half;
  selectionCentre = FPoint3D(o.centre.x, o.centre.y, half);
  NewBoxVolumes();
  // The enclosing box, turned with the oval.
  const double theta = radians(rotation);
  const FPoint3D e1(std::cos(theta), std::sin(theta), 0), e2(-std::sin(theta), std::cos(theta), 0);
  const double sa[4] = {-1, 1, 1, -1}, sb[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 8; ++i) {
    FPoint3D c = Add(selectionCentre, Add(Mul(e1, sa[i % 4] * radiusA), Mul(e2, sb[i % 4] * radiusB)));
    c.z = selectionCentre.z + (i < 4 ? -radiusC : radiusC);
    selectionVolume->setCorner(i, c);
  }
  centrePoint = SelectionToScreen(selectionCentre);
  SetScreenSelectionVolume();
  SetActiveHandles();
}

T3DEllipsoidSelection::T3DEllipsoidSelection(T3DEllipsoidSelection* other) : T3DSelection(other->crystal) {
  objectType = FourCC("esl3");
  NewBoxVolumes(other);
  selectionCentre = other->selectionCentre;
  centrePoint = other->centrePoint;
  rotation = other->rotation;
  radiusA = other->radiusA;
  radiusB = other->radiusB;
  radiusC = other->radiusC;
  SetActiveHandles();
}

// ---- the atom test

bool T3DEllipsoidSelection::IsInside(FPoint3D& point, bool convert) {
  if (!selectionVolume) return false;
  const TVolume& v = *selectionVolume;
  const FPoint3D& C = selectionCentre;
  // The centre is compared too, as the axes are measured from it and it is stored apart from the
  // corners.
  if (shape.Changed(v) || !(shapeCentre.x == C.x && shapeCentre.y == C.y && shapeCentre.z == C.z)) {
    shapeCentre = C;
    frame.Set(Sub(v.corner(2), C), Sub(v.corner(1), C), Sub(v.corner(4), C));
  }
  // A zero semi-axis holds nothing.
  if (!frame.usable) return false;
  const FPoint3D d = Sub(convert ? ScreenToSelection(point) : point, C);
  // Coordinates in units of the semi-axes, so the surface is where their squares add up to 1, even
  // for axes that are not quite perpendicular. With perpendicular semi-axes of 10, 5 and 20, an
  // offset of (6, 4, 0) gives 0.36 + 0.64 = 1 and still counts as inside.
  const double x = Dot(d, frame.n[0]), y = Dot(d, frame.n[1]), z = Dot(d, frame.n[2]);
  return z * z + (y * y + x * x) <= 1 + 1e-12;
}

// ---- hit test

bool T3DEllipsoidSelection::IsInSelection(QPointF& point, bool screen) {
  partCode = 0;
  anchorPoint = FPoint3D(point.x(), point.y(), 0);
  if (!selectionVolume || !screenVolume) return false;
  centrePoint = SelectionToScreen(selectionCentre);
  FPoint3D q(point.x(), point.y(), 0);
  if (!screen) {
    q = SelectionToScreen(q);
    q.z = 0;
  }
  QPointF flat(q.x, q.y);
  if (HitHandle(flat, handles, 6, kHandleCorner, kHandlePart) || HitScreenOval(q)) return true;
  const TVolume& v = *selectionVolume;
  // Opposite axis ends cancel out in the mean, which leaves the centre. Each pair of semi-axes
  // below then spans one of the three ellipses that Draw shows.
  const FPoint3D C = MeanCorner(v, 0, 4), u = Sub(v.corner(2), C), w = Sub(v.corner(1), C), n = Sub(v.corner(4), C);
  const FPoint3D pairs[3][2] = {{u, w}, {u, n}, {w, n}};
  const double step = kPi / 90;
  for (const auto& pr : pairs) {
    for (int k = 0; k < 180; ++k) {
      const FPoint3D p = SelectionToScreen(EllipsePoint(C, pr[0], pr[1], k * step));
      // Hits within about 5 pixels: an offset of (3, 4) gives 25 and counts, (4, 4) gives 32 and
      // does not. Points come every 2 degrees, about 7 pixels apart on a circle of radius 200.
      if (static_cast<float>((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y)) < 26.0f) {
        anchorPoint.x = q.x;
        anchorPoint.y = q.y;
        partCode = 1;
        return true;
      }
    }
  }
  return false;
}

// ---- completion

void T3DEllipsoidSelection::SetDefined(bool on) {
  defined = on;
  finished = true;
  selected = true;
  // Built once: a second completion would read the screen box that is gone.
  if (!selectionVolume || !screenVolume || shaped || !on) return;
  shaped = true;
  TVolume& v = *selectionVolume;
  if (fromOval) {
    // Made from a 2D oval: the axes in the object's frame, turned as the oval was.
    const double theta = radians(rotation);
    const FPoint3D e1(std::cos(theta), std::sin(theta), 0), e2(-std::sin(theta), std::cos(theta), 0), e3(0, 0, 1);
    const FPoint3D& C = selectionCentre;
    SetAxisEnds(v, 0, C, Mul(e1, radiusA), Mul(e2, -radiusB));
    v.setCorner(4, Add(C, Mul(e3, radiusC)));
    v.setCorner(5, Sub(C, Mul(e3, radiusC)));
    fromOval = false;
  } else {
    selectionCentre = ScreenToSelection(centrePoint);
    const TVolume& s = *screenVolume;
    const int h = static_cast<int>(std::fabs(s.corner(4).z - s.corner(0).z)) / 2;
    // The side middles lie on the front face; moving them to the centre's depth puts the axes
    // through the centre.
    auto atCentreDepth = [&](FPoint3D p) {
      p.z = centrePoint.z;
      return ScreenToSelection(p);
    };
    const FPoint3D ends[4] = {atCentreDepth(Mid(s.corner(0), s.corner(3))), atCentreDepth(Mid(s.corner(0), s.corner(1))),
                              atCentreDepth(Mid(s.corner(1), s.corner(2))), atCentreDepth(Mid(s.corner(2), s.corner(3)))};
    for (int i = 0; i < 4; ++i) v.setCorner(i, ends[i]);
    v.setCorner(4, ScreenToSelection(FPoint3D(centrePoint.x, centrePoint.y, centrePoint.z + h)));
    v.setCorner(5, ScreenToSelection(FPoint3D(centrePoint.x, centrePoint.y, centrePoint.z - h)));
  }
  MeasureRadii();
  SetActiveHandles();
}

// Needs corners 0 to 5 to hold axis ends. The mean over the six is the centre, since two opposite
// ends average to it. The centre is returned, not stored, so a caller that moved it must update
// selectionCentre.
FPoint3D T3DEllipsoidSelection::MeasureRadii() {
  const TVolume& v = *selectionVolume;
  const FPoint3D C = MeanCorner(v, 0, 6);
  radiusA = static_cast<float>(Length(Sub(v.corner(2), C)));
  radiusB = static_cast<float>(Length(Sub(v.corner(1), C)));
  radiusC = static_cast<float>(Length(Sub(v.corner(4), C)));
  return C;
}

void T3DEllipsoidSelection::SetActiveHandles() {
  if (!selectionVolume) return;
  for (int h = 0; h < 6; ++h) handles[h] = HandleSquare(SelectionToScreen(selectionVolume->corner(kHandleCorner[h])));
}

// ---- drawing

void T3DEllipsoidSelection::Draw(QPainter& painter) {
  if (!selectionVolume || !screenVolume) return;
  // Brings the completed axis ends into screenVolume. Drag shifts screenVolume and writes it back,
  // so it relies on a projection like this one having replaced the drawn box.
  SetScreenSelectionVolume();
  SetActiveHandles();
  centrePoint = SelectionToScreen(selectionCentre);
  RGBForeColor(painter, &RGBred);
  const TVolume& v = *selectionVolume;
  if (!DrawDraggedOval(painter)) {
    const FPoint3D C = MeanCorner(v, 0, 4), u = Sub(v.corner(2), C), w = Sub(v.corner(1), C), n = Sub(v.corner(4), C);
    const FPoint3D pairs[3][2] = {{u, w}, {u, n}, {w, n}};
    const double step = kPi / 100;
    for (const auto& pr : pairs) {
      FPoint3D prev = SelectionToScreen(Add(C, pr[0]));
      for (int k = 1; k <= 200; ++k) {
        const FPoint3D p = SelectionToScreen(EllipsePoint(C, pr[0], pr[1], k * step));
        drawLine(painter, float(prev.x), float(prev.y), float(p.x), float(p.y), 2.0f, &RGBred);
        prev = p;
      }
    }
    if (selected) DrawHandles(painter);
  }
  RGBForeColor(painter, &RGBblack);
}

void T3DEllipsoidSelection::DrawHandles(QPainter& painter) {
  for (TRect& r : handles) paintRect(painter, &r, &RGBgreen);
}

// ---- mouse

bool T3DEllipsoidSelection::mouseMoveEvent(QMouseEvent* event, int) { return DragByPart(event); }

void T3DEllipsoidSelection::DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  if (!screenVolume || !selectionVolume) return;
  if (defined) {
    // Equal radii make the outline a circle, which looks the same at any angle, so there is
    // nothing to turn.
    if (TDrawingArea::OptionHeldForMouse(modifiers) && radiusA != radiusB) {
      Rotate(p);
      SetActiveHandles();
    }
    return;
  }
  handlePoint = FPoint3D(p.x, p.y, 0);
  int w = static_cast<int>(std::fabs(p.x - anchorPoint.x)), h = static_cast<int>(std::fabs(p.y - anchorPoint.y));
  const double zf = crystal ? crystal->GetMinimumViewDepth() : 0, zb = crystal ? crystal->GetMaximumViewDepth() : 0;
  int e = static_cast<int>(std::fabs(zf - zb));
  // Shift makes width, height and depth equal on screen, for a ball: 30 by 18 pixels becomes 30 in
  // each direction.
  if (modifiers & Qt::ShiftModifier) w = h = e = std::max(w, h);
  const double mx = std::min(p.x, anchorPoint.x), my = std::min(p.y, anchorPoint.y);
  const int zc = static_cast<int>((zf + zb) / 2);
  // Integer halves: depths from -30 to 51 give e = 81 and zc = 10, so the box runs from -30 to 50.
  const double z0 = zc - e / 2, z1 = zc + e / 2;
  centrePoint = FPoint3D((anchorPoint.x + p.x) / 2, (anchorPoint.y + p.y) / 2, zc);
  const double xs[4] = {mx, mx + w, mx + w, mx}, ys[4] = {my, my, my + h, my + h};
  for (int i = 0; i < 8; ++i) screenVolume->setCorner(i, FPoint3D(xs[i % 4], ys[i % 4], i < 4 ? z0 : z1));
  selectionCentre = ScreenToSelection(centrePoint);
  SetSelectionVolume();
}

void T3DEllipsoidSelection::Rotate(TPoint& p) {
  if (!selectionVolume) return;
  const float sx = static_cast<float>(centrePoint.x), sy = static_cast<float>(centrePoint.y);
  const float ax = static_cast<float>(anchorPoint.x), ay = static_cast<float>(anchorPoint.y);
  const float px = static_cast<float>(p.x), py = static_cast<float>(p.y);
  TVolume& v = *selectionVolume;
  const FPoint3D C = MeanCorner(v, 0, 4), u = Sub(v.corner(2), C), w = Sub(v.corner(1), C), n = Sub(v.corner(4), C);
  const float la = static_cast<float>(Length(u)), lb = static_cast<float>(Length(w));
  // Angle swept about the centre since the last call, as anchorPoint moves along at the end.
  // Crossing from 179 to -179 degrees gives -358 instead of 2, which has the same sine and cosine.
  const float delta = std::atan2(py - sy, px - sx) - std::atan2(ay - sy, ax - sx);
  if (delta != 0 && la > 0 && lb > 0) {
    // Unit directions are needed: cos * u + sin * w with the full axes would just walk along the
    // same ellipse. The turned directions then get the old lengths back.
    const FPoint3D uh = Mul(u, 1.0 / la), vh = Mul(w, 1.0 / lb);
    rotation = static_cast<float>(mod360(rotation + degrees(delta)));
    const double c = std::cos(delta), s = std::sin(delta);
    const FPoint3D a = Add(Mul(uh, c), Mul(vh, s)), b = Sub(Mul(vh, c), Mul(uh, s));
    SetAxisEnds(v, 0, C, Mul(a, la), Mul(b, lb));
    v.setCorner(4, Add(C, n));
    v.setCorner(5, Sub(C, n));
    SetScreenSelectionVolume();
  }
  anchorPoint.x = px;
  anchorPoint.y = py;
}

void T3DEllipsoidSelection::Drag(TPoint& p) {
  if (!screenVolume) return;
  FPoint3D step;
  if (!CrystalAxisStep(FPoint3D(p.x - anchorPoint.x, p.y - anchorPoint.y, 0), &step)) return;
  centrePoint = Add(centrePoint, step);
  anchorPoint = Add(anchorPoint, step);
  screenVolume->Offset(step);
  SetSelectionVolume();
  // IsInside measures from selectionCentre, so it has to follow the corners.
  selectionCentre = ScreenToSelection(centrePoint);
  SetActiveHandles();
}

// Without modifiers the dragged end moves, the opposite end stays and the centre follows by half.
// Shift with Option moves both ends and keeps the centre; Shift alone finishes by making the three
// radii equal; Option alone turns the shape.
void T3DEllipsoidSelection::DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  if (!screenVolume || !selectionVolume || activeHandle < 0 || activeHandle > 5) return;
  const bool option = TDrawingArea::OptionHeldForMouse(modifiers), shift = modifiers & Qt::ShiftModifier;
  if (option && !shift) {
    if (radiusA != radiusB) {
      Rotate(p);
      SetActiveHandles();
    }
    return;
  }
  const FPoint3D d(p.x - handlePoint.x, p.y - handlePoint.y, 0);
  handlePoint = FPoint3D(p.x, p.y, 0);
  SetScreenSelectionVolume();
  TVolume& s = *screenVolume;
  const int g = kHandleCorner[activeHandle], o = kOpposite[g];
  const FPoint3D go = Sub(s.corner(g), s.corner(o));
  const double lA = Length2D(go);
  // An axis of 24 pixels or less on screen is left alone: seen nearly end on, a small mouse step
  // would mean a large change in depth.
  if (lA <= 24.0) return;
  const double kA = static_cast<float>(Dot2D(d, go) / lA);
  if (kA == 0) return;
  const FPoint3D m = Mul(go, static_cast<float>(kA / lA));
  s.setCorner(g, Add(s.corner(g), m));
  const int axis = g == 0 || g == 2 ? 0 : g == 1 || g == 3 ? 1 : 2;
  if (shift && option) {
    s.setCorner(o, Sub(s.corner(o), m));
  } else {
    // Half the step for the other four ends keeps them centred: with ends at 0 and 100 and a step
    // of 10, the dragged end goes to 110, the centre from 50 to 55 and the radius to 55.
    for (int k = 0; k < 6; ++k)
      if (k != g && k != o) s.setCorner(k, Add(s.corner(k), Mul(m, 0.5)));
  }
  SetSelectionVolume();
  TVolume& v = *selectionVolume;
  const FPoint3D C = MeasureRadii();
  selectionCentre = C;
  if (shift && !option) {
    const float r = axis == 0 ? radiusA : axis == 1 ? radiusB : radiusC;
    const FPoint3D u = Sub(v.corner(2), C), w = Sub(v.corner(1), C), n = Sub(v.corner(4), C);
    if (Length(u) > 0 && Length(w) > 0 && Length(n) > 0) {
      radiusA = radiusB = radiusC = r;
      const FPoint3D uh = Mul(u, 1 / Length(u)), vh = Mul(w, 1 / Length(w)), nh = Mul(n, 1 / Length(n));
      SetAxisEnds(v, 0, C, Mul(uh, r), Mul(vh, r));
      v.setCorner(4, Add(C, Mul(nh, r)));
      v.setCorner(5, Sub(C, Mul(nh, r)));
      // The sphere was written to selectionVolume; the screen ends must follow, since Drag writes
      // them back.
      SetScreenSelectionVolume();
    }
  }
  centrePoint = SelectionToScreen(selectionCentre);
  SetActiveHandles();
}
