/*
 * Draws line annotations and lets the mouse create, move and stretch them. The object end points
 * are the lasting ones; drawing derives the screen points from them, and mouse drags change the
 * screen points and write them back with SetObjectPoints. A press runs InObject, which records in
 * partCode and anchor what was hit, and later moves read both to choose between dragging the whole
 * line and pulling one end. TLine's hit tests use the screen points as last computed, so these
 * must be current before a press. The derived kinds change mainly the drawing and the info text.
 */
#include "core/TLine.h"

#include <QMouseEvent>
#include <QWidget>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

#include "core/KeyState.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TObjectWindow.h"

namespace {

const QRect kNoLimit(QPoint(-32767, -32767), QPoint(32767, 32767));

// Formats with the C numeric conventions whatever the user's locale.
void FormatC(char* buffer, size_t size, const char* format, ...) {
  // The locale is created once and kept. uselocale switches only the calling thread, and the
  // previous locale is put back afterwards, so a decimal comma elsewhere is undisturbed. If
  // creation failed, the current locale is used.
  static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (cLocale) uselocale(previous);
}

// QRect corners are inclusive, hence the -1: a window 100 wide spans 0 to 99.
QRect WindowRect(QWidget* w) { return QRect(QPoint(0, 0), QPoint(w->width() - 1, w->height() - 1)); }

QPoint RoundedPosition(QMouseEvent* e) {
  QPointF p = e->position();
  return QPoint(inear(p.x()), inear(p.y()));
}

}  // namespace

// ---------------------------------------------------------------------------

bool TLine::OnImageWindow() {
  return WindowKindOf(window) == FourCC("iwnd");
}

void TLine::TakeCalibrationFromWindow() {
  if (!OnImageWindow()) return;
  float scale = 0;
  int32_t kind = 0;
  // Without a calibration the line keeps its current unit and scale, at first 0 and 1, which means
  // plain pixels.
  if (!ObjectWindowOf(window)->GetImageCalibration(scale, kind)) return;
  unitKind = kind;
  unitScale = scale;
}

void TLine::ResetLimitForImageWindow() {
  // Read again at each drag, so the limit follows a resized window; on an image window it replaces
  // any limitRect given at construction.
  if (OnImageWindow()) limit = WindowRect(window);
}

TLine::TLine(short x1, short y1, short x2, short y2, QWidget* w, QRect* limitRect) : TObject(w) {
  startPoint = FPoint(x1, y1);
  endPoint = FPoint(x2, y2);
  partCode = kPartNone;
  SetInfo("Line");
  objectType = FourCC("line");
  if (window) {
    TakeCalibrationFromWindow();
    limit = limitRect ? *limitRect : WindowRect(window);
  } else {
    limit = kNoLimit;
  }
  // Coinciding ends stop here: the line is incomplete, and its screen points, bounds and selection
  // are not set.
  if (x1 == x2 && y1 == y2) {
    complete = false;
    return;
  }
  complete = true;
  SetScreenPoints();
  QRect b;
  ::SetRect(&b, short(int(std::min(screenStart.x, screenEnd.x))), short(int(std::min(screenStart.y, screenEnd.y))),
            short(int(std::max(screenStart.x, screenEnd.x))), short(int(std::max(screenStart.y, screenEnd.y))));
  // A negative inset enlarges the rectangle by 4 pixels on each side, enough to hold the end
  // handles.
  InsetRect(&b, -4, -4);
  bounds = TRect(b);
  selected = true;
}

TLine::TLine(QPoint& p, QWidget* w, const RGBColorF* colour, QRect* limitRect) : TObject(w) {
  if (colour) color = *colour;
  // The click is a screen position, so the screen ends take it as it is; the object ends are
  // converted below when there is a window to convert with.
  startPoint = endPoint = screenStart = screenEnd = FPoint(p);
  if (window) {
    TakeCalibrationFromWindow();
    ScreenToObject(startPoint);
    ScreenToObject(endPoint);
    limit = limitRect ? *limitRect : WindowRect(window);
  } else {
    limit = kNoLimit;
  }
  SetInfo("Line");
  objectType = FourCC("line");
  anchor = screenStart;
  // Together with the anchor at the click, this makes the next mouse move pull the end without
  // another press.
  partCode = kPartEndHandle;
  complete = false;
}

TLine::TLine(TLine* source) : TObject(static_cast<const TObject*>(source)) {
  startPoint = source->startPoint;
  endPoint = source->endPoint;
  lineWidth = source->lineWidth;
  color = source->color;
  unitKind = source->unitKind;
  unitScale = source->unitScale;
  complete = source->complete;
  partCode = kPartNone;
  SetInfo("Line");
  objectType = FourCC("line");
  // Without a window there is nothing to confine the copy. Its screen points are not taken over;
  // Draw computes them.
  limit = kNoLimit;
}

void TLine::Set(short x1, short y1, short x2, short y2) {
  startPoint = FPoint(x1, y1);
  endPoint = FPoint(x2, y2);
}

void TLine::SetScreenPoints() {
  screenStart = startPoint;
  ObjectToScreen(screenStart);
  screenEnd = endPoint;
  ObjectToScreen(screenEnd);
}

void TLine::SetObjectPoints() {
  startPoint = screenStart;
  ScreenToObject(startPoint);
  endPoint = screenEnd;
  ScreenToObject(endPoint);
}

QRect TLine::HandleRect(const FPoint& s) {
  QRect r;
  ::SetRect(&r, short(inear(s.x - 4)), short(inear(s.y - 4)), short(inear(s.x + 4)), short(inear(s.y + 4)));
  return r;
}

void TLine::Draw(QPainter& painter) {
  SetScreenPoints();
  drawLine(painter, float(screenStart.x), float(screenStart.y), float(screenEnd.x), float(screenEnd.y), lineWidth,
           &color);
  if (selected) {
    QRect a = HandleRect(screenStart), b = HandleRect(screenEnd);
    paintRect(painter, &a, &RGBgreen);
    paintRect(painter, &b, &RGBgreen);
  }
}

void TLine::DrawShaftAndHead(QPainter& painter, bool head, const RGBColorF* headColour) {
  drawLine(painter, float(screenStart.x), float(screenStart.y), float(screenEnd.x), float(screenEnd.y), lineWidth,
           &color);
  if (!head) return;
  double dx = screenEnd.x - screenStart.x, dy = screenEnd.y - screenStart.y;
  double L = std::sqrt(dx * dx + dy * dy);
  if (!(L > 0.0)) return;  // no direction on the screen: no head
  // The head is built in screen pixels, so zooming does not change its size: its two strokes end 8
  // pixels back along the shaft and 4 to either side. A shaft from (0,0) to (20,0) gets strokes
  // from (20,0) to (12,4) and (12,-4).
  double bx = screenEnd.x - 8.0 * dx / L, by = screenEnd.y - 8.0 * dy / L;
  double nx = -dy / L, ny = dx / L;
  drawLine(painter, float(screenEnd.x), float(screenEnd.y), float(bx + 4.0 * nx), float(by + 4.0 * ny), lineWidth,
           headColour);
  drawLine(painter, float(screenEnd.x), float(screenEnd.y), float(bx - 4.0 * nx), float(by - 4.0 * ny), lineWidth,
           headColour);
}

bool TLine::InHandles(QPoint& p) {
  // The start is tested first and wins where the handles overlap. The anchor becomes the opposite
  // end, which stays fixed while this one is pulled.
  QRect s = HandleRect(screenStart);
  if (PtInRect(p, &s)) {
    partCode = kPartStartHandle;
    anchor = screenEnd;
    return true;
  }
  QRect e = HandleRect(screenEnd);
  if (PtInRect(p, &e)) {
    partCode = kPartEndHandle;
    anchor = screenStart;
    return true;
  }
  return false;
}

bool TLine::InObject(QPoint& p) {
  partCode = kPartNone;
  if (InHandles(p)) return true;
  const float sx = float(screenStart.x), sy = float(screenStart.y);
  const float ex = float(screenEnd.x), ey = float(screenEnd.y);
  const float px = float(p.x()), py = float(p.y());
  const float denom = (ex - sx) * (ex - sx) + (ey - sy) * (ey - sy);
  if (denom == 0.0f) return false;  // coinciding ends: only the handles hit
  // u is the position of the foot of the perpendicular from p, 1 at the start and 0 at the end.
  // For a line from (0,0) to (100,0) and p = (30,3), u is 0.7, the foot is (30,0) and d2 is 9,
  // below 16, so it hits.
  const float u = ((ex - px) * (ex - sx) + (ey - py) * (ey - sy)) / denom;
  const float fx = u * sx + (1.0f - u) * ex, fy = u * sy + (1.0f - u) * ey;
  const float d2 = (px - fx) * (px - fx) + (py - fy) * (py - fy);
  // u is not clamped, so d2 alone measures the distance to the endless line; the box test cuts
  // that off 4 pixels beyond the ends.
  if (d2 < 16.0f && px >= std::min(sx, ex) - 4.0f && py >= std::min(sy, ey) - 4.0f && px <= std::max(sx, ex) + 4.0f &&
      py <= std::max(sy, ey) + 4.0f) {
    partCode = kPartLine;
    anchor = FPoint(p);
    return true;
  }
  return false;
}

bool TLine::mousePressEvent(QMouseEvent* event, int) {
  QPoint p = RoundedPosition(event);
  // The return value is false even on a hit; the result is left in selected, partCode and anchor.
  selected = InObject(p);
  return false;
}

bool TLine::mouseMoveEvent(QMouseEvent* event, int) {
  if (partCode == kPartNone) return false;
  QPoint p = RoundedPosition(event);
  if (partCode == kPartLine) {
    Drag(p);
    if (window) window->update();
    return true;
  }
  ResetLimitForImageWindow();
  // The pulled end is always screenEnd. After a grab of the start handle the anchor is the old
  // end, so that end becomes the start and the two trade roles.
  screenStart = anchor;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  FPoint newEnd(p);
  bool accepted;
  if (!shift) {
    accepted = PtInRect(p, &limit);
  } else {
    const float dx = float(p.x() - anchor.x), dy = float(p.y() - anchor.y);
    // The slope picks the direction. From an anchor at (0,0), the mouse at (40,10) has ratio 0.25
    // and gives (40,0), (10,40) has ratio 4 and gives (0,40), and (40,30) has ratio 0.75 and gives
    // (40,40). A zero dx is kept out of the division and counts as vertical.
    const float ratio = dx == 0.0f ? 0.0f : std::fabs(dy / dx);
    if (dx == 0.0f || ratio > 1.5f) {
      newEnd = FPoint(anchor.x, p.y());
      accepted = PtInRect(p, &limit);
    } else if (ratio < 0.5f) {
      newEnd = FPoint(p.x(), anchor.y);
      accepted = PtInRect(p, &limit);
    } else {
      newEnd = FPoint(anchor.x + dx, anchor.y + std::copysign(std::fabs(dx), dy));
      // The diagonal end can lie farther out than the mouse, so it is this point and not p that
      // must be within the limit.
      QPoint t(int(newEnd.x), int(newEnd.y));
      accepted = PtInRect(t, &limit);
    }
  }
  // A refused position leaves the object points at the last accepted ones.
  if (accepted) {
    screenEnd = newEnd;
    SetObjectPoints();
    WriteObjectInfo(this);
  }
  return true;
}

void TLine::Drag(QPoint& p) {
  if (!selected) return;
  ResetLimitForImageWindow();
  const float dx = float(p.x() - anchor.x), dy = float(p.y() - anchor.y);
  FPoint s(screenStart.x + dx, screenStart.y + dy), e(screenEnd.x + dx, screenEnd.y + dy);
  QPoint ts(int(s.x), int(s.y)), te(int(e.x), int(e.y));
  // Both ends must fit or neither moves, so the line keeps its length and direction at the limit.
  if (PtInRect(ts, &limit) && PtInRect(te, &limit)) {
    screenStart = s;
    screenEnd = e;
  }
  SetObjectPoints();
  WriteObjectInfo(this);
  // The anchor follows the mouse even after a refused step, so each move adds only the distance
  // since the previous one.
  anchor = FPoint(p);
}

void TLine::Shift(short dx, short dy) {
  FPoint s(startPoint.x + dx, startPoint.y + dy), e(endPoint.x + dx, endPoint.y + dy);
  QPoint ts(int(s.x), int(s.y)), te(int(e.x), int(e.y));
  // The ends and bounds move together or not at all; the screen points follow at the next draw.
  if (PtInRect(ts, &limit) && PtInRect(te, &limit)) {
    startPoint = s;
    endPoint = e;
    OffsetRect(&bounds, dx, dy);
  }
  WriteObjectInfo(this);
}

float TLine::GetLength() {
  const float dx = float(endPoint.x - startPoint.x), dy = float(endPoint.y - startPoint.y);
  return std::sqrt(dx * dx + dy * dy);
}

float TLine::GetAngle() {
  // Taking the ends from left to right makes the angle independent of the drawing direction,
  // between -90 and 90 degrees.
  const FPoint& L = startPoint.x < endPoint.x ? startPoint : endPoint;
  const FPoint& R = startPoint.x < endPoint.x ? endPoint : startPoint;
  const float dx = float(R.x - L.x), dy = float(R.y - L.y);
  if (dx == 0.0f) return 90.0f;
  // Returned directly because negating atan2's zero would give -0, which prints as "-0.00".
  if (dy == 0.0f) return 0.0f;
  // Screen y grows downwards, so the sign is turned: from (0,0) to (10,-10), rising on the screen,
  // gives +45.
  float a = -std::atan2(dy, dx);
  RadToDegree(&a);
  return a;
}

namespace {
const char* UnitText(int kind) {
  switch (kind) {
    case 1: return "A";
    case 2: return "nm";
    case 3: return "1/Px";
    case 4: return "1/A";
    case 5: return "1/nm";
    default: return "";
  }
}

// kind 0: length, angle, ends; kinds 1-5: calibrated length, unit, pixels, angle, ends.
void FormatInfo(TLine* line, char* buffer, const char* pixelFormat, const char* realFormat,
                const char* reciprocalFormat, const char* reciprocalNmFormat) {
  const int kind = line->unitKind;
  // An unknown unit kind leaves the buffer untouched.
  if (kind < 0 || kind > 5) return;
  const float length = line->GetLength();
  const float calibrated = line->unitScale * length;
  const float angle = line->GetAngle();
  const int x1 = inear(line->startPoint.x), y1 = inear(line->startPoint.y);
  const int x2 = inear(line->endPoint.x), y2 = inear(line->endPoint.y);
  constexpr size_t kSize = TObjectInfo::kTextSize;
  if (kind == 0) {
    FormatC(buffer, kSize, pixelFormat, double(length), double(angle), x1, y1, x2, y2);
    return;
  }
  const char* format = kind <= 2 ? realFormat : (kind == 5 ? reciprocalNmFormat : reciprocalFormat);
  // The arguments must match the formats in number, order and type: eight here, six for kind 0.
  // They pass through a variadic call, so a changed format in any caller needs the same change
  // here.
  FormatC(buffer, kSize, format, double(calibrated), UnitText(kind), double(length), double(angle), x1, y1, x2, y2);
}
}  // namespace

void TLine::GetObjectInfoText(char* buffer) {
  FormatInfo(this, buffer, "Line=%.1f \nAngle=%.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d",
             "Line=%.1f%s (%.1fPx) \nAngle=%.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d",
             "Line=%.2f %s (%.1fPx) \nAngle=%.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d",
             "Line=%.2f %s (%.1fPx) \nAngle=%.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d");
}

void TLine::ShowInfo() { WriteObjectInfo(this); }
void TLine::WriteLineInfo() { WriteObjectInfo(this); }

TObject* TLine::Copy() { return new TLine(this); }

// ---------------------------------------------------------------------------

void TArrow::Draw(QPainter& painter) {
  SetScreenPoints();
  // Lengths below 5 in object units get no head. Selection shows as a green head instead of
  // handles.
  DrawShaftAndHead(painter, GetLength() >= 5.0f, selected ? &RGBgreen : &color);
}

void TLineVector::Draw(QPainter& painter) {
  SetScreenPoints();
  RGBForeColor(painter, &color);
  DrawShaftAndHead(painter, true, &color);
  if (selected) {
    TRect h(inear(screenEnd.x - 4), inear(screenEnd.y - 4), inear(screenEnd.x + 4), inear(screenEnd.y + 4));
    paintRect(painter, &h, &RGBgreen);
  }
}

bool TLineVector::InHandles(QPoint& p) {
  // Converts the end afresh, so this test does not depend on an earlier draw. Only the head end
  // has a handle.
  FPoint e = endPoint;
  ObjectToScreen(e);
  QRect r = HandleRect(e);
  return PtInRect(p, &r);
}

// ---------------------------------------------------------------------------

TRuler::TRuler(QPoint& p, QWidget* w, const RGBColorF* colour, QRect* limitRect) : TLine(p, w, colour, limitRect) {
  // The base constructor has already set the kind "line" and the given colour, so both are
  // replaced afterwards.
  objectType = FourCC("rulr");
  color = RGBred;
  WriteObjectInfo(this);
}

void TRuler::GetObjectInfoText(char* buffer) {
  FormatInfo(this, buffer, "Ruler=%.1f Angle=%.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d",
             "Ruler=%.1f%s (%.1fPx) \nAngle = %.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d",
             "Ruler=%.2f %s (%.1fPx) \nAngle = %.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d",
             "Ruler=%.2f %s(%.1fPx) \nAngle = %.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d");
}
