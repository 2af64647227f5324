#pragma once
// TObject: the base of every object shown in a window (screen atoms, crystals,
// images, selections, planes, shapes, lines, the grid ...), with bounds in
// screen pixels, owner window, optional drawing area, holding list, info text,
// magnification, selected flag and a four-character kind code.
// TObjectInfo: an object's info text (up to 255 characters) and its owner.
//
// Conversions go to the drawing area when one is set, else to the window, else
// they leave points unchanged (single coordinates scale by `magnification`).
// Windows and drawing areas are reached through virtual calls only
// (core/TCoordinateMapper.h), so core links neither app nor drawing.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <cstdint>

#include "core/FourCC.h"
#include "core/Geometry.h"
#include "core/TVector.h"

class QPainter;
class QWidget;
class QRegion;
class QMouseEvent;
class QContextMenuEvent;
class QKeyEvent;
class QWheelEvent;
class TObjectList;
class TObject;
class TCoordinateMapper;

// Rotation axis of display rotations: 0 x, 1 y, 2 z, 3 the (1,1,1) diagonal.
enum TypeRotAxis : int { kRotXAxis = 0, kRotYAxis = 1, kRotZAxis = 2, kRotDiagonal = 3 };

// Which part of an object the last hit test found; each subclass defines its codes; 0 = none.
typedef int32_t ObjectPartCode;

class TObjectInfo {
 public:
  static constexpr int kTextSize = 256;
  char text[kTextSize];
  TObject* owner = nullptr;

  TObjectInfo() { text[0] = 0; }
  // Copies at most 255 characters; a null text gives an empty one.
  explicit TObjectInfo(const char* t);
  virtual ~TObjectInfo() = default;
  // Writes the text to the status line (WriteStatus).
  virtual void Show();
  // Replaces the text, at most 255 characters.
  void SetText(const char* t);
};

class TObject {
 public:
  typedef bool (*MouseHook)(TObject*, QMouseEvent*, int);
  typedef void (*MouseReleaseHook)(TObject*, QMouseEvent*, int);
  typedef bool (*ContextMenuHook)(TObject*, QContextMenuEvent*);
  typedef bool (*KeyHook)(TObject*, QKeyEvent*);

  TRect bounds{0, 0, -1, -1};
  QRegion* region = nullptr;  // owned
  QWidget* window = nullptr;  // a TWindow; not owned
  QWidget* drawingArea = nullptr;  // the window's drawing area; not owned
  TObjectList* ownerList = nullptr;
  bool selected = false;
  TObjectInfo* info = nullptr;  // owned
  double magnification = 1.0;
  uint32_t objectType = FourCC("tobj");
  ObjectPartCode partCode = 0;
  bool finished = false;  // creation by the mouse has ended (set by the owner on release)
  bool deleteWithList = true;
  bool complete = false;
  MouseHook mouseMoveHook = nullptr;
  ContextMenuHook contextMenuHook = nullptr;
  MouseHook mousePressHook = nullptr;
  MouseReleaseHook mouseReleaseHook = nullptr;
  MouseHook mouseDoubleClickHook = nullptr;
  KeyHook keyPressHook = nullptr;

  TObject() = default;
  explicit TObject(QWidget* w) : window(w) {}
  // Bounds 0, 0, 0, 0; does not add itself to the list.
  explicit TObject(TObjectList* list) : bounds{0, 0, 0, 0}, ownerList(list) {}
  TObject(const TObject& o);
  explicit TObject(const TObject* o) : TObject(*o) {}
  TObject& operator=(const TObject& o);
  virtual ~TObject();

  void SetParentWidget(QWidget* widget);

  virtual void Draw(QPainter&) {}
  virtual void Draw(QWidget*) {}
  // Asks the window to repaint; its paint path calls Draw(QPainter&).
  virtual void Draw();
  virtual void PositionCenter(short h, short v);
  virtual void PositionTopLeft(short top, short left);
  virtual void Shift(short dh, short dv);
  virtual void Size(short width, short height);
  virtual void Invalidate() {}
  virtual void Rotate(QMouseEvent*) {}
  virtual void Rotate(short, short, bool) {}
  virtual void Rotate(double, TypeRotAxis) {}
  virtual void Rotate(TVector&, double) {}
  virtual bool InObject(QPoint& p);
  virtual void SetRect(TRect& r) { bounds = r; }
  virtual void SetRect(short left, short top, short right, short bottom) { bounds = TRect(left, top, right, bottom); }
  virtual float drawDepth() const { return 0.0f; }
  virtual bool mousePressEvent(QMouseEvent* e, int tool) { return mousePressHook ? mousePressHook(this, e, tool) : false; }
  virtual bool mouseDoubleClickEvent(QMouseEvent* e, int tool) {
    return mouseDoubleClickHook ? mouseDoubleClickHook(this, e, tool) : false;
  }
  virtual bool mouseMoveEvent(QMouseEvent* e, int tool) { return mouseMoveHook ? mouseMoveHook(this, e, tool) : false; }
  virtual void mouseReleaseEvent(QMouseEvent* e, int tool) {
    if (mouseReleaseHook) mouseReleaseHook(this, e, tool);
  }
  virtual bool contextMenuEvent(QContextMenuEvent* e) { return contextMenuHook ? contextMenuHook(this, e) : false; }
  virtual bool keyPressEvent(QKeyEvent* e) { return keyPressHook ? keyPressHook(this, e) : false; }
  virtual void wheelEvent(QWheelEvent*) {}
  // Sets the window; when no drawing area is set and the widget is a drawing area,
  // it becomes the drawing area too.
  virtual void SetWindow(QWidget* w);
  virtual void UpdateWindow();
  virtual void SetInfo(TObjectInfo* record);
  virtual void SetInfo(const char* text);
  virtual void ShowInfo() {
    if (info) info->Show();
  }
  virtual void Select(bool s) { selected = s; }
  virtual void SetMagnification(double m) { magnification = m; }
  virtual void ChangeMagnification(double factor) { magnification *= factor; }
  virtual double GetMagnification();
  virtual bool IsDeletedWithList() { return deleteWithList; }
  virtual bool InRect(TRect& r);
  virtual bool InHandles(QPoint&) { return false; }
  virtual bool IsSelected() { return selected; }
  // What goes to the desktop clipboard for an image on the object clipboard:
  // its shown picture, else (null picture) a drawing of it at this size.
  virtual QImage ScrapPicture() const { return QImage(); }
  virtual QSize ScrapPictureSize() const { return QSize(); }
  virtual TRect* GetBounds() { return &bounds; }
  virtual uint32_t GetObjectType() { return objectType; }
  // The pattern kind of a diffraction pattern (0 SAD, 1 ring, 2 CBED); -1 for other objects.
  virtual int DiffractionPatternKind() const { return -1; }
  virtual void Edit() {}
  virtual void ScreenToObject(QPoint& p);
  virtual void ObjectToScreen(QPoint& p);
  virtual void ScreenToObject(QPointF& p);
  virtual void ObjectToScreen(QPointF& p);
  virtual void ScreenToObject(TRect& r);
  virtual void ObjectToScreen(TRect& r);
  virtual void ScreenToObject(QRect& r);
  virtual void ObjectToScreen(QRect& r);
  virtual void ScreenToObject(QRectF& r);
  virtual void ObjectToScreen(QRectF& r);
  virtual void ScreenToObject(FPoint& p);
  virtual void ObjectToScreen(FPoint& p);
  virtual FPoint3D ObjectToScreen(FPoint3D& p);
  virtual void ScreenToObject(TPoint& p);
  virtual void ObjectToScreen(TPoint& p);
  virtual void ScreenToObject(FRect& r);
  virtual void ObjectToScreen(FRect& r);
  virtual double ScreenToObjectX(double x);
  virtual double ScreenToObjectY(double y);
  virtual double ObjectToScreenX(double x);
  virtual double ObjectToScreenY(double y);
  virtual int ScreenToObjectX(int x);
  virtual int ScreenToObjectY(int y);
  virtual int ObjectToScreenX(int x);
  virtual int ObjectToScreenY(int y);
  // Copies the info text (or an empty one) into a buffer of at least 256 characters.
  virtual void GetObjectInfoText(char* buffer);
  virtual TObject* Copy();

 private:
  // The drawing area's conversions, else the window's, else null.
  TCoordinateMapper* Mapper();
};
