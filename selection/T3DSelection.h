#pragma once
// 3D selections: volumes that pick atoms in the views of a crystal, an
// interface or a cross-section. Each keeps its corners twice: the selection
// volume in the crystal object's own coordinates (which decides what is inside)
// and the screen volume, the same corners in the object's view coordinates
// (x, y in pixels with y down, z the depth), which the mouse and the drawing use.
// A drag edits the screen volume and rebuilds the selection volume from it; the
// screen volume is refreshed from the selection volume before it is relied on,
// so a shape follows rotations of the view.
//
// The shapes: T3DCuboidSelection (here), T3DOvalSelection, T3DEllipsoidSelection
// and T3DPolygonSelection. They are made through the selection maker that
// InstallSelectionShapes (selection/SelectionShapes.h) installs.

#include <QPoint>
#include <QPointF>
#include <Qt>
#include <memory>

#include "core/Geometry.h"
#include "core/TObject.h"
#include "core/TVolume.h"
#include "drawing/TAreaSelection.h"
#include "selection/SelectionGeometry.h"

class QMouseEvent;
class QPainter;
class TCrystalObject;

// Kind "sel3", info "Selection 3D". Nothing is inside the base.
class T3DSelection : public TArea3DSelection {
 public:
  explicit T3DSelection(TCrystalObject* crystal);
  T3DSelection(const T3DSelection&) = delete;
  T3DSelection& operator=(const T3DSelection&) = delete;
  ~T3DSelection() override;

  // ---- what the drawing areas and the crystal ask
  bool InObject(QPoint& p) override { return IsInSelection(p, true); }
  virtual bool InObject(FPoint3D& p) { return IsInSelection(p, true); }
  bool IsDefined() override { return defined; }
  // Sets the defined flag; on also selects.
  void SetDefined(bool on) override;
  // True while a volume is missing or screen corners 0 and 1 lie less than 6
  // pixels apart in both x and y.
  bool IsNullSelection() override;
  T3DSelection* CrystalSelection() override { return this; }
  const TVolume* BoundingVolume() const override { return selectionVolume.get(); }

  // The atom test. With convert true the point is in screen (view) coordinates
  // and is taken into the crystal object's first.
  bool IsInside(FPoint3D& point, bool convert) override { return false; }
  // 2D points are never inside a volume.
  virtual bool IsInside(QPointF&, bool) { return false; }
  virtual bool IsInside(QPoint& p, bool screen);
  // The mouse hit test; sets partCode, the active handle and the anchor for the
  // drags that follow. screen false: the point is in the object's coordinates.
  virtual bool IsInSelection(QPointF&, bool) { return false; }
  virtual bool IsInSelection(QPoint& p, bool screen);
  virtual bool IsInSelection(FPoint3D&, bool) { return false; }

  // ---- volumes
  virtual void GetSelectionVolume(TVolume* v);
  // v in selection coordinates becomes the selection volume; the screen volume follows.
  virtual void SetSelectionVolume(TVolume* v);
  // v in screen coordinates becomes the screen volume; the selection volume follows.
  virtual void SetScreenSelectionVolume(TVolume* v);
  virtual void GetScreenSelectionVolume(TVolume* v);
  // Screen volume = selection volume taken to the screen.
  virtual void SetScreenSelectionVolume();
  // Selection volume = screen volume taken to the object.
  virtual void SetSelectionVolume();

  // ---- drags and handles (nothing in the base)
  virtual void DragCorner(TPoint&, Qt::KeyboardModifiers&) {}
  virtual void DragMidPoint(TPoint&, Qt::KeyboardModifiers&) {}
  virtual void Drag(TPoint&) {}
  virtual void SetActiveHandles(bool) {}
  virtual void DrawHandles(QPainter&) {}
  virtual void WriteInfo() {}

  // ---- conversions through the crystal object's view; without an object the
  // points stay as they are.
  virtual void SelectionToScreen(TVolume* v);
  virtual void ScreenToSelection(TVolume* v);
  // The rectangle's two corners at depth 0, the result their bounding rectangle.
  virtual void SelectionToScreen(FRect& r);
  virtual void ScreenToSelection(FRect& r);
  virtual FPoint3D SelectionToScreen(FPoint3D p);
  virtual FPoint3D ScreenToSelection(FPoint3D p);

  // A mouse step d taken along the crystal object's axis whose screen image
  // (of 5 units, longer than 12 pixels) it follows best: the step in screen
  // coordinates, depth included. False when every axis is seen end-on.
  bool CrystalAxisStep(const FPoint3D& d, FPoint3D* step);

  // The widget's rectangle (drawing area, else window), else +-32767.
  void setBoundsRect();
  // The widget the selection is drawn in: its drawing area, else its window,
  // else the crystal object's.
  QWidget* HostWidget() const;

  // ---- shared by the shapes
  // Two new boxes for the selection and screen volumes, copies of `from`'s if given.
  void NewBoxVolumes(const T3DSelection* from = nullptr);
  // The mouse move of a drag, sent to the corner, mid-point or whole-shape drag
  // by partCode. The shapes' mouseMoveEvent.
  bool DragByPart(QMouseEvent* event);
  // The handle square `flat` (screen) lies in, if any: takes it up as the
  // active handle, with the partCode and corner of the tables.
  bool HitHandle(QPointF& flat, TRect* squares, int count, const int* corners, const int* parts);
  // Inside the ellipse of the bounding rectangle of the screen corners 0 to 3
  // (truncated), for a selected shape: a whole-shape drag from q.
  bool HitScreenOval(const FPoint3D& q);
  // Sets the bounds from the selection volume. While the shape is still being
  // drawn out, frames the oval of the dragged screen rectangle and returns true.
  bool DrawDraggedOval(QPainter& painter);

  FPoint3D centrePoint;                      // screen coordinates
  std::unique_ptr<TVolume> selectionVolume;  // the crystal object's coordinates
  std::unique_ptr<TVolume> screenVolume;     // view coordinates
  TCrystalObject* crystal = nullptr;         // not owned
  short activeHandle = -1;
  FPoint3D anchorPoint;  // screen coordinates
  FPoint3D handlePoint;  // screen coordinates
  FRect boundsRect;
  bool defined = true;
};

// Copies the points of one volume into another, whatever their counts.
void CopyVolume(TVolume& to, const TVolume& from);
// The twelve edges of a box (x and y only), in the pen's colour.
void FrameVolume(QPainter& painter, TCuboid& box, float width);
void FrameVolume(QPainter& painter, FVolume& box, float width);
void OffsetVolume(TCuboid* box, float dx, float dy, float dz);
void OffsetVolume(FVolume* box, float dx, float dy, float dz);

// The box of the 3D rectangle tool; kind "tsel" like the 2D rectangle, so
// callers tell the two apart by class. Corners 0 to 3 the front face, corner
// i + 4 behind corner i; handles 0 to 7 on the corners, 8 to 19 on the edge
// mid-points (edge order of TCuboid).
class T3DCuboidSelection : public T3DSelection {
 public:
  // Started by a press: a single point from the front to the back of the shown
  // atoms, drawn out by the moves that follow (partCode 6).
  T3DCuboidSelection(QPoint p, Qt::KeyboardModifiers& modifiers, TCrystalObject* crystal);
  // Over a rectangle of the object's x-y plane (left, top, right, bottom), from
  // depth 0 to the object's display depth.
  T3DCuboidSelection(TCrystalObject* crystal, const FRect& rect);
  // A defined box with the eight corners of `box` in the object's coordinates.
  T3DCuboidSelection(FVolume& box, TCrystalObject* crystal);
  explicit T3DCuboidSelection(T3DCuboidSelection* other);

  using T3DSelection::IsInSelection;
  using T3DSelection::IsInside;
  // Inside the selection volume as last edited, whatever the current view;
  // tested in double precision, faces included. A flat or inside-out box holds nothing.
  bool IsInside(FPoint3D& point, bool convert) override;
  bool IsInSelection(QPointF& point, bool screen) override;
  bool IsInSelection(FPoint3D& point, bool screen) override;
  void SetDefined(bool on) override;

  void Draw(QPainter& painter) override;
  void DrawHandles(QPainter& painter) override;
  void Shift(short dx, short dy) override;
  bool mousePressEvent(QMouseEvent* event, int tool) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  void ShowInfo() override {}
  // "Selection: \nW=%d H=%d\nRect(T,L,B,R):\n%d,%d,%d,%d" from the selection volume.
  void GetObjectInfoText(char* text) override;

  void Drag(TPoint& p) override;
  void DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  void DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  // Recomputes the twenty handle squares from the screen volume; clear empties them.
  void SetActiveHandles(bool clear) override;
  // x and y of the screen corners, front and back alike; depths kept.
  void SetScreenSelectionVolume(float left, float top, float right, float bottom);
  using T3DSelection::SetScreenSelectionVolume;

  TRect handles[20];

 private:
  void GrabHandle(int h);
  // Remembers which way round the box is, to know it inside out later.
  void RecordOrientation();
  double Orientation() const;
  int orientationSign = 0;
  // The box as corner 0 and its three edges from there, for the atom test.
  selgeom::CornerSnapshot shape;
  selgeom::Basis edges;
  bool insideOut = false;
};
