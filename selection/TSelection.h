#pragma once
// TSelection: the rectangle drawn with the mouse over an image window or a
// drawing area, and the base of the oval and polygon selections. It keeps its
// rectangle twice: selectionRect in the owner's object coordinates (what image
// and atom operations use) and screenRect in widget pixels (what the mouse and
// the drawing use), refreshed from selectionRect before every hit test and
// drawing. Eight handles resize it; Shift makes squares, Option a corner drag
// centred (a plain rectangle in an image window snaps to a power-of-two square
// instead) and Meta an edge drag centred. It stays inside limitRect.
//
// Option for mouse drags is TDrawingArea::OptionHeldForMouse (Alt, or Ctrl where
// the window manager takes Alt). Meta is Qt's MetaModifier, the Super key on
// Linux (see core/KeyState.h), which desktops often keep for themselves.
//
// Part codes (partCode): 0 nothing, 1 the whole selection, 2 to 9 the corner
// and edge handles clockwise from the top-left (2 top-left, 3 top, 4 top-right,
// 5 right, 6 bottom-right, 7 bottom, 8 bottom-left, 9 left).

#include <QPoint>
#include <QPointF>
#include <Qt>

#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "crystal/TSelectionArea.h"
#include "drawing/TAreaSelection.h"

class QMouseEvent;
class QPainter;
class TDrawingArea;
class TWindow;

enum SelectionConstraint : int32_t {
  kConstraintNone = 0,
  kConstraintSquare = 1,
  kConstraintCentered = 2,
  kConstraintCenteredSquare = 3,
  kConstraintPowerOfTwo = 4,
};

// Kind "tsel", info "Selection".
class TSelection : public TAreaSelection {
 public:
  // Handle indices.
  enum { kTopLeft = 0, kTopRight, kBottomLeft, kBottomRight, kTopMid, kLeftMid, kBottomMid, kRightMid };

  FRect selectionRect;  // object coordinates; authoritative
  FRect screenRect;     // widget pixels
  FPoint center;        // screen centre of centred drags
  TRect handles[8];
  RGBColorF selectedColor{65535, 0, 0};
  RGBColorF deselectedColor{65535, 0, 0};
  RGBColorF handleColor{0, 65535, 0};
  SelectionConstraint constraint = kConstraintNone;
  FPoint dragOrigin;  // screen point a drag step works from
  FRect limitRect;    // screen rectangle drags and shifts keep the selection in
  bool defined = false;

  // Drawn with the mouse: starts empty at the press point with partCode 6, so
  // the following moves drag the bottom-right corner. The modifiers are not read.
  TSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TWindow* window);
  TSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TDrawingArea* area);
  // An empty defined selection of a window, limited to `limit` when given.
  TSelection(TWindow* window, TRect* limit);
  // A finished, defined selection of a window from an object rectangle.
  TSelection(TRect& rect, TWindow* window);
  // A selection of a drawing area from an object rectangle; not yet defined.
  TSelection(TRect& rect, TDrawingArea* area);
  // A finished, defined selection of a drawing area from a screen rectangle,
  // or the whole area when null.
  TSelection(TDrawingArea* area, TRect* screen);
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;
  ~TSelection() override;

  // TAreaSelection.
  bool IsInside(QPointF& point, bool inScreen) override;
  void SetDefined(bool on) override;
  bool IsDefined() override { return defined; }
  FRect SelectionRect() override { return selectionRect; }
  bool DoMouseDown(QPoint& point) override { return false; }
  TSelection* CrystalSelection() override { return this; }
  // The shape as the crystal's atom operations ask it: the crystal passes
  // points in its view's pixels (convert false), which are this selection's
  // screen points; with convert true the point is in object coordinates.
  TSelectionArea* CrystalArea() { return &crystalArea; }

  // TObject.
  void Draw(QPainter& painter) override;
  void Shift(short dx, short dy) override;
  bool InObject(QPoint& point) override;
  bool mousePressEvent(QMouseEvent* event, int tool) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  void ShowInfo() override;
  // A drawing area becomes the drawing area, its window the owner.
  void SetWindow(QWidget* window) override;
  // "Selection: \nW=%d H=%d\nRect(T,L,B,R):\n%d,%d,%d,%d" of selectionRect.
  void GetObjectInfoText(char* buffer) override;

  virtual void DoConstrainedMouseDown(QPoint& point, SelectionConstraint c) {}
  virtual void Pan(short dx, short dy) { Shift(dx, dy); }
  // Hit test: arms a drag (partCode, dragOrigin) and selects on a hit.
  virtual bool IsInSelection(QPointF& point, bool inScreen);
  bool IsInSelection(QPoint& point, bool inScreen);
  virtual void AddAnchorPoint(QPointF& point, bool inScreen) {}
  virtual void RemoveAnchorPoint(QPointF& point, bool inScreen) {}
  bool IsInside(QPoint& point, bool inScreen);
  virtual void DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers);
  virtual void DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers);
  virtual void Drag(TPoint& p);
  virtual void SetActiveHandles();
  virtual void DrawHandles(QPainter& painter);
  virtual void WriteInfo() {}

  // The limit for the current owner: the drawing area's local rectangle, else
  // the window's image rectangle, else +-32767.
  FRect boundsRect();
  void setBoundsRect();

  void ScreenToSelection(FRect& r) { ScreenToObject(r); }
  void SelectionToScreen(FRect& r) { ObjectToScreen(r); }
  void ScreenToSelection(TPoint& p) { ScreenToObject(p); }
  void SelectionToScreen(TPoint& p) { ObjectToScreen(p); }
  void ScreenToSelection(FPoint& p) { ScreenToObject(p); }
  void SelectionToScreen(FPoint& p) { ObjectToScreen(p); }
  void ScreenToSelection(QPoint& p) { ScreenToObject(p); }
  void SelectionToScreen(QPoint& p) { ObjectToScreen(p); }
  void ScreenToSelection(QPointF& p) { ScreenToObject(p); }
  void SelectionToScreen(QPointF& p) { ObjectToScreen(p); }
  float getMagnification() { return static_cast<float>(GetMagnification()); }

 protected:
  class CrystalAreaView : public TSelectionArea {
   public:
    explicit CrystalAreaView(TSelection* s) : shape(s) {}
    bool IsInside(QPointF& point, bool convert) override { return shape->IsInside(point, !convert); }
    TSelection* shape;
  };
  CrystalAreaView crystalArea{this};

  // The parts the constructors share.
  void InitCommon();
  void StartAtPoint(QPoint point);
  // The object image of a screen rectangle and back.
  FRect ToObject(FRect r);
  FRect ToScreen(FRect r);
  // The handle around a point: (x - 4, y - 4) to (x + 4, y + 4), truncated.
  static TRect HandleAt(double x, double y);
  static FPoint HandleCenter(const TRect& h);
  // Bounds = screenRect in 16-bit integers.
  void BoundsFromScreenRect();
};
