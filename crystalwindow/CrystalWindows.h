#pragma once
// The crystal windows as the program's windows for crystals: structures
// opened from files, the command line and the builders, and crystals that
// commands make.

#include <QString>

class TCrystal;
class TCrystalWindow;
class TImage;
class TSelection;
class TSelectionArea;

// The (not yet shown) document window of a crystal read from `path` ("" for a
// new crystal): a TAdvancedCrystalWindow with a black background; it owns the
// crystal. Null for a null crystal.
TCrystalWindow* MakeCrystalDocumentWindow(TCrystal* crystal, const QString& path);
// A crystal made by a command, shown in a new untitled crystal window listed
// in the Windows menu. Always takes the crystal; false for a null one.
bool DisplayCrystalInNewWindow(TCrystal* crystal);

// A picture file as a grey float image (0 .. 255); null when unreadable.
TImage* ImageFromFile(const QString& path);

// The crystal's view of a window's 2D selection shape, for its atom operations.
TSelectionArea* SelectionAreaOfWindowShape(TSelection* selection);
