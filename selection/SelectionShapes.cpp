#include "selection/SelectionShapes.h"

#include "drawing/TAreaSelection.h"
#include "selection/AreaShapes.h"

namespace {

class TShapeMaker : public TSelectionMaker {
 public:
  TAreaSelection* MakeAreaSelection(int tool, QPoint point, Qt::KeyboardModifiers& modifiers,
                                    TDrawingArea* area) override {
    return MakeAreaShape(tool, point, modifiers, area);
  }
  TArea3DSelection* Make3DSelection(int, QPoint, Qt::KeyboardModifiers&, TCrystalObject*) override {
    return nullptr;
  }
};

}  // namespace

void InstallSelectionShapes() {
  static TShapeMaker maker;
  SetSelectionMaker(&maker);
}
