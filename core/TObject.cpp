/*
 * Implements the shared behaviour of window objects: ownership of info text and region, placement
 * of the bounds, repaint requests and coordinate conversion. SetWindow and SetParentWidget decide
 * which widgets an object refers to, and Mapper() picks from those the one that converts
 * coordinates and supplies the magnification. Without a mapper the object's own magnification is
 * used. An object belongs to at most one list through ownerList, and its destructor and the list's
 * entries cooperate through that pointer so that it is deleted once.
 */
#include "core/TObject.h"

#include <QRegion>
#include <QWidget>
#include <cstring>

#include "core/TObjectList.h"
#include "core/TCoordinateMapper.h"
#include "core/UserMessages.h"

// ---- TObjectInfo

TObjectInfo::TObjectInfo(const char* t) { SetText(t); }

void TObjectInfo::SetText(const char* t) {
  text[0] = 0;
  if (t) {
    // strncpy writes no terminator when the source has 255 characters or more, so the last byte is
    // set by hand.
    std::strncpy(text, t, kTextSize - 1);
    text[kTextSize - 1] = 0;
  }
}

void TObjectInfo::Show() { WriteStatus(text); }

// ---- TObject

TObject::TObject(const TObject& o)
    : bounds(o.bounds),
      region(o.region ? new QRegion(*o.region) : nullptr),
      info(o.info ? new TObjectInfo(o.info->text) : nullptr),
      magnification(o.magnification),
      objectType(o.objectType) {}

// Copies the content but not the attachments: window, drawing area and holding list of the target
// stay as they are, while its selection and hooks are reset. Info and region are duplicated
// because each object deletes its own.
TObject& TObject::operator=(const TObject& o) {
  if (this == &o) return *this;
  bounds = o.bounds;
  objectType = o.objectType;
  magnification = o.magnification;
  TObjectInfo* newInfo = o.info ? new TObjectInfo(o.info->text) : nullptr;
  if (newInfo) newInfo->owner = this;
  delete info;
  info = newInfo;
  QRegion* newRegion = o.region ? new QRegion(*o.region) : nullptr;
  delete region;
  region = newRegion;
  selected = false;
  mouseMoveHook = nullptr;
  contextMenuHook = nullptr;
  mousePressHook = nullptr;
  mouseReleaseHook = nullptr;
  mouseDoubleClickHook = nullptr;
  keyPressHook = nullptr;
  return *this;
}

TObject::~TObject() {
  // Reached with a list only when the object is deleted directly; an entry that deletes its object
  // clears ownerList first. UnlinkObject in turn empties the entry before deleting it, so the
  // entry does not delete this object a second time.
  if (ownerList) {
    TObjectList* list = ownerList;
    ownerList = nullptr;
    list->UnlinkObject(this);
  }
  delete info;
  info = nullptr;
  delete region;
  region = nullptr;
}

void TObject::SetParentWidget(QWidget* widget) {
  TCoordinateMapper* m = CoordinateMapperOf(widget);
  // A widget that is no drawing area clears the current one here, whereas SetWindow leaves an
  // existing one alone. The window is filled in only if none is set, preferring the widget's
  // parent.
  drawingArea = m && m->IsDrawingArea() ? widget : nullptr;
  if (widget && !window) window = widget->parentWidget() ? widget->parentWidget() : widget;
}

// Qt paints a widget only inside its paint event: the window repaints, and its
// paint path draws this object with Draw(QPainter&).
void TObject::Draw() {
  if (window) window->update();
}

void TObject::PositionCenter(short h, short v) {
  int w = bounds.right - bounds.left;
  int hgt = bounds.bottom - bounds.top;
  // Right and bottom are derived from the new left and top, so halving an odd size cannot change
  // it: width 5 centred at 10 gives left 8 and right 13.
  bounds.left = h - w / 2;
  bounds.top = v - hgt / 2;
  bounds.right = bounds.left + w;
  bounds.bottom = bounds.top + hgt;
}

void TObject::PositionTopLeft(short top, short left) {
  int w = bounds.right - bounds.left;
  int hgt = bounds.bottom - bounds.top;
  bounds = TRect(left, top, left + w, top + hgt);
}

void TObject::Shift(short dh, short dv) {
  bounds.left += dh;
  bounds.right += dh;
  bounds.top += dv;
  bounds.bottom += dv;
}

void TObject::Size(short width, short height) {
  // Resizes about the centre, with the + 1 rounding an odd extent's midpoint up. Bounds from 0 to
  // 5 have their centre at 3, so a new width of 4 gives left 1 and right 5.
  auto cx = static_cast<short>(bounds.left + (bounds.right - bounds.left + 1) / 2);
  auto cy = static_cast<short>(bounds.top + (bounds.bottom - bounds.top + 1) / 2);
  auto left = static_cast<short>(cx - width / 2);
  auto top = static_cast<short>(cy - height / 2);
  bounds = TRect(left, top, static_cast<short>(left + width), static_cast<short>(top + height));
}

bool TObject::InObject(QPoint& p) { return bounds.toQRect().contains(p, false); }

bool TObject::InRect(TRect& r) {
  // QRect built from two corners includes both, while right and bottom of r lie just outside it;
  // hence the - 1. A range from 0 to 10 covers pixels 0 to 9.
  QRect other(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
  return bounds.toQRect().intersects(other);
}

void TObject::SetWindow(QWidget* w) {
  window = w;
  if (!drawingArea) {
    TCoordinateMapper* m = CoordinateMapperOf(w);
    if (m && m->IsDrawingArea()) drawingArea = w;
  }
}

void TObject::UpdateWindow() {
  if (drawingArea)
    drawingArea->update();
  else if (window)
    window->update();
}

void TObject::SetInfo(TObjectInfo* record) {
  // Passing the record already held must not reach the delete below, which would free it and then
  // store the dead pointer. Any other record becomes owned by this object, and null just removes
  // the text.
  if (record == info) {
    if (info) info->owner = this;
    return;
  }
  delete info;
  info = record;
  if (info) info->owner = this;
}

void TObject::SetInfo(const char* text) { SetInfo(new TObjectInfo(text)); }

double TObject::GetMagnification() {
  if (TCoordinateMapper* m = Mapper()) return m->MapperMagnification();
  return magnification;
}

TCoordinateMapper* TObject::Mapper() {
  // The choice depends on which pointer is set, not on the result: if the drawing area yields no
  // mapper, the window is not tried.
  if (drawingArea) return CoordinateMapperOf(drawingArea);
  if (window) return CoordinateMapperOf(window);
  return nullptr;
}

// Generates both directions of the in-place conversion for one type. A further type needs its line
// below as well as the two declarations in the class.
#define QUARVEL_FORWARD_IN_PLACE(Type)                    \
  void TObject::ScreenToObject(Type& v) {                 \
    if (TCoordinateMapper* m = Mapper()) m->ScreenToObject(v); \
  }                                                       \
  void TObject::ObjectToScreen(Type& v) {                 \
    if (TCoordinateMapper* m = Mapper()) m->ObjectToScreen(v); \
  }
QUARVEL_FORWARD_IN_PLACE(QPoint)
QUARVEL_FORWARD_IN_PLACE(QPointF)
QUARVEL_FORWARD_IN_PLACE(TRect)
QUARVEL_FORWARD_IN_PLACE(QRect)
QUARVEL_FORWARD_IN_PLACE(QRectF)
QUARVEL_FORWARD_IN_PLACE(FPoint)
QUARVEL_FORWARD_IN_PLACE(TPoint)
QUARVEL_FORWARD_IN_PLACE(FRect)
#undef QUARVEL_FORWARD_IN_PLACE

FPoint3D TObject::ObjectToScreen(FPoint3D& p) {
  // The cast selects the mapper's overload for a const point, so p keeps its value and the result
  // is returned, unlike the in-place conversions above.
  if (TCoordinateMapper* m = Mapper()) return m->ObjectToScreen(static_cast<const FPoint3D&>(p));
  return p;
}

double TObject::ScreenToObjectX(double x) {
  if (TCoordinateMapper* m = Mapper()) return m->ScreenToObjectX(x);
  // Inverse of the fallback in ObjectToScreenX: at magnification 2, screen 30 becomes 15 and 15
  // becomes 30 again.
  return x / magnification;
}
double TObject::ScreenToObjectY(double y) {
  if (TCoordinateMapper* m = Mapper()) return m->ScreenToObjectY(y);
  return y / magnification;
}
double TObject::ObjectToScreenX(double x) {
  if (TCoordinateMapper* m = Mapper()) return m->ObjectToScreenX(x);
  return x * magnification;
}
double TObject::ObjectToScreenY(double y) {
  if (TCoordinateMapper* m = Mapper()) return m->ObjectToScreenY(y);
  return y * magnification;
}
int TObject::ScreenToObjectX(int x) {
  if (TCoordinateMapper* m = Mapper()) return m->ScreenToObjectX(x);
  return inear(x / magnification);
}
int TObject::ScreenToObjectY(int y) {
  if (TCoordinateMapper* m = Mapper()) return m->ScreenToObjectY(y);
  return inear(y / magnification);
}
int TObject::ObjectToScreenX(int x) {
  if (TCoordinateMapper* m = Mapper()) return m->ObjectToScreenX(x);
  return inear(x * magnification);
}
int TObject::ObjectToScreenY(int y) {
  if (TCoordinateMapper* m = Mapper()) return m->ObjectToScreenY(y);
  return inear(y * magnification);
}

void TObject::GetObjectInfoText(char* buffer) {
  if (info) {
    std::strncpy(buffer, info->text, TObjectInfo::kTextSize - 1);
    buffer[TObjectInfo::kTextSize - 1] = 0;
  } else {
    buffer[0] = 0;
  }
}

TObject* TObject::Copy() {
  // The result is a plain TObject filled by the assignment above, so it has no window or list and
  // the caller owns it. A subclass must override this to keep its own type and fields.
  auto* copy = new TObject();
  *copy = *this;
  return copy;
}
