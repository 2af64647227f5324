#pragma once
// TCrossSectionDrawingArea: the canvas of a cross-section window, a slab of
// one crystal. The twin of the interface area without the second crystal, the
// grains and the boundary; moves reach it only while a button is held.

#include "drawing/TSectionDrawingAreaBase.h"

class TCrossSection;

class TCrossSectionDrawingArea : public TSectionDrawingAreaBase {
  Q_OBJECT

 public:
  TCrossSectionDrawingArea(TCrossSection* section, QWidget* window);
  TCrossSection* CrossSection() const;
  // Widget pixels to Angstrom about the widget centre, y not flipped.
  QPointF convertPointToAngstrom(QPoint& p);
  void pinchTriggered(QPinchGesture* gesture) override;

 protected:
  void PaintModel(QPainter& painter) override;
  bool PressTool(int tool, QMouseEvent* event, QPoint p) override;
  void PointerPress(QMouseEvent* event, QPoint p) override;
  bool MoveTool(int tool, QMouseEvent* event, float dx, float dy, double theta) override;
  void OptionDragAtoms(float dx, float dy) override;
  void RotateDrag(float dx, float dy, double theta) override;
  void HandOptionDrag(float dx, float dy) override;
  void ReleaseTool(int tool, QMouseEvent* event) override;
  void ResetAtomsAfterReplace() override {}
  bool DeleteKey() override;
  bool ArrowKey(int key) override;
  void AfterPasteMenu() override { update(); }
  void SetGuideCursor(Qt::CursorShape) override {}
  void AfterDeselectAtoms() override;
  void MainMenu(QContextMenuEvent* event) override;
};
