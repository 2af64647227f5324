#pragma once
// TSectionDrawingAreaBase: the 2D canvas shared by the interface and the
// cross-section windows. It paints the model (TSectionModel) over an optional
// background image and alignment grid with the display objects and the
// current 3D and 2D selections, maps widget pixels through the model's own
// conversions, zooms with the wheel and pinch, keeps the model fitted on
// resize, and turns mouse, key and context-menu events into tool actions.
// The two areas differ in small steps, which are the virtual hooks below; the
// interface area's behaviour is the default.
//
// Option for mouse actions is Alt, or Ctrl where the window manager took Alt
// (TDrawingArea::OptionHeldForMouse); keys and the wheel read Alt alone.
//
// The window is reached through TSectionWindowLink (the interface and
// cross-section windows implement it); pop-up menus run through a replaceable
// runner so that they can be driven without a modal loop.

#include <QPoint>
#include <QPointF>
#include <memory>

#include "crystal/TSelectionArea.h"
#include "drawing/TAreaSelection.h"
#include "drawing/TDrawingArea.h"
#include "interface/TSectionModel.h"

class QMenu;
class QAction;
class QContextMenuEvent;
class TGrid;
class TImage;
class TSectionModel;
class TArea3DSelection;
class TCenterGuide;
class TCreateGuideControl;

// What the area asks of its window.
class TSectionWindowLink {
 public:
  virtual ~TSectionWindowLink() = default;
  virtual void ClickSelect() {}
  // The window records a press and becomes the front window.
  virtual void AreaMousePress(QMouseEvent*) {}
  virtual bool IsAnimating() { return false; }
  virtual void StartAnimating(TypeRotAxis axis) {}
  virtual void StopAnimating() {}
  // Sets the layer combo box to an index (0 all layers, n + 1 layer n).
  virtual void UpdateLayerSelector(int comboIndex) {}
  // Refreshes the window's Cross-section/Interface menu.
  virtual void RefreshSectionMenu() {}
  // Runs one of the window's command slots by name ("doCommandInterfaceEdit").
  virtual void RunCommand(const char* slot);
};

// Turns a finished 2D oval into the oval prism (tool 27) or the ellipsoid (28)
// of a crystal object; circular makes the oval a circle first. Installed by
// the selection library with the selection maker.
typedef TArea3DSelection* (*OvalSolidMaker)(int tool, TCrystalObject* object, TAreaSelection* oval, bool circular);
void SetOvalSolidMaker(OvalSolidMaker maker);
bool HasOvalSolidMaker();

// Shows a pop-up menu at a global position and returns the chosen action
// (null when dismissed). The default runs the menu's own modal loop.
typedef QAction* (*PopupMenuRunner)(QMenu* menu, QPoint globalPosition);
void SetPopupMenuRunner(PopupMenuRunner runner);
// Runs a pop-up menu through the installed runner; a runner's choice is
// triggered as a click would trigger it.
QAction* RunPopupMenu(QMenu* menu, QPoint globalPosition);

class TSectionDrawingAreaBase : public TDrawingArea, public TSectionAreaState {
  Q_OBJECT

 public:
  bool antialias = true;
  std::unique_ptr<TArea3DSelection> current3DSelection;
  std::unique_ptr<TGrid> grid;  // hidden until the window's grid command
  bool guidesShown = false;
  std::unique_ptr<TCenterGuide> centreGuide;  // made by the first paint with guides shown
  std::unique_ptr<TCreateGuideControl> horizontalGuideStrip;
  std::unique_ptr<TCreateGuideControl> verticalGuideStrip;
  QWidget* window = nullptr;   // not owned
  TImage* backgroundImage = nullptr;  // owned
  QPoint imageCentre{0, 0};
  bool imageScaledToModel = false;
  bool dimInside = false;
  bool dimOutside = false;

  TSectionDrawingAreaBase(TSectionModel* model, QWidget* window);
  ~TSectionDrawingAreaBase() override;

  TSectionModel* Model() const { return model; }
  // What the model asks of the area that shows it.
  const TSectionModel* AreaModel() const override { return model; }
  bool DimInsideFlag() const override { return dimInside; }
  bool DimOutsideFlag() const override { return dimOutside; }
  bool OptionHeldForPress() const override { return optionDown; }
  void setBackgroundImage(TImage* image);
  void removeBackgroundImage();
  void scaleImageToModel();
  float magnificationOfModel() const;
  QPointF convertPointToAngstrom(QPoint& p);
  // Paints everything but the opening of the painter (the window's capture).
  void Draw(QPainter& painter);

  // Conversions through the model; see the table in the .cpp.
  void ScreenToObject(QPoint& p) override;
  void ObjectToScreen(QPoint& p) override;
  void ScreenToObject(QPointF& p) override;
  void ObjectToScreen(QPointF& p) override;
  void ScreenToObject(TPoint& p) override;
  void ObjectToScreen(TPoint& p) override;
  void ScreenToObject(FPoint& p) override;
  void ObjectToScreen(FPoint& p) override;
  void ScreenToObject(TRect& r) override;
  void ObjectToScreen(TRect& r) override;
  void ScreenToObject(QRect& r) override;
  void ObjectToScreen(QRect& r) override;
  void ScreenToObject(QRectF& r) override;
  void ObjectToScreen(QRectF& r) override;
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
  FPoint3D ObjectToScreen(const FPoint3D& p) override;
  using TDrawingArea::ScreenToObject;

  void pinchTriggered(QPinchGesture* gesture) override;

  // The 3D selection's dimming undone (on false) or re-applied (on true) for
  // every dim flag that is set; undoing clears the flags.
  void ApplyDimming(bool on);
  // Undims and deletes the current 3D selection.
  void Drop3DSelection();
  // The current 2D selection as the model's cut and copy take it (points in
  // the area's pixels); null while there is none.
  TSelectionArea* CurrentSelectionArea() { return currentSelection ? &selectionArea : nullptr; }

 public slots:
  void selectLayer(int index);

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

  // Hooks where the two areas differ.
  // Draws the model; the interface area sets a black pen first.
  virtual void PaintModel(QPainter& painter);
  // The dim operations of the model for one flag set: on true re-applies.
  virtual void DimModel(bool on);
  virtual void ClearDimFlags();
  // A tool's press; returns false when the area must not repaint.
  virtual bool PressTool(int tool, QMouseEvent* event, QPoint p);
  // The pointer's picking sequence; false ends the press without the model.
  virtual void PointerPress(QMouseEvent* event, QPoint p);
  // The interface tool (the boundary of the two grains); nothing in a cross-section.
  virtual bool PressInterfaceTool(QPoint p);
  // After a press replaced a 3D polygon: the model's atoms-in-selection state.
  virtual void ResetAtomsAfterReplace();
  // Model-specific moves of the pointer with Option, the rotate tool and the hand.
  virtual void OptionDragAtoms(float dx, float dy) {}
  virtual void RotateDrag(float dx, float dy, double theta) {}
  virtual void HandOptionDrag(float dx, float dy) {}
  virtual void PanDrag(float dx, float dy);
  // A press in a guide strip pulls out a guide; true when it did.
  bool PressInGuideStrip(QPoint p);
  // The cursor for a new guide; the cross-section area leaves it alone.
  virtual void SetGuideCursor(Qt::CursorShape shape) { setCursor(shape); }
  void FinishOvalSolid(int tool, bool markComplete);
  // A tool's drag; returns false when the end of the move is skipped.
  virtual bool MoveTool(int tool, QMouseEvent* event, float dx, float dy, double theta);
  virtual void ReleaseTool(int tool, QMouseEvent* event);
  // Delete keys, arrows: true when handled (the area repaints).
  virtual bool DeleteKey();
  virtual bool ArrowKey(int key);
  // The menus.
  virtual void contextMenuEventInBackgroundImage(QContextMenuEvent* event);
  virtual void contextMenuEventInBackgroundSelection(QContextMenuEvent* event);
  virtual void SelectedAtomsMenu(QContextMenuEvent* event, bool* chosen);
  virtual void MainMenu(QContextMenuEvent* event) = 0;
  virtual void AddSelectionMenuMiddle(QMenu* menu) {}
  virtual void AfterPasteMenu() {}
  virtual void AfterDeselectAtoms();
  void AddLayerAndCreateItems(QMenu* menu);
  QAction* ExecMenu(QMenu* menu, QContextMenuEvent* event);
  virtual void SelectLayerStep(int key);

  // Helpers for the subclasses.
  TSectionWindowLink* Link() const;
  QAction* AddCommand(QMenu* menu, const QString& text, const char* slot, bool checkable = false,
                      bool checked = false, bool enabled = true);
  void AddViewAndModelSubmenus(QMenu* menu);
  void ZoomModelBy(double factor);  // the model (and a scaled image) or the lattices
  void ZoomLattices(double factor);
  // The drag in model coordinates from the last to the current position, with
  // the Shift axis constraint.
  FPoint3D DragInModel();
  void SelectAtomsAt(QPoint p);
  void ConstrainToLargest(FPoint3D& d);

  TSectionModel* model;  // not owned

 private:
  class SelectionAreaView : public TSelectionArea {
   public:
    explicit SelectionAreaView(TSectionDrawingAreaBase* a) : area(a) {}
    bool IsInside(QPointF& p, bool convert) override {
      return area->currentSelection && area->currentSelection->IsInside(p, !convert);
    }
    TSectionDrawingAreaBase* area;
  };
  SelectionAreaView selectionArea{this};
};
