/*
 * Turns mouse drags and keyboard shifts into a new rectangle and keeps its screen and object forms
 * in step. A hit test or StartAtPoint leaves partCode and dragOrigin behind; mouseMoveEvent reads
 * partCode to choose Drag, DragCorner or DragMidPoint, and these measure from dragOrigin. The
 * drags work on screenRect, then write the result back through ToObject and rebuild the handles.
 * Shift goes the other way, moving selectionRect and deriving screenRect from it. Since hit tests
 * and drawing recompute screenRect from selectionRect, a change made to screenRect alone is lost.
 */
#include "selection/TSelection.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "app/TWindow.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Painter.h"
#include "core/TCoordinateMapper.h"
#include "core/TObjectWindow.h"
#include "drawing/TDrawingArea.h"

namespace {

// Equals the largest 16-bit value, so a limit edge still fits the short coordinates that Shift
// works in.
constexpr double kNoLimit = 32767;

FRect MakeFRect(double left, double top, double right, double bottom) {
  FRect r;
  r.left = left, r.top = top, r.right = right, r.bottom = bottom;
  return r;
}

FRect Unlimited() { return MakeFRect(-kNoLimit, -kNoLimit, kNoLimit, kNoLimit); }

// The cast drops the fraction toward zero, so 7.9 gives 7 and -1.5 gives -1.
inline int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

// ---- construction

void TSelection::InitCommon() {
  // Each constructor runs this first, because it clears finished and defined, which some of them
  // set again afterwards.
  objectType = FourCC("tsel");
  SetInfo("Selection");
  constraint = kConstraintNone;
  selected = false;
  finished = false;
  defined = false;
  for (TRect& h : handles) h = TRect(0, 0, 0, 0);
}

// Collapses both rectangles and the handles onto the press point. That point also becomes
// dragOrigin, the corner that stays fixed while part 6 is dragged. The constructors set window or
// drawingArea before calling this, so that ToObject runs with the owner in place.
void TSelection::StartAtPoint(QPoint point) {
  screenRect = MakeFRect(point.x(), point.y(), point.x(), point.y());
  for (TRect& h : handles) h = TRect(point.x(), point.y(), point.x(), point.y());
  center = FPoint(point);
  dragOrigin = FPoint(point);
  selectionRect = ToObject(screenRect);
  // One pixel is added on each side so that bounds has an area although the selection has none
  // yet.
  bounds = TRect(point.x() - 1, point.y() - 1, point.x() + 1, point.y() + 1);
  partCode = 6;
}

TSelection::TSelection(QPoint point, Qt::KeyboardModifiers&, TWindow* owner) : TAreaSelection() {
  InitCommon();
  window = owner;
  // No limit applies until mousePressEvent or SetWindow replaces this with boundsRect().
  limitRect = Unlimited();
  StartAtPoint(point);
}

TSelection::TSelection(QPoint point, Qt::KeyboardModifiers&, TDrawingArea* area) : TAreaSelection() {
  InitCommon();
  drawingArea = area;
  window = area ? area->window() : nullptr;
  StartAtPoint(point);
  setBoundsRect();
}

TSelection::TSelection(TWindow* owner, TRect* limit) : TAreaSelection() {
  InitCommon();
  window = owner;
  defined = true;
  limitRect = owner ? FRect(owner->GetImageWindowRect()) : Unlimited();
  // A given limit replaces the window's image rectangle; the two are not intersected.
  if (limit) limitRect = *limit;
  bounds = TRect(-1, -1, 1, 1);
}

TSelection::TSelection(TRect& rect, TWindow* owner) : TAreaSelection() {
  InitCommon();
  window = owner;
  selectionRect = rect;
  // The object rectangle is the input here, so the screen form, bounds, centre and handles all
  // follow from it, in that order.
  screenRect = ToScreen(selectionRect);
  BoundsFromScreenRect();
  center = FPoint((screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2);
  dragOrigin = center;
  limitRect = boundsRect();
  finished = defined = true;
  SetActiveHandles();
}

TSelection::TSelection(TRect& rect, TDrawingArea* area) : TAreaSelection() {
  InitCommon();
  drawingArea = area;
  window = area ? area->window() : nullptr;
  selectionRect = rect;
  screenRect = ToScreen(selectionRect);
  BoundsFromScreenRect();
  center = FPoint((screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2);
  dragOrigin = center;
  setBoundsRect();
  // finished and defined stay false, as InitCommon left them; SetDefined(true) marks the selection
  // as defined.
  SetActiveHandles();
}

TSelection::TSelection(TDrawingArea* area, TRect* screen) : TAreaSelection() {
  InitCommon();
  drawingArea = area;
  window = area ? area->window() : nullptr;
  if (screen) screenRect = *screen;
  else if (area) screenRect = MakeFRect(0, 0, area->width() - 1, area->height() - 1);
  selectionRect = ToObject(screenRect);
  BoundsFromScreenRect();
  center = FPoint((screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2);
  dragOrigin = center;
  setBoundsRect();
  finished = defined = true;
  SetActiveHandles();
}

TSelection::~TSelection() = default;

// ---- helpers

FRect TSelection::ToObject(FRect r) {
  ScreenToObject(r);
  return r;
}

FRect TSelection::ToScreen(FRect r) {
  ObjectToScreen(r);
  return r;
}

// For x = 10.5 the handle runs from 6 to 14. Left of zero the truncation goes the other way, so x
// = 2.5 gives -1 to 6 and the handle is a pixel narrower.
TRect TSelection::HandleAt(double x, double y) {
  return TRect(static_cast<short>(Trunc(x - 4)), static_cast<short>(Trunc(y - 4)), static_cast<short>(Trunc(x + 4)),
               static_cast<short>(Trunc(y + 4)));
}

FPoint TSelection::HandleCenter(const TRect& h) { return FPoint((h.left + h.right) / 2, (h.top + h.bottom) / 2); }

void TSelection::BoundsFromScreenRect() {
  bounds = TRect(static_cast<short>(Trunc(screenRect.left)), static_cast<short>(Trunc(screenRect.top)),
                 static_cast<short>(Trunc(screenRect.right)), static_cast<short>(Trunc(screenRect.bottom)));
}

// The drawing area is asked first, because a selection in one also has its window set. A window
// that is not a TWindow, or none at all, gives the unlimited rectangle.
FRect TSelection::boundsRect() {
  if (drawingArea) return MakeFRect(0, 0, drawingArea->width() - 1, drawingArea->height() - 1);
  if (auto* w = dynamic_cast<TWindow*>(window)) return FRect(w->GetImageWindowRect());
  return Unlimited();
}

// Differs from boundsRect for a selection without a drawing area: it takes the whole widget, not
// the window's image rectangle.
void TSelection::setBoundsRect() {
  QWidget* w = drawingArea ? drawingArea : window;
  limitRect = w ? MakeFRect(0, 0, w->width() - 1, w->height() - 1) : Unlimited();
}

// Given a drawing area (as the areas' AddObject does), the area's own window
// stays the owner: an image window's kind decides the power-of-two square.
void TSelection::SetWindow(QWidget* w) {
  TCoordinateMapper* m = CoordinateMapperOf(w);
  if (m && m->IsDrawingArea()) {
    drawingArea = w;
    window = w->window();
  } else {
    TAreaSelection::SetWindow(w);
  }
  // Taken last, since boundsRect reads the owner set just above.
  limitRect = boundsRect();
}

// ---- state

void TSelection::SetDefined(bool on) {
  defined = on;
  if (on) selected = true;
}

void TSelection::ShowInfo() { WriteObjectInfo(this); }

// The buffer must hold at least 256 bytes; longer text is cut and still terminated.
void TSelection::GetObjectInfoText(char* buffer) {
  const FRect& r = selectionRect;
  std::snprintf(buffer, 256, "Selection: \nW=%d H=%d\nRect(T,L,B,R):\n%d,%d,%d,%d", inear(r.right - r.left),
                inear(r.bottom - r.top), inear(r.top), inear(r.left), inear(r.bottom), inear(r.right));
}

// ---- hit tests

bool TSelection::InObject(QPoint& point) { return IsInSelection(point, true); }

bool TSelection::IsInSelection(QPoint& point, bool inScreen) {
  // The overload with QPointF takes a reference, so it gets a local copy and the caller's point
  // stays unchanged.
  QPointF p(point);
  return IsInSelection(p, inScreen);
}

bool TSelection::IsInside(QPoint& point, bool inScreen) {
  QPointF p(point);
  return IsInside(p, inScreen);
}

bool TSelection::IsInSelection(QPointF& point, bool inScreen) {
  screenRect = ToScreen(selectionRect);
  SetActiveHandles();  // the view may have moved since the last drawing
  // Cleared before the tests, so that after a miss the following mouse moves drag nothing. A miss
  // does not clear selected.
  partCode = 0;
  dragOrigin = FPoint(point);
  QPointF p = point;
  if (!inScreen) ObjectToScreen(p);
  const double L = screenRect.left, T = screenRect.top, R = screenRect.right, B = screenRect.bottom;
  struct Hit {
    int code;
    FPoint origin;
  };
  // Entries follow the order of the handle indices, not of the part codes, because both arrays are
  // read with the same i. Each origin is the corner or edge middle opposite the handle, the point
  // that must stay put while it is dragged: handle 0, the top-left, has code 2 and origin (R, B).
  const Hit hits[8] = {
      {2, FPoint(R, B)}, {4, FPoint(L, B)}, {8, FPoint(R, T)}, {6, FPoint(L, T)},
      {3, FPoint((L + R) / 2, B)}, {9, FPoint(R, (T + B) / 2)}, {7, FPoint((L + R) / 2, T)}, {5, FPoint(L, (T + B) / 2)},
  };
  // Handles are tried before the frame, because they lie on it and would otherwise start a move
  // instead of a resize.
  for (int i = 0; i < 8; ++i)
    if (PtInRect(p, &handles[i])) {
      partCode = hits[i].code;
      dragOrigin = hits[i].origin;
      selected = true;
      return true;
    }
  FRect outer = screenRect, inner = screenRect;
  InsetRect(&outer, -4, -4);
  InsetRect(&inner, 4, 4);
  // The frame catches the pointer within about 4 pixels on either side. The interior counts only
  // when the selection is already selected, so a click inside an unselected one is a miss.
  if ((PtInRect(p, &outer) && !PtInRect(p, &inner)) || (PtInRect(p, &screenRect) && selected)) {
    partCode = 1;
    dragOrigin = FPoint(p);
    selected = true;
    return true;
  }
  return false;
}

// A pure query, unlike IsInSelection: it changes no drag state, and points on the edges count as
// inside.
bool TSelection::IsInside(QPointF& point, bool inScreen) {
  // The screen form is taken afresh: the view may have moved since it was last drawn.
  const FRect r = inScreen ? ToScreen(selectionRect) : selectionRect;
  float l = float(r.left), t = float(r.top), rr = float(r.right), b = float(r.bottom);
  // Edges may come in reversed order, so they are sorted before the comparison.
  if (l > rr) std::swap(l, rr);
  if (t > b) std::swap(t, b);
  // A rectangle without area holds nothing.
  if (!(rr > l) || !(b > t)) return false;
  const double x = point.x(), y = point.y();
  return x >= l && x <= rr && y >= t && y <= b;
}

// ---- mouse

bool TSelection::mousePressEvent(QMouseEvent* event, int) {
  selected = true;
  // Refreshed at each press, because the owner may have been resized since the last one.
  limitRect = boundsRect();
  // The press point is what Drag measures its first offset from.
  dragOrigin = FPoint(TDrawingArea::RoundedPosition(event));
  return true;
}

bool TSelection::mouseMoveEvent(QMouseEvent* event, int) {
  TPoint p(TDrawingArea::RoundedPosition(event));
  // Copied into a variable because the drag methods take the modifiers by non-const reference.
  Qt::KeyboardModifiers modifiers = event->modifiers();
  switch (partCode) {
    case 2: case 4: case 6: case 8: DragCorner(p, modifiers); break;
    case 3: case 5: case 7: case 9: DragMidPoint(p, modifiers); break;
    case 1: Drag(p); break;
    // Part 0 means nothing was hit; the move is still reported as handled.
    default: break;
  }
  return true;
}

// ---- drags

void TSelection::SetActiveHandles() {
  const double L = screenRect.left, T = screenRect.top, R = screenRect.right, B = screenRect.bottom;
  handles[kTopLeft] = HandleAt(L, T);
  handles[kTopRight] = HandleAt(R, T);
  handles[kBottomLeft] = HandleAt(L, B);
  handles[kBottomRight] = HandleAt(R, B);
  handles[kTopMid] = HandleAt((L + R) / 2, T);
  handles[kLeftMid] = HandleAt(L, (T + B) / 2);
  handles[kBottomMid] = HandleAt((L + R) / 2, B);
  handles[kRightMid] = HandleAt(R, (T + B) / 2);
}

void TSelection::Drag(TPoint& p) {
  // The size is taken before the move, so that an edge stopped by the limit can carry the opposite
  // edge with it.
  const float w = float(screenRect.right - screenRect.left), h = float(screenRect.bottom - screenRect.top);
  OffsetRect(&screenRect, float(p.x - dragOrigin.x), float(p.y - dragOrigin.y));
  // With a left limit of 0, a selection 40 wide that lands at -5 is put back to 0 to 40. If it is
  // larger than the limit, the later bottom and right tests win and it sticks out at the top or
  // left.
  if (screenRect.top < limitRect.top) screenRect.top = limitRect.top, screenRect.bottom = screenRect.top + h;
  if (screenRect.bottom > limitRect.bottom) screenRect.bottom = limitRect.bottom, screenRect.top = screenRect.bottom - h;
  if (screenRect.left < limitRect.left) screenRect.left = limitRect.left, screenRect.right = screenRect.left + w;
  if (screenRect.right > limitRect.right) screenRect.right = limitRect.right, screenRect.left = screenRect.right - w;
  selectionRect = ToObject(screenRect);
  // Offsets are per step, so the origin moves on to the pointer even when the limit held the
  // selection back.
  dragOrigin = FPoint(p.x, p.y);
  center = FPoint((screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2);
  SetActiveHandles();
}

void TSelection::DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  int L = Trunc(screenRect.left), T = Trunc(screenRect.top), R = Trunc(screenRect.right), B = Trunc(screenRect.bottom);
  // Parts 3 and 7 are the top and bottom edges, which move only T and B; parts 5 and 9 move only L
  // and R.
  const bool vertical = partCode == 3 || partCode == 7;
  // One axis: the moving coordinate q, the fixed one o, the limit lo..hi.
  auto free = [](double q, double o, double lo, double hi, int& a, int& b) {
    if (q <= o) {
      a = Trunc(q);
      if (a < Trunc(lo)) a = Trunc(lo);
      b = Trunc(o);
    } else {
      a = Trunc(o);
      b = Trunc(q);
      if (b > Trunc(hi)) b = Trunc(hi);
    }
  };
  // Reflects the pointer about the centre: c = 50 and q = 30 give m = 70, so 30 to 70. When either
  // side would pass the limit, a and b keep their old values and the edges stay.
  auto mirrored = [](double q, double c, double lo, double hi, int& a, int& b) {
    const double m = 2 * c - q;
    if (q <= c && lo <= q && m <= hi) a = Trunc(q), b = Trunc(m);
    else if (q > c && lo <= m && q <= hi) a = Trunc(m), b = Trunc(q);
  };
  if (!(modifiers & Qt::MetaModifier)) {
    if (vertical) free(p.y, dragOrigin.y, limitRect.top, limitRect.bottom, T, B);
    else free(p.x, dragOrigin.x, limitRect.left, limitRect.right, L, R);
    // Only a free drag moves the centre; a mirrored one must leave it where it is.
    center = FPoint((L + R) / 2, (T + B) / 2);
  } else {
    if (vertical) mirrored(p.y, center.y, limitRect.top, limitRect.bottom, T, B);
    else mirrored(p.x, center.x, limitRect.left, limitRect.right, L, R);
  }
  screenRect = MakeFRect(L, T, R, B);
  selectionRect = ToObject(screenRect);
  SetActiveHandles();
}

void TSelection::DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  // Modifiers replace the constraint for this one step only. It is put back at the end, so
  // releasing a key takes effect with the next move.
  const SelectionConstraint saved = constraint;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool option = TDrawingArea::OptionHeldForMouse(modifiers);
  if (shift) {
    constraint = option ? kConstraintCenteredSquare : kConstraintSquare;
  } else if (option) {
    // The plain rectangle, not the shapes built on it, in an image window.
    const bool imageWindow = WindowKindOf(window) == FourCC("iwnd");
    constraint = typeid(*this) == typeid(TSelection) && imageWindow ? kConstraintPowerOfTwo : kConstraintCentered;
  }
  FPoint& O = dragOrigin;
  FPoint& C = center;
  int L = Trunc(screenRect.left), T = Trunc(screenRect.top), R = Trunc(screenRect.right), B = Trunc(screenRect.bottom);

  if (constraint == kConstraintCentered || constraint == kConstraintCenteredSquare) {
    auto mirrored = [](double q, double c, double lo, double hi, int& a, int& b) {
      const double m = 2 * c - q;
      // An axis whose mirrored side would pass the limit keeps its old extent, while the other
      // axis may still follow the pointer.
      if (c <= q && lo <= m && q <= hi) a = Trunc(m), b = Trunc(q);
      else if (q < c && lo <= q && m <= hi) a = Trunc(q), b = Trunc(m);
    };
    mirrored(p.x, C.x, limitRect.left, limitRect.right, L, R);
    mirrored(p.y, C.y, limitRect.top, limitRect.bottom, T, B);
  } else {
    auto free = [](double q, double o, double lo, double hi, int& a, int& b) {
      if (o <= q) {
        a = Trunc(o);
        b = Trunc(q);
        if (b > Trunc(hi)) b = Trunc(hi);
      } else {
        a = Trunc(q);
        if (a < Trunc(lo)) a = Trunc(lo);
        b = Trunc(o);
      }
    };
    free(p.x, O.x, limitRect.left, limitRect.right, L, R);
    free(p.y, O.y, limitRect.top, limitRect.bottom, T, B);
    // The sums are integers, so the centre falls on a whole pixel: edges 10 and 51 give 30.
    C = FPoint((L + R) / 2, (T + B) / 2);
  }

  if (shift) {
    // The longer side sets the square. From origin (10, 10) to pointer (50, 30) the sides are 40
    // and 20, so s is 40 and the bottom moves from 30 to 50.
    const int s = std::max(R - L, B - T);
    if (option) {
      // s / 2 is an integer division, so an odd 41 gives 20 on each side of the centre.
      L = Trunc(C.x - s / 2), R = Trunc(C.x + s / 2);
      T = Trunc(C.y - s / 2), B = Trunc(C.y + s / 2);
    } else {
      // Only the side facing the pointer moves; the side at the origin was already set above.
      if (O.x <= p.x) R = Trunc(O.x + s);
      else L = Trunc(O.x - s);
      if (O.y <= p.y) B = Trunc(O.y + s);
      else T = Trunc(O.y - s);
    }
  }
  screenRect = MakeFRect(L, T, R, B);
  selectionRect = ToObject(screenRect);
  // The object form of the dragged rectangle, which the power-of-two case measures.
  FPoint P1(L, T), P2(R, B);
  ScreenToObject(P1);
  ScreenToObject(P2);

  switch (constraint) {
    case kConstraintSquare:
    case kConstraintCenteredSquare: {
      const int w = R - L, h = B - T;
      if (constraint == kConstraintCenteredSquare) L = Trunc(C.x - w / 2), T = Trunc(C.y - h / 2);
      const int s = std::max(w, h);
      screenRect = MakeFRect(L, T, L + s, T + s);
      selectionRect = ToObject(screenRect);
      C = FPoint((screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2);
      break;
    }
    case kConstraintCentered: {
      const int w = R - L, h = B - T;
      const int x0 = Trunc(C.x - w / 2), y0 = Trunc(C.y - h / 2);
      screenRect = MakeFRect(x0, y0, x0 + w, y0 + h);
      selectionRect = ToObject(screenRect);
      break;
    }
    case kConstraintPowerOfTwo: {
      // The square keeps the fixed corner and grows toward the pointer; all of
      // it is worked out in object (image) coordinates, whatever the zoom.
      const int W = Trunc(P2.x - P1.x), H = Trunc(P2.y - P1.y);
      // The float conversion must come before the truncation. The divisor is slightly above ln 2,
      // so for 8 the quotient falls just below 3; rounding to float brings it back to 3, where
      // plain truncation would give 2.
      auto log2Of = [](int v) { return v > 0 ? int(float(std::log(double(v)) / 0.6931471824645996)) : -1; };
      // The longer side decides, rounded down: 100 by 60 gives exponents 6 and 5, so the side is
      // 64. With no positive side n is -1 and the dragged rectangle stays.
      const int n = std::max(log2Of(W), log2Of(H));
      if (n < 0) break;
      const double side = std::ldexp(1.0, n);
      FPoint o = O, q(p.x, p.y);
      ScreenToObject(o);
      ScreenToObject(q);
      const double x0 = q.x < o.x ? o.x - side : o.x, y0 = q.y < o.y ? o.y - side : o.y;
      const FRect square = MakeFRect(x0, y0, x0 + side, y0 + side);
      const FRect limit = ToObject(limitRect);
      FPoint a(square.left, square.top), b(square.right, square.bottom);
      FRect lim = limit;
      // Both corners must lie within the limit; otherwise the unsnapped rectangle set before the
      // switch remains.
      if (PtInRect(a, &lim) && PtInRect(b, &lim)) {
        selectionRect = square;
        screenRect = ToScreen(selectionRect);
      }
      C = FPoint((screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2);
      break;
    }
    default:
      break;
  }
  SetActiveHandles();
  constraint = saved;
}

// ---- keyboard moves

void TSelection::Shift(short dx, short dy) {
  // Kept for the clamped case below, where the object size would otherwise come back altered by
  // pixel truncation.
  const double oldW = Trunc(selectionRect.right - selectionRect.left);
  const double oldH = Trunc(selectionRect.bottom - selectionRect.top);
  // dx and dy are object units, so the distance on screen depends on the zoom.
  OffsetRect(&selectionRect, dx, dy);
  screenRect = ToScreen(selectionRect);
  short L = short(Trunc(screenRect.left)), T = short(Trunc(screenRect.top));
  short R = short(Trunc(screenRect.right)), B = short(Trunc(screenRect.bottom));
  const short w = short(R - L), h = short(B - T);
  const bool outside = T < limitRect.top || B > limitRect.bottom || L < limitRect.left || R > limitRect.right;
  if (outside) {
    if (T < limitRect.top) T = short(Trunc(limitRect.top)), B = short(T + h);
    if (B > limitRect.bottom) B = short(Trunc(limitRect.bottom)), T = short(B - h);
    if (L < limitRect.left) L = short(Trunc(limitRect.left)), R = short(L + w);
    if (R > limitRect.right) R = short(Trunc(limitRect.right)), L = short(R - w);
    screenRect = MakeFRect(L, T, R, B);
    selectionRect = ToObject(screenRect);
    // The clamped position is kept, but the size is restored from before the shift, and screenRect
    // is then derived again to match.
    selectionRect.right = selectionRect.left + oldW;
    selectionRect.bottom = selectionRect.top + oldH;
    screenRect = ToScreen(selectionRect);
  }
  center = FPoint((screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2);
  // Handles and bounds are not rebuilt here; Draw does that.
  WriteInfo();
}

// ---- drawing

void TSelection::Draw(QPainter& painter) {
  screenRect = ToScreen(selectionRect);
  SetActiveHandles();
  const RGBColorF* colour = selected ? &selectedColor : &deselectedColor;
  RGBForeColor(painter, colour);
  BoundsFromScreenRect();
  QRectF frame(QPointF(screenRect.left, screenRect.top), QPointF(screenRect.right, screenRect.bottom));
  const float width = float(painter.pen().widthF());
  // A pen width of 0 is Qt's cosmetic pen, which is drawn as 1. The second frame makes the outline
  // at least 2 wide.
  frameRect(painter, &frame, colour, width > 0 ? width : 1);
  frameRect(painter, &frame, colour, 2);
  // The two outline colours are the same by default, so the handles are what shows that it is
  // selected.
  if (selected)
    for (TRect& h : handles) paintRect(painter, &h, &handleColor);
  // Leaves the painter black for whatever is drawn next.
  RGBForeColor(painter, &RGBblack);
}

void TSelection::DrawHandles(QPainter& painter) {
  for (TRect& h : handles) paintRect(painter, &h);
}
