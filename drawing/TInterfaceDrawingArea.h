#pragma once
// TInterfaceDrawingArea: the canvas of an interface window, a bicrystal of
// crystals A and B. Beside the shared section-area behaviour it previews the
// precipitate of one crystal by dimming the other's atoms inside the 3D
// selection, rotates and shifts the two grains, and defines the boundary.

#include "drawing/TSectionDrawingAreaBase.h"

class TInterface;

class TInterfaceDrawingArea : public TSectionDrawingAreaBase {
  Q_OBJECT

 public:
  bool crystalADimmed = false;  // crystal A's atoms inside the selection dimmed
  bool crystalBDimmed = false;

  TInterfaceDrawingArea(TInterface* interface, QWidget* window);
  TInterface* Interface() const;

 protected:
  void DimModel(bool on) override;
  void ClearDimFlags() override;
  bool PressInterfaceTool(QPoint p) override;
  void OptionDragAtoms(float dx, float dy) override;
  void RotateDrag(float dx, float dy, double theta) override;
  void HandOptionDrag(float dx, float dy) override;
  void MainMenu(QContextMenuEvent* event) override;
  void AddSelectionMenuMiddle(QMenu* menu) override;

 private:
  // Empties the paste buffer, moves the grain under the last position and
  // re-applies the selection's dimming.
  void ShiftGrainDrag(float dx, float dy);
  void AfterGrainsMoved();
};
