/*
 * One replaceable function pointer, shared by the whole program, answers the question when set;
 * installing null brings back the two-button question.
 */
#include "interface/UnitCellContent.h"

#include "core/UserMessages.h"

namespace {
TUnitCellContentRunner gRunner = nullptr;
}

void SetUnitCellContentRunner(TUnitCellContentRunner runner) { gRunner = runner; }
bool HasUnitCellContentRunner() { return gRunner != nullptr; }

bool AskUnitCellIncludesAllLayers(QWidget* parent) {
  if (gRunner) return gRunner(parent);
  return TwoButtonDialog("Specify Content of Unit Cell", "All Layers", "Active Layer", parent);
}
