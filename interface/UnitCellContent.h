#pragma once
// The question a cross-section or interface asks while it defines a unit cell
// on a layered object: the active visible layer only, or all layers. The
// editing dialogs install the answer; without one a two-button question asks.

class QWidget;

// True: all layers (the default answer).
typedef bool (*TUnitCellContentRunner)(QWidget* parent);
void SetUnitCellContentRunner(TUnitCellContentRunner runner);
bool HasUnitCellContentRunner();
bool AskUnitCellIncludesAllLayers(QWidget* parent);
