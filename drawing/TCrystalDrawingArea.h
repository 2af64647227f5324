#pragma once
// TCrystalDrawingArea: the QPainter canvas of a crystal window. It paints the
// window colour, a background image, the crystal, the display objects and the
// current selections; maps widget pixels to crystal coordinates through the
// crystal's own view (not the base's magnification and offsets); zooms with the
// wheel, the pinch and the zoom tool; and turns mouse events into the tools of
// the palette (TCrystalDrawingAreaTools.cpp) and right clicks into its menus
// (TCrystalDrawingAreaMenus.cpp).
//
// The window is reached through TCrystalAreaWindow, the selection shapes
// through TSelectionMaker (drawing/TAreaSelection.h).

#include <QPoint>
#include <memory>

#include "crystal/TCrystalViewHooks.h"
#include "drawing/TCrystalAreaWindow.h"
#include "drawing/TDrawingArea.h"

class QContextMenuEvent;
class TCrystal;
class TCrystalSurfacePlane;
class TImage;
struct SAtom;

// Tool numbers of the palette.
enum TCrystalAreaTool : int {
  kToolPointer = 0, kToolZoom = 1, kToolRectangle = 2, kToolPolygon = 3, kToolRuler = 4, kToolRotate = 8,
  kToolInquire = 9, kToolOval = 10, kToolUnitCell = 11, kToolAnimate = 12, kToolAngle = 13, kToolPlane = 15, kToolPicker = 16,
  kToolHand = 18, kToolLine = 24, kTool3DRectangle = 26, kTool3DOval = 27, kTool3DEllipsoid = 28,
  kTool3DPolygon = 29
};

// The crystal's reciprocal lattice as a display object, or null.
TObject* ReciprocalLatticeOf(TCrystal* crystal);

class TCrystalDrawingArea : public TDrawingArea, public TSelectionDisplayFlagsHolder {
  Q_OBJECT

 public:
  bool dimInside = false;
  bool dimOutside = false;
  bool drawInside = true;
  bool drawOutside = true;
  TCrystal* crystal;         // owned by the window
  QWidget* crystalWindow;    // the parent window
  std::unique_ptr<TArea3DSelection> current3DSelection;
  TCrystalSurfacePlane* planeUnderConstruction = nullptr;  // owned by the crystal's object list
  TImage* backgroundImage = nullptr;  // owned
  QPoint imageCenter{0, 0};
  bool imageScaled = false;

  TCrystalDrawingArea(TCrystal* crystal, QWidget* window);
  ~TCrystalDrawingArea() override;

  void setBackgroundImage(TImage* image);
  void removeBackgroundImage();
  // Sizes an Angstrom- or nanometre-calibrated background image to the crystal's scale.
  void scaleImageToModel();
  FPoint convertPointToAngstrom(QPoint& p);
  FPoint convertAngstromToScreenPixelPosition(FPoint& a);

  // Conversions through the crystal's view.
  void ScreenToObject(QPoint& p) override;
  void ObjectToScreen(QPoint& p) override;
  void ScreenToObject(QPointF& p) override;
  void ObjectToScreen(QPointF& p) override;
  void ScreenToObject(TRect& r) override;
  void ObjectToScreen(TRect& r) override;
  void ScreenToObject(QRect& r) override;
  void ObjectToScreen(QRect& r) override;
  void ScreenToObject(QRectF& r) override;
  void ObjectToScreen(QRectF& r) override;
  void ScreenToObject(FPoint& p) override;
  void ObjectToScreen(FPoint& p) override;
  FPoint3D ObjectToScreen(const FPoint3D& p) override;
  FPoint3D ScreenToObject(FPoint3D& p) override;
  void ScreenToObject(TPoint& p) override;
  void ObjectToScreen(TPoint& p) override;
  void ScreenToObject(FRect& r) override;
  void ObjectToScreen(FRect& r) override;
  double ScreenToObjectX(double x) override;
  double ScreenToObjectY(double y) override;
  double ObjectToScreenX(double x) override;
  double ObjectToScreenY(double y) override;
  int ScreenToObjectX(int x) override;
  int ScreenToObjectY(int y) override;
  int ObjectToScreenX(int x) override;
  int ObjectToScreenY(int y) override;
  // The screen position of a crystal point, overwriting p; returns the rotated point.
  FPoint3D ObjectToScreen(FPoint3D& p);

  void pinchTriggered(QPinchGesture* gesture) override;
  TSelectionDisplayFlags selectionDisplayFlags() const override;

  // The window behind the area, or null.
  TCrystalAreaWindow* AreaWindow();
  bool IsRecording();

  // Context menus.
  void contextMenuEventInBackgroundSelection(QContextMenuEvent* event);
  void contextMenuEventInBackgroundImage(QContextMenuEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Press helpers (TCrystalDrawingAreaTools.cpp).
  void ZoomPress(bool shift, bool option);
  void PickingPress(QMouseEvent* event, QPoint& p, bool option, bool shift);
  bool PickDnaGroup(QPoint& p, bool shift);
  void PlanePress(QPoint& p, bool option);
  void FinishPlane();
  void PickerPress(QPoint& p, bool option, bool shift);
  void AreaSelectionPress(int tool, QPoint& p, Qt::KeyboardModifiers modifiers);
  void Volume3DSelectionPress(int tool, QPoint& p, Qt::KeyboardModifiers modifiers);
  void Delete3DSelection();
  // Undims what the dim flags dimmed and clears them.
  void Delete3DSelectionDimming();
  void Pan(QPoint& p);
  void Reapply3DDisplayFlags();
  bool DeleteSelectedThings();
  // The wheel's and pinch's target: the reciprocal lattice, or the crystal.
  void ZoomModel(double factor, bool latticeWanted);
  T3DSelection* CrystalSelection();
  // Crystal view operations (TCrystalDrawingAreaView.cpp).
  bool FindAtom(QPoint& p, SAtom* atom);
  void PanCrystal(float dx, float dy);
  // Stores the widget rectangle in the crystal: a refit down the zone axis, or
  // a resize that keeps the view.
  void FitCrystal(QRect& r, bool refit);
  // "Model View" and the rest of the model-view menu.
  void ModelViewMenu(QContextMenuEvent* event);
};
