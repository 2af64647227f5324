#pragma once
// TDrawingArea: the widget base of the 2D canvases (crystal, interface and
// cross-section drawing areas, the image widget). It keeps the magnification
// and pan offsets that map object coordinates to widget pixels
// (screen = object x magnification + offset), the display objects drawn over
// the model with the current one, the current 2D selection, the mouse-tracking
// state and modifier flags the subclasses share, and the two-finger pinch.
// Objects bound to an area convert through its virtual conversions
// (core/TCoordinateMapper.h holds the rounding of each form).
//
// Option on Linux: window managers often take Alt+click and Alt+drag, so the
// mouse handlers of the areas also take Ctrl (the Command key) as Option;
// keys keep Alt alone. See OptionHeldForMouse.

#include <QPoint>
#include <QPointF>
#include <QWidget>
#include <memory>

#include "app/TDisplayObjectList.h"
#include "core/Geometry.h"
#include "core/TCoordinateMapper.h"
#include "core/TVector.h"
#include "drawing/TAreaSelection.h"

class QGestureEvent;
class QPinchGesture;
class QMouseEvent;
class QKeyEvent;
class TObject;

class TDrawingArea : public QWidget, public TCoordinateMapper {
  Q_OBJECT

 public:
  double magnification = 1.0;
  double pinchBase = 1.0;  // the magnification when the touch sequence began
  double xOffset = 0;      // screen x of object x = 0
  double yOffset = 0;      // screen y of object y = 0
  bool mouseDown = false;
  bool ignoreNextRelease = false;  // set after a double click
  QPoint lastMousePosition{0, 0};
  QPoint currentMousePosition{0, 0};
  QPoint pressPosition{0, 0};
  TVector previousPointerVector;  // pointer minus the model's screen centre
  TVector currentPointerVector;
  bool shiftDown = false;
  bool optionDown = false;
  bool controlDown = false;
  int dragState = 0;  // what a drag in the interface and cross-section areas does
  std::unique_ptr<TAreaSelection> currentSelection;
  TObject* currentObject = nullptr;  // not owned
  std::unique_ptr<TDisplayObjectList> displayList;  // made by the first AddObject

  explicit TDrawingArea(QWidget* parent = nullptr);
  ~TDrawingArea() override;

  // Width and height in pixels.
  virtual void GetObjectSize(float* width, float* height);
  // Offsets 0, magnification 1, repaint; the pinch base stays.
  virtual void ResetPanAndZoom();

  // The mapping; every form of TCoordinateMapper follows from these two.
  QPointF MapperOrigin() override { return QPointF(xOffset, yOffset); }
  double MapperMagnification() override { return magnification; }
  bool IsDrawingArea() const override { return true; }
  using TCoordinateMapper::ObjectToScreen;
  using TCoordinateMapper::ScreenToObject;
  // The 3D point is returned unchanged in the base.
  virtual FPoint3D ScreenToObject(FPoint3D& p) { return p; }

  virtual double GetMagnification() { return magnification; }
  virtual void SetMagnification(double m) { magnification = m; }
  void SetOrigin(const QPointF& o) { xOffset = o.x(); yOffset = o.y(); }

  // Display objects.
  void AddObject(TObject* object);
  void DrawObjects(QPainter& painter);
  void SelectAllObjects();
  void DeselectAllObjects();
  void SelectObjectsInRect(TRect& rect);
  bool IsAnyObjectSelected();
  void DeleteSelectedObjects();
  void ShiftSelectedObjects(short dx, short dy);

  // Shift, option and control flags from an event's modifiers.
  void SetModifierFlags(Qt::KeyboardModifiers modifiers);
  // Option for mouse actions: Alt, or Ctrl where the window manager took Alt.
  static bool OptionHeldForMouse(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::AltModifier | Qt::ControlModifier);
  }
  // The event position rounded half away from zero.
  static QPoint RoundedPosition(QMouseEvent* event);

  virtual void pinchTriggered(QPinchGesture* gesture);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool gestureEvent(QGestureEvent* event);
};
